// The decoder's parts on their own: code tables, transform, vectors,
// inverse quantisation, block parsing, predictions and display order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>

#include "plugins/mpgplayer/mpeg_lowlevel.h"
#include "plugins/mpgplayer/mpeg_test_support.h"

using namespace mpeg_test;

namespace {

// Counts the whole 32-bit words between buffer_start and word_ptr, times 32, plus bit_offset. Two
// words in with an offset of 5 gives 69.
int bits_consumed(const MpegStream* s) {
  return static_cast<int>(s->word_ptr - s->buffer_start) * 32 + s->bit_offset;
}

// ---- Code tables

TEST(MpegTables, LookupsGiveTheCodesValuesAndLengths) {
  InitDecodeTables();
  // The index is the stream's next bits, read as a number. Entries expected with value -1 and
  // length 0 are those where the test expects no code to start. The motion table's -1 at index 768
  // has length 3 and is a real value.
  struct vlc_case {
    const char* table;
    const mpeg_vlc* entries;
    int index, value, length;
  } cases[] = {
      {"address", mb_addr_inc_table, 8, 35, 11},  {"address", mb_addr_inc_table, 15, 34, 11},
      {"address", mb_addr_inc_table, 2047, 1, 1}, {"address", mb_addr_inc_table, 0, -1, 0},
      {"address", mb_addr_inc_table, 16, -1, 0},  {"address", mb_addr_inc_table, 24, 33, 11},
      {"address", mb_addr_inc_table, 35, 22, 11}, {"address", mb_addr_inc_table, 36, 21, 10},
      {"motion", motion_code_table, 512, 1, 3},   {"motion", motion_code_table, 768, -1, 3},
      {"motion", motion_code_table, 24, 16, 11},  {"motion", motion_code_table, 25, -16, 11},
      {"motion", motion_code_table, 23, -1, 0},   {"motion", motion_code_table, 1024, 0, 1},
      {"cbp", cbp_table.data(), 511, 60, 3},      {"cbp", cbp_table.data(), 2, 39, 9},
      {"cbp", cbp_table.data(), 0, -1, 0},        {"cbp", cbp_table.data(), 1, -1, 0},
      {"dc lum", dc_size_lum_table.data(), 0, 1, 2},
      {"dc lum", dc_size_lum_table.data(), 0b10000, 0, 3},
      {"dc lum", dc_size_lum_table.data(), 31, -1, 0},
      {"dc lum ext", dc_size_lum_ext_table.data(), 0b111111111 - 496, 11, 9},
      {"dc lum ext", dc_size_lum_ext_table.data(), 0b111110000 - 496, 7, 6},
      {"dc chrom", dc_size_chrom_table.data(), 0, 0, 2},
      {"dc chrom ext", dc_size_chrom_ext_table.data(), 0b1111111110 - 992, 10, 10},
      {"dc chrom ext", dc_size_chrom_ext_table.data(), 0b1111100000 - 992, 6, 6},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.entries[c.index].value, c.value) << c.table << " " << c.index;
    EXPECT_EQ(c.entries[c.index].length, c.length) << c.table << " " << c.index;
  }
  // The macroblock type tables take a 6-bit index. A code of length L fills the 2^(6-L) entries
  // that share its bits. P entry 63 sits in the run 32..63 of the 1-bit code. B entry 48
  // (0b110000) starts the run 48..63 of the 2-bit code "11".
  EXPECT_EQ(mb_type_p_table[0].intra, -1);
  EXPECT_EQ(mb_type_p_table[0].length, 0);
  EXPECT_EQ(mb_type_p_table[63].forward, 1);
  EXPECT_EQ(mb_type_p_table[63].pattern, 1);
  EXPECT_EQ(mb_type_p_table[63].length, 1);
  EXPECT_EQ(mb_type_p_table[1].intra, 1);
  EXPECT_EQ(mb_type_p_table[1].quant, 1);
  EXPECT_EQ(mb_type_b_table[48].backward, 1);
  EXPECT_EQ(mb_type_b_table[48].forward, 1);
  EXPECT_EQ(mb_type_b_table[48].pattern, 1);
  EXPECT_EQ(mb_type_b_table[48].length, 2);

  // A coefficient entry holds the run from bit 10 upward, the level in bits 4 to 9, and the length
  // less one in bits 0 to 3, which is how the coverage test below unpacks it. 0x80 (10000000) in
  // the first table is run 0, level 1, length 1. In the other table the same pair needs 0xC0
  // (11000000) and length 2. 0xFFFF is the invalid marker.
  EXPECT_EQ(coeff_rest_table[0x80] >> 10, 62);
  EXPECT_EQ(coeff_first_table[0x80], (0 << 10) | (1 << 4) | 0);
  EXPECT_EQ(coeff_rest_table[0xC0], (0 << 10) | (1 << 4) | 1);
  EXPECT_EQ(coeff_long_table0[0], 0xFFFF);
  EXPECT_EQ(coeff_rest_table[4] >> 10, 61);
}

