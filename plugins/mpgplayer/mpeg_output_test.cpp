// Every output form on a small stream the ffmpeg tool makes: at each shown
// frame the expected pixels are worked out here, pixel by pixel, from the
// same Y, Cr and Cb, and the frame's bitmap must equal them byte for byte.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "plugins/mpgplayer/mpeg_lowlevel.h"
#include "plugins/mpgplayer/mpeg_output.h"
#include "plugins/mpgplayer/mpeg_test_support.h"

using namespace mpeg_test;

namespace {

// ---- The reference: the formulas, without the decoder's tables.

const int kLum[8] = {16, 48, 80, 112, 144, 176, 208, 240};
const int kChroma[4] = {32, 96, 160, 224};
const int kMatrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

int clamp255(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// The ordered rule: below the first value level 0, from the last value the
// last level, between two values the lower one up to the threshold.
int ordered_level(int x, int k, const int* v, int n) {
  if (x < v[0]) return 0;
  if (x >= v[n - 1]) return n - 1;
  for (int j = 0; j + 1 < n; j++) {
    if (x >= v[j] && x < v[j + 1]) return x <= v[j] + (k * (v[j + 1] - v[j])) / 16 ? j : j + 1;
  }
  return n - 1;
}
int lum_level(int v) { return v * 8 >> 8; }
int chroma_level(int v) { return v * 4 >> 8; }
int lum_err(int v) { return v - kLum[lum_level(v)]; }
int chroma_err(int v) { return v - kChroma[chroma_level(v)]; }

// One picture's planes at the macroblock size.
struct planes {
  int rows = 0, cols = 0;
  std::vector<uint8_t> y, cr, cb;
  int Y(int r, int c) const { return y[size_t(r) * cols + c]; }
  int Cr(int r, int c) const { return cr[size_t(r / 2) * (cols / 2) + c / 2]; }
  int Cb(int r, int c) const { return cb[size_t(r / 2) * (cols / 2) + c / 2]; }
};

// What a frame shows: a grid of values (map entries, grey levels, bits,
// 16-bit pixels or 0xRRGGBB) at the output's size.
struct grid {
  int w = 0, h = 0;
  std::vector<uint32_t> v;
  uint32_t& at(int r, int c) { return v[size_t(r) * w + c]; }
};
grid make_grid(int w, int h) {
  grid g;
  g.w = w, g.h = h;
  g.v.assign(size_t(w) * h, 0);
  return g;
}

uint32_t rgb_of(int y, int cr, int cb) {
  int r = static_cast<int>(1.4013377926421404 * (cr - 128));
  int g = static_cast<int>(-0.7136038186157518 * (cr - 128)) + static_cast<int>(-0.34441087613293053 * (cb - 128));
  int b = static_cast<int>(1.7734138972809665 * (cb - 128));
  return uint32_t(clamp255(y + r)) << 16 | uint32_t(clamp255(y + g)) << 8 | uint32_t(clamp255(y + b));
}
uint32_t rgb16_of(uint32_t rgb) {
  return ((rgb >> 19) & 31) << 10 | ((rgb >> 11) & 31) << 5 | ((rgb >> 3) & 31);
}

grid full_colour(const planes& p, int zoom, bool sixteen) {
  grid g = make_grid(p.cols * zoom, p.rows * zoom);
  for (int r = 0; r < g.h; r++)
    for (int c = 0; c < g.w; c++) {
      uint32_t v = rgb_of(p.Y(r / zoom, c / zoom), p.Cr(r / zoom, c / zoom), p.Cb(r / zoom, c / zoom));
      g.at(r, c) = sixteen ? rgb16_of(v) : v;
    }
  return g;
}

grid grey(const planes& p, int zoom, int bits) {
  grid g = make_grid(p.cols * zoom, p.rows * zoom);
  for (int r = 0; r < g.h; r++)
    for (int c = 0; c < g.w; c++) {
      uint32_t y = p.Y(r / zoom, c / zoom);
      g.at(r, c) = bits == 8 ? y : bits == 16 ? rgb16_of(y << 16 | y << 8 | y) : (y << 16 | y << 8 | y);
    }
  return g;
}

grid ordered(const planes& p) {
  grid g = make_grid(p.cols, p.rows);
  for (int r = 0; r < p.rows; r++)
    for (int c = 0; c < p.cols; c++) {
      int k = kMatrix[r % 4][c % 4];
      g.at(r, c) = ordered_level(p.Y(r, c), k, kLum, 8) * 16 + ordered_level(p.Cr(r, c), k, kChroma, 4) * 4 +
                   ordered_level(p.Cb(r, c), k, kChroma, 4);
    }
  return g;
}

// The chroma pattern of the hybrid dither for one value.
void hybrid_levels(int c, int q[4]) {
  int e = chroma_err(c);
  int r1 = clamp255(c + e / 2), r2 = clamp255(c + e - e / 2);
  int r3 = clamp255(c + chroma_err(r1) / 2 + chroma_err(r2) / 2);
  q[0] = chroma_level(c), q[1] = chroma_level(r1), q[2] = chroma_level(r2), q[3] = chroma_level(r3);
}

grid hybrid(const planes& p) {
  grid g = make_grid(p.cols, p.rows);
  for (int r = 0; r < p.rows; r++)
    for (int c = 0; c < p.cols; c++) {
      int k = kMatrix[r % 4][c % 4];
      int place = (r % 2) * 2 + (c % 2);
      if (r % 4 >= 2) place ^= 1;
      int qr[4], qb[4];
      hybrid_levels(p.Cr(r, c), qr);
      hybrid_levels(p.Cb(r, c), qb);
      g.at(r, c) = ordered_level(p.Y(r, c), k, kLum, 8) * 16 + qr[place] * 4 + qb[place];
    }
  return g;
}

grid two_by_two(const planes& p) {
  grid g = make_grid(p.cols * 2, p.rows * 2);
  const int thresholds[4] = {0, 2, 99, 1};
  for (int r = 0; r < p.rows; r++)
    for (int c = 0; c < p.cols; c++) {
      auto step = [](int v, int count) { return ((v < 3 ? 0 : v - 3) * count) >> 8; };
      int l = step(p.Y(r, c), 29), cr = step(p.Cr(r, c), 13), cb = step(p.Cb(r, c), 13);
      for (int j = 0; j < 4; j++) {
        int m = (l / 4 + (l % 4 > thresholds[j])) * 16 + (cr / 4 + (cr % 4 > thresholds[j])) * 4 +
                (cb / 4 + (cb % 4 > thresholds[j]));
        g.at(2 * r + j / 2, 2 * c + j % 2) = static_cast<uint32_t>(m);
      }
    }
  return g;
}

// Floyd-Steinberg over the serpentine scan, a pass per component, errors
// kept modulo 256 as the decoder keeps them.
grid floyd_steinberg(const planes& p, bool four) {
  grid g = make_grid(p.cols, p.rows);
  for (int comp = 0; comp < 3; comp++) {
    std::vector<int8_t> cur(p.cols + 2, 0), nxt(p.cols + 2, 0);
    for (int r = 0; r < p.rows; r++) {
      bool ltr = r % 2 == 0;
      for (int i = 0; i < p.cols; i++) {
        int c = ltr ? i : p.cols - 1 - i;
        int sample = comp == 0 ? p.Y(r, c) : comp == 1 ? p.Cr(r, c) : p.Cb(r, c);
        int v = clamp255(sample + cur[c + 1]);
        int level = comp == 0 ? lum_level(v) : chroma_level(v);
        int err = comp == 0 ? lum_err(v) : chroma_err(v);
        g.at(r, c) += static_cast<uint32_t>(level * (comp == 0 ? 16 : comp == 1 ? 4 : 1));
        int ahead = ltr ? c + 2 : c, behind = ltr ? c : c + 2;
        auto add = [](std::vector<int8_t>& row, int at, int e) { row[at] = static_cast<int8_t>(row[at] + e); };
        if (four) {
          int e1 = 7 * err / 16, e2 = err / 16, e3 = 5 * err / 16, e4 = err - e1 - e2 - e3;
          add(cur, ahead, e1), add(nxt, ahead, e2), add(nxt, c + 1, e3), add(nxt, behind, e4);
        } else {
          int e1 = err / 2;
          add(cur, ahead, e1), add(nxt, c + 1, err - e1);
        }
      }
      std::swap(cur, nxt);
      std::fill(nxt.begin(), nxt.end(), 0);
    }
  }
  return g;
}

grid fast_fs(const planes& p) {
  grid g = make_grid(p.cols, p.rows);
  std::vector<int> rd[3], wr[3];
  for (int k = 0; k < 3; k++) rd[k].assign(p.cols, 0), wr[k].assign(p.cols, 0);
  int carried[3] = {0, 0, 0};
  for (int r = 0; r < p.rows; r++) {
    bool ltr = r % 2 == 0;
    if (!ltr) carried[0] = carried[1] = carried[2] = 0;
    for (int i = 0; i < p.cols; i++) {
      int c = ltr ? i : p.cols - 1 - i;
      int s[3] = {p.Y(r, c), p.Cr(r, c), p.Cb(r, c)}, v[3];
      for (int k = 0; k < 3; k++) {
        v[k] = clamp255(s[k] + carried[k] + rd[k][c]);
        int err = k == 0 ? v[k] - kLum[v[k] >> 5] : v[k] - kChroma[v[k] >> 6];
        wr[k][c] = err / 2;
        carried[k] = err - err / 2;
      }
      g.at(r, c) = static_cast<uint32_t>((v[0] >> 5) * 16 + (v[1] >> 6) * 4 + (v[2] >> 6));
    }
    for (int k = 0; k < 3; k++) std::swap(rd[k], wr[k]);
  }
  return g;
}

grid hybrid_error(const planes& p) {
  grid g = make_grid(p.cols, p.rows);
  const int squares = p.cols / 2;
  // Per component: incoming errors from above (a, b) per square column and
  // from the left (c, d), as quantised fields.
  struct state {
    std::vector<int> a, b;
    int c = 0, d = 0;
  } st[2];
  for (auto& s : st) s.a.assign(squares, 0), s.b.assign(squares, 0);
  auto field = [](int q) { return 8 * q - 12; };
  auto quantise = [](int e) {
    if (e < -16) e++;
    if (e > 15) e--;
    return (e + 16) / 8;
  };
  auto half = [](int e) { return e / 2; };
  auto rest = [](int e) { return e - e / 2; };
  for (int sy = 0; sy < p.rows / 2; sy++) {
    bool ltr = sy % 2 == 0;
    for (auto& s : st) s.c = s.d = 0;
    for (int i = 0; i < squares; i++) {
      int sx = ltr ? i : squares - 1 - i;
      int lv[2][4];
      int next[2][4];
      for (int comp = 0; comp < 2; comp++) {
        state& s = st[comp];
        int v = comp == 0 ? p.Cr(2 * sy, 2 * sx) : p.Cb(2 * sy, 2 * sx);
        int p0 = clamp255(v + field(s.a[sx]) + field(s.c));
        int p1 = clamp255(v + half(chroma_err(p0)) + field(s.b[sx]));
        int p2 = clamp255(v + rest(chroma_err(p0)) + field(s.d));
        int p3 = clamp255(v + half(chroma_err(p1)) + half(chroma_err(p2)));
        lv[comp][0] = chroma_level(p0), lv[comp][1] = chroma_level(p1);
        lv[comp][2] = chroma_level(p2), lv[comp][3] = chroma_level(p3);
        next[comp][0] = quantise(rest(chroma_err(p2)));
        next[comp][1] = quantise(half(chroma_err(p3)));
        next[comp][2] = quantise(rest(chroma_err(p1)));
        next[comp][3] = quantise(rest(chroma_err(p3)));
      }
      for (int q = 0; q < 4; q++) {
        int r = 2 * sy + q / 2, c = ltr ? 2 * sx + q % 2 : 2 * sx + 1 - q % 2;
        int k = kMatrix[r % 4][c % 4];
        g.at(r, c) = static_cast<uint32_t>(ordered_level(p.Y(r, c), k, kLum, 8) * 16 + lv[0][q] * 4 + lv[1][q]);
      }
      for (int comp = 0; comp < 2; comp++) {
        st[comp].a[sx] = next[comp][0], st[comp].b[sx] = next[comp][1];
        st[comp].c = next[comp][2], st[comp].d = next[comp][3];
      }
    }
  }
  return g;
}

grid mono(const planes& p, bool threshold) {
  grid g = make_grid(p.cols, p.rows);
  if (threshold) {
    for (int r = 0; r < p.rows; r++)
      for (int c = 0; c < p.cols; c++) g.at(r, c) = p.Y(r, c) > 128;
    return g;
  }
  std::vector<long> cur(p.cols + 2, 0), nxt(p.cols + 2, 0);
  for (int r = 0; r < p.rows; r++) {
    bool ltr = r % 2 == 0;
    int dir = ltr ? 1 : -1;
    for (int i = 0; i < p.cols; i++) {
      int c = ltr ? i : p.cols - 1 - i;
      long e = (cur[c + 1] >> 4) + p.Y(r, c) * 256L;
      if (e > 32640) g.at(r, c) = 1, e -= 65280;
      cur[c + 1 + dir] += 7 * e;
      nxt[c + 1 - dir] += 3 * e, nxt[c + 1] += 5 * e, nxt[c + 1 + dir] += e;
    }
    std::swap(cur, nxt);
    std::fill(nxt.begin(), nxt.end(), 0);
  }
  return g;
}

// ---- The bitmap a grid must give.

enum class kind { map8, grey8, mono1, rgb16, rgb24 };

void put32(std::vector<uint8_t>& d, size_t at, uint32_t v) { memcpy(&d[at], &v, 4); }

std::vector<uint8_t> expected_dib(const grid& g, kind k) {
  const int bits = k == kind::map8 || k == kind::grey8 ? 8 : k == kind::mono1 ? 1 : k == kind::rgb16 ? 16 : 24;
  const int colours = k == kind::map8 ? 128 : k == kind::grey8 ? 256 : k == kind::mono1 ? 2 : 0;
  const size_t stride = size_t((g.w * bits + 31) / 32) * 4;
  std::vector<uint8_t> d(44 + size_t(colours) * 4 + stride * g.h, 0);
  put32(d, 0, 44), put32(d, 4, g.w), put32(d, 8, g.h);
  d[12] = 1, d[14] = static_cast<uint8_t>(bits);
  put32(d, 24, 2925), put32(d, 28, 2925), put32(d, 32, colours);
  uint8_t* pal = &d[44];
  for (int m = 0; m < colours; m++) {
    uint8_t* e = pal + 4 * m;
    if (k == kind::map8) {
      int l = m / 16, c = (m / 4) % 4, b = m % 4;
      e[0] = static_cast<uint8_t>(clamp255(kLum[l] + kChroma[b] - 128));
      e[1] = static_cast<uint8_t>(kLum[l]);
      e[2] = static_cast<uint8_t>(clamp255(kLum[l] + kChroma[c] - 128));
    } else {
      e[0] = e[1] = e[2] = static_cast<uint8_t>(k == kind::mono1 ? m * 255 : m);
    }
  }
  uint8_t* px = pal + size_t(colours) * 4;
  for (int r = 0; r < g.h; r++) {
    uint8_t* row = px + size_t(g.h - 1 - r) * stride;
    for (int c = 0; c < g.w; c++) {
      uint32_t v = g.v[size_t(r) * g.w + c];
      switch (k) {
        case kind::map8:
        case kind::grey8: row[c] = static_cast<uint8_t>(v); break;
        case kind::mono1: row[c / 8] = static_cast<uint8_t>(row[c / 8] | (v << (7 - c % 8))); break;
        case kind::rgb16: row[2 * c] = static_cast<uint8_t>(v), row[2 * c + 1] = static_cast<uint8_t>(v >> 8); break;
        case kind::rgb24:
          row[3 * c] = static_cast<uint8_t>(v), row[3 * c + 1] = static_cast<uint8_t>(v >> 8);
          row[3 * c + 2] = static_cast<uint8_t>(v >> 16);
          break;
      }
    }
  }
  return d;
}

// ---- Playing the stream in one output form.

// The films: moving everywhere with B pictures; and a still scene in which
// only a square moves, a macroblock a frame, coded without motion vectors
// and without B pictures, so that every macroblock the per-macroblock dither
// copies has the samples of its reference.
enum film { kMoving, kStill };

struct output_case {
  int type, depth;
  kind k;
  grid (*expect)(const planes&);
  film f;  // kMoving unless given
};

grid fc32(const planes& p) { return full_colour(p, 1, false); }
grid fc16(const planes& p) { return full_colour(p, 1, true); }
grid fc32x2(const planes& p) { return full_colour(p, 2, false); }
grid fc16x2(const planes& p) { return full_colour(p, 2, true); }
grid grey8(const planes& p) { return grey(p, 1, 8); }
grid grey16(const planes& p) { return grey(p, 1, 16); }
grid grey32(const planes& p) { return grey(p, 1, 32); }
grid grey8x2(const planes& p) { return grey(p, 2, 8); }
grid grey16x2(const planes& p) { return grey(p, 2, 16); }
grid grey32x2(const planes& p) { return grey(p, 2, 32); }
grid fs4(const planes& p) { return floyd_steinberg(p, true); }
grid fs2(const planes& p) { return floyd_steinberg(p, false); }
grid mono_diffused(const planes& p) { return mono(p, false); }
grid mono_threshold(const planes& p) { return mono(p, true); }

const output_case kOutputs[] = {
    {0, 8, kind::map8, hybrid},          {0, 24, kind::map8, hybrid},
    {1, 8, kind::map8, hybrid_error},    {2, 8, kind::map8, fs4},
    {3, 24, kind::map8, fs2},            {4, 8, kind::map8, fast_fs},
    {5, 8, kind::map8, two_by_two},      {6, 8, kind::grey8, grey8},
    {6, 16, kind::rgb16, grey16},        {6, 24, kind::rgb24, grey32},
    {6, 32, kind::rgb24, grey32},        {7, 8, kind::rgb16, fc16},
    {7, 16, kind::rgb16, fc16},          {7, 24, kind::rgb24, fc32},
    {7, 32, kind::rgb24, fc32},          {9, 8, kind::map8, ordered},
    {9, 24, kind::map8, ordered},        {10, 24, kind::mono1, mono_diffused},
    {11, 8, kind::mono1, mono_threshold}, {12, 8, kind::map8, ordered},
    {13, 24, kind::map8, ordered, kStill}, {13, 8, kind::map8, ordered, kStill},
    {14, 16, kind::rgb16, grey16},
    {14, 32, kind::rgb24, grey32},       {16, 16, kind::rgb16, fc16x2},
    {16, 24, kind::rgb16, fc16x2},       {16, 32, kind::rgb24, fc32x2},
    {17, 8, kind::grey8, grey8x2},       {17, 16, kind::rgb16, grey16x2},
    {18, 24, kind::rgb24, grey32x2},     {18, 32, kind::rgb24, grey32x2},
};

// What a test sees of the decoding: the planes of the frame shown last; for
// each converted picture its type, its macroblock marks (none when the
// stream keeps none) and, in a P picture, which macroblocks hold the
// luminance of the reference at their place; and the marks of each shown
// frame's picture.
struct watch {
  planes shown;
  struct converted {
    int type;
    const uint8_t* luminance;
    std::vector<uint8_t> marks;
    std::vector<bool> unchanged;
  };
  std::vector<converted> pictures;
  std::vector<std::vector<uint8_t>> shown_marks;
  // Fills the output of every copied macroblock with a byte no conversion
  // writes, just before the conversion.
  bool poison = false;
};
constexpr uint8_t kPoison = 0xEE;  // the map has 128 entries

void keep_planes(MpegStream* s, MpegDisplay*, const MpegFramePlanes& f, void* data) {
  auto* w = static_cast<watch*>(data);
  planes* p = &w->shown;
  p->rows = s->mb_height * 16;
  p->cols = s->mb_width * 16;
  p->y.assign(f.y, f.y + size_t(p->rows) * p->cols);
  p->cr.assign(f.cr, f.cr + size_t(p->rows) * p->cols / 4);
  p->cb.assign(f.cb, f.cb + size_t(p->rows) * p->cols / 4);
  std::vector<uint8_t> marks;
  for (const auto& c : w->pictures)
    if (c.luminance == f.y) marks = c.marks;
  w->shown_marks.push_back(marks);
}

void note_conversion(MpegStream* s, void* data) {
  auto* w = static_cast<watch*>(data);
  watch::converted c{static_cast<int>(s->picture_type), s->current_pic->luminance, {}, {}};
  const int mbs = s->mb_width * s->mb_height;
  if (s->mb_flags) c.marks.assign(s->mb_flags, s->mb_flags + mbs);
  if (s->picture_type == 2 && s->newer_ref) {
    const int cols = s->mb_width * 16;
    for (int m = 0; m < mbs; m++) {
      bool same = true;
      for (int r = 0; r < 16; r++) {
        const size_t at = size_t(m / s->mb_width * 16 + r) * cols + m % s->mb_width * 16;
        same = same && memcmp(s->current_pic->luminance + at, s->newer_ref->luminance + at, 16) == 0;
      }
      c.unchanged.push_back(same);
    }
  }
  if (w->poison && s->mb_flags) {
    const int cols = s->mb_width * 16;
    for (int m = 0; m < mbs; m++) {
      if (s->mb_flags[m]) continue;
      for (int r = 0; r < 16; r++) {
        memset(s->current_pic->display + size_t(m / s->mb_width * 16 + r) * cols + m % s->mb_width * 16, kPoison,
               16);
      }
    }
  }
  w->pictures.push_back(std::move(c));
}

int converted_count(const std::vector<uint8_t>& marks) {
  int n = 0;
  for (uint8_t m : marks) n += m != 0;
  return n;
}

class MpegOutput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::string(media_dir());
    // Not a multiple of 16 either way, moving, with B pictures.
    film_ = new std::string(*dir_ + "/small.m1v");
    made_ = ffmpeg("-f lavfi -i testsrc2=size=40x24:rate=25 -frames 7 -c:v mpeg1video -g 4 -bf 1 -q:v 4 " +
                   *film_);
    // Colour bars of 4 x 3 macroblocks; a red macroblock steps along the
    // middle row.
    const std::string still_scene =
        "-f lavfi -i smptebars=size=64x48:rate=25 -f lavfi -i color=c=red:size=16x16:rate=25 "
        "-filter_complex '[0][1]overlay=x=16*n-64*trunc(n/4):y=16' -frames 7 -c:v mpeg1video -motion_est zero "
        "-g 100 -q:v 4 ";
    still_ = new std::string(*dir_ + "/still.m1v");
    still_b_ = new std::string(*dir_ + "/still_b.m1v");
    made_ = made_ && ffmpeg(still_scene + "-bf 0 " + *still_) && ffmpeg(still_scene + "-bf 1 " + *still_b_);
  }
  static void TearDownTestSuite() {
    delete dir_;
    delete film_;
    delete still_;
    delete still_b_;
  }

