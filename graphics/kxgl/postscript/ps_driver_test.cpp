// The PostScript back-end: page geometry, the EPS file's comments, lines and
// trailer, the text of each drawing call, and the pages as Ghostscript
// reads them.
#include "graphics/kxgl/postscript/ps_driver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "graphics/kxgl/display_colors.h"
#include "graphics/kxgl/kxgl_test_support.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/postscript/ps_renderer.h"
#include "graphics/kxgl/postscript/ps_test_support.h"
#include "graphics/kxgl/settings.h"
#include "graphics/kxgl/system.h"
#include "support/util/msg_capture.h"

namespace {

using ps_test::lines_of;
using ps_test::read_file;

// Each test gets its own temporary folder and the system's settings, with keys 44 to 54 reset.
// begin makes a PostScript driver writing into that folder, fit sets up the page for a drawing,
// and end closes the file and returns its text. A test that calls begin is expected to call end
// before the next begin.
class PsPage : public kxgl_test::SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    // mkdtemp fills in the six X's in place, so the pattern must be a writable array and not a
    // string literal.
    char pattern[] = "/tmp/kivo_ps_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    system_ = debugw_get_graphics_system();
    ASSERT_NE(system_, nullptr);
    settings_ = system_->settings;
    // Resetting keys 44 to 54 keeps a setting left by an earlier test, such as orientation (45) or
    // paper kind (46), from changing this test's page.
    for (int32_t key = 44; key <= 54; ++key) settings_->set(settings_, key, 0);
    // A point a pixel unless a test fits the drawing to the page.
    settings_->set(settings_, 53, 1000);
  }
  void TearDown() override {
    std::string out;
    // Setting KIVO_KEEP_PRINTS keeps the folder so its EPS files can be looked at after a run; the
    // path is quoted for the shell.
    if (!getenv("KIVO_KEEP_PRINTS")) ps_test::run("rm -rf '" + dir_ + "'", &out);
    SystemTest::TearDown();
  }

  // Writes to the system's settings, which begin passes to make_driver, so a test sets its page
  // options before calling begin.
  void option(int32_t key, kxgl_setting value) { settings_->set(settings_, key, value); }

  // A PostScript driver for the file, current; null when none is made.
  Ps_Driver* begin(const std::string& name) {
    // path_ is a member, so the pointer cast into the print-file setting stays valid beyond this
    // call.
    path_ = dir_ + "/" + name;
    option(KXGL_KEY_PRINT_FILE, reinterpret_cast<kxgl_setting>(path_.c_str()));
    Kxgl_Driver_List* list = system_->driver_list;
    // PostScript is selected only around make_driver. Afterwards the system is left selecting
    // WinGDI with no print-file name.
    kxgl_system_select_driver(system_, KXGL_DRIVER_POSTSCRIPT);
    Kxgl_Driver* driver = list->make_driver(list, system_->display_colors, settings_);
    kxgl_system_select_driver(system_, KXGL_DRIVER_WINGDI);
    option(KXGL_KEY_PRINT_FILE, 0);
    // A null here, whether make_driver made nothing or made a driver of another kind, becomes
    // begin's null, which the tests check with ASSERT_NE.
    driver_ = ps_driver_of(driver);
    if (!driver_) return nullptr;
    kxgl_make_current(driver_);
    define_test_colors();
    return driver_;
  }
  // Fits a drawing of width x height, sets viewport, clip and world window
  // as a print does.
  void fit(int32_t width, int32_t height) {
    // Offsets and scale come from settings 51 to 53, so tests that set those before begin get a
    // shifted or scaled page.
    driver_->fit_scale(driver_, driver_->current_renderer, width, height);
    kxgl_set_viewport(0, 0, width, height);
    // This push is undone by the pop in end; a test that pushes its own clip pops it before
    // calling end.
    kxgl_push_clip();
    kxgl_set_clip(0, 0, width, height);
    // Pixel centres on whole points.
    kxgl_set_world_window(-0.5f, float(width) - 0.5f, -0.5f, float(height) - 0.5f);
  }
  // Ends the page and closes the file; its text.
  std::string end() {
    // The order is fixed: pop the clip fit pushed, end the page, then remove the driver so the
    // file is closed. Only then is the file read, so its text is complete.
    kxgl_pop_clip();
    kxgl_end_page();
    system_->driver_list->remove(system_->driver_list, driver_);
    driver_ = nullptr;
    return read_file(path_);
  }
  // What the drawing calls write between two marks.
  std::string between(const std::string& text, const std::string& from, const std::string& to) {
    // An empty result means from was not found. The search for to starts after from ends; if to is
    // missing, the rest of the text is returned. Example: text "aXbcYd", from "X", to "Y" gives a
    // = 1, b = 4 and substr(2, 2), which is "bc".
    const size_t a = text.find(from);
    if (a == std::string::npos) return "";
    const size_t b = text.find(to, a + from.size());
    return text.substr(a + from.size(), b == std::string::npos ? std::string::npos : b - a - from.size());
  }

  void rect(float x0, float y0, float x1, float y1) { kxgl_test::fill_world_rect(x0, y0, x1, y1); }

  std::string dir_, path_;
  Kxgl_System* system_ = nullptr;
  Kxgl_Settings* settings_ = nullptr;
  Ps_Driver* driver_ = nullptr;
};

