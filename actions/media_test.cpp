/*
 * Tests the media routines against real records, built by loading a frame that holds two Video
 * objects and one Audio object. No controller runs, so each test reads back exactly what the
 * routines wrote. The fixture also creates an empty temporary file, giving File requests a name
 * that passes the existence test, and deletes it afterwards. The tests cover storing and counting
 * requests, refusing missing files, how stop picks its answer by unit, the doubled not-found
 * report, traces, collection expansion, routine numbers and freeing records with their frame.
 */
#include "actions/media.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "actions/core/collections.h"
#include "actions/core/routine_test_support.h"
#include "actions/core/dispatch.h"
#include "display/classes/media.h"
#include "display/classes/media_test_support.h"
#include "display/frames/frames.h"
#include "display/media/media_records.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "kernel/main/runtime_flags.h"

namespace {

using lines = std::vector<std::string>;

// Two Video objects "v1", "v2" and an Audio object "a1" on "INSTR"; no
// controller runs, so the records hold exactly what the routines wrote.
class MediaRoutines : public RoutineTest<InstrumentTest> {
 protected:
  void SetUp() override {
    RoutineTest::SetUp();
    // Records are reset before loading, so the first and last object checks and the request counts
    // start from this test's objects alone.
    media_records_reset_for_tests();
    frame = load([&] {
      media_test_create_video(v1_object.get());
      KX_end_object_gnode();
      media_test_create_video(v2_object.get());
      KX_end_object_gnode();
      media_test_create_audio(a1_object.get());
      KX_end_object_gnode();
    });
    // Loading may leave messages behind; clearing them lets each test count only the errors its
    // own calls produce.
    take_errors();
    // mkstemp fills in the X's and creates the file, so existing names a file that is present for
    // the whole test; only the name is kept.
    char name[] = "/tmp/kivo_media_XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    existing = name;
  }
  void TearDown() override {
    unlink(existing.c_str());
    RoutineTest::TearDown();
    // Records are reset again last, so no record outlives this test's frame.
    media_records_reset_for_tests();
  }

