// Full-colour conversion: tables from Y, Cr and Cb to pixel bits, and the
// four converters at one and two times the picture's size.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "plugins/mpgplayer/mpeg_output.h"

namespace {

void* plain_calloc(size_t bytes) { return calloc(1, bytes); }

// Gamma and chroma correction stay off in the player; the tables are built
// as though they could be switched on.
constexpr bool kGammaCorrect = false;
constexpr double kGamma = 1.0;
constexpr bool kChromaCorrect = false;
constexpr double kChromaFactor = 1.0;

constexpr double kCrToR = 1.4013377926421404, kCrToG = -0.7136038186157518;
constexpr double kCbToG = -0.34441087613293053, kCbToB = 1.7734138972809665;

// Whether single-precision products truncate to the tables' entries for
// every value, which lets the chroma terms be worked out eight at a time.
bool float_terms_exact = false;

int32_t* r_storage = nullptr;
int32_t* g_storage = nullptr;
int32_t* b_storage = nullptr;

template <typename T>
bool ensure(T*& table, size_t count) {
  if (!table) table = static_cast<T*>(mpeg_table_alloc(count * sizeof(T)));
  return table != nullptr;
}

}  // namespace

void* (*mpeg_table_alloc)(size_t bytes) = plain_calloc;
uint32_t pixel_value[256];
int32_t *lum_tab, *cr_to_r, *cr_to_g, *cb_to_g, *cb_to_b;
int32_t *r_pixel, *g_pixel, *b_pixel;
int full_colour_tables = 0;

int CountMaskBits(uint32_t mask) { return __builtin_popcount(mask); }

int MaskShift(uint32_t mask) { return mask == 0 ? 32 : __builtin_ctz(mask); }

bool InitColorDither(int thirty_two) {
  bool ok = ensure(lum_tab, 256) && ensure(cr_to_r, 256) && ensure(cr_to_g, 256) && ensure(cb_to_g, 256) &&
            ensure(cb_to_b, 256) && ensure(r_storage, 768) && ensure(g_storage, 768) && ensure(b_storage, 768);
  if (!ok) {
    // The converters test the pixel tables, so a picture is then left
    // unconverted rather than the process ended.
    r_pixel = g_pixel = b_pixel = nullptr;
    fputs("Could not get enough memory in InitColorDither\n", stderr);
    return false;
  }
  for (int i = 0; i < 256; i++) {
    lum_tab[i] = i;
    if (kGammaCorrect) lum_tab[i] = static_cast<int32_t>(255.0 * std::pow(i / 255.0, 1.0 / kGamma));
    double c = i - 128;
    if (kChromaCorrect) {
      c = static_cast<int>(c * kChromaFactor);
      if (c >= 0 && c > 127) c = 127;
      if (c < 0 && c < -128) c = -128;
    }
    cr_to_r[i] = static_cast<int32_t>(kCrToR * c);
    cr_to_g[i] = static_cast<int32_t>(kCrToG * c);
    cb_to_g[i] = static_cast<int32_t>(kCbToG * c);
    cb_to_b[i] = static_cast<int32_t>(kCbToB * c);
  }
  float_terms_exact = !kChromaCorrect;
  for (int i = 0; i < 256 && float_terms_exact; i++) {
    const float c = static_cast<float>(i - 128);
    volatile float r = static_cast<float>(kCrToR) * c, gr = static_cast<float>(kCrToG) * c;
    volatile float gb = static_cast<float>(kCbToG) * c, b = static_cast<float>(kCbToB) * c;
    float_terms_exact = static_cast<int32_t>(r) == cr_to_r[i] && static_cast<int32_t>(gr) == cr_to_g[i] &&
                        static_cast<int32_t>(gb) == cb_to_g[i] && static_cast<int32_t>(b) == cb_to_b[i];
  }
  int32_t* storage[3] = {r_storage, g_storage, b_storage};
  for (int k = 0; k < 3; k++) {
    uint32_t m = pixel_value[k];
    int bits = CountMaskBits(m), shift = MaskShift(m);
    int32_t* t = storage[k];
    for (int i = 0; i < 256; i++) {
      uint32_t v = bits == 0 || shift >= 32 ? 0 : (uint32_t(i) >> (8 - (bits > 8 ? 8 : bits))) << shift;
      if (!thirty_two) v |= v << 16;
      t[256 + i] = static_cast<int32_t>(v);
    }
    for (int i = 0; i < 256; i++) t[i] = t[256];
    for (int i = 512; i < 768; i++) t[i] = t[511];
  }
  const bool masks24 = pixel_value[0] == 0xFF && pixel_value[1] == 0xFF00 && pixel_value[2] == 0xFF0000;
  const bool masks16 = pixel_value[0] == kMask16Red && pixel_value[1] == kMask16Green && pixel_value[2] == kMask16Blue;
  full_colour_tables = thirty_two && masks24 ? 32 : !thirty_two && masks16 ? 16 : -1;
  r_pixel = r_storage + 256;
  g_pixel = g_storage + 256;
  b_pixel = b_storage + 256;
  return true;
}

