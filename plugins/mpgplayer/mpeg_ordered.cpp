// The dithers to the colour map that quantise by a 4 x 4 threshold pattern:
// ordered, nested ordered, per-macroblock ordered, hybrid and 2 x 2. Every
// level decision is made when the tables are built, so a pixel costs a few
// table loads.
#include <cstdlib>
#include <cstring>

#include "plugins/mpgplayer/mpeg_output.h"

namespace {

// Sixteen tables of 256 bytes, one per threshold of the 4 x 4 pattern, each holding a sample
// value's level already multiplied into its place in the colour map index.
uint8_t (*ordered_lum)[256] = nullptr;
uint8_t (*ordered_cr)[256] = nullptr;
uint8_t (*ordered_cb)[256] = nullptr;
uint8_t (*hybrid_lum)[256] = nullptr;
// Four levels per Cr or Cb value, one for each position of a 2 x 2 square.
uint8_t (*hybrid_cr)[4] = nullptr;
uint8_t (*hybrid_cb)[4] = nullptr;

// Per dither level: by Cb value a table by Cr value of tables by Y value
// holding the map entry's output byte.
uint8_t** nested_ordered[16][256];
uint8_t** nested_mb[16][256];
// Set only when a whole build has finished; a failed allocation leaves it false, and the dither
// that reads the set then returns without writing.
bool nested_ordered_ready = false, nested_mb_ready = false;

bool levels_ready() { return lum_levels && cr_levels && cb_levels; }

// Every sample value's level at each of the 16 thresholds, times the
// scale that places the component in the colour map's index.
void fill_levels(uint8_t (*levels_by_k)[256], const int32_t* levels, int range, int scale) {
  for (int k = 0; k < 16; k++) {
    for (int v = 0; v < 256; v++) levels_by_k[k][v] = static_cast<uint8_t>(DitherLevel(v, k, levels, range) * scale);
  }
}

// The tables are kept for the process once made: a second build reuses them.
bool build_nested(uint8_t** (&set)[16][256], bool& ready) {
  if (!levels_ready()) return false;
  if (ready) return true;
  // For each threshold k and Cb level b, one table by Cr value points at one table by Y value per
  // Cr level, so set[k][cb][cr][y] lands on the map entry for the three levels.
  for (int k = 0; k < 16; k++) {
    for (int b = 0; b < cb_range; b++) {
      auto** by_cr = mpeg_table<uint8_t*>(256);
      if (!by_cr) return false;
      // Only the pointers live on the stack; the Y tables they point at are allocated and stay
      // reachable through by_cr.
      uint8_t* by_level[256] = {};
      for (int c = 0; c < cr_range; c++) {
        by_level[c] = mpeg_table<uint8_t>(256);
        if (!by_level[c]) return false;
        for (int y = 0; y < 256; y++) {
          int l = DitherLevel(y, k, lum_levels, lum_range);
          by_level[c][y] = colour_index[(l * cr_range * cb_range + c * cb_range + b) & 255];
        }
      }
      for (int v = 0; v < 256; v++) by_cr[v] = by_level[DitherLevel(v, k, cr_levels, cr_range)];
      for (int v = 0; v < 256; v++) {
        if (DitherLevel(v, k, cb_levels, cb_range) == b) set[k][v] = by_cr;
      }
    }
  }
  ready = true;
  return true;
}

void dither_nested(uint8_t** (&set)[16][256], const uint8_t* lum, const uint8_t* cr, const uint8_t* cb,
                   uint8_t* out, int rows, int cols, const uint8_t* mb_flags) {
  const int mb_cols = cols / 16;
  for (int y = 0; y < rows; y++) {
    // Pixels go in runs of eight starting at multiples of 8, so each run lies inside one
    // macroblock and its flag is tested once.
    for (int x0 = 0; x0 < cols; x0 += 8) {
      // A flag of 0 marks a macroblock whose output MpegCopyMacroblockOutput already wrote; with
      // no flags every pixel is converted.
      if (mb_flags && !mb_flags[(y / 16) * mb_cols + x0 / 16]) continue;
      for (int x = x0; x < x0 + 8 && x < cols; x++) {
        int k = dither_matrix[y & 3][x & 3];
        int ci = mpeg_chroma_at(y, x, cols);
        out[size_t(y) * cols + x] = set[k][cb[ci]][cr[ci]][lum[size_t(y) * cols + x]];
      }
    }
  }
}

}  // namespace

