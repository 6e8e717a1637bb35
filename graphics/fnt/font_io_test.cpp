/*
 * Tests the library's font file readers and writers by building fonts in memory (sample_font,
 * sample_glyphs) or as hand-made byte images (raw_stroke), writing them to a per-test temporary
 * directory and reading them back. Stroke glyph chains are compared as text from dump_chain,
 * because the reader returns fresh records rather than the writer's pointers. Failing reads are
 * checked through the process-wide error code, which success never clears. Tests that write the
 * other byte order switch back right after writing, and TearDown switches back again in case an
 * assertion ends the test early.
 */
#include "graphics/fnt/font_io.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/file_bytes_test_support.h"
#include "support/osi/temp_dir_test_support.h"

namespace {

// ---- A small stroke font in memory -------------------------------------

struct sample_font {
  // The records below point at sibling members, so a copy of sample_font would still point into
  // the original object.
  Glyph_Point move{1, 2}, line1{3, 4}, line2{5, 6};
  // Four floats laid out as the two points of a GLYPH_SEGMENT payload; dump_chain reads them as
  // four floats.
  float segment[4] = {0, 0, 7, 8};
  Glyph_Point poly_points[3] = {{0, 0}, {4, 0}, {4, 4}};
  Glyph_Point_List poly{3, poly_points};
  // 'A': move, line, line; 'B': polyline then the same segment record as the
  // default glyph (a shared tail); default glyph: one segment.
  Glyph_Record a3{GLYPH_LINE, &line2, nullptr};
  Glyph_Record a2{GLYPH_LINE, &line1, &a3};
  Glyph_Record a1{GLYPH_MOVE, &move, &a2};
  Glyph_Record seg{GLYPH_SEGMENT, segment, nullptr};
  // b1 continues into seg, the same record the default glyph and most characters use, so the
  // writer meets this shared tail many times.
  Glyph_Record b1{GLYPH_POLYGON, &poly, &seg};
  Glyph_Record nothing{GLYPH_NOTHING, nullptr, nullptr};
  Font_Stroke_Index index{};
  Font_Descriptor descriptor{};

  explicit sample_font(uint32_t kind) {
    index.default_glyph = &seg;
    // Every code starts on the shared default glyph; only 'A', 'B' and ' ' are then given their
    // own chains.
    for (auto& g : index.glyphs) g = &seg;
    index.glyphs['A'] = &a1;
    index.glyphs['B'] = &b1;
    index.glyphs[' '] = &nothing;
    // Fields in order: word 7, width 10, height 12, x_offset 2, y_offset -3, advance 9. The metric
    // round trip checks word and y_offset.
    index.metrics['A'] = {7, 10, 12, 2, -3, 9};
    index.metrics[' '] = {0, 0, 0, 0, 0, 11};
    // In field order: kind, char_count 256, height 20, width 10, x_offset 1, y_offset 2,
    // horizontal_gap 3, line_gap 4, pitch 13, then the three reserved fields and the index.
    descriptor = {kind, 256, 20, 10, 1, 2, 3, 4, 13, 0x1234, 0x5678, 0x9abcdef0, &index};
  }
};

// Renders a chain as "[kind values...]" per record, for example "[3 0 0 7 8]" for the sample
// segment. Kinds 1 and 2 print one point, kind 3 two points, kinds 4 to 6 their point list, and
// any other kind prints only its number.
std::string dump_chain(const Glyph_Record* r) {
  std::string out;
  int guard = 0;
  // The guard stops after 100 records so that a looping chain cannot hang a test.
  for (; r && guard < 100; r = r->next, guard++) {
    char buf[128];
    snprintf(buf, sizeof buf, "[%u", r->kind);
    out += buf;
    if (r->kind >= GLYPH_MOVE && r->kind <= GLYPH_SEGMENT) {
      auto* f = static_cast<const float*>(r->data);
      for (int i = 0; i < (r->kind == GLYPH_SEGMENT ? 4 : 2); i++) {
        snprintf(buf, sizeof buf, " %g", f[i]);
        out += buf;
      }
    } else if (r->kind >= GLYPH_OUTLINE && r->kind <= GLYPH_POLYLINE) {
      auto* list = static_cast<const Glyph_Point_List*>(r->data);
      for (uint32_t i = 0; i < list->count; i++) {
        snprintf(buf, sizeof buf, " (%g,%g)", list->points[i].x, list->points[i].y);
        out += buf;
      }
    }
    out += "]";
  }
  return out;
}

using os_test::file_bytes;

// An empty vector makes an empty file, which the truncation test uses for a cut at 0 bytes.
void put_file(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = fopen(path.c_str(), "wb");
  // ASSERT in a void helper only returns from the helper; the calling test goes on.
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}

// Reads in machine order through memcpy, so it works at any alignment; callers swap the value
// themselves for swapped files.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
  uint32_t v;
  memcpy(&v, b.data() + at, 4);
  return v;
}