// The pixel of luminance sample y with the chroma terms of its square.
static inline uint32_t full_colour(int y, int r, int g, int b) {
  int l = lum_tab[y];
  return static_cast<uint32_t>(r_pixel[l + r] | g_pixel[l + g] | b_pixel[l + b]);
}

// Hands put each square of four luminance samples that share one Cr and one
// Cb sample: its first row y, its column x in squares, and its pixels top
// left, top right, bottom left, bottom right.
template <typename Put>
static inline void each_square(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, int rows, int cols,
                               Put put) {
  const int half = cols / 2;
  for (int y = 0; y + 1 < rows; y += 2) {
    const uint8_t* l0 = lum + size_t(y) * cols;
    const uint8_t* l1 = l0 + cols;
    for (int x = 0; x < half; x++) {
      int vr = *cr++, vb = *cb++;
      int r = cr_to_r[vr], g = cr_to_g[vr] + cb_to_g[vb], b = cb_to_b[vb];
      const uint32_t p[4] = {full_colour(l0[2 * x], r, g, b), full_colour(l0[2 * x + 1], r, g, b),
                             full_colour(l1[2 * x], r, g, b), full_colour(l1[2 * x + 1], r, g, b)};
      put(y, x, p);
    }
  }
}

#if defined(__SSE2__)
namespace {

// Sixteen pixels of one row: Y plus each chroma term, held to 0..255 by the
// saturating pack exactly as the tables' ends hold it, then laid out as
// red, green, blue, 0.
inline void sixteen_pixels(const uint8_t* y, __m128i r, __m128i g, __m128i b, uint32_t* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i yv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
  const __m128i ylo = _mm_unpacklo_epi8(yv, zero), yhi = _mm_unpackhi_epi8(yv, zero);
  // Each chroma term serves two neighbouring pixels.
  const __m128i rlo = _mm_unpacklo_epi16(r, r), rhi = _mm_unpackhi_epi16(r, r);
  const __m128i glo = _mm_unpacklo_epi16(g, g), ghi = _mm_unpackhi_epi16(g, g);
  const __m128i blo = _mm_unpacklo_epi16(b, b), bhi = _mm_unpackhi_epi16(b, b);
  const __m128i red = _mm_packus_epi16(_mm_add_epi16(ylo, rlo), _mm_add_epi16(yhi, rhi));
  const __m128i green = _mm_packus_epi16(_mm_add_epi16(ylo, glo), _mm_add_epi16(yhi, ghi));
  const __m128i blue = _mm_packus_epi16(_mm_add_epi16(ylo, blo), _mm_add_epi16(yhi, bhi));
  const __m128i rg_lo = _mm_unpacklo_epi8(red, green), rg_hi = _mm_unpackhi_epi8(red, green);
  const __m128i b0_lo = _mm_unpacklo_epi8(blue, zero), b0_hi = _mm_unpackhi_epi8(blue, zero);
  auto* o = reinterpret_cast<__m128i*>(out);
  _mm_storeu_si128(o, _mm_unpacklo_epi16(rg_lo, b0_lo));
  _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(rg_lo, b0_lo));
  _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(rg_hi, b0_hi));
  _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(rg_hi, b0_hi));
}

// The truncated products of eight chroma samples with one factor.
inline __m128i eight_terms(__m128 lo, __m128 hi, float factor) {
  const __m128 f = _mm_set1_ps(factor);
  return _mm_packs_epi32(_mm_cvttps_epi32(_mm_mul_ps(lo, f)), _mm_cvttps_epi32(_mm_mul_ps(hi, f)));
}