  // Opens the film in the given form, as the player's glue opens it.
  MpegStream* open(int type, int depth, const std::string* name = nullptr) {
    if (!name) name = film_;
    FILE* f = fopen(name->c_str(), "rb");
    if (!f) return nullptr;
    files_.push_back(f);
    display_ = MpegDisplay{};
    display_.output_type = type;
    display_.depth = depth;
    MpegStream* s = NewMpegStream(80000);
    s->file = f;
    s->file_name = name->c_str();
    s->output_type = type;
    s->depth = depth;
    s->frame_hook = keep_planes;
    s->convert_hook = note_conversion;
    seen_ = watch{};
    s->hook_data = &seen_;
    return MpegOpenStream(s, &display_);
  }
  void TearDown() override {
    for (auto*& dib : display_.frame_ring) free(dib), dib = nullptr;
    for (FILE* f : files_) fclose(f);
  }

  // Steps the stream through its first `count` frames; their bitmaps.
  std::vector<std::vector<uint8_t>> frames(MpegStream* s, int count) {
    std::vector<std::vector<uint8_t>> out;
    const mpeg_output_form form = MpegOutputForm(s->output_type, s->depth);
    for (int i = 0; i < count && MpegStepStream(s, &display_); i++) {
      const uint8_t* dib = display_.frame_ring[display_.ring_index];
      if (dib) out.emplace_back(dib, dib + MpegDibBytes(form, s->mb_width * 16, s->mb_height * 16));
    }
    return out;
  }
  void close(MpegStream* s) {
    FreeMpegStream(s, &display_);
    for (auto*& dib : display_.frame_ring) free(dib), dib = nullptr;
    display_.frame_ready = 0;
  }

