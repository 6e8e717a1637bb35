#include "plugins/aviplayer/aviplayer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/avi/avi_file.h"
#include "platform/avi/avi_test_support.h"
#include "platform/os/file_bytes_test_support.h"
#include "platform/sound/sound.h"
#include "platform/win/win_test_support.h"
#include "platform/win/window.h"

namespace {

// A controller's handle: a zeroed block holding a copy of the table.
struct player {
  Video_Player* table = nullptr;
  Video_Player* h = nullptr;
  // Without a holder the player has no sound device: every file plays
  // silent, on the clock.
  explicit player(sound_holder* holder = nullptr) {
    table = KX_init(nullptr, holder);
    if (table) {
      h = static_cast<Video_Player*>(calloc(1, sizeof(Video_Player)));
      *h = *table;
    }
  }
  ~player() {
    if (h && h->player_state) h->destroy(h);
    free(h);
    free(table);
  }
  int32_t info(int32_t kind) {
    int32_t v = -12345;
    EXPECT_EQ(h->get_info(h, &v, kind), 0);
    return v;
  }
  const uint8_t* latest() {
    void* f = reinterpret_cast<void*>(1);
    EXPECT_EQ(h->latest_frame(h, &f), 0);
    return static_cast<const uint8_t*>(f);
  }
};

int32_t avi_player_terminate_for_test(sound_holder* holder) {
  Video_Player* t = KX_init(nullptr, nullptr);
  const int32_t r = t->terminate(holder);
  free(t);
  return r;
}

size_t dib_size(const uint8_t* dib) {
  int32_t w = 0, hh = 0;
  memcpy(&w, dib + 4, 4);
  memcpy(&hh, dib + 8, 4);
  return AVI_DIB_HEADER + avi_dib_stride(w) * size_t(hh);
}

class AviPlayer : public avi_tool_test {};

TEST(AviPlayerTable, EntryFillsTheSlotsAndTextsCoverEveryCode) {
  Video_Player* t = KX_init(nullptr, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->player_state, nullptr);
  EXPECT_EQ(t->spare, nullptr);
  EXPECT_NE(t->latest_frame, nullptr);
  EXPECT_NE(t->update, nullptr);
  struct {
    int32_t code;
    const char* text;
  } cases[] = {
      {-5, "Video channel is not valid\n"},
      {-6, "Cannot allocate sufficient memory\n"},
      {-7, "No stream for input file, check for privilege or data corruption\n"},
      {-2, "Value for volume is out of range\n"},
      {int32_t(0x887800A0), "DirectSond other apphasprio\n"},
      {AVI_ERR_FILE_OPEN, "Cannot open AVI file\n"},
      {AVI_ERR_BAD_FORMAT, "Error this is not an AVI file\n"},
      {1, "Unknown error\n"},
      {12345, "Unknown error\n"},
      {INT32_MIN, "Unknown error\n"},
  };
  for (const auto& c : cases) EXPECT_STREQ(t->error_text(c.code), c.text) << c.code;
  // Every slot refuses a null handle, or a handle never opened.
  Video_Player blank = *t;
  for (Video_Player* h : {static_cast<Video_Player*>(nullptr), &blank}) {
    int32_t v = 0;
    void* f = reinterpret_cast<void*>(1);
    EXPECT_EQ(t->destroy(h), -5);
    EXPECT_EQ(t->get_info(h, &v, 1), -5);
    EXPECT_EQ(t->move(h, 0, 0, 1, 1), -5);
    EXPECT_EQ(t->set_loop(h, 1), -5);
    EXPECT_EQ(t->play(h), -5);
    EXPECT_EQ(t->is_playing(h, &v), -5);
    EXPECT_EQ(t->set_balance(h, 0), -5);
    EXPECT_EQ(t->seek(h, 0, 1), -5);
    EXPECT_EQ(t->set_volume(h, 50), -5);
    EXPECT_EQ(t->update(h, 1), -5);
    EXPECT_EQ(t->stop(h), -5);
    EXPECT_EQ(t->latest_frame(h, &f), -5);
    EXPECT_EQ(f, nullptr);
  }
  EXPECT_EQ(t->open(nullptr, nullptr, "x.avi", 0, 0, 1, 1, 0, 0), -5);
  sound_holder holder = nullptr;
  EXPECT_EQ(t->terminate(&holder), 0);  // an empty holder: nothing to close
  EXPECT_EQ(t->terminate(nullptr), 0);
  free(t);
}

// Seeks in each unit, then a forced update: the frame drawn is the one the
// position names, and its pixels are what ffmpeg decodes for that time.
TEST_F(AviPlayer, SeeksInEveryUnitLandOnTheToolsFrame) {
  for (const char* codec : {"rawvideo", "mpeg4"}) {
    SCOPED_TRACE(codec);
    const std::string path = dir_ + "/" + codec + ".avi";
    ASSERT_TRUE(avi_make_test_avi(path, codec, 10, 4.0, false));
    const std::vector<uint8_t> ref = avi_reference_frames(path);
    const size_t frame_bytes = 96 * 64 * 3;
    ASSERT_EQ(ref.size(), frame_bytes * 40);
    player p;
    ASSERT_EQ(p.h->open(p.h, nullptr, path.c_str(), 0, 0, 96, 64, 0, 0), 0);
    EXPECT_EQ(p.latest(), nullptr);  // nothing drawn yet
    struct {
      int32_t position, units, frame;
    } cases[] = {
        {0, PLAYER_UNITS_FRAME, 0},      {17, PLAYER_UNITS_FRAME, 17},   {39, PLAYER_UNITS_FRAME, 39},
        {5, PLAYER_UNITS_FRAME, 5},      {250, PLAYER_UNITS_TIME, 25},   {100, PLAYER_UNITS_TIME, 10},
        {109, PLAYER_UNITS_TIME, 10},    {0, PLAYER_UNITS_TIME, 0},      {5000, PLAYER_UNITS_PERCENT, 20},
        {2500, PLAYER_UNITS_PERCENT, 10}, {10000, PLAYER_UNITS_PERCENT, 40},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.position << " in units " << c.units);
      ASSERT_EQ(p.h->seek(p.h, c.position, c.units), 0);
      ASSERT_EQ(p.h->update(p.h, 1), 0);
      EXPECT_EQ(p.info(VIDEO_INFO_FRAME), c.frame);
      const uint8_t* dib = p.latest();
      ASSERT_NE(dib, nullptr);
      // Past the last frame the last one stays.
      const size_t shown = size_t(std::min(c.frame, 39));
      EXPECT_EQ(avi_dib_difference(dib, dib_size(dib), ref.data() + frame_bytes * shown, 96, 64), 0);
    }
    // Time and percent of the last position: 4 s, all of it.
    EXPECT_EQ(p.info(VIDEO_INFO_TIME), 400);
    EXPECT_EQ(p.info(VIDEO_INFO_PERCENT), 10000);
    p.h->seek(p.h, 123, PLAYER_UNITS_TIME);
    EXPECT_EQ(p.info(VIDEO_INFO_TIME), 123);
    EXPECT_EQ(p.info(VIDEO_INFO_PERCENT), 3075);
  }
}

