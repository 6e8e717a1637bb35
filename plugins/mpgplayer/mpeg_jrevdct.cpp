// The inverse DCT: a separable integer transform with 13-bit constants,
// specialised on zero inputs so that sparse blocks cost few products.
#include <cstring>

#include "plugins/mpgplayer/mpeg_stream.h"

namespace {

// 64-bit sums: a hostile block drives the second pass past 32 bits, and a
// valid one gives the same values either way.
using acc = int64_t;

struct parts {
  acc t10, t11, t12, t13, o0, o1, o2, o3;
};

inline void even_part(acc d0, acc d2, acc d4, acc d6, parts& p) {
  acc t0 = (d0 + d4) * 8192;
  acc t1 = (d0 - d4) * 8192;
  acc t2, t3;
  if (d6 == 0) {
    if (d2 == 0) {
      t2 = t3 = 0;
    } else {
      t2 = 4433 * d2;
      t3 = static_cast<acc>(static_cast<double>(d2) * 10703.5);
    }
  } else if (d2 == 0) {
    t2 = -10703 * d6;
    t3 = 4433 * d6;
  } else {
    acc z1 = 4433 * (d2 + d6);
    t2 = z1 - 15137 * d6;
    t3 = z1 + 6270 * d2;
  }
  p.t10 = t0 + t3;
  p.t13 = t0 - t3;
  p.t11 = t1 + t2;
  p.t12 = t1 - t2;
}

inline void odd_full(acc d1, acc d3, acc d5, acc d7, parts& p) {
  acc z5 = 9633 * (d1 + d3 + d5 + d7);
  acc z1 = -7373 * (d7 + d1);
  acc z2 = -20995 * (d5 + d3);
  acc z3 = -16069 * (d7 + d3) + z5;
  acc z4 = -3196 * (d5 + d1) + z5;
  p.o0 = 2446 * d7 + z1 + z3;
  p.o1 = 16819 * d5 + z2 + z4;
  p.o2 = 25172 * d3 + z2 + z3;
  p.o3 = 12299 * d1 + z1 + z4;
}

inline void odd_part(acc d1, acc d3, acc d5, acc d7, parts& p) {
  int mask = (d1 != 0) | (d3 != 0) << 1 | (d5 != 0) << 2 | (d7 != 0) << 3;
  switch (mask) {
    case 0:
      p.o0 = p.o1 = p.o2 = p.o3 = 0;
      return;
    case 1:
      p.o0 = 2260 * d1, p.o1 = 6436 * d1, p.o2 = 9633 * d1, p.o3 = 11362 * d1;
      return;
    case 2:
      p.o0 = -6436 * d3, p.o1 = -11362 * d3, p.o2 = -2260 * d3, p.o3 = 9633 * d3;
      return;
    case 4:
      p.o0 = 9633 * d5, p.o1 = 2260 * d5, p.o2 = -11362 * d5, p.o3 = 6436 * d5;
      return;
    case 8:
      p.o0 = -11362 * d7, p.o1 = 9633 * d7, p.o2 = -6436 * d7, p.o3 = 2260 * d7;
      return;
    case 3: {
      acc s = d1 + d3;
      p.o0 = 8697 * d1 - 6436 * s, p.o1 = -17799 * d3 + 6436 * s;
      p.o2 = -11893 * d3 + 9633 * s, p.o3 = 1729 * d1 + 9633 * s;
      return;
    }
    case 5: {
      acc s = d1 + d5;
      p.o0 = -7373 * d1 + 9633 * s, p.o1 = -4176 * d5 + 6436 * s;
      p.o2 = -20995 * d5 + 9633 * s, p.o3 = 4926 * d1 + 6436 * s;
      return;
    }
    case 6: {
      acc s = d3 + d5;
      p.o0 = -16069 * d3 + 9633 * s, p.o1 = 13622 * d5 - 11362 * s;
      p.o2 = 9102 * d3 - 11362 * s, p.o3 = -3196 * d5 + 9633 * s;
      return;
    }
    case 9: {
      acc s = d1 + d7;
      p.o0 = -13622 * d7 + 2260 * s, p.o1 = -3196 * d1 + 9633 * s;
      p.o2 = -16069 * d7 + 9633 * s, p.o3 = 9102 * d1 + 2260 * s;
      return;
    }
    case 10: {
      acc s = d3 + d7;
      p.o0 = -4926 * d7 - 6436 * s, p.o1 = -20995 * d3 + 9633 * s;
      p.o2 = 4176 * d3 - 6436 * s, p.o3 = -7373 * d7 + 9633 * s;
      return;
    }
    case 12: {
      acc z5 = 9633 * (d5 + d7);
      acc z3 = -16069 * d7 + z5;
      acc z4 = -3196 * d5 + z5;
      p.o0 = -4926 * d7 + z3, p.o1 = -4176 * d5 + z4;
      p.o2 = -20995 * d5 + z3, p.o3 = -7373 * d7 + z4;
      return;
    }
    default:
      odd_full(d1, d3, d5, d7, p);
      return;
  }
}

template <int Shift>
inline void write_out(int16_t* out, int step, const parts& p) {
  constexpr acc round = acc(1) << (Shift - 1);
  auto r = [](acc x) { return static_cast<int16_t>((x + round) >> Shift); };
  out[0 * step] = r(p.t10 + p.o3);
  out[7 * step] = r(p.t10 - p.o3);
  out[1 * step] = r(p.t11 + p.o2);
  out[6 * step] = r(p.t11 - p.o2);
  out[2 * step] = r(p.t12 + p.o1);
  out[5 * step] = r(p.t12 - p.o1);
  out[3 * step] = r(p.t13 + p.o0);
  out[4 * step] = r(p.t13 - p.o0);
}

}  // namespace

void Idct(int16_t* block) {
  for (int row = 0; row < 8; row++) {
    int16_t* d = block + row * 8;
    if ((d[1] | d[2] | d[3] | d[4] | d[5] | d[6] | d[7]) == 0) {
      if (d[0] != 0) {
        auto v = static_cast<int16_t>(d[0] * 2);
        for (int i = 0; i < 8; i++) d[i] = v;
      }
      continue;
    }
    parts p;
    even_part(d[0], d[2], d[4], d[6], p);
    odd_part(d[1], d[3], d[5], d[7], p);
    write_out<12>(d, 1, p);
  }
  for (int col = 0; col < 8; col++) {
    int16_t* d = block + col;
    parts p;
    even_part(d[0], d[16], d[32], d[48], p);
    odd_part(d[8], d[24], d[40], d[56], p);
    write_out<17>(d, 8, p);
  }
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