// Grows the vector when writing past its end, which lets raw_stroke::data append by writing at
// size().
void set_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 4) b.resize(at + 4);
  memcpy(b.data() + at, &v, 4);
}

class FontIo : public ::testing::Test {
 protected:
  temp_dir_for_tests dir{"font_io"};
  std::string path(const char* name) { return dir.path() + "/" + name; }
  void TearDown() override { font_io_write_swapped_for_tests(false); }
};

// data_offset is the word expected at file offset 128: 1280 for plain stroke files and 7424 for
// files with metrics, where the difference of 6144 is 256 Char_Metric_Records of 24 bytes each.
struct stroke_case {
  uint32_t kind;
  uint32_t magic;
  uint32_t data_offset;
  bool swapped;
};

TEST_F(FontIo, StrokeFilesRoundTripInBothByteOrders) {
  const stroke_case cases[] = {
      {0, FONT_MAGIC_STROKE, 1280, false},
      {0, FONT_MAGIC_STROKE, 1280, true},
      {6, FONT_MAGIC_STROKE_METRIC, 7424, false},
      {6, FONT_MAGIC_STROKE_METRIC, 7424, true},
  };
  for (const stroke_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " swapped " << c.swapped);
    sample_font font(c.kind);
    std::string file = path("stroke.fnt");
    // Swapping is switched off again straight after writing, so the probe and reader run in the
    // usual mode.
    font_io_write_swapped_for_tests(c.swapped);
    ASSERT_EQ(font_io_write(file.c_str(), &font.descriptor), 0);
    font_io_write_swapped_for_tests(false);

    std::vector<uint8_t> raw = file_bytes(file);
    uint32_t magic = u32_at(raw, 0);
    // The raw magic reads in machine order, so a file written in the other byte order must be
    // swapped back before comparing.
    EXPECT_EQ(c.swapped ? font_io_swap_u32(magic) : magic, c.magic);
    uint32_t data_offset = u32_at(raw, 128);
    EXPECT_EQ(c.swapped ? font_io_swap_u32(data_offset) : data_offset, c.data_offset);
    // The probe reports the magic in machine order whichever order the file was written in.
    EXPECT_EQ(font_io_probe(file.c_str()), int32_t(c.magic));

    Font_Descriptor back{};
    int result = c.magic == FONT_MAGIC_STROKE ? font_io_read_stroke_file(file.c_str(), &back)
                                              : font_io_read_stroke_metric_file(file.c_str(), &back);
    ASSERT_EQ(result, 0) << io_error_text();
    EXPECT_EQ(back.kind, c.kind);
    EXPECT_EQ(back.height, 20);
    EXPECT_EQ(back.line_gap, 4);
    EXPECT_EQ(back.pitch, 13);
    EXPECT_EQ(back.reserved_36, 0x1234);
    EXPECT_EQ(back.reserved_38, 0x5678);
    auto* index = static_cast<Font_Stroke_Index*>(back.index);
    for (int code = 0; code < 256; code++)
      ASSERT_EQ(dump_chain(index->glyphs[code]), dump_chain(font.index.glyphs[code])) << "code " << code;
    // The shared segment tail still reads back as one segment after passing through the file.
    EXPECT_EQ(dump_chain(index->default_glyph), "[3 0 0 7 8]");
    EXPECT_EQ(dump_chain(index->glyphs['B']), "[5 (0,0) (4,0) (4,4)][3 0 0 7 8]");
    if (c.magic == FONT_MAGIC_STROKE_METRIC) {
      EXPECT_EQ(index->metrics['A'].word, 7u);
      EXPECT_EQ(index->metrics['A'].y_offset, -3);
      EXPECT_EQ(index->metrics[' '].advance, 11);
    }
    // keep_glyphs false frees the glyph records together with the index.
    font_io_release(&back, c.magic, false, nullptr);
  }
}

