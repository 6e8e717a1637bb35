// Block reconstruction: intra blocks, predictions from one or both reference
// pictures plus their residuals, and skipped macroblocks.
#include <cstring>

#include "plugins/mpgplayer/mpeg_output.h"
#include "plugins/mpgplayer/mpeg_stream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

uint8_t crop_table[6144];

namespace {

// The crop tables' values, as arithmetic the compiler can do for a whole row
// at once.
inline uint8_t clamp_sample(int v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

inline int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Where block i of the current macroblock lies, in the plane it belongs to.
struct block_place {
  int line, column, stride, lines;
  uint8_t* MpegPicture::*plane;
};

inline block_place place_of(const MpegStream* s, int block) {
  int row = s->mb_address / s->mb_width;
  int col = s->mb_address % s->mb_width;
  if (block < 4) {
    return {row * 16 + (block & 2 ? 8 : 0), col * 16 + (block & 1 ? 8 : 0), s->mb_width * 16,
            s->mb_height * 16, &MpegPicture::luminance};
  }
  return {row * 8, col * 8, s->mb_width * 8, s->mb_height * 8,
          block == 4 ? &MpegPicture::cb : &MpegPicture::cr};
}

struct offsets {
  int right, down, right_half, down_half;
};

inline offsets split_vector(int block, int right, int down) {
  if (block >= 4) {
    right /= 2;
    down /= 2;
  }
  return {right >> 1, down >> 1, right & 1, down & 1};
}

// A half-pel step needs one sample more than the block; a picture of one
// macroblock has none to give.
inline void fit_halves(offsets& o, int stride, int lines, int size) {
  if (lines - size - o.down_half < 0) o.down_half = 0;
  if (stride - size - o.right_half < 0) o.right_half = 0;
}

// The source of a size x size prediction; a vector that leaves the reference
// picture is pulled back to its edge.
inline const uint8_t* source_of(const uint8_t* plane, int line, int column, int stride, int lines,
                                offsets& o, int size) {
  fit_halves(o, stride, lines, size);
  int y = clampi(line + o.down, 0, lines - size - o.down_half);
  int x = clampi(column + o.right, 0, stride - size - o.right_half);
  return plane + y * stride + x;
}

#if defined(__SSE2__)

// Eight samples of prediction, in the low half of a register, written with
// the residual's row added and clamped (a saturating 16-bit sum, then the
// unsigned pack's clamp, gives the clamp of the exact sum).
inline void write_row(uint8_t* dst, __m128i pred, const int16_t* coef, int zero) {
  if (!zero) {
    __m128i wide = _mm_unpacklo_epi8(pred, _mm_setzero_si128());
    wide = _mm_adds_epi16(wide, _mm_loadu_si128(reinterpret_cast<const __m128i*>(coef)));
    pred = _mm_packus_epi16(wide, wide);
  }
  _mm_storel_epi64(reinterpret_cast<__m128i*>(dst), pred);
}

inline __m128i load8(const uint8_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); }

// (a + b) >> 1 per byte: pavgb rounds up, one less where the sum is odd.
inline __m128i average_down(__m128i a, __m128i b) {
  return _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
}

// One direction's prediction, (a + b + 1) >> 1 of the two sources with a
// half-pel step (pavgb's own rounding), plus the residual.
void predict_write(const uint8_t* src, int stride, const offsets& o, uint8_t* dst,
                   const int16_t* coef, int zero) {
  if (!o.right_half && !o.down_half) {
    for (int y = 0; y < 8; y++) write_row(dst + y * stride, load8(src + y * stride), coef + 8 * y, zero);
    return;
  }
  const uint8_t* b = src + o.right_half + o.down_half * stride;
  for (int y = 0; y < 8; y++) {
    __m128i p = _mm_avg_epu8(load8(src + y * stride), load8(b + y * stride));
    write_row(dst + y * stride, p, coef + 8 * y, zero);
  }
}

// Both directions' full-pel predictions averaged and rounded down.
void bidir_write(const uint8_t* fs, const uint8_t* bs, int stride, uint8_t* dst,
                 const int16_t* coef, int zero) {
  for (int y = 0; y < 8; y++) {
    write_row(dst + y * stride, average_down(load8(fs + y * stride), load8(bs + y * stride)), coef + 8 * y,
              zero);
  }
}

#else

void write_block(uint8_t* dst, int stride, const uint8_t* pred, const int16_t* coef, int zero) {
  if (zero) {
    for (int y = 0; y < 8; y++) memcpy(dst + y * stride, pred + y * 8, 8);
    return;
  }
  for (int y = 0; y < 8; y++) {
    uint8_t* d = dst + y * stride;
    const uint8_t* p = pred + y * 8;
    const int16_t* c = coef + y * 8;
    for (int x = 0; x < 8; x++) d[x] = clamp_sample(c[x] + p[x]);
  }
}

void predict_write(const uint8_t* src, int stride, const offsets& o, uint8_t* dst,
                   const int16_t* coef, int zero) {
  uint8_t pred[64];
  if (!o.right_half && !o.down_half) {
    for (int y = 0; y < 8; y++) memcpy(pred + y * 8, src + y * stride, 8);
  } else {
    const uint8_t* b = src + o.right_half + o.down_half * stride;
    for (int y = 0; y < 8; y++) {
      for (int x = 0; x < 8; x++) pred[y * 8 + x] = static_cast<uint8_t>((src[x] + b[x] + 1) >> 1);
      src += stride;
      b += stride;
    }
  }
  write_block(dst, stride, pred, coef, zero);
}

void bidir_write(const uint8_t* fs, const uint8_t* bs, int stride, uint8_t* dst,
                 const int16_t* coef, int zero) {
  uint8_t pred[64];
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) pred[y * 8 + x] = static_cast<uint8_t>((fs[x] + bs[x]) >> 1);
    fs += stride;
    bs += stride;
  }
  write_block(dst, stride, pred, coef, zero);
}

