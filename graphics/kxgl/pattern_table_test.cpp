/*
 * Exercises the pattern table through its function-pointer entries: line styles split into runs,
 * groups and run bytes; fill patterns defined as stipples, indexed images or caller-owned RGBA
 * images; and reading and editing RGBA images by channel or in HSV. Each test gets its own table
 * from the Table holder. The Image fixture defines a 64 x 4 RGBA pattern over its own pixel
 * vector, so every edit made through the table shows up in that vector. Failure paths capture the
 * error hook and look for the pattern id or the word "empty" in the message.
 */
#include "graphics/kxgl/pattern_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/kxgl/colormap.h"
#include "graphics/kxgl/surface.h"
#include "graphics/kxgl/kxgl_test_support.h"

namespace {


// Holds one reference to a fresh table for the test's lifetime; the entries are reached through
// operator-> but still take the table itself first, hence table.t.
struct Table {
  Kxgl_Pattern_Table* t = kxgl_pattern_table_new();
  Table() { kxgl_ref(t); }
  ~Table() { kxgl_unref(t); }
  Kxgl_Pattern_Table* operator->() const { return t; }
};

// Copies only run_count entries, so a style with no runs compares equal to an empty vector.
std::vector<uint32_t> runs_of(const Kxgl_Line_Style* s) { return {s->runs, s->runs + s->run_count}; }
// Pairs of first and last set bit, read up to group_count.
std::vector<std::pair<uint32_t, uint32_t>> groups_of(const Kxgl_Line_Style* s) {
  std::vector<std::pair<uint32_t, uint32_t>> g;
  for (uint32_t i = 0; i < s->group_count; i++) g.push_back({s->groups[i][0], s->groups[i][1]});
  return g;
}

// The expected runs start at the first set bit and wrap. For 0x7FFE, bit 0 is off and bits 1 to 14
// are on, giving {14, 2}: the off run is bit 15 plus the wrapped bit 0. For 0x8001, bit 0 is on,
// giving {1, 14, 1}. 0xFFFF is solid with no runs, and 0x0000 is patterned with no runs.
TEST(KxglPatternTable, LineStylesKeepRunsGroupsAndBytes) {
  struct {
    uint16_t bits;
    uint32_t kind;
    std::vector<uint32_t> runs;
    // An empty list means the groups are not checked for that case; 0xAAAA is checked separately
    // below.
    std::vector<std::pair<uint32_t, uint32_t>> groups;
  } const cases[] = {
      {0xFFFF, KXGL_LINE_SOLID, {}, {{0, 15}}},
      {0x00FF, KXGL_LINE_PATTERNED, {8, 8}, {{0, 7}}},
      {0xF0F0, KXGL_LINE_PATTERNED, {4, 4, 4, 4}, {{4, 7}, {12, 15}}},
      {0x0006, KXGL_LINE_PATTERNED, {2, 14}, {{1, 2}}},
      {0x8001, KXGL_LINE_PATTERNED, {1, 14, 1}, {{0, 0}, {15, 15}}},
      {0x7FFE, KXGL_LINE_PATTERNED, {14, 2}, {{1, 14}}},
      {0xAAAA, KXGL_LINE_PATTERNED, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}, {}},
      {0x0000, KXGL_LINE_PATTERNED, {}, {}},
  };
  Table table;
  // Ids count up from 1, so the seventh case, 0xAAAA, lands on id 7.
  int32_t id = 1;
  for (const auto& c : cases) {
    table->define_line_style(table.t, id, c.bits);
    const Kxgl_Line_Style* s = table->line_style(table.t, id);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, c.kind) << std::hex << c.bits;
    EXPECT_EQ(runs_of(s), c.runs) << std::hex << c.bits;
    if (!c.groups.empty()) {
      EXPECT_EQ(groups_of(s), c.groups) << std::hex << c.bits;
    }
    // run_bytes holds one byte per run, with the same values as runs.
    EXPECT_EQ(s->run_byte_count, c.runs.size());
    for (size_t i = 0; i < c.runs.size(); i++) EXPECT_EQ(s->run_bytes[i], c.runs[i]);
    id++;
  }
  // Eight one-bit groups fill all eight slots of groups.
  EXPECT_EQ(groups_of(table->line_style(table.t, 7)).size(), 8u);  // 0xAAAA
}