// ---- Ordered

bool BuildOrderedTables() {
  if (!levels_ready()) return false;
  // Allocated on the first call only; later builds refill the same tables with the current levels.
  if (!ordered_lum) ordered_lum = mpeg_table<uint8_t[256]>(16);
  if (!ordered_cr) ordered_cr = mpeg_table<uint8_t[256]>(16);
  if (!ordered_cb) ordered_cb = mpeg_table<uint8_t[256]>(16);
  if (!ordered_lum || !ordered_cr || !ordered_cb) return false;
  // The scales make the sum of the three tables l x cr_range x cb_range + c x cb_range + b: with
  // Cr and Cb ranges 5, levels 3, 2 and 4 give 75 + 10 + 4 = 89.
  fill_levels(ordered_lum, lum_levels, lum_range, cr_range * cb_range);
  fill_levels(ordered_cr, cr_levels, cr_range, cb_range);
  fill_levels(ordered_cb, cb_levels, cb_range, 1);
  return true;
}

void DitherOrdered(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols) {
  if (!ordered_lum) return;
  for (int y = 0; y < rows; y++) {
    const uint8_t* m = dither_matrix[y & 3];
    for (int x = 0; x < cols; x++) {
      int k = m[x & 3], ci = mpeg_chroma_at(y, x, cols);
      size_t i = size_t(y) * cols + x;
      out[i] = colour_index[(ordered_lum[k][lum[i]] + ordered_cr[k][cr[ci]] + ordered_cb[k][cb[ci]]) & 255];
    }
  }
}

// Once ready, a later call returns true at once, without rebuilding for levels changed since.
bool BuildNestedOrderedTables() { return build_nested(nested_ordered, nested_ordered_ready); }
bool BuildMbOrderedTables() { return build_nested(nested_mb, nested_mb_ready); }

void DitherOrderedNested(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                         int cols) {
  if (!nested_ordered_ready) return;
  dither_nested(nested_ordered, lum, cr, cb, out, rows, cols, nullptr);
}

void DitherMbOrdered(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols,
                     const uint8_t* mb_flags) {
  if (!nested_mb_ready) return;
  dither_nested(nested_mb, lum, cr, cb, out, rows, cols, mb_flags);
}

void CopyMbOrderedOutput(MpegStream* s, int address, int forward, int right_f, int down_f, int backward,
                         int right_b, int down_b, const uint8_t* past, const uint8_t* future) {
  if (!s || !s->current_pic || s->mb_width <= 0 || address < 0 || address >= s->mb_width * s->mb_height) return;
  if (!forward && !backward) return;
  const int w = s->mb_width * 16, h = s->mb_height * 16;
  // Top-left pixel of the macroblock: with mb_width 22, address 45 is row 32, column 16.
  const int row = address / s->mb_width * 16, col = address % s->mb_width * 16;
  uint8_t* dst = s->current_pic->display;
  // Sources displaced past the picture's edge are held at its edge.
  auto at = [w, h](const uint8_t* src, int y, int x) {
    y = y < 0 ? 0 : y >= h ? h - 1 : y;
    x = x < 0 ? 0 : x >= w ? w - 1 : x;
    return src[size_t(y) * w + x];
  };
  // The vectors are halved to whole pixels by an arithmetic shift, which rounds down: -3 becomes
  // -2.
  const int fy = down_f >> 1, fx = right_f >> 1, by = down_b >> 1, bx = right_b >> 1;
  for (int y = row; y < row + 16; y++) {
    for (int x = col; x < col + 16; x++) {
      // With both sides, even columns come from the past picture and odd ones from the future one.
      bool from_forward = forward && (!backward || (x & 1) == 0);
      if (from_forward && past) {
        dst[size_t(y) * w + x] = at(past, y + fy, x + fx);
      } else if (!from_forward && future) {
        dst[size_t(y) * w + x] = at(future, y + by, x + bx);
      }
    }
  }
}

void MpegMarkAllConverted(MpegStream* s) {
  if (s && s->mb_flags && s->mb_width > 0 && s->mb_height > 0) {
    memset(s->mb_flags, 1, size_t(s->mb_width) * s->mb_height);
  }
}