// Each case sets settings 45 to 48 and reads the printable size, which is the paper less PS_MARGIN
// on each side. For US Letter that is 612 - 72 = 540 by 792 - 72 = 720, and for A4 595 - 72 = 523
// by 842 - 72 = 770. Custom paper gives its size in thousandths of an inch: 5000 is 5 inches, 360
// points, so 288. Orientation 1 swaps width and height.
TEST_F(PsPage, PageSizesFollowPaperAndOrientation) {
  struct Case {
    kxgl_setting orientation, kind, custom_w, custom_h;
    bool known;
    int32_t width, height;
  } cases[] = {
      {0, 0, 0, 0, true, 540, 720},       // US Letter
      {0, 1, 0, 0, true, 540, 936},       // US Legal
      {0, 2, 0, 0, true, 468, 684},
      {0, 3, 0, 0, true, 523, 770},       // A4
      {1, 3, 0, 0, true, 770, 523},
      {0, 4, 0, 0, true, 444, 655},
      {0, 5, 5000, 4000, true, 288, 216},  // 5 x 4 inches
      {1, 5, 5000, 4000, true, 216, 288},
      {0, 6, 0, 0, false, -7, -7},
      {2, 0, 0, 0, false, -7, -7},
      {0, -1, 0, 0, false, -7, -7},
  };
  ASSERT_NE(begin("sizes.eps"), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.orientation << " " << c.kind);
    Kxgl_Settings* s = driver_->settings;
    s->set(s, 45, c.orientation);
    s->set(s, 46, c.kind);
    s->set(s, 47, c.custom_w);
    s->set(s, 48, c.custom_h);
    // -7 is a sentinel, so the unknown cases prove the outputs are left untouched.
    int32_t w = -7, h = -7;
    EXPECT_EQ(driver_->get_page_size(driver_, &w, &h), c.known);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
  }
  end();
}

// With scale 0, a 640 x 480 drawing on US Letter is limited by width: 540 / 640 = 0.84375, and 480
// * 0.84375 = 405 fits within 720. A scale of 1500 is taken as thousandths, giving 1.5. Offsets 51
// and 52 are copied as given, negative ones included.
TEST_F(PsPage, ScaleZeroFitsTheDrawingToThePage) {
  ASSERT_NE(begin("fit.eps"), nullptr);
  Ps_Render_State* s = ps_render_state_of(driver_->current_renderer);
  ASSERT_NE(s, nullptr);
  driver_->settings->set(driver_->settings, 53, 0);
  driver_->fit_scale(driver_, driver_->current_renderer, 640, 480);
  EXPECT_FLOAT_EQ(s->scale, 0.84375f);  // 540 / 640 on US Letter
  driver_->settings->set(driver_->settings, 51, 40);
  driver_->settings->set(driver_->settings, 52, -10);
  driver_->settings->set(driver_->settings, 53, 1500);
  driver_->fit_scale(driver_, driver_->current_renderer, 640, 480);
  EXPECT_FLOAT_EQ(s->scale, 1.5f);
  EXPECT_EQ(s->page_x, 40);
  EXPECT_EQ(s->page_y, -10);
  // An empty drawing keeps a point a pixel.
  driver_->settings->set(driver_->settings, 53, 0);
  driver_->fit_scale(driver_, driver_->current_renderer, 0, 0);
  EXPECT_FLOAT_EQ(s->scale, 1.0f);
  end();
}