  // Members are initialised in declaration order, so these objects exist before media_test_node
  // reads their nodes on the lines below.
  media_test_object_ptr v1_object = media_test_make("v1"), v2_object = media_test_make("v2"),
                        a1_object = media_test_make("a1");
  gobject* v1 = media_test_node(v1_object.get());
  gobject* v2 = media_test_node(v2_object.get());
  gobject* a1 = media_test_node(a1_object.get());
  frame_instance* frame = nullptr;
  std::string existing;
};

TEST_F(MediaRoutines, EveryObjectHasItsRecordWithItsFrameAndNames) {
  ASSERT_NE(KX_video_record(v1), nullptr);
  ASSERT_NE(KX_audio_record(a1), nullptr);
  // v1 is created first and v2 last, so the video list runs from v1 to v2; a1 is on the audio list
  // alone.
  EXPECT_EQ(video_first_object(), KX_video_record(v1));
  EXPECT_EQ(video_last_object(), KX_video_record(v2));
  EXPECT_EQ(KX_video_record(v1)->owner_frame, frame);
  EXPECT_STREQ(KX_video_record(v1)->second_name, "v1");
  EXPECT_EQ(KX_video_record(v1)->active, 1);
  EXPECT_EQ(KX_video_record(v1)->volume, 100);
  // The picture's rectangle is the square box as drawn near the bottom left
  // of the 1000-pixel window, its y counted from the top.
  const video_object_rec* r = KX_video_record(v1);
  EXPECT_EQ(r->width, r->height);
  EXPECT_GT(r->width, 90);
  EXPECT_LT(r->width, 110);
  EXPECT_LT(r->x, 20);
  EXPECT_GT(r->y, 1000 - 130);
  EXPECT_LE(r->y + r->height, 1000);
  EXPECT_EQ(r->change_counter, 1) << "the rectangle's change, for the controller's move";
}

TEST_F(MediaRoutines, FileStoresACopyAndCountsTheRequest) {
  const int32_t requests = video_request_count();
  video_object_rec* r = KX_video_record(v1);
  const int32_t changes = r->change_counter;
  Video_File("INSTR", "v1", existing.c_str());
  ASSERT_NE(r->file_name, nullptr);
  // Comparing a char pointer with std::string compares the text, while the pointer check on the
  // next line proves the record keeps its own copy.
  EXPECT_EQ(r->file_name, existing);
  EXPECT_NE(r->file_name, existing.c_str());
  EXPECT_EQ(r->file_counter, 1);
  EXPECT_EQ(r->change_counter, changes + 1);
  EXPECT_EQ(video_request_count(), requests + 1);

  // The counter is pushed past its limit, so the next video File wraps it to 1. The audio File in
  // between counts its own record, from 0 to 1.
  r->file_counter = 60001;
  Audio_File("INSTR", "a1", existing.c_str());
  Video_File("INSTR", "v1", existing.c_str());
  EXPECT_EQ(r->file_counter, 1) << "past 60000 the counter starts again";
  EXPECT_EQ(KX_audio_record(a1)->file_counter, 1);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(MediaRoutines, AMissingOrNullFileChangesNothing) {
  Video_File("INSTR", "v1", existing.c_str());
  const int32_t requests = video_request_count();
  const int32_t changes = KX_video_record(v1)->change_counter;
  // Three names on both kinds give six messages in call order. Index 2 is the video call with the
  // null name, which prints as empty brackets just as the empty name does.
  for (const char* name : {"/no/such/file.avi", static_cast<const char*>(nullptr), ""}) {
    Video_File("INSTR", "v1", name);
    Audio_File("INSTR", "a1", name);
  }
  EXPECT_EQ(KX_video_record(v1)->file_name, existing);
  EXPECT_EQ(KX_video_record(v1)->file_counter, 1);
  // A refused file changes nothing: change_counter and the request count both stay as they were.
  EXPECT_EQ(KX_video_record(v1)->change_counter, changes);
  EXPECT_EQ(KX_audio_record(a1)->file_name, nullptr);
  EXPECT_EQ(video_request_count(), requests);
  lines errors = take_errors();
  ASSERT_EQ(errors.size(), 6u);
  EXPECT_EQ(errors[0], "Cannot open file  [/no/such/file.avi].\n");
  EXPECT_EQ(errors[2], "Cannot open file  [].\n");
}

// Each request lands in its field; a later one replaces an earlier one.
TEST_F(MediaRoutines, RequestsLandInTheirFields) {
  const int32_t changes = KX_video_record(v1)->change_counter;
  // Command 1 is the start. START, SET_VOL and SET_BAL each count one change, hence changes + 3.
  Video_START("INSTR", "v1", 250, 1);
  EXPECT_EQ(KX_video_record(v1)->command, 1);
  EXPECT_EQ(KX_video_record(v1)->position, 250);
  EXPECT_EQ(KX_video_record(v1)->position_unit, 1);
  Video_SET_VOL("INSTR", "v1", 150);
  Video_SET_BAL("INSTR", "v1", -300);
  EXPECT_EQ(KX_video_record(v1)->volume, 150) << "no range check: the player refuses it";
  EXPECT_EQ(KX_video_record(v1)->balance, -300);
  EXPECT_EQ(Video_GET_VOL("INSTR", "v1"), 150);
  EXPECT_EQ(Video_GET_BAL("INSTR", "v1"), -300);
  EXPECT_EQ(KX_video_record(v1)->change_counter, changes + 3);

  // Only the low 8 bits of the flags.
  const struct {
    int32_t on;
    uint8_t stored;
  } flags[] = {{1, 1}, {256, 0}, {257, 1}, {-1, 255}};
  for (const auto& f : flags) {
    Video_MUTE("INSTR", "v1", f.on);
    Video_LOOP("INSTR", "v1", f.on);
    Audio_MUTE("INSTR", "a1", f.on);
    Audio_LOOP("INSTR", "a1", f.on);
    EXPECT_EQ(KX_video_record(v1)->mute, f.stored) << f.on;
    EXPECT_EQ(KX_video_record(v1)->loop, f.stored) << f.on;
    EXPECT_EQ(KX_audio_record(a1)->mute, f.stored) << f.on;
    EXPECT_EQ(KX_audio_record(a1)->loop, f.stored) << f.on;
  }

  // A stop before the controller's pass leaves only the stop, with the
  // start's position and the stop's unit.
  Video_STOP("INSTR", "v1", 2);
  EXPECT_EQ(KX_video_record(v1)->command, 2);
  EXPECT_EQ(KX_video_record(v1)->position, 250);
  EXPECT_EQ(KX_video_record(v1)->position_unit, 2);
  EXPECT_TRUE(take_errors().empty());
}

TEST_F(MediaRoutines, StopAnswersTheFieldItsUnitChooses) {
  // With no controller running, these assignments are the only source of the values that stop
  // answers.
  KX_video_record(v1)->time = 11;
  KX_video_record(v1)->percent = 22;
  KX_video_record(v1)->frame = 33;
  KX_audio_record(a1)->time = 44;
  KX_audio_record(a1)->percent = 55;
  const struct {
    int32_t unit, video, audio;
  } cases[] = {{1, 11, 44}, {2, 22, 55}, {3, 33, 44}, {4, 11, 44}, {INT32_MIN, 11, 44}};
  for (const auto& c : cases) {
    EXPECT_EQ(Video_STOP("INSTR", "v1", c.unit), c.video) << c.unit;
    EXPECT_EQ(Audio_STOP("INSTR", "a1", c.unit), c.audio) << c.unit;
    EXPECT_EQ(KX_video_record(v1)->position_unit, c.unit);
  }
}

TEST_F(MediaRoutines, AnObjectNotFoundIsReportedTwiceAndGivesTheFailureValue) {
  // GET_BAL's failure value is 0, unlike the -1 of the reads below. Index 1 holds the kind's
  // message, which comes after the lookup's.
  EXPECT_EQ(Video_GET_BAL("INSTR", "none"), 0);
  lines errors = take_errors();
  ASSERT_EQ(errors.size(), 2u) << ::testing::PrintToString(errors);
  EXPECT_EQ(errors[1], "Cannot Find Video Object: [INSTR.none]\n");
  EXPECT_EQ(Video_GET_VOL("INSTR", "none"), -1);
  EXPECT_EQ(Video_STOP("INSTR", "none", 1), -1);
  EXPECT_EQ(Audio_STOP("INSTR", "none", 1), -1);
  EXPECT_EQ(Audio_GET_VOL("INSTR", "none"), -1);
  take_errors();

  // Of the other kind: the kind's own message ends what is printed.
  Audio_START("INSTR", "v1", 0, 1);
  // v1 is a Video object, so the audio routine fails, and its Audio message is the last one
  // printed.
  errors = take_errors();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), "Cannot Find Audio Object: [INSTR.v1]\n");