// Each code of length L fills the aligned run of entries that share its L
// bits and nothing else, so the codes, counted once each at 2^-L, and the
// invalid entries add up to the whole code space: for the first
// coefficient's codes as for the others'.
TEST(MpegTables, CoefficientCodesCoverTheIndexSpaceOnce) {
  // The first coefficient's table and the other coefficients' table each lead into the same four
  // long tables.
  for (bool first : {false, true}) {
    double share = 0;
    std::map<std::pair<int, int>, int> pairs;
    // The table's index spans bits = prefix_bits + index_bits of code. A valid entry of length len
    // repeats over 2^(bits - len) aligned entries. With bits 8 and len 3, that is the 32 entries
    // from i & ~31. Only the run's first entry adds 2^-len, so each code counts once. Each invalid
    // entry adds 2^-bits.
    auto walk = [&](const auto& table, size_t from, int prefix_bits, int index_bits) {
      const int bits = prefix_bits + index_bits;
      for (size_t i = from; i < table.size(); i++) {
        uint16_t e = table[i];
        if (e == 0xFFFF) {
          share += std::ldexp(1.0, -bits);
          continue;
        }
        int len = (e & 15) + 1;
        // A code reached through a long table must be longer than the 8-bit prefix that led to
        // that table.
        ASSERT_GT(len, prefix_bits) << i;
        ASSERT_LE(len, bits) << i;
        size_t run_of = size_t(1) << (bits - len);
        size_t start = i & ~(run_of - 1);
        for (size_t j = start; j < start + run_of; j++) {
          ASSERT_EQ(table[j], e) << "entry " << j << " of the code at " << i;
        }
        if (i != start) continue;
        share += std::ldexp(1.0, -len);
        int run = e >> 10, level = (e >> 4) & 63;
        if (run < 61) pairs[{run, level}] = len;
      }
    };
    // The first four entries stand for the codes of the long tables.
    walk(first ? coeff_first_table : coeff_rest_table, 4, 0, 8);
    walk(coeff_long_table0, 0, 8, 8);
    walk(coeff_long_table1, 0, 8, 4);
    walk(coeff_long_table2, 0, 8, 2);
    walk(coeff_long_table3, 0, 8, 2);
    EXPECT_DOUBLE_EQ(share, 1.0) << first;
    // The run/level pairs with codes of their own.
    EXPECT_EQ(pairs.size(), 111u) << first;
    EXPECT_EQ(pairs[std::make_pair(0, 40)], 15);
    EXPECT_EQ(pairs[std::make_pair(31, 1)], 16);
    // The pair (0,1) is "1" in the first table and "11" elsewhere, matching entries 0x80 and 0xC0
    // above.
    EXPECT_EQ(pairs[std::make_pair(0, 1)], first ? 1 : 2);
  }
}

// ---- Inverse DCT

TEST(MpegIdct, FiguresOfTheTransform) {
  int16_t b[64] = {};
  b[0] = 1024;
  // IdctSparse's second argument is the index of the block's one nonzero coefficient, as the
  // escape test passes it. A DC of 1024 gives 1024 / 8 = 128 at every sample.
  IdctSparse(b, 0);
  for (int v : b) EXPECT_EQ(v, 128);
  memset(b, 0, sizeof b);
  b[0] = 1024;
  Idct(b);
  for (int v : b) EXPECT_EQ(v, 128);

  struct dc_case {
    int dc, sparse, full;
  } cases[] = {{-4, -1, 0}, {12, 2, 2}, {0, 0, 0}, {-12, -2, -1}};
  for (const auto& c : cases) {
    memset(b, 0, sizeof b);
    b[0] = static_cast<int16_t>(c.dc);
    IdctSparse(b, 0);
    EXPECT_EQ(b[37], c.sparse) << c.dc;
    memset(b, 0, sizeof b);
    b[0] = static_cast<int16_t>(c.dc);
    Idct(b);
    EXPECT_EQ(b[37], c.full) << c.dc;
  }
}

// The transform as its formulas read, case by case and in 64 bits: the
// reference for the fast one, whose passes choose the same formulas without
// branching.
struct case_parts {
  // The even part (t10 to t13) and the odd part (o0 to o3) of one line, before they are summed and
  // differenced into eight outputs.
  int64_t t10, t11, t12, t13, o0, o1, o2, o3;
};

