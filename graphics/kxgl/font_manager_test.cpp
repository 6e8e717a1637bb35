/*
 * Exercises the font layer end to end: a plain font's text extent and advance, under whole-font
 * metrics and under per-character records, listing and loading font files by their magic, and the
 * manager's default fonts, lookups, duplicate refusal, sized copies and font.map aliases. It also
 * covers the font.map reader and its side cleaning, and the tables of the built-in default font.
 * The manager fixture points KIVO_DATA at a fresh temporary folder so each test reads only the
 * font.map it writes there, and ScopedEnv puts the variable back when the fixture ends.
 */
#include "graphics/kxgl/font_manager.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "graphics/fnt/font_io.h"
#include "graphics/kxgl/default_font.h"
#include "graphics/kxgl/glyph_font.h"
#include "graphics/kxgl/opengl/ogl_glyph_font.h"
#include "graphics/kxgl/postscript/ps_glyph_font.h"
#include "graphics/kxgl/wingdi/dc_glyph_font.h"
#include "graphics/kxgl/stroke_font.h"
#include "graphics/kxgl/kxgl_test_support.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/mem.h"
#include "support/util/msg_capture.h"

namespace {

using kxgl_test::ScopedEnv;

// ASSERT_NE in a void helper returns from the helper alone on failure, so the calling test carries
// on with the file missing.
void write_text(const std::string& path, const char* text) {
  FILE* f = fopen(path.c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs(text, f);
  fclose(f);
}

// ---- Font objects -------------------------------------------------------

TEST(FontObject, FixedPitchExtentAndAdvance) {
  // A null name gives no font.
  EXPECT_EQ(kxgl_font_new(sizeof(Kxgl_Font), nullptr, 0), nullptr);
  Kxgl_Font* font = kxgl_font_new(sizeof(Kxgl_Font), "fixed", 0);
  ASSERT_NE(font, nullptr);
  kxgl_ref(font);
  // The values go in the order glyph_font.cpp fills metrics: height 23, width 13, x offset 0, y
  // offset -4, horizontal gap 5 and line gap 5.
  font->metrics = {23, 13, 0, -4, 5, 5};
  font->char_count = 128;
  struct row {
    const char* text;
    int32_t length;
    float width;
  };
  // One in-range character measures 18 and two measure 31. Length -1 runs to the terminator, and
  // length 2 cuts "abc" to "ab". Code 0xC8 is 200, which is at or above char_count 128, so it adds
  // nothing and two of them measure 0.
  const row rows[] = {{"ab", -1, 31}, {"a", -1, 18}, {"", 0, 0}, {"abc", 2, 31}, {"a\xc8", -1, 18}, {"\xc8\xc8", -1, 0}};
  for (const row& r : rows) {
    float w = -1, h = -1;
    font->text_extent(font, r.text, r.length, &w, &h);
    EXPECT_EQ(w, r.width) << r.text;
    // The height is the font height 23 unless the length is 0.
    EXPECT_EQ(h, r.length == 0 ? 0 : 23) << r.text;
  }
  float h, a, d;
  // Advance 18 is width 13 plus gap 5, and the descent is the y offset -4. With a last argument of
  // 1 the bare width 13 is returned.
  font->char_advance(font, &h, &a, &d, 'a', 0);
  EXPECT_EQ(a, 18);
  EXPECT_EQ(d, -4);
  font->char_advance(font, &h, &a, &d, 'a', 1);
  EXPECT_EQ(a, 13);
  Kxgl_Font_Metrics m;
  EXPECT_FALSE(font->get_metrics(font, &m));  // a plain font never realizes
  kxgl_unref(font);
}

// Each record reads bitmap offset, width, height, x offset, y offset, advance. Code 1 is 6 wide
// with x offset 2 and advance 9, and code 2 is 4 wide with x offset 1.
TEST(FontObject, PerCharacterExtentAndAdvance) {
  Kxgl_Char_Metric records[4] = {};
  records[1] = {0, 6, 10, 2, 0, 9};
  records[2] = {0, 4, 10, 1, 0, 7};
  Kxgl_Font* font = kxgl_font_new(sizeof(Kxgl_Font), "per char", 0);
  kxgl_ref(font);
  font->char_count = 4;
  font->char_metrics = records;
  font->kind = KXGL_FONT_KIND_GLYPH;
  float w;
  font->text_extent(font, "\x01\x02", 2, &w, nullptr);
  // A glyph font adds the first character's advance 9 and the last one's width 4.
  EXPECT_EQ(w, 9 + 4);
  font->kind = KXGL_FONT_KIND_STROKE_METRIC;  // x offsets count too
  font->text_extent(font, "\x01\x02", 2, &w, nullptr);
  EXPECT_EQ(w, 2 + 9 + 1 + 4);
  float a;
  font->char_advance(font, nullptr, &a, nullptr, 1, 1);
  // With the last argument set, code 1 gives its x offset 2 plus its width 6.
  EXPECT_EQ(a, 2 + 6);
  font->char_advance(font, nullptr, &a, nullptr, 9, 0);
  // Code 9 is past char_count 4, so it advances nothing.
  EXPECT_EQ(a, 0);
  // The records live on the stack, so the font stops pointing at them before its last reference
  // goes.
  font->char_metrics = nullptr;
  kxgl_unref(font);
}

// Three stroke files are written from one descriptor, one of them in swapped byte order. A text
// file and an empty file lie beside them and match no magic.
TEST(FontLoader, ListsFilesByMagicInEitherOrder) {
  temp_dir_for_tests dir("font_list");
  std::string folder = dir.path() + "/";
  Font_Stroke_Index index{};
  Font_Descriptor d{0, 256, 10, 10, 0, 0, 2, 2, 12, 0, 0, 0, &index};
  ASSERT_EQ(font_io_write((folder + "native").c_str(), &d), 0);
  ASSERT_EQ(font_io_write((folder + "default").c_str(), &d), 0);
  // Swapped writing is switched back off at once so the later files are written in native order.
  font_io_write_swapped_for_tests(true);
  ASSERT_EQ(font_io_write((folder + "swapped").c_str(), &d), 0);
  font_io_write_swapped_for_tests(false);
  write_text(folder + "notes.txt", "not a font");
  write_text(folder + "x", "");

  char** names = nullptr;
  int32_t count = -1;
  kxgl_list_font_files(&names, &count, folder.c_str(), FONT_MAGIC_STROKE);
  ASSERT_NE(names, nullptr);
  // Of the three stroke files only "native" and "swapped" are listed, in that order, and a null
  // entry follows the last name.
  ASSERT_EQ(count, 2);
  EXPECT_STREQ(names[0], "native");
  EXPECT_STREQ(names[1], "swapped");
  EXPECT_EQ(names[2], nullptr);
  kxgl_font_loader_free_list(nullptr, names);

  names = nullptr;
  count = -1;
  // A missing folder leaves both outputs as they were: names stays null and count stays -1.
  kxgl_list_font_files(&names, &count, (folder + "absent/").c_str(), FONT_MAGIC_STROKE);
  EXPECT_EQ(names, nullptr);
  EXPECT_EQ(count, -1);

  // Loading every listed font: both open, and the manager keeps one of the
  // two names only once.
  Kxgl_Font_Loader* loader = kxgl_stroke_loader_new(folder.c_str());
  kxgl_ref(loader);
  Kxgl_Font_Manager* manager = kxgl_font_manager_new(sizeof(Kxgl_Font_Manager));
  kxgl_ref(manager);
  EXPECT_EQ(loader->load_all(loader, manager), 2);
  EXPECT_EQ(manager->font_count, 2);
  Kxgl_Font_Loader* empty = kxgl_glyph_loader_new(folder.c_str());
  kxgl_ref(empty);
  // The folder holds no glyph-magic file, so the glyph loader adds nothing.
  EXPECT_EQ(empty->load_all(empty, manager), 0);
  kxgl_unref(empty);
  kxgl_unref(manager);
  kxgl_unref(loader);
}

// ---- Manager ------------------------------------------------------------

// A font of a name and device kind; scalable fonts derive sizes and count it.
int derived = 0;
// Counts each call and makes a copy of the requested size. The copy is linked at the head of the
// font's next_size chain; it takes the old head first so that the rest of the chain is not lost.
Kxgl_Font* derive(Kxgl_Font* font, uint16_t size) {
  derived++;
  Kxgl_Font* copy = kxgl_font_new(sizeof(Kxgl_Font), font->name, font->device_kind);
  copy->size = size;
  kxgl_assign(copy->next_size, font->next_size);
  kxgl_assign(font->next_size, copy);
  return copy;
}
// Only scalable fonts get the derive_size hook.
Kxgl_Font* make_font(const char* name, uint32_t device_kind, bool scalable = false) {
  Kxgl_Font* font = kxgl_font_new(sizeof(Kxgl_Font), name, device_kind);
  font->scalable = scalable;
  if (scalable) font->derive_size = derive;
  return font;
}

// A loader that knows one name per device kind.
struct Named_Loader : Kxgl_Font_Loader {
  const char* known;
};
// The one known name opens for whatever device kind is asked, so the manager can hold a font of
// that name for each kind.
Kxgl_Font* open_known(Kxgl_Font_Loader* loader, const char* name, int32_t device_kind) {
  auto* l = static_cast<Named_Loader*>(loader);
  return strcmp(name, l->known) == 0 ? make_font(name, uint32_t(device_kind)) : nullptr;
}

// The data member unsets KIVO_DATA for the test, and its destructor restores the earlier value
// even though make() sets the variable again.
class FontManager : public ::testing::Test {
 protected:
  temp_dir_for_tests dir{"font_manager"};
  Kxgl_Font_Manager* manager = nullptr;
  ScopedEnv data{"KIVO_DATA", nullptr};

  // A manager with the built-in glyph loaders and default fonts, reading
  // font.map from the test's folder.
  void make(const char* font_map = nullptr) {
    if (font_map) write_text(dir.path() + "/font.map", font_map);
    setenv("KIVO_DATA", dir.path().c_str(), 1);
    manager = kxgl_font_manager_new(sizeof(Kxgl_Font_Manager));
    kxgl_ref(manager);
    // The three glyph loaders are made without a folder, and the named loader is added after them.
    for (auto* make_loader : {ogl_glyph_loader_new, dc_glyph_loader_new, ps_glyph_loader_new}) {
      Kxgl_Font_Loader* loader = make_loader(nullptr);
      EXPECT_TRUE(manager->add_loader(manager, loader));
    }
    // The loader is allocated at Named_Loader's size so the known field has room.
    auto* named = static_cast<Named_Loader*>(kxgl_font_loader_new(sizeof(Named_Loader), nullptr));
    named->open_font = open_known;
    named->known = "courier";
    manager->add_loader(manager, named);
  }
  void TearDown() override { kxgl_release(manager); }
};

TEST_F(FontManager, DefaultFontsAndLookupsPerDeviceKind) {
  make();
  // Ids 0, 1 and 2 are the WinGDI, OpenGL and PostScript default fonts.
  EXPECT_TRUE(manager->create_default_fonts(manager));
  ASSERT_EQ(manager->font_count, 3);
  const uint32_t tags[3] = {KXGL_TAG_WINGDI_GLYPH_FONT, KXGL_TAG_OPENGL_GLYPH_FONT, KXGL_TAG_POSTSCRIPT_GLYPH_FONT};
  for (uint32_t kind = 0; kind < 3; kind++) {
    EXPECT_EQ(manager->fonts[kind]->device_kind, kind);
    EXPECT_EQ(manager->fonts[kind]->type_tag, tags[kind]);
    EXPECT_EQ(manager->find_font(manager, KXGL_DEFAULT_FONT_NAME, kind), int32_t(kind));
  }

  // A loader's font is added once and found again by name afterwards.
  int32_t courier = manager->find_font(manager, "courier", KXGL_DEVICE_OPENGL);
  // The first lookup of "courier" opens it through the named loader and adds it as id 3. The
  // second lookup finds that entry, and the PostScript lookup adds a separate entry as id 4.
  EXPECT_EQ(courier, 3);
  EXPECT_EQ(manager->find_font(manager, "courier", KXGL_DEVICE_OPENGL), 3);
  EXPECT_EQ(manager->find_font(manager, "courier", KXGL_DEVICE_POSTSCRIPT), 4);
  // Unknown names give the default font of the kind.
  EXPECT_EQ(manager->find_font(manager, "no such font", KXGL_DEVICE_OPENGL), 1);
  EXPECT_EQ(manager->find_font(manager, "no such font", KXGL_DEVICE_WINGDI), 0);
  // Kind 7 has no default font, so -1 comes back, as it does for a null name.
  EXPECT_EQ(manager->find_font(manager, "no such font", 7), -1);
  EXPECT_EQ(manager->find_font(manager, nullptr, 0), -1);

  // An id out of range means id 0; a font of another kind is swapped for
  // its counterpart; fonts are realized when handed out.
  Kxgl_Font* font = manager->get_font(manager, 57, 0, KXGL_DEVICE_POSTSCRIPT);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->device_kind, KXGL_DEVICE_POSTSCRIPT);
  EXPECT_TRUE(font->realized);
  EXPECT_EQ(manager->font_by_id(manager, 57), nullptr);
  EXPECT_EQ(manager->font_by_id(manager, -1), nullptr);
  EXPECT_EQ(manager->font_by_id(manager, 2), font);
  // Id 1, the OpenGL default, asked for WinGDI gives fonts[0].
  Kxgl_Font* wingdi = manager->get_font(manager, 1, 0, KXGL_DEVICE_WINGDI);
  EXPECT_EQ(wingdi, manager->fonts[0]);
  EXPECT_TRUE(wingdi->realized);
}

TEST_F(FontManager, AddingRefusesTheSameNameAndKindTwice) {
  make();
  Kxgl_Font* a = make_font("a", 0);
  Kxgl_Font* twin = make_font("a", 0);
  // This font has the same name as a but another kind, so it is accepted.
  Kxgl_Font* other_kind = make_font("a", 1);
  // The test holds its own reference to twin because a refused font stays with the caller.
  kxgl_ref(twin);
  EXPECT_EQ(manager->add_font(manager, a), 0);
  EXPECT_EQ(manager->add_font(manager, twin), -1);
  EXPECT_EQ(manager->add_font(manager, other_kind), 1);
  EXPECT_EQ(a->ref_count, 1);
  kxgl_unref(twin);
  // Forty more fonts take ids 2 to 41 in order, and fonts[0] is still a after the table grows.
  for (int i = 0; i < 40; i++) {  // growing past the first 16 entries keeps every id
    std::string name = "f" + std::to_string(i);
    EXPECT_EQ(manager->add_font(manager, make_font(name.c_str(), 0)), 2 + i);
  }
  EXPECT_EQ(manager->fonts[0], a);
}

TEST_F(FontManager, ScalableFontsDeriveEachSizeOnce) {
  make();
  derived = 0;
  // Registered for any device kind, one base font can serve the requests for kinds 2 and 0 below.
  int32_t id = manager->add_font(manager, make_font("outline", KXGL_DEVICE_ANY, true));
  Kxgl_Font* base = manager->font_by_id(manager, id);
  // Size 0 asks for the base font itself, so nothing is derived.
  EXPECT_EQ(manager->get_font(manager, id, 0, 2), base);
  Kxgl_Font* twelve = manager->get_font(manager, id, 12, 2);
  ASSERT_NE(twelve, nullptr);
  EXPECT_EQ(twelve->size, 12);
  // The 12 copy is found again through the base font's chain when a different kind is asked, so
  // derive runs only once.
  EXPECT_EQ(manager->get_font(manager, id, 12, 0), twelve);
  EXPECT_EQ(derived, 1);
  // A sized copy shares its font's name and may be registered once.
  int32_t twelve_id = manager->add_font(manager, twelve);
  EXPECT_EQ(twelve_id, id + 1);
  EXPECT_EQ(manager->add_font(manager, twelve), -1);
  // A name lookup still finds the base font, the earlier of the two entries.
  EXPECT_EQ(manager->find_font(manager, "outline", 2), id);
}

TEST_F(FontManager, AliasesAreFollowedOneStep) {
  // The fourth line has no '=' and the fifth has an empty alias, so three pairs remain. The quotes
  // around "big font" and 'courier' are removed.
  make("helvetica = courier\n"
       "  \"big font\" = 'courier'\n"
       "times = helvetica\n"
       "line without equals\n"
       "empty =\n");
  manager->create_default_fonts(manager);
  ASSERT_NE(manager->alias_table, nullptr);
  EXPECT_EQ(manager->alias_table->count, 3);
  int32_t courier = manager->find_font(manager, "courier", KXGL_DEVICE_OPENGL);
  EXPECT_EQ(manager->find_font(manager, "helvetica", KXGL_DEVICE_OPENGL), courier);
  EXPECT_EQ(manager->find_font(manager, "big font", KXGL_DEVICE_OPENGL), courier);
  // times -> helvetica is an alias of an alias: the default font is used.
  EXPECT_EQ(manager->find_font(manager, "times", KXGL_DEVICE_OPENGL), 1);
  EXPECT_NE(manager->alias_table, nullptr);
}

TEST(FontMap, CleansEachSide) {
  struct row {
    const char* side;
    const char* clean;  // null: no text
  };
  // A backslash escapes the quote in 'x\'y' and is then dropped. A quote with no closing partner
  // is kept as plain text. A blank side and an empty pair of quotes give no text. For the last
  // row, the quoted part a\\b loses both backslashes to give "ab", and the tail after the closing
  // quote is ignored.
  const row rows[] = {
      {"  courier \t\r\n", "courier"}, {"\"a b\"  ", "a b"},   {"'x\\'y'", "x'y"},
      {"\"no end", "\"no end"},        {" \n", nullptr},       {"\"\"", nullptr},
      {"\"a\\\\b\" tail", "ab"},
  };
  for (const row& r : rows) {
    char* clean = kxgl_font_map_clean_text(r.side);
    if (r.clean) {
      EXPECT_STREQ(clean, r.clean) << r.side;
    } else {
      EXPECT_EQ(clean, nullptr) << r.side;
    }
    if (clean) mem_free(clean, strlen(clean) + 1);
  }
}

TEST(FontMap, ReadsTheCurrentDirectoryFirst) {
  temp_dir_for_tests dir("font_map");
  std::string here = dir.path() + "/here", data = dir.path() + "/data";
  ASSERT_EQ(osi_mkdir(here.c_str()), 0);
  ASSERT_EQ(osi_mkdir(data.c_str()), 0);
  // Only the data folder has a font.map at first, so the read of "./font.map" in the working
  // folder fails and the reader falls back to KIVO_DATA.
  write_text(data + "/font.map", "a = from data\n");
  ScopedEnv env("KIVO_DATA", data.c_str());
  char old[1024];
  ASSERT_NE(getcwd(old, sizeof old), nullptr);
  ASSERT_EQ(chdir(here.c_str()), 0);
  Kxgl_Font_Map* map = kxgl_font_map_new();
  ASSERT_NE(map, nullptr);
  EXPECT_STREQ(map->lookup(map, "a"), "from data");
  kxgl_ref(map);
  kxgl_unref(map);

  // A line longer than a read piece is taken as several lines.
  std::string long_line = "b = " + std::string(1100, 'x') + "\nc=d\n";
  write_text(here + "/font.map", ("a = from here\n" + long_line).c_str());
  map = kxgl_font_map_new();
  kxgl_ref(map);
  EXPECT_STREQ(map->lookup(map, "a"), "from here");
  EXPECT_EQ(strlen(map->lookup(map, "b")), 1022u - 4u);
  EXPECT_STREQ(map->lookup(map, "c"), "d");
  EXPECT_EQ(map->lookup(map, "x"), nullptr);
  kxgl_unref(map);
  ASSERT_EQ(chdir(old), 0);

  ScopedEnv none("KIVO_DATA", nullptr);
  // With KIVO_DATA unset and no font.map in the restored working folder, no map is made.
  EXPECT_EQ(kxgl_font_map_new(), nullptr);
}

TEST(FontMap, AHundredThousandLinesLoadWholeAndInOrder) {
  temp_dir_for_tests dir("font_map_long");
  std::string text;
  for (int i = 0; i < 100000; i++) text += "font" + std::to_string(i) + " = map" + std::to_string(i) + "\n";
  write_text(dir.path() + "/font.map", text.c_str());
  Kxgl_Font_Map* map = kxgl_font_map_read((dir.path() + "/font.map").c_str());
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->count, 100000);
  EXPECT_STREQ(map->pairs[0].name, "font0");
  EXPECT_STREQ(map->pairs[99999].alias, "map99999");
  // The lookup reaches a pair past 65536 entries, so every line must be stored in order.
  EXPECT_STREQ(map->lookup(map, "font65536"), "map65536");
  map->destroy(map);
}

