// The print options as the settings keep them, and prints of the test
// panel's root CRT: file names, the settings and driver a print leaves
// behind, and prints that cannot be made.
#include "actions/printing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <functional>
#include <cmath>
#include <string>
#include <vector>

#include "actions/core/dispatch.h"
#include "display/test_support/test_panel_test_support.h"
#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/flat_api.h"
#include "graphics/kxgl/postscript/ps_test_support.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/system.h"
#include "kernel/main/runtime_flags.h"
#include "platform/os/hostile_files_test_support.h"

namespace {

// Each test gets a fresh temporary directory for its prints, a print counter at 0, setting keys 44
// to 54 zeroed, and the PANEL frame loaded with its errors dropped.
class Printing : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    char pattern[] = "/tmp/kivo_print_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    // The working directory is saved because some tests change into the temporary directory, and
    // TearDown must go back before deleting it.
    ASSERT_NE(getcwd(cwd_, sizeof cwd_), nullptr);
    KX_print_counter_reset_for_tests();
    for (int32_t key = 44; key <= 54; ++key) kxgl_set_setting(key, 0);
    KX_get_frame("", "PANEL", 0, 0);
    take_errors();
  }
  void TearDown() override {
    // Tracing is turned off here because the tests that set KX_trace_logic do not reset it
    // themselves.
    KX_trace_logic = 0;
    if (chdir(cwd_) != 0) ADD_FAILURE() << "cannot go back to " << cwd_;
    std::string out;
    ps_test::run("rm -rf '" + dir_ + "'", &out);
    DisplayTest::TearDown();
  }
  bool exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }
  kxgl_setting setting(int32_t key) { return kxgl_get_setting(key); }

  std::string dir_;
  char cwd_[4096] = {};
};

// Each case first writes 77 to its key, so a case that expects 0 shows the option wrote 0 rather
// than leaving the key alone.
TEST_F(Printing, OptionsAreStoredAsTheSettingsKeepThem) {
  struct Case {
    std::function<void()> call;
    int32_t key;
    kxgl_setting value;
  } cases[] = {
      {[] { Set_Print_Options(0, 1); }, 45, 0},
      {[] { Set_Print_Options(0, 0x100); }, 45, 1},  // only the low byte counts
      {[] { Set_Print_Options(1, 5, 8.5, 11.0); }, 46, 5},
      {[] { Set_Print_Options(1, 5, 8.5, 11.0); }, 47, 8500},
      {[] { Set_Print_Options(1, 5, 8.5, 11.0); }, 48, 11000},
      {[] { Set_Print_Options(2, 0.75); }, 53, 750},
      {[] { Set_Print_Options(3, 36.9, -10.7); }, 51, 36},
      {[] { Set_Print_Options(3, 36.9, -10.7); }, 52, -10},
      {[] { Set_Print_Options(4, 20); }, 54, 1200},
      {[] { Set_Print_Options(4, -100); }, 54, 0},
      {[] { Set_Print_Options(5, 1); }, 49, 1},
      {[] { Set_Print_Options(5, 0); }, 49, 0},
      // What peers may send: no number, or beyond any page.
      {[] { Set_Print_Options(2, NAN); }, 53, 0},
      {[] { Set_Print_Options(2, INFINITY); }, 53, 1000000000},
      {[] { Set_Print_Options(3, -1e300, NAN); }, 51, -1000000000},
      {[] { Set_Print_Options(3, -1e300, NAN); }, 52, 0},
      {[] { Set_Print_Options(1, 5, NAN, 1e30); }, 47, 0},
      {[] { Set_Print_Options(1, 5, NAN, 1e30); }, 48, 1000000000},
      {[] { Set_Print_Options(4, INT_MAX); }, 54, 1000000000},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n++);
    kxgl_set_setting(c.key, 77);
    c.call();
    EXPECT_EQ(setting(c.key), c.value);
  }
  // Kind 3 writes no custom size; option 6 writes nothing.
  kxgl_set_setting(47, 77);
  // Paper kind 3 is not the custom kind, so key 47 keeps its 77.
  Set_Print_Options(1, 3);
  EXPECT_EQ(setting(46), 3);
  EXPECT_EQ(setting(47), 77);
  for (int32_t key = 45; key <= 54; ++key) kxgl_set_setting(key, 9);
  // Option 6 matches no case, so keys 45 to 54 all keep 9.
  Set_Print_Options(6, 1);
  for (int32_t key = 45; key <= 54; ++key) EXPECT_EQ(setting(key), 9);
}

// One trace per routine call: Set_Print_Options shows only (...), Print_Crt shows its flag as TRUE
// or FALSE, and null texts show as empty strings.
TEST_F(Printing, RoutinesTraceUnderLogic) {
  KX_trace_logic = 1;
  captured_traces.clear();
  Set_Print_Options(0, 1);
  // The print into a missing directory fails, but its trace is still taken.
  Print_Crt("ignored", (dir_ + "/missing").c_str(), "p", 1);
  ASSERT_EQ(chdir(dir_.c_str()), 0);  // null texts print ".eps" here
  Print_Crt(nullptr, nullptr, nullptr, 0);
  EXPECT_EQ(access((dir_ + "/.eps").c_str(), F_OK), 0);
  ASSERT_EQ(captured_traces.size(), 3u);
  EXPECT_NE(captured_traces[0].find("Set_Print_Options(...)\n"), std::string::npos);
  EXPECT_NE(captured_traces[1].find("Print_Crt(\"ignored\",\"" + dir_ + "/missing\",\"p\",TRUE)\n"), std::string::npos);
  EXPECT_NE(captured_traces[2].find("Print_Crt(\"\",\"\",\"\",FALSE)\n"), std::string::npos);
  take_errors();
}