// The A4 box is 36 36 559 806, that is 36 + 523 by 36 + 770. The file name holds a \x01 and a tab
// and is over 300 characters long. The Title comment must therefore drop those characters and go
// on to a "%%+ " line, and joining the two parts must give the path back without them.
TEST_F(PsPage, HeaderTrailerAndLinesFollowTheConventions) {
  option(46, 3);  // A4
  // A name with control characters, long enough to need two lines.
  const std::string folder = std::string("pan\x01" "el\t") + std::string(150, 'n');
  ASSERT_EQ(mkdir((dir_ + "/" + folder).c_str(), 0700), 0);
  const std::string name = folder + "/" + std::string(150, 'm') + " .eps";
  ASSERT_NE(begin(name), nullptr);
  fit(400, 300);
  kxgl_set_color(RED);
  // A path of 400 points: far more than a line holds.
  kxgl_begin_polyline();
  // sin keeps every y within 150 ± 100, inside the 300-pixel drawing, while 400 points make a path
  // line far longer than PS_LINE_MAX.
  for (int i = 0; i < 400; ++i) kxgl_add_point(float(i), 150.0f + 100.0f * std::sin(float(i) / 20.0f));
  kxgl_end_polyline();
  const std::string text = end();
  ASSERT_FALSE(text.empty());
  EXPECT_TRUE(ps_test::only_crlf(text));
  const std::vector<std::string> lines = lines_of(text);
  ASSERT_GT(lines.size(), 20u);
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 255u) << line.substr(0, 40);
    // No character below 0x20 may remain, so a tab, a stray CR or an LF inside a line would fail
    // here.
    for (char c : line) EXPECT_TRUE(static_cast<unsigned char>(c) >= 0x20) << line.substr(0, 40);
  }
  EXPECT_EQ(lines[0], "%!PS-Adobe-2.0 EPSF-2.0");
  // The true box: the printable area of A4, in the header.
  EXPECT_EQ(lines[1], "%%BoundingBox: 36 36 559 806");
  EXPECT_EQ(lines[2], "%%DocumentFonts: (atend)");
  ASSERT_EQ(lines[3].rfind("%%Title: ", 0), 0u);
  EXPECT_EQ(lines[3].find('\t'), std::string::npos);
  EXPECT_NE(lines[3].find("panel"), std::string::npos);
  // The title goes on as a continuation comment.
  ASSERT_EQ(lines[4].rfind("%%+ ", 0), 0u);
  std::string shown = path_;
  for (char c : {'\x01', '\t'}) shown.erase(shown.find(c), 1);
  EXPECT_EQ(lines[3].substr(9) + lines[4].substr(4), shown);
  const size_t creator = text.find("%%Creator: (");
  ASSERT_NE(creator, std::string::npos);
  EXPECT_EQ(text.find("%%Creator: ()"), std::string::npos);
  EXPECT_NE(text.find("%%CreationDate: "), std::string::npos);
  EXPECT_NE(text.find("%%For: ("), std::string::npos);
  // The comments end with exactly one page, followed by save; the trailer checked below closes it
  // with showpage and restore.
  EXPECT_NE(text.find("%%Pages: 1\r\n%%EndComments\r\nsave\r\n"), std::string::npos);
  // The prolog, then the page set-up.
  EXPECT_NE(text.find("/SRGB { setrgbcolor } bind def\r\n"), std::string::npos);
  EXPECT_NE(text.find("%%Page: 1 1\r\n36.0000 36.0000 TR\r\n"), std::string::npos);
  EXPECT_NE(text.find("currentscreen 3 -1 roll pop 53 3 1 roll setscreen\r\n"), std::string::npos);
  // Trailer: fonts after it.
  EXPECT_NE(text.find("showpage\r\nrestore\r\n%%Trailer\r\n%%DocumentFonts:\r\n%%EOF\r\n"), std::string::npos);
  // The text checks run even without Ghostscript. The rendered page must be the 523 x 770 points
  // of the box above.
  if (!ps_test::have_ghostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  std::string log;
  const ps_test::Picture p = ps_test::render(path_, &log);
  ASSERT_GT(p.width, 0) << log;
  EXPECT_EQ(p.width, 523);
  EXPECT_EQ(p.height, 770);
}