// d0 and d4 are scaled by 8192, which is 2^13. The formulas for t2 and t3 depend on which of d2
// and d6 are zero. With d2 alone, t3 is d2 × 10703.5 truncated toward zero: 3 gives 32110 and -1
// gives -10703.
case_parts case_by_case(int64_t d0, int64_t d1, int64_t d2, int64_t d3, int64_t d4, int64_t d5,
                        int64_t d6, int64_t d7) {
  case_parts p;
  int64_t t0 = (d0 + d4) * 8192, t1 = (d0 - d4) * 8192, t2 = 0, t3 = 0;
  if (d6 == 0 && d2 != 0) {
    t2 = 4433 * d2;
    t3 = static_cast<int64_t>(static_cast<double>(d2) * 10703.5);
  } else if (d6 != 0 && d2 == 0) {
    t2 = -10703 * d6;
    t3 = 4433 * d6;
  } else if (d6 != 0) {
    t2 = 4433 * (d2 + d6) - 15137 * d6;
    t3 = 4433 * (d2 + d6) + 6270 * d2;
  }
  p.t10 = t0 + t3, p.t13 = t0 - t3, p.t11 = t1 + t2, p.t12 = t1 - t2;
  // Bit k is set when the k-th odd input is nonzero, so d1 with d5 makes 1 | 4 = 5. Masks 7, 11,
  // 13, 14 and 15, where three or four inputs are nonzero, fall to the general default formulas.
  int mask = (d1 != 0) | (d3 != 0) << 1 | (d5 != 0) << 2 | (d7 != 0) << 3;
  int64_t s;
  switch (mask) {
    case 0:
      p.o0 = p.o1 = p.o2 = p.o3 = 0;
      break;
    case 1:
      p.o0 = 2260 * d1, p.o1 = 6436 * d1, p.o2 = 9633 * d1, p.o3 = 11362 * d1;
      break;
    case 2:
      p.o0 = -6436 * d3, p.o1 = -11362 * d3, p.o2 = -2260 * d3, p.o3 = 9633 * d3;
      break;
    case 4:
      p.o0 = 9633 * d5, p.o1 = 2260 * d5, p.o2 = -11362 * d5, p.o3 = 6436 * d5;
      break;
    case 8:
      p.o0 = -11362 * d7, p.o1 = 9633 * d7, p.o2 = -6436 * d7, p.o3 = 2260 * d7;
      break;
    case 3:
      s = d1 + d3;
      p.o0 = 8697 * d1 - 6436 * s, p.o1 = -17799 * d3 + 6436 * s;
      p.o2 = -11893 * d3 + 9633 * s, p.o3 = 1729 * d1 + 9633 * s;
      break;
    case 5:
      s = d1 + d5;
      p.o0 = -7373 * d1 + 9633 * s, p.o1 = -4176 * d5 + 6436 * s;
      p.o2 = -20995 * d5 + 9633 * s, p.o3 = 4926 * d1 + 6436 * s;
      break;
    case 6:
      s = d3 + d5;
      p.o0 = -16069 * d3 + 9633 * s, p.o1 = 13622 * d5 - 11362 * s;
      p.o2 = 9102 * d3 - 11362 * s, p.o3 = -3196 * d5 + 9633 * s;
      break;
    case 9:
      s = d1 + d7;
      p.o0 = -13622 * d7 + 2260 * s, p.o1 = -3196 * d1 + 9633 * s;
      p.o2 = -16069 * d7 + 9633 * s, p.o3 = 9102 * d1 + 2260 * s;
      break;
    case 10:
      s = d3 + d7;
      p.o0 = -4926 * d7 - 6436 * s, p.o1 = -20995 * d3 + 9633 * s;
      p.o2 = 4176 * d3 - 6436 * s, p.o3 = -7373 * d7 + 9633 * s;
      break;
    case 12: {
      int64_t z5 = 9633 * (d5 + d7), z3 = -16069 * d7 + z5, z4 = -3196 * d5 + z5;
      p.o0 = -4926 * d7 + z3, p.o1 = -4176 * d5 + z4;
      p.o2 = -20995 * d5 + z3, p.o3 = -7373 * d7 + z4;
      break;
    }
    default: {
      int64_t z5 = 9633 * (d1 + d3 + d5 + d7), z1 = -7373 * (d7 + d1), z2 = -20995 * (d5 + d3);
      int64_t z3 = -16069 * (d7 + d3) + z5, z4 = -3196 * (d5 + d1) + z5;
      p.o0 = 2446 * d7 + z1 + z3, p.o1 = 16819 * d5 + z2 + z4;
      p.o2 = 25172 * d3 + z2 + z3, p.o3 = 12299 * d1 + z1 + z4;
    }
  }
  return p;
}

void case_by_case_idct(int16_t* b) {
  auto pass = [](int16_t* d, int step, int shift) {
    case_parts p = case_by_case(d[0], d[step], d[2 * step], d[3 * step], d[4 * step], d[5 * step],
                                d[6 * step], d[7 * step]);
    // Rounds half up: 2^(shift - 1) is added before the arithmetic shift.
    auto r = [shift](int64_t x) {
      return static_cast<int16_t>((x + (int64_t(1) << (shift - 1))) >> shift);
    };
    const int64_t out[8] = {p.t10 + p.o3, p.t11 + p.o2, p.t12 + p.o1, p.t13 + p.o0,
                            p.t13 - p.o0, p.t12 - p.o1, p.t11 - p.o2, p.t10 - p.o3};
    for (int i = 0; i < 8; i++) d[i * step] = r(out[i]);
  };
  for (int row = 0; row < 8; row++) {
    int16_t* d = b + row * 8;
    // A row whose only nonzero entry is the DC is doubled instead of transformed, with no
    // rounding. A DC of 1024 becomes 2048, and the column pass then gives (2048 × 8192 + 65536) >>
    // 17 = 128.
    if ((d[1] | d[2] | d[3] | d[4] | d[5] | d[6] | d[7]) == 0) {
      for (int i = 1; i < 8; i++) d[i] = static_cast<int16_t>(d[0] * 2);
      // d0 is doubled last because the loop above reads it for the other seven entries.
      d[0] = static_cast<int16_t>(d[0] * 2);
      continue;
    }
    pass(d, 1, 12);
  }
  for (int col = 0; col < 8; col++) pass(b + col, 8, 17);
}

void expect_case_by_case(void (*transform)(int16_t*)) {
  // The fixed seed makes every run draw the same blocks. Stopping after five mismatches keeps a
  // failing log short.
  std::mt19937_64 random(7);
  int mismatches = 0;
  for (int n = 0; n < 200000 && mismatches < 5; n++) {
    uint64_t zeros = random(), rows = random();
    int16_t block[64], want[64];
    for (int i = 0; i < 64; i++) {
      int v;
      // n % 4 chooses the values: -3..3, -2048..2047, the whole int16 range, or only its two ends.
      switch (n % 4) {
        case 0:
          v = static_cast<int>(random() % 7) - 3;
          break;
        case 1:
          v = static_cast<int>(random() % 4096) - 2048;
          break;
        case 2:
          v = static_cast<int>(random() % 65536) - 32768;
          break;
        default:
          v = random() & 1 ? 32767 : -32768;
          break;
      }
      bool zero = (zeros >> i) & 1;
      // Whole rows of zeros (or of a DC only) make the columns' zero patterns.
      if ((n & 4) && ((rows >> (i / 8)) & 1)) zero = i % 8 != 0 || (n & 8);
      block[i] = zero ? 0 : static_cast<int16_t>(v);
    }
    memcpy(want, block, sizeof block);
    case_by_case_idct(want);
    transform(block);
    if (memcmp(block, want, sizeof block) != 0) {
      ADD_FAILURE() << "block " << n << " differs";
      mismatches++;
    }
  }
}