  // The record gone (its frame released it): only the kind's own message.
  video_object_rec* r = KX_video_record(v2);
  {
    // video_discard_object is called while holding video_records_lock.
    std::lock_guard<std::mutex> hold(video_records_lock());
    video_discard_object(r);
  }
  EXPECT_EQ(KX_video_record(v2), nullptr);
  EXPECT_EQ(Video_GET_VOL("INSTR", "v2"), -1);
  Video_File("INSTR", "v2", existing.c_str());
  // Each call prints one message: the name still resolves, so only find's own message appears.
  EXPECT_EQ(take_errors(), lines(2, "Cannot Find Video Object: [INSTR.v2]\n"));
}

TEST_F(MediaRoutines, TracesPrintTheirArguments) {
  KX_trace_logic = 1;
  // The searched strings end in a closing parenthesis, which proves what the trace leaves out.
  // START shows frame, object and position but not the unit, and Audio_STOP shows no unit.
  Video_START("INSTR", "v1", 250, 3);
  Audio_STOP("INSTR", "a1", 1);
  Video_MUTE("INSTR", "v1", 1);
  ASSERT_GE(captured_traces.size(), 3u);
  std::string all;
  for (const std::string& t : captured_traces) all += t;
  EXPECT_NE(all.find("Video_START( \"INSTR\", \"v1\", \"250\" )\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Audio_STOP( \"INSTR\", \"a1\" )\n"), std::string::npos) << all;
  EXPECT_NE(all.find("Video_MUTE( \"INSTR\", \"v1\", \"1\" )\n"), std::string::npos) << all;
}