// Landscape A4 with settings 49 and 50 on. The box grows by 11 points on every side, from 36 36
// 559 806 to 25 25 570 817. The page is rotated by 90 and moved down by the printable width 523.
// The screen frequency written is 106, where the other tests get 53.
TEST_F(PsPage, LandscapeFrameAndFineScreenAreSetUp) {
  option(45, 1);
  option(46, 3);
  option(49, 1);
  option(50, 1);
  ASSERT_NE(begin("landscape.eps"), nullptr);
  fit(100, 100);
  const std::string text = end();
  EXPECT_NE(text.find("%%BoundingBox: 25 25 570 817\r\n"), std::string::npos);
  EXPECT_NE(text.find("36.0000 36.0000 TR\r\n90 ROT\r\n0 -523 TR\r\ngsave\r\n   -10.0000 -10.0000 TR\r\n"),
            std::string::npos);
  EXPECT_NE(text.find("   790.0000 543.0000 LT\r\n"), std::string::npos);
  EXPECT_NE(text.find("pop 106 3 1 roll"), std::string::npos);
}

// Line width and line style are each set twice; the checks below find exactly one setlinewidth and
// one setdash, so setting a value that is already current writes nothing.
TEST_F(PsPage, DrawingCallsWriteTheirText) {
  ASSERT_NE(begin("calls.eps"), nullptr);
  fit(200, 100);
  kxgl_set_line_width(3.0f);
  kxgl_set_line_width(3.0f);
  kxgl_define_line_style(5, 0x5555);
  kxgl_set_line_style(5);
  kxgl_set_line_style(5);
  kxgl_set_color(GREEN);
  kxgl_begin_polygon();
  kxgl_add_point(10, 10);
  kxgl_add_point(50, 10);
  kxgl_add_point(30, 40);
  kxgl_end_polygon();
  // Every point on one row: the box still grows by the line width.
  kxgl_begin_closed_polyline();
  kxgl_add_point(10, 60);
  kxgl_add_point(90, 60);
  kxgl_end_closed_polyline();
  // No number: nothing written.
  kxgl_begin_polyline();
  kxgl_add_point(NAN, 60);
  kxgl_add_point(90, INFINITY);
  kxgl_end_polyline();
  // A clear paints the clip in colour 0, as the screen's does.
  kxgl_define_display_color(0, 0, 0, 255);
  kxgl_clear_layer();
  const std::string text = end();
  const std::string drawing = between(text, "setscreen\r\n", "showpage");
  EXPECT_NE(drawing.find("gsave 0.0000 0.0000 1.0000 SRGB\r\nNP 0 0 MT 0 100 LT 200 100 LT 200 0 LT CP fill grestore\r\n"),
            std::string::npos) << drawing;
  // Searching again from first + 16 skips the 16 characters of "3.0 setlinewidth", so any second
  // setlinewidth would be found.
  const size_t first = drawing.find("3.0 setlinewidth");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(drawing.find("setlinewidth", first + 16), std::string::npos);
  // 30 is the length of the dash line including its CR LF, so the next search starts just past it.
  const size_t dash = drawing.find("[ 1 1 1 1 1 1 1 1] 0 setdash\r\n");
  ASSERT_NE(dash, std::string::npos);
  EXPECT_EQ(drawing.find("setdash", dash + 30), std::string::npos);
  EXPECT_NE(drawing.find("0.0000 1.0000 0.0000 SRGB\r\n"), std::string::npos);
  // The expected text writes the filled polygon's points as given (10.00) and the stroked path's
  // offset by half a point (10.50).
  EXPECT_NE(drawing.find("NP 10.00 10.00 MT 50.00 10.00 LT 30.00 40.00 LT CP fill\r\n"), std::string::npos);
  EXPECT_NE(drawing.find("NP 10.50 60.50 MT 90.50 60.50 LT CP stroke\r\n"), std::string::npos);
  EXPECT_EQ(drawing.find("nan"), std::string::npos);
  EXPECT_EQ(drawing.find("inf"), std::string::npos);
  // The clip: the drawing's area, the corners as written.
  EXPECT_NE(drawing.find("initclip NP 0.00 0.00 MT 0.00 100.00 LT 200.00 100.00 LT 200.00 0.00 LT CP clip\r\n"),
            std::string::npos);
}