// The ring keeps the last five frames: a frame handed out stays good while
// four more are drawn.
TEST_F(AviPlayer, LatestFrameStaysGoodForFourMoreFrames) {
  const std::string path = dir_ + "/c.avi";
  ASSERT_TRUE(avi_make_colour_avi(path, 8, 4, 10, 12, 0));
  player p;
  ASSERT_EQ(p.h->open(p.h, nullptr, path.c_str(), 0, 0, 8, 4, 0, 0), 0);
  p.h->seek(p.h, 3, PLAYER_UNITS_FRAME);
  p.h->update(p.h, 1);
  const uint8_t* third = p.latest();
  ASSERT_NE(third, nullptr);
  std::vector<uint8_t> copy(third, third + dib_size(third));
  for (int n = 4; n < 8; ++n) {
    p.h->seek(p.h, n, PLAYER_UNITS_FRAME);
    p.h->update(p.h, 1);
    const uint8_t* dib = p.latest();
    ASSERT_NE(dib, nullptr);
    const avi_rgb c = avi_frame_colour(n);
    EXPECT_EQ(dib[40], c.b);
    EXPECT_EQ(dib[41], c.g);
    EXPECT_EQ(dib[42], c.r);
  }
  EXPECT_EQ(memcmp(third, copy.data(), copy.size()), 0);
}