TEST_F(MediaRoutines, CollectionsReachEveryMemberButNotTheStop) {
  // With an empty frame name, films names the collection, and START is applied to each of its
  // members.
  Add_To_Collection("films", "INSTR", "v1");
  Add_To_Collection("films", "INSTR", "v2");
  KX_trace_logic = 1;
  captured_traces.clear();
  Video_START("", "films", 40, 2);
  EXPECT_EQ(KX_video_record(v1)->command, 1);
  EXPECT_EQ(KX_video_record(v2)->position, 40);
  EXPECT_EQ(KX_video_record(v2)->position_unit, 2);
  std::string all;
  for (const std::string& t : captured_traces) all += t;
  const size_t second = all.find("\"v2\"");
  const size_t first = all.find("\"v1\"");
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(first, std::string::npos);
  EXPECT_LT(second, first) << "the member added last comes first";
  take_errors();
  // STOP is run on the collection name itself, which is not an object, so it answers -1 and
  // reports an error.
  EXPECT_EQ(Video_STOP("", "films", 1), -1) << "a stop is not expanded";
  EXPECT_FALSE(take_errors().empty());
}

TEST_F(MediaRoutines, RoutinesAreReachedByTheirNumbers) {
  const struct {
    int number;
    const char* name;
  } rows[] = {{220, "Audio_File"},    {221, "Audio_START"},   {222, "Audio_STOP"},    {223, "Audio_SET_VOL"},
              {224, "Audio_GET_VOL"}, {225, "Audio_SET_BAL"}, {226, "Audio_GET_BAL"}, {227, "Audio_MUTE"},
              {228, "Audio_LOOP"},    {229, "Video_File"},    {230, "Video_START"},   {231, "Video_STOP"},
              {232, "Video_SET_VOL"}, {233, "Video_GET_VOL"}, {234, "Video_SET_BAL"}, {235, "Video_GET_BAL"},
              {236, "Video_MUTE"},    {237, "Video_LOOP"}};
  // Audio routines are numbered 220 to 228 and Video routines 229 to 237. Both use the same order:
  // File, START, STOP, SET_VOL, GET_VOL, SET_BAL, GET_BAL, MUTE, LOOP.
  for (const auto& r : rows) {
    const ar_row* row = KX_find_ar_row(r.name);
    ASSERT_NE(row, nullptr) << r.name;
    EXPECT_TRUE(ar_has_number(*row, r.number)) << r.name;
  }
  // A peer's call runs the same body.
  ar_value a[] = {{.text = "INSTR"}, {.text = "v1"}, {.i = 77}};
  // The arguments follow the routine's order of frame, object, value. The row's body stores 77
  // just as Video_SET_VOL does, and the GET_VOL row then answers 77.
  KX_call_ar_row(*KX_find_ar_row("Video_SET_VOL"), a, true);
  EXPECT_EQ(KX_video_record(v1)->volume, 77);
  ar_value g[] = {{.text = "INSTR"}, {.text = "v1"}};
  EXPECT_EQ(KX_call_ar_row(*KX_find_ar_row("Video_GET_VOL"), g, true), 77);
}

// With no controller started, nothing would ever take a released record
// out: the frame's removal frees them.
TEST_F(MediaRoutines, RemovingTheFrameWithoutAControllerFreesItsRecords) {
  // The file request comes first, so v1's record holds its own copied name when the frame is
  // removed.
  Video_File("INSTR", "v1", existing.c_str());
  KX_remove_named_frame("", "INSTR");
  // Both lists end empty, the audio list as well as the video list.
  EXPECT_EQ(video_first_object(), nullptr);
  EXPECT_EQ(audio_first_object(), nullptr);
}

}  // namespace