// Setting 54 at 500 halves the saturation. The green and blue of 128 print as 0.7490, which is
// 191/255, where 128/255 would be 0.5020. The 2 x 2 texture fill still writes the rectangle's
// path, but no fill follows it on that line.
TEST_F(PsPage, ColourImagesAreNotPaintedAndSaturationScales) {
  option(54, 500);
  ASSERT_NE(begin("colours.eps"), nullptr);
  fit(100, 100);
  kxgl_define_display_color(5, 255, 128, 128);
  kxgl_set_color(5);
  uint32_t rgba[4] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF};
  ASSERT_TRUE(kxgl_define_texture(40, 2, 2, rgba));
  kxgl_set_fill_pattern(40);
  rect(10, 10, 20, 20);
  const std::string text = end();
  // Saturation 0.5 of (255, 128, 128) is half as far from grey.
  EXPECT_NE(text.find("1.0000 0.7490 0.7490 SRGB"), std::string::npos) << between(text, "setscreen", "showpage");
  const std::string path = between(text, "NP 10.00 10.00 MT", "\r\n");
  EXPECT_NE(path, "");
  EXPECT_EQ(path.find("fill"), std::string::npos);
}

// Three failures are checked. A file that cannot be created still gives a driver, but one with no
// front surface, and an error message. A custom paper of no size gives no driver, a "holds
// nothing" message and no file on disk. No file name gives no driver. At the end, WinGDI and the
// empty name are put back.
TEST_F(PsPage, BadFilesAndEmptyPagesGiveAMessageAndNoDriver) {
  msg_capture capture(msg_error_hook);
  path_ = dir_ + "/no/such/folder/x.eps";
  option(KXGL_KEY_PRINT_FILE, reinterpret_cast<kxgl_setting>(path_.c_str()));
  kxgl_system_select_driver(system_, KXGL_DRIVER_POSTSCRIPT);
  Kxgl_Driver* driver = system_->driver_list->make_driver(system_->driver_list, system_->display_colors, settings_);
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(driver->front, nullptr);
  EXPECT_NE(capture.text().find("cannot write the file " + path_), std::string::npos) << capture.text();
  system_->driver_list->remove(system_->driver_list, driver);

  option(46, 5);  // custom paper of no size
  path_ = dir_ + "/empty.eps";
  option(KXGL_KEY_PRINT_FILE, reinterpret_cast<kxgl_setting>(path_.c_str()));
  // PostScript is still selected from the first case, so this call and the next one ask for a
  // PostScript driver.
  EXPECT_EQ(system_->driver_list->make_driver(system_->driver_list, system_->display_colors, settings_), nullptr);
  EXPECT_NE(capture.text().find("holds nothing"), std::string::npos) << capture.text();
  EXPECT_NE(access(path_.c_str(), F_OK), 0);
  // No name: no driver, quietly.
  option(KXGL_KEY_PRINT_FILE, 0);
  option(46, 0);
  EXPECT_EQ(system_->driver_list->make_driver(system_->driver_list, system_->display_colors, settings_), nullptr);
  kxgl_system_select_driver(system_, KXGL_DRIVER_WINGDI);
  option(KXGL_KEY_PRINT_FILE, 0);
}