TEST_F(FontIo, HeaderCarriesUserAndTime) {
  sample_font font(0);
  std::string file = path("stroke.fnt");
  ASSERT_EQ(font_io_write(file.c_str(), &font.descriptor), 0);
  std::vector<uint8_t> raw = file_bytes(file);
  ASSERT_GE(raw.size(), 116u);
  // Offset 4 holds the version and offset 8 the integer flag (see raw_stroke); this file is in
  // machine order, so no swap is needed.
  EXPECT_EQ(u32_at(raw, 4), 2u);
  EXPECT_EQ(u32_at(raw, 8), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&raw[36])), osi_get_user_name());
  // The byte at 51 ends the 16-byte user-name field, so it must be zero even for a long name.
  EXPECT_EQ(raw[36 + 15], 0);
  // A time word above a fixed floor shows that the writer filled in the current time.
  EXPECT_GT(u32_at(raw, 28), 1600000000u);
  // Offset 112 holds 128, where the index begins.
  EXPECT_EQ(u32_at(raw, 112), 128u);
}

TEST_F(FontIo, ChainIsWrittenTailFirst) {
  sample_font font(0);
  Font_Stroke_Index index{};
  index.glyphs['A'] = &font.a1;  // only one glyph: move, line, line
  font.descriptor.index = &index;
  std::string file = path("chain.fnt");
  // Glyph offsets in the file count from the data start, so the index entries are compared with
  // positions relative to 1280.
  ASSERT_EQ(font_io_write_stroke_file(file.c_str(), &font.descriptor), 0);
  std::vector<uint8_t> raw = file_bytes(file);
  const size_t data = 1280;
  // Last line: payload (8 bytes) then its record.
  EXPECT_EQ(u32_at(raw, data + 8), uint32_t(GLYPH_LINE));
  EXPECT_EQ(u32_at(raw, data + 12), 0u);
  EXPECT_EQ(u32_at(raw, data + 16), 0xFFFFFFFFu);
  // 128 + 12 + 4 * 'A' = 400, the index entry for 'A'.
  uint32_t head = u32_at(raw, 128 + 12 + 4 * 'A');
  // The data size word sits at 132, so the head record is the final 12 bytes of the data.
  EXPECT_EQ(head, u32_at(raw, 128 + 4) - 12);  // the move record is the last thing written
  EXPECT_EQ(u32_at(raw, data + head), uint32_t(GLYPH_MOVE));
  EXPECT_EQ(u32_at(raw, 128 + 8), 0xFFFFFFFFu);  // no default glyph
  EXPECT_EQ(u32_at(raw, 128 + 12 + 4 * 'B'), 0xFFFFFFFFu);
}