  static std::string* dir_;
  static std::string* film_;
  static std::string* still_;
  static std::string* still_b_;
  static bool made_;
  MpegDisplay display_{};
  watch seen_;
  planes& planes_ = seen_.shown;
  std::vector<FILE*> files_;
};
std::string* MpegOutput::dir_ = nullptr;
std::string* MpegOutput::film_ = nullptr;
std::string* MpegOutput::still_ = nullptr;
std::string* MpegOutput::still_b_ = nullptr;
bool MpegOutput::made_ = false;

TEST_F(MpegOutput, EveryFormGivesThePixelsOfItsFormulasInItsBitmap) {
  ASSERT_TRUE(made_) << "ffmpeg could not make the film";
  for (const output_case& c : kOutputs) {
    SCOPED_TRACE("type " + std::to_string(c.type) + " depth " + std::to_string(c.depth) + " film " +
                 std::to_string(c.f));
    MpegStream* s = open(c.type, c.depth, c.f == kStill ? still_ : film_);
    ASSERT_NE(s, nullptr);
    for (int frame = 1; frame <= 7; frame++) {
      ASSERT_TRUE(MpegStepStream(s, &display_));
      ASSERT_EQ(display_.frame_ready, 1);
      const uint8_t* dib = display_.frame_ring[display_.ring_index];
      ASSERT_NE(dib, nullptr);
      std::vector<uint8_t> want = expected_dib(c.expect(planes_), c.k);
      mpeg_output_form form = MpegOutputForm(c.type, c.depth);
      ASSERT_EQ(MpegDibBytes(form, planes_.cols, planes_.rows), want.size());
      std::vector<uint8_t> got(dib, dib + want.size());
      size_t first = 0;
      while (first < want.size() && got[first] == want[first]) first++;
      ASSERT_EQ(first, want.size()) << "frame " << frame << ": first difference at byte " << first;
    }
    if (c.type == 13) {
      // Not by converting everything: the still parts were copied.
      int copied = 0;
      for (const auto& p : seen_.pictures) {
        ASSERT_EQ(p.marks.size(), 12u);
        copied += 12 - converted_count(p.marks);
      }
      EXPECT_GT(copied, 20);
    }
    FreeMpegStream(s, &display_);
    for (auto*& dib : display_.frame_ring) free(dib), dib = nullptr;
    display_.frame_ready = 0;
  }
}