// On the clock (no sound): playing moves the picture with time; past the
// end without loop the player stops on the last frame.
TEST_F(AviPlayer, ClockDrivesTheFileWithoutSound) {
  const std::string path = dir_ + "/c.avi";
  ASSERT_TRUE(avi_make_colour_avi(path, 8, 4, 10, 10, 0));
  player p;
  ASSERT_EQ(p.h->open(p.h, nullptr, path.c_str(), 0, 0, 8, 4, 0, 0), 0);
  int32_t playing = -1;
  EXPECT_EQ(p.h->is_playing(p.h, &playing), 0);
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(p.h->set_volume(p.h, 101), 0);  // no sound: nothing to refuse
  EXPECT_EQ(p.h->move(p.h, 1, 2, 3, 4), 0);  // no own window: nothing moves
  p.h->seek(p.h, 10000, PLAYER_UNITS_PERCENT);
  ASSERT_EQ(p.h->play(p.h), 0);
  EXPECT_EQ(p.h->is_playing(p.h, &playing), 0);
  EXPECT_EQ(playing, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_EQ(p.h->update(p.h, 0), 0);
  EXPECT_EQ(p.h->is_playing(p.h, &playing), 0);
  EXPECT_EQ(playing, 0);
  EXPECT_EQ(p.info(VIDEO_INFO_TIME), 100);
  const uint8_t* dib = p.latest();
  ASSERT_NE(dib, nullptr);
  EXPECT_EQ(dib[42], avi_frame_colour(9).r);
  // Played again from the start, time only moves forward.
  p.h->seek(p.h, 0, PLAYER_UNITS_TIME);
  ASSERT_EQ(p.h->play(p.h), 0);
  p.h->update(p.h, 0);
  const int32_t first = p.info(VIDEO_INFO_TIME);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  p.h->update(p.h, 0);
  EXPECT_GE(p.info(VIDEO_INFO_TIME), first + 3);
  EXPECT_EQ(p.h->stop(p.h), 0);
  const int32_t stopped = p.info(VIDEO_INFO_TIME);
  ASSERT_EQ(p.h->play(p.h), 0);
  p.h->update(p.h, 1);
  EXPECT_EQ(p.info(VIDEO_INFO_TIME), stopped);  // resumes where it stopped
}

// Files that are missing, not AVI, cut short or lying: open gives a code
// the player explains, or opens and plays what there is; never a crash.
TEST_F(AviPlayer, BadFilesGiveTheirTextOrPlayWhatThereIs) {
  const std::string good = dir_ + "/good.avi";
  ASSERT_TRUE(avi_make_test_avi(good, "mpeg4", 10, 2.0));
  const std::vector<uint8_t> bytes = os_test::file_bytes(good);
  struct {
    const char* name;
    std::vector<uint8_t> content;
  } files[] = {
      {"text.avi", std::vector<uint8_t>(500, 'a')},
      {"empty.avi", {}},
      {"head.avi", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 64)},
      {"half.avi", std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2))},
  };
  {
    player p;
    const int32_t r = p.h->open(p.h, nullptr, (dir_ + "/missing.avi").c_str(), 0, 0, 1, 1, 0, 0);
    EXPECT_STREQ(p.h->error_text(r), "Cannot open AVI file\n");
    EXPECT_EQ(p.h->stop(p.h), 0);  // what a controller does before destroy
  }
  {
    player p;
    EXPECT_NE(p.h->open(p.h, nullptr, nullptr, 0, 0, 1, 1, 0, 0), 0);
  }
  for (auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = dir_ + "/" + f.name;
    ASSERT_TRUE(os_test::write_bytes(path, f.content));
    player p;
    const int32_t r = p.h->open(p.h, nullptr, path.c_str(), NAN, INFINITY, -1e30f, 1e30f, 0, 0);
    if (r != 0) {
      EXPECT_STRNE(p.h->error_text(r), "Unknown error\n");
      continue;
    }
    for (int32_t n : {0, 5, 19, INT32_MAX, INT32_MIN}) {
      EXPECT_EQ(p.h->seek(p.h, n, PLAYER_UNITS_FRAME), 0);
      EXPECT_EQ(p.h->update(p.h, 1), 0);
      p.latest();
    }
    EXPECT_EQ(p.h->seek(p.h, INT32_MAX, PLAYER_UNITS_TIME), 0);
    EXPECT_EQ(p.h->play(p.h), 0);
    EXPECT_EQ(p.h->update(p.h, 0), 0);
    EXPECT_EQ(p.h->stop(p.h), 0);
  }
  // An own window asked for with no window to hold it.
  player p;
  EXPECT_STREQ(p.h->error_text(p.h->open(p.h, nullptr, good.c_str(), 0, 0, 1, 1, 0, 1)),
               "Cannot create the video window\n");
}

