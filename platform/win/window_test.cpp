/*
 * Exercises the window layer end to end on SDL's offscreen driver: each test creates windows of
 * one registered class whose procedure, recording_proc, logs every message it gets before handing
 * it to the default procedure, then checks the log. Input is faked by pushing SDL events straight
 * into SDL's queue, addressed through win_sdl_window, and drain plays the loop a program would
 * run. Timers run on a fake clock where the exact order matters. SetUp and TearDown start and stop
 * the layer around every test and empty the queue, so no message leaks into the next test.
 */
#include "platform/win/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/win/window_sdl.h"

namespace {

// One message as the procedure received it, kept in the order of arrival.
struct seen {
  uint32_t message;
  win_wparam wparam;
  win_lparam lparam;
};
// Shared by every test; SetUp clears it, so a test sees only messages sent after it began or after
// its own clear.
std::vector<seen> log;
// What recording_proc answers to WIN_CREATE; -1 makes creation fail, which
// ClassesAndCreationFailures relies on.
win_result create_answer = 0;

// Logs before the default procedure runs, so a message the default procedure sends in turn is
// logged after the one that caused it.
win_result recording_proc(win_window* w, uint32_t m, win_wparam wp, win_lparam lp) {
  log.push_back({m, wp, lp});
  if (m == WIN_CREATE) return create_answer;
  return win_def_window_proc(w, m, wp, lp);
}

std::vector<uint32_t> messages() {
  std::vector<uint32_t> out;
  for (const seen& s : log) out.push_back(s.message);
  return out;
}

// Timer tests install fake_clock with win_set_tick_source and move time by setting fake_now;
// TearDown puts the real clock back.
uint32_t fake_now = 0;
uint32_t fake_clock() { return fake_now; }

std::vector<uintptr_t> fired;
// Given to win_set_timer for thread timers, which have no window procedure; records the id of each
// firing.
void timer_proc(win_window*, uint32_t message, uintptr_t id, uint32_t) {
  EXPECT_EQ(message, WIN_TIMER);
  fired.push_back(id);
}

// A window event for the SDL window behind w, of the kind the window system sends on exposure or a
// click on the close button.
void push_window_event(win_window* w, uint8_t event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(win_sdl_window(w));
  e.window.event = event;
  SDL_PushEvent(&e);
}

class WindowLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // Never a real display here: a test must not wait for anyone.
    unsetenv("DISPLAY");
    // With SDL_VIDEODRIVER unset as well, no driver is forced, so the layer falls back to
    // offscreen, as the first test checks.
    unsetenv("SDL_VIDEODRIVER");
    ASSERT_EQ(win_init(), 1);
    // Static so the class's strings outlive every test; 20 extra bytes give five window longs. The
    // result of win_register_class is not checked, so a class already present is no failure.
    static const win_class cls{"TestClass", 0, recording_proc, 20, WIN_CURSOR_ARROW,
                               WIN_BRUSH_BLACK, nullptr};
    win_register_class(&cls);
    // Reset after init, so each test starts with no logged messages, no fired timers and creation
    // allowed.
    log.clear();
    fired.clear();
    create_answer = 0;
  }
  void TearDown() override {
    // The real clock is put back before shutdown, so a fake clock set by one test never times the
    // next.
    win_set_tick_source(nullptr);
    win_shutdown();
    win_msg m;
    // Messages still queued after shutdown are taken and dropped, so none reaches the next test's
    // loop.
    while (win_peek_message(&m)) {
    }
  }
  // Takes and dispatches every message that waits, without waiting.
  static void drain() {
    win_msg m;
    while (win_peek_message(&m)) {
      // A quit ends the drain without being dispatched; whatever follows it stays queued.
      if (m.message == WIN_QUIT) break;
      // The single accelerator entry yields WIN_COMMAND 203; a message the accelerator takes is
      // neither translated nor dispatched.
      if (!win_translate_accelerator(nullptr, accel, 1, &m)) {
        win_translate_message(&m);
        win_dispatch_message(&m);
      }
    }
  }
  static constexpr win_accel accel[1] = {{18, 203}};
  // Without WIN_STYLE_VISIBLE the window starts hidden, so a test shows it itself when it needs
  // input or painting.
  static win_window* make(uint32_t style = WIN_STYLE_OVERLAPPED) {
    return win_create_window("TestClass", "KIVO", style, 0, 0, 320, 200, nullptr);
  }
};