#endif

void recon_one(MpegStream* s, int block, const MpegPicture* ref, int right, int down, int zero,
               bool keep_offsets) {
  if (!ref || !s->current_pic) return;
  block_place at = place_of(s, block);
  offsets o = split_vector(block, right, down);
  if (keep_offsets) {
    s->pred_right = o.right;
    s->pred_down = o.down;
    s->pred_right_half = o.right_half;
    s->pred_down_half = o.down_half;
  }
  const uint8_t* src = source_of(ref->*at.plane, at.line, at.column, at.stride, at.lines, o, 8);
  uint8_t* dst = s->current_pic->*at.plane + at.line * at.stride + at.column;
  predict_write(src, at.stride, o, dst, s->coefficients, zero);
}

}  // namespace

void InitCropTable() {
  for (int i = 0; i < 6144; i++) {
    int v = i - 2048;
    crop_table[i] = static_cast<uint8_t>(v <= 0 ? 0 : v >= 255 ? 255 : v);
  }
}

void ReconIntraBlock(MpegStream* s, int block) {
  if (!s->current_pic) return;
  block_place at = place_of(s, block);
  uint8_t* dst = s->current_pic->*at.plane + at.line * at.stride + at.column;
  const int16_t* c = s->coefficients;
#if defined(__SSE2__)
  // The unsigned pack clamps each value to 0..255 as the crop table does.
  const __m128i low = _mm_set1_epi16(-2048), high = _mm_set1_epi16(4095);
  __m128i rows[8], outside = _mm_setzero_si128();
  for (int y = 0; y < 8; y++) {
    rows[y] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 8 * y));
    outside = _mm_or_si128(outside, _mm_or_si128(_mm_cmplt_epi16(rows[y], low), _mm_cmpgt_epi16(rows[y], high)));
  }
  if (!_mm_movemask_epi8(outside)) {
    for (int y = 0; y < 8; y++) {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(dst + y * at.stride), _mm_packus_epi16(rows[y], rows[y]));
    }
    return;
  }
#endif
  int lowest = 0, highest = 0;
  for (int i = 0; i < 64; i++) {
    lowest = c[i] < lowest ? c[i] : lowest;
    highest = c[i] > highest ? c[i] : highest;
  }
  if (lowest < -2048 || highest > 4095) {
    // Outside the crop table: the samples before the first such value are
    // written, and it is reported.
    for (int i = 0;; i++) {
      int v = c[i], y = i / 8, x = i % 8;
      if (v < -2048 || v > 4095) {
        fprintf(stderr, "Bad crop value (%d) at line %d\n", v, (y & 1 ? 2332 : 2314) + 2 * x);
        break;
      }
      dst[y * at.stride + x] = clamp_sample(v);
    }
    SeekStartCode(s);
    s->block_error = 1;
    return;
  }
  for (int y = 0; y < 8; y++) {
    for (int x = 0; x < 8; x++) dst[y * at.stride + x] = clamp_sample(c[y * 8 + x]);
  }
}