// The own window: a child rectangle of the given window, shown by play,
// drawn with the frame of the update, hidden by stop.
TEST_F(AviPlayer, OwnWindowShowsTheFrameInItsRectangleOnly) {
  const std::string path = dir_ + "/c.avi";
  ASSERT_TRUE(avi_make_colour_avi(path, 8, 4, 10, 10, 0));
  // The window paints itself black, as the display paints its window.
  auto paint = [](win_window* win, uint32_t message, win_wparam wparam, win_lparam lparam) -> win_result {
    if (message == WIN_PAINT) {
      std::vector<uint32_t> px(64 * 48, 0);
      win_present_pixels(win, px.data(), 64, 48, 64 * 4);
      return 0;
    }
    return win_def_window_proc(win, message, wparam, lparam);
  };
  static const win_class cls{"AviTestWindow", 0, paint, 0, 0, WIN_BRUSH_BLACK, nullptr};
  win_window* w = win_offscreen_test_window(&cls, "avi", 64, 48);
  ASSERT_NE(w, nullptr);
  win_show_window(w, WIN_SW_SHOW);
  auto pump = [] {
    win_msg m;
    while (win_peek_message(&m)) win_dispatch_message(&m);
  };
  auto pixel = [w](int x, int y) {
    std::vector<uint32_t> px(64 * 48);
    win_read_pixels(w, px.data(), 64, 48);
    return px[size_t(y) * 64 + size_t(x)] & 0xFFFFFF;
  };
  pump();
  const uint32_t outside = pixel(0, 0);
  {
    player p;
    // The controller's thread opens and drives the player.
    std::thread([&] {
      ASSERT_EQ(p.h->open(p.h, w, path.c_str(), 16, 8, 32, 16, 0, 1), 0);
      p.h->seek(p.h, 6, PLAYER_UNITS_FRAME);
      p.h->play(p.h);
      p.h->update(p.h, 1);
    }).join();
    pump();
    const avi_rgb c = avi_frame_colour(6);
    const uint32_t colour = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
    EXPECT_EQ(pixel(16, 8), colour);
    EXPECT_EQ(pixel(47, 23), colour);
    EXPECT_EQ(pixel(15, 8), outside);
    EXPECT_EQ(pixel(48, 23), outside);
    EXPECT_EQ(pixel(16, 24), outside);
    std::thread([&] { p.h->move(p.h, 0, 0, 8, 8); }).join();
    pump();
    EXPECT_EQ(pixel(4, 4), colour);
    std::thread([&] { p.h->stop(p.h); }).join();
    pump();
    EXPECT_EQ(pixel(4, 4), outside);
  }
  pump();
  win_destroy_window(w);
}

// ---- Sound, through the sound layer's hand-stepped back-end ------------------------

class AviPlayerSound : public AviPlayer {
 protected:
  void SetUp() override {
    AviPlayer::SetUp();
    if (IsSkipped()) return;
    sound_select_backend(SOUND_BACKEND_MANUAL);
  }
  void TearDown() override { sound_select_backend(SOUND_BACKEND_SDL); }