// With no display set, offscreen is the driver that opens, and it still reports a screen size
// above zero.
TEST_F(WindowLayer, WithoutADisplayTheOffscreenDriverIsUsed) {
  EXPECT_STREQ(win_driver_name(), "offscreen");
  EXPECT_GT(win_screen_width(), 0);
  EXPECT_GT(win_screen_height(), 0);
}

TEST_F(WindowLayer, CreationSendsCreateAndSizeAndShowingSendsShowAndSize) {
  int param = 7;
  // The create parameter reaches WIN_CREATE as its lparam unchanged, and WIN_SIZE follows at once
  // with the 320 by 200 client size.
  win_window* w = win_create_window("TestClass", "KIVO", WIN_STYLE_OVERLAPPED, 0, 0, 320, 200,
                                    &param);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].message, WIN_CREATE);
  EXPECT_EQ(log[0].lparam, reinterpret_cast<win_lparam>(&param));
  EXPECT_EQ(log[1].message, WIN_SIZE);
  EXPECT_EQ(log[1].wparam, WIN_SIZE_RESTORED);
  EXPECT_EQ(win_lparam_x(log[1].lparam), 320);
  EXPECT_EQ(win_lparam_y(log[1].lparam), 200);

  log.clear();
  // Returns the earlier visibility, 0, and sends WIN_SHOW with wparam 1 and then a new WIN_SIZE.
  EXPECT_EQ(win_show_window(w, WIN_SW_SHOWNA), 0);
  EXPECT_EQ(messages(), (std::vector<uint32_t>{WIN_SHOW, WIN_SIZE}));
  EXPECT_EQ(log[0].wparam, 1u);
  EXPECT_TRUE(win_is_visible(w));
  log.clear();
  EXPECT_EQ(win_show_window(w, WIN_SW_SHOWNA), 1);  // already shown: nothing sent
  EXPECT_TRUE(log.empty());

  win_rect r;
  ASSERT_TRUE(win_get_client_rect(w, &r));
  EXPECT_EQ(r.right, 320);
  EXPECT_EQ(r.bottom, 200);
  char title[8];
  // The 8-byte buffer holds 7 characters and the terminator; the title's four fit whole and their
  // count is returned.
  EXPECT_EQ(win_get_window_text(w, title, sizeof title), 4);
  EXPECT_STREQ(title, "KIVO");
  win_set_window_text(w, "a longer title");
  // A 14-character title is cut to size - 1 = 7 characters, and 7 is returned, not the full
  // length.
  EXPECT_EQ(win_get_window_text(w, title, sizeof title), 7);
  EXPECT_STREQ(title, "a longe");
}

TEST_F(WindowLayer, ClassesAndCreationFailures) {
  static const win_class again{"TestClass", 0, recording_proc, 0, 0, 0, nullptr};
  // A second class under a name already registered is refused with 0.
  EXPECT_EQ(win_register_class(&again), 0);
  static const win_class no_proc{"Other", 0, nullptr, 0, 0, 0, nullptr};
  // A class without a procedure is refused too.
  EXPECT_EQ(win_register_class(&no_proc), 0);
  EXPECT_EQ(win_create_window("NoSuchClass", "", 0, 0, 0, 10, 10, nullptr), nullptr);
  // -1 from WIN_CREATE makes creation destroy the window again: WIN_DESTROY follows, no window
  // stays live, and the caller gets null.
  create_answer = -1;
  EXPECT_EQ(make(), nullptr);
  EXPECT_EQ(win_window_count(), 0);
  EXPECT_EQ(messages(), (std::vector<uint32_t>{WIN_CREATE, WIN_DESTROY}));
}

