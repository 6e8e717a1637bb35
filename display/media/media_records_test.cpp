/*
 * Tests the record module through its flat functions with a fake controller service. Both start
 * hooks count calls into start_requests and return started, which also answers whether a
 * controller runs. SetUp resets both kinds and installs the fake as started; TearDown removes it
 * and resets again, so no record outlives its test. make builds a video record from three names
 * and an owner frame, keeping its pointer in the next of eight slots as an object would.
 */
#include "display/media/media_records.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/gdi/gdi.h"

namespace {

int started = 0;
int start_requests = 0;
int start_video(win_window*) {
  ++start_requests;
  return started;
}
int is_started() { return started; }
// Both kinds' start hooks share one counter, so start_requests counts starts of either kind.
constexpr kx_media_controllers_service controllers = {
    .start_audio_controller = start_video,
    .start_video_controller = start_video,
    .audio_controller_started = is_started,
    .video_controller_started = is_started,
};

class MediaRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    media_records_reset_for_tests();
    started = 1;
    start_requests = 0;
    kx_media_controllers = &controllers;
  }
  void TearDown() override {
    kx_media_controllers = nullptr;
    media_records_reset_for_tests();
  }
  video_object_rec* make(const char* a, const char* b, const char* c, frame_instance* owner = nullptr) {
    media_record_init init{};
    init.names[0] = a;
    init.names[1] = b;
    init.names[2] = c;
    init.owner_frame = owner;
    return video_create_record(init, &slots[count++]);
  }
  video_object_rec* slots[8] = {};
  int count = 0;
};

// 65537 bumps from 0 reach the largest value; one more stores 0.
TEST_F(MediaRecords, TheRequestCounterWrapsAfter65537) {
  for (int i = 0; i < 65537; ++i) video_bump_request();
  EXPECT_EQ(video_request_count(), 65537);
  video_bump_request();
  EXPECT_EQ(video_request_count(), 0);
  // bump_spare returns the value before the bump: 0, then 1, which leaves 2.
  EXPECT_EQ(audio_bump_spare(), 0);
  EXPECT_EQ(audio_bump_spare(), 1);
  EXPECT_EQ(audio_spare_count(), 2);
}

TEST_F(MediaRecords, FindMatchesExactNamesOrALoneStar) {
  video_object_rec* a = make("F", "A", "x");
  video_object_rec* b = make("F", "B", "y");
  EXPECT_EQ(start_requests, 2) << "every new record makes sure its controller runs";
  // Passing each result back as the starting point walks the matches in list order: a, b, then
  // none.
  EXPECT_EQ(video_find_object("*", "*", "*", nullptr), a);
  EXPECT_EQ(video_find_object("*", "*", "*", a), b);
  EXPECT_EQ(video_find_object("*", "*", "*", b), nullptr);
  EXPECT_EQ(video_find_object("F", "B", "*", nullptr), b);
  // A star inside a longer pattern is compared as plain text, so neither pattern matches.
  EXPECT_EQ(video_find_object("**", "*", "*", nullptr), nullptr);
  EXPECT_EQ(video_find_object("F*", "*", "*", nullptr), nullptr);
  EXPECT_EQ(video_find_object("f", "*", "*", nullptr), nullptr) << "names compare with case";
  EXPECT_EQ(video_find_object("F", "C", "*", nullptr), nullptr);
}

TEST_F(MediaRecords, DeletingKeepsTheListLinked) {
  EXPECT_EQ(video_free_object(nullptr), 10);
  EXPECT_EQ(video_delete_object(nullptr), 10);
  EXPECT_EQ(audio_delete_object(nullptr), 10);
  video_object_rec* only = video_new_object();
  EXPECT_EQ(video_delete_object(only), 0);
  EXPECT_EQ(video_first_object(), nullptr);
  EXPECT_EQ(video_last_object(), nullptr);

  video_object_rec* a = video_new_object();
  video_object_rec* b = video_new_object();
  video_object_rec* c = video_new_object();
  EXPECT_EQ(video_delete_object(a), 0);
  EXPECT_EQ(video_first_object(), b);
  EXPECT_EQ(b->previous, nullptr);
  EXPECT_EQ(video_delete_object(c), 0);
  EXPECT_EQ(video_last_object(), b);
  EXPECT_EQ(b->next, nullptr);
}

