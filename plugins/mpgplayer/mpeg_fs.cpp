// The error-diffusion dithers to the colour map: Floyd-Steinberg with four
// and with two errors, the fast two-error form, and the hybrid one (ordered
// luminance, diffused chroma). The error arithmetic of every component value
// is worked out when the tables are built.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "plugins/mpgplayer/mpeg_output.h"

namespace {

// Per sample value: value is its level already multiplied by the component's weight in a map
// entry. e1 to e4 are the shares of its quantisation error that the four-error spread hands to
// neighbours, and the four shares sum to the whole error.
struct fs4_record {
  uint8_t value;
  int32_t e1, e2, e3, e4;
};
// The two-error form: e1 goes ahead along the row and e2 to the pixel below, and together they
// make the whole error.
struct fs2_record {
  uint8_t value;
  int32_t e1, e2;
};

// Each stays null until its build first allocates it, then is kept and refilled by later builds;
// the dithers do nothing while any is null.
fs4_record* fs4_tables[3] = {};  // luminance, Cr, Cb
fs2_record* fs2_tables[3] = {};
// For the fast dither, per component and sample value: the half of the error passed to the pixel
// below, and the rest passed to the next pixel in the row.
int32_t* fast_down[3] = {};
int32_t* fast_right[3] = {};
// Indexed by a dither-matrix threshold 0 to 15, then by luminance sample: the luminance part of a
// map entry.
uint8_t (*hybrid_err_lum)[256] = nullptr;
// For each index, the chroma part of the map entry of each of the square's four pixels, in the
// order the hybrid dither visits them.
uint8_t (*hybrid_err_cr)[4] = nullptr;  // by state x 256 + value
uint8_t (*hybrid_err_cb)[4] = nullptr;
// For each index, the quantised errors the square passes on, already placed in bits 15 to 8: [0]
// for the square below and [1] for the next square in the row.
uint16_t (*hybrid_next)[2] = nullptr;

// Error rows, made again whenever a picture of another width comes.
struct error_rows {
  void* storage = nullptr;
  size_t bytes = 0;
  // Reallocates, zeroed, only when the size differs; for the same size it returns the old buffer
  // with what the last picture left, so callers clear what they read. On failure it returns null
  // and bytes is 0, so the next call tries again.
  void* get(size_t want) {
    if (bytes != want) {
      free(storage);
      storage = calloc(1, want);
      bytes = storage ? want : 0;
    }
    return storage;
  }
};
error_rows fs4_rows, fs2_rows, fast_rows, hybrid_rows, mono_rows;

struct component {
  const int32_t* values;
  int range;
  int scale;  // the level's weight in a map entry
};
// Fails while any level table is missing. The weights make an entry lum * cr_range * cb_range + cr
// * cb_range + cb, so 8, 4 and 4 levels give luminance weight 16 and Cr weight 4.
bool components(component (&c)[3]) {
  if (!lum_levels || !cr_levels || !cb_levels) return false;
  c[0] = {lum_levels, lum_range, cr_range * cb_range};
  c[1] = {cr_levels, cr_range, cb_range};
  c[2] = {cb_levels, cb_range, 1};
  return true;
}

// Clamps a sample plus its error to 0..255 so it can index a 256-entry table.
inline int limit(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// One serpentine pass of one component over the whole output: the sample of
// each pixel with its diffused error picks a record, whose value is stored
// (luminance) or added (chroma).
template <typename Record, typename Spread>
void serpentine_pass(const Record* rec, const uint8_t* src, bool chroma, uint8_t* out, int rows, int cols,
                     int8_t* cur, int8_t* nxt, Spread spread) {
  // Both rows are cleared at the start of each pass, so errors left by the previous component's
  // pass do not leak into this one.
  memset(cur, 0, size_t(cols) + 2);
  memset(nxt, 0, size_t(cols) + 2);
  for (int y = 0; y < rows; y++) {
    const bool ltr = (y & 1) == 0;
    for (int step = 0; step < cols; step++) {
      const int x = ltr ? step : cols - 1 - step;
      const size_t i = size_t(y) * cols + x;
      const int sample = chroma ? src[mpeg_chroma_at(y, x, cols)] : src[i];
      // Pixel x's error lives at index x + 1, so the neighbours x and x + 2 of both edge pixels
      // stay inside the cols + 2 cells.
      const Record& r = rec[limit(sample + cur[x + 1])];
      // The luminance pass stores its weighted level and each chroma pass adds its own, so
      // luminance must run first. After all three passes, out holds a map entry index.
      out[i] = chroma ? static_cast<uint8_t>(out[i] + r.value) : r.value;
      spread(r, cur, nxt, x, ltr);
    }
    // The row below becomes current, and the freed row is cleared to take errors for the row
    // after.
    std::swap(cur, nxt);
    memset(nxt, 0, size_t(cols) + 2);
  }
}

inline void add(int8_t* row, int at, int32_t e) { row[at] = static_cast<int8_t>(row[at] + e); }

// Runs one serpentine pass per component over the same output, then turns each entry into its
// colour index. If a table is missing, cols is not positive, or the rows can't be allocated, it
// returns with out untouched.
template <typename Record, typename Spread>
void diffuse(Record* const (&tables)[3], error_rows& rows_store, const uint8_t* lum, const uint8_t* cr,
             const uint8_t* cb, uint8_t* out, int rows, int cols, Spread spread) {
  if (!tables[0] || !tables[1] || !tables[2] || cols <= 0) return;
  // Two rows of cols + 2 signed error bytes: the current row and the one below.
  auto* rows_mem = static_cast<int8_t*>(rows_store.get(2 * (size_t(cols) + 2)));
  if (!rows_mem) return;
  int8_t* cur = rows_mem;
  int8_t* nxt = rows_mem + cols + 2;
  serpentine_pass(tables[0], lum, false, out, rows, cols, cur, nxt, spread);
  serpentine_pass(tables[1], cr, true, out, rows, cols, cur, nxt, spread);
  serpentine_pass(tables[2], cb, true, out, rows, cols, cur, nxt, spread);
  for (size_t i = 0, n = size_t(rows) * cols; i < n; i++) out[i] = colour_index[out[i]];
}

// Each component's 256 records: the level a sample maps to, and its error
// split by the filter's weights (split(record, error)).
template <typename Record, typename Split>
bool build_tables(Record* (&tables)[3], Split split) {
  component c[3];
  if (!components(c)) return false;
  for (int k = 0; k < 3; k++) {
    if (!tables[k]) tables[k] = mpeg_table<Record>(256);
    if (!tables[k]) return false;
    for (int v = 0; v < 256; v++) {
      // With 8 luminance levels at InitColor's values 16, 48, ..., 240, sample 200 gives level
      // (200 * 8) >> 8 = 6 and value 208. The error is -8 and the stored value is 6 * 16 = 96.
      int level = (v * c[k].range) >> 8;
      int err = v - c[k].values[level];
      Record& r = tables[k][v];
      r.value = static_cast<uint8_t>(level * c[k].scale);
      split(r, err);
    }
  }
  return true;
}

}  // namespace

bool BuildFs4Tables() {
  return build_tables(fs4_tables, [](fs4_record& r, int err) {
    // With err -8: e1 = -56 / 16 = -3 because division truncates toward zero, e2 = 0 and e3 = -2.
    // e4 takes the rest, -3, so rounding loses no part of the error.
    r.e1 = 7 * err / 16;
    r.e2 = err / 16;
    r.e3 = 5 * err / 16;
    r.e4 = err - r.e1 - r.e2 - r.e3;
  });
}

bool BuildFs2Tables() {
  return build_tables(fs2_tables, [](fs2_record& r, int err) {
    // e2 takes what the halving drops; err -7 gives e1 -3 and e2 -4.
    r.e1 = err / 2;
    r.e2 = err - r.e1;
  });
}

void DitherFs4(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols) {
  diffuse(fs4_tables, fs4_rows, lum, cr, cb, out, rows, cols,
          [](const fs4_record& r, int8_t* cur, int8_t* nxt, int x, bool ltr) {
            // Left to right: e1 goes to the next pixel, e2 below-right, e3 straight below and e4
            // below-left. Right to left mirrors the sides.
            if (ltr) {
              add(cur, x + 2, r.e1), add(nxt, x + 2, r.e2), add(nxt, x + 1, r.e3), add(nxt, x, r.e4);
            } else {
              add(cur, x, r.e1), add(nxt, x, r.e2), add(nxt, x + 1, r.e3), add(nxt, x + 2, r.e4);
            }
          });
}

void DitherFs2(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols) {
  diffuse(fs2_tables, fs2_rows, lum, cr, cb, out, rows, cols,
          [](const fs2_record& r, int8_t* cur, int8_t* nxt, int x, bool ltr) {
            // Half goes to the next pixel in the direction of travel, and the rest straight down.
            add(cur, ltr ? x + 2 : x, r.e1);
            add(nxt, x + 1, r.e2);
          });
}

// ---- Fast two-error dither: levels by fixed shifts, one pass

bool BuildFs2FastTables() {
  component c[3];
  if (!components(c)) return false;
  // The shifts fix the map at 8 luminance and 4 + 4 chroma levels.
  if (lum_range < 8 || cr_range < 4 || cb_range < 4) return false;
  for (int k = 0; k < 3; k++) {
    if (!fast_down[k]) fast_down[k] = mpeg_table<int32_t>(256);
    if (!fast_right[k]) fast_right[k] = mpeg_table<int32_t>(256);
    if (!fast_down[k] || !fast_right[k]) return false;
    for (int v = 0; v < 256; v++) {
      // The top three bits of luminance and the top two of chroma, e.g. 200 >> 5 = 6 and 100 >> 6
      // = 1.
      int level = k == 0 ? v >> 5 : v >> 6;
      int err = v - c[k].values[level];
      fast_down[k][v] = err / 2;
      fast_right[k][v] = err - err / 2;
    }
  }
  return true;
}

void DitherFs2Fast(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols) {
  if (!fast_down[0] || !fast_down[1] || !fast_down[2] || cols <= 0) return;
  // Each component has a read row with the errors from the row above and a write row for the row
  // below, six rows in all, with pixel x at x + 2.
  const size_t row_len = size_t(cols) + 5;
  auto* mem = static_cast<int32_t*>(fast_rows.get(6 * row_len * sizeof(int32_t)));
  if (!mem) return;
  int32_t* read[3];
  int32_t* write[3];
  for (int k = 0; k < 3; k++) {
    read[k] = mem + (2 * k) * row_len;
    write[k] = mem + (2 * k + 1) * row_len;
    // Only read rows need clearing: each write cell is written in its row before that row becomes
    // the read row.
    memset(read[k], 0, row_len * sizeof(int32_t));
  }
  int carried[3] = {0, 0, 0};
  for (int y = 0; y < rows; y++) {
    const bool ltr = (y & 1) == 0;
    // Right-to-left rows start with no carry. A left-to-right row keeps the last carry of the row
    // above, which ended at the same column 0.
    if (!ltr) carried[0] = carried[1] = carried[2] = 0;
    for (int step = 0; step < cols; step++) {
      const int x = ltr ? step : cols - 1 - step;
      const size_t i = size_t(y) * cols + x;
      const int ci = mpeg_chroma_at(y, x, cols);
      const int sample[3] = {lum[i], cr[ci], cb[ci]};
      int v[3];
      for (int k = 0; k < 3; k++) {
        v[k] = limit(sample[k] + carried[k] + read[k][x + 2]);
        write[k][x + 2] = fast_down[k][v[k]];
        carried[k] = fast_right[k][v[k]];
      }
      // The top 3 bits of luminance and the top 2 of each chroma make index l * 16 + cr * 4 + cb.
      // For (200, 100, 150): 192 | 8 | 4 = 204, and 204 >> 1 = 102 = 6 * 16 + 1 * 4 + 2.
      out[i] = colour_index[((v[0] & 0xE0) | ((v[1] & 0xC0) >> 3) | (v[2] >> 5)) >> 1];
    }
    for (int k = 0; k < 3; k++) std::swap(read[k], write[k]);
  }
}

// ---- Hybrid error dither: ordered luminance, chroma diffused through
// quantised error states of 2 x 2 squares

bool BuildHybridErrorTables() {
  component c[3];
  if (!components(c)) return false;
  if (!hybrid_err_lum) hybrid_err_lum = mpeg_table<uint8_t[256]>(16);
  if (!hybrid_err_cr) hybrid_err_cr = mpeg_table<uint8_t[4]>(65536);
  if (!hybrid_err_cb) hybrid_err_cb = mpeg_table<uint8_t[4]>(65536);
  if (!hybrid_next) hybrid_next = mpeg_table<uint16_t[2]>(65536);
  if (!hybrid_err_lum || !hybrid_err_cr || !hybrid_err_cb || !hybrid_next) return false;
  for (int k = 0; k < 16; k++) {
    for (int v = 0; v < 256; v++) {
      // Through DitherLevel, threshold k decides whether a sample between two levels takes the
      // lower or the upper one.
      hybrid_err_lum[k][v] = static_cast<uint8_t>(DitherLevel(v, k, lum_levels, lum_range) * c[0].scale);
    }
  }
  for (int comp = 1; comp <= 2; comp++) {
    const component& cc = c[comp];
    auto level = [&](int x) { return (x * cc.range) >> 8; };
    auto err = [&](int x) { return x - cc.values[level(x)]; };
    auto half = [](int e) { return e / 2; };
    auto rest = [](int e) { return e - e / 2; };
    uint8_t (*out)[4] = comp == 1 ? hybrid_err_cr : hybrid_err_cb;
    for (int s = 0; s < 256; s++) {
      // Each of the state's four 2-bit fields stands for an error of -12, -4, 4 or 12. a and b
      // come from the square above (bits 7 to 4), and cin and d from the previous square in the
      // row (bits 3 to 0).
      const int a = 8 * ((s >> 6) & 3) - 12, b = 8 * ((s >> 4) & 3) - 12;
      const int cin = 8 * ((s >> 2) & 3) - 12, d = 8 * (s & 3) - 12;
      for (int v = 0; v < 256; v++) {
        // Pixel 0 (top, leading) takes both incoming errors. Pixels 1 and 2 each take a half of
        // pixel 0's error plus b or d, and pixel 3 takes halves of pixels 1 and 2.
        const int p0 = limit(v + a + cin);
        const int p1 = limit(v + half(err(p0)) + b);
        const int p2 = limit(v + rest(err(p0)) + d);
        const int p3 = limit(v + half(err(p1)) + half(err(p2)));
        const int idx = s * 256 + v;
        out[idx][0] = static_cast<uint8_t>(level(p0) * cc.scale);
        out[idx][1] = static_cast<uint8_t>(level(p1) * cc.scale);
        out[idx][2] = static_cast<uint8_t>(level(p2) * cc.scale);
        out[idx][3] = static_cast<uint8_t>(level(p3) * cc.scale);
        // The carry table is filled only on the Cr pass, and the dither reads it for both chroma
        // components.
        if (comp != 1) continue;
        int outgoing[4] = {rest(err(p2)), half(err(p3)), rest(err(p1)), rest(err(p3))};
        int q[4];
        for (int j = 0; j < 4; j++) {
          int e = outgoing[j];
          if (e < -16) e++;
          if (e > 15) e--;
          // Errors from -16 to 15 map to 0..3; for example -5 gives 11 / 8 = 1, which decodes as
          // -4. The nudges bring -17 and 16 into range, and anything further out is reported and
          // clamped.
          q[j] = (e + 16) / 8;
          if (q[j] < 0 || q[j] > 3) {
            fputs("OE error!!!!\n", stderr);
            q[j] = q[j] < 0 ? 0 : 3;
          }
        }
        // The first two go to the square below as its a and b, the last two to the next square as
        // its cin and d, each at its state bit position times 256.
        hybrid_next[idx][0] = static_cast<uint16_t>((q[0] << 14) | (q[1] << 12));
        hybrid_next[idx][1] = static_cast<uint16_t>((q[2] << 10) | (q[3] << 8));
      }
    }
  }
  return true;
}

void DitherHybridError(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                       int cols) {
  if (!hybrid_next || cols < 2) return;
  // Works in 2 x 2 squares, one chroma sample each; a trailing odd column or row is not written.
  const int squares = cols / 2;
  auto* above = static_cast<uint16_t*>(hybrid_rows.get(2 * size_t(squares) * sizeof(uint16_t)));
  if (!above) return;
  uint16_t* above_cr = above;
  uint16_t* above_cb = above + squares;
  memset(above, 0, 2 * size_t(squares) * sizeof(uint16_t));
  for (int sy = 0; sy < rows / 2; sy++) {
    const bool ltr = (sy & 1) == 0;
    uint16_t left_cr = 0, left_cb = 0;
    for (int step = 0; step < squares; step++) {
      const int sx = ltr ? step : squares - 1 - step;
      const int ci = sy * squares + sx;
      // above supplies bits 15 to 12 and left bits 11 to 8, so adding the chroma sample gives
      // state * 256 + value, the table index.
      const int icr = (above_cr[sx] | left_cr) + cr[ci];
      const int icb = (above_cb[sx] | left_cb) + cb[ci];
      for (int q = 0; q < 4; q++) {
        const int y = 2 * sy + (q >> 1);
        // The column in the square is mirrored on right-to-left rows, so quadrant 0 always leads.
        const int x = ltr ? 2 * sx + (q & 1) : 2 * sx + 1 - (q & 1);
        const size_t i = size_t(y) * cols + x;
        const int k = dither_matrix[y & 3][x & 3];
        out[i] = colour_index[hybrid_err_lum[k][lum[i]] | hybrid_err_cr[icr][q] | hybrid_err_cb[icb][q]];
      }
      // This square's outgoing errors become the state for the square below it in the next row and
      // for the next square in this row.
      above_cr[sx] = hybrid_next[icr][0];
      left_cr = hybrid_next[icr][1];
      above_cb[sx] = hybrid_next[icb][0];
      left_cb = hybrid_next[icb][1];
    }
  }
}

// ---- Monochrome and grey

void DitherMono(const uint8_t* lum, const uint8_t*, const uint8_t*, uint8_t* out, int rows, int cols) {
  if (cols <= 0) return;
  auto* mem = static_cast<int32_t*>(mono_rows.get(2 * (size_t(cols) + 2) * sizeof(int32_t)));
  if (!mem) return;
  // Position x + 1 holds pixel x's accumulated error (sixteenths, scaled by
  // 256), so the neighbours of both edges stay inside.
  int32_t* cur = mem;
  int32_t* nxt = mem + cols + 2;
  memset(mem, 0, 2 * (size_t(cols) + 2) * sizeof(int32_t));
  // Output rows are cols / 8 bytes, with pixel x in bit x % 8 of byte x / 8; each row is cleared
  // before its bits are set.
  const size_t bytes_per_row = size_t(cols) / 8;
  for (int y = 0; y < rows; y++) {
    const bool ltr = (y & 1) == 0;
    const int dir = ltr ? 1 : -1;
    uint8_t* o = out + size_t(y) * bytes_per_row;
    memset(o, 0, bytes_per_row);
    for (int step = 0; step < cols; step++) {
      const int x = ltr ? step : cols - 1 - step;
      int32_t e = (cur[x + 1] >> 4) + lum[size_t(y) * cols + x] * 256;
      // 32640 is half of 255 * 256, so a pixel turns on above mid grey. Sample 200 with no error
      // gives 51200, sets the bit and leaves an error of -14080.
      if (e > 32640) {
        o[x / 8] = static_cast<uint8_t>(o[x / 8] | (1 << (x % 8)));
        e -= 65280;
      }
      // The weights 7, 3, 5 and 1 sum to 16, which the >> 4 takes out when the error is read.
      cur[x + 1 + dir] += 7 * e;
      nxt[x + 1 - dir] += 3 * e;
      nxt[x + 1] += 5 * e;
      nxt[x + 1 + dir] += e;
    }
    std::swap(cur, nxt);
    memset(nxt, 0, (size_t(cols) + 2) * sizeof(int32_t));
  }
}

namespace {

// Each luminance sample as a block of 2 x 2 pixels of its grey.
template <typename Pixel, typename Grey>
void grey_doubled(Pixel* base, const uint8_t* lum, int rows, int cols, Grey grey) {
  // w2 is the output row length in pixels; each sample fills rows 2y and 2y + 1 at columns 2x and
  // 2x + 1.
  const size_t w2 = size_t(cols) * 2;
  for (int y = 0; y < rows; y++) {
    for (int x = 0; x < cols; x++) {
      const Pixel v = grey(lum[size_t(y) * cols + x]);
      Pixel* o = base + size_t(2 * y) * w2 + 2 * x;
      o[0] = o[1] = o[w2] = o[w2 + 1] = v;
    }
  }
}

}  // namespace

void DitherMonoThreshold(const uint8_t* lum, const uint8_t*, const uint8_t*, uint8_t* out, int rows, int cols) {
  const size_t n = size_t(rows) * cols;
  for (size_t i = 0; i < n; i += 8) {
    uint8_t byte = 0;
    // The picture is packed as one run of bits, with no padding at row ends: eight samples a byte,
    // the first in the lowest bit, set when above 128. The last byte may be partial.
    for (int b = 0; b < 8 && i + b < n; b++) byte = static_cast<uint8_t>(byte | ((lum[i + b] > 128) << b));
    out[i / 8] = byte;
  }
}

void GreyImage8(const uint8_t* lum, const uint8_t*, const uint8_t*, uint8_t* out, int rows, int cols) {
  memcpy(out, lum, size_t(rows) * cols);
}

void GreyImage16(const uint8_t* lum, const uint8_t*, const uint8_t*, uint8_t* out, int rows, int cols) {
  auto* o = reinterpret_cast<uint16_t*>(out);
  // The cast keeps the low half of the ramp word.
  for (size_t i = 0, n = size_t(rows) * cols; i < n; i++) o[i] = static_cast<uint16_t>(grey_value16[lum[i]]);
}

void GreyImage32(const uint8_t* lum, const uint8_t*, const uint8_t*, uint8_t* out, int rows, int cols) {
  auto* o = reinterpret_cast<uint32_t*>(out);
  for (size_t i = 0, n = size_t(rows) * cols; i < n; i++) o[i] = grey_value32[lum[i]];
}

void GreyImage8x2(const uint8_t* lum, const uint8_t*, const uint8_t*, uint8_t* out, int rows, int cols) {
  grey_doubled(out, lum, rows, cols, [](uint8_t v) { return v; });
}

void GreyImage16x2(const uint8_t* lum, const uint8_t*, const uint8_t*, uint8_t* out, int rows, int cols) {
  grey_doubled(reinterpret_cast<uint16_t*>(out), lum, rows, cols,
               [](uint8_t v) { return static_cast<uint16_t>(grey_value16[v]); });
}

void GreyImage32x2(const uint8_t* lum, const uint8_t*, const uint8_t*, uint8_t* out, int rows, int cols) {
  grey_doubled(reinterpret_cast<uint32_t*>(out), lum, rows, cols, [](uint8_t v) { return grey_value32[v]; });
}