// A failing driver is kept for the caller to report, the layer going on to
// the next; the next call starts with no failures.
TEST_F(WindowLayer, AFailedDriverIsKeptAsTheLastErrorAndTheNextDriverOpens) {
  // The fixture's offscreen start is undone so that win_init runs again with a display set.
  win_shutdown();
  // A display the x11 driver cannot open makes it fail, and the layer goes on to offscreen.
  setenv("DISPLAY", ":7331", 1);
  ASSERT_EQ(win_init(), 1);
  unsetenv("DISPLAY");
  EXPECT_STREQ(win_driver_name(), "offscreen");
  ASSERT_EQ(win_error_count(), 1);
  // Only the fixed prefix is compared; what follows the parenthesis comes from the driver.
  EXPECT_EQ(std::string(win_error_text(0)).rfind("cannot open the x11 driver (", 0), 0u) << win_error_text(0);
  // Indexes outside 0 to count - 1, negative ones included, give null.
  EXPECT_EQ(win_error_text(1), nullptr);
  EXPECT_EQ(win_error_text(-1), nullptr);

  win_window* w = make();
  EXPECT_NE(w, nullptr);
  // win_create_window forgets the errors first, so the count speaks only of the last call.
  EXPECT_EQ(win_error_count(), 0);
}

TEST_F(WindowLayer, WindowLongsHoldPointersAtTheirOffsets) {
  win_window* w = make();
  int target = 0;
  // Setting returns the value it replaces, 0 for a fresh window.
  EXPECT_EQ(win_set_window_long(w, 0, reinterpret_cast<intptr_t>(&target)), 0);
  // Offset 16 is the fifth and last slot of the 20 extra bytes; a negative value comes back
  // unchanged.
  win_set_window_long(w, 16, -5);
  EXPECT_EQ(win_get_window_long(w, 0), reinterpret_cast<intptr_t>(&target));
  EXPECT_EQ(win_get_window_long(w, 16), -5);
  // Outside the 20 extra bytes or not on a 4-byte offset: refused.
  EXPECT_EQ(win_set_window_long(w, 20, 1), 0);
  EXPECT_EQ(win_set_window_long(w, 2, 1), 0);
  EXPECT_EQ(win_get_window_long(w, -4), 0);
  // Offset 4 is valid but never set; it reads 0, the same value a refused offset gives, so 0 alone
  // does not tell the two apart.
  EXPECT_EQ(win_get_window_long(w, 4), 0);
}

TEST_F(WindowLayer, DestroyedWindowsAreRecognisedAndTheirMessagesDropped) {
  win_window* w = make();
  // Capture and a posted message are set up so the test can check that destruction clears both.
  win_set_capture(w);
  win_post_message(w, WIN_USER, 1, 2);
  log.clear();
  EXPECT_EQ(win_destroy_window(w), 1);
  // Only WIN_DESTROY is sent; the posted WIN_USER never reaches the procedure.
  EXPECT_EQ(messages(), (std::vector<uint32_t>{WIN_DESTROY}));
  EXPECT_FALSE(win_is_window(w));
  EXPECT_EQ(win_get_capture(), nullptr);
  // A freed pointer is no longer in the live list, so it is refused without being read.
  EXPECT_EQ(win_destroy_window(w), 0);
  EXPECT_EQ(win_get_window_long(w, 0), 0);
  EXPECT_EQ(win_post_message(w, WIN_USER, 0, 0), 0);
  win_msg m;
  // The WIN_USER posted before destruction was dropped from the queue.
  EXPECT_EQ(win_peek_message(&m), 0);
}

