/*
 * Tests the sound layer mostly through the manual back-end, where each render mixes exactly the
 * frames asked for, so outputs compare sample by sample. The fixture opens a device per test and
 * releases the buffers it made before closing it. Tests that free the device themselves clear
 * buffers_ and open a fresh device for TearDown. The last two tests drive the SDL back-end with
 * its dummy and disk drivers.
 */
#include "platform/sound/sound.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/os.h"

namespace {

// block_align and avg_bytes_per_sec follow from channels and bits: stereo 16-bit at 44100 Hz gives
// 4 and 176400.
sound_format pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return sound_format{SOUND_FORMAT_PCM, channels, rate, rate * align, align, bits};
}

// Interleaved frames whose left sample rises by one from left0 and whose right falls by one from
// right0, so each frame's value shows its position.
std::vector<int16_t> ramp(size_t frames, int16_t left0, int16_t right0) {
  std::vector<int16_t> v(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    v[2 * i] = static_cast<int16_t>(left0 + static_cast<int>(i));
    v[2 * i + 1] = static_cast<int16_t>(right0 - static_cast<int>(i));
  }
  return v;
}

class ManualSound : public ::testing::Test {
 protected:
  void SetUp() override {
    sound_select_backend(SOUND_BACKEND_MANUAL);
    ASSERT_EQ(sound_device_open(&device_), SOUND_OK);
  }
  void TearDown() override {
    // Buffers are released before the device is closed. Each call drops a reference, and the
    // device is freed by whichever comes last.
    for (sound_buffer* b : buffers_) sound_buffer_release(b);
    sound_device_close(device_);
    sound_select_backend(SOUND_BACKEND_SDL);
  }
  // Fills the whole buffer through one lock at offset 0, which gives a single part, and records
  // the buffer for TearDown.
  sound_buffer* buffer(const sound_format& f, const void* bytes, uint32_t size) {
    sound_buffer* b = nullptr;
    EXPECT_EQ(sound_buffer_create(device_, &f, size, &b), SOUND_OK);
    if (b == nullptr) return nullptr;
    void* p1;
    uint32_t n1;
    EXPECT_EQ(sound_buffer_lock(b, 0, 0, &p1, &n1, nullptr, nullptr, SOUND_LOCK_ENTIRE_BUFFER), SOUND_OK);
    std::memcpy(p1, bytes, n1);
    EXPECT_EQ(sound_buffer_unlock(b, p1, n1, nullptr, 0), SOUND_OK);
    buffers_.push_back(b);
    return b;
  }
  sound_buffer* stereo16(const std::vector<int16_t>& v) {
    return buffer(pcm(2, 44100, 16), v.data(), static_cast<uint32_t>(v.size() * 2));
  }
  std::vector<int16_t> render(uint32_t frames) {
    // Pre-filled with 12345 so any sample the mix failed to write would stand out.
    std::vector<int16_t> out(frames * 2, 12345);
    EXPECT_EQ(sound_device_render(device_, out.data(), frames), SOUND_OK);
    return out;
  }
  sound_device* device_ = nullptr;
  std::vector<sound_buffer*> buffers_;
};