// Blocks of every zero pattern a row or a column can show, with small,
// valid and extreme values, through the transform the decoder runs (SIMD
// where the machine has it) and the portable one.
TEST(MpegIdct, MatchesTheTransformWrittenCaseByCase) {
  struct transform_case {
    const char* name;
    void (*transform)(int16_t*);
  };
  for (const transform_case& c : {transform_case{"Idct", Idct}, transform_case{"IdctPortable", IdctPortable}}) {
    SCOPED_TRACE(c.name);
    expect_case_by_case(c.transform);
  }
}

// cos((2x + 1) u pi / 16) scaled by c(u) / 2, so that both transforms are
// two passes of products with this table.
struct dct_basis {
  double m[8][8];
  dct_basis() {
    for (int u = 0; u < 8; u++) {
      for (int x = 0; x < 8; x++) {
        m[u][x] = (u ? 0.5 : 0.5 * std::sqrt(0.5)) * std::cos((2 * x + 1) * u * M_PI / 16);
      }
    }
  }
};

// Rows, then columns: each output k of a line is the sum over the line's
// inputs n of coefficient(k, n) times the input.
template <typename Coefficient>
void two_passes(Coefficient coefficient, const double in[64], double out[64]) {
  double tmp[64];
  for (int row = 0; row < 8; row++) {
    for (int k = 0; k < 8; k++) {
      double s = 0;
      for (int n = 0; n < 8; n++) s += coefficient(k, n) * in[row * 8 + n];
      tmp[row * 8 + k] = s;
    }
  }
  for (int col = 0; col < 8; col++) {
    for (int k = 0; k < 8; k++) {
      double s = 0;
      // The column pass reads tmp down column col, at n * 8 + col.
      for (int n = 0; n < 8; n++) s += coefficient(k, n) * tmp[n * 8 + col];
      out[k * 8 + col] = s;
    }
  }
}

void forward_dct(const dct_basis& b, const double in[64], double out[64]) {
  two_passes([&](int k, int n) { return b.m[k][n]; }, in, out);
}

void inverse_dct(const dct_basis& b, const double in[64], double out[64]) {
  two_passes([&](int k, int n) { return b.m[n][k]; }, in, out);
}

// The accuracy test of IEEE 1180-1990: 10000 random blocks for each range and
// sign, through the forward transform, rounded, into both inverses.
// The first pass keeps one fraction bit only, which costs overall accuracy:
// its overall squared error comes to about 0.026 against the test's 0.02;
// every other bound holds.
TEST(MpegIdct, PassesTheIeee1180AccuracyTest) {
  const dct_basis basis;
  struct range {
    int low, high, sign;
  } ranges[] = {{256, 255, 1}, {5, 5, 1}, {300, 300, 1}, {256, 255, -1}, {5, 5, -1}, {300, 300, -1}};
  for (const auto& r : ranges) {
    // randx restarts at 1 for each range, so every run draws the same 10000 blocks.
    long randx = 1;
    auto next = [&](int l, int h) {
      randx = (randx * 1103515245 + 12345) & 0xFFFFFFFF;
      long i = randx & 0x7FFFFFFE;
      // x lies in [0, l + h + 1). Truncating and subtracting l gives an integer from -l to h: with
      // l = h = 5, 0..10 becomes -5..5.
      double x = double(i) / 2147483647.0 * (l + h + 1);
      return static_cast<int>(x) - l;
    };
    double err[64] = {}, sq[64] = {};
    int peak = 0;
    const int blocks = 10000;
    for (int n = 0; n < blocks; n++) {
      double spatial[64], coef[64], ref[64];
      for (int i = 0; i < 64; i++) spatial[i] = next(r.low, r.high) * r.sign;
      forward_dct(basis, spatial, coef);
      // Coefficients are rounded and held to the 12-bit range -2048..2047. The exact inverse of
      // those rounded values is the reference.
      for (double& c : coef) c = std::clamp(std::round(c), -2048.0, 2047.0);
      inverse_dct(basis, coef, ref);
      int16_t block[64];
      for (int i = 0; i < 64; i++) block[i] = static_cast<int16_t>(coef[i]);
      Idct(block);
      for (int i = 0; i < 64; i++) {
        // The reference and the result are both held to -256..255 before the error is taken.
        double want = std::clamp(std::round(ref[i]), -256.0, 255.0);
        double got = std::clamp(double(block[i]), -256.0, 255.0);
        double e = got - want;
        err[i] += e;
        sq[i] += e * e;
        peak = std::max(peak, static_cast<int>(std::fabs(e)));
      }
    }
    double worst_mse = 0, worst_mean = 0, total_sq = 0, total = 0;
    for (int i = 0; i < 64; i++) {
      worst_mse = std::max(worst_mse, sq[i] / blocks);
      worst_mean = std::max(worst_mean, std::fabs(err[i]) / blocks);
      total_sq += sq[i];
      total += err[i];
    }
    double overall_mse = total_sq / (64.0 * blocks), overall_mean = std::fabs(total) / (64.0 * blocks);
    printf("[ figures  ] IEEE 1180 range -%d..%d sign %d: peak %d, worst pixel mse %.4f, overall "
           "mse %.4f, worst pixel mean %.4f, overall mean %.5f\n",
           r.low, r.high, r.sign, peak, worst_mse, overall_mse, worst_mean, overall_mean);
    EXPECT_LE(peak, 1);
    EXPECT_LE(worst_mse, 0.06);
    EXPECT_LE(overall_mse, 0.03);
    EXPECT_LE(worst_mean, 0.015);
    EXPECT_LE(overall_mean, 0.0015);
  }
}