// The player's set-up makes the level tables of the colour map again for
// every new table of movies, and fresh tables hold no levels: every form of
// the map must then work its tables out again, whichever forms were built
// before, or a film played after another shows another film's levels, or
// none.
TEST_F(MpegOutput, LevelTablesMadeAgainAreFilledBeforeTheNextFilm) {
  ASSERT_TRUE(made_) << "ffmpeg could not make the film";
  ASSERT_TRUE(MpegPrepareOutput(9, 8));
  for (const output_case& c : kOutputs) {
    if (c.k != kind::map8 || c.f == kStill) continue;
    SCOPED_TRACE("type " + std::to_string(c.type) + " depth " + std::to_string(c.depth));
    ASSERT_TRUE(AllocColourLevels());
    // What the fresh tables hold is no level.
    std::fill(lum_levels, lum_levels + lum_range, 255);
    std::fill(cr_levels, cr_levels + cr_range, 255);
    std::fill(cb_levels, cb_levels + cb_range, 255);
    MpegStream* s = open(c.type, c.depth);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(MpegStepStream(s, &display_));
    const std::vector<uint8_t> want = expected_dib(c.expect(planes_), c.k);
    ASSERT_EQ(MpegDibBytes(MpegOutputForm(c.type, c.depth), planes_.cols, planes_.rows), want.size());
    const uint8_t* dib = display_.frame_ring[display_.ring_index];
    ASSERT_NE(dib, nullptr);
    EXPECT_EQ(std::mismatch(want.begin(), want.end(), dib).first - want.begin(), long(want.size()))
        << "first difference";
    close(s);
  }
  EXPECT_EQ(DitherLevel(17, 0, lum_levels, 8), 1);
  uint8_t r, g, b;
  LevelsToRgb(7, 3, 0, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 240);
  EXPECT_EQ(b, 144);
}