TEST_F(WindowLayer, TimersFireOnTheLoopWithTheirIds) {
  win_set_tick_source(fake_clock);
  // The main timer is due at 1020, the poll timer at 1300.
  fake_now = 1000;
  uintptr_t main_id = win_set_timer(nullptr, 0, 20, timer_proc);
  uintptr_t poll_id = win_set_timer(nullptr, 1, 300, timer_proc);
  EXPECT_NE(main_id, 0u);
  EXPECT_NE(poll_id, 0u);
  EXPECT_NE(main_id, poll_id);

  win_msg m;
  EXPECT_EQ(win_peek_message(&m), 0);  // nothing due yet
  fake_now = 1020;
  // At 1020 the main timer is due, so win_get_message returns at once.
  ASSERT_EQ(win_get_message(&m), 1);
  EXPECT_EQ(m.message, WIN_TIMER);
  win_dispatch_message(&m);
  // The next main period ends at 1040, so nothing is due yet at 1020.
  EXPECT_EQ(win_peek_message(&m), 0);
  // Fourteen missed periods of the main timer give one message; the main
  // timer, overdue longest, goes before the poll timer.
  fake_now = 1320;
  // At 1320 the main timer, due since 1040, is overdue by 280 ms and the poll timer, due since
  // 1300, by 20 ms; each gives one message.
  drain();
  // The first main_id was recorded by the dispatch at 1020, since fired was not cleared in
  // between.
  EXPECT_EQ(fired, (std::vector<uintptr_t>{main_id, main_id, poll_id}));

  fired.clear();
  EXPECT_EQ(win_kill_timer(nullptr, main_id), 1);
  // A timer already killed is not found a second time.
  EXPECT_EQ(win_kill_timer(nullptr, main_id), 0);
  fake_now = 1700;
  drain();
  // Only the poll timer is left to fire.
  EXPECT_EQ(fired, (std::vector<uintptr_t>{poll_id}));
}

TEST_F(WindowLayer, GetMessageWaitsForTheNextTimer) {
  // Real clock here: the 2 ms timer is not due yet, so win_get_message must block until it is.
  uintptr_t id = win_set_timer(nullptr, 0, 2, timer_proc);
  win_msg m;
  ASSERT_EQ(win_get_message(&m), 1);
  EXPECT_EQ(m.message, WIN_TIMER);
  EXPECT_EQ(m.wparam, id);
  win_kill_timer(nullptr, id);
}

TEST_F(WindowLayer, WindowTimersGoWithTheirWindow) {
  win_set_tick_source(fake_clock);
  fake_now = 0;
  win_window* w = make();
  // No timer procedure: the timer arrives at the window procedure as WIN_TIMER.
  win_set_timer(w, 0, 10, nullptr);
  fake_now = 10;
  log.clear();
  drain();
  EXPECT_EQ(messages(), (std::vector<uint32_t>{WIN_TIMER}));
  // Destroying the window kills its timers, so at 100 nothing is queued although ten periods have
  // passed.
  win_destroy_window(w);
  fake_now = 100;
  win_msg m;
  EXPECT_EQ(win_peek_message(&m), 0);
}

TEST_F(WindowLayer, QuitEndsTheLoopAfterThePostedMessages) {
  win_window* w = make();
  win_post_message(w, WIN_USER, 1, 0);
  // The quit is posted after WIN_USER and is taken after it.
  win_post_quit_message(3);
  win_msg m;
  ASSERT_EQ(win_get_message(&m), 1);
  EXPECT_EQ(m.message, WIN_USER);
  // WIN_QUIT makes win_get_message return 0, with the exit code 3 in wparam.
  ASSERT_EQ(win_get_message(&m), 0);
  EXPECT_EQ(m.message, WIN_QUIT);
  EXPECT_EQ(m.wparam, 3u);
}

TEST_F(WindowLayer, AnotherThreadsPostWakesTheLoop) {
  win_window* w = make();
  // Posted while the main thread may already block in win_get_message; the post must wake it.
  std::thread poster([w] { win_post_message(w, WIN_USER + 1, 42, 0); });
  win_msg m;
  ASSERT_EQ(win_get_message(&m), 1);
  EXPECT_EQ(m.message, WIN_USER + 1);
  EXPECT_EQ(m.wparam, 42u);
  poster.join();
}

