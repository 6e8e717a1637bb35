/*
 * Tests KX_parse_options against a fake graphics system whose captureless lambdas record every
 * setting write, back-end selection, line disabling, default title and DDE call into the global g.
 * Each test starts with kernel_test::reset, which also catches error-hook output in the errors
 * string, then install_graphics. Table-driven tests call SetUp again for every case, because
 * parses accumulate into KX_options and g. Flags are checked through member pointers, so each case
 * also proves that no other flag moved.
 */
#include "kernel/main/options.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "kernel/main/kernel_test_support.h"

namespace {

using kernel_test::errors;
using kernel_test::parse;

// A graphics system with a settings object and a driver list, recording
// what the options write.
struct fake_graphics {
  // settings and drivers answer the two presence queries; turning them off shows what options do
  // without those parts.
  bool settings = true;
  bool drivers = true;
  // Returned by the multi-buffer query; 0 makes -x_multi_buf also write setting 42.
  int backend_query = 0;
  // Holds the last value written per key. An unwritten key is absent, so comparing whole maps
  // shows that no other key was touched.
  std::map<int, int> values;
  std::vector<int> selected;
  int line_widths_off = 0, line_styles_off = 0;
  std::string default_title;
  // What the fake DDE initialiser returns; 0 exercises the failure message.
  int dde_answer = 1;
  std::vector<std::string> dde_services;
} g;

void install_graphics() {
  g = fake_graphics{};
  // The slots are plain function pointers, so the lambdas capture nothing and reach g as a global.
  kernel_test::graphics().graphics_has_settings = [] { return g.settings ? 1 : 0; };
  kernel_test::graphics().graphics_has_driver_list = [] { return g.drivers ? 1 : 0; };
  kernel_test::graphics().graphics_select_backend = [](int i) { g.selected.push_back(i); };
  kernel_test::multi_buffer().graphics_backend_query = [] { return g.backend_query; };
  kernel_test::graphics().kxgl_set_setting = [](int key, int value) { g.values[key] = value; };
  // An unwritten key reads as -1, which is what -dde passes to the initialiser in these tests.
  kernel_test::graphics().kxgl_get_setting = [](int key) { return g.values.count(key) ? g.values[key] : -1; };
  kernel_test::graphics().kxgl_disable_line_widths = [] { ++g.line_widths_off; };
  kernel_test::graphics().kxgl_disable_line_styles = [] { ++g.line_styles_off; };
  kernel_test::display().KX_set_default_window_title = [](const char* t) { g.default_title = t; };
  kernel_test::dde().dcdde_initialize = [](int) { return g.dde_answer; };
  kernel_test::dde().dcdde_register_service = [](const char* s) { g.dde_services.push_back(s); };
}

class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset comes first, because it clears the services that install_graphics then fills.
    kernel_test::reset();
    install_graphics();
  }
};

using flag = uint8_t kx_option_state::*;
// All 34 byte flags of kx_option_state, the full set each case is compared against.
const flag all_flags[] = {
    &kx_option_state::ethernet,         &kx_option_state::comm,
    &kx_option_state::noborder,         &kx_option_state::norefresh,
    &kx_option_state::trace_logic,      &kx_option_state::trace_logic_full,
    &kx_option_state::trace_colors,     &kx_option_state::testdraw,
    &kx_option_state::print_colors,     &kx_option_state::touch,
    &kx_option_state::block,            &kx_option_state::shmem,
    &kx_option_state::clean_shmem,      &kx_option_state::hardinput,
    &kx_option_state::nodevice,         &kx_option_state::no_extra_draw,
    &kx_option_state::mmode,            &kx_option_state::broadcast_atn,
    &kx_option_state::oblog,            &kx_option_state::no_frame_layering,
    &kx_option_state::pseudocolor,      &kx_option_state::unlimited_rasters,
    &kx_option_state::no_channel_always_new, &kx_option_state::update_only_modified_channels,
    &kx_option_state::dde,              &kx_option_state::nobitmap,
    &kx_option_state::no_linewidths,    &kx_option_state::no_linestyles,
    &kx_option_state::windows_linestyles, &kx_option_state::default_palette,
    &kx_option_state::opengl,           &kx_option_state::wingdi,
    &kx_option_state::limit_texture2d,  &kx_option_state::psmooth,
};

