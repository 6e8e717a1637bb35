/*
 * Tests of the wave player over the manual sound back-end, where the test pulls each block of
 * mixed output itself with sound_device_render, so output and position are exact rather than
 * timed. Each handle is a calloc'd copy of the operation table from AP_init. Each handle opens a
 * WAVE file built byte by byte by the support routines and written to a temporary path. TearDown
 * destroys every handle that still holds player state before terminating the table, then checks
 * that terminate clears the shared holder. It also removes the files and puts the SDL back-end
 * back for the tests that follow.
 */
#include "plugins/waveplayer/wave_player.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/sound/sound.h"
#include "plugins/waveplayer/wave_test_support.h"

namespace {

// Copies the samples in the host's byte order.
std::vector<uint8_t> as_bytes(const std::vector<int16_t>& v) {
  std::vector<uint8_t> b(v.size() * 2);
  std::memcpy(b.data(), v.data(), b.size());
  return b;
}

// Never a silent frame: the left channel stays above zero.
std::vector<int16_t> stereo_ramp(size_t frames) {
  // Interleaved left and right samples, two per frame.
  std::vector<int16_t> v(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    // The left runs from 1000 to 20999 and the right from -3000 to -9999, so every frame is
    // nonzero and any silent frame in the output means the sound has stopped.
    v[2 * i] = static_cast<int16_t>(1000 + i % 20000);
    v[2 * i + 1] = static_cast<int16_t>(-3000 - static_cast<int>(i % 7000));
  }
  return v;
}

// A player over the hand-stepped sound back-end.
class WavePlayerManual : public ::testing::Test {
 protected:
  void SetUp() override {
    sound_select_backend(SOUND_BACKEND_MANUAL);
    table_ = AP_init(nullptr, &holder_);
    ASSERT_NE(table_, nullptr);
    ASSERT_NE(holder_, nullptr);
    // handle_ is the first entry of handles_, so TearDown frees it like any handle made later by
    // fresh().
    handle_ = fresh();
  }
  void TearDown() override {
    for (Audio_Player* h : handles_) {
      // A handle whose open failed, or that was already destroyed, has a null player_state and is
      // only freed.
      if (h->player_state != nullptr) h->destroy(h);
      std::free(h);
    }
    if (table_ != nullptr) {
      EXPECT_EQ(table_->terminate(&holder_), 0);
      EXPECT_EQ(holder_, nullptr);
      std::free(table_);
    }
    for (const std::string& p : files_) std::remove(p.c_str());
    sound_select_backend(SOUND_BACKEND_SDL);
  }
  Audio_Player* fresh() {
    // The handle starts as an exact copy of the table's function pointers, with its own
    // player_state.
    auto* h = static_cast<Audio_Player*>(std::calloc(1, sizeof(Audio_Player)));
    std::memcpy(h, table_, sizeof(Audio_Player));
    handles_.push_back(h);
    return h;
  }
  std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
    files_.push_back(wave_write_temp(name, bytes));
    return files_.back();
  }
  std::string stereo_file(const std::string& name, const std::vector<int16_t>& v) {
    return file(name, wave_bytes(wave_pcm(2, 44100, 16), as_bytes(v)));
  }
  std::vector<int16_t> render(uint32_t frames) {
    // frames stereo frames are two int16 samples each.
    std::vector<int16_t> out(frames * 2);
    EXPECT_EQ(sound_device_render(holder_, out.data(), frames), SOUND_OK);
    return out;
  }
  int32_t position(int32_t units) {
    int32_t p = -1;
    EXPECT_EQ(handle_->get_position(handle_, &p, units), 0);
    return p;
  }
  int32_t playing() {
    int32_t p = -1;
    EXPECT_EQ(handle_->is_playing(handle_, &p), 0);
    return p;
  }
  sound_holder holder_ = nullptr;
  Audio_Player* table_ = nullptr;
  Audio_Player* handle_ = nullptr;
  std::vector<Audio_Player*> handles_;
  std::vector<std::string> files_;
};