// The per-macroblock ordered dither on the still scene with B pictures: the
// bitmaps are those of the ordered dither, although only the macroblocks
// that changed were converted; a copied macroblock poisoned just before the
// conversion stays poisoned in its frame, and every other is converted.
TEST_F(MpegOutput, MacroblockDitherConvertsOnlyWhatItDidNotCopy) {
  ASSERT_TRUE(made_);
  MpegStream* s = open(9, 8, still_b_);
  ASSERT_NE(s, nullptr);
  const std::vector<std::vector<uint8_t>> ordered_frames = frames(s, 7);
  close(s);
  ASSERT_EQ(ordered_frames.size(), 7u);

  s = open(13, 8, still_b_);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(frames(s, 7), ordered_frames);
  close(s);
  ASSERT_EQ(seen_.pictures.size(), 7u);
  // An I picture converts everything. In a P picture a copied macroblock is
  // one that did not change, and so the square, which changes two
  // macroblocks, is converted where it went and where it left; B pictures
  // copy too.
  int copied[4] = {};
  for (size_t i = 0; i < seen_.pictures.size(); i++) {
    const watch::converted& p = seen_.pictures[i];
    SCOPED_TRACE("picture " + std::to_string(i) + " of type " + std::to_string(p.type));
    ASSERT_TRUE(p.type >= 1 && p.type <= 3);
    ASSERT_EQ(p.marks.size(), 12u);
    copied[p.type] += 12 - converted_count(p.marks);
    if (p.type != 2) continue;
    ASSERT_EQ(p.unchanged.size(), 12u);
    int changed = 0;
    for (int m = 0; m < 12; m++) {
      if (!p.marks[m]) {
        EXPECT_TRUE(p.unchanged[m]) << "macroblock " << m << " changed but was copied";
      }
      changed += !p.unchanged[m];
    }
    EXPECT_GE(changed, 2);
  }
  EXPECT_EQ(copied[1], 0);
  EXPECT_GT(copied[2], 0);
  EXPECT_GT(copied[3], 0);

  s = open(13, 8, still_b_);
  ASSERT_NE(s, nullptr);
  seen_.poison = true;
  const std::vector<std::vector<uint8_t>> poisoned = frames(s, 7);
  close(s);
  ASSERT_EQ(poisoned.size(), 7u);
  ASSERT_EQ(seen_.shown_marks.size(), 7u);
  const size_t pixels = 44 + 128 * 4;
  for (size_t f = 0; f < poisoned.size(); f++) {
    ASSERT_EQ(seen_.shown_marks[f].size(), 12u);
    ASSERT_EQ(poisoned[f].size(), pixels + 64 * 48);
    for (int m = 0; m < 12; m++) {
      int poison = 0;
      for (int r = 0; r < 16; r++)
        for (int c = 0; c < 16; c++) {
          // Bottom-up rows.
          const int y = m / 4 * 16 + r, x = m % 4 * 16 + c;
          poison += poisoned[f][pixels + size_t(47 - y) * 64 + x] == kPoison;
        }
      EXPECT_EQ(poison, seen_.shown_marks[f][m] ? 0 : 256) << "frame " << f << " macroblock " << m;
    }
  }
}