  // The device's output, in pieces of a tenth of a second with a pause
  // between them in which the player's sound thread refills its buffer.
  static std::vector<int16_t> render(sound_device* device, int seconds_tenths) {
    std::vector<int16_t> out;
    std::vector<int16_t> piece(4410 * 2);
    for (int i = 0; i < seconds_tenths; ++i) {
      EXPECT_EQ(sound_device_render(device, piece.data(), 4410), SOUND_OK);
      out.insert(out.end(), piece.begin(), piece.end());
      std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
    return out;
  }
  static std::vector<int16_t> samples(const std::vector<uint8_t>& bytes, size_t first_frame, size_t frames) {
    std::vector<int16_t> v(frames * 2, 0);
    const size_t have = bytes.size() / 4 > first_frame ? std::min(frames, bytes.size() / 4 - first_frame) : 0;
    if (have) memcpy(v.data(), bytes.data() + first_frame * 4, have * 4);
    return v;
  }
};

// The device plays the file's own samples (44100 Hz stereo, full volume,
// centred: nothing is changed on the way), longer than the two-second
// buffer, so the sound thread refills it; the picture follows the sound;
// after the end comes silence and the player stops by itself.
TEST_F(AviPlayerSound, PlaysTheFilesPcmAndThePictureFollows) {
  const std::string path = dir_ + "/s.avi";
  ASSERT_TRUE(avi_make_test_avi(path, "rawvideo", 10, 3.0, true, 44100));
  const std::vector<uint8_t> ref = avi_reference_sound(path);
  ASSERT_EQ(ref.size(), 3u * 44100 * 4);
  sound_holder holder = nullptr;
  {
    player p(&holder);
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(p.h->open(p.h, nullptr, path.c_str(), 0, 0, 96, 64, 0, 0), 0);
    EXPECT_EQ(p.h->set_volume(p.h, 101), PLAYER_ERR_VOLUME);
    EXPECT_EQ(p.h->set_volume(p.h, -1), PLAYER_ERR_VOLUME);
    EXPECT_EQ(p.h->set_balance(p.h, 101), PLAYER_ERR_BALANCE);
    EXPECT_EQ(p.h->set_balance(p.h, -101), PLAYER_ERR_BALANCE);
    EXPECT_EQ(p.h->set_volume(p.h, 100), 0);
    EXPECT_EQ(p.h->set_balance(p.h, 0), 0);
    ASSERT_EQ(p.h->play(p.h), 0);
    std::vector<int16_t> out = render(holder, 10);
    // One second played: the picture is at frame 10.
    ASSERT_EQ(p.h->update(p.h, 0), 0);
    EXPECT_EQ(p.info(VIDEO_INFO_FRAME), 10);
    EXPECT_EQ(p.info(VIDEO_INFO_TIME), 100);
    const std::vector<int16_t> rest = render(holder, 25);
    out.insert(out.end(), rest.begin(), rest.end());
    EXPECT_EQ(out, samples(ref, 0, 35 * 4410));
    int32_t playing = 1;
    for (int i = 0; i < 200 && playing; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ASSERT_EQ(p.h->is_playing(p.h, &playing), 0);
    }
    EXPECT_EQ(playing, 0);
  }
  EXPECT_EQ(avi_player_terminate_for_test(&holder), 0);
}

// A seek then play restarts the sound at the very sample of the position
// (not the whole second before it), in each unit.
TEST_F(AviPlayerSound, SoundRestartsAtTheSampleSought) {
  const std::string path = dir_ + "/s.avi";
  ASSERT_TRUE(avi_make_test_avi(path, "rawvideo", 10, 4.0, true, 44100));
  const std::vector<uint8_t> ref = avi_reference_sound(path);
  sound_holder holder = nullptr;
  {
    player p(&holder);
    ASSERT_EQ(p.h->open(p.h, nullptr, path.c_str(), 0, 0, 96, 64, 0, 0), 0);
    struct {
      int32_t position, units;
      size_t sample;
      int32_t frame;
    } cases[] = {
        {123, PLAYER_UNITS_TIME, 54243, 12},      // 1.23 s
        {20, PLAYER_UNITS_FRAME, 90405, 20},      // the middle of frame 20: 2.05 s
        {2500, PLAYER_UNITS_PERCENT, 44100, 10},  // a quarter of 4 s
        {0, PLAYER_UNITS_TIME, 0, 0},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.position << " in units " << c.units);
      ASSERT_EQ(p.h->stop(p.h), 0);
      ASSERT_EQ(p.h->seek(p.h, c.position, c.units), 0);
      ASSERT_EQ(p.h->update(p.h, 1), 0);
      EXPECT_EQ(p.info(VIDEO_INFO_FRAME), c.frame);
      ASSERT_EQ(p.h->play(p.h), 0);
      EXPECT_EQ(render(holder, 3), samples(ref, c.sample, 3 * 4410));
    }
    // Stopped and played again without a seek, it goes on where it was.
    ASSERT_EQ(p.h->stop(p.h), 0);
    ASSERT_EQ(p.h->play(p.h), 0);
    EXPECT_EQ(render(holder, 2), samples(ref, 3 * 4410, 2 * 4410));
  }
  EXPECT_EQ(avi_player_terminate_for_test(&holder), 0);
}

