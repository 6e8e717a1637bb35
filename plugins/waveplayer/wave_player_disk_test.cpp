// The wave player through SDL's disk audio driver: the device's output lands
// in a file, compared with the samples of WAVE files ffmpeg made.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/os.h"
#include "platform/sound/sound.h"
#include "plugins/waveplayer/wave_player.h"
#include "plugins/waveplayer/wave_test_support.h"

namespace {

// Left channel always above zero: no frame of these sounds is silent.
const char* kTone = "0.5+0.3*sin(2*PI*440*t)|-0.4-0.3*sin(2*PI*330*t)";
const char* kOther = "0.45+0.2*sin(2*PI*200*t)|-0.45-0.2*cos(2*PI*250*t)";

std::vector<int16_t> without_silence(const std::vector<int16_t>& out) {
  std::vector<int16_t> v;
  for (size_t i = 0; i + 1 < out.size(); i += 2) {
    if (out[i] != 0 || out[i + 1] != 0) v.insert(v.end(), {out[i], out[i + 1]});
  }
  return v;
}

size_t first_sound(const std::vector<int16_t>& out) {
  size_t i = 0;
  while (i + 1 < out.size() && out[i] == 0 && out[i + 1] == 0) i += 2;
  return i;
}

class WavePlayerDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    output_ = wave_temp_path(std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output_.c_str(), 1);
    // The disk driver waits this many ms between blocks of 512 frames
    // (11.6 ms of sound): faster than real time, slow enough that the
    // streaming thread's 100 ms polls keep up with a one-second half buffer.
    setenv("SDL_DISKAUDIODELAY", "8", 1);
    sound_select_backend(SOUND_BACKEND_SDL);
    table_ = AP_init(nullptr, &holder_);
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    for (Audio_Player* h : handles_) {
      if (h->player_state != nullptr) {
        h->stop(h);
        h->destroy(h);
      }
      std::free(h);
    }
    if (table_ != nullptr) table_->terminate(&holder_);
    std::free(table_);
    unsetenv("SDL_AUDIODRIVER");
    std::remove(output_.c_str());
    for (const std::string& p : files_) std::remove(p.c_str());
  }
  // A handle on an ffmpeg-made file of seconds of expression; its samples
  // into samples.
  Audio_Player* open(const char* expression, double seconds, std::vector<int16_t>* samples) {
    std::string path = wave_temp_path("ffmpeg_" + std::to_string(files_.size()) + ".wav");
    files_.push_back(path);
    if (!wave_ffmpeg(path, expression, 44100, seconds)) {
      ADD_FAILURE() << "ffmpeg could not make " << path;
      return nullptr;
    }
    *samples = wave_samples16(path);
    auto* h = static_cast<Audio_Player*>(std::calloc(1, sizeof(Audio_Player)));
    std::memcpy(h, table_, sizeof(Audio_Player));
    handles_.push_back(h);
    int32_t code = h->open(h, path.c_str());
    EXPECT_EQ(code, 0) << h->error_text(code);
    return h;
  }
  static bool playing(Audio_Player* h) {
    int32_t p = 0;
    return h->is_playing(h, &p) == 0 && p == 1;
  }
  // Waits (polling, never for a set time) until the sound has ended.
  static void wait_end(Audio_Player* h) {
    for (int i = 0; i < 60000 && playing(h); ++i) os_sleep_ms(1);
    EXPECT_FALSE(playing(h));
  }
  // Closes the device, which completes the driver's file, and reads it.
  std::vector<int16_t> output() {
    for (Audio_Player* h : handles_) {
      h->stop(h);
      h->destroy(h);
    }
    EXPECT_EQ(table_->terminate(&holder_), 0);
    return wave_read_raw16(output_);
  }
  std::string output_;
  sound_holder holder_ = nullptr;
  Audio_Player* table_ = nullptr;
  std::vector<Audio_Player*> handles_;
  std::vector<std::string> files_;
};

TEST_F(WavePlayerDisk, AtFullVolumeCentredTheOutputIsTheFilesSamples) {
  std::vector<int16_t> want;
  Audio_Player* h = open(kTone, 0.5, &want);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(want.size(), 44100u);
  ASSERT_EQ(h->play(h), 0);
  wait_end(h);
  auto out = output();
  size_t at = first_sound(out);
  ASSERT_GE(out.size(), at + want.size());
  EXPECT_TRUE(std::equal(want.begin(), want.end(), out.begin() + static_cast<ptrdiff_t>(at)));
  for (size_t i = at + want.size(); i < out.size(); ++i) ASSERT_EQ(out[i], 0) << i;
}

