// The inverse DCT: a separable integer transform with 13-bit constants, each
// pass done for all eight rows or columns at once.
#include <cstring>

#include "plugins/mpgplayer/mpeg_stream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// One pass over the eight columns of a block at once (inputs d0 to d7 are
// rows 0 to 7), in 32-bit lanes the compiler can vectorise. The formulas are
// multiplied out, one product of a 16-bit input and a 16-bit constant per
// term, and the zero tests become per-column choices: the even part's within
// its formulas, the odd part's as corrections of the full formula. Every sum
// of these products stays below 2^31 for any 16-bit inputs, so no sum can
// overflow.
template <int Shift>
void column_pass(int16_t* block) {
  int32_t even[4][8], odd[4][8];
  for (int c = 0; c < 8; c++) {
    int32_t d0 = block[c], d2 = block[16 + c], d4 = block[32 + c], d6 = block[48 + c];
    int32_t t0 = (d0 + d4) * 8192;
    int32_t t1 = (d0 - d4) * 8192;
    int32_t t2 = 4433 * d2 - 10703 * d6 - (d2 != 0 ? d6 : 0);
    // Alone, d2 x 10703.5 truncated toward zero: 10703 x d2 + d2 / 2.
    int32_t t3 = 10703 * d2 + 4433 * d6 + (d6 == 0 ? d2 / 2 : 0);
    even[0][c] = t0 + t3;
    even[1][c] = t1 + t2;
    even[2][c] = t1 - t2;
    even[3][c] = t0 - t3;
  }
  for (int c = 0; c < 8; c++) {
    int32_t d1 = block[8 + c], d3 = block[24 + c], d5 = block[40 + c], d7 = block[56 + c];
    // With one or two non-zero inputs the shortcut formulas apply, which
    // differ from the full formula by one unit of some inputs (a zero input
    // adds nothing, whatever its unit).
    bool few = (d1 != 0) + (d3 != 0) + (d5 != 0) + (d7 != 0) <= 2;
    bool no_5_7 = d5 == 0 && d7 == 0;
    odd[0][c] = 2260 * d1 - 6436 * d3 + 9633 * d5 - 11363 * d7 + (few ? d7 : 0) +
                (no_5_7 && d3 != 0 ? d1 : 0);
    odd[1][c] = 6437 * d1 - 11362 * d3 + 2261 * d5 + 9633 * d7 - (few && d7 == 0 ? d1 + d5 : 0) -
                (no_5_7 && d1 != 0 ? d3 : 0);
    odd[2][c] = 9633 * d1 - 2259 * d3 - 11362 * d5 - 6436 * d7 - (few ? d3 : 0);
    odd[3][c] = 11363 * d1 + 9633 * d3 + 6437 * d5 + 2260 * d7 - (few ? d1 : 0) -
                (few && d3 == 0 && d7 == 0 ? d5 : 0);
  }
  auto r = [](int32_t x) { return static_cast<int16_t>((x + (1 << (Shift - 1))) >> Shift); };
  for (int c = 0; c < 8; c++) {
    block[0 * 8 + c] = r(even[0][c] + odd[3][c]);
    block[7 * 8 + c] = r(even[0][c] - odd[3][c]);
    block[1 * 8 + c] = r(even[1][c] + odd[2][c]);
    block[6 * 8 + c] = r(even[1][c] - odd[2][c]);
    block[2 * 8 + c] = r(even[2][c] + odd[1][c]);
    block[5 * 8 + c] = r(even[2][c] - odd[1][c]);
    block[3 * 8 + c] = r(even[3][c] + odd[0][c]);
    block[4 * 8 + c] = r(even[3][c] - odd[0][c]);
  }
}

void transpose(const int16_t* in, int16_t* out) {
  for (int r = 0; r < 8; r++) {
    for (int c = 0; c < 8; c++) out[c * 8 + r] = in[r * 8 + c];
  }
}

#if defined(__SSE2__)

// The same passes with SSE2, whose pmaddwd makes each pair of 16-bit by
// 16-bit products of a formula, summed in 32 bits, in one instruction. A
// pass works on eight 16-bit lanes (one row of inputs each), split in two
// halves of four 32-bit lanes for the sums.
using v16 = __m128i;

// The constant of a pmaddwd: a for the first lane of each pair, b for the second.
inline v16 pair(int a, int b) {
  return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(b) << 16) |
                                             (static_cast<uint32_t>(a) & 0xFFFF)));
}

template <int Half>
inline v16 interleave(v16 a, v16 b) {
  return Half ? _mm_unpackhi_epi16(a, b) : _mm_unpacklo_epi16(a, b);
}