TEST_F(WindowLayer, MouseEventsBecomeButtonMessagesWithFlagsAndSignedCoordinates) {
  win_window* w = make();
  win_show_window(w, WIN_SW_SHOW);
  drain();
  uint32_t id = SDL_GetWindowID(win_sdl_window(w));
  // Shift is read from SDL's modifier state as each event becomes a message.
  SDL_SetModState(KMOD_LSHIFT);
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button = {SDL_MOUSEBUTTONDOWN, 0, id, 0, SDL_BUTTON_LEFT, SDL_PRESSED, 1, 0, 30, 40};
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button = {SDL_MOUSEBUTTONDOWN, 0, id, 0, SDL_BUTTON_RIGHT, SDL_PRESSED, 1, 0, 31, 41};
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEBUTTONUP;
  e.button = {SDL_MOUSEBUTTONUP, 0, id, 0, SDL_BUTTON_LEFT, SDL_RELEASED, 1, 0, -3, 41};
  SDL_PushEvent(&e);
  e.type = SDL_MOUSEMOTION;
  // The motion event's button state is 0, yet the move below carries MK_RBUTTON, so the flags do
  // not come from the event's own state.
  e.motion = {SDL_MOUSEMOTION, 0, id, 0, 0, 5, 6, 0, 0};
  SDL_PushEvent(&e);
  log.clear();
  drain();
  SDL_SetModState(KMOD_NONE);
  std::vector<seen> mouse;
  for (const seen& s : log) {
    // WIN_SET_CURSOR may come between the mouse messages; it is left out so only the four button
    // and move messages are compared.
    if (s.message != WIN_SET_CURSOR) mouse.push_back(s);
  }
  ASSERT_EQ(mouse.size(), 4u);
  EXPECT_EQ(mouse[0].message, WIN_LBUTTON_DOWN);
  EXPECT_EQ(mouse[0].wparam, WIN_MK_LBUTTON | WIN_MK_SHIFT);
  EXPECT_EQ(win_lparam_x(mouse[0].lparam), 30);
  EXPECT_EQ(win_lparam_y(mouse[0].lparam), 40);
  EXPECT_EQ(mouse[1].message, WIN_RBUTTON_DOWN);
  // The left button is still down, so the right-button message carries both.
  EXPECT_EQ(mouse[1].wparam, WIN_MK_LBUTTON | WIN_MK_RBUTTON | WIN_MK_SHIFT);
  EXPECT_EQ(mouse[2].message, WIN_LBUTTON_UP);
  EXPECT_EQ(mouse[2].wparam, WIN_MK_RBUTTON | WIN_MK_SHIFT);  // without the released button
  // -3 comes back negative: win_lparam_x reads the packed x as signed.
  EXPECT_EQ(win_lparam_x(mouse[2].lparam), -3);
  EXPECT_EQ(mouse[3].message, WIN_MOUSE_MOVE);
  EXPECT_EQ(mouse[3].wparam, WIN_MK_RBUTTON | WIN_MK_SHIFT);
}

TEST_F(WindowLayer, KeysCharactersAndTheAccelerator) {
  win_window* w = make();
  win_show_window(w, WIN_SW_SHOW);
  drain();
  uint32_t id = SDL_GetWindowID(win_sdl_window(w));
  struct {
    SDL_Keycode sym;
    uint16_t mod;
  } keys[] = {{SDLK_DELETE, KMOD_NONE}, {SDLK_BACKSPACE, KMOD_NONE}, {SDLK_r, KMOD_LCTRL},
              {SDLK_F1, KMOD_NONE}};
  // Four key downs, Ctrl held only with R; the text event below adds the typed characters.
  for (auto k : keys) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.windowID = id;
    e.key.state = SDL_PRESSED;
    e.key.keysym.sym = k.sym;
    e.key.keysym.mod = k.mod;
    SDL_PushEvent(&e);
  }
  SDL_Event t{};
  t.type = SDL_TEXTINPUT;
  t.text.windowID = id;
  // A plain 'a' and a two-byte UTF-8 sequence; each character becomes one WIN_CHAR, the second as
  // 0xE9 in the list below.
  strcpy(t.text.text, "a\xC3\xA9");
  SDL_PushEvent(&t);
  log.clear();
  drain();
  std::vector<std::pair<uint32_t, win_wparam>> got;
  // Only the low 16 bits of wparam are compared.
  for (const seen& s : log) got.push_back({s.message, s.wparam & 0xFFFF});
  // Delete and F1 give only key downs, Backspace also a WIN_CHAR 8, and the list ends with the
  // accelerator's WIN_COMMAND 203.
  std::vector<std::pair<uint32_t, win_wparam>> want = {
      {WIN_KEY_DOWN, WIN_VK_DELETE}, {WIN_KEY_DOWN, WIN_VK_BACK}, {WIN_KEY_DOWN, 'R'},
      {WIN_KEY_DOWN, WIN_VK_F1},     {WIN_CHAR, 'a'},             {WIN_CHAR, 0xE9},
      {WIN_CHAR, 8},                 {WIN_COMMAND, 203}};
  EXPECT_EQ(got, want);
}