TEST_F(WavePlayerDisk, HalfVolumeAndHalfBalanceScaleBySoundLevelGains) {
  std::vector<int16_t> want;
  Audio_Player* h = open(kTone, 0.3, &want);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->set_volume(h, 50), 0);
  ASSERT_EQ(h->set_balance(h, 50), 0);
  ASSERT_EQ(h->play(h), 0);
  wait_end(h);
  ASSERT_EQ(h->set_balance(h, -50), 0);
  ASSERT_EQ(h->play(h), 0);  // an ended file plays again from its start
  wait_end(h);
  auto heard = without_silence(output());
  ASSERT_EQ(heard.size(), 2 * want.size());
  const double g = std::pow(10.0, -301 / 2000.0);
  const double gains[2][2] = {{g * g, g}, {g, g * g}};  // balance 50, then -50
  for (size_t i = 0; i < heard.size(); ++i) {
    size_t k = i % want.size();
    double gain = gains[i / want.size()][k % 2];
    ASSERT_NEAR(heard[i], std::lround(want[k] * gain), 1) << i;
  }
}

TEST_F(WavePlayerDisk, TwoSoundsGiveTheirSaturatedSum) {
  std::vector<int16_t> a, b;
  Audio_Player* ha = open(kTone, 0.3, &a);
  Audio_Player* hb = open(kOther, 0.3, &b);
  ASSERT_NE(ha, nullptr);
  ASSERT_NE(hb, nullptr);
  ASSERT_EQ(ha->play(ha), 0);
  ASSERT_EQ(hb->play(hb), 0);
  wait_end(ha);
  wait_end(hb);
  auto out = output();
  size_t at = first_sound(out);
  // The second may start some blocks after the first: up to there the first
  // plays alone.
  size_t d = 0;
  while (d < a.size() && at + d < out.size() && out[at + d] == a[d]) ++d;
  d -= d % 2;
  ASSERT_LT(d, a.size() / 2) << "the second sound never joined";
  int saturated = 0;
  for (size_t i = 0; i < a.size() + d && at + i < out.size(); ++i) {
    int sum = (i < a.size() ? a[i] : 0) + (i >= d && i - d < b.size() ? b[i - d] : 0);
    int want = sum > 32767 ? 32767 : sum < -32768 ? -32768 : sum;
    saturated += want != sum;
    ASSERT_EQ(out[at + i], want) << i << " with the second " << d / 2 << " frames later";
  }
  EXPECT_GT(saturated, 1000);
}

TEST_F(WavePlayerDisk, ALoopRepeatsUntilStoppedAndStopThenPlayResumes) {
  std::vector<int16_t> want;
  Audio_Player* h = open(kTone, 0.2, &want);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->set_loop(h, 1), 0);
  ASSERT_EQ(h->play(h), 0);
  // Two wraps of the position, then a stop in the third round.
  int wraps = 0, last = 0, now = 0;
  for (int i = 0; i < 60000 && (wraps < 2 || now < 5000); ++i) {
    ASSERT_EQ(h->get_position(h, &now, PLAYER_UNITS_PERCENT), 0);
    if (now < last) ++wraps;
    last = now;
    os_sleep_ms(1);
  }
  ASSERT_EQ(h->stop(h), 0);
  ASSERT_EQ(h->set_loop(h, 0), 0);
  EXPECT_FALSE(playing(h));
  ASSERT_EQ(h->play(h), 0);  // on from the stop to the end of this round
  wait_end(h);
  auto heard = without_silence(output());
  ASSERT_EQ(heard.size() % want.size(), 0u);
  ASSERT_GE(heard.size(), 3 * want.size());
  for (size_t i = 0; i < heard.size(); ++i) ASSERT_EQ(heard[i], want[i % want.size()]) << i;
}

TEST_F(WavePlayerDisk, AFileOverTenSecondsStreamsToItsLastByteAndFromASeek) {
  std::vector<int16_t> want;
  Audio_Player* h = open(kTone, 10.5, &want);
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(h->play(h), 0);
  wait_end(h);
  // 90 %: the rest from a whole frame on.
  ASSERT_EQ(h->seek(h, 9000, PLAYER_UNITS_PERCENT), 0);
  ASSERT_EQ(h->play(h), 0);
  wait_end(h);
  auto heard = without_silence(output());
  size_t bytes = want.size() * 2;
  size_t from = static_cast<size_t>(0.9 * static_cast<double>(bytes)) / 4 * 2;
  ASSERT_EQ(heard.size(), want.size() + (want.size() - from));
  for (size_t i = 0; i < want.size(); ++i) ASSERT_EQ(heard[i], want[i]) << i;
  for (size_t i = from; i < want.size(); ++i) ASSERT_EQ(heard[want.size() + i - from], want[i]) << i;
}

}  // namespace
