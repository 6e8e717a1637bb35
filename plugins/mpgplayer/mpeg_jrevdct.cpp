// The inverse DCT: a separable integer transform with 13-bit constants, each
// pass done for all eight rows or columns at once.
#include <cstring>

#include "plugins/mpgplayer/mpeg_stream.h"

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

}  // namespace

// The row pass is the column pass of the transposed block. A row of zeros
// but d0 needs no shortcut of its own: the formulas give it 2 x d0 throughout.
void Idct(int16_t* block) {
  int16_t rows[64];
  transpose(block, rows);
  column_pass<12>(rows);
  transpose(rows, block);
  column_pass<17>(block);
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