TEST_F(WavePlayerManual, AShortFilePlaysOnceFromItsStartAndReportsItsPosition) {
  // The 4410 frames at 44100 Hz last 0.1 s. Rendering 2205 frames is half of that, so the time
  // position is 5 hundredths of a second and the percent position is 5000 hundredths of a percent.
  auto v = stereo_ramp(4410);  // a tenth of a second
  ASSERT_EQ(handle_->open(handle_, stereo_file("short.wav", v).c_str()), 0);
  EXPECT_EQ(position(PLAYER_UNITS_TIME), 0);
  EXPECT_EQ(position(PLAYER_UNITS_PERCENT), 0);
  EXPECT_EQ(playing(), 0);
  ASSERT_EQ(handle_->play(handle_), 0);
  EXPECT_EQ(playing(), 1);
  auto out = render(2205);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), v.begin()));
  EXPECT_EQ(position(PLAYER_UNITS_TIME), 5);
  EXPECT_EQ(position(PLAYER_UNITS_PERCENT), 5000);
  // Only 2205 frames are left, so the first 4410 output samples are the rest of the file and
  // sample 4410 onward is silence.
  out = render(3000);
  EXPECT_TRUE(std::equal(v.begin() + 4410, v.end(), out.begin()));
  EXPECT_EQ(out[2 * 2205], 0);
  EXPECT_EQ(playing(), 0);
}

TEST_F(WavePlayerManual, StopKeepsThePositionAndSeekTakesEffectAtTheNextPlay) {
  auto v = stereo_ramp(1000);
  ASSERT_EQ(handle_->open(handle_, stereo_file("stop.wav", v).c_str()), 0);
  handle_->play(handle_);
  // Playing 300 frames consumes samples 0 to 599, so the next play resumes at sample 600.
  render(300);
  ASSERT_EQ(handle_->stop(handle_), 0);
  EXPECT_EQ(render(10), std::vector<int16_t>(20, 0));
  handle_->play(handle_);
  auto out = render(100);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), v.begin() + 600));

  // A third of the way, on a whole frame; heard from the next play on.
  ASSERT_EQ(handle_->stop(handle_), 0);
  // 33.33 % of 1000 frames is 333 frames, which is sample 666.
  ASSERT_EQ(handle_->seek(handle_, 3333, PLAYER_UNITS_PERCENT), 0);
  EXPECT_EQ(render(10), std::vector<int16_t>(20, 0));
  handle_->play(handle_);
  out = render(10);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), v.begin() + 2 * 333));
  // Past the end: play ends at once.
  ASSERT_EQ(handle_->seek(handle_, 10001, PLAYER_UNITS_PERCENT), 0);
  ASSERT_EQ(handle_->play(handle_), 0);
  EXPECT_EQ(render(10), std::vector<int16_t>(20, 0));
  EXPECT_EQ(playing(), 0);
  // In hundredths of a second, again on a whole frame.
  ASSERT_EQ(handle_->seek(handle_, 1, PLAYER_UNITS_TIME), 0);
  handle_->play(handle_);
  out = render(10);
  // One hundredth of a second at 44100 Hz is 441 frames, which is sample 882.
  EXPECT_TRUE(std::equal(out.begin(), out.end(), v.begin() + 2 * 441));
}

TEST_F(WavePlayerManual, ALoopingFileRepeats) {
  auto v = stereo_ramp(500);
  ASSERT_EQ(handle_->open(handle_, stereo_file("loop.wav", v).c_str()), 0);
  ASSERT_EQ(handle_->set_loop(handle_, 1), 0);
  handle_->play(handle_);
  // 1250 frames are two and a half rounds of the 500-frame file, and the handle still plays after
  // them.
  auto out = render(1250);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], v[i % v.size()]) << i;
  EXPECT_EQ(playing(), 1);
}

TEST_F(WavePlayerManual, VolumeAndBalanceFollowTheLevelTable) {
  auto v = stereo_ramp(100);
  ASSERT_EQ(handle_->open(handle_, stereo_file("level.wav", v).c_str()), 0);
  struct Case {
    int32_t volume, balance, code, pan;
  } cases[] = {
      {100, 0, 0, 0},       {50, 50, 0, 301},    {50, -50, 0, -301},  {0, 1, 0, 4},
      {100, -1, 0, -4},     {100, 100, 0, 10000}, {101, 0, PLAYER_ERR_VOLUME, 0},
      {-1, 0, PLAYER_ERR_VOLUME, 0}, {100, 101, PLAYER_ERR_BALANCE, 0}, {100, -101, PLAYER_ERR_BALANCE, 0},
  };
  for (const Case& c : cases) {
    // Each case starts from volume 100 and balance 0. A rejected volume leaves the balance
    // untouched, and the reported pan is then 0.
    handle_->set_volume(handle_, 100);
    handle_->set_balance(handle_, 0);
    int32_t code = handle_->set_volume(handle_, c.volume);
    if (code == 0) code = handle_->set_balance(handle_, c.balance);
    EXPECT_EQ(code, c.code) << c.volume << " " << c.balance;
    int32_t pan = 99;
    ASSERT_EQ(handle_->get_pan(handle_, &pan), 0);
    EXPECT_EQ(pan, c.pan) << c.volume << " " << c.balance;
  }
  // Volume 50, balance 50: the left loses the level of 50 twice.
  handle_->set_volume(handle_, 50);
  handle_->set_balance(handle_, 50);
  handle_->play(handle_);
  auto out = render(100);
  // The right channel loses the level of volume 50 once. The left loses it for the volume and
  // again for balance 50, so its gain is the square of the right's.
  double right = std::pow(10.0, -301 / 2000.0), left = right * right;
  for (size_t i = 0; i < 100; ++i) {
    EXPECT_NEAR(out[2 * i], std::lround(v[2 * i] * left), 1) << i;
    EXPECT_NEAR(out[2 * i + 1], std::lround(v[2 * i + 1] * right), 1) << i;
  }
}