TEST_F(ManualSound, FullVolumeCentredPlaysTheSamplesUnchangedThenSilence) {
  // Full volume and centre give both gains 65536, and (s x 65536 + 32768) >> 16 returns s. So the
  // first 1000 frames equal v exactly and the last 200 are silence.
  auto v = ramp(1000, -500, 700);
  sound_buffer* b = stereo16(v);
  ASSERT_EQ(sound_buffer_play(b, 0), SOUND_OK);
  auto out = render(1200);
  EXPECT_TRUE(std::equal(v.begin(), v.end(), out.begin()));
  for (size_t i = v.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
  // Pre-set to 99 so an output left unwritten would fail.
  uint32_t status = 99, play = 99;
  EXPECT_EQ(sound_buffer_get_status(b, &status), SOUND_OK);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(sound_buffer_get_position(b, &play, nullptr), SOUND_OK);
  EXPECT_EQ(play, 0u);  // an ended buffer starts again from its beginning
}

TEST_F(ManualSound, VolumeAndPanScaleEachChannelByTheirGains) {
  struct Case {
    int32_t volume, pan;
    double left, right;
  } cases[] = {
      {-301, 0, std::pow(10.0, -301 / 2000.0), std::pow(10.0, -301 / 2000.0)},
      {-301, 301, std::pow(10.0, -602 / 2000.0), std::pow(10.0, -301 / 2000.0)},
      {-301, -301, std::pow(10.0, -301 / 2000.0), std::pow(10.0, -602 / 2000.0)},
      {0, 10000, 0.0, 1.0},
      {-10000, 0, 0.0, 0.0},
  };
  // Four stereo frames including both extremes; EXPECT_NEAR allows 1 for rounding.
  std::vector<int16_t> v = {32767, -32768, 1000, -1000, 3, -3, 12345, -23456};
  for (const Case& c : cases) {
    // A fresh buffer for each case. Earlier buffers ended after their four frames and add nothing
    // to later renders.
    sound_buffer* b = stereo16(v);
    ASSERT_EQ(sound_buffer_set_volume(b, c.volume), SOUND_OK);
    ASSERT_EQ(sound_buffer_set_pan(b, c.pan), SOUND_OK);
    int32_t got_volume = 1, got_pan = 1;
    sound_buffer_get_volume(b, &got_volume);
    sound_buffer_get_pan(b, &got_pan);
    EXPECT_EQ(got_volume, c.volume);
    EXPECT_EQ(got_pan, c.pan);
    sound_buffer_play(b, 0);
    auto out = render(4);
    for (size_t i = 0; i < v.size(); ++i) {
      double gain = i % 2 == 0 ? c.left : c.right;
      EXPECT_NEAR(out[i], std::lround(v[i] * gain), 1) << "volume " << c.volume << " pan " << c.pan << " at " << i;
    }
  }
}

TEST_F(ManualSound, TwoBuffersGiveTheirSaturatedSum) {
  std::vector<int16_t> a = {30000, -30000, 100, -100, 20000, 5};
  std::vector<int16_t> b = {10000, -10000, 200, -200, -30000, 6};
  sound_buffer_play(stereo16(a), 0);
  sound_buffer_play(stereo16(b), 0);
  auto out = render(3);
  // 30000 + 10000 saturates to 32767 and -40000 to -32768; 20000 - 30000 gives -10000 and 5 + 6
  // gives 11.
  std::vector<int16_t> want = {32767, -32768, 300, -300, -10000, 11};
  EXPECT_EQ(out, want);
}

TEST_F(ManualSound, ALoopingBufferRepeatsUntilStoppedAndStopKeepsThePosition) {
  auto v = ramp(100, 1, -1);
  sound_buffer* b = stereo16(v);
  sound_buffer_play(b, SOUND_PLAY_LOOPING);
  // 250 frames of a 100-frame loop: two full passes, then frames 0 to 49, which leaves the
  // position at frame 50, byte 200.
  auto out = render(250);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_EQ(out[i], v[i % v.size()]) << i;
  uint32_t status = 0;
  sound_buffer_get_status(b, &status);
  EXPECT_EQ(status, SOUND_STATUS_PLAYING | SOUND_STATUS_LOOPING);
  sound_buffer_stop(b);
  uint32_t play = 0;
  sound_buffer_get_position(b, &play, nullptr);
  EXPECT_EQ(play, 50u * 4);
  auto quiet = render(10);
  EXPECT_EQ(quiet, std::vector<int16_t>(20, 0));
  // Without looping it resumes at frame 50, plays samples 100 to 199 of v, then stays silent.
  sound_buffer_play(b, 0);
  out = render(60);
  for (size_t i = 0; i < 100; ++i) ASSERT_EQ(out[i], v[100 + i]) << i;
  for (size_t i = 100; i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST_F(ManualSound, OtherRatesAndSampleSizesAreSteppedToTheDevice) {
  // 22050 Hz mono 8-bit: each source frame lasts two device frames, on both
  // channels.
  std::vector<uint8_t> bytes = {0x80, 0x81, 0x7F, 0xFF, 0x00};
  // Bytes widen as (byte - 128) x 256: 0, 256, -256, 32512 and -32768. At 22050 Hz the fraction
  // reaches 44100 every second device frame, so each source frame is held for two frames. Mono
  // feeds both channels, so each value appears four times, then silence.
  sound_buffer* b = buffer(pcm(1, 22050, 8), bytes.data(), 5);
  sound_buffer_play(b, 0);
  auto out = render(12);
  std::vector<int16_t> want = {0,     0,     0,     0,     256,    256,    256,    256,   -256, -256, -256, -256,
                               32512, 32512, 32512, 32512, -32768, -32768, -32768, -32768, 0,    0,    0,    0};
  EXPECT_EQ(out, want);
  // 88200 Hz: every other frame is heard.
  auto v = ramp(8, 10, 20);
  // At 88200 Hz each device frame advances the source by 2 frames, so device frame i plays samples
  // 4i and 4i+1 of v.
  b = buffer(pcm(2, 88200, 16), v.data(), 32);
  sound_buffer_play(b, 0);
  out = render(4);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(out[2 * i], v[4 * i]);
    EXPECT_EQ(out[2 * i + 1], v[4 * i + 1]);
  }
}

TEST_F(ManualSound, LockHandsOutTwoPartsAcrossTheEnd) {
  std::vector<int16_t> v(40, 0);
  sound_buffer* b = stereo16(v);  // 80 bytes
  void *p1, *p2;
  uint32_t n1, n2;
  // 80 bytes from offset 60 with 40 wanted: 20 bytes to the end, then 20 from the start.
  ASSERT_EQ(sound_buffer_lock(b, 60, 40, &p1, &n1, &p2, &n2, 0), SOUND_OK);
  EXPECT_EQ(n1, 20u);
  EXPECT_EQ(n2, 20u);
  std::memset(p1, 0x11, n1);
  std::memset(p2, 0x22, n2);
  // Nothing is heard before the parts are handed back.
  sound_buffer_set_position(b, 60);
  sound_buffer_play(b, SOUND_PLAY_LOOPING);
  // The staging writes have not reached data yet, so frame 15 still plays silence.
  EXPECT_EQ(render(1), std::vector<int16_t>(2, 0));
  ASSERT_EQ(sound_buffer_unlock(b, p1, n1, p2, n2), SOUND_OK);
  auto out = render(9);
  // Frames 16 to 19 come from the first part. Frame 20 is past the end, so the loop wraps to frame
  // 0, the second part.
  EXPECT_EQ(out[0], 0x1111);
  EXPECT_EQ(out[2 * 4], 0x2222);  // wrapped to the start
  // The write cursor follows the play cursor.
  sound_buffer_stop(b);
  uint32_t play = 1, write = 2;
  // After frame 15, the nine frames are 16 to 19 and 0 to 4, leaving the position at frame 5, byte
  // 20.
  sound_buffer_get_position(b, &play, &write);
  EXPECT_EQ(play, write);
  void* start;
  ASSERT_EQ(sound_buffer_lock(b, 0, 4, &start, &n1, &p2, &n2, 0), SOUND_OK);
  sound_buffer_unlock(b, start, n1, nullptr, 0);
  // The offset 0 is ignored here, and the part starts at the play position measured from the start
  // of staging.
  ASSERT_EQ(sound_buffer_lock(b, 0, 4, &p1, &n1, &p2, &n2, SOUND_LOCK_FROM_WRITE_CURSOR), SOUND_OK);
  EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(start), static_cast<ptrdiff_t>(play));
  sound_buffer_unlock(b, p1, n1, nullptr, 0);
}

TEST_F(ManualSound, BadArgumentsGiveTheirCodesAndChangeNothing) {
  std::vector<int16_t> v(8, 7);
  sound_buffer* b = stereo16(v);
  void *p1, *p2;
  uint32_t n1, n2;
  uint8_t outside[4];
  // In a 16-byte buffer: offset 16 is past the end, 17 bytes exceed the size, and 16 bytes from
  // offset 8 wrap with no second part to receive them.
  EXPECT_EQ(sound_buffer_lock(b, 16, 1, &p1, &n1, &p2, &n2, 0), SOUND_ERR_INVALID_ARG);
  EXPECT_EQ(sound_buffer_lock(b, 0, 17, &p1, &n1, &p2, &n2, 0), SOUND_ERR_INVALID_ARG);
  EXPECT_EQ(sound_buffer_lock(b, 8, 16, &p1, &n1, nullptr, nullptr, 0), SOUND_ERR_INVALID_ARG);
  EXPECT_EQ(sound_buffer_unlock(b, outside, 4, nullptr, 0), SOUND_ERR_INVALID_ARG);
  ASSERT_EQ(sound_buffer_lock(b, 8, 8, &p1, &n1, &p2, &n2, 0), SOUND_OK);
  // Nine bytes from offset 8 would run one byte past the end of staging.
  EXPECT_EQ(sound_buffer_unlock(b, p1, n1 + 1, nullptr, 0), SOUND_ERR_INVALID_ARG);
  EXPECT_EQ(sound_buffer_set_volume(b, 1), SOUND_ERR_INVALID_ARG);
  EXPECT_EQ(sound_buffer_set_volume(b, -10001), SOUND_ERR_INVALID_ARG);
  EXPECT_EQ(sound_buffer_set_pan(b, 10001), SOUND_ERR_INVALID_ARG);
  // 17 is past the size. 16 is the size itself, frame 4 of 4, so the buffer ends before playing
  // anything.
  EXPECT_EQ(sound_buffer_set_position(b, 17), SOUND_ERR_INVALID_ARG);
  EXPECT_EQ(sound_buffer_set_position(b, 16), SOUND_OK);  // the end: plays nothing
  sound_buffer_play(b, 0);
  EXPECT_EQ(render(2), std::vector<int16_t>(4, 0));

  // Fields in order: tag, channels, rate, bytes per second, block_align, bits.
  sound_format bad[] = {
      {2, 2, 44100, 176400, 4, 16},       // not PCM
      {1, 3, 44100, 0, 6, 16},            // three channels
      {1, 2, 44100, 176400, 4, 12},       // 12 bits
      {1, 2, 44100, 176400, 2, 16},       // block contradicts channels x bits
      {1, 2, 0, 0, 4, 16},                // no rate
      {1, 1, 4000000, 8000000, 2, 16},    // beyond any device
  };
  for (const sound_format& f : bad) {
    // A non-null sentinel shows that create clears *out on failure.
    sound_buffer* x = reinterpret_cast<sound_buffer*>(1);
    EXPECT_EQ(sound_buffer_create(device_, &f, 64, &x), SOUND_ERR_BAD_FORMAT);
    EXPECT_EQ(x, nullptr);
  }
  sound_format ok = pcm(2, 44100, 16);
  sound_buffer* x = nullptr;
  EXPECT_EQ(sound_buffer_create(device_, &ok, 3, &x), SOUND_ERR_INVALID_ARG);  // less than a block
  EXPECT_EQ(sound_buffer_create(nullptr, &ok, 64, &x), SOUND_ERR_INVALID_ARG);
  EXPECT_EQ(sound_buffer_play(nullptr, 0), SOUND_ERR_INVALID_ARG);
}

TEST_F(ManualSound, ABufferOutlivesItsClosedDevice) {
  std::vector<int16_t> v(8, 7);
  sound_buffer* b = stereo16(v);
  // Cleared so TearDown does not release b again after the test has freed it.
  buffers_.clear();
  // The only user leaves, but b's reference keeps the closed device alive, so b still plays.
  ASSERT_EQ(sound_device_close(device_), SOUND_OK);
  EXPECT_EQ(sound_device_close(device_), SOUND_ERR_INVALID_CALL);
  sound_buffer* late = nullptr;
  sound_format f = pcm(2, 44100, 16);
  EXPECT_EQ(sound_buffer_create(device_, &f, 64, &late), SOUND_ERR_UNINITIALIZED);
  EXPECT_EQ(sound_buffer_play(b, 0), SOUND_OK);
  EXPECT_EQ(sound_buffer_release(b), SOUND_OK);  // frees the device too
  // A new device so that TearDown has one to close.
  ASSERT_EQ(sound_device_open(&device_), SOUND_OK);
}

TEST_F(ManualSound, TheDeviceStaysOpenUntilItsLastUserClosesIt) {
  // Two users and two references; the opener's close drops each to one.
  ASSERT_EQ(sound_device_retain(device_), SOUND_OK);
  ASSERT_EQ(sound_device_close(device_), SOUND_OK);  // the opener leaves first
  // The other user still makes buffers and hears them.
  auto v = ramp(100, 10, -10);
  sound_buffer* b = stereo16(v);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(sound_buffer_play(b, 0), SOUND_OK);
  auto out = render(100);
  EXPECT_TRUE(std::equal(v.begin(), v.end(), out.begin()));
  ASSERT_EQ(sound_device_close(device_), SOUND_OK);  // the last user
  EXPECT_EQ(sound_device_close(device_), SOUND_ERR_INVALID_CALL);
  EXPECT_EQ(sound_device_retain(device_), SOUND_ERR_UNINITIALIZED);
  sound_buffer* late = nullptr;
  sound_format f = pcm(2, 44100, 16);
  EXPECT_EQ(sound_buffer_create(device_, &f, 64, &late), SOUND_ERR_UNINITIALIZED);
  EXPECT_EQ(sound_device_retain(nullptr), SOUND_ERR_INVALID_ARG);
  // Cleared because b is released here, which frees the device.
  buffers_.clear();
  EXPECT_EQ(sound_buffer_release(b), SOUND_OK);  // frees the device too
  ASSERT_EQ(sound_device_open(&device_), SOUND_OK);
}

TEST(SoundBackends, OnlyTheManualBackendRendersByHand) {
  sound_select_backend(SOUND_BACKEND_MANUAL);
  EXPECT_EQ(sound_output_device_count(), 1);
  sound_select_backend(SOUND_BACKEND_SDL);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  sound_device* d = nullptr;
  ASSERT_EQ(sound_device_open(&d), SOUND_OK);
  int16_t out[2];
  // An SDL device is mixed from SDL's own callback, so rendering by hand is refused.
  EXPECT_EQ(sound_device_render(d, out, 1), SOUND_ERR_INVALID_CALL);
  EXPECT_EQ(sound_device_close(d), SOUND_OK);
  EXPECT_GE(sound_output_device_count(), 1);
}

// SDL's disk driver writes what the device plays to a file, faster than
// real time with a short delay between blocks.
TEST(SoundDisk, TheDeviceWritesTheMixedBufferToTheDriversFile) {
  // The process id keeps the file apart from concurrent runs.
  std::string path = ::testing::TempDir() + "sound_disk_" + std::to_string(getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "2", 1);
  sound_select_backend(SOUND_BACKEND_SDL);
  ASSERT_EQ(sound_output_device_count(), 1);
  sound_device* d = nullptr;
  ASSERT_EQ(sound_device_open(&d), SOUND_OK);
  auto v = ramp(5000, 1, -1);
  sound_format f = pcm(2, 44100, 16);
  sound_buffer* b = nullptr;
  ASSERT_EQ(sound_buffer_create(d, &f, static_cast<uint32_t>(v.size() * 2), &b), SOUND_OK);
  void* p;
  uint32_t n;
  sound_buffer_lock(b, 0, 0, &p, &n, nullptr, nullptr, SOUND_LOCK_ENTIRE_BUFFER);
  std::memcpy(p, v.data(), n);
  sound_buffer_unlock(b, p, n, nullptr, 0);
  sound_buffer_play(b, 0);
  uint32_t status = SOUND_STATUS_PLAYING;
  // Polls every 2 ms, up to 5000 times, until the non-looping buffer stops itself at its end.
  for (int i = 0; i < 5000 && status != 0; ++i) {
    os_sleep_ms(2);
    sound_buffer_get_status(b, &status);
  }
  EXPECT_EQ(status, 0u);
  sound_buffer_release(b);
  sound_device_close(d);
  unsetenv("SDL_AUDIODRIVER");

  std::vector<int16_t> out;
  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  int16_t s[2];
  while (std::fread(s, sizeof s, 1, file) == 1) out.insert(out.end(), s, s + 2);
  std::fclose(file);
  std::remove(path.c_str());
  // Leading zeros are silence played before the buffer started. ramp(5000, 1, -1) contains no zero
  // sample, so the first nonzero sample is v's first.
  size_t first = 0;
  while (first < out.size() && out[first] == 0) ++first;
  // The whole ramp must follow, and the device may have written silence after it.
  ASSERT_GE(out.size() - first, v.size());
  EXPECT_TRUE(std::equal(v.begin(), v.end(), out.begin() + static_cast<ptrdiff_t>(first)));
}

}  // namespace