// A hand-made stroke file: header, index at 128, glyph data at 1280.
struct raw_stroke {
  std::vector<uint8_t> bytes;
  // Layout used here: data offset at 128, data size at 132, default glyph at 136, and the entry
  // for each code at 140 + 4 * code.
  explicit raw_stroke(uint32_t version = 2, uint32_t integer_flag = 0) {
    bytes.resize(1280);
    set_u32(bytes, 0, FONT_MAGIC_STROKE);
    set_u32(bytes, 4, version);
    set_u32(bytes, 8, integer_flag);
    set_u32(bytes, 112, 128);
    set_u32(bytes, 128, 1280);
    int codes = version == 1 ? 128 : 256;
    // Fills the default entry plus one entry per code with 0xFFFFFFFF, the "no glyph" value: 129
    // words for version 1 and 257 for version 2.
    for (int i = 0; i < codes + 1; i++) set_u32(bytes, 136 + 4 * i, 0xFFFFFFFFu);
  }
  void glyph(int code, uint32_t offset) { set_u32(bytes, 140 + 4 * code, offset); }
  void default_glyph(uint32_t offset) { set_u32(bytes, 136, offset); }
  // Data words from the data start on; the data size follows them.
  void data(const std::vector<uint32_t>& words) {
    // Cutting back to 1280 drops any earlier data while keeping the header and index, including
    // glyph entries set before this call.
    bytes.resize(1280);
    for (uint32_t w : words) set_u32(bytes, bytes.size(), w);
    set_u32(bytes, 132, uint32_t(4 * words.size()));
  }
};

TEST_F(FontIo, VersionOneFilesAreUpgraded) {
  for (uint32_t flag : {0u, 1u}) {
    SCOPED_TRACE(flag);
    raw_stroke f(1, flag);
    // Integer words, which flag 0 asks the reader to turn into floats and flag 1 leaves bit for
    // bit.
    set_u32(f.bytes, 76, 20);  // height
    set_u32(f.bytes, 80, 10);  // width
    // A move record at 0 with its point at 12; the default glyph is a segment.
    f.data({GLYPH_MOVE, 12, 0xFFFFFFFFu, 0x3f800000, 0x40000000, GLYPH_SEGMENT, 32, 0xFFFFFFFFu, 0, 0,
            0x3f800000, 0x3f800000});
    f.glyph('A', 0);
    f.default_glyph(20);
    put_file(path("v1.fnt"), f.bytes);
    Font_Descriptor d{};
    ASSERT_EQ(font_io_read_stroke_file(path("v1.fnt").c_str(), &d), 0) << io_error_text();
    if (flag == 0) {
      EXPECT_EQ(d.height, 20.0f);
      EXPECT_EQ(d.width, 10.0f);
    } else {
      uint32_t bits;
      memcpy(&bits, &d.height, 4);
      EXPECT_EQ(bits, 20u);
    }
    auto* index = static_cast<Font_Stroke_Index*>(d.index);
    EXPECT_EQ(dump_chain(index->glyphs['A']), "[1 1 2]");
    // 'B' is absent from the file, so it takes the segment default.
    EXPECT_EQ(dump_chain(index->glyphs['B']), "[3 0 0 1 1]");
    // Past the 128 entries of version 1 every character takes the default.
    EXPECT_EQ(index->glyphs[200], index->default_glyph);
    font_io_release(&d, FONT_MAGIC_STROKE, false, nullptr);
  }
}

TEST_F(FontIo, MissingGlyphWithoutDefaultHasNone) {
  raw_stroke f;
  // The default entry keeps 0xFFFFFFFF, so no character gets a fallback.
  f.data({GLYPH_MOVE, 12, 0xFFFFFFFFu, 0, 0});
  f.glyph('A', 0);
  put_file(path("s.fnt"), f.bytes);
  Font_Descriptor d{};
  ASSERT_EQ(font_io_read_stroke_file(path("s.fnt").c_str(), &d), 0);
  auto* index = static_cast<Font_Stroke_Index*>(d.index);
  EXPECT_EQ(index->glyphs['B'], nullptr);
  EXPECT_NE(index->glyphs['A'], nullptr);
  font_io_release(&d, FONT_MAGIC_STROKE, false, nullptr);
}