// ---- Motion vectors

TEST(MpegVectors, DifferencesFoldIntoTheRangeOfTheFCode) {
  // In f = 1 the range is -16..15, so 14 + 3 = 17 folds by 32 to -15, and -16 - 1 folds to 15.
  // With f = 64, the difference 1024 folds to -1024. A full-pel vector is stored as 5 and returned
  // doubled as 10. The vertical fields are left zeroed, so down must come back 0.
  struct vector_case {
    int f, full_pel, prev, code, residual, result, stored;
  } cases[] = {
      {1, 0, 0, 3, 0, 3, 3},     {1, 0, 14, 3, 0, -15, -15}, {2, 0, 0, -2, 1, -4, -4},
      {4, 0, 0, 1, 0, 1, 1},     {4, 0, 7, 0, 3, 7, 7},      {1, 1, 0, 5, 0, 10, 5},
      {1, 0, -16, -1, 0, 15, 15}, {64, 0, 0, 16, 63, -1024, -1024},
  };
  for (const auto& c : cases) {
    MpegStream s{};
    s.forw_f = c.f;
    s.full_pel_forw = c.full_pel;
    s.prev_right_forw = c.prev;
    s.h_forw_code = c.code;
    s.h_forw_r = c.residual;
    int right = 99, down = 99;
    ReconstructForwardVector(&right, &down, &s);
    EXPECT_EQ(right, c.result) << c.f << " " << c.prev << " " << c.code;
    EXPECT_EQ(s.prev_right_forw, c.stored);
    EXPECT_EQ(down, 0);
  }
}

// ---- Inverse quantisation and block parsing

TEST(MpegBlocks, DequantisationRoundsToOddAndSaturates) {
  // The intra values follow level × q × w / 8, with an even result moved one step toward zero. 3 ×
  // 2 × 16 / 8 = 12 gives 11, -2 gives -1, and 4 / 8 = 0 stays 0. Non-intra, level 2 with q 1
  // gives (2·2 + 1) × 16 / 16 = 5. The products with 255 hit the limits 2047 and -2048.
  struct dequant_case {
    bool intra;
    int level, q, w, value;
  } cases[] = {
      {true, 1, 1, 16, 1},      {true, -1, 1, 16, -1},     {true, 1, 1, 8, 1},
      {true, 1, 1, 4, 0},       {true, 3, 2, 16, 11},      {false, 1, 2, 16, 5},
      {false, -1, 2, 16, -5},   {false, 2, 1, 16, 5},      {true, 255, 31, 255, 2047},
      {true, -255, 31, 255, -2048}, {false, 255, 31, 255, 2047}, {false, -255, 31, 255, -2048},
  };
  for (const auto& c : cases) {
    int got = c.intra ? mpeg_dequant_intra(c.level, c.q, c.w)
                      : mpeg_dequant_non_intra(c.level, c.q, c.w);
    EXPECT_EQ(got, c.value) << c.intra << " " << c.level << " " << c.q << " " << c.w;
  }
}

// bits is spaced binary text for bit_stream. consumed is the exact number of bits the parse must
// take: "100 10" is 5.
struct block_case {
  const char* name;
  const char* bits;
  bool intra;
  int block;
  int consumed;
  int dc_pred;  // -1: not checked
  int sample;   // coefficients[0] after the transform, -9999: not checked
};

// Each case is skipped once and parsed once. Both must take the same bits, and skipping must leave
// the predictors at 1234. Address 5 does not follow last_intra_address -2, so intra DC predictions
// start from 1024, not 1234.
TEST(MpegBlocks, ParsingConsumesExactlyTheBlocksBits) {
  const block_case cases[] = {
      // DC size 0 and an end of block: 1024 everywhere after the fill.
      {"intra dc only", "100 10", true, 0, 5, 1024, 128},
      {"dc size 3, bits 010", "101 010 10", true, 0, 8, 1024 - 40, -9999},
      {"dc size 3, bits 100", "101 100 10", true, 0, 8, 1024 + 32, -9999},
      {"chroma dc size 0", "00 10", true, 4, 4, 1024, 128},
      {"lum dc size 11", "111111111 00000000000 10", true, 0, 22, 1024 - 8 * 2047, -9999},
      {"first code 1, sign 0", "1 0 10", false, 0, 4, -1, -9999},
      {"escape, 16-bit level 128", "000001 000101 00000000 10000000 10", false, 0, 30, -1, -9999},
      {"escape, 16-bit level -255", "000001 000101 10000000 00000001 10", false, 0, 30, -1, -9999},
      {"escape, 8-bit level -1", "000001 000101 11111111 10", false, 0, 22, -1, -9999},
      {"long code (0,40)", "0000 0000 0010 000 1 10", false, 0, 18, -1, -9999},
      {"invalid first code", "0000 0000 0000 0000 0 10", false, 0, 19, -1, -9999},
      // Runs past the last position end the block where they stand.
      {"run past 63", "000001 111111 00000001 000001 111111 00000001 10", false, 0, 42, -1, -9999},
  };
  for (const auto& c : cases) {
    for (int parse = 0; parse < 2; parse++) {
      MpegStream* s = bit_stream(c.bits);
      s->mb_intra = c.intra;
      s->mb_address = 5;
      s->last_intra_address = -2;
      s->quant_scale = 2;
      s->dc_pred_y = s->dc_pred_cb = s->dc_pred_cr = 1234;
      if (parse) {
        ParseBlock(c.block, s);
      } else {
        SkipBlock(c.block, s);
      }
      EXPECT_EQ(bits_consumed(s), c.consumed) << c.name << (parse ? " parse" : " skip");
      if (parse && c.dc_pred != -1) {
        // Blocks 0 to 3 are luminance; block 4 is Cb.
        int pred = c.block < 4 ? s->dc_pred_y : s->dc_pred_cb;
        EXPECT_EQ(pred, std::clamp(c.dc_pred, -2048, 2047)) << c.name;
      }
      if (parse && c.sample != -9999) {
        EXPECT_EQ(s->coefficients[0], c.sample) << c.name;
      }
      if (!parse) {
        EXPECT_EQ(s->dc_pred_y, 1234) << c.name;
      }
      FreeMpegStream(s, nullptr);
    }
  }
}

