// The attribute routines on the panel's own frame MAIN, drawn by the WinGDI
// back-end off screen: a colour named at run time and set on the frame
// reaches the pixels of the objects that inherit it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "actions/actions.h"
#include "app/panel_in_process_test_support.h"
#include "display/frames/crt.h"
#include "display/frames/window_crts.h"
#include "display/model/attributes.h"
#include "display/model/lookup.h"
#include "platform/win/window.h"

namespace {

class PanelColors : public panel_in_process::PanelTest {
 protected:
  void TearDown() override {
    // Other suites of the program share the panel: the frame inherits again.
    if (gobject* frame = KX_find_object("MAIN", "", 8)) KX_set_object_attribute(frame, -1, 0);
    redraw();
  }
  static void redraw() {
    KX_refresh_crt(KX_root_crt, 1);
    panel_in_process::step(0);
  }
  // Pixels of exactly that colour in the root window.
  static size_t pixels_of(uint8_t r, uint8_t g, uint8_t b) {
    const crt_window_info* info = KX_root_crt->window;
    std::vector<uint32_t> pixels(static_cast<size_t>(info->width) * info->height);
    if (!win_read_pixels(static_cast<win_window*>(info->os_window), pixels.data(), info->width, info->height))
      return 0;
    const uint32_t want = uint32_t{r} << 16 | uint32_t{g} << 8 | b;
    size_t n = 0;
    for (uint32_t p : pixels) n += (p & 0xFFFFFF) == want;
    return n;
  }
};

TEST_F(PanelColors, AColourAddedByNameAndSetOnTheFrameFillsItsObjects) {
  redraw();
  const size_t before = pixels_of(255, 0, 0);
  Add_Color("red", 0, 255, 0, 0);
  Set_Fill_Color("MAIN", "red");
  EXPECT_STREQ(Get_Fill_Color("MAIN"), "red");
  redraw();
  const size_t after = pixels_of(255, 0, 0);
  EXPECT_GT(after, before + 10000) << before << " red pixels before, " << after << " after";
  // An object without a fill colour of its own answers with the frame's.
  EXPECT_STREQ(Get_Fill_Color("MAIN.air_spd_dl1"), "red");
}

}  // namespace