TEST_F(FontIo, DamagedStrokeFilesAreRefused) {
  struct damaged {
    const char* what;
    std::vector<uint32_t> data;
    uint32_t glyph_offset;
  };
  // Traces: a record whose next is 0 points back at itself; 0 leads to 12 and back to 0; offset 40
  // lies beyond a 12-byte data area; a record at 8 would end at 20, past 12 bytes; a segment
  // payload at 4 needs 16 bytes; 0x40000000 points of 8 bytes wrap to 0 in 32 bits; and a points
  // offset of 0xFFFFFFF8 plus 8 wraps to 0.
  const damaged cases[] = {
      {"record loops on itself", {GLYPH_NOTHING, 0, 0}, 0},
      {"two records loop", {GLYPH_NOTHING, 0, 12, GLYPH_NOTHING, 0, 0}, 0},
      {"record outside the data", {GLYPH_NOTHING, 0, 0xFFFFFFFFu}, 40},
      {"next record half outside", {GLYPH_NOTHING, 0, 8}, 0},
      {"payload outside the data", {GLYPH_SEGMENT, 4, 0xFFFFFFFFu}, 0},
      {"point count beyond the data", {GLYPH_POLYLINE, 12, 0xFFFFFFFFu, 0x40000000, 0}, 0},
      {"points offset beyond the data", {GLYPH_OUTLINE, 12, 0xFFFFFFFFu, 1, 0xFFFFFFF8u}, 0},
  };
  for (const damaged& c : cases) {
    SCOPED_TRACE(c.what);
    raw_stroke f;
    f.data(c.data);
    f.glyph('A', c.glyph_offset);
    put_file(path("bad.fnt"), f.bytes);
    Font_Descriptor d{};
    // Cleared first because success never clears the code, so the 6 checked below must come from
    // this read.
    font_io_set_error_for_tests(0);
    EXPECT_EQ(font_io_read_stroke_file(path("bad.fnt").c_str(), &d), 1);
    EXPECT_EQ(font_io_error_code(), 6);
    EXPECT_EQ(d.index, nullptr);
  }
}

TEST_F(FontIo, DataSizeBeyondTheFileIsRefusedWithoutAllocating) {
  raw_stroke f;
  f.data({GLYPH_NOTHING, 0, 0xFFFFFFFFu});
  // A data size far larger than the file itself.
  set_u32(f.bytes, 132, 0xFFFFFFF0u);
  put_file(path("big.fnt"), f.bytes);
  Font_Descriptor d{};
  EXPECT_EQ(font_io_read_stroke_file(path("big.fnt").c_str(), &d), 1);
  EXPECT_EQ(font_io_error_code(), 6);
}

TEST_F(FontIo, TruncatedFilesAreRefused) {
  for (uint32_t kind : {0u, 6u}) {
    sample_font font(kind);
    std::string file = path("full.fnt");
    ASSERT_EQ(font_io_write(file.c_str(), &font.descriptor), 0);
    std::vector<uint8_t> raw = file_bytes(file);
    // Cuts fall inside the magic, inside the header before the index-start word at 112, inside the
    // index, one byte short of the data (inside the metrics for kind 6), and one byte short of the
    // end.
    for (size_t cut : {size_t(0), size_t(3), size_t(115), size_t(500), size_t(1279), raw.size() - 1}) {
      SCOPED_TRACE(cut);
      put_file(path("cut.fnt"), std::vector<uint8_t>(raw.begin(), raw.begin() + long(cut)));
      Font_Descriptor d{};
      int result = kind == 6 ? font_io_read_stroke_metric_file(path("cut.fnt").c_str(), &d)
                             : font_io_read_stroke_file(path("cut.fnt").c_str(), &d);
      EXPECT_EQ(result, 1);
      EXPECT_EQ(font_io_error_code(), 6);
    }
  }
}