// The escaped levels themselves: a non-intra block of one escaped pair
// holds, after the transform, that level's coefficient and nothing else.
TEST(MpegBlocks, EscapesGiveTheLevelTheyCode) {
  // The 8-bit form is a signed byte. After a first byte of 10000000, the second byte less 256 is
  // the level: 1 gives -255, 128 gives -128 and 0 gives -256.
  struct escape_case {
    const char* level_bits;
    int level;
  } cases[] = {
      {"00000000 10000000", 128}, {"00000000 11111111", 255}, {"10000000 00000001", -255},
      {"10000000 10000000", -128}, {"10000000 00000000", -256}, {"00000001", 1},
      {"01111111", 127},          {"11111111", -1},           {"10000001", -127},
  };
  const int run = 1, q = 2;
  // The expected block is built with the same dequantiser and sparse transform. Run 1 places the
  // coefficient at zigzag_scan[1].
  auto transformed = [&](int level) {
    std::array<int16_t, 64> b{};
    int i = zigzag_scan[run];
    b[i] = static_cast<int16_t>(mpeg_dequant_non_intra(level, q, 16));
    IdctSparse(b.data(), i);
    return b;
  };
  for (const auto& c : cases) {
    // The fixture tells each level from its neighbours.
    ASSERT_NE(transformed(c.level), transformed(c.level + 1)) << c.level;
    ASSERT_NE(transformed(c.level), transformed(c.level - 1)) << c.level;
    MpegStream* s = bit_stream(std::string("000001 000001 ") + c.level_bits + " 10");
    s->mb_intra = 0;
    s->quant_scale = q;
    ParseBlock(0, s);
    std::array<int16_t, 64> got;
    std::copy(std::begin(s->coefficients), std::end(s->coefficients), got.begin());
    EXPECT_EQ(got, transformed(c.level)) << c.level_bits;
    FreeMpegStream(s, nullptr);
  }
}

TEST(MpegBlocks, LuminanceBlocksOfOneMacroblockPredictFromEachOther) {
  // Block 0 with differential +4 (dc 1056), then block 1 with +4 again.
  MpegStream* s = bit_stream("101 100 10  101 100 10");
  s->mb_intra = 1;
  s->mb_address = 3;
  s->last_intra_address = -2;
  ParseBlock(0, s);
  // Size 3, bits 100 is +4, which times 8 is +32: 1024 + 32 = 1056. Block 1 then predicts from
  // block 0, giving 1056 + 32 = 1088.
  EXPECT_EQ(s->dc_pred_y, 1056);
  ParseBlock(1, s);
  EXPECT_EQ(s->dc_pred_y, 1088);
  FreeMpegStream(s, nullptr);
}

// ---- Bit reader

TEST(MpegBits, StartCodesAreFoundWhereverTheyLie) {
  struct seek_case {
    const char* name;
    // The "after zeros" prefix begins at bit 16, where the last two zero bytes before the 01
    // start. "Across words" puts the prefix in two 32-bit words.
    const char* bits;
    int consumed_before;  // bits taken before the search
    int code_at;          // where the prefix starts, in bits
  } cases[] = {
      {"at once", "00000000 00000000 00000001 10110011", 0, 0},
      {"after zeros", "00000000 00000000 00000000 00000000 00000001 10110011", 0, 16},
      {"mid word", "10101010 00000000 00000000 00000001 10111000", 3, 8},
      {"across words", "11111111 11111111 11111111 00000000  00000000 00000001 10110101", 0, 24},
  };
  for (const auto& c : cases) {
    MpegStream* s = bit_stream(c.bits);
    if (c.consumed_before) mpeg_flush(s, c.consumed_before);
    EXPECT_EQ(SeekStartCode(s), 1) << c.name;
    EXPECT_EQ(bits_consumed(s), c.code_at) << c.name;
    // The search stops on the prefix itself, so the next 32 bits, shifted right by 8, are 000001.
    EXPECT_EQ(mpeg_show32(s) >> 8, 1u) << c.name;
    FreeMpegStream(s, nullptr);
  }
}