// Id 0 exists from the start as the solid style and cannot be redefined, and a negative id is
// never stored. Redefining an id reuses its record, so an earlier pointer sees the new runs.
TEST(KxglPatternTable, LineStyleIdsAndRedefinition) {
  Table table;
  const Kxgl_Line_Style* solid = table->line_style(table.t, 0);
  ASSERT_NE(solid, nullptr);
  EXPECT_EQ(solid->bits, 0xFFFF);
  table->define_line_style(table.t, 0, 0x00FF);  // id 0 stays solid
  table->define_line_style(table.t, -4, 0x00FF);
  EXPECT_EQ(solid->bits, 0xFFFF);
  EXPECT_EQ(table->line_style(table.t, -4), nullptr);
  table->define_line_style(table.t, 13, 0x00FF);
  Kxgl_Line_Style* first = table->line_style(table.t, 13);
  table->define_line_style(table.t, 13, 0x00FF);
  EXPECT_EQ(table->line_style(table.t, 13), first);
  table->define_line_style(table.t, 13, 0x0F0F);  // the same record, new bits
  EXPECT_EQ(table->line_style(table.t, 13), first);
  EXPECT_EQ(runs_of(first), (std::vector<uint32_t>{4, 4, 4, 4}));
  table->define_line_style(table.t, 3, 0x0001);  // same chain as 13
  EXPECT_EQ(table->line_style(table.t, 13), first);
  // Id 23 was never defined, so looking it up finds nothing even though other ids are stored.
  EXPECT_EQ(table->line_style(table.t, 23), nullptr);
}

// A 16 x 16 stipple is stored as 32 x 32. Each row word appears twice across the row, and rows 16
// to 31 repeat rows 0 to 15. For example, row 0, which is 0x0001, fills words 0, 1, 32 and 33.
TEST(KxglPatternTable, StipplesAreAlways32By32) {
  Table table;
  uint16_t rows16[16] = {0x0001, 0x8000};
  ASSERT_TRUE(table->define_pattern(table.t, 4, 16, 16, KXGL_PATTERN_STIPPLE, rows16, nullptr));
  Kxgl_Pattern* p = table->fill_pattern(table.t, 4);
  EXPECT_EQ(p->width, 32);
  EXPECT_EQ(p->kind, KXGL_PATTERN_STIPPLE);
  EXPECT_EQ(p->stipple, 1);
  EXPECT_EQ(p->owns_data, 1);
  auto* out = static_cast<uint16_t*>(p->data);
  EXPECT_EQ(out[0], 0x0001);
  EXPECT_EQ(out[1], 0x0001);
  EXPECT_EQ(out[32], 0x0001);  // row 16
  EXPECT_EQ(out[33], 0x0001);
  EXPECT_EQ(out[34], 0x8000);  // row 17
  uint16_t rows32[64];
  for (int i = 0; i < 64; i++) rows32[i] = static_cast<uint16_t>(i);
  ASSERT_TRUE(table->define_pattern(table.t, 4, 32, 32, KXGL_PATTERN_STIPPLE, rows32, nullptr));
  // A 32 x 32 definition of 64 words is kept as given, so word 63 stays 63.
  EXPECT_EQ(static_cast<uint16_t*>(table->fill_pattern(table.t, 4)->data)[63], 63);
}