void ReconForwardBlock(MpegStream* s, int block, int right, int down, int zero) {
  const MpegPicture* ref = s->picture_type == 2 ? s->newer_ref : s->older_ref;
  recon_one(s, block, ref, right, down, zero, true);
}

void ReconBackwardBlock(MpegStream* s, int block, int right, int down, int zero) {
  recon_one(s, block, s->newer_ref, right, down, zero, false);
}

void ReconBidirBlock(MpegStream* s, int block, int forw_right, int forw_down, int back_right,
                     int back_down, int zero) {
  // Half a prediction is no better a guess than the block already there, and
  // the forward and backward predictions treat a missing reference alike.
  if (!s->current_pic || !s->older_ref || !s->newer_ref) return;
  block_place at = place_of(s, block);
  offsets f = split_vector(block, forw_right, forw_down);
  offsets b = split_vector(block, back_right, back_down);
  f.right_half = f.down_half = b.right_half = b.down_half = 0;
  const uint8_t* fs = source_of(s->older_ref->*at.plane, at.line, at.column, at.stride, at.lines,
                                f, 8);
  const uint8_t* bs = source_of(s->newer_ref->*at.plane, at.line, at.column, at.stride, at.lines,
                                b, 8);
  uint8_t* dst = s->current_pic->*at.plane + at.line * at.stride + at.column;
  bidir_write(fs, bs, at.stride, dst, s->coefficients, zero);
}

void PredictSkippedBlock(const uint8_t* reference, uint8_t* scratch, int line, int column,
                         int line_length, int right, int down, int right_half, int down_half,
                         int size) {
  const uint8_t* src = reference + (line + down) * line_length + column + right;
  if (!right_half && !down_half) {
    // Constant sizes let the copies be a few moves each.
    if (size == 16) {
      for (int y = 0; y < 16; y++) memcpy(scratch + y * 16, src + y * line_length, 16);
    } else {
      for (int y = 0; y < size; y++) memcpy(scratch + y * size, src + y * line_length, 8);
    }
    return;
  }
  const uint8_t* b = src + right_half + down_half * line_length;
#if defined(__SSE2__)
  if (size == 16 || size == 8) {
    for (int y = 0; y < size; y++) {
      __m128i p, q;
      if (size == 16) {
        p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
        q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
      } else {
        p = load8(src);
        q = load8(b);
      }
      __m128i m = average_down(p, q);
      if (size == 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(scratch + y * 16), m);
      } else {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(scratch + y * 8), m);
      }
      src += line_length;
      b += line_length;
    }
    return;
  }
#endif
  for (int y = 0; y < size; y++) {
    for (int x = 0; x < size; x++) {
      scratch[y * size + x] = static_cast<uint8_t>((src[x] + b[x]) >> 1);
    }
    src += line_length;
    b += line_length;
  }
}

namespace {

// The three planes of one macroblock as 16 x 16 and two 8 x 8 scratches.
struct mb_scratch {
  uint8_t y[256], cb[64], cr[64];
};

// PredictSkippedBlock with the vector pulled inside the reference picture.
void predict_skipped(const MpegStream* s, const MpegPicture* ref, int address, int right,
                     int down, mb_scratch& out) {
  int row = address / s->mb_width, col = address % s->mb_width;
  int stride = s->mb_width * 16, lines = s->mb_height * 16;
  offsets o = split_vector(0, right, down);
  fit_halves(o, stride, lines, 16);
  int y = clampi(row * 16 + o.down, 0, lines - 16 - o.down_half) - row * 16;
  int x = clampi(col * 16 + o.right, 0, stride - 16 - o.right_half) - col * 16;
  PredictSkippedBlock(ref->luminance, out.y, row * 16, col * 16, stride, x, y, o.right_half,
                      o.down_half, 16);
  offsets c = split_vector(4, right, down);
  stride /= 2;
  lines /= 2;
  fit_halves(c, stride, lines, 8);
  y = clampi(row * 8 + c.down, 0, lines - 8 - c.down_half) - row * 8;
  x = clampi(col * 8 + c.right, 0, stride - 8 - c.right_half) - col * 8;
  PredictSkippedBlock(ref->cb, out.cb, row * 8, col * 8, stride, x, y, c.right_half, c.down_half,
                      8);
  PredictSkippedBlock(ref->cr, out.cr, row * 8, col * 8, stride, x, y, c.right_half, c.down_half,
                      8);
}

void store_macroblock(MpegStream* s, int address, const mb_scratch& m) {
  int row = address / s->mb_width, col = address % s->mb_width;
  int stride = s->mb_width * 16;
  MpegPicture* cur = s->current_pic;
  uint8_t* y = cur->luminance + row * 16 * stride + col * 16;
  for (int i = 0; i < 16; i++) memcpy(y + i * stride, m.y + i * 16, 16);
  int cstride = stride / 2;
  uint8_t* cb = cur->cb + row * 8 * cstride + col * 8;
  uint8_t* cr = cur->cr + row * 8 * cstride + col * 8;
  for (int i = 0; i < 8; i++) {
    memcpy(cb + i * cstride, m.cb + i * 8, 8);
    memcpy(cr + i * cstride, m.cr + i * 8, 8);
  }
}

void copy_macroblock(MpegStream* s, const MpegPicture* ref, int address) {
  int row = address / s->mb_width, col = address % s->mb_width;
  int stride = s->mb_width * 16;
  MpegPicture* cur = s->current_pic;
  size_t at = static_cast<size_t>(row) * 16 * stride + col * 16;
  for (int i = 0; i < 16; i++)
    memcpy(cur->luminance + at + i * stride, ref->luminance + at + i * stride, 16);
  int cstride = stride / 2;
  at = static_cast<size_t>(row) * 8 * cstride + col * 8;
  for (int i = 0; i < 8; i++) {
    memcpy(cur->cb + at + i * cstride, ref->cb + at + i * cstride, 8);
    memcpy(cur->cr + at + i * cstride, ref->cr + at + i * cstride, 8);
  }
}

// The macroblocks strictly between the last coded one and the current one.
inline int first_skipped(const MpegStream* s) { return s->prev_mb_address + 1 < 0 ? 0 : s->prev_mb_address + 1; }

}  // namespace