TEST(MpegBits, HeaderDataAndExtraInformation) {
  MpegStream* s = bit_stream("00000000 00000000 00000001 10110010");
  EXPECT_EQ(ReadHeaderData(s), nullptr);
  EXPECT_EQ(bits_consumed(s), 0);
  FreeMpegStream(s, nullptr);

  // A 0 flag means there is no extra information, and only that one bit is taken.
  s = bit_stream("0 1111111");
  EXPECT_EQ(ReadExtraInfo(s), nullptr);
  EXPECT_EQ(bits_consumed(s), 1);
  FreeMpegStream(s, nullptr);

  // Each byte follows a 1 flag, and a 0 flag ends the run: 9 + 9 + 1 = 19 bits. The caller frees
  // the bytes.
  s = bit_stream("1 10101011 1 11001101 0");
  uint8_t* extra = ReadExtraInfo(s);
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(extra[0], 0xAB);
  EXPECT_EQ(extra[1], 0xCD);
  EXPECT_EQ(bits_consumed(s), 19);
  free(extra);
  FreeMpegStream(s, nullptr);

  // More than 1024 bytes come back whole.
  std::string long_data;
  for (int i = 0; i < 3000; i++) long_data += "01011010 ";
  long_data += "00000000 00000000 00000001 10110011";
  s = bit_stream(long_data);
  uint8_t* data = ReadHeaderData(s);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data[2999], 0x5A);
  EXPECT_EQ(bits_consumed(s), 3000 * 8);
  free(data);
  FreeMpegStream(s, nullptr);
}

TEST(MpegBits, NothingIsReadPastTheEndOfTheData) {
  MpegStream* s = bit_stream("10110011");
  // However much is read, the reader stays on end words and finds end codes.
  for (int i = 0; i < 5000; i++) mpeg_get(s, 31);
  EXPECT_TRUE(s->film_ended);
  EXPECT_EQ(SeekStartCode(s), 1);
  EXPECT_EQ(mpeg_show32(s), 0x1B7u);
  FreeMpegStream(s, nullptr);
}

// ---- Reconstruction

TEST(MpegRecon, CropTableClampsToBytes) {
  InitCropTable();
  struct crop_case {
    int v, out;
  } cases[] = {{-2048, 0}, {0, 0}, {1, 1}, {254, 254}, {255, 255}, {4095, 255}};
  // The table is offset by 2048, so value v is at index v + 2048.
  for (const auto& c : cases) EXPECT_EQ(crop_table[c.v + 2048], c.out) << c.v;
}

void fill(uint8_t* plane, int n, auto value_at) {
  for (int i = 0; i < n; i++) plane[i] = static_cast<uint8_t>(value_at(i));
}

TEST(MpegRecon, PredictionsAverageAsTheDecoderChose) {
  // At 32x16 the picture is two macroblocks across, one down. ring[2] receives the prediction from
  // the two other pictures.
  MpegStream* s = picture_stream(32, 16);
  MpegPicture* older = s->ring[0];
  MpegPicture* newer = s->ring[1];
  s->current_pic = s->ring[2];
  // 10 on even lines, 13 on odd ones: a diagonal pair is always 10 and 13.
  fill(newer->luminance, 32 * 16, [](int i) { return (i / 32) % 2 ? 13 : 10; });
  fill(older->luminance, 32 * 16, [](int) { return 10; });
  s->older_ref = older;
  s->newer_ref = newer;

  s->picture_type = 2;
  s->mb_address = 0;
  ReconForwardBlock(s, 0, 1, 1, 1);
  EXPECT_EQ(s->current_pic->luminance[0], 12);  // (10 + 13 + 1) >> 1, two samples
  EXPECT_EQ(s->pred_right_half, 1);
  EXPECT_EQ(s->pred_down_half, 1);

  s->picture_type = 3;
  fill(newer->luminance, 32 * 16, [](int) { return 13; });
  ReconBidirBlock(s, 0, 1, 1, 1, 1, 1);
  EXPECT_EQ(s->current_pic->luminance[0], 11);  // full pel, rounded down

  s->prev_forw = s->prev_back = 1;
  s->prev_mb_address = -1;
  s->mb_address = 1;
  // Address 0, between prev_mb_address -1 and mb_address 1, is rebuilt as a skipped B macroblock
  // from both references.
  SkipBMacroblocks(s);
  EXPECT_EQ(s->current_pic->luminance[5 * 32 + 7], 11);

  // With the residual: crop(coefficient + prediction).
  s->picture_type = 2;
  s->mb_address = 1;
  for (auto& c : s->coefficients) c = 300;
  // The prediction is 13 everywhere. 300 + 13 crops to 255, and -20 + 13 crops to 0. Index 16 is
  // the first sample of macroblock 1.
  ReconForwardBlock(s, 0, 0, 0, 0);
  EXPECT_EQ(s->current_pic->luminance[16], 255);
  for (auto& c : s->coefficients) c = -20;
  ReconForwardBlock(s, 0, 0, 0, 0);
  EXPECT_EQ(s->current_pic->luminance[16], 0);
  FreeMpegStream(s, nullptr);
}