TEST_F(WavePlayerManual, RatesUnderAHundredBytesASecondNeitherDivideByZeroNorSplitSamples) {
  // 8-bit mono at 50 Hz: 50 bytes a second.
  std::vector<uint8_t> data(20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x90 + i);
  ASSERT_EQ(handle_->open(handle_, file("slow.wav", wave_bytes(wave_pcm(1, 50, 8), data)).c_str()), 0);
  // At 50 bytes a second, 10 hundredths of a second is 5 bytes.
  ASSERT_EQ(handle_->seek(handle_, 10, PLAYER_UNITS_TIME), 0);  // 0.1 s: 5 bytes in
  handle_->play(handle_);
  auto out = render(882);  // 0.02 s
  // The 8-bit unsigned sample 0x95 is re-centred on 128 and scaled by 256 to 16 bits.
  EXPECT_EQ(out[0], (0x90 + 5 - 128) * 256);
  // 882 frames at 44100 Hz are 0.02 s, which is one source byte. The position moves from 10 to 12
  // hundredths.
  EXPECT_EQ(position(PLAYER_UNITS_TIME), 12);
  // 16-bit stereo at 20 Hz: 80 bytes a second, 4 a frame.
  Audio_Player* h = fresh();
  std::vector<int16_t> v = stereo_ramp(20);
  ASSERT_EQ(h->open(h, file("slow16.wav", wave_bytes(wave_pcm(2, 20, 16), as_bytes(v))).c_str()), 0);
  // At 80 bytes a second, 7 hundredths of a second is 5.6 bytes. That is rounded down to the whole
  // 4-byte frame, which is 0.05 s, so the reported position is 5.
  ASSERT_EQ(h->seek(h, 7, PLAYER_UNITS_TIME), 0);  // 5.6 bytes: back to 4
  h->play(h);
  // Stop after play leaves the seek position as the reported one.
  h->stop(h);
  int32_t p = -1;
  h->get_position(h, &p, PLAYER_UNITS_TIME);
  EXPECT_EQ(p, 5);
}

TEST_F(WavePlayerManual, BadFilesGiveTheirCodeAndTextAndTheHandleStaysSafe) {
  wave_format pcm16 = wave_pcm(2, 44100, 16);
  wave_format ieee = pcm16;
  ieee.format_tag = 3;
  wave_format lying = pcm16;
  lying.avg_bytes_per_sec = 44100;
  wave_format zero_rate = wave_pcm(2, 0, 16);
  wave_format many = wave_pcm(6, 44100, 16);
  auto data = as_bytes(stereo_ramp(64));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t code;
    const char* text;
  } cases[] = {
      {"text", std::vector<uint8_t>(200, 'z'), 0xE101, "Error this is not a wave file\n"},
      {"empty", {}, 0xE101, "Error this is not a wave file\n"},
      {"fmt of 14 bytes", wave_bytes(pcm16, data, {.fmt_size = 14}), 0xE101, "Error this is not a wave file\n"},
      {"IEEE float", wave_bytes(ieee, data), 0xE102, "Error reading wave file\n"},
      {"lying bytes a second", wave_bytes(lying, data), 0xE102, "Error reading wave file\n"},
      {"zero rate", wave_bytes(zero_rate, data), 0xE102, "Error reading wave file\n"},
      {"six channels", wave_bytes(many, data), static_cast<int32_t>(0x88780064), "DirectSound bad format\n"},
      {"no data", wave_bytes(pcm16, data, {.no_data_chunk = true}), 265, "Unknown error\n"},
      {"empty data", wave_bytes(pcm16, {}), static_cast<int32_t>(0x80070057), "DirectSound invalid Parameter\n"},
  };
  // For every bad file, the handle refuses looping, play and position with PLAYER_ERR_CHANNEL, yet
  // destroy still succeeds and clears player_state.
  for (const Case& c : cases) {
    Audio_Player* h = fresh();
    int32_t code = h->open(h, file("bad.wav", c.bytes).c_str());
    EXPECT_EQ(code, c.code) << c.what;
    EXPECT_STREQ(h->error_text(code), c.text) << c.what;
    EXPECT_EQ(h->set_loop(h, 1), PLAYER_ERR_CHANNEL) << c.what;
    EXPECT_EQ(h->play(h), PLAYER_ERR_CHANNEL) << c.what;
    int32_t out = 7;
    EXPECT_EQ(h->get_position(h, &out, PLAYER_UNITS_TIME), PLAYER_ERR_CHANNEL) << c.what;
    EXPECT_EQ(h->destroy(h), 0) << c.what;
    EXPECT_EQ(h->player_state, nullptr);
  }
  EXPECT_EQ(handle_->open(handle_, wave_temp_path("missing.wav").c_str()), 0xE100);
  EXPECT_STREQ(handle_->error_text(0xE100), "Cannot open wave file\n");
  EXPECT_STREQ(handle_->error_text(1), "Unknown error\n");
  EXPECT_STREQ(handle_->error_text(12345), "Unknown error\n");
  EXPECT_STREQ(handle_->error_text(static_cast<int32_t>(0x887800A0)), "DirectSound other apphasprio\n");
  // A null handle gets the same channel error rather than a crash.
  EXPECT_EQ(handle_->set_loop(nullptr, 1), PLAYER_ERR_CHANNEL);
  EXPECT_EQ(handle_->spare(), 0);
}

