/*
 * Tests the MicroType list and name parsers on plain strings, then opens fonts through a WinGDI
 * loader on a test folder and compares them with FreeType's rendering of the matching outline
 * files. The fixture opens a cleared 160 by 60 canvas drawn in red and holds one loader. Each font
 * test opens realized fonts through that loader and checks metrics, drawn pixels, pen positions
 * and extents against a Reference of the same outline file at the same size. Several tests call
 * microtype_end_kit so that the next font opened starts the kit anew, with the directory of
 * whichever loader opens it.
 */
#include "graphics/microtype/microtype_font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "graphics/gl2win/graphics_system.h"
#include "graphics/kxgl/font_manager.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"
#include "graphics/microtype/microtype_test_support.h"
#include "platform/os/file_bytes_test_support.h"
#include "support/util/msg_capture.h"

namespace {

namespace fs = std::filesystem;
using dc_test::pixel;
using ft_test::Reference;
using Pixels = std::set<std::pair<int, int>>;

// The canvas size; kHeight also goes to ink_from_pen.
constexpr int kWidth = 160, kHeight = 60;

// A parse failure becomes the single name "<not a list>", so it can be told apart from a list with
// no names.
std::vector<std::string> parsed(const std::string& data) {
  std::vector<std::string> names;
  const bool ok = ufst_parse_font_list(
      data.data(), data.size(),
      [](void* context, const char* name) { static_cast<std::vector<std::string>*>(context)->push_back(name); },
      &names);
  if (!ok) names.push_back("<not a list>");
  return names;
}

// A list starts with the signature, its next line is a title, and names follow one per line. CRLF
// line ends and blank lines add no names. A line of exactly kUfstListLineMax characters is kept,
// while one character more drops the line whole, as the 400-character line is dropped.
TEST(MicroTypeList, ListFilesGiveTheirNamesFromTheThirdLine) {
  const std::string sig = kUfstListSignature;
  const std::string long_line(400, 'L');
  const std::string longest(kUfstListLineMax, 'M');
  struct Case {
    std::string data;
    std::vector<std::string> names;
  } cases[] = {
      {sig + "title\nA(a.fco,0)\n", {"A(a.fco,0)"}},
      {sig + "title\nA(a.fco,0)\nB(a.fco,1)", {"A(a.fco,0)", "B(a.fco,1)"}},  // no line feed at the end
      {sig + "title\r\nA(a.fco,0)\r\n\r\nB(a.fco,1)\r\n", {"A(a.fco,0)", "B(a.fco,1)"}},
      {sig + "title\n" + long_line + "\nC(a.fco,2)\n", {"C(a.fco,2)"}},          // a long line is skipped whole
      {sig + "t\n" + longest + "\n" + longest + "L\n", {longest}},
      {sig + "title only", {}},
      {sig, {}},
      {"%31415926535897932384626433833\ntitle\nA(a.fco,0)\n", {"<not a list>"}},
      {sig.substr(0, 20), {"<not a list>"}},
      {"", {"<not a list>"}},
      {sig + "t\n" + std::string("D(a.fco,3)\0E", 12) + "\n", {}},            // no zero bytes in names
  };
  // Each case is compared whole, and the input is printed on failure.
  for (const Case& c : cases) EXPECT_EQ(parsed(c.data), c.names) << c.data;
  EXPECT_EQ(strlen(kUfstListSignature), 31u);
}

// A name is a face followed by "(collection,index", and the closing parenthesis is optional. The
// face is cut at the last "(", so "Odd (1)(x.fco,12)" keeps "Odd (1)". The index must be plain
// digits from 0 to 65535. Signs, trailing letters, empty collections and "../" paths are refused,
// yet the face is still found wherever a "(" exists.
TEST(MicroTypeList, NamesGiveCollectionAndIndex) {
  struct Case {
    const char* name;
    const char* collection;  // none: refused
    int32_t index;
    const char* face;
  } cases[] = {
      {"DejaVu Sans(dejavuzf.fco,0)", "dejavuzf.fco", 0, "DejaVu Sans"},
      {"Odd (1)(x.fco,12)", "x.fco", 12, "Odd (1)"},
      {"Open(x.fco,7", "x.fco", 7, "Open"},
      {"A(x.fco,65535)", "x.fco", 65535, "A"},
      {"No parenthesis", nullptr, 0, nullptr},
      {"No comma(x.fco)", nullptr, 0, "No comma"},
      {"Nothing after(", nullptr, 0, "Nothing after"},
      {"Empty(,1)", nullptr, 0, "Empty"},
      {"No digits(x.fco,)", nullptr, 0, "No digits"},
      {"Sign(x.fco,-1)", nullptr, 0, "Sign"},
      {"Large(x.fco,65536)", nullptr, 0, "Large"},
      {"Huge(x.fco,99999999999999999999)", nullptr, 0, "Huge"},
      {"Trailing(x.fco,1x)", nullptr, 0, "Trailing"},
      {"Path(../x.fco,1)", nullptr, 0, "Path"},
      {"", nullptr, 0, nullptr},
  };
  for (const Case& c : cases) {
    // Sixteen characters hold every collection name in the table.
    char collection[16];
    int32_t index = -1;
    const bool ok = ufst_parse_font_name(c.name, collection, sizeof collection, &index);
    EXPECT_EQ(ok, c.collection != nullptr) << c.name;
    if (ok) {
      EXPECT_STREQ(collection, c.collection);
      EXPECT_EQ(index, c.index);
    }
    char face[64];
    EXPECT_EQ(ufst_face_of_name(c.name, face, sizeof face), c.face != nullptr) << c.name;
    if (c.face) {
      EXPECT_STREQ(face, c.face);
    }
  }
  // A collection name longer than its buffer is refused, not cut.
  char small[4];
  int32_t index = 0;
  EXPECT_FALSE(ufst_parse_font_name("A(long.fco,1)", small, sizeof small, &index));
  EXPECT_FALSE(ufst_parse_font_name(nullptr, small, sizeof small, &index));
}

class MicroTypeFont : public mt_test::LoaderTest<dc_test::WinGdiTest> {
 protected:
  void SetUp() override {
    LoaderTest::SetUp();
    // A skipped or failed base setup leaves the canvas and loader unopened.
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(open_cleared(kWidth, kHeight));
    // Drawing in red makes the drawn ink exactly the pixels red_pixels collects.
    kxgl_set_color(RED);
    ASSERT_TRUE(hold_loader(DCMicroTypeCreateFontLoader(folder.c_str())));
  }
  Mt_Font* open_font(const char* name, uint16_t size = 12) {
    // Opens a realized WinGDI font through the fixture's loader, at 12 points unless a size is
    // given.
    return open_realized<Mt_Font>(name, size, KXGL_DEVICE_WINGDI);
  }
  // The coordinates of every red pixel in the back buffer.
  Pixels red_pixels() { return dc_test::pixels_of(back(), kRed); }
};

TEST_F(MicroTypeFont, ListsTheFontsOfEveryCollection) {
  EXPECT_EQ(std::string(loader->directory), folder + "MicroType/");
  // Neither of these adds a name: an empty collection whose list has a wrong signature, and a list
  // with no collection beside it.
  mt_test::write(ttf("brokenzf.fco"), "");
  mt_test::write(ttf("brokenzf.txt"), "%0000\nnot a list\nX(brokenzf.fco,0)\n");
  mt_test::write(ttf("lonezf.txt"), std::string(kUfstListSignature) + "t\nL(lonezf.fco,0)\n");  // no placeholder
  char** names = nullptr;
  int32_t count = 0;
  loader->list_fonts(loader, &names, &count);
  ASSERT_NE(names, nullptr);
  // The name array ends with a null entry after its count names.
  EXPECT_EQ(names[count], nullptr);
  EXPECT_EQ(std::set<std::string>(names, names + count),
            (std::set<std::string>{"DejaVu Sans(dejavuzf.fco,0)", "DejaVu Serif(dejavuzf.fco,1)",
                                   "DejaVu Sans Mono(monozf.fco,0)"}));
  loader->free_list(loader, names);

  // The manager gets every listed font when the loader's device is the current one.
  Kxgl_Font_Manager* manager = debugw_get_graphics_system()->font_manager;
  const int32_t before = manager->font_count;
  // load_all gives the manager every listed font, which is three.
  EXPECT_EQ(loader->load_all(loader, manager), 3);
  EXPECT_EQ(manager->font_count, before + 3);
  EXPECT_NE(manager->find_font(manager, "DejaVu Serif(dejavuzf.fco,1)", KXGL_DEVICE_WINGDI), -1);
  EXPECT_EQ(UXMicroTypeCreateFontLoader(folder.c_str()), nullptr);
  EXPECT_EQ(PSMicroTypeCreateFontLoader(folder.c_str()), nullptr);
}

TEST_F(MicroTypeFont, OneOpenPerCollection) {
  // ufst_open_count counts collection opens made by the kit.
  Mt_Font* sans = open_font("DejaVu Sans(dejavuzf.fco,0)");
  ASSERT_NE(sans, nullptr);
  EXPECT_STREQ(sans->name, "DejaVu Sans(dejavuzf.fco,0)");
  EXPECT_EQ(sans->kind, KXGL_FONT_KIND_OUTLINE);
  EXPECT_EQ(sans->device_kind, KXGL_DEVICE_WINGDI);
  EXPECT_EQ(sans->char_count, 256);
  EXPECT_EQ(sans->bytes_per_char, 2);
  // Serif shares dejavuzf.fco with Sans, so opening it adds no open, and neither does measuring
  // Sans afterwards.
  ASSERT_NE(open_font("DejaVu Serif(dejavuzf.fco,1)"), nullptr);
  EXPECT_EQ(ufst_open_count(), 1);
  float w = 0, h = 0;
  sans->text_extent(sans, "ab", 2, &w, &h);
  EXPECT_EQ(ufst_open_count(), 1);
  // Mono is in another collection, so the shared one is closed and monozf.fco is opened.
  ASSERT_NE(open_font("DejaVu Sans Mono(monozf.fco,0)"), nullptr);
  EXPECT_EQ(ufst_open_count(), 2);
  sans->text_extent(sans, "ab", 2, &w, &h);  // back to the first collection
  // Measuring Sans again reopens dejavuzf.fco, making the third open.
  EXPECT_EQ(ufst_open_count(), 3);
  // Other devices are not this loader's.
  EXPECT_EQ(loader->open_font(loader, "DejaVu Sans(dejavuzf.fco,0)", KXGL_DEVICE_OPENGL), nullptr);
}

TEST_F(MicroTypeFont, MetricsAreThoseOfW) {
  Reference ref(ttf("DejaVuSerif.ttf"));
  // At each size the font's width and height are those of the black box FreeType gives 'W'. The
  // gaps are a quarter of them, and the offsets are zero.
  for (int points : {8, 12, 20, 36}) {
    Mt_Font* font = open_font("DejaVu Serif(dejavuzf.fco,1)", uint16_t(points));
    ASSERT_NE(font, nullptr) << points;
    ref.size(points);
    const mt_test::Box w = mt_test::black_box(ref, 'W');
    Kxgl_Font_Metrics m{};
    ASSERT_TRUE(font->get_metrics(font, &m));
    EXPECT_EQ(m.width, float(w.width())) << points;
    EXPECT_EQ(m.height, float(w.depth())) << points;
    EXPECT_EQ(m.horizontal_gap, m.width / 4);
    EXPECT_EQ(m.line_gap, m.height / 4);
    EXPECT_EQ(m.x_offset, 0);
    EXPECT_EQ(m.y_offset, 0);
  }
  // Sizes beyond the records' reach are drawn at the largest one.
  Mt_Font* huge = open_font("DejaVu Serif(dejavuzf.fco,1)", 400);
  ASSERT_NE(huge, nullptr);
  ref.size(kMtLargestPointSize);
  EXPECT_EQ(huge->metrics.width, float(mt_test::black_box(ref, 'W').width()));
}

TEST_F(MicroTypeFont, DrawnInkIsFreeTypesRenderingAtThePen) {
  struct Case {
    const char* name;
    const char* file;
    int points;
    const char* text;
  } cases[] = {{"DejaVu Sans(dejavuzf.fco,0)", "DejaVuSans.ttf", 12, "Hg W"},
               {"DejaVu Serif(dejavuzf.fco,1)", "DejaVuSerif.ttf", 20, "Ay1"},
               {"DejaVu Sans Mono(monozf.fco,0)", "DejaVuSansMono.ttf", 10, "jq-@"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case starts from a cleared canvas, so only its own ink is counted.
    clear_to_red_ink();
    Mt_Font* font = open_font(c.name, uint16_t(c.points));
    ASSERT_NE(font, nullptr);
    kxgl_set_font(font);
    Reference ref(ttf(c.file));
    ref.size(c.points);
    // The pen starts at (6, 20), and a length of -1 draws up to the NUL.
    const int pen_x = 6, pen_y = 20;
    float x = pen_x, y = pen_y;
    kxgl_draw_text(c.text, -1, &x, &y, 1);
    // A space has no ink; its advance is half the black width of 'n'.
    const auto [expected, pen] = ft_test::ink_from_pen(ref, c.text, pen_x, pen_y, kHeight, [&](unsigned code) {
      return code == ' ' ? mt_test::black_box(ref, 'n').width() / 2 : mt_test::advance(ref, code);
    });
    // The pen ends where the reference advances put it: half the width of 'n' for a space, and the
    // glyph's own advance otherwise.
    EXPECT_EQ(x, float(pen));
    EXPECT_EQ(red_pixels(), expected) << dc_test::picture(back(), 0, 0, kWidth, kHeight, kRed);
    // No glyph stays cached.
    for (const char* p = c.text; *p; p++) EXPECT_EQ(font->cache_a[uint8_t(*p)], nullptr);
    // The extent of the text is the distance the pen moved.
    float w = 0, h = 0;
    font->text_extent(font, c.text, -1, &w, &h);
    EXPECT_EQ(w, float(pen - pen_x));
  }
}

TEST_F(MicroTypeFont, ExtentsOfTextsNeverDrawnAndSixteenBitTexts) {
  Mt_Font* font = open_font("DejaVu Sans(dejavuzf.fco,0)", 16);
  ASSERT_NE(font, nullptr);
  Reference ref(ttf("DejaVuSans.ttf"));
  ref.size(16);
  float w = 0, h = 0;
  // Nothing has been drawn with this font yet, so each width comes from the kit through
  // text_extent alone.
  font->text_extent(font, "Wig", 3, &w, &h);
  const int expected = mt_test::advance(ref, 'W') + mt_test::advance(ref, 'i') + mt_test::advance(ref, 'g');
  EXPECT_EQ(w, float(expected));
  EXPECT_GE(h, font->metrics.height);
  // A 16-bit text: the bytes 0xFF 0xFE and then units up to the length or a 0 unit.
  const uint16_t wide[] = {0xFEFF, 'W', 'i', 'g', 0, 'W'};
  float wide_w = 0;
  // The 0 unit ends the text, so the trailing 'W' is ignored and the width equals that of "Wig".
  font->text_extent(font, reinterpret_cast<const char*>(wide), sizeof wide, &wide_w, &h);
  EXPECT_EQ(wide_w, w);
  kxgl_set_font(font);
  float x = 2, y = 20;
  kxgl_draw_text(reinterpret_cast<const char*>(wide), sizeof wide, &x, &y, 1);
  // Drawing the same 16-bit text moves the pen by that width.
  EXPECT_EQ(x, 2 + w);
  const uint16_t marker_only[] = {0xFEFF};
  x = 2;
  kxgl_draw_text(reinterpret_cast<const char*>(marker_only), sizeof marker_only, &x, &y, 1);
  // A text holding only the marker draws nothing and leaves the pen at 2.
  EXPECT_EQ(x, 2);
}

TEST_F(MicroTypeFont, AFontWithoutWIsMeasuredByItsHighestCodeBelowF022) {
  // A face of three glyphs: 'A', 'B' and a space.
  fs::copy_file(std::string(KIVO_SOURCE_DIR) + "/graphics/freetype/freetype_face_fuzz_seeds/seed_sans.ttf",
                ttf("Seed.ttf"));
  mt_test::write(ttf("seedzf.fco"), "");
  mt_test::write(ttf("seedzf.txt"), std::string(kUfstListSignature) + "t\nSeed Sans(seedzf.fco,0)\n");
  // Seed has 'A', 'B' and a space but no 'W'. Counting down from 0xF021 reaches 'B' (0x42) before
  // 'A' (0x41) or the space (0x20), so the metrics are B's box.
  Mt_Font* font = open_font("Seed Sans(seedzf.fco,0)", 24);
  ASSERT_NE(font, nullptr);
  Reference ref(ttf("Seed.ttf"));
  ref.size(24);
  const mt_test::Box b = mt_test::black_box(ref, 'B');
  EXPECT_EQ(font->metrics.width, float(b.width()));
  EXPECT_EQ(font->metrics.height, float(b.depth()));
  // A character the font lacks is not drawn and does not move the pen.
  kxgl_set_font(font);
  float x = 3, y = 20;
  // 'Z' has no glyph, so the pen stays at 3 and no pixel turns red.
  kxgl_draw_text("Z", 1, &x, &y, 1);
  EXPECT_EQ(x, 3);
  EXPECT_TRUE(red_pixels().empty());
}

TEST_F(MicroTypeFont, TheWholeDirectoryReachesTheKit) {
  // A fonts folder far longer than 62 characters.
  const std::string deep = folder + std::string(70, 'd') + "/" + std::string(70, 'e') + "/";
  mt_test::make_folder(deep);
  // Ending the kit lets the next loader that opens a font give the kit its directory.
  microtype_end_kit();
  Kxgl_Font_Loader* other = DCMicroTypeCreateFontLoader(deep.c_str());
  ASSERT_NE(other, nullptr);
  kxgl_ref(other);
  Kxgl_Font* font = other->open_font(other, "DejaVu Serif(dejavuzf.fco,1)", KXGL_DEVICE_WINGDI);
  ASSERT_NE(font, nullptr);
  kxgl_ref(font);
  // ufst_directory reports the kit's directory in full, including both 70-character folder names.
  EXPECT_EQ(std::string(ufst_directory()), deep + "MicroType/");
  // Realizing passes no loader, yet it succeeds because the kit is already started.
  EXPECT_TRUE(font->realize(font));
  // A later loader's directory is not given to the kit.
  Mt_Font* again = open_font("DejaVu Sans(dejavuzf.fco,0)");
  ASSERT_NE(again, nullptr);
  // The fixture's loader has opened a font, yet the kit keeps the directory it started with.
  EXPECT_EQ(std::string(ufst_directory()), deep + "MicroType/");
  // Releases the references taken above.
  kxgl_unref(font);
  kxgl_unref(other);
}

TEST_F(MicroTypeFont, BadNamesFilesAndCollectionsAreRefused) {
  mt_test::write(ttf("badzf.fco"), "");
  mt_test::write(ttf("badzf.txt"), std::string(kUfstListSignature) +
                                       "t\nNowhere(badzf.fco,0)\nDejaVu Sans(badzf.fco,1)\n");
  const std::string sans = ttf("DejaVuSans.ttf");
  const std::string bytes = os_test::file_bytes<std::string>(sans);
  // Each of these is refused: unparsable names, an unknown index, a missing collection, a listed
  // face with no outline, and an empty name.
  for (const char* name : {"No parenthesis", "No comma(dejavuzf.fco)", "Unknown(dejavuzf.fco,9)",
                           "Missing(missingzf.fco,0)", "Nowhere(badzf.fco,0)", ""})
    EXPECT_EQ(loader->open_font(loader, name, KXGL_DEVICE_WINGDI), nullptr) << name;
  {
    // A face the list names but no readable outline font carries: a message names both.
    msg_capture errors(msg_error_hook);
    // The message names the face and the default font used in its place.
    EXPECT_EQ(loader->open_font(loader, "Nowhere(badzf.fco,0)", KXGL_DEVICE_WINGDI), nullptr);
    EXPECT_NE(errors.text().find("Nowhere"), std::string::npos) << errors.text();
    EXPECT_NE(errors.text().find(KXGL_DEFAULT_FONT_NAME), std::string::npos) << errors.text();
  }
  // Bad outline files beside the good ones are passed over.
  mt_test::write(ttf("Empty.ttf"), "");
  mt_test::write(ttf("Truncated.ttf"), bytes.substr(0, bytes.size() / 3));
  mt_test::write(ttf("Text.ttf"), std::string(5000, 'x'));
  // The kit starts over with these broken files in place, and the good face still opens.
  microtype_end_kit();
  ASSERT_NE(open_font("DejaVu Sans(badzf.fco,1)"), nullptr);
  // The only face of its name, cut short or emptied: refused or drawn without harm.
  fs::remove(sans);
  mt_test::write(ttf("DejaVuSans.ttf"), bytes.substr(0, bytes.size() / 2));
  // DejaVuSans.ttf is now halved and the kit starts again. The error for Nowhere then names the
  // empty file and the text-filled one.
  microtype_end_kit();
  {
    msg_capture errors(msg_error_hook);
    EXPECT_EQ(loader->open_font(loader, "Nowhere(badzf.fco,0)", KXGL_DEVICE_WINGDI), nullptr);
    EXPECT_NE(errors.text().find("Empty.ttf"), std::string::npos) << errors.text();
    EXPECT_NE(errors.text().find("Text.ttf"), std::string::npos) << errors.text();
  }
  // If the cut face opens at all, drawing ASCII and the byte 0xE9 must complete. The current font
  // is cleared afterwards.
  if (Mt_Font* cut = open_font("DejaVu Sans(dejavuzf.fco,0)")) {
    kxgl_set_font(cut);
    float x = 2, y = 20;
    kxgl_draw_text("AW\xe9z", -1, &x, &y, 1);
    kxgl_set_font(nullptr);
  }
  // A collection that failed to open is tried again.
  microtype_end_kit();
  // latezf.fco is absent, so this open fails. Once the files exist, "Late" opens even though the
  // list names that face differently, since only the collection and index are looked up.
  EXPECT_EQ(open_font("Late(latezf.fco,0)"), nullptr);
  mt_test::write(ttf("latezf.fco"), "");
  mt_test::write(ttf("latezf.txt"), std::string(kUfstListSignature) + "t\nDejaVu Serif(latezf.fco,0)\n");
  EXPECT_NE(open_font("Late(latezf.fco,0)"), nullptr);
}

}  // namespace