// Each case must fail and leave record 6 as an empty solid pattern. Stipples are rejected at 8 x 8
// and 16 x 32. Zero or negative sizes are rejected, as is 2^20 by 2^20, whose pixel count
// overflows 32 bits, and so is the unknown kind 99.
TEST(KxglPatternTable, BadPatternSizesAreReportedAndLeaveASolidRecord) {
  Table table;
  uint16_t rows[64] = {};
  uint8_t pixels[4] = {};
  struct {
    int32_t width, height;
    uint32_t kind;
    const void* data;
  } const cases[] = {
      {8, 8, KXGL_PATTERN_STIPPLE, rows},     {16, 32, KXGL_PATTERN_STIPPLE, rows},
      {0, 4, KXGL_PATTERN_RGBA, pixels},      {4, 0, KXGL_PATTERN_RGBA, pixels},
      {-2, 2, KXGL_PATTERN_INDEXED, pixels},  {1 << 20, 1 << 20, KXGL_PATTERN_INDEXED, pixels},
      {2, 2, 99, pixels},
  };
  // A real map is passed so that the indexed cases fail only on their size.
  Kxgl_Colormap* map = kxgl_colormap_new(2, nullptr);
  kxgl_ref(map);
  for (const auto& c : cases) {
    msg_capture errors(msg_error_hook);
    EXPECT_FALSE(table->define_pattern(table.t, 6, c.width, c.height, c.kind, c.data, map)) << c.width;
    EXPECT_NE(errors.text().find("pattern 6"), std::string::npos) << c.width;
    Kxgl_Pattern* p = table->fill_pattern(table.t, 6);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->kind, KXGL_PATTERN_SOLID);
    EXPECT_EQ(p->width, 0);
    EXPECT_EQ(p->data, nullptr);
  }
  kxgl_unref(map);
  // Pattern id 0 is refused like a bad size.
  EXPECT_FALSE(table->define_pattern(table.t, 0, 16, 16, KXGL_PATTERN_STIPPLE, rows, nullptr));
}

TEST(KxglPatternTable, IndexedImagesTakeTheirColoursFromTheMap) {
  Table table;
  Kxgl_Colormap* map = kxgl_colormap_new(3, nullptr);
  kxgl_ref(map);
  map->set_entry(map, 0, 10, 20, 30);
  map->set_entry(map, 1, 40, 50, 60);
  map->set_entry(map, 2, 70, 80, 90);
  // A 3 x 2 image: row 0 has indices 1, 0, 2 and row 1 has 1, 1, 7. Index 7 is past the map's
  // three entries.
  const uint8_t pixels[6] = {1, 0, 2, 1, 1, 7};
  ASSERT_TRUE(table->define_pattern(table.t, 8, 3, 2, KXGL_PATTERN_INDEXED, pixels, map));
  Kxgl_Pattern* p = table->fill_pattern(table.t, 8);
  EXPECT_EQ(p->kind, KXGL_PATTERN_RGBA);
  EXPECT_EQ(p->texture, 1);
  EXPECT_EQ(p->owns_data, 1);
  auto* rgba = static_cast<uint8_t*>(p->data);
  // Pixel 0 takes entry 1 and pixel 1 takes entry 0, each with alpha 255.
  EXPECT_EQ(std::vector<uint8_t>(rgba, rgba + 8), (std::vector<uint8_t>{40, 50, 60, 255, 10, 20, 30, 255}));
  EXPECT_EQ(std::vector<uint8_t>(rgba + 20, rgba + 24), (std::vector<uint8_t>{0, 0, 0, 255}));  // no entry 7
  // With the map's transparency the first pixel's index is see-through.
  map->transparent = 1;
  ASSERT_TRUE(table->define_pattern(table.t, 8, 3, 2, KXGL_PATTERN_INDEXED, pixels, map));
  rgba = static_cast<uint8_t*>(table->fill_pattern(table.t, 8)->data);
  // Pixels 0, 3 and 4, which hold index 1, get alpha 0; all other pixels stay opaque.
  for (int i = 0; i < 6; i++) EXPECT_EQ(rgba[4 * i + 3], pixels[i] == 1 ? 0 : 255) << i;
  kxgl_unref(map);
}

TEST(KxglPatternTable, TexturesKeepTheCallersPixels) {
  Table table;
  uint32_t pixels[4] = {1, 2, 3, 4};
  ASSERT_TRUE(table->define_pattern(table.t, 9, 2, 2, KXGL_PATTERN_RGBA, pixels, nullptr));
  Kxgl_Pattern* p = table->fill_pattern(table.t, 9);
  // An RGBA definition points at the caller's array without copying it, so the caller keeps
  // ownership.
  EXPECT_EQ(p->data, pixels);
  EXPECT_EQ(p->owns_data, 0);
  kxgl_delete_pattern_data(table.t, 9);
  EXPECT_EQ(table->fill_pattern(table.t, 9), p);  // the record stays
  EXPECT_EQ(p->data, nullptr);
  // Deleting the data keeps the record and its size.
  EXPECT_EQ(p->width, 2);
}