// Looping: a one-second sound plays again and again from its first sample.
TEST_F(AviPlayerSound, LoopingRepeatsTheSound) {
  const std::string path = dir_ + "/s.avi";
  ASSERT_TRUE(avi_make_test_avi(path, "rawvideo", 10, 1.0, true, 44100));
  const std::vector<uint8_t> ref = avi_reference_sound(path);
  ASSERT_EQ(ref.size(), 44100u * 4);
  sound_holder holder = nullptr;
  {
    player p(&holder);
    ASSERT_EQ(p.h->open(p.h, nullptr, path.c_str(), 0, 0, 96, 64, 0, 0), 0);
    ASSERT_EQ(p.h->set_loop(p.h, 1), 0);
    ASSERT_EQ(p.h->play(p.h), 0);
    const std::vector<int16_t> out = render(holder, 35);
    std::vector<int16_t> expected;
    const std::vector<int16_t> once = samples(ref, 0, 44100);
    for (int i = 0; i < 4; ++i) expected.insert(expected.end(), once.begin(), once.end());
    expected.resize(out.size());
    EXPECT_EQ(out, expected);
    int32_t playing = 0;
    EXPECT_EQ(p.h->is_playing(p.h, &playing), 0);
    EXPECT_EQ(playing, 1);
  }
  EXPECT_EQ(avi_player_terminate_for_test(&holder), 0);
}

// Sound of 400 bytes a second: a tenth of the rate per millisecond would
// be 0, and the picture's time is still right.
TEST_F(AviPlayerSound, ASlowSoundStillTimesThePicture) {
  const std::string path = dir_ + "/slow.avi";
  ASSERT_TRUE(avi_run("-f lavfi -i color=c=red:s=8x4:r=10:d=2 -f lavfi -i sine=f=50:r=200:d=2 -c:v rawvideo "
                      "-pix_fmt bgr24 -c:a pcm_s16le " + path));
  sound_holder holder = nullptr;
  {
    player p(&holder);
    ASSERT_EQ(p.h->open(p.h, nullptr, path.c_str(), 0, 0, 8, 4, 0, 0), 0);
    ASSERT_EQ(p.h->play(p.h), 0);
    render(holder, 5);
    ASSERT_EQ(p.h->update(p.h, 0), 0);
    EXPECT_EQ(p.info(VIDEO_INFO_TIME), 50);
    EXPECT_EQ(p.info(VIDEO_INFO_FRAME), 5);
    ASSERT_EQ(p.h->stop(p.h), 0);
    ASSERT_EQ(p.h->seek(p.h, 123, PLAYER_UNITS_TIME), 0);
    ASSERT_EQ(p.h->update(p.h, 1), 0);
    EXPECT_EQ(p.info(VIDEO_INFO_TIME), 123);
  }
  EXPECT_EQ(avi_player_terminate_for_test(&holder), 0);
}

// Thirty seconds of 44.1 kHz stereo is 5.3 million bytes: times 1000 it is
// past 32 bits, and the position must still come out right.
TEST_F(AviPlayerSound, PositionsPastTwentyFourSecondsOfCdSound) {
  const std::string path = dir_ + "/long.avi";
  ASSERT_TRUE(avi_run("-f lavfi -i color=c=red:s=8x4:r=2:d=40 -f lavfi -i sine=f=440:r=44100:d=40 -ac 2 "
                      "-c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le " + path));
  const std::vector<uint8_t> ref = avi_reference_sound(path);
  ASSERT_EQ(ref.size(), 40u * 176400);
  sound_holder holder = nullptr;
  {
    player p(&holder);
    ASSERT_EQ(p.h->open(p.h, nullptr, path.c_str(), 0, 0, 8, 4, 0, 0), 0);
    ASSERT_EQ(p.h->seek(p.h, 3000, PLAYER_UNITS_TIME), 0);
    ASSERT_EQ(p.h->update(p.h, 1), 0);
    EXPECT_EQ(p.info(VIDEO_INFO_TIME), 3000);
    EXPECT_EQ(p.info(VIDEO_INFO_FRAME), 60);
    EXPECT_EQ(p.info(VIDEO_INFO_PERCENT), 7500);
    ASSERT_EQ(p.h->play(p.h), 0);
    EXPECT_EQ(render(holder, 3), samples(ref, 30 * 44100, 3 * 4410));
    ASSERT_EQ(p.h->update(p.h, 0), 0);
    EXPECT_EQ(p.info(VIDEO_INFO_TIME), 3030);
  }
  EXPECT_EQ(avi_player_terminate_for_test(&holder), 0);
}