bool MpegCopyMacroblockOutput(MpegStream* s, int address, int forward, int right_f, int down_f, int backward,
                              int right_b, int down_b) {
  if (!s || !s->mb_flags || !s->current_pic || s->mb_width <= 0 || s->mb_height <= 0) return false;
  if (address < 0 || address >= s->mb_width * s->mb_height || (!forward && !backward)) return false;
  // For a P picture the forward reference is the newer one; for a B picture it is the older, and
  // the backward reference is always the newer.
  const MpegPicture* past = s->picture_type == 2 ? s->newer_ref : s->older_ref;
  const MpegPicture* future = s->newer_ref;
  // A reference's output is a byte per pixel only when its buffer holds that
  // many; any other buffer cannot be the source of a copy.
  const size_t bytes = size_t(s->mb_width) * 16 * size_t(s->mb_height) * 16;
  auto usable = [bytes](const MpegPicture* p) { return p && p->display && p->display_bytes >= bytes; };
  if ((forward && !usable(past)) || (backward && !usable(future)) || s->current_pic->display_bytes < bytes) {
    return false;
  }
  CopyMbOrderedOutput(s, address, forward, right_f, down_f, backward, right_b, down_b,
                      forward ? past->display : nullptr, backward ? future->display : nullptr);
  // Clearing the flag keeps DitherMbOrdered from overwriting the copied pixels when this picture
  // is converted.
  s->mb_flags[address] = 0;
  return true;
}

// ---- Hybrid: ordered luminance, a fixed 2 x 2 pattern of chroma levels

namespace {

void hybrid_pattern(const int32_t* values, int range, int scale, uint8_t (*out)[4]) {
  // A level is x times range, shifted right by 8: with range 4, 200 gives 800 >> 8 = 3.
  auto level = [range](int x) { return (x * range) >> 8; };
  // The quantisation error of x: its value less the value of the level it falls in.
  auto err = [&](int x) { return x - values[level(x)]; };
  auto clamp = [](int x) { return x < 0 ? 0 : x > 255 ? 255 : x; };
  for (int c = 0; c < 256; c++) {
    int e = err(c);
    // r1 and r2 each add half the error, r2 taking the rounding remainder, so together they add
    // all of e: e = 5 gives c + 2 and c + 3.
    int r1 = clamp(c + e / 2), r2 = clamp(c + e - e / 2);
    int r3 = clamp(c + err(r1) / 2 + err(r2) / 2);
    out[c][0] = static_cast<uint8_t>(level(c) * scale);
    out[c][1] = static_cast<uint8_t>(level(r1) * scale);
    out[c][2] = static_cast<uint8_t>(level(r2) * scale);
    out[c][3] = static_cast<uint8_t>(level(r3) * scale);
  }
}

}  // namespace

bool BuildHybridTables() {
  if (!levels_ready()) return false;
  if (!hybrid_lum) hybrid_lum = mpeg_table<uint8_t[256]>(16);
  if (!hybrid_cr) hybrid_cr = mpeg_table<uint8_t[4]>(256);
  if (!hybrid_cb) hybrid_cb = mpeg_table<uint8_t[4]>(256);
  if (!hybrid_lum || !hybrid_cr || !hybrid_cb) return false;
  fill_levels(hybrid_lum, lum_levels, lum_range, cr_range * cb_range);
  hybrid_pattern(cr_levels, cr_range, cb_range, hybrid_cr);
  hybrid_pattern(cb_levels, cb_range, 1, hybrid_cb);
  return true;
}

void DitherHybrid(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols) {
  if (!hybrid_lum) return;
  // Position in the 2 x 2 square; in rows where bit 1 of y is set the columns swap, so y = 2, x =
  // 0 takes position 1.
  static const int place[2][2][2] = {{{0, 1}, {2, 3}}, {{1, 0}, {3, 2}}};
  for (int y = 0; y < rows; y++) {
    const int swapped = (y & 2) ? 1 : 0;
    for (int x = 0; x < cols; x++) {
      int k = dither_matrix[y & 3][x & 3], ci = mpeg_chroma_at(y, x, cols);
      int p = place[swapped][y & 1][x & 1];
      size_t i = size_t(y) * cols + x;
      out[i] = colour_index[hybrid_lum[k][lum[i]] | hybrid_cr[cr[ci]][p] | hybrid_cb[cb[ci]][p]];
    }
  }
}

// ---- 2 x 2: each sample becomes a square of four map entries

uint8_t* pattern_2x2 = nullptr;
int32_t lum_offset_2x2[262], cr_offset_2x2[262], cb_offset_2x2[262];