TEST_F(PsPage, AMissingPrologIsReportedAndThePageStillWritten) {
  msg_capture capture(msg_error_hook);
  const char* data = getenv("KIVO_DATA");
  const std::string saved = data ? data : "";
  // KIVO_DATA points at the empty test folder so ps.prolog cannot be found. The old value is
  // restored right after begin, before any ASSERT can leave the test early with the variable
  // changed.
  setenv("KIVO_DATA", dir_.c_str(), 1);
  Ps_Driver* driver = begin("bare.eps");
  if (data)
    setenv("KIVO_DATA", saved.c_str(), 1);
  else
    unsetenv("KIVO_DATA");
  ASSERT_NE(driver, nullptr);
  fit(100, 100);
  rect(10, 10, 20, 20);
  const std::string text = end();
  // With no prolog, its SRGB definition is absent, yet the page still runs through to %%EOF.
  EXPECT_EQ(text.find("/SRGB"), std::string::npos);
  EXPECT_NE(text.find("%%EOF"), std::string::npos);
  EXPECT_NE(capture.text().find("ps.prolog was not found in KIVO_DATA; " + path_), std::string::npos) << capture.text();
}

// 0xAAAA sets alternate columns, so the imagemask should paint half the points. Its data for a
// 400-point-wide fill must still be split into lines of at most 255 characters.
TEST_F(PsPage, StipplesPrintAsImageMasksWithinShortLines) {
  ASSERT_NE(begin("stipple.eps"), nullptr);
  fit(400, 200);
  // Alternate columns set: 0xAAAA in every row.
  uint16_t rows[16];
  for (uint16_t& r : rows) r = 0xAAAA;
  ASSERT_TRUE(kxgl_define_bitmap_pattern(30, 16, rows));
  kxgl_set_color(BLUE);
  kxgl_set_fill_pattern(30);
  rect(0, 0, 399, 199);
  const std::string text = end();
  EXPECT_NE(text.find("imagemask\r\ngrestore\r\n"), std::string::npos);
  for (const std::string& line : lines_of(text)) EXPECT_LE(line.size(), 255u);
  if (!ps_test::have_ghostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  std::string log;
  const ps_test::Picture p = ps_test::render(path_, &log);
  ASSERT_GT(p.width, 0) << log << text.substr(text.find("imagemask") - 300, 400);
  // Inside the rectangle, half the points are blue and half are paper.
  int blue = 0, white = 0;
  // The rendered rows run from the top, so y is counted down from p.height. Staying 10 points
  // inside each edge of the rectangle avoids edge pixels.
  for (int y = p.height - 190; y < p.height - 10; ++y)
    for (int x = 10; x < 390; ++x) {
      const uint8_t* c = p.at(x, y);
      blue += c[0] == 0 && c[1] == 0 && c[2] == 255;
      white += c[0] == 255 && c[1] == 255 && c[2] == 255;
    }
  EXPECT_NEAR(double(blue) / (blue + white), 0.5, 0.05);
  // At least 90% of the 380 x 180 = 68400 points sampled must be exactly blue or paper white, so
  // mixed colours from smoothing cannot pass the ratio check.
  EXPECT_GT(blue + white, 380 * 180 * 9 / 10);
}

// Marks everywhere and beyond: Ghostscript's bbox device finds every one of
// them inside the box the header declares.
TEST_F(PsPage, EveryMarkLiesInsideTheDeclaredBox) {
  // Each case fills past every edge of a 640 x 480 drawing and draws 9-point-wide lines far beyond
  // it. Ghostscript's measured box of the marks must then lie within the %%BoundingBox the header
  // declares, for each orientation, frame, offset and scale.
  if (!ps_test::have_ghostscript()) GTEST_SKIP() << "Ghostscript is not installed";
  struct Case {
    const char* name;
    kxgl_setting orientation, frame, x_offset, y_offset, scale;
  } cases[] = {
      {"portrait", 0, 0, 0, 0, 0},     {"landscape", 1, 0, 0, 0, 0},       {"frame", 0, 1, 0, 0, 0},
      {"landscape frame", 1, 1, 0, 0, 0}, {"offsets", 0, 0, 100, 50, 0}, {"negative offsets", 1, 0, -80, -40, 0},
      {"large scale", 0, 0, 20, 20, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    option(45, c.orientation);
    option(46, 0);
    option(49, c.frame);
    option(51, c.x_offset);
    option(52, c.y_offset);
    option(53, c.scale);
    ASSERT_NE(begin(std::string(c.name) + ".eps"), nullptr);
    fit(640, 480);
    kxgl_set_color(RED);
    // Past every edge of the drawing, with wide lines.
    rect(-200, -200, 900, 700);
    kxgl_set_color(BLUE);
    kxgl_set_line_width(9.0f);
    kxgl_begin_polyline();
    kxgl_add_point(-500, 240);
    kxgl_add_point(1200, 240);
    kxgl_add_point(320, -500);
    kxgl_add_point(320, 1200);
    kxgl_end_polyline();
    const std::string text = end();
    ps_test::Box declared, marks;
    ASSERT_TRUE(ps_test::declared_box(text, &declared));
    std::string log;
    ASSERT_TRUE(ps_test::marks_box(path_, &marks, &log)) << log;
    EXPECT_GE(marks.llx, declared.llx) << log;
    EXPECT_GE(marks.lly, declared.lly) << log;
    EXPECT_LE(marks.urx, declared.urx) << log;
    EXPECT_LE(marks.ury, declared.ury) << log;
  }
}

// A clip window the run-time projects from the world, or reads back and sets
// again, lands on the page where the projected box prints, whatever the
// scale and offsets of the print.
TEST_F(PsPage, ProjectedAndReadBackClipsPrintWhereTheirBoxPrints) {
  // The clip window (50, 20) to (99, 59) is projected through the world window, read back, and set
  // again after the "% again" marker. Both writes must print at the offset plus the truncated,
  // scaled position. For "larger, offset" that is left 40 + 75 = 115, bottom 30 + 30 = 60, right
  // 190, top 120.
  struct Case {
    const char* name;
    kxgl_setting x_offset, y_offset, scale;
  } cases[] = {{"a point a pixel", 0, 0, 1000}, {"larger, offset", 40, 30, 1500}, {"smaller, offset", 10, 20, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    option(51, c.x_offset);
    option(52, c.y_offset);
    option(53, c.scale);
    ASSERT_NE(begin("projected.eps"), nullptr);
    fit(200, 100);
    float x1 = 50, y1 = 20, x2 = 99, y2 = 59;
    kxgl_world_to_device(&x1, &y1);
    kxgl_world_to_device(&x2, &y2);
    kxgl_push_clip();
    // +1 because x2 and y2 are the last pixels inside, which gives a 50 x 40 window.
    kxgl_set_clip(int32_t(x1), int32_t(y1), int32_t(x2 - x1) + 1, int32_t(y2 - y1) + 1);
    int32_t x = 0, y = 0, width = 0, height = 0;
    kxgl_get_clip(&x, &y, &width, &height);
    EXPECT_EQ(x, 50);
    EXPECT_EQ(y, 20);
    EXPECT_EQ(width, 50);
    EXPECT_EQ(height, 40);
    // "%%" prints a single "%". The stream turns this LF into CR LF, and the second search starts
    // from this marker.
    fprintf(ps_surface_file(driver_->front), "%% again\n");
    kxgl_set_clip(x, y, width, height);
    kxgl_set_color(RED);
    rect(0, 0, 199, 99);
    kxgl_pop_clip();
    const std::string text = end();
    const double scale = double(c.scale) / 1000.0;
    const double left = double(c.x_offset) + std::trunc(50 * scale), bottom = double(c.y_offset) + std::trunc(20 * scale);
    const double right = left + std::trunc(50 * scale), top = bottom + std::trunc(40 * scale);
    char clip[200];
    snprintf(clip, sizeof clip, "initclip NP %2.2f %2.2f MT %2.2f %2.2f LT %2.2f %2.2f LT %2.2f %2.2f LT CP clip\r\n",
             left, bottom, left, top, right, top, right, bottom);
    const size_t first = text.find(clip);
    EXPECT_NE(first, std::string::npos) << clip << text;
    EXPECT_NE(text.find(clip, text.find("% again")), std::string::npos) << "set again from what was read back";
  }
}

}  // namespace