void SkipPMacroblocks(MpegStream* s) {
  if (s->newer_ref && s->current_pic) {
    // With no motion the prediction is the reference's own macroblock.
    for (int a = first_skipped(s); a < s->mb_address; a++) {
      copy_macroblock(s, s->newer_ref, a);
      if (s->output_type == 13) MpegCopyMacroblockOutput(s, a, 1, 0, 0, 0, 0, 0);
    }
  }
  s->prev_right_forw = 0;
  s->prev_down_forw = 0;
}

void SkipBMacroblocks(MpegStream* s) {
  if (!s->current_pic) return;
  int fr = s->prev_right_forw, fd = s->prev_down_forw;
  if (s->full_pel_forw) fr *= 2, fd *= 2;
  int br = s->prev_right_back, bd = s->prev_down_back;
  if (s->full_pel_back) br *= 2, bd *= 2;
  // The per-macroblock ordered dither copies the output of skipped
  // macroblocks that repeat a one-sided prediction, and predicts no samples
  // for them (no picture predicts from a B picture). Two-sided ones are
  // predicted and converted.
  if (s->output_type == 13 && s->mb_flags && (s->prev_forw != 0) != (s->prev_back != 0) &&
      first_skipped(s) < s->mb_address &&
      MpegCopyMacroblockOutput(s, first_skipped(s), s->prev_forw, fr, fd, s->prev_back, br, bd)) {
    for (int a = first_skipped(s) + 1; a < s->mb_address; a++) {
      MpegCopyMacroblockOutput(s, a, s->prev_forw, fr, fd, s->prev_back, br, bd);
    }
    return;
  }
  bool forw = s->prev_forw, back = s->prev_back;
  // A prediction from a reference the stream does not hold leaves the
  // macroblocks as they are, as it does for a coded block.
  if ((forw && !s->older_ref) || (back && !s->newer_ref)) return;
  if (!forw && !back) {
    // No direction known yet: the co-located samples of the newer reference.
    if (!s->newer_ref) return;
    back = true;
    br = bd = 0;
  }
  mb_scratch f, b;
  for (int a = first_skipped(s); a < s->mb_address; a++) {
    if (forw) predict_skipped(s, s->older_ref, a, fr, fd, f);
    if (back) predict_skipped(s, s->newer_ref, a, br, bd, b);
    if (forw && back) {
      for (int i = 0; i < 256; i++) f.y[i] = static_cast<uint8_t>((f.y[i] + b.y[i]) >> 1);
      for (int i = 0; i < 64; i++) {
        f.cb[i] = static_cast<uint8_t>((f.cb[i] + b.cb[i]) >> 1);
        f.cr[i] = static_cast<uint8_t>((f.cr[i] + b.cr[i]) >> 1);
      }
    }
    store_macroblock(s, a, forw ? f : b);
  }
}