bool Build2x2Patterns() {
  if (lum_range <= 0 || cr_range <= 0 || cb_range <= 0) return false;
  // Four sub-steps between adjacent levels: a range of 7 gives 25 sub-levels, whose quotient by 4
  // is the base level and whose remainder decides which bytes go one level up.
  const int lc = 4 * lum_range - 3, cc = 4 * cr_range - 3, bc = 4 * cb_range - 3;
  const size_t entries = size_t(lc) * cc * bc;
  // Made again with the colour map, possibly for other ranges: the patterns
  // are sized by them.
  static size_t made_for = 0;
  // Freed and made again only when the number of entries differs from the last build.
  if (pattern_2x2 && made_for != entries) {
    free(pattern_2x2);
    pattern_2x2 = nullptr;
  }
  if (!pattern_2x2) pattern_2x2 = mpeg_table<uint8_t>(entries * 4);
  if (!pattern_2x2) return false;
  made_for = entries;
  // A byte is raised when the sub-level's remainder exceeds its threshold: l = 6 (level 1,
  // remainder 2) raises bytes 0 and 3, giving levels 2, 1, 1, 2.
  static const int threshold[4] = {0, 2, 4, 1};  // byte 2 is never raised
  for (size_t i = 0; i < entries; i++) {
    int l = int(i % lc), c = int((i / lc) % cc), b = int((i / (size_t(lc) * cc)) % bc);
    for (int j = 0; j < 4; j++) {
      int lv = l / 4 + (l % 4 > threshold[j] ? 1 : 0);
      int cv = c / 4 + (c % 4 > threshold[j] ? 1 : 0);
      int bv = b / 4 + (b % 4 > threshold[j] ? 1 : 0);
      // These are plain index values until Map2x2Patterns replaces each with its colour map entry.
      pattern_2x2[4 * i + j] = static_cast<uint8_t>(lv * cr_range * cb_range + cv * cb_range + bv);
    }
  }
  for (int j = 3; j <= 258; j++) {
    int v = j - 3;
    // Entry j holds the byte offset for value j - 3: the sub-level (v times lc) >> 8 times its
    // component's stride, 4, 4 x lc or 4 x lc x cc; with lc 25, v = 128 gives 12 and offset 48.
    lum_offset_2x2[j] = ((v * lc) >> 8) * 4;
    cr_offset_2x2[j] = ((v * cc) >> 8) * 4 * lc;
    cb_offset_2x2[j] = ((v * bc) >> 8) * 4 * lc * cc;
  }
  for (int j = 0; j < 3; j++) {
    lum_offset_2x2[j] = lum_offset_2x2[3];
    cr_offset_2x2[j] = cr_offset_2x2[3];
    cb_offset_2x2[j] = cb_offset_2x2[3];
  }
  for (int j = 259; j < 262; j++) {
    lum_offset_2x2[j] = lum_offset_2x2[258];
    cr_offset_2x2[j] = cr_offset_2x2[258];
    cb_offset_2x2[j] = cb_offset_2x2[258];
  }
  return true;
}

void Map2x2Patterns() {
  if (!pattern_2x2) return;
  const size_t bytes = size_t(4 * lum_range - 3) * (4 * cr_range - 3) * (4 * cb_range - 3) * 4;
  for (size_t i = 0; i < bytes; i++) pattern_2x2[i] = colour_index[pattern_2x2[i]];
}

void Dither2x2(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols) {
  if (!pattern_2x2) return;
  // The output is twice as wide and twice as tall: sample row y fills output rows 2y and 2y + 1.
  const size_t w2 = size_t(cols) * 2;
  for (int y = 0; y < rows; y++) {
    uint8_t* o0 = out + size_t(2 * y) * w2;
    uint8_t* o1 = o0 + w2;
    for (int x = 0; x < cols; x++) {
      int ci = mpeg_chroma_at(y, x, cols);
      const uint8_t* p =
          pattern_2x2 + cb_offset_2x2[cb[ci]] + cr_offset_2x2[cr[ci]] + lum_offset_2x2[lum[size_t(y) * cols + x]];
      // The first two pattern bytes form the top pair, the last two the bottom.
      o0[2 * x] = p[0];
      o0[2 * x + 1] = p[1];
      o1[2 * x] = p[2];
      o1[2 * x + 1] = p[3];
    }
  }
}