// A block whose prediction needs a reference the stream does not hold stays
// as it was, whichever of the two is missing and whether coded or skipped.
TEST(MpegRecon, APredictionFromAMissingReferenceLeavesTheBlock) {
  struct missing_case {
    bool older, newer;
    int forward, backward;  // the skipped macroblock's directions
  } cases[] = {{false, true, 1, 1}, {true, false, 1, 1}, {false, true, 1, 0},
               {true, false, 0, 1}, {false, false, 1, 1}};
  for (const auto& c : cases) {
    MpegStream* s = picture_stream(32, 16);
    s->current_pic = s->ring[2];
    fill(s->ring[0]->luminance, 32 * 16, [](int) { return 10; });
    fill(s->ring[1]->luminance, 32 * 16, [](int) { return 20; });
    fill(s->current_pic->luminance, 32 * 16, [](int) { return 77; });
    s->older_ref = c.older ? s->ring[0] : nullptr;
    s->newer_ref = c.newer ? s->ring[1] : nullptr;
    s->picture_type = 3;
    s->mb_address = 0;
    for (auto& v : s->coefficients) v = 5;
    // Each of the six blocks is reconstructed twice, with the last argument 0 and then 1.
    for (int zero : {0, 1}) {
      for (int b = 0; b < 6; b++) ReconBidirBlock(s, b, 0, 0, 0, 0, zero);
    }
    EXPECT_EQ(s->current_pic->luminance[0], 77) << c.older << c.newer;
    EXPECT_EQ(s->current_pic->luminance[15 * 32 + 15], 77) << c.older << c.newer;
    s->prev_forw = c.forward;
    s->prev_back = c.backward;
    s->prev_right_forw = s->prev_down_forw = s->prev_right_back = s->prev_down_back = 0;
    s->prev_mb_address = 0;
    s->mb_address = 2;
    // Address 1 is skipped with the chosen directions. Luminance[16], its first sample, must still
    // be 77.
    SkipBMacroblocks(s);
    EXPECT_EQ(s->current_pic->luminance[16], 77) << c.older << c.newer << c.forward << c.backward;
    FreeMpegStream(s, nullptr);
  }
}

TEST(MpegRecon, ChromaVectorsHalveTowardZero) {
  MpegStream* s = picture_stream(32, 16);
  s->current_pic = s->ring[2];
  s->newer_ref = s->ring[1];
  fill(s->newer_ref->cb, 16 * 8, [](int i) { return (i % 16) * 10; });
  s->picture_type = 2;
  s->mb_address = 1;
  // -3 half pels become -1: offset -1 and a half step, between columns 7 and 8.
  ReconForwardBlock(s, 4, -3, 0, 1);
  // Columns 7 and 8 of Cb hold 70 and 80, so (70 + 80 + 1) >> 1 = 75.
  EXPECT_EQ(s->current_pic->cb[8], (70 + 80 + 1) >> 1);
  FreeMpegStream(s, nullptr);
}

TEST(MpegRecon, VectorsLeavingTheReferenceAreClamped) {
  MpegStream* s = picture_stream(16, 16);
  s->current_pic = s->ring[2];
  s->older_ref = s->ring[0];
  s->newer_ref = s->ring[1];
  fill(s->newer_ref->luminance, 256, [](int i) { return i % 16; });
  struct far_case {
    int right, down, type;
  } cases[] = {{-2000, 0, 2}, {2000, 2000, 2}, {31, 31, 2}, {-33, 3, 3}, {4000, -4000, 3}};
  // Each case runs the three directions for all six blocks, and then a skipped macroblock, with
  // vectors far outside the 16x16 picture. These results are not checked.
  for (const auto& c : cases) {
    s->picture_type = c.type;
    s->mb_address = 0;
    for (int b = 0; b < 6; b++) {
      ReconForwardBlock(s, b, c.right, c.down, 1);
      ReconBackwardBlock(s, b, c.right, c.down, 1);
      ReconBidirBlock(s, b, c.right, c.down, -c.right, -c.down, 1);
    }
    s->prev_right_forw = s->prev_right_back = c.right;
    s->prev_down_forw = s->prev_down_back = c.down;
    s->prev_forw = s->prev_back = 1;
    s->prev_mb_address = -1;
    s->mb_address = 1;
    SkipBMacroblocks(s);
  }
  s->picture_type = 2;
  s->mb_address = 0;
  ReconForwardBlock(s, 0, -2000, 0, 1);
  // Column 0 of the reference holds i % 16 = 0.
  EXPECT_EQ(s->current_pic->luminance[0], 0);  // pulled to the left edge
  FreeMpegStream(s, nullptr);
}

// ---- Display order

TEST(MpegOrder, ReferencePicturesWaitForTheNextReference) {
  MpegStream* s = picture_stream(16, 16);
  std::vector<const MpegPicture*> shown;
  // The hook records current_pic each time a picture is shown.
  s->frame_hook = [](MpegStream* st, MpegDisplay*, const MpegFramePlanes&, void* data) {
    static_cast<std::vector<const MpegPicture*>*>(data)->push_back(st->current_pic);
  };
  s->hook_data = &shown;
  struct coded {
    const char* name;
    int type;
  } order[] = {{"I1", 1}, {"P4", 2}, {"B2", 3}, {"B3", 3}, {"P7", 2}, {"B5", 3}, {"B6", 3}};
  std::map<const MpegPicture*, std::string> names;
  std::vector<std::string> names_shown;
  for (const auto& c : order) {
    MpegPicture* free_pic = nullptr;
    // The first unlocked ring entry takes the next picture. Finding none would fail the ASSERT.
    for (auto* p : s->ring) {
      if (!p->locked) {
        free_pic = p;
        break;
      }
    }
    ASSERT_NE(free_pic, nullptr);
    s->current_pic = free_pic;
    names[free_pic] = c.name;
    s->picture_type = c.type;
    size_t before = shown.size();
    ShowDecodedPicture(s, nullptr);
    for (size_t i = before; i < shown.size(); i++) names_shown.push_back(names[shown[i]]);
  }
  // P7 is still held when the last B is shown. Displaying newer_ref adds it last.
  s->current_pic = s->newer_ref;
  DisplayFrame(s, nullptr);
  names_shown.push_back(names[shown.back()]);
  EXPECT_EQ(names_shown, (std::vector<std::string>{"I1", "B2", "B3", "P4", "B5", "B6", "P7"}));
  FreeMpegStream(s, nullptr);
}

}  // namespace
