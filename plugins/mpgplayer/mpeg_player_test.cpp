// The player service through its table, as a video controller drives it:
// rows shared by file name, a frame per play or update, the ring of five
// bitmaps, and handles that play nothing.
#include "plugins/mpgplayer/mpeg_player.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/hostile_files_test_support.h"
#include "plugins/mpgplayer/mpeg_output.h"
#include "plugins/mpgplayer/mpeg_test_support.h"

using namespace mpeg_test;

namespace {

// A handle as a controller makes one: a zeroed copy of the table.
struct handle {
  // The handle's own copy of the table, allocated by the constructor and freed by the destructor
  // after the player's destroy slot has run.
  Video_Player* h;
  // Copies every slot and field of the table, so a fresh handle holds whatever state word the
  // table holds; the null-handle test expects that word to mean no state.
  explicit handle(const Video_Player* table) {
    h = static_cast<Video_Player*>(calloc(1, sizeof(Video_Player)));
    memcpy(h, table, sizeof(Video_Player));
  }
  // Runs destroy before free so the player can release the handle's state; on a handle never
  // opened destroy returns 0, as the null-handle test checks.
  ~handle() {
    h->destroy(h);
    free(h);
  }
  MpegMovieState* state() const { return static_cast<MpegMovieState*>(h->player_state); }
  // Reads the handle's row in the streams table that its state points at, which is the table
  // shared by every handle on the same file name.
  MpegStream* stream() const { return state() ? state()->streams[state()->movie] : nullptr; }
  // The output starts at null, so a slot that leaves it untouched reads back as null rather than
  // as stale memory.
  void* latest() const {
    void* frame = nullptr;
    h->latest_frame(h, &frame);
    return frame;
  }
};

// Width is read at byte 4 and height at byte 8, then the 44-byte header plus 3 bytes per pixel are
// copied; a 64x48 frame gives 44 + 9216 = 9260 bytes. A copy is needed because the ring of five
// reuses its bitmaps from the sixth frame on.
std::vector<uint8_t> dib_copy(const void* frame) {
  const auto* p = static_cast<const uint8_t*>(frame);
  int32_t w, hgt;
  memcpy(&w, p + 4, 4);
  memcpy(&hgt, p + 8, 4);
  return std::vector<uint8_t>(p, p + 44 + size_t(w) * hgt * 3);
}

class MpegPlayer : public ::testing::Test {
 protected:
  // The films are made once per suite, and ok_ is true only when all three encodes succeed; each
  // test that needs films asserts ok_. Film "a" has 8 frames in groups of 4 with B-frames, "cif"
  // is 352x240, and "odd" is 350x238.
  static void SetUpTestSuite() {
    dir_ = new std::string(media_dir());
    ok_ = ffmpeg("-f lavfi -i testsrc2=size=64x48:rate=25 -frames 8 -c:v mpeg1video -g 4 -bf 1 " + film("a")) &&
          ffmpeg("-f lavfi -i testsrc2=size=352x240:rate=25 -frames 1 -c:v mpeg1video " + film("cif")) &&
          ffmpeg("-f lavfi -i testsrc2=size=350x238:rate=25 -frames 1 -c:v mpeg1video " + film("odd"));
    std::vector<uint8_t> a = file_bytes(film("a"));
    if (FILE* f = fopen(film("empty").c_str(), "wb")) fclose(f);
    write_bytes(film("text"), std::vector<uint8_t>(4000, 'x'));
    // The first 10 bytes of "a" are too short to hold a whole film.
    write_bytes(film("cut"), std::vector<uint8_t>(a.begin(), a.begin() + 10));
  }
  static void TearDownTestSuite() { delete dir_; }
  static std::string film(const std::string& name) { return *dir_ + "/" + name + ".mpg"; }