template <int Half>
inline v16 widen(v16 a) {
  return _mm_srai_epi32(interleave<Half>(a, a), 16);
}

// The per-lane zero-test corrections of the column pass, as 16-bit values
// that are the input or zero.
struct corrections {
  v16 e2, e3;      // subtracted from t2, added to t3
  v16 a0, b0;      // added to odd[0]
  v16 a1, b1, c1;  // subtracted from odd[1]
  v16 a2;          // subtracted from odd[2]
  v16 a3, b3;      // subtracted from odd[3]
};

inline corrections corrections_of(const v16 d[8]) {
  const v16 zero = _mm_setzero_si128();
  v16 z1 = _mm_cmpeq_epi16(d[1], zero), z2 = _mm_cmpeq_epi16(d[2], zero);
  v16 z3 = _mm_cmpeq_epi16(d[3], zero), z5 = _mm_cmpeq_epi16(d[5], zero);
  v16 z6 = _mm_cmpeq_epi16(d[6], zero), z7 = _mm_cmpeq_epi16(d[7], zero);
  corrections c;
  c.e2 = _mm_andnot_si128(z2, d[6]);
  // d2 / 2 truncated toward zero.
  v16 half2 = _mm_srai_epi16(_mm_add_epi16(d[2], _mm_srli_epi16(d[2], 15)), 1);
  c.e3 = _mm_and_si128(z6, half2);
  // The zero masks are -1 each: their sum is minus the number of zero inputs,
  // at most -2 when at most two inputs are not zero.
  v16 zeros = _mm_add_epi16(_mm_add_epi16(z1, z3), _mm_add_epi16(z5, z7));
  v16 few = _mm_cmplt_epi16(zeros, _mm_set1_epi16(-1));
  v16 no_5_7 = _mm_and_si128(z5, z7);
  v16 few_no_7 = _mm_and_si128(few, z7);
  c.a0 = _mm_and_si128(few, d[7]);
  c.b0 = _mm_and_si128(_mm_andnot_si128(z3, no_5_7), d[1]);
  c.a1 = _mm_and_si128(few_no_7, d[1]);
  c.b1 = _mm_and_si128(few_no_7, d[5]);
  c.c1 = _mm_and_si128(_mm_andnot_si128(z1, no_5_7), d[3]);
  c.a2 = _mm_and_si128(few, d[3]);
  c.a3 = _mm_and_si128(few, d[1]);
  c.b3 = _mm_and_si128(_mm_and_si128(few_no_7, z3), d[5]);
  return c;
}

// (x + 2^(Shift - 1)) >> Shift kept to 16 bits, sign-extended in 32-bit
// lanes (the rounding term is already in x). After a shift of more than 15
// bits every 32-bit value fits.
template <int Shift>
inline v16 descale(v16 x) {
  if constexpr (Shift >= 16) {
    return _mm_srai_epi32(x, Shift);
  } else {
    return _mm_srai_epi32(_mm_slli_epi32(x, 16 - Shift), 16);
  }
}

template <int Half, int Shift>
inline void pass_half(const v16 d[8], const corrections& c, v16 out[8]) {
  const v16 round = _mm_set1_epi32(1 << (Shift - 1));
  v16 p04 = interleave<Half>(d[0], d[4]), p26 = interleave<Half>(d[2], d[6]);
  v16 p13 = interleave<Half>(d[1], d[3]), p57 = interleave<Half>(d[5], d[7]);
  // The rounding term rides on t0 and t1, one of which each output holds.
  v16 t0 = _mm_add_epi32(_mm_madd_epi16(p04, pair(8192, 8192)), round);
  v16 t1 = _mm_add_epi32(_mm_madd_epi16(p04, pair(8192, -8192)), round);
  v16 t2 = _mm_sub_epi32(_mm_madd_epi16(p26, pair(4433, -10703)), widen<Half>(c.e2));
  v16 t3 = _mm_add_epi32(_mm_madd_epi16(p26, pair(10703, 4433)), widen<Half>(c.e3));
  v16 e0 = _mm_add_epi32(t0, t3), e1 = _mm_add_epi32(t1, t2);
  v16 e2 = _mm_sub_epi32(t1, t2), e3 = _mm_sub_epi32(t0, t3);
  const v16 ones = pair(1, 1), minus = pair(-1, -1);
  v16 o0 = _mm_add_epi32(
      _mm_add_epi32(_mm_madd_epi16(p13, pair(2260, -6436)), _mm_madd_epi16(p57, pair(9633, -11363))),
      _mm_madd_epi16(interleave<Half>(c.a0, c.b0), ones));
  v16 o1 = _mm_add_epi32(
      _mm_add_epi32(_mm_madd_epi16(p13, pair(6437, -11362)), _mm_madd_epi16(p57, pair(2261, 9633))),
      _mm_sub_epi32(_mm_madd_epi16(interleave<Half>(c.a1, c.b1), minus), widen<Half>(c.c1)));
  v16 o2 = _mm_sub_epi32(
      _mm_add_epi32(_mm_madd_epi16(p13, pair(9633, -2259)), _mm_madd_epi16(p57, pair(-11362, -6436))),
      widen<Half>(c.a2));
  v16 o3 = _mm_add_epi32(
      _mm_add_epi32(_mm_madd_epi16(p13, pair(11363, 9633)), _mm_madd_epi16(p57, pair(6437, 2260))),
      _mm_madd_epi16(interleave<Half>(c.a3, c.b3), minus));
  out[0] = descale<Shift>(_mm_add_epi32(e0, o3));
  out[7] = descale<Shift>(_mm_sub_epi32(e0, o3));
  out[1] = descale<Shift>(_mm_add_epi32(e1, o2));
  out[6] = descale<Shift>(_mm_sub_epi32(e1, o2));
  out[2] = descale<Shift>(_mm_add_epi32(e2, o1));
  out[5] = descale<Shift>(_mm_sub_epi32(e2, o1));
  out[3] = descale<Shift>(_mm_add_epi32(e3, o0));
  out[4] = descale<Shift>(_mm_sub_epi32(e3, o0));
}

