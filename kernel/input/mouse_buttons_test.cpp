/*
 * Tests button roles by sending masks through KX_route_mouse_button at position 5, 6. The clock is
 * a stub read from now_ms, and other stubs record each mouse down, mouse up, select and window
 * close as a string. SetUp resets the kernel test state and reinstalls these stubs before each
 * test.
 */
#include "kernel/input/mouse_buttons.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/os/time_base.h"
#include "kernel/main/kernel_test_support.h"

namespace {

std::vector<std::string> events;
int32_t now_ms = 0;

void install() {
  events.clear();
  now_ms = 0;
  // A now_ms of 1500 reads as 1 s and 500000 µs.
  kernel_test::display().KX_get_iteration_time = [](time_val* t) {
    t->sec = now_ms / 1000;
    t->usec = (now_ms % 1000) * 1000;
  };
  kernel_test::events().Generate_Mouse_Down = [](long b, long x, long y) {
    events.push_back("down " + std::to_string(b) + " " + std::to_string(x) + "," +
                     std::to_string(y));
  };
  kernel_test::events().Generate_Mouse_Up = [](long b, long, long) {
    events.push_back("up " + std::to_string(b));
  };
  // A select press shows up as the mask of held buttons.
  kernel_test::display().KX_pointer_button_event = [](crt_record*, uint8_t held, int, int, int) {
    events.push_back("select " + std::to_string(held));
    return 1;
  };
  kernel_test::display().Destroy_Window = [](const char*) {
    events.push_back("close");
    return 1;
  };
}

class MouseButtons : public ::testing::Test {
 protected:
  void SetUp() override {
    kernel_test::reset();
    install();
  }
  // Bit 1 is left, 2 is middle and 4 is right.
  static void press(uint8_t mask) { KX_route_mouse_button(nullptr, mask, 5, 6); }
};

TEST_F(MouseButtons, AUserButtonRepeatsMouseDownWhileHeld) {
  // Mask 4 is REPEAT alone, with a 500 ms period.
  ASSERT_EQ(Define_Mouse_Button("", KX_MOUSE_RIGHT, KX_ROLE_USER, 4, 500), 1);
  press(4);  // t = 0: pressed
  now_ms = 300;
  press(4);  // held, 300 ms: not yet
  now_ms = 500;
  press(4);  // 500 ms since the press: again
  now_ms = 900;
  press(4);  // 400 ms since the last: not yet
  now_ms = 1000;
  press(4);
  press(0);  // released: mask 4 asks for no MOUSE_UP
  EXPECT_EQ(events, (std::vector<std::string>{"down 2 5,6", "down 2 5,6", "down 2 5,6"}));

  events.clear();
  // UP and DOWN without REPEAT: one down on the press, nothing while held, and one up on release.
  ASSERT_EQ(Define_Mouse_Button("", KX_MOUSE_RIGHT, KX_ROLE_USER, 1 | 2, 0), 1);
  press(4);
  press(4);
  press(0);
  EXPECT_EQ(events, (std::vector<std::string>{"down 2 5,6", "up 2"}));
}

TEST_F(MouseButtons, ARoleMovesTheButtonOutOfItsOldRole) {
  ASSERT_EQ(Define_Mouse_Button("", KX_MOUSE_LEFT, KX_ROLE_EXIT, 0, 0), 1);
  press(1);
  EXPECT_EQ(events, std::vector<std::string>{"close"});
  events.clear();
  press(0);
  EXPECT_TRUE(events.empty());  // no longer a SELECT button
  // Reset puts left back on select and middle back on exit.
  Reset_Mouse_Buttons();
  press(1);
  press(2);
  EXPECT_EQ(events, (std::vector<std::string>{"select 1", "close"}));
}

// With no hook set, a HOOK press produces no event.
TEST_F(MouseButtons, TheHookRoleNeedsAHook) {
  ASSERT_EQ(Define_Mouse_Button("", KX_MOUSE_MIDDLE, KX_ROLE_HOOK, 0, 0), 1);
  press(2);
  press(0);
  EXPECT_TRUE(events.empty());
  // Static, so the lambda reaches it without a capture.
  static uint8_t hooked = 0;
  KX_set_user_mouse_fct([](uint8_t mask, int, int) { hooked = mask; });
  press(2);
  EXPECT_EQ(hooked, 2);
}

TEST_F(MouseButtons, NullRoleTakesTheButtonAwayAndTouchDropsSelect) {
  ASSERT_EQ(Define_Mouse_Button("", KX_MOUSE_MIDDLE, KX_ROLE_NULL, 0, 0), 1);
  press(2);
  EXPECT_TRUE(events.empty());
  kx_mouse_roles before, now;
  // touch empties SELECT even though left is pressed in the new mask.
  KX_eval_mouse_buttons(0, 1, 1, &before, &now);
  EXPECT_EQ(now.select, 0);
}

// The final press shows that no rejected call moved a role.
TEST_F(MouseButtons, InvalidArgumentsAreFatalAndChangeNothing) {
  struct bad {
    int32_t button, role, events, period;
    const char* message;
  } cases[] = {
      {3, 2, 0, 0, "Run error : invalid mouse button value [3]\n"},
      {0, 6, 0, 0, "Run error : invalid mouse button type [6]\n"},
      {0, 3, 8, 0, "Run error : invalid user mouse events [8]\n"},
      {0, 3, 1, -1, "Run error : invalid user mouse press period [-1]\n"},
  };
  for (const bad& c : cases) {
    kernel_test::fatals.clear();
    // Each case fails on its own and prints exactly its own message.
    EXPECT_EQ(Define_Mouse_Button("", c.button, c.role, c.events, c.period), 0);
    EXPECT_EQ(kernel_test::fatals, c.message);
  }
  press(1);  // the left button still selects
  EXPECT_EQ(events, std::vector<std::string>{"select 1"});
}

TEST_F(MouseButtons, TraceNamesTheButtonAndRole) {
  KX_trace_logic = 1;
  Define_Mouse_Button("", KX_MOUSE_RIGHT, KX_ROLE_USER, 2, 0);
  // Button 7 is traced with the invalid name before validation rejects it.
  Define_Mouse_Button("", 7, KX_ROLE_HOOK, 0, 0);
  EXPECT_EQ(kernel_test::traces,
            "Define_Mouse_Button(RIGHT_MOUSE_BUTTON, USER_MOUSE_BUTTON)\n"
            "Define_Mouse_Button(INVALID_MOUSE_BUTTON, HOOK_MOUSE_BUTTON)\n");
}

TEST_F(MouseButtons, StripExitButtons) {
  // Bit 8 matches no button and is kept.
  uint8_t mask = 1 | 2 | 8;
  KX_strip_exit_buttons(&mask);
  EXPECT_EQ(mask, 1 | 8);
}

}  // namespace