  // Rows are forgotten before MVP_init because tests reuse file names, and a name already held by
  // a row would be shared instead of opened afresh.
  void SetUp() override {
    mpeg_player_forget_movies();
    table_ = MVP_init(nullptr, nullptr);
    ASSERT_NE(table_, nullptr);
  }
  // Terminate frees only the newest tables; forgetting afterwards keeps the next test from seeing
  // this test's rows.
  void TearDown() override {
    table_->terminate(nullptr);
    free(table_);
    mpeg_player_forget_movies();
  }
  Video_Player* table_ = nullptr;
  static std::string* dir_;
  static bool ok_;
};
std::string* MpegPlayer::dir_ = nullptr;
bool MpegPlayer::ok_ = false;

TEST_F(MpegPlayer, SlotsOnNullHandlesDoNothing) {
  int32_t out = 77;
  void* frame = &out;
  // Destroy on a null handle answers 1, while every other slot on a null handle answers 0.
  EXPECT_EQ(table_->destroy(nullptr), 1);
  EXPECT_STREQ(table_->error_text(0), "Half cook  implemanted on all platforms ");
  EXPECT_STREQ(table_->error_text(-5), "Half cook  implemanted on all platforms ");
  EXPECT_EQ(table_->get_info(nullptr, &out, 1), 0);
  EXPECT_EQ(out, 77);
  EXPECT_EQ(table_->open(nullptr, nullptr, "x.mpg", 0, 0, 10, 10, 0, 0), 0);
  EXPECT_EQ(table_->move(nullptr, 1, 2, 3, 4), 0);
  EXPECT_EQ(table_->set_loop(nullptr, 1), 0);
  EXPECT_EQ(table_->play(nullptr), 0);
  EXPECT_EQ(table_->is_playing(nullptr, &out), 0);
  EXPECT_EQ(out, 0);
  EXPECT_EQ(table_->set_balance(nullptr, 5), 0);
  EXPECT_EQ(table_->seek(nullptr, 5, 1), 0);
  EXPECT_EQ(table_->set_volume(nullptr, 5), 0);
  EXPECT_EQ(table_->update(nullptr, 0), 0);
  EXPECT_EQ(table_->stop(nullptr), 0);
  EXPECT_EQ(table_->spare(), 0);
  // Like get_info and is_playing on a null handle, latest_frame leaves the caller's pointer as it
  // was.
  EXPECT_EQ(table_->latest_frame(nullptr, &frame), 0);
  EXPECT_EQ(frame, &out);
  // A handle never opened has no state: the same.
  handle h(table_);
  EXPECT_EQ(h.h->destroy(h.h), 0);
  EXPECT_EQ(h.h->play(h.h), 0);
  EXPECT_EQ(h.h->latest_frame(h.h, &frame), 0);
  EXPECT_EQ(frame, &out);
}

TEST_F(MpegPlayer, AFramePerPlayOrUpdateInARingOfFive) {
  ASSERT_TRUE(ok_);
  handle h(table_);
  ASSERT_EQ(h.h->open(h.h, nullptr, film("a").c_str(), 0, 0, 64, 48, 0, 0), 0);
  ASSERT_NE(h.stream(), nullptr);
  // Before the first frame the output is left as it was.
  int sentinel;
  void* frame = &sentinel;
  h.h->latest_frame(h.h, &frame);
  EXPECT_EQ(frame, &sentinel);
  int32_t playing = 5;
  h.h->is_playing(h.h, &playing);
  EXPECT_EQ(playing, 0);
  h.h->play(h.h);
  h.h->is_playing(h.h, &playing);
  EXPECT_EQ(playing, 1);
  // Play decodes exactly one frame, and each update after it decodes one more, so frame_count
  // tracks the calls.
  EXPECT_EQ(h.stream()->frame_count, 1);
  MpegDisplay& d = h.state()->displays[h.state()->movie];
  std::vector<void*> ring;
  ring.push_back(h.latest());
  for (int i = 2; i <= 5; i++) {
    h.h->update(h.h, 0);
    EXPECT_EQ(h.stream()->frame_count, i);
    ring.push_back(h.latest());
  }
  // The five latest frames fill ring slots 0 to 4 in order, leaving ring_index at the last slot
  // written.
  for (int i = 0; i < 5; i++) EXPECT_EQ(d.frame_ring[i], ring[i]) << i;
  EXPECT_EQ(d.ring_index, 4);
  // The sixth frame takes slot 0's place; the others stay.
  h.h->update(h.h, 0);
  // The ring index wraps from 4 back to 0, so the sixth bitmap replaces the first.
  EXPECT_EQ(d.ring_index, 0);
  EXPECT_EQ(h.latest(), d.frame_ring[0]);
  for (int i = 1; i < 5; i++) EXPECT_EQ(d.frame_ring[i], ring[i]) << i;
  // Stop keeps the last frame and says so.
  h.h->stop(h.h);
  h.h->is_playing(h.h, &playing);
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(h.latest(), d.frame_ring[0]);
}

TEST_F(MpegPlayer, ASecondHandleOnOneFileSharesItsRowLoopingNotRewound) {
  ASSERT_TRUE(ok_);
  handle first(table_), second(table_);
  first.h->open(first.h, nullptr, film("a").c_str(), 0, 0, 1, 1, 0, 0);
  first.h->play(first.h);
  first.h->update(first.h, 0);
  first.h->update(first.h, 0);
  ASSERT_EQ(first.stream()->frame_count, 3);
  EXPECT_EQ(first.stream()->loop, 0u);
  // Opening a second handle on the same name turns looping on for the shared stream but does not
  // rewind it: frame_count stays at 3.
  second.h->open(second.h, nullptr, film("a").c_str(), 0, 0, 1, 1, 0, 0);
  EXPECT_EQ(second.state()->movie, first.state()->movie);
  EXPECT_EQ(second.stream(), first.stream());
  EXPECT_EQ(first.stream()->loop, 1u);
  EXPECT_EQ(first.stream()->frame_count, 3);
  // An update through either handle steps the one shared stream, so both handles then see the same
  // latest bitmap and only one row is counted.
  second.h->update(second.h, 0);
  EXPECT_EQ(first.stream()->frame_count, 4);
  EXPECT_EQ(first.latest(), second.latest());
  EXPECT_EQ(mpeg_movie_count, 1);
}

TEST_F(MpegPlayer, ALoopingFilmShowsItsLastFrameThenItsFirst) {
  ASSERT_TRUE(ok_);
  // The reference decoder sets the film's length, and the expected 8 frames match the encode in
  // SetUpTestSuite.
  const int frames = static_cast<int>(decode_bytes(file_bytes(film("a")), 100, false).frames.size());
  ASSERT_EQ(frames, 8);
  handle h(table_);
  h.h->open(h.h, nullptr, film("a").c_str(), 0, 0, 1, 1, 0, 0);
  h.h->set_loop(h.h, 1);
  std::vector<std::vector<uint8_t>> shown;
  h.h->play(h.h);
  shown.push_back(dib_copy(h.latest()));
  // One play plus 2 * 8 - 1 updates shows 16 frames, which is two full passes of the film.
  for (int i = 1; i < 2 * frames; i++) {
    h.h->update(h.h, 0);
    shown.push_back(dib_copy(h.latest()));
  }
  for (int i = 1; i < frames; i++) EXPECT_NE(shown[i], shown[i - 1]) << i;
  // With looping on, the ninth frame shown is the first frame again, so the last frame is followed
  // by the first with no gap or repeat.
  EXPECT_EQ(shown[frames], shown[0]);  // the first again, after the last
  for (int i = 0; i < frames; i++) EXPECT_EQ(shown[frames + i], shown[i]) << i;
}

TEST_F(MpegPlayer, BitmapsOfMacroblockSizeWithTheirHeader) {
  ASSERT_TRUE(ok_);
  for (const char* name : {"cif", "odd"}) {
    SCOPED_TRACE(name);
    handle h(table_);
    h.h->open(h.h, nullptr, film(name).c_str(), 0, 0, 1, 1, 0, 0);
    h.h->play(h.h);
    const auto* dib = static_cast<const uint8_t*>(h.latest());
    ASSERT_NE(dib, nullptr);
    // 44 header bytes + 352 * 240 * 3 pixel bytes = 253484. The 350x238 film is rounded up to
    // multiples of 16, which is also 352x240, so both films must give this same header.
    EXPECT_EQ(MpegDibBytes(MpegOutputForm(7, 24), 352, 240), 253484u);
    const uint32_t header[11] = {44, 352, 240, 0x00180001, 0, 0, 2925, 2925, 0, 0, 0};
    uint32_t got[11];
    memcpy(got, dib, sizeof got);
    for (int i = 0; i < 11; i++) EXPECT_EQ(got[i], header[i]) << i;
    volatile uint8_t last = dib[253483];  // the whole block is there (the sanitizer looks)
    (void)last;
  }
}

TEST_F(MpegPlayer, FilesThatHoldNoFilmPlayNothing) {
  ASSERT_TRUE(ok_);
  // The cases are a name that does not exist, an empty file, 4000 bytes of text and a cut film.
  // Open still answers 0 for each, and later slots must run harmlessly with no stream.
  for (const char* name : {"missing", "empty", "text", "cut"}) {
    SCOPED_TRACE(name);
    handle h(table_);
    // The decoder's complaints are captured only to keep the log quiet; their content is not
    // checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(h.h->open(h.h, nullptr, film(name).c_str(), 0, 0, 1, 1, 0, 0), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(h.stream(), nullptr);
    h.h->play(h.h);
    h.h->update(h.h, 0);
    EXPECT_EQ(h.latest(), nullptr);
    h.h->stop(h.h);
  }
}

// A pipe would block the open and a device never end: neither is read.
TEST_F(MpegPlayer, WhatIsNoPlainFilePlaysNothingAndIsNotRead) {
  ASSERT_TRUE(ok_);
  const std::string dir = *dir_ + "/hostile/";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_TRUE(make_hostile_files(dir));
  for (const hostile_file& f : kx_hostile_files) {
    SCOPED_TRACE(f.name);
    handle h(table_);
    // Each hostile entry must give no stream and no frame, and the test must finish, which shows
    // nothing blocked on open or read endlessly.
    EXPECT_EQ(h.h->open(h.h, nullptr, (dir + f.name).c_str(), 0, 0, 1, 1, 0, 0), 0);
    EXPECT_EQ(h.stream(), nullptr);
    h.h->play(h.h);
    EXPECT_EQ(h.latest(), nullptr);
    h.h->stop(h.h);
  }
}

TEST_F(MpegPlayer, StdinAndASixteenthFilePlayNothing) {
  ASSERT_TRUE(ok_);
  {
    handle h(table_);
    // The name "stdin" gets no row at all: movie stays -1 and the process count stays 0.
    h.h->open(h.h, nullptr, "stdin", 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(h.state()->movie, -1);
    h.h->play(h.h);
    EXPECT_EQ(h.latest(), nullptr);
  }
  EXPECT_EQ(mpeg_movie_count, 0);
  std::vector<std::string> names;
  // Fifteen distinct names take rows 0 to 14 in order and fill every row the tables have.
  for (int i = 0; i < 15; i++) {
    names.push_back(*dir_ + "/copy" + std::to_string(i) + ".mpg");
    write_bytes(names.back(), file_bytes(film("a")));
    handle h(table_);
    h.h->open(h.h, nullptr, names.back().c_str(), 0, 0, 1, 1, 0, 0);
    EXPECT_EQ(h.state()->movie, i);
  }
  EXPECT_EQ(mpeg_movie_count, 15);
  handle sixteenth(table_);
  // Film "a" is a name no row holds yet, so with all 15 rows used it gets no row.
  sixteenth.h->open(sixteenth.h, nullptr, film("a").c_str(), 0, 0, 1, 1, 0, 0);
  EXPECT_EQ(sixteenth.state()->movie, -1);
  sixteenth.h->play(sixteenth.h);
  EXPECT_EQ(sixteenth.latest(), nullptr);
  // Row 0's film did not move.
  EXPECT_EQ(mpeg_movie_streams[0]->frame_count, 0);
  // A new set-up keeps the count: still nothing.
  table_->terminate(nullptr);
  free(table_);
  table_ = MVP_init(nullptr, nullptr);
  handle later(table_);
  later.h->open(later.h, nullptr, film("a").c_str(), 0, 0, 1, 1, 0, 0);
  EXPECT_EQ(later.state()->movie, -1);
}

TEST_F(MpegPlayer, MoviesOutliveTheirTablesWithinReach) {
  ASSERT_TRUE(ok_);
  {
    handle h(table_);
    h.h->open(h.h, nullptr, film("a").c_str(), 0, 0, 1, 1, 0, 0);
    h.h->play(h.h);
    ASSERT_NE(h.latest(), nullptr);
  }
  // A new set-up leaves the first tables to the handles opened under them,
  // and terminate frees the newest: the movie and its frames stay reachable.
  Video_Player* second = MVP_init(nullptr, nullptr);
  ASSERT_NE(second, nullptr);
  second->terminate(nullptr);
  free(second);
  EXPECT_EQ(mpeg_movie_count, 1);
#if defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

TEST_F(MpegPlayer, TerminateThenOpenPlaysNothing) {
  // After terminate the names table is null, so open finds no table to place a movie in and plays
  // nothing; a second terminate on the same table answers 0.
  table_->terminate(nullptr);
  EXPECT_EQ(mpeg_movie_names, nullptr);
  handle h(table_);
  EXPECT_EQ(h.h->open(h.h, nullptr, film("a").c_str(), 0, 0, 1, 1, 0, 0), 0);
  h.h->play(h.h);
  EXPECT_EQ(h.latest(), nullptr);
  EXPECT_EQ(table_->terminate(nullptr), 0);
}

}  // namespace