class Image : public ::testing::Test {
 protected:
  Table table;
  // Pixel i holds the value i, so the value read at row r, column c is r * 64 + c.
  std::vector<uint32_t> pixels;
  void SetUp() override {
    pixels.resize(64 * 4);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = static_cast<uint32_t>(i);
    ASSERT_TRUE(table->define_pattern(table.t, 11, 64, 4, KXGL_PATTERN_RGBA, pixels.data(), nullptr));
  }
};

// Worked cases: (62, 3) asking 10 x 10 is cut to 2 columns of row 3, so first is 254. Width
// INT32_MAX from x 10 reads 64 - 10 = 54. A negative height from row 2 reads rows 2 and 3, and
// first is 128. Unread entries keep 0xDEAD.
TEST_F(Image, ReadRgbaClampsTheRegionWithoutWrapping) {
  std::vector<uint32_t> out(300, 0xDEAD);
  struct {
    int32_t x, y, width, height, read;
    uint32_t first;
  } const cases[] = {
      {0, 0, 2, 2, 4, 0},
      {62, 3, 10, 10, 2, 3 * 64 + 62},
      {100, 0, 5, 1, 0, 0xDEAD},
      {0, 9, 5, 1, 0, 0xDEAD},
      {10, 0, INT32_MAX, 1, 54, 10},   // x + width wraps an unsigned word
      {-5, 0, 10, 1, 0, 0xDEAD},       // negative x is far beyond the edge
      {0, 2, 1, -1, 2, 128},           // a negative height reaches the bottom
  };
  for (const auto& c : cases) {
    std::fill(out.begin(), out.end(), 0xDEAD);
    EXPECT_EQ(table->read_rgba(table.t, 11, c.x, c.y, c.width, c.height, out.data()), c.read) << c.x << "," << c.y;
    EXPECT_EQ(out[0], c.first) << c.x << "," << c.y;
  }
  // An unknown id reads nothing, and so does a null output buffer. read_hsv returns -1 for an
  // unknown id.
  EXPECT_EQ(table->read_rgba(table.t, 12, 0, 0, 1, 1, out.data()), 0);
  EXPECT_EQ(table->read_rgba(table.t, 11, 0, 0, 1, 1, nullptr), 0);
  EXPECT_EQ(table->read_hsv(table.t, 12, 0, 0, 1, 1, nullptr), -1);
}

TEST_F(Image, ModifyRgbaCombinesTheChosenChannels) {
  const uint32_t source = 0xFF0000FF;
  pixels[0] = 0x11223344;
  ASSERT_EQ(table->modify_rgba(table.t, 11, 0, 0, 1, 1, &source, 1, 1, KXGL_CHANNEL_RED | KXGL_CHANNEL_ALPHA,
                               KXGL_RGBA_REPLACE),
            0);
  // Red is the low byte and alpha the high byte: 0x44 and 0x11 become 0xFF, while green and blue
  // keep 0x33 and 0x22.
  EXPECT_EQ(pixels[0], 0xFF2233FFu);
  struct {
    uint8_t operation;
    uint32_t before, after;
  } const cases[] = {
      {KXGL_RGBA_OR, 0x00000001, 0x000000FF},
      {KXGL_RGBA_XOR, 0x000000F0, 0x0000000F},
      {KXGL_RGBA_AND, 0x1234560F, 0x1234560F},
  };
  // Only the low byte is combined with the source's 0xFF: 0x01 OR gives 0xFF, 0xF0 XOR gives 0x0F,
  // and 0x0F AND keeps 0x0F.
  for (const auto& c : cases) {
    pixels[1] = c.before;
    ASSERT_EQ(table->modify_rgba(table.t, 11, 1, 0, 1, 1, &source, 1, 1, KXGL_CHANNEL_RED, c.operation), 0);
    EXPECT_EQ(pixels[1], c.after) << int(c.operation);
  }
  pixels[2] = 0x12345678;
  // Operation 9 is not an RGBA operation: the call returns -1 and the pixel is left as it was.
  EXPECT_EQ(table->modify_rgba(table.t, 11, 2, 0, 1, 1, &source, 1, 1, KXGL_CHANNEL_RED, 9), -1);
  EXPECT_EQ(pixels[2], 0x12345678u);
}