TEST_F(MpegOutput, FormsWithoutConversionShowNothing) {
  ASSERT_TRUE(made_);
  const int cases[][2] = {{6, 12}, {14, 0}, {17, 4}, {8, 24}, {19, 24}, {-1, 24}};
  for (auto [type, depth] : cases) {
    SCOPED_TRACE(type);
    MpegStream* s = open(type, depth);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(MpegStepStream(s, &display_));
    EXPECT_EQ(display_.frame_ready, 0);
    EXPECT_EQ(display_.frame_ring[0], nullptr);
    FreeMpegStream(s, &display_);
  }
}

TEST_F(MpegOutput, ImageFilesHoldTheFramesFullColourPixels) {
  ASSERT_TRUE(made_);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir_->c_str()), 0);
  ResetFrameImageName();
  MpegStream* s = open(15, 8);
  ASSERT_NE(s, nullptr);
  for (int frame = 1; frame <= 3; frame++) {
    ASSERT_TRUE(MpegStepStream(s, &display_));
    char name[64];
    snprintf(name, sizeof name, "small_%05d.ppm", frame);
    std::vector<uint8_t> file = file_bytes(name);
    const std::string header = "P6\n40 24\n255\n";
    ASSERT_GE(file.size(), header.size());
    EXPECT_EQ(std::string(file.begin(), file.begin() + header.size()), header);
    grid g = full_colour(planes_, 1, false);
    std::vector<uint8_t> want;
    for (int r = 0; r < 24; r++)
      for (int c = 0; c < 40; c++) {
        uint32_t v = g.at(r, c);
        want.insert(want.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
      }
    EXPECT_EQ(std::vector<uint8_t>(file.begin() + header.size(), file.end()), want) << name;
  }
  EXPECT_EQ(display_.frame_ready, 0);  // image files in place of bitmaps
  FreeMpegStream(s, &display_);
  // An image file that cannot be written costs its frame, not the process.
  ASSERT_EQ(chdir("/proc"), 0);
  s = open(15, 24);
  ASSERT_NE(s, nullptr);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(MpegStepStream(s, &display_));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("small_00001.ppm: "), std::string::npos);
  FreeMpegStream(s, &display_);
  ASSERT_EQ(chdir(cwd), 0);
  ResetFrameImageName();
}