TEST_F(WindowLayer, TheCloseButtonClosesThroughTheSystemCommand) {
  win_window* w = make();
  win_show_window(w, WIN_SW_SHOW);
  push_window_event(w, SDL_WINDOWEVENT_CLOSE);
  log.clear();
  drain();
  std::vector<uint32_t> got = messages();
  // Showing and painting may send other messages first, so only the last three are compared.
  std::vector<uint32_t> tail(got.end() - 3, got.end());
  EXPECT_EQ(tail, (std::vector<uint32_t>{WIN_SYS_COMMAND, WIN_CLOSE, WIN_DESTROY}));
  // The close ends in destruction: the pointer is no longer a window.
  EXPECT_FALSE(win_is_window(w));
}

TEST_F(WindowLayer, FirstExposurePaintsTheFrameThenTheClientWithItsBackground) {
  win_window* w = make();
  win_show_window(w, WIN_SW_SHOW);
  std::vector<uint32_t> white(320 * 200, 0xFFFFFF);
  // A white picture first, so the black erase can be seen over it.
  ASSERT_TRUE(win_present_pixels(w, white.data(), 320, 200, 320 * 4));
  push_window_event(w, SDL_WINDOWEVENT_EXPOSED);
  log.clear();
  drain();
  // The frame paint, then the client paint, then the background erase, which the class's black
  // brush fills.
  EXPECT_EQ(messages(), (std::vector<uint32_t>{WIN_NC_PAINT, WIN_PAINT, WIN_ERASE_BACKGROUND}));
  std::vector<uint32_t> got(320 * 200, 1);
  ASSERT_TRUE(win_read_pixels(w, got.data(), 320, 200));
  // Corners read black: the erase covered the presented white.
  EXPECT_EQ(got[0] & 0xFFFFFF, 0u);
  EXPECT_EQ(got[320 * 200 - 1] & 0xFFFFFF, 0u);
}