// Eight samples less 128 as two halves of single-precision values.
inline void eight_centred(const uint8_t* p, __m128* lo, __m128* hi) {
  const __m128i v = _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                                                    _mm_setzero_si128()),
                                  _mm_set1_epi16(128));
  *lo = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16));
  *hi = _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16));
}

}  // namespace
#endif

void ConvertFullColour32(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                         int cols) {
  if (!r_pixel) return;
  auto* row0 = reinterpret_cast<uint32_t*>(out);
  const int half = cols / 2;
#if defined(__SSE2__)
  // With the 24-bit masks and no gamma a table's pixel bits are the clamped
  // sum itself in its byte: sixteen pixels at a time give the same result.
  // The chroma terms are worked out eight at a time when single precision
  // gives the tables' entries.
  const bool plain = full_colour_tables == 32 && !kGammaCorrect && float_terms_exact;
#endif
  for (int y = 0; y + 1 < rows; y += 2) {
    const uint8_t* l0 = lum + size_t(y) * cols;
    const uint8_t* l1 = l0 + cols;
    uint32_t* o0 = row0 + size_t(y) * cols;
    uint32_t* o1 = o0 + cols;
    int x = 0;
#if defined(__SSE2__)
    if (plain) {
      for (; x + 8 <= half; x += 8) {
        __m128 crl, crh, cbl, cbh;
        eight_centred(cr + x, &crl, &crh);
        eight_centred(cb + x, &cbl, &cbh);
        const __m128i r = eight_terms(crl, crh, static_cast<float>(kCrToR));
        const __m128i g = _mm_add_epi16(eight_terms(crl, crh, static_cast<float>(kCrToG)),
                                        eight_terms(cbl, cbh, static_cast<float>(kCbToG)));
        const __m128i b = eight_terms(cbl, cbh, static_cast<float>(kCbToB));
        sixteen_pixels(l0, r, g, b, o0);
        sixteen_pixels(l1, r, g, b, o1);
        l0 += 16, l1 += 16, o0 += 16, o1 += 16;
      }
      cr += x, cb += x;
    }
#endif
    for (; x < half; x++) {
      int vr = *cr++, vb = *cb++;
      int r = cr_to_r[vr], g = cr_to_g[vr] + cb_to_g[vb], b = cb_to_b[vb];
      o0[0] = full_colour(l0[0], r, g, b);
      o0[1] = full_colour(l0[1], r, g, b);
      o1[0] = full_colour(l1[0], r, g, b);
      o1[1] = full_colour(l1[1], r, g, b);
      l0 += 2, l1 += 2, o0 += 2, o1 += 2;
    }
  }
}

void ConvertFullColour16(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                         int cols) {
  if (!r_pixel) return;
  auto* row0 = reinterpret_cast<uint16_t*>(out);
  each_square(lum, cr, cb, rows, cols, [&](int y, int x, const uint32_t* p) {
    uint16_t* o = row0 + size_t(y) * cols + 2 * x;
    for (int q = 0; q < 4; q++) o[(q >> 1) * cols + (q & 1)] = static_cast<uint16_t>(p[q]);
  });
}

void ConvertFullColour32x2(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                           int cols) {
  if (!r_pixel) return;
  auto* base = reinterpret_cast<uint32_t*>(out);
  const size_t w2 = size_t(cols) * 2;
  each_square(lum, cr, cb, rows, cols, [&](int y, int x, const uint32_t* p) {
    uint32_t* o = base + size_t(y) * 2 * w2;  // output rows 2y .. 2y + 3
    for (int q = 0; q < 4; q++) {
      uint32_t* d = o + (q >> 1) * 2 * w2 + 4 * x + (q & 1) * 2;
      d[0] = d[1] = d[w2] = d[w2 + 1] = p[q];
    }
  });
}

void ConvertFullColour16x2(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                           int cols) {
  if (!r_pixel) return;
  // A 32-bit word holds two 16-bit pixels: one table value (both halves
  // alike) doubles a pixel across.
  auto* base = reinterpret_cast<uint32_t*>(out);
  const size_t words = size_t(cols);  // 2 x cols pixels of 16 bits per output row
  each_square(lum, cr, cb, rows, cols, [&](int y, int x, const uint32_t* p) {
    uint32_t* o = base + size_t(y) * 2 * words;
    for (int q = 0; q < 4; q++) {
      uint32_t* d = o + (q >> 1) * 2 * words + 2 * x + (q & 1);
      d[0] = d[words] = p[q];
    }
  });
}