TEST_F(WavePlayerManual, ATruncatedFilePlaysTheBytesItHas) {
  auto v = stereo_ramp(300);
  // The data chunk claims 4000000 bytes, far more than the file holds.
  auto bytes = wave_bytes(wave_pcm(2, 44100, 16), as_bytes(v), {.data_size = 4000000});
  // The 300 frames are 1200 bytes. Cutting 401 leaves 799 bytes, which is 199 whole frames (796
  // bytes) plus 3 bytes that are never played.
  bytes.resize(bytes.size() - 401);  // 100 frames and a quarter gone: 199 whole frames left
  ASSERT_EQ(handle_->open(handle_, file("cut.wav", bytes).c_str()), 0);
  handle_->play(handle_);
  auto out = render(300);
  // 199 frames are 398 samples. The partial frame after them comes out as silence, and the sound
  // has ended.
  EXPECT_TRUE(std::equal(out.begin(), out.begin() + 398, v.begin()));
  EXPECT_EQ(out[398], 0);
  EXPECT_EQ(out[399], 0);
  EXPECT_EQ(playing(), 0);
}

TEST_F(WavePlayerManual, DestroyWhileStreamingWaitsForTheStreamingThread) {
  // Eleven seconds of 8-bit mono at 1000 Hz stream.
  std::vector<uint8_t> data(11000, 0xA0);
  // 11000 one-byte frames at 1000 Hz last 11 seconds, over the ten-second limit, so playback
  // streams.
  std::string path = file("long8.wav", wave_bytes(wave_pcm(1, 1000, 8), data));
  for (int i = 0; i < 3; ++i) {
    Audio_Player* h = fresh();
    ASSERT_EQ(h->open(h, path.c_str()), 0);
    ASSERT_EQ(h->play(h), 0);
    ASSERT_EQ(h->play(h), 0);  // a second play replaces the first's thread
    // Destroy comes after 0, 30000 and 60000 rendered frames, so it meets the streaming thread at
    // different stages.
    render(static_cast<uint32_t>(i) * 30000);
    ASSERT_EQ(h->destroy(h), 0);
  }
}

TEST(WavePlayerEntry, NoDeviceNoPlayerAndOneSharedObjectForAllEntries) {
  sound_select_backend(SOUND_BACKEND_MANUAL);
  sound_holder holder = nullptr;
  Audio_Player* a = AP_init(nullptr, &holder);
  ASSERT_NE(a, nullptr);
  sound_holder first = holder;
  Audio_Player* b = AP_init(nullptr, &holder);
  ASSERT_NE(b, nullptr);
  // A second AP_init reuses the holder that the first one filled.
  EXPECT_EQ(holder, first);
  EXPECT_EQ(a->terminate(&holder), 0);
  // The first terminate clears the holder. The second then gets a null holder and still reports
  // success.
  EXPECT_EQ(holder, nullptr);
  EXPECT_EQ(b->terminate(&holder), 0);
  std::free(a);
  std::free(b);
  sound_select_backend(SOUND_BACKEND_SDL);
  // No driver SDL can open: no device, no player.
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  EXPECT_EQ(AP_init(nullptr, &holder), nullptr);
  unsetenv("SDL_AUDIODRIVER");
}

}  // namespace