// ---- The figures of the conversions, on pictures made here.

struct one_picture {
  int rows, cols;
  std::vector<uint8_t> y, cr, cb, out;
  one_picture(int r, int c, int yv, int crv, int cbv)
      : rows(r), cols(c), y(size_t(r) * c, uint8_t(yv)), cr(size_t(r) * c / 4, uint8_t(crv)),
        cb(size_t(r) * c / 4, uint8_t(cbv)), out(size_t(r) * c * 16, 0xEE) {}
  uint32_t word(size_t i) const {
    uint32_t v;
    memcpy(&v, &out[4 * i], 4);
    return v;
  }
};

TEST(MpegOutputFigures, FullColourClampsThroughItsTables) {
  ASSERT_TRUE(MpegPrepareOutput(7, 24));
  // The display pixel holds red in its low byte.
  struct {
    int y, cr, cb;
    uint32_t pixel;
  } cases[] = {
      {128, 128, 128, 0x00808080},
      {255, 255, 128, 0x00FFA5FF},  // red 255 + 177 held at 255; green 255 - 90
      {0, 128, 0, 0x00002C00},      // blue 0 - 226 held at 0; green 0 + 44
  };
  for (auto& c : cases) {
    one_picture p(16, 16, c.y, c.cr, c.cb);
    ConvertFullColour32(p.y.data(), p.cr.data(), p.cb.data(), p.out.data(), 16, 16);
    EXPECT_EQ(p.word(0), c.pixel);
    EXPECT_EQ(p.word(255), c.pixel);
    uint32_t rgb = rgb_of(c.y, c.cr, c.cb);
    EXPECT_EQ(c.pixel, (rgb >> 16) | (rgb & 0xFF00) | (rgb & 0xFF) << 16);
  }
  EXPECT_EQ(CountMaskBits(0x00FF00), 8);
  EXPECT_EQ(MaskShift(0x00FF00), 8);
  EXPECT_EQ(MaskShift(0), 32);
}

TEST(MpegOutputFigures, SixteenBitOutputsKeepBlue) {
  ASSERT_TRUE(MpegPrepareOutput(7, 16));
  one_picture p(16, 16, 0, 128, 255);  // a strong blue
  ConvertFullColour16(p.y.data(), p.cr.data(), p.cb.data(), p.out.data(), 16, 16);
  uint16_t v;
  memcpy(&v, p.out.data(), 2);
  EXPECT_EQ(v & kMask16Blue, rgb16_of(rgb_of(0, 128, 255)) & kMask16Blue);
  EXPECT_NE(v & kMask16Blue, 0);
  // Back to the player's form.
  ASSERT_TRUE(MpegPrepareOutput(7, 24));
  EXPECT_EQ(full_colour_tables, 32);
}