template <int Shift>
inline void simd_pass(v16 d[8]) {
  corrections c = corrections_of(d);
  v16 low[8], high[8];
  pass_half<0, Shift>(d, c, low);
  pass_half<1, Shift>(d, c, high);
  for (int k = 0; k < 8; k++) d[k] = _mm_packs_epi32(low[k], high[k]);
}

inline void simd_transpose(v16 r[8]) {
  v16 a0 = _mm_unpacklo_epi16(r[0], r[1]), a1 = _mm_unpackhi_epi16(r[0], r[1]);
  v16 a2 = _mm_unpacklo_epi16(r[2], r[3]), a3 = _mm_unpackhi_epi16(r[2], r[3]);
  v16 a4 = _mm_unpacklo_epi16(r[4], r[5]), a5 = _mm_unpackhi_epi16(r[4], r[5]);
  v16 a6 = _mm_unpacklo_epi16(r[6], r[7]), a7 = _mm_unpackhi_epi16(r[6], r[7]);
  v16 b0 = _mm_unpacklo_epi32(a0, a2), b1 = _mm_unpackhi_epi32(a0, a2);
  v16 b2 = _mm_unpacklo_epi32(a1, a3), b3 = _mm_unpackhi_epi32(a1, a3);
  v16 b4 = _mm_unpacklo_epi32(a4, a6), b5 = _mm_unpackhi_epi32(a4, a6);
  v16 b6 = _mm_unpacklo_epi32(a5, a7), b7 = _mm_unpackhi_epi32(a5, a7);
  r[0] = _mm_unpacklo_epi64(b0, b4);
  r[1] = _mm_unpackhi_epi64(b0, b4);
  r[2] = _mm_unpacklo_epi64(b1, b5);
  r[3] = _mm_unpackhi_epi64(b1, b5);
  r[4] = _mm_unpacklo_epi64(b2, b6);
  r[5] = _mm_unpackhi_epi64(b2, b6);
  r[6] = _mm_unpacklo_epi64(b3, b7);
  r[7] = _mm_unpackhi_epi64(b3, b7);
}

#endif

}  // namespace

// The row pass is the column pass of the transposed block. A row of zeros
// but d0 needs no shortcut of its own: the formulas give it 2 x d0 throughout.
void IdctPortable(int16_t* block) {
  int16_t rows[64];
  transpose(block, rows);
  column_pass<12>(rows);
  transpose(rows, block);
  column_pass<17>(block);
}

void Idct(int16_t* block) {
#if defined(__SSE2__)
  v16 r[8];
  for (int i = 0; i < 8; i++) r[i] = _mm_loadu_si128(reinterpret_cast<const v16*>(block + 8 * i));
  simd_transpose(r);
  simd_pass<12>(r);
  simd_transpose(r);
  simd_pass<17>(r);
  for (int i = 0; i < 8; i++) _mm_storeu_si128(reinterpret_cast<v16*>(block + 8 * i), r[i]);
#else
  IdctPortable(block);
#endif
}

void IdctSparse(int16_t* block, int position) {
  if (position != 0) {
    Idct(block);
    return;
  }
  int v = block[0];
  int r = v >= 0 ? (v + 4) / 8 : -((4 - v) / 8);
  auto fill = static_cast<int16_t>(r);
  for (int i = 0; i < 64; i++) block[i] = fill;
}
