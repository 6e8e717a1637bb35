// The wave player and the AVI player share the one sound device through the
// caller's holder, as the two media controllers do. One player's terminate
// leaves the device to the other, which goes on playing and opening files,
// until the other's terminate closes it. Under the address sanitizer a
// player left with a freed device fails here.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/avi/avi_test_support.h"
#include "platform/sound/sound.h"
#include "plugins/aviplayer/aviplayer.h"
#include "plugins/waveplayer/wave_player.h"
#include "plugins/waveplayer/wave_test_support.h"

namespace {

// Some sound came out of the device.
bool audible(sound_device* device, uint32_t frames) {
  std::vector<int16_t> out(size_t(frames) * 2);
  if (sound_device_render(device, out.data(), frames) != SOUND_OK) return false;
  for (int16_t v : out)
    if (v != 0) return true;
  return false;
}

template <typename Player>
Player* handle_of(const Player* table) {
  auto* h = static_cast<Player*>(std::calloc(1, sizeof(Player)));
  std::memcpy(h, table, sizeof(Player));
  return h;
}

class SharedSoundDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    sound_select_backend(SOUND_BACKEND_MANUAL);
    std::vector<int16_t> tone(44100 * 2);  // one second, never silent
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = int16_t(1000 + i % 500);
    std::vector<uint8_t> bytes(tone.size() * 2);
    std::memcpy(bytes.data(), tone.data(), bytes.size());
    wave_path = wave_write_temp("shared_tone.wav", wave_bytes(wave_pcm(2, 44100, 16), bytes));
  }
  void TearDown() override {
    std::remove(wave_path.c_str());
    if (!avi_path.empty()) std::remove(avi_path.c_str());
    sound_select_backend(SOUND_BACKEND_SDL);
  }

  int32_t open_file(Audio_Player* h) { return h->open(h, wave_path.c_str()); }
  int32_t open_file(Video_Player* h) { return h->open(h, nullptr, avi_path.c_str(), 0, 0, 32, 24, 0, 0); }
  template <typename Player>
  static void let_go(Player* h) {
    h->stop(h);
    h->destroy(h);
    std::free(h);
  }

  // A player plays its file (the tone, or the AVI file with sound) to its
  // end and lets it go; true when it could open the file and was heard.
  template <typename Player>
  bool plays(Player* table, sound_device* device) {
    Player* h = handle_of(table);
    bool heard = open_file(h) == 0 && h->play(h) == 0 && audible(device, 4410);
    let_go(h);
    return heard;
  }

  // The staying player keeps playing a file it had open while the leaving
  // one terminates, then opens another, and terminates last.
  template <typename Staying, typename Leaving>
  void stays_after(Staying* staying, Leaving* leaving, sound_holder* holder, sound_device* device) {
    Staying* h = handle_of(staying);
    ASSERT_EQ(open_file(h), 0);
    ASSERT_EQ(h->play(h), 0);
    EXPECT_EQ(leaving->terminate(holder), 0);
    EXPECT_EQ(*holder, nullptr);
    EXPECT_TRUE(audible(device, 4410)) << "the open file goes on";
    let_go(h);
    EXPECT_TRUE(plays(staying, device)) << "a file opened afterwards";
    EXPECT_EQ(staying->terminate(holder), 0);
  }

  std::string wave_path, avi_path;
};

TEST_F(SharedSoundDevice, OnePlayersTerminateLeavesTheDeviceToTheOther) {
  if (!avi_tool_present()) GTEST_SKIP() << "needs the ffmpeg tool";
  const std::string dir = avi_test_dir();
  avi_path = dir + "/sound.avi";
  ASSERT_TRUE(avi_spawn({"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                         "testsrc=s=32x24:r=10:d=2", "-f", "lavfi", "-i", "sine=f=440:r=44100:d=2", "-ac", "2",
                         "-c:a", "pcm_s16le", "-c:v", "rawvideo", "-pix_fmt", "bgr24", avi_path}));

  for (const bool wave_leaves_first : {true, false}) {
    SCOPED_TRACE(wave_leaves_first ? "the wave player terminates first" : "the AVI player terminates first");
    sound_holder holder = nullptr;
    Audio_Player* wave = AP_init(nullptr, &holder);
    ASSERT_NE(wave, nullptr);
    sound_device* device = holder;
    Video_Player* avi = KX_init(nullptr, &holder);
    ASSERT_NE(avi, nullptr);
    EXPECT_EQ(holder, device) << "one device for both players";
    EXPECT_TRUE(plays(wave, device));
    EXPECT_TRUE(plays(avi, device));
    if (wave_leaves_first) {
      ASSERT_NO_FATAL_FAILURE(stays_after(avi, wave, &holder, device));
    } else {
      ASSERT_NO_FATAL_FAILURE(stays_after(wave, avi, &holder, device));
    }
    // The last user gone, a new holder gets a device of its own.
    Audio_Player* again = AP_init(nullptr, &holder);
    ASSERT_NE(again, nullptr);
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(plays(again, holder));
    EXPECT_EQ(again->terminate(&holder), 0);
    std::free(again);
    std::free(wave);
    std::free(avi);
  }
  rmdir(dir.c_str());
}

}  // namespace