struct flag_case {
  const char* word;
  std::vector<flag> set;         // the flags the option sets, and no other
  std::map<int, int> settings;   // the graphics settings it writes, and no other
};

// -dde has its own test. -OpenGL's selection goes to g.selected, so only its setting 42 write
// shows here, and -nobitmap's value 0 still counts as a write.
TEST_F(Options, EachOptionSetsItsFlagsAndSettings) {
  using S = kx_option_state;
  const flag_case cases[] = {
      {"-ethernet", {&S::ethernet}, {}},
      {"-comm", {&S::comm}, {}},
      {"-noborder", {&S::noborder}, {{30, 1}}},
      {"-norefresh", {&S::norefresh}, {}},
      {"-trace_logic", {&S::trace_logic}, {}},
      {"-trace_logic_full", {&S::trace_logic, &S::trace_logic_full}, {}},
      {"-trace_colors", {&S::trace_colors}, {}},
      {"-testdraw", {&S::testdraw}, {}},
      {"-print_colors", {&S::print_colors}, {}},
      {"-touch", {&S::touch}, {}},
      {"-block", {&S::block}, {}},
      {"-shmem", {&S::shmem}, {}},
      {"-clean_shmem", {&S::clean_shmem, &S::shmem}, {}},
      {"-hardinput", {&S::hardinput}, {}},
      {"-nodevice", {&S::nodevice}, {}},
      {"-no_extra_draw", {&S::no_extra_draw}, {}},
      {"-mmode", {&S::mmode}, {}},
      {"-broadcast_atn", {&S::broadcast_atn}, {}},
      {"-oblog", {&S::oblog}, {}},
      {"-no_frame_layering", {&S::no_frame_layering}, {}},
      {"-pseudocolor", {&S::pseudocolor}, {{43, 1}}},
      {"-unlimited_rasters", {&S::unlimited_rasters}, {{61, 1}}},
      {"-no_channel_always_new", {&S::no_channel_always_new}, {}},
      {"-update_only_modified_channels", {&S::update_only_modified_channels}, {}},
      {"-nobitmap", {&S::nobitmap}, {{10, 0}}},
      {"-no_linewidths", {&S::no_linewidths}, {{11, 1}}},
      {"-no_linestyles", {&S::no_linestyles}, {{12, 1}}},
      {"-windows_linestyles", {&S::windows_linestyles}, {{22, 1}}},
      {"-default_palette", {&S::default_palette}, {{35, 1}}},
      {"-limit_texture2d", {&S::limit_texture2d}, {{63, 1}}},
      {"-psmooth", {&S::psmooth}, {}},
      {"-OpenGL", {&S::opengl}, {{42, 0}}},
      {"-WinGdi", {&S::wingdi}, {}},
      {"-X", {&S::wingdi}, {}},
  };
  for (const flag_case& c : cases) {
    // Resets state and fakes, since each parse adds to what the previous case left.
    SetUp();
    EXPECT_EQ(parse(c.word), 0) << c.word;
    for (flag f : all_flags) {
      bool want = std::find(c.set.begin(), c.set.end(), f) != c.set.end();
      EXPECT_EQ(KX_options.*f, want ? 1 : 0) << c.word;
    }
    EXPECT_EQ(g.values, c.settings) << c.word;
    EXPECT_EQ(errors, "") << c.word;
  }
}