TEST(FontMap, WhatIsNotARegularFileIsNamedAndTakenAsMissing) {
  temp_dir_for_tests dir("font_map_special");
  const std::string zero = dir.path() + "/zero.map", pipe = dir.path() + "/pipe.map";
  // A symlink to /dev/zero and a FIFO are not regular files. Each one must be refused with an
  // error that names the path instead of being read.
  ASSERT_EQ(symlink("/dev/zero", zero.c_str()), 0);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& path : {zero, pipe}) {
    msg_capture errors(msg_error_hook);
    EXPECT_EQ(kxgl_font_map_read(path.c_str()), nullptr);
    EXPECT_NE(errors.text().find(path + " cannot be read (it is"), std::string::npos) << errors.text();
  }
}

// ---- The built-in default font ------------------------------------------

TEST(DefaultFont, TellingRowsAndBitmapBounds) {
  struct row {
    int code;
    Kxgl_Char_Metric box;  // bitmap offset not compared
  };
  // The rows compare width, height, x offset, y offset and advance. For example, 'g' has a y
  // offset of -5, which reaches below the baseline.
  const row rows[] = {
      {0, {0, 0, 0, 0, 0, 13}},   {32, {0, 0, 0, 0, 0, 13}},  {1, {0, 11, 13, 0, 0, 13}},
      {33, {0, 2, 11, 2, 0, 6}},  {35, {0, 11, 16, 0, 0, 18}}, {45, {0, 9, 2, 0, 8, 18}},
      {'A', {0, 11, 17, 0, 0, 13}}, {'I', {0, 6, 17, 0, 0, 8}},  {'_', {0, 13, 2, 0, 0, 13}},
      {'a', {0, 8, 10, 0, 0, 10}}, {'g', {0, 8, 15, 0, -5, 10}}, {'i', {0, 2, 13, 0, 0, 4}},
      {'~', {0, 0, 0, 0, 0, 13}},
  };
  for (const row& r : rows) {
    const Kxgl_Char_Metric& m = kxgl_default_font_records[r.code];
    EXPECT_EQ(m.width, r.box.width) << r.code;
    EXPECT_EQ(m.height, r.box.height) << r.code;
    EXPECT_EQ(m.x_offset, r.box.x_offset) << r.code;
    EXPECT_EQ(m.y_offset, r.box.y_offset) << r.code;
    EXPECT_EQ(m.advance, r.box.advance) << r.code;
  }
  int32_t words = 0;
  for (const Kxgl_Char_Metric& m : kxgl_default_font_records) {
    // A bitmap takes its height times the words per row. 'A', 11 wide and 17 high, takes 17 words;
    // a width of 17 would need 2 words per row.
    int32_t size = m.width && m.height ? m.height * kxgl_glyph_row_words(m.width) : 0;
    EXPECT_LE(m.bitmap_offset + size, KXGL_DEFAULT_FONT_WORDS);
    words += size;
  }
  // The bitmaps fill the word table exactly, with no gap and no overlap at the end.
  EXPECT_EQ(words, KXGL_DEFAULT_FONT_WORDS);
  // "g" has ink in its bottom row, 5 pixels below the baseline.
  EXPECT_NE(kxgl_default_font_words[kxgl_default_font_records['g'].bitmap_offset], 0);
}

}  // namespace
