// A peer's calls on the panel itself, started in this process: its calls,
// byte for byte as a big-endian peer sends them, hide and show the air-speed
// dial on the window's pixels and turn its needle as a local call does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "actions/actions.h"
#include "app/frame_main.h"
#include "app/panel_in_process_test_support.h"
#include "channels/comm/remote_ar.h"
#include "display/classes/dial_private.h"
#include "display/frames/crt.h"
#include "display/frames/window_crts.h"
#include "display/model/node_tree.h"
#include "platform/win/window.h"

namespace {

// A call block in big-endian order, converted as the channel protocol
// converts a peer's message on receipt.
std::vector<uint8_t> peer_call(int number, const char* lu, const char* name, const std::vector<uint8_t>& args = {}) {
  std::vector<uint8_t> b(AR_CALL_BLOCK_SIZE, 0);
  const uint8_t head[8] = {0, 0, 0, static_cast<uint8_t>(number), 0, 0, 0, 9};
  memcpy(b.data(), head, 8);
  memcpy(b.data() + AR_BLOCK_LU, lu, strlen(lu));
  memcpy(b.data() + AR_BLOCK_NAME, name, strlen(name));
  if (!args.empty()) memcpy(b.data() + AR_BLOCK_ARGS, args.data(), args.size());
  swap_ar_call_message(2, b.data(), AR_CALL_BLOCK_SIZE);
  return b;
}

void run(const std::vector<uint8_t>& b) { KX_dispatch_ar_call(b.data(), AR_CALL_BLOCK_SIZE, true, 2); }

std::vector<uint32_t> window_pixels() {
  const crt_window_info* info = KX_root_crt->window;
  std::vector<uint32_t> pixels(static_cast<size_t>(info->width) * info->height);
  if (!win_read_pixels(static_cast<win_window*>(info->os_window), pixels.data(), info->width, info->height)) return {};
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

class RemotePanel : public panel_in_process::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    if (IsSkipped()) return;
    KX_remote_set_reply_sink([](int, const uint8_t*) {});
  }
  void TearDown() override { KX_remote_set_reply_sink(nullptr); }
};

TEST_F(RemotePanel, APeerHidesAndShowsTheAirSpeedDial) {
  frame_MAIN_block* b = block();
  ASSERT_NE(b, nullptr);
  panel_in_process::step(16);
  panel_in_process::step(0);
  const std::vector<uint32_t> shown = window_pixels();
  ASSERT_FALSE(shown.empty());
  run(peer_call(4, "MAIN", "air_spd_dl1"));
  EXPECT_FALSE(KX_gnode_is_shown(&b->air_spd_dl1));
  panel_in_process::step(0);
  const std::vector<uint32_t> hidden = window_pixels();
  size_t differ = 0;
  for (size_t p = 0; p < shown.size(); ++p) differ += shown[p] != hidden[p];
  EXPECT_GT(differ, 20u) << "the needle left the window";
  run(peer_call(5, "MAIN", "air_spd_dl1"));
  panel_in_process::step(0);
  EXPECT_EQ(window_pixels(), shown) << "and came back where it was";
}

TEST_F(RemotePanel, APeerTurnsTheDialAsALocalCallDoes) {
  frame_MAIN_block* b = block();
  ASSERT_NE(b, nullptr);
  dial_object& dial = b->air_spd_dl1;
  Drive_Dial("MAIN", "air_spd_dl1", 123.5f);
  const int16_t local = dial.moving.transform.rotation;
  Drive_Dial("MAIN", "air_spd_dl1", 20);
  ASSERT_NE(dial.moving.transform.rotation, local);
  // 123.5 as a big-endian float.
  run(peer_call(24, "MAIN", "air_spd_dl1", {0x42, 0xF7, 0x00, 0x00}));
  EXPECT_FLOAT_EQ(dial.value, 123.5f);
  EXPECT_EQ(dial.moving.transform.rotation, local);
}

}  // namespace