TEST(MpegOutputFigures, LevelRuleAndColourMap) {
  ASSERT_TRUE(MpegPrepareOutput(9, 8));
  EXPECT_EQ(DitherLevel(16, 0, lum_levels, 8), 0);
  EXPECT_EQ(DitherLevel(17, 0, lum_levels, 8), 1);
  EXPECT_EQ(DitherLevel(46, 15, lum_levels, 8), 0);
  EXPECT_EQ(DitherLevel(47, 15, lum_levels, 8), 1);
  EXPECT_EQ(DitherLevel(3, 7, lum_levels, 8), 0);
  EXPECT_EQ(DitherLevel(240, 0, lum_levels, 8), 7);
  EXPECT_EQ(DitherLevel(64, 8, cr_levels, 4), 0);
  EXPECT_EQ(DitherLevel(65, 8, cr_levels, 4), 1);
  // Entry m is its own byte; the palette gives l x 16 + c x 4 + b its colour.
  for (int m = 0; m < 128; m++) EXPECT_EQ(colour_index[m], m);
  EXPECT_EQ(colour_map_size, 128);
  uint8_t r, g, b;
  LevelsToRgb(7, 3, 0, &r, &g, &b);
  EXPECT_EQ(r, 255);  // 240 + 96, limited
  EXPECT_EQ(g, 240);
  EXPECT_EQ(b, 144);  // 240 - 96
  LevelsToRgb(8, 0, 0, &r, &g, &b);  // outside the map
  EXPECT_EQ(r + g + b, 0);
  // A flat grey picture: luminance levels 3 and 4 in the matrix's pattern.
  one_picture p(16, 16, 128, 128, 128);
  DitherOrdered(p.y.data(), p.cr.data(), p.cb.data(), p.out.data(), 16, 16);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 4; x++) {
      int k = kMatrix[y][x];
      EXPECT_EQ(p.out[y * 16 + x] / 16, 128 <= 112 + 2 * k ? 3 : 4) << y << "," << x;
    }
}

TEST(MpegOutputFigures, MacroblockOrderedDitherKeepsUnmarkedMacroblocks) {
  ASSERT_TRUE(MpegPrepareOutput(13, 8));
  one_picture p(32, 32, 90, 100, 200);
  std::vector<uint8_t> flags = {0, 1, 0, 0};
  DitherMbOrdered(p.y.data(), p.cr.data(), p.cb.data(), p.out.data(), 32, 32, flags.data());
  for (int y = 0; y < 32; y++)
    for (int x = 0; x < 32; x++) EXPECT_EQ(p.out[y * 32 + x] != 0xEE, y < 16 && x >= 16) << y << "," << x;
}

TEST(MpegOutputFigures, MonochromeFigures) {
  one_picture p(16, 16, 128, 128, 128);
  DitherMono(p.y.data(), nullptr, nullptr, p.out.data(), 16, 16);
  EXPECT_EQ(p.out[0] & 3, 1);  // white, then black (18544 is not above 32640)
  one_picture t(16, 16, 128, 0, 0);
  t.y[1] = 129;
  DitherMonoThreshold(t.y.data(), nullptr, nullptr, t.out.data(), 16, 16);
  EXPECT_EQ(t.out[0], 0x02);
}

TEST(MpegOutputFigures, FastDitherIndexesAndTwoByTwoPattern) {
  ASSERT_TRUE(MpegPrepareOutput(4, 8));
  one_picture white(16, 16, 255, 255, 255), black(16, 16, 0, 0, 0);
  DitherFs2Fast(white.y.data(), white.cr.data(), white.cb.data(), white.out.data(), 16, 16);
  DitherFs2Fast(black.y.data(), black.cr.data(), black.cb.data(), black.out.data(), 16, 16);
  EXPECT_EQ(white.out[0], 127);
  EXPECT_EQ(black.out[0], 0);
  ASSERT_TRUE(MpegPrepareOutput(5, 8));
  // l' = 1: base 0, fraction 1, raised in byte 0 only.
  EXPECT_EQ(pattern_2x2[4 * 1 + 0], 16);
  EXPECT_EQ(pattern_2x2[4 * 1 + 1], 0);
  EXPECT_EQ(pattern_2x2[4 * 1 + 2], 0);
  EXPECT_EQ(pattern_2x2[4 * 1 + 3], 0);
  EXPECT_EQ(lum_offset_2x2[0], lum_offset_2x2[3]);
  EXPECT_EQ(cb_offset_2x2[261], cb_offset_2x2[258]);
}

TEST(MpegOutputFigures, ErrorRowsFollowEachPicturesWidth) {
  ASSERT_TRUE(MpegPrepareOutput(2, 8));
  ASSERT_TRUE(MpegPrepareOutput(10, 8));
  // A narrow picture first, then a wider one: the rows grow with it.
  for (int cols : {16, 64, 32}) {
    one_picture p(16, cols, 77, 140, 90);
    DitherFs4(p.y.data(), p.cr.data(), p.cb.data(), p.out.data(), 16, cols);
    DitherMono(p.y.data(), nullptr, nullptr, p.out.data(), 16, cols);
  }
}

void* refuse(size_t) { return nullptr; }

TEST(MpegOutputFigures, FailedTableAllocationsGiveMessagesNotAnExit) {
  void* (*saved)(size_t) = mpeg_table_alloc;
  mpeg_table_alloc = refuse;
  // Tables that exist are kept; the level tables are made again for other
  // ranges and fail.
  lum_range = 4;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(InitColor());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Could not alloc memory in InitColor\n");
  lum_range = 8;
  mpeg_table_alloc = saved;
  EXPECT_TRUE(InitColor());
}

}  // namespace