TEST_F(Options, OptionsWithValues) {
  struct value_case {
    std::vector<const char*> words;
    float zoom;
    int32_t shmem_size;
    std::map<int, int> settings;
    int result;
  };
  // "150" is 150/100 = 1.5, and "07" reads as 7, so 0.07. "16" kilobytes is 16384 bytes.
  // -max_refresh refuses "0", which the loop then reports. -x_multi_buf 3 writes 40 = 3 and,
  // because the fake query returns 0, 42 = 1.
  const value_case cases[] = {
      {{"-zoom", "150"}, 1.5f, 65536, {}, 0},
      {{"-zoom", "x"}, 1.0f, 65536, {}, 0},  // the word is taken all the same
      {{"-zoom", "07"}, 0.07f, 65536, {}, 0},
      {{"-shmem_size", "16"}, 1.0f, 16384, {}, 0},
      {{"-max_refresh", "50"}, 1.0f, 65536, {{62, 50}}, 0},
      {{"-max_refresh", "0"}, 1.0f, 65536, {}, -1},  // 0 is then an invalid argument
      {{"-tile_size", "7"}, 1.0f, 65536, {{60, 7}}, 0},
      {{"-x_multi_buf", "3"}, 1.0f, 65536, {{40, 3}, {42, 1}}, 0},
  };
  for (const value_case& c : cases) {
    SetUp();
    // argc excludes the trailing null, hence size minus 1.
    std::vector<char*> argv{const_cast<char*>("panel")};
    for (const char* w : c.words) argv.push_back(const_cast<char*>(w));
    argv.push_back(nullptr);
    EXPECT_EQ(KX_parse_options(static_cast<int>(argv.size()) - 1, argv.data()), c.result)
        << c.words[0] << " " << c.words[1];
    EXPECT_FLOAT_EQ(KX_options.zoom, c.zoom) << c.words[1];
    EXPECT_EQ(KX_options.shmem_size, c.shmem_size) << c.words[1];
    EXPECT_EQ(g.values, c.settings) << c.words[0] << " " << c.words[1];
  }
  SetUp();
  // geometry keeps the pointer to this literal. No SetUp follows, so shmem still being 0 shows
  // -geometry leaves it, and -shmem_size then turns it on.
  EXPECT_EQ(parse("-geometry", "640x480+10+20"), 0);
  EXPECT_STREQ(KX_options.geometry, "640x480+10+20");
  EXPECT_EQ(KX_options.shmem, 0);
  EXPECT_EQ(parse("-shmem_size", "16"), 0);
  EXPECT_EQ(KX_options.shmem, 1);
}

TEST_F(Options, ProgramTitleAndBackEnd) {
  const char* argv0[] = {"/usr/local/bin/panel", nullptr};
  // Only argv[0] is given; the title uses its basename.
  EXPECT_EQ(KX_parse_options(1, const_cast<char**>(argv0)), 0);
  EXPECT_STREQ(KX_program_title, "panel - WinGDI");
  EXPECT_EQ(g.default_title, "panel - WinGDI");

  SetUp();
  EXPECT_EQ(parse("-OpenGL"), 0);
  EXPECT_STREQ(KX_program_title, "panel - OpenGL");
  EXPECT_EQ(KX_options.double_buffering, 1);
  // The last back-end option chooses; a title that once named OpenGL keeps it.
  EXPECT_EQ(parse("-OpenGL", "-WinGdi"), 0);
  EXPECT_EQ(g.selected.back(), 0);
  EXPECT_EQ(KX_options.double_buffering, 0);
  EXPECT_STREQ(KX_program_title, "panel - OpenGL");
}

TEST_F(Options, WithoutAGraphicsSystemNothingIsWrittenOrSelected) {
  g.settings = false;
  g.drivers = false;
  // -x_multi_buf still takes "2" because its rule needs no driver list. -OpenGL sets double
  // buffering and -x_multi_buf clears it, while -dde sets its flag but returns before the
  // initialiser.
  EXPECT_EQ(parse("-noborder", "-no_linewidths", "-OpenGL", "-x_multi_buf", "2", "-dde"), 0);
  EXPECT_TRUE(g.values.empty());
  EXPECT_TRUE(g.selected.empty());
  EXPECT_EQ(g.line_widths_off, 0);
  EXPECT_TRUE(g.dde_services.empty());
  EXPECT_EQ(KX_options.double_buffering, 0);
  // Without a driver list, tile_size takes no word: 7 is examined on its own.
  EXPECT_EQ(parse("-tile_size", "7"), -1);
  EXPECT_NE(errors.find("invalid argument 7\n"), std::string::npos);
}

TEST_F(Options, DdeStartsWithSetting18AndRegistersTheProgramName) {
  // Setting 18 was never written, so the initialiser receives -1; the service name is the basename
  // "panel".
  EXPECT_EQ(parse("-dde"), 0);
  EXPECT_EQ(g.dde_services, std::vector<std::string>{"panel"});
  g.dde_answer = 0;
  // There is no SetUp, but errors held nothing from the first parse. The failure is printed but
  // not counted, so the parse still returns 0.
  EXPECT_EQ(parse("-dde"), 0);
  EXPECT_EQ(errors, "DDE initialization failed.\n");
}