TEST_F(FontIo, WrongMagicAndMissingFiles) {
  put_file(path("text.txt"), std::vector<uint8_t>(200, 'x'));
  EXPECT_EQ(font_io_probe(path("text.txt").c_str()), -1);
  Font_Descriptor d{};
  EXPECT_EQ(font_io_read_glyph_file(path("text.txt").c_str(), &d), 1);
  EXPECT_EQ(font_io_error_code(), 7);
  EXPECT_STREQ(io_error_text(), "Magic number for the opened file is incorrect.");

  EXPECT_EQ(font_io_probe(path("absent").c_str()), -1);
  // The probe sets code 5 for a missing file even though it only returns -1.
  EXPECT_EQ(font_io_error_code(), 5);
  EXPECT_STREQ(io_error_text(), "Can not open the file.");

  // A stroke file is not a stroke file with metrics.
  sample_font font(0);
  ASSERT_EQ(font_io_write(path("plain.fnt").c_str(), &font.descriptor), 0);
  EXPECT_EQ(font_io_read_stroke_metric_file(path("plain.fnt").c_str(), &d), 1);
  EXPECT_EQ(font_io_error_code(), 7);

  // Opening the file for writing fails because the directory does not exist, which gives code 1.
  EXPECT_EQ(font_io_write(path("no/such/dir.fnt").c_str(), &font.descriptor), 1);
  EXPECT_EQ(font_io_error_code(), 1);

  font_io_set_error_for_tests(0);
  EXPECT_STREQ(io_error_text(), "");
  font_io_set_error_for_tests(14);
  EXPECT_STREQ(io_error_text(), "No more memory can be found.");
  font_io_set_error_for_tests(15);
  // Codes of 15 and above have no text at all, not an empty one.
  EXPECT_EQ(io_error_text(), nullptr);
}

TEST_F(FontIo, FixUpMeasuresTheInk) {
  // The ink spans x from -2 to 10 and y from -3 to 17, giving width 12 and height 20; the expected
  // offsets are the negated minima, 2 and 3.
  Glyph_Point a{-2, -3}, b{10, 17};
  Glyph_Record second{GLYPH_LINE, &b, nullptr};
  Glyph_Record first{GLYPH_MOVE, &a, &second};
  Font_Stroke_Index index{};
  index.glyphs['x'] = &first;
  // Every metric is written as 0, so any nonzero value read back comes from the fix-up.
  Font_Descriptor d{0, 256, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, &index};
  ASSERT_EQ(font_io_write(path("fix.fnt").c_str(), &d), 0);

  setenv("FIX_TEXT_TERS", "1", 1);
  // The variable is looked up only once, so the cached result must be forgotten for the new
  // setting to take effect.
  font_io_reset_fix_up_for_tests();
  Font_Descriptor back{};
  int result = font_io_read_stroke_file(path("fix.fnt").c_str(), &back);
  unsetenv("FIX_TEXT_TERS");
  ASSERT_EQ(result, 0);
  EXPECT_EQ(back.width, 12);
  EXPECT_EQ(back.height, 20);
  EXPECT_EQ(back.x_offset, 2);
  EXPECT_EQ(back.y_offset, 3);
  EXPECT_EQ(back.horizontal_gap, 3);
  EXPECT_EQ(back.line_gap, 5);
  EXPECT_EQ(back.pitch, 15);
  font_io_release(&back, FONT_MAGIC_STROKE, false, nullptr);

  // Looked up once: unset now, but the reader remembers it was set.
  ASSERT_EQ(font_io_read_stroke_file(path("fix.fnt").c_str(), &back), 0);
  EXPECT_EQ(back.width, 12);
  font_io_release(&back, FONT_MAGIC_STROKE, false, nullptr);
  // After forgetting the lookup the variable is unset, so the width stays at the 0 that was
  // written.
  font_io_reset_fix_up_for_tests();
  ASSERT_EQ(font_io_read_stroke_file(path("fix.fnt").c_str(), &back), 0);
  EXPECT_EQ(back.width, 0);
  font_io_release(&back, FONT_MAGIC_STROKE, false, nullptr);
}

// ---- Glyph files -------------------------------------------------------

struct sample_glyphs {
  Font_Glyph_Block block{};
  Font_Descriptor descriptor{};
  sample_glyphs() {
    // 'A': 10 x 2 at offset 0; 'B': 17 x 1 (two words a row) at offset 2.
    block.word_count = 4;
    block.records['A'] = {0, 10, 2, 1, -2, 12};
    block.records['B'] = {2, 17, 1, 0, 0, 19};
    block.records[' '] = {0, 0, 0, 0, 0, 13};
    block.words[0] = 0xFFC0;
    block.words[1] = 0x8040;
    block.words[2] = 0xFFFF;
    block.words[3] = 0x8000;
    // char_count 128, height 23, width 13, both gaps 5 and pitch 18.
    descriptor = {0, 128, 23, 13, 0, 0, 5, 5, 18, 0, 0, 0, &block};
  }
};