// A video time base of two thousand million seconds a frame puts the end of
// a file some 250 million years off, past any count of sound bytes; a seek
// by percent still lands, with sound or without, within the documented
// range of positions or beyond it.
TEST_F(AviPlayerSound, PercentSeeksInAFileLongerThanAnySound) {
  const std::string path = dir_ + "/ages.avi";
  ASSERT_TRUE(avi_run("-f lavfi -i color=c=red:s=8x4:r=10:d=1 -f lavfi -i sine=f=440:r=44100:d=1 -ac 2 "
                      "-c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le " + path));
  std::vector<uint8_t> bytes = os_test::file_bytes(path);
  bool patched = false;
  for (size_t i = 0; i + 44 <= bytes.size(); i++) {
    if (memcmp(&bytes[i], "strh", 4) != 0 || memcmp(&bytes[i + 8], "vids", 4) != 0) continue;
    const uint32_t scale = 2000000000, rate = 1, frames = 4000000;
    memcpy(&bytes[i + 28], &scale, 4);
    memcpy(&bytes[i + 32], &rate, 4);
    memcpy(&bytes[i + 40], &frames, 4);
    patched = true;
  }
  ASSERT_TRUE(patched);
  ASSERT_TRUE(os_test::write_bytes(path, bytes));
  for (bool with_sound : {false, true}) {
    SCOPED_TRACE(with_sound ? "with sound" : "without sound");
    sound_holder holder = nullptr;
    {
      player p(with_sound ? &holder : nullptr);
      ASSERT_EQ(p.h->open(p.h, nullptr, path.c_str(), 0, 0, 8, 4, 0, 0), 0);
      for (int32_t at : {1155, 10000, INT32_MAX}) {
        EXPECT_EQ(p.h->seek(p.h, at, PLAYER_UNITS_PERCENT), 0) << at;
        EXPECT_EQ(p.h->update(p.h, 1), 0) << at;
        const int32_t percent = p.info(VIDEO_INFO_PERCENT);
        EXPECT_TRUE(percent >= 0 && percent <= 10000) << at << ": " << percent;
      }
      EXPECT_EQ(p.h->play(p.h), 0);
      EXPECT_EQ(p.h->stop(p.h), 0);
    }
    if (with_sound) {
      EXPECT_EQ(avi_player_terminate_for_test(&holder), 0);
    }
  }
}

// destroy while the sound thread runs waits for it before the state goes
// (the sanitizers see any read of freed state).
TEST_F(AviPlayerSound, DestroyWhilePlayingWaitsForTheSoundThread) {
  const std::string path = dir_ + "/s.avi";
  ASSERT_TRUE(avi_make_test_avi(path, "mpeg4", 10, 3.0, true, 22050));
  sound_holder holder = nullptr;
  for (int i = 0; i < 5; ++i) {
    player p(&holder);
    ASSERT_EQ(p.h->open(p.h, nullptr, path.c_str(), 0, 0, 96, 64, 0, 0), 0);
    ASSERT_EQ(p.h->play(p.h), 0);
    std::thread renderer([&] { render(holder, 3); });
    std::this_thread::sleep_for(std::chrono::milliseconds(i * 7));
    EXPECT_EQ(p.h->destroy(p.h), 0);
    EXPECT_EQ(p.h->player_state, nullptr);
    renderer.join();
  }
  EXPECT_EQ(avi_player_terminate_for_test(&holder), 0);
}

}  // namespace