TEST_F(WindowLayer, PresentedPixelsReachTheClientArea) {
  win_window* w = make();
  win_show_window(w, WIN_SW_SHOWNA);
  uint32_t pixels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0x123456};
  // Stride 8 bytes: two 4-byte pixels per row, no padding.
  ASSERT_TRUE(win_present_pixels(w, pixels, 2, 2, 8));
  uint32_t back[6] = {};
  // Read back 3 pixels wide: row 0 lands at indexes 0 and 1, row 1 at 3 and 4, while 2 and 5 hold
  // the window's third column.
  ASSERT_TRUE(win_read_pixels(w, back, 3, 2));
  EXPECT_EQ(back[0] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(back[1] & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(back[3] & 0xFFFFFF, 0x0000FFu);
  EXPECT_EQ(back[4] & 0xFFFFFF, 0x123456u);
  EXPECT_FALSE(win_present_pixels(w, pixels, 2, 2, 4));  // stride shorter than a row
}

TEST_F(WindowLayer, AnAreaIsShownAloneOnceThePictureHasBeenShownWhole) {
  win_window* w = make();
  win_show_window(w, WIN_SW_SHOWNA);
  std::vector<uint32_t> pixels(4 * 3, 0x111111);
  // Left, top, right, bottom with right and bottom excluded: row 1, columns 1 and 2, that is
  // indexes 5 and 6 of a 4-wide picture.
  const win_rect area{1, 1, 3, 2};
  // The first picture goes whole, whatever area is named.
  ASSERT_TRUE(win_present_pixels_area(w, pixels.data(), 4, 3, 16, &area));
  std::vector<uint32_t> got(4 * 3, 0);
  ASSERT_TRUE(win_read_pixels(w, got.data(), 4, 3));
  EXPECT_EQ(got[0] & 0xFFFFFF, 0x111111u);
  EXPECT_EQ(got[11] & 0xFFFFFF, 0x111111u);
  // Then only the area: (1, 1) and (2, 1).
  std::fill(pixels.begin(), pixels.end(), 0x222222u);
  ASSERT_TRUE(win_present_pixels_area(w, pixels.data(), 4, 3, 16, &area));
  ASSERT_TRUE(win_read_pixels(w, got.data(), 4, 3));
  for (int i = 0; i < 12; ++i) {
    const bool inside = i == 5 || i == 6;
    EXPECT_EQ(got[size_t(i)] & 0xFFFFFF, inside ? 0x222222u : 0x111111u) << "pixel " << i;
  }
  // Rows a stride apart that is longer than the picture's width: the bottom
  // row alone, none of the padding.
  std::vector<uint32_t> padded(6 * 3, 0x333333u);
  // Columns 4 and 5 of each 6-pixel row are padding in a different colour, so any padding shown
  // would be caught.
  for (size_t y = 0; y < 3; ++y) padded[y * 6 + 4] = padded[y * 6 + 5] = 0x999999u;
  // Row 2 whole: indexes 8 to 11.
  const win_rect bottom{0, 2, 4, 3};
  ASSERT_TRUE(win_present_pixels_area(w, padded.data(), 4, 3, 24, &bottom));
  ASSERT_TRUE(win_read_pixels(w, got.data(), 4, 3));
  for (int i = 0; i < 12; ++i) {
    const uint32_t expected = i >= 8 ? 0x333333u : i == 5 || i == 6 ? 0x222222u : 0x111111u;
    EXPECT_EQ(got[size_t(i)] & 0xFFFFFF, expected) << "pixel " << i;
  }
  // A picture as wide as the window surface, shown whole: its rows follow
  // one another without gaps, the last one too.
  win_rect client;
  ASSERT_TRUE(win_get_client_rect(w, &client));
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  ASSERT_GT(cw * ch, 0);
  std::vector<uint32_t> whole(size_t(cw) * size_t(ch), 0x444444u);
  const win_rect everything{0, 0, cw, ch};
  ASSERT_TRUE(win_present_pixels_area(w, whole.data(), cw, ch, cw * 4, &everything));
  std::vector<uint32_t> shown(whole.size(), 0);
  ASSERT_TRUE(win_read_pixels(w, shown.data(), cw, ch));
  EXPECT_EQ(shown.front() & 0xFFFFFF, 0x444444u);
  EXPECT_EQ(shown.back() & 0xFFFFFF, 0x444444u);
  // An area outside the window shows nothing and is no failure.
  const win_rect outside{10, 10, 20, 20};
  EXPECT_TRUE(win_present_pixels_area(w, pixels.data(), 4, 3, 16, &outside));
  // No area at all is refused, unlike an area that shows nothing.
  EXPECT_FALSE(win_present_pixels_area(w, pixels.data(), 4, 3, 16, nullptr));
}

TEST_F(WindowLayer, MessageBoxWithoutADisplayGoesToStandardError) {
  testing::internal::CaptureStderr();
  // Without a display the box cannot be shown; title and text go to standard error as one line and
  // the call still returns 1.
  EXPECT_EQ(win_message_box(nullptr, "Only one line", "KIVO", WIN_MB_ICON_ERROR), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "KIVO: Only one line\n");
}

}  // namespace