TEST_F(FontIo, GlyphFilesRoundTripInBothByteOrders) {
  for (bool swapped : {false, true}) {
    SCOPED_TRACE(swapped);
    sample_glyphs sample;
    font_io_write_swapped_for_tests(swapped);
    ASSERT_EQ(font_io_write_glyph_file(path("g.fnt").c_str(), &sample.descriptor), 0);
    font_io_write_swapped_for_tests(false);
    EXPECT_EQ(font_io_probe(path("g.fnt").c_str()), int32_t(FONT_MAGIC_GLYPH));
    Font_Descriptor d{};
    ASSERT_EQ(font_io_read_glyph_file(path("g.fnt").c_str(), &d), 0) << io_error_text();
    auto* block = static_cast<Font_Glyph_Block*>(d.index);
    EXPECT_EQ(d.char_count, 128u);
    EXPECT_EQ(d.width, 13);
    EXPECT_EQ(block->word_count, 4u);
    // 8 bytes cover the 4 words in use.
    EXPECT_EQ(memcmp(block->words, sample.block.words, 8), 0);
    // Only the descriptor's 128 records are compared.
    EXPECT_EQ(memcmp(block->records, sample.block.records, 128 * sizeof(Kxgl_Char_Metric)), 0);
    EXPECT_EQ(block->records['A'].y_offset, -2);
    font_io_release(&d, FONT_MAGIC_GLYPH, false, nullptr);
  }
}

TEST_F(FontIo, DamagedGlyphFilesAreRefused) {
  struct damaged {
    const char* what;
    void (*spoil)(sample_glyphs&);
  };
  const damaged cases[] = {
      {"bitmap runs past the words", [](sample_glyphs& s) { s.block.records['B'].bitmap_offset = 3; }},
      {"offset beyond the words", [](sample_glyphs& s) { s.block.records['A'].bitmap_offset = 60000; }},
      {"rows beyond the words", [](sample_glyphs& s) { s.block.records['A'].height = 200; }},
  };
  for (const damaged& c : cases) {
    SCOPED_TRACE(c.what);
    sample_glyphs sample;
    c.spoil(sample);
    ASSERT_EQ(font_io_write_glyph_file(path("g.fnt").c_str(), &sample.descriptor), 0);
    Font_Descriptor d{};
    EXPECT_EQ(font_io_read_glyph_file(path("g.fnt").c_str(), &d), 1);
    EXPECT_EQ(font_io_error_code(), 6);
    EXPECT_EQ(d.index, nullptr);
  }

  sample_glyphs sample;
  ASSERT_EQ(font_io_write_glyph_file(path("g.fnt").c_str(), &sample.descriptor), 0);
  std::vector<uint8_t> raw = file_bytes(path("g.fnt"));
  struct counts {
    size_t at;
    uint32_t value;
  };
  // 257 is one more than FONT_CHAR_CODES and 16385 one more than FONT_GLYPH_MAX_WORDS; 0x7FFFFFFF
  // is far beyond both.
  for (counts c : {counts{72, 257}, counts{128, 16385}, counts{128, 0x7FFFFFFF}}) {
    std::vector<uint8_t> spoilt = raw;
    set_u32(spoilt, c.at, c.value);
    put_file(path("count.fnt"), spoilt);
    Font_Descriptor d{};
    EXPECT_EQ(font_io_read_glyph_file(path("count.fnt").c_str(), &d), 1) << c.at;
  }
  // Cuts fall inside the header, just past the word at 128, and one byte short of the end.
  for (size_t cut : {size_t(100), size_t(130), raw.size() - 1}) {
    put_file(path("cut.fnt"), std::vector<uint8_t>(raw.begin(), raw.begin() + long(cut)));
    Font_Descriptor d{};
    EXPECT_EQ(font_io_read_glyph_file(path("cut.fnt").c_str(), &d), 1) << cut;
  }
}

}  // namespace