TEST_F(Options, BadWordsAreReportedThenTheUsage) {
  // Messages come word by word in order, then the usage. -opengl fails because names are matched
  // case-sensitively.
  EXPECT_EQ(parse("stray", "-bogus", "-opengl", "-comm"), -1);
  EXPECT_EQ(KX_options.comm, 1);  // what was understood still counts
  const std::string usage_indent(7 + 6, ' ');  // "       " and the width of "panel" + 1
  EXPECT_EQ(errors,
            "invalid argument stray\n"
            "invalid option -bogus\n"
            "invalid option -opengl\n"
            "Usage: panel [-ethernet] [-comm] [-noborder] [-norefresh] [-trace_logic]\n" +
                usage_indent + "[-trace_logic_full] [-trace_colors] [-testdraw] [-mmode]\n" +
                usage_indent + "[-print_colors] [-touch] [-block] [-zoom <zoom value>]\n" +
                usage_indent + "[-shmem] [-shmem_size <size>] [-clean_shmem] [-nodevice]\n" +
                usage_indent +
                "[-no_extra_draw] [-geometry <geometry string>] [-hardinput] [-dde]\n" + usage_indent +
                "[-broadcast_atn] [-oblog] [-no_frame_layering] [-pseudocolor] "
                "[-unlimited_rasters]\n" +
                usage_indent +
                "[-X | -WinGdi] [-OpenGL] [-no_linewidths] [-no_linestyles] "
                "[x_multi_buf <n in decimal>]\n");
  // A missing error hook prints nothing but still fails.
  msg_error_hook = nullptr;
  EXPECT_EQ(parse("-bogus"), -1);
}

TEST_F(Options, NoWordsGiveTheBareTitle) {
  // With no words argc is 1, and the title is still built.
  EXPECT_EQ(parse(), 0);
  EXPECT_STREQ(KX_program_title, "panel - WinGDI");
  // argc 0 with a null argv returns 0 at once.
  EXPECT_EQ(KX_parse_options(0, nullptr), 0);
}

TEST_F(Options, AValueOptionAsTheLastWordReportsTheUsage) {
  for (const char* option : {"-zoom", "-shmem_size", "-geometry", "-max_refresh", "-tile_size",
                             "-x_multi_buf"}) {
    SetUp();
    // The missing-value message comes first (rfind at 0 tests a prefix) and the usage after. The
    // null passed to each effect leaves shmem and geometry untouched.
    EXPECT_EQ(parse(option), -1) << option;
    EXPECT_EQ(errors.rfind(std::string("missing value for option ") + option + "\n", 0), 0u)
        << errors;
    EXPECT_NE(errors.find("Usage: panel"), std::string::npos);
    EXPECT_EQ(KX_options.shmem, 0) << option;
    EXPECT_EQ(KX_options.geometry, nullptr);
  }
}

TEST_F(Options, SharedMemorySizesThatDoNotFitAreRefused) {
  // 2097152 is one past INT32_MAX / 1024, and the 20-digit value overflows long. -1 is negative,
  // and it is taken as the value because -shmem_size takes any word.
  for (const char* size : {"2097152", "99999999999999999999", "-1"}) {
    SetUp();
    EXPECT_EQ(parse("-shmem_size", size), -1) << size;
    EXPECT_EQ(KX_options.shmem_size, 65536) << size;
    EXPECT_EQ(KX_options.shmem, 0) << size;
    EXPECT_EQ(errors.rfind(std::string("invalid argument ") + size + "\n", 0), 0u) << errors;
  }
  SetUp();
  EXPECT_EQ(parse("-shmem_size", "2097151"), 0);
  // 2097151 * 1024 = 2147482624, the largest size accepted.
  EXPECT_EQ(KX_options.shmem_size, 2097151 * 1024);
  // -zoom clamps rather than refusing: INT32_MAX / 100 gives a finite zoom of about 21474836.47.
  EXPECT_EQ(parse("-zoom", "99999999999999999999"), 0);
  EXPECT_TRUE(std::isfinite(KX_options.zoom));
}

}  // namespace