TEST_F(Image, ModifyTilesTheSource) {
  const uint32_t source[4] = {0xA, 0xB, 0xC, 0xD};  // 2 x 2
  ASSERT_EQ(table->modify_rgba(table.t, 11, 1, 1, 3, 2, source, 2, 2, KXGL_CHANNEL_RED, KXGL_RGBA_REPLACE), 0);
  // Rows tile from the image's own row number, columns from x.
  EXPECT_EQ(pixels[64 + 1] & 0xFF, 0xCu);
  EXPECT_EQ(pixels[64 + 2] & 0xFF, 0xDu);
  EXPECT_EQ(pixels[64 + 3] & 0xFF, 0xCu);
  EXPECT_EQ(pixels[128 + 1] & 0xFF, 0xAu);
}

TEST_F(Image, AnEmptySourceIsReportedAndChangesNothing) {
  const uint32_t source = 1;
  const float hsv[3] = {0, 0, 0};
  std::vector<uint32_t> before = pixels;
  // A zero or negative source width or height is rejected by both modify entries before any pixel
  // is touched.
  for (auto [w, h] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-3, 2}}) {
    msg_capture errors(msg_error_hook);
    EXPECT_EQ(table->modify_rgba(table.t, 11, 0, 0, 4, 4, &source, w, h, KXGL_CHANNEL_RED, KXGL_RGBA_OR), -1);
    EXPECT_EQ(table->modify_hsv(table.t, 11, 0, 0, 4, 4, hsv, w, h, KXGL_CHANNEL_HUE, KXGL_HSV_ADD), -1);
    EXPECT_NE(errors.text().find("empty"), std::string::npos);
  }
  EXPECT_EQ(pixels, before);
}

TEST_F(Image, HsvReadAndModify) {
  // Byte order is red, green, blue, alpha from the low byte, so this pixel is pure blue: hue 240,
  // saturation 1, value 1.
  pixels[0] = 0x80FF0000;  // blue, alpha 0x80
  float out[3];
  ASSERT_EQ(table->read_hsv(table.t, 11, 0, 0, 1, 1, out), 3);
  EXPECT_FLOAT_EQ(out[0], 240.0f);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  EXPECT_FLOAT_EQ(out[2], 1.0f);
  const float half_value[3] = {0.0f, 0.0f, 0.5f};
  ASSERT_EQ(table->modify_hsv(table.t, 11, 0, 0, 1, 1, half_value, 1, 1, KXGL_CHANNEL_VALUE, KXGL_HSV_MULTIPLY), 0);
  // Value times 0.5 turns blue 0xFF into 0x7F; alpha is kept.
  EXPECT_EQ(pixels[0], 0x807F0000u);
  const float red_hue[3] = {0.0f, 0.0f, 0.0f};
  ASSERT_EQ(table->modify_hsv(table.t, 11, 0, 0, 1, 1, red_hue, 1, 1, KXGL_CHANNEL_HUE, KXGL_HSV_REPLACE), 0);
  // Replacing the hue with 0 moves the 0x7F into the red byte.
  EXPECT_EQ(pixels[0], 0x8000007Fu);
  // 4 is not an HSV operation.
  EXPECT_EQ(table->modify_hsv(table.t, 11, 0, 0, 1, 1, red_hue, 1, 1, KXGL_CHANNEL_HUE, 4), -1);
}

TEST_F(Image, ChangingTheDataDropsTheBackEndsCachedSurface) {
  Kxgl_Pattern* p = table->fill_pattern(table.t, 11);
  Kxgl_Surface* cached = kxgl_surface_new(sizeof(Kxgl_Surface), nullptr, nullptr, KXGL_SURFACE_PATTERN, 0, 0, 64, 4, 0, 0);
  // Attaches a surface to the record the way a back-end's cache would hold it.
  kxgl_assign(p->cached_surface, cached);
  const uint32_t source = 0;
  table->modify_rgba(table.t, 11, 0, 0, 1, 1, &source, 1, 1, KXGL_CHANNEL_RED, KXGL_RGBA_OR);
  EXPECT_EQ(p->cached_surface, nullptr);  // released: ASan checks it is freed
}

}  // namespace