TEST_F(MediaRecords, AFrameReleaseMarksItsRecordsForTheController) {
  // These addresses are only compared against owner_frame, never dereferenced.
  frame_instance* mine = reinterpret_cast<frame_instance*>(0x1000);
  frame_instance* other = reinterpret_cast<frame_instance*>(0x2000);
  video_object_rec* a = make("F", "A", "A", mine);
  video_object_rec* b = make("G", "B", "B", other);
  video_object_rec* c = make("F", "C", "C", mine);
  const int32_t before = video_request_count();
  KX_release_frame_videos(reinterpret_cast<frame_instance*>(0x3000));
  EXPECT_EQ(video_request_count(), before) << "a frame owning nothing changes nothing";
  KX_release_frame_videos(mine);
  EXPECT_EQ(video_request_count(), before + 2);
  for (video_object_rec* r : {a, c}) {
    EXPECT_EQ(r->delete_request, 1);
    EXPECT_EQ(r->active, 1);
    EXPECT_EQ(r->change_counter, 1);
    EXPECT_EQ(r->owner_slot, nullptr) << "its object goes with the frame";
  }
  EXPECT_EQ(slots[0], nullptr);
  EXPECT_EQ(slots[1], b);
  EXPECT_EQ(b->delete_request, 0);
}

TEST_F(MediaRecords, WithoutAControllerTheReleaseFreesTheRecords) {
  // With no controller reported as started, the release discards the owned record at once, and the
  // unowned record stays alone in the list.
  started = 0;
  frame_instance* mine = reinterpret_cast<frame_instance*>(0x1000);
  make("F", "A", "A", mine);
  video_object_rec* b = make("G", "B", "B");
  KX_release_frame_videos(mine);
  EXPECT_EQ(video_first_object(), b);
  EXPECT_EQ(video_last_object(), b);
  EXPECT_EQ(slots[0], nullptr);
}

// Only a DIB whose header makes sense is copied for the painter.
TEST_F(MediaRecords, DibSizesComeFromUsableHeadersOnly) {
  struct dib_case {
    int32_t width, height;
    uint16_t bits;
    uint32_t compression, colours;
    size_t size;
  };
  // Expected sizes take each row rounded up to 4 bytes. For example, 4 pixels at 24 bits make 12
  // bytes per row, so 40+24, and 9 pixels at 1 bit make 4 bytes after a two-entry table. Zero
  // width or height, compression, 7 bits, width 100000 and 300 colours all give 0.
  const dib_case cases[] = {
      {4, 2, 24, 0, 0, 40 + 12 * 2},     {4, -2, 32, 0, 0, 40 + 16 * 2},  {3, 1, 8, 0, 0, 40 + 1024 + 4},
      {3, 1, 8, 0, 16, 40 + 64 + 4},     {9, 1, 1, 0, 0, 40 + 8 + 4},     {0, 2, 24, 0, 0, 0},
      {4, 0, 24, 0, 0, 0},               {4, 2, 24, 1, 0, 0},             {4, 2, 7, 0, 0, 0},
      {100000, 1, 24, 0, 0, 0},          {3, 1, 8, 0, 300, 0},
  };
  for (const dib_case& c : cases) {
    gdi_dib_header h{};
    h.size = 40;
    h.width = c.width;
    h.height = c.height;
    h.planes = 1;
    h.bit_count = c.bits;
    h.compression = c.compression;
    h.clr_used = c.colours;
    EXPECT_EQ(media_dib_size(&h), c.size) << c.width << "x" << c.height << " " << c.bits;
  }
  EXPECT_EQ(media_dib_size(nullptr), 0u);
}

}  // namespace