// Since SetUp reset the counter, the two numbered prints are panel0 and panel1; the unnumbered
// print gets no suffix.
TEST_F(Printing, NumberedPrintsCountUpAndOthersKeepTheirName) {
  Kxgl_Driver* before = kxgl_current_driver();
  Kxgl_System* system = debugw_get_graphics_system();
  const int32_t index = kxgl_system_get_driver_index(system);
  Print_Crt("", dir_.c_str(), "panel", 1);
  Print_Crt("", dir_.c_str(), "panel", 1);
  Print_Crt("", dir_.c_str(), "plain", 0);
  EXPECT_TRUE(exists(dir_ + "/panel0.eps"));
  EXPECT_TRUE(exists(dir_ + "/panel1.eps"));
  EXPECT_TRUE(exists(dir_ + "/plain.eps"));
  EXPECT_FALSE(exists(dir_ + "/plain0.eps"));
  EXPECT_EQ(take_errors(), std::vector<std::string>{});
  // The print leaves the screen's driver current and no name behind.
  EXPECT_EQ(kxgl_current_driver(), before);
  EXPECT_EQ(kxgl_system_get_driver_index(system), index);
  EXPECT_EQ(setting(KXGL_KEY_PRINT_FILE), 0);
  // The PostScript title line holds the full file name and ends in CRLF.
  const std::string text = ps_test::read_file(dir_ + "/panel1.eps");
  EXPECT_NE(text.find("%%Title: " + dir_ + "/panel1.eps\r\n"), std::string::npos);
  EXPECT_NE(text.find("%%Trailer"), std::string::npos);
}

TEST_F(Printing, AnEmptyDirectoryIsTheCurrentOne) {
  ASSERT_EQ(chdir(dir_.c_str()), 0);
  Print_Crt("", "", "here", 0);
  EXPECT_TRUE(exists(dir_ + "/here.eps"));
}

// Each failed print reports one error and still leaves the print name cleared and the screen's
// driver current.
TEST_F(Printing, PrintsThatCannotBeMadeSayWhyAndLeaveNoName) {
  Kxgl_Driver* before = kxgl_current_driver();
  Print_Crt("", (dir_ + "/no/such").c_str(), "panel", 0);
  std::vector<std::string> errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("cannot write the file " + dir_ + "/no/such/panel.eps"), std::string::npos);
  EXPECT_EQ(setting(KXGL_KEY_PRINT_FILE), 0);
  EXPECT_EQ(kxgl_current_driver(), before);
  // A name longer than a path may be.
  const std::string long_name(300, 'W');
  Print_Crt("", dir_.c_str(), long_name.c_str(), 1);
  EXPECT_EQ(take_errors().size(), 1u);
  EXPECT_EQ(setting(KXGL_KEY_PRINT_FILE), 0);
  // A page of no size.
  Set_Print_Options(1, 5, 1.0, 0.5);
  Print_Crt("", dir_.c_str(), "empty", 0);
  errors = take_errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("holds nothing"), std::string::npos);
  EXPECT_FALSE(exists(dir_ + "/empty.eps"));
  EXPECT_EQ(setting(KXGL_KEY_PRINT_FILE), 0);
  EXPECT_EQ(kxgl_current_driver(), before);
}

// A peer naming a print where a link stands must not write where the link
// leads; a pipe or a directory there must not stall or be emptied.
TEST_F(Printing, APrintIsNeverWrittenThroughALinkOrOverAPipeOrADirectory) {
  // kx_hostile_outputs lists the kinds of file prepared at the print's path; for each, the first
  // error names the path and its reason, and the file must be left as it was.
  for (const hostile_file& h : kx_hostile_outputs) {
    SCOPED_TRACE(h.name);
    const std::string path = dir_ + "/" + h.name + ".eps";
    ASSERT_TRUE(make_hostile_output(path, h));
    Print_Crt("", dir_.c_str(), h.name, 0);
    const std::vector<std::string> errors = take_errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors[0], path + " is not written (" + h.why + ")\n");
    EXPECT_TRUE(hostile_output_untouched(path, h));
    EXPECT_EQ(setting(KXGL_KEY_PRINT_FILE), 0);
  }
}

TEST_F(Printing, NothingIsPrintedBeforeTheRootCrtIsShown) {
  // root is the fixture's root CRT; the flag is set back to 1 so the tests after this one can
  // print.
  root->viewport_valid = 0;
  Print_Crt("", dir_.c_str(), "early", 0);
  EXPECT_FALSE(exists(dir_ + "/early.eps"));
  root->viewport_valid = 1;
}

// Peers call routines by number, 201 for the options and 199 for a print; a raw call with option 3
// stores offsets 12.5 and -3.0 as 12 and -3.
TEST_F(Printing, PeersReachTheRoutinesByNumber) {
  const ar_row* options = KX_find_ar_row("Set_Print_Options");
  const ar_row* print = KX_find_ar_row("Print_Crt");
  ASSERT_NE(options, nullptr);
  ASSERT_NE(print, nullptr);
  EXPECT_EQ(options->numbers[0].number, 201);
  EXPECT_EQ(print->numbers[0].number, 199);
  ar_value a[] = {{.i = 3}, {.i = 0}, {.d = 12.5}, {.d = -3.0}};
  KX_call_ar_row(*options, a, true);
  EXPECT_EQ(setting(51), 12);
  EXPECT_EQ(setting(52), -3);
}

}  // namespace
