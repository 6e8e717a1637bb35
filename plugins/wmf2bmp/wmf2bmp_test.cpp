#include "plugins/wmf2bmp/wmf2bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi_metafile.h"
#include "plugins/raster_bmp/raster_test_support.h"

namespace {

void put16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}
int32_t pack16(int x, int y) { return int32_t(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16); }

// Enhanced metafiles record by record. The reference device makes one
// logical unit one hundredth of a millimetre, so a frame of W x H lands on a
// destination of W x H pixels one to one.
struct emf_writer {
  gdi_rect frame{0, 0, 40, 30};
  int32_t device[4] = {1000, 1000, 10, 10};  // pixels, then millimetres
  uint16_t handles = 8;
  std::vector<uint8_t> records;
  uint32_t count = 0;

  emf_writer& rec(uint32_t type, const std::vector<int32_t>& words) {
    put32(records, type);
    put32(records, uint32_t(8 + 4 * words.size()));
    for (int32_t w : words) put32(records, uint32_t(w));
    count++;
    return *this;
  }
  std::vector<uint8_t> bytes(bool end = true) const {
    std::vector<uint8_t> b;
    put32(b, 1);
    put32(b, 88);
    for (int32_t v : {frame.left, frame.top, frame.right, frame.bottom}) put32(b, uint32_t(v));
    for (int32_t v : {frame.left, frame.top, frame.right, frame.bottom}) put32(b, uint32_t(v));
    put32(b, 0x464D4520);
    put32(b, 0x10000);
    put32(b, uint32_t(88 + records.size() + (end ? 20 : 0)));
    put32(b, count + 1 + (end ? 1 : 0));
    put16(b, handles);
    put16(b, 0);
    for (int i = 0; i < 3; i++) put32(b, 0);
    for (int32_t v : device) put32(b, uint32_t(v));
    b.insert(b.end(), records.begin(), records.end());
    if (end)
      for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) put32(b, v);
    return b;
  }
};

// Windows metafiles: parameters are 16-bit words; placeable when `box` is
// given, its box landing on the destination.
struct wmf_writer {
  std::vector<uint8_t> records;
  uint16_t objects = 8;
  bool placeable = false;
  gdi_rect box{0, 0, 40, 30};
  uint16_t per_inch = 2540;

  wmf_writer& rec(uint16_t function, const std::vector<int>& words) {
    put32(records, uint32_t(3 + words.size()));
    put16(records, function);
    for (int w : words) put16(records, uint32_t(w) & 0xFFFF);
    return *this;
  }
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> b;
    if (placeable) {
      put32(b, 0x9AC6CDD7);
      put16(b, 0);
      for (int32_t v : {box.left, box.top, box.right, box.bottom}) put16(b, uint32_t(v) & 0xFFFF);
      put16(b, per_inch);
      put32(b, 0);
      uint16_t sum = 0;
      for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(b[i] | b[i + 1] << 8);
      put16(b, sum);
    }
    put16(b, 1);
    put16(b, 9);
    put16(b, 0x300);
    put32(b, uint32_t((18 + records.size() + 6) / 2));
    put16(b, objects);
    put32(b, 64);
    put16(b, 0);
    b.insert(b.end(), records.begin(), records.end());
    put32(b, 3);
    put16(b, 0);
    return b;
  }
};

constexpr int W = 40, H = 30;
constexpr gdi_color RED = 0x0000FF, BLUE = 0xFF0000, GREEN = 0x00FF00;

// A memory context over a black W x H bitmap.
struct canvas {
  gdi_dc* screen = gdi_get_dc(nullptr);
  gdi_dc* dc = gdi_create_compatible_dc(screen);
  gdi_bitmap* bitmap = gdi_create_compatible_bitmap(screen, W, H);
  gdi_bitmap* old = gdi_select(dc, bitmap);
  canvas() {
    gdi_select(dc, static_cast<gdi_brush*>(gdi_get_stock_object(GDI_BLACK_BRUSH)));
    gdi_pat_blt(dc, 0, 0, W, H, GDI_PATCOPY);
    gdi_select(dc, static_cast<gdi_brush*>(gdi_get_stock_object(GDI_WHITE_BRUSH)));
  }
  ~canvas() {
    gdi_select(dc, old);
    gdi_delete_object(bitmap);
    gdi_delete_dc(dc);
    gdi_release_dc(nullptr, screen);
  }
  std::vector<gdi_color> pixels() {
    std::vector<gdi_color> out;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) out.push_back(gdi_get_pixel(dc, x, y));
    return out;
  }
  gdi_color at(int x, int y) { return gdi_get_pixel(dc, x, y); }
};

std::vector<gdi_color> played(const std::vector<uint8_t>& bytes, bool* whole = nullptr) {
  canvas c;
  gdi_metafile_info info;
  EXPECT_TRUE(gdi_metafile_identify(bytes.data(), bytes.size(), &info));
  const bool w = gdi_metafile_play(c.dc, bytes.data(), bytes.size(), info, gdi_rect{0, 0, W, H});
  if (whole) *whole = w;
  return c.pixels();
}

// Direct drawing of the reference figures.
struct direct {
  gdi_dc* dc;
  void with_pen_brush(gdi_color pen, gdi_color brush, const std::function<void()>& draw) {
    gdi_pen* p = gdi_create_pen(GDI_PS_SOLID, 1, pen, 0, nullptr);
    gdi_brush* b = gdi_create_solid_brush(brush);
    gdi_pen* op = gdi_select(dc, p);
    gdi_brush* ob = gdi_select(dc, b);
    draw();
    gdi_select(dc, op);
    gdi_select(dc, ob);
    gdi_delete_object(p);
    gdi_delete_object(b);
  }
  void figure(const std::vector<gdi_point>& pts) {
    gdi_move_to(dc, pts[0].x, pts[0].y, nullptr);
    gdi_polyline_to(dc, pts.data() + 1, int(pts.size() - 1));
    gdi_close_figure(dc);
  }
  // A filled and outlined polygon set.
  void polygons(gdi_color pen, gdi_color brush, const std::vector<std::vector<gdi_point>>& sets, int mode = 1) {
    with_pen_brush(pen, brush, [&] {
      gdi_set_poly_fill_mode(dc, mode);
      gdi_begin_path(dc);
      for (const auto& s : sets) figure(s);
      gdi_end_path(dc);
      gdi_fill_path(dc);
      gdi_begin_path(dc);
      for (const auto& s : sets) figure(s);
      gdi_end_path(dc);
      gdi_stroke_path(dc);
    });
  }
  // A rectangle: the brush inside, a one-pixel outline on its edge pixels.
  void rectangle(gdi_color pen, gdi_color brush, int l, int t, int r, int b) {
    with_pen_brush(pen, brush, [&] {
      gdi_pat_blt(dc, l + 1, t + 1, r - l - 2, b - t - 2, GDI_PATCOPY);
      const gdi_point pts[] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}};
      gdi_polyline(dc, pts, 5);
    });
  }
};

struct figure_case {
  const char* name;
  std::function<void(emf_writer&)> emf;
  std::function<void(wmf_writer&)> wmf;  // null: no such record
  std::function<void(direct&)> draw;
};

enum : uint32_t {
  EMR_POLYGON = 3, EMR_POLYLINE = 4, EMR_POLYLINETO = 6, EMR_POLYPOLYGON = 8, EMR_SETWINDOWEXTEX = 9,
  EMR_SETWINDOWORGEX = 10, EMR_SETVIEWPORTEXTEX = 11, EMR_SETVIEWPORTORGEX = 12, EMR_SETMAPMODE = 17,
  EMR_SETPOLYFILLMODE = 19, EMR_MOVETOEX = 27, EMR_INTERSECTCLIPRECT = 30, EMR_SAVEDC = 33, EMR_RESTOREDC = 34,
  EMR_SELECTOBJECT = 37, EMR_CREATEPEN = 38, EMR_CREATEBRUSHINDIRECT = 39, EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42, EMR_RECTANGLE = 43, EMR_LINETO = 54, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
  EMR_CLOSEFIGURE = 61, EMR_FILLPATH = 62, EMR_STROKEANDFILLPATH = 63, EMR_STRETCHDIBITS = 81,
  EMR_POLYGON16 = 86, EMR_POLYPOLYGON16 = 91, EMR_EXTCREATEPEN = 95,
};

// Red pen in slot 1, blue brush in slot 2, both selected.
void emf_objects(emf_writer& e) {
  e.rec(EMR_CREATEPEN, {1, 0, 1, 0, int32_t(RED)});
  e.rec(EMR_CREATEBRUSHINDIRECT, {2, 0, int32_t(BLUE), 0});
  e.rec(EMR_SELECTOBJECT, {1}).rec(EMR_SELECTOBJECT, {2});
}
// The same in slots 0 and 1 of a Windows metafile.
void wmf_objects(wmf_writer& w) {
  w.rec(0x02FA, {0, 1, 0, int(RED & 0xFFFF), int(RED >> 16)});
  w.rec(0x02FC, {0, int(BLUE & 0xFFFF), int(BLUE >> 16), 0});
  w.rec(0x012D, {0}).rec(0x012D, {1});
}

const std::vector<gdi_point> TRIANGLE = {{5, 5}, {30, 8}, {12, 25}};

std::vector<figure_case> figure_cases() {
  return {
      {"rectangle",
       [](emf_writer& e) { emf_objects(e), e.rec(EMR_RECTANGLE, {4, 3, 30, 20}); },
       [](wmf_writer& w) { wmf_objects(w), w.rec(0x041B, {20, 30, 3, 4}); },
       [](direct& d) { d.rectangle(RED, BLUE, 4, 3, 30, 20); }},
      {"polygon",
       [](emf_writer& e) { emf_objects(e), e.rec(EMR_POLYGON, {0, 0, 0, 0, 3, 5, 5, 30, 8, 12, 25}); },
       [](wmf_writer& w) { wmf_objects(w), w.rec(0x0324, {3, 5, 5, 30, 8, 12, 25}); },
       [](direct& d) { d.polygons(RED, BLUE, {TRIANGLE}); }},
      {"polygon16",
       [](emf_writer& e) {
         emf_objects(e), e.rec(EMR_POLYGON16, {0, 0, 0, 0, 3, pack16(5, 5), pack16(30, 8), pack16(12, 25)});
       },
       nullptr, [](direct& d) { d.polygons(RED, BLUE, {TRIANGLE}); }},
      {"polypolygon winding",
       [](emf_writer& e) {
         emf_objects(e);
         e.rec(EMR_SETPOLYFILLMODE, {2});
         e.rec(EMR_POLYPOLYGON, {0, 0, 0, 0, 2, 7, 3, 4, 2, 2, 20, 2, 10, 20, 10, 10, 35, 10, 35, 28, 10, 28});
       },
       [](wmf_writer& w) {
         wmf_objects(w);
         w.rec(0x0106, {2});
         w.rec(0x0538, {2, 3, 4, 2, 2, 20, 2, 10, 20, 10, 10, 35, 10, 35, 28, 10, 28});
       },
       [](direct& d) {
         d.polygons(RED, BLUE, {{{2, 2}, {20, 2}, {10, 20}}, {{10, 10}, {35, 10}, {35, 28}, {10, 28}}}, 2);
       }},
      {"polypolygon16 alternate",
       [](emf_writer& e) {
         emf_objects(e);
         e.rec(EMR_POLYPOLYGON16, {0, 0, 0, 0, 2, 7, 3, 4, pack16(2, 2), pack16(20, 2), pack16(10, 20),
                                   pack16(10, 10), pack16(35, 10), pack16(35, 28), pack16(10, 28)});
       },
       nullptr,
       [](direct& d) { d.polygons(RED, BLUE, {{{2, 2}, {20, 2}, {10, 20}}, {{10, 10}, {35, 10}, {35, 28}, {10, 28}}}); }},
      {"lines",
       [](emf_writer& e) {
         emf_objects(e);
         e.rec(EMR_MOVETOEX, {2, 2}).rec(EMR_LINETO, {30, 4}).rec(EMR_LINETO, {30, 25});
         e.rec(EMR_POLYLINE, {0, 0, 0, 0, 3, 1, 28, 20, 28, 39, 1});
       },
       [](wmf_writer& w) {
         wmf_objects(w);
         w.rec(0x0214, {2, 2}).rec(0x0213, {4, 30}).rec(0x0213, {25, 30});
         w.rec(0x0325, {3, 1, 28, 20, 28, 39, 1});
       },
       [](direct& d) {
         d.with_pen_brush(RED, BLUE, [&] {
           gdi_move_to(d.dc, 2, 2, nullptr);
           gdi_line_to(d.dc, 30, 4);
           gdi_line_to(d.dc, 30, 25);
           const gdi_point pts[] = {{1, 28}, {20, 28}, {39, 1}};
           gdi_polyline(d.dc, pts, 3);
         });
       }},
      {"clip and saved state",
       [](emf_writer& e) {
         emf_objects(e);
         e.rec(EMR_SAVEDC, {}).rec(EMR_INTERSECTCLIPRECT, {0, 0, 20, 40}).rec(EMR_INTERSECTCLIPRECT, {5, 5, 40, 40});
         e.rec(EMR_CREATEBRUSHINDIRECT, {3, 0, int32_t(GREEN), 0}).rec(EMR_SELECTOBJECT, {3});
         e.rec(EMR_RECTANGLE, {0, 0, 40, 30});
         e.rec(EMR_RESTOREDC, {-1}).rec(EMR_RECTANGLE, {22, 2, 38, 12});
       },
       [](wmf_writer& w) {
         wmf_objects(w);
         w.rec(0x001E, {}).rec(0x0416, {40, 20, 0, 0}).rec(0x0416, {40, 40, 5, 5});
         w.rec(0x02FC, {0, int(GREEN & 0xFFFF), 0, 0}).rec(0x012D, {2});
         w.rec(0x041B, {30, 40, 0, 0});
         w.rec(0x0127, {-1}).rec(0x041B, {12, 38, 2, 22});
       },
       [](direct& d) {
         gdi_region* r = gdi_create_rect_region(5, 5, 20, 30);
         gdi_select_clip_region(d.dc, r);
         d.rectangle(RED, GREEN, 0, 0, 40, 30);
         gdi_select_clip_region(d.dc, nullptr);
         gdi_delete_object(r);
         d.rectangle(RED, BLUE, 22, 2, 38, 12);
       }},
  };
}

class MetafileFigures : public ::testing::Test {
 protected:
  void SetUp() override { gdi_set_screen(nullptr); }
};

TEST_F(MetafileFigures, EnhancedAndWindowsRecordsDrawWhatTheLayerDrawsDirectly) {
  for (const figure_case& c : figure_cases()) {
    SCOPED_TRACE(c.name);
    emf_writer e;
    c.emf(e);
    bool whole = false;
    const std::vector<gdi_color> from_emf = played(e.bytes(), &whole);
    EXPECT_TRUE(whole);
    canvas reference;
    direct d{reference.dc};
    c.draw(d);
    const std::vector<gdi_color> expected = reference.pixels();
    EXPECT_EQ(from_emf, expected);
    // Something was drawn at all.
    EXPECT_NE(std::count(expected.begin(), expected.end(), gdi_color{0}), W * H);
    if (!c.wmf) continue;
    for (bool placeable : {false, true}) {
      wmf_writer w;
      w.placeable = placeable;
      if (!placeable) w.rec(0x020C, {H, W});  // window extent: the whole destination
      c.wmf(w);
      EXPECT_EQ(played(w.bytes()), expected) << (placeable ? "placeable" : "plain");
    }
  }
}

TEST_F(MetafileFigures, RectangleKeepsItsOutlineOnTheEdgePixels) {
  emf_writer e;
  emf_objects(e);
  e.rec(EMR_RECTANGLE, {4, 3, 30, 20});
  canvas c;
  gdi_metafile_info info;
  const std::vector<uint8_t> b = e.bytes();
  ASSERT_TRUE(gdi_metafile_identify(b.data(), b.size(), &info));
  gdi_metafile_play(c.dc, b.data(), b.size(), info, gdi_rect{0, 0, W, H});
  EXPECT_EQ(c.at(4, 3), RED);
  EXPECT_EQ(c.at(29, 19), RED);
  EXPECT_EQ(c.at(10, 10), BLUE);
  EXPECT_EQ(c.at(30, 10), 0u);
  EXPECT_EQ(c.at(10, 20), 0u);
}

TEST_F(MetafileFigures, PathsFillStrokeAndBothLikeTheLayersPaths) {
  struct path_case {
    uint32_t paint;
    bool fill, stroke;
  } cases[] = {{EMR_FILLPATH, true, false}, {EMR_STROKEANDFILLPATH, true, true}, {64, false, true}};
  for (const path_case& c : cases) {
    SCOPED_TRACE(c.paint);
    emf_writer e;
    emf_objects(e);
    e.rec(EMR_BEGINPATH, {}).rec(EMR_MOVETOEX, {5, 5}).rec(EMR_LINETO, {30, 8});
    e.rec(EMR_POLYLINETO, {0, 0, 0, 0, 1, 12, 25}).rec(EMR_CLOSEFIGURE, {}).rec(EMR_ENDPATH, {});
    e.rec(c.paint, {0, 0, 0, 0});
    canvas reference;
    direct d{reference.dc};
    d.with_pen_brush(RED, BLUE, [&] {
      for (int pass = 0; pass < 2; pass++) {
        if (pass == 0 ? !c.fill : !c.stroke) continue;
        gdi_begin_path(d.dc);
        d.figure(TRIANGLE);
        gdi_end_path(d.dc);
        pass == 0 ? gdi_fill_path(d.dc) : gdi_stroke_path(d.dc);
      }
    });
    EXPECT_EQ(played(e.bytes()), reference.pixels());
  }
}

TEST_F(MetafileFigures, AnisotropicMappingScalesAndMovesFigures) {
  // Window 0..400 x 0..300 onto the viewport 0..40 x 0..30: a tenth.
  emf_writer e;
  emf_objects(e);
  e.rec(EMR_SETMAPMODE, {8}).rec(EMR_SETWINDOWORGEX, {100, 50}).rec(EMR_SETWINDOWEXTEX, {400, 300});
  e.rec(EMR_SETVIEWPORTORGEX, {0, 0}).rec(EMR_SETVIEWPORTEXTEX, {40, 30});
  e.rec(EMR_RECTANGLE, {140, 80, 400, 250});
  canvas reference;
  direct d{reference.dc};
  d.rectangle(RED, BLUE, 4, 3, 30, 20);
  EXPECT_EQ(played(e.bytes()), reference.pixels());
  // The same figure in a frame twice the destination: half size.
  emf_writer half;
  half.frame = {0, 0, 2 * W, 2 * H};
  emf_objects(half);
  half.rec(EMR_RECTANGLE, {8, 6, 60, 40});
  canvas small;
  direct s{small.dc};
  s.rectangle(RED, BLUE, 4, 3, 30, 20);
  EXPECT_EQ(played(half.bytes()), small.pixels());
}

TEST_F(MetafileFigures, EllipseFillsAroundItsCentreInsideItsBox) {
  emf_writer e;
  emf_objects(e);
  e.rec(EMR_ELLIPSE, {4, 4, 36, 26});
  wmf_writer w;
  w.placeable = true;
  wmf_objects(w);
  w.rec(0x0418, {26, 36, 4, 4});
  const std::vector<gdi_color> p = played(e.bytes());
  EXPECT_EQ(p, played(w.bytes()));
  EXPECT_EQ(p[size_t(15 * W + 20)], BLUE);
  EXPECT_EQ(p[size_t(4 * W + 4)], 0u);   // the box's corner is outside
  EXPECT_EQ(p[size_t(15 * W + 4)], RED);  // the leftmost point is on the outline
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (x < 4 || x >= 36 || y < 4 || y >= 26) {
        EXPECT_EQ(p[size_t(y * W + x)], 0u) << x << "," << y;
      }
}

TEST_F(MetafileFigures, PicturesOfEveryDepthCopyIntoTheirRectangle) {
  // A 4 x 2 picture, bottom-up, of 1, 4, 8, 24 and 32 bits, stretched to 8 x 4.
  const gdi_color colors[2][4] = {{RED, GREEN, BLUE, 0xFFFFFF}, {GREEN, RED, 0xFFFFFF, BLUE}};  // top row first
  for (int bits : {4, 8, 24, 32}) {
    SCOPED_TRACE(bits);
    std::vector<uint8_t> info;
    const uint32_t stride = (4u * bits + 31) / 32 * 4;
    for (uint32_t v : {40u, 4u, 2u}) put32(info, v);
    put16(info, 1);
    put16(info, uint32_t(bits));
    for (int i = 0; i < 6; i++) put32(info, 0);
    const gdi_color table[4] = {RED, GREEN, BLUE, 0xFFFFFF};
    if (bits <= 8)
      for (int i = 0; i < (1 << bits); i++) {
        const gdi_color c = table[i % 4];
        info.push_back(uint8_t(c >> 16)), info.push_back(uint8_t(c >> 8)), info.push_back(uint8_t(c)),
            info.push_back(0);
      }
    std::vector<uint8_t> pix;
    for (int row = 1; row >= 0; row--) {
      std::vector<uint8_t> line(stride, 0);
      for (int x = 0; x < 4; x++) {
        const gdi_color c = colors[row][x];
        const int index = c == RED ? 0 : c == GREEN ? 1 : c == BLUE ? 2 : 3;
        if (bits == 4) line[size_t(x / 2)] |= uint8_t(index << (x % 2 ? 0 : 4));
        if (bits == 8) line[size_t(x)] = uint8_t(index);
        if (bits >= 24) {
          uint8_t* p = &line[size_t(x * bits / 8)];
          p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
      }
      pix.insert(pix.end(), line.begin(), line.end());
    }
    while (info.size() % 4) info.push_back(0);
    emf_writer e;
    std::vector<int32_t> words = {0, 0, 0, 0, 10, 5, 0, 0, 4, 2, 80, int32_t(info.size()),
                                  int32_t(80 + info.size()), int32_t(pix.size()), 0, int32_t(GDI_SRCCOPY), 8, 4};
    for (size_t i = 0; i < info.size(); i += 4)
      words.push_back(int32_t(info[i] | info[i + 1] << 8 | info[i + 2] << 16 | uint32_t(info[i + 3]) << 24));
    for (size_t i = 0; i < pix.size(); i += 4)
      words.push_back(int32_t(pix[i] | pix[i + 1] << 8 | pix[i + 2] << 16 | uint32_t(pix[i + 3]) << 24));
    e.rec(EMR_STRETCHDIBITS, words);
    const std::vector<gdi_color> p = played(e.bytes());
    // The Windows records carry the picture after their parameters.
    std::vector<int> stretch_dib = {int(GDI_SRCCOPY & 0xFFFF), int(GDI_SRCCOPY >> 16), 0, 2, 4, 0, 0, 4, 8, 5, 10};
    std::vector<int> dib_stretch_blt = {int(GDI_SRCCOPY & 0xFFFF), int(GDI_SRCCOPY >> 16), 2, 4, 0, 0, 4, 8, 5, 10};
    for (size_t i = 0; i < info.size(); i += 2) {
      stretch_dib.push_back(info[i] | info[i + 1] << 8);
      dib_stretch_blt.push_back(info[i] | info[i + 1] << 8);
    }
    for (size_t i = 0; i < pix.size(); i += 2) {
      stretch_dib.push_back(pix[i] | pix[i + 1] << 8);
      dib_stretch_blt.push_back(pix[i] | pix[i + 1] << 8);
    }
    wmf_writer w1, w2;
    w1.placeable = w2.placeable = true;
    w1.rec(0x0F43, stretch_dib);
    w2.rec(0x0B41, dib_stretch_blt);
    EXPECT_EQ(played(w1.bytes()), p);
    EXPECT_EQ(played(w2.bytes()), p);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        const bool inside = x >= 10 && x < 18 && y >= 5 && y < 9;
        EXPECT_EQ(p[size_t(y * W + x)], inside ? colors[(y - 5) / 2][(x - 10) / 2] : 0u) << x << "," << y;
      }
  }
}

TEST_F(MetafileFigures, LyingRecordsStopOrArePassedOverWithoutHarm) {
  struct bad_case {
    const char* name;
    std::function<void(emf_writer&)> emf;
    bool whole;
  } cases[] = {
      {"a size past the end", [](emf_writer& e) { e.rec(EMR_RECTANGLE, {0, 0, 5, 5}), e.records[4] = 0xF0; },
       false},
      {"a size under a record", [](emf_writer& e) { e.rec(EMR_RECTANGLE, {0, 0, 5, 5}), e.records[4] = 4; }, false},
      {"a point count past the record", [](emf_writer& e) { e.rec(EMR_POLYGON, {0, 0, 0, 0, 0x7FFFFFFF, 1, 1}); },
       true},
      {"polygon counts past the points",
       [](emf_writer& e) { e.rec(EMR_POLYPOLYGON, {0, 0, 0, 0, 2, 3, -1, 5, 1, 1, 2, 2, 3, 3}); }, true},
      {"object slots out of range",
       [](emf_writer& e) {
         e.rec(EMR_CREATEPEN, {0x7FFFFFF0, 0, 1, 0, 0xFF}).rec(EMR_SELECTOBJECT, {0x7FFFFFF0});
         e.rec(EMR_DELETEOBJECT, {-5}).rec(EMR_SELECTOBJECT, {int32_t(0x800000FF)});
       },
       true},
      {"restoring what was never saved", [](emf_writer& e) { e.rec(EMR_RESTOREDC, {-3}).rec(EMR_RESTOREDC, {7}); },
       true},
      {"a huge picture",
       [](emf_writer& e) {
         e.rec(EMR_STRETCHDIBITS, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 80, 40, 120, 4, 0, int32_t(GDI_SRCCOPY), 5, 5,
                                   40, 0x100000, 0x100000, 0x200001, 0, 0, 0, 0, 0, 0, 0});
       },
       true},
      {"huge coordinates and a zero window",
       [](emf_writer& e) {
         emf_objects(e);
         e.rec(EMR_SETMAPMODE, {8}).rec(EMR_SETWINDOWEXTEX, {0, 0}).rec(EMR_SETVIEWPORTEXTEX, {INT32_MAX, INT32_MIN});
         e.rec(EMR_RECTANGLE, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
         e.rec(EMR_CREATEPEN, {3, 0, INT32_MAX, 0, 0}).rec(EMR_SELECTOBJECT, {3});
         e.rec(EMR_POLYLINE, {0, 0, 0, 0, 2, INT32_MIN, 0, INT32_MAX, 5});
       },
       true},
  };
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    emf_writer e;
    c.emf(e);
    bool whole = !c.whole;
    played(e.bytes(), &whole);
    EXPECT_EQ(whole, c.whole);
  }
  // Windows records: a size of zero words, slot numbers past the table.
  wmf_writer w;
  w.objects = 1;
  w.rec(0x02FC, {0, 0xFF, 0, 0}).rec(0x02FC, {0, 0xFF, 0, 0}).rec(0x012D, {0x7FFF}).rec(0x01F0, {0x7FFF});
  w.rec(0x0324, {0x7FFF, 1, 1});
  bool whole = false;
  played(w.bytes(), &whole);
  EXPECT_TRUE(whole);
  std::vector<uint8_t> cut = w.bytes();
  cut[18] = 0, cut[19] = 0;
  played(cut, &whole);
  EXPECT_FALSE(whole);
}

TEST(MetafileIdentify, TellsTheKindsAndTheirFrames) {
  emf_writer e;
  e.frame = {100, 200, 10000, 5000};
  gdi_metafile_info info;
  std::vector<uint8_t> b = e.bytes();
  ASSERT_TRUE(gdi_metafile_identify(b.data(), b.size(), &info));
  EXPECT_EQ(info.kind, GDI_METAFILE_ENHANCED);
  EXPECT_EQ(info.frame.left, 100);
  EXPECT_EQ(info.frame.bottom, 5000);

  wmf_writer w;
  w.placeable = true;
  w.box = {0, 0, 1440, 720};
  w.per_inch = 1440;
  b = w.bytes();
  ASSERT_TRUE(gdi_metafile_identify(b.data(), b.size(), &info));
  EXPECT_EQ(info.kind, GDI_METAFILE_PLACEABLE);
  EXPECT_EQ(info.frame.right, 2540);  // one inch
  EXPECT_EQ(info.frame.bottom, 1270);

  w.per_inch = 0;
  b = w.bytes();
  EXPECT_FALSE(gdi_metafile_identify(b.data(), b.size(), &info));

  w.placeable = false;
  b = w.bytes();
  ASSERT_TRUE(gdi_metafile_identify(b.data(), b.size(), &info));
  EXPECT_EQ(info.kind, GDI_METAFILE_WINDOWS);
  EXPECT_EQ(info.frame.right, GDI_METAFILE_PLAIN_EXTENT);

  const uint8_t junk[] = "neither kind of metafile at all";
  EXPECT_FALSE(gdi_metafile_identify(junk, sizeof junk, &info));
  EXPECT_FALSE(gdi_metafile_identify(b.data(), 10, &info));
  EXPECT_FALSE(gdi_metafile_identify(nullptr, 100, &info));
}

TEST(Wmf2Bmp, FramesBecomePixelsByTheScreensMetrics) {
  gdi_rect px;
  ASSERT_TRUE(wmf_frame_pixels({0, 0, 10000, 5000}, 1024, 768, 320, 240, &px));
  EXPECT_EQ(px.right, 320);
  EXPECT_EQ(px.bottom, 160);
  ASSERT_TRUE(wmf_frame_pixels({333, 0, 999, 1}, 1024, 768, 320, 240, &px));
  EXPECT_EQ(px.left, 10);  // 10.656 truncated
  EXPECT_EQ(px.right, 31);
  EXPECT_EQ(px.bottom, 0);
  EXPECT_FALSE(wmf_frame_pixels({0, 0, INT32_MAX, 1}, 1024, 768, 1, 1, &px));
  EXPECT_FALSE(wmf_frame_pixels({0, 0, 1, 1}, 1024, 768, 0, 240, &px));
}

class Wmf2BmpFiles : public ::testing::Test {
 protected:
  // 1000 x 800 pixels over 100 x 80 mm: a pixel is ten hundredths of a mm.
  void SetUp() override {
    const gdi_screen s{1000, 800, 32, 254};
    gdi_set_screen(&s);
  }
  void TearDown() override { gdi_set_screen(nullptr); }
  temp_dir_for_tests dir_{"wmf2bmp"};
};

TEST_F(Wmf2BmpFiles, WritesA32BitBmpOfTheFrameKeepingTheStripBeforeIt) {
  emf_writer e;
  e.frame = {100, 50, 400, 300};  // pixels 10, 5 .. 40, 30
  e.device[0] = 1000, e.device[1] = 1000, e.device[2] = 100, e.device[3] = 100;  // a unit is 0.1 mm
  emf_objects(e);
  e.rec(EMR_RECTANGLE, {10, 5, 40, 30});  // fills the frame
  const std::string src = dir_.path() + "/picture.emf";
  ASSERT_TRUE(raster_test::write_bytes(src, e.bytes()));
  char* bmp = wmf2bmp(src.c_str());
  ASSERT_NE(bmp, nullptr);
  EXPECT_EQ(std::string(bmp), dir_.path() + "/picture.BMP");
  const std::vector<uint8_t> b = raster_test::file_bytes(bmp);
  free(bmp);
  ASSERT_EQ(b.size(), 54u + 40 * 30 * 4);
  EXPECT_EQ(raster_test::get32(&b[2]), 54u + 40 * 30 * 4);
  EXPECT_EQ(raster_test::get32(&b[10]), 54u);
  EXPECT_EQ(raster_test::get32(&b[18]), 40u);
  EXPECT_EQ(raster_test::get32(&b[22]), 30u);
  EXPECT_EQ(b[28], 32);
  EXPECT_EQ(raster_test::get32(&b[34]), 40u * 30 * 4);
  raster_test::rgb_image img;
  ASSERT_TRUE(raster_test::bmp_pixels(dir_.path() + "/picture.BMP", img));
  auto rgb = [&](int x, int y) {
    const uint8_t* p = &img.rgb[size_t(y * img.width + x) * 3];
    return gdi_rgb(p[0], p[1], p[2]);
  };
  EXPECT_EQ(rgb(5, 2), 0u);  // the strip before the frame
  EXPECT_EQ(rgb(10, 5), RED);
  EXPECT_EQ(rgb(20, 20), BLUE);
  EXPECT_EQ(rgb(39, 29), RED);
}

TEST_F(Wmf2BmpFiles, RefusesJunkAndFramesTooLargeWithoutAllocating) {
  const std::string junk = dir_.path() + "/junk.wmf";
  ASSERT_TRUE(raster_test::write_bytes(junk, {1, 2, 3, 4, 5}));
  EXPECT_EQ(wmf2bmp(junk.c_str()), nullptr);
  EXPECT_EQ(wmf2bmp((dir_.path() + "/missing.emf").c_str()), nullptr);
  EXPECT_EQ(wmf2bmp(nullptr), nullptr);

  emf_writer e;
  for (gdi_rect f : {gdi_rect{0, 0, INT32_MAX, INT32_MAX}, gdi_rect{0, 0, 0, 100}, gdi_rect{0, 0, -500, -500}}) {
    e.frame = f;
    const std::vector<uint8_t> b = e.bytes();
    raster_picture p;
    EXPECT_FALSE(wmf_render(b.data(), b.size(), p));
    EXPECT_TRUE(p.pixels.empty());
  }
  wmf_writer w;
  w.placeable = true;
  w.per_inch = 0;
  const std::string zero = dir_.path() + "/zero.wmf";
  ASSERT_TRUE(raster_test::write_bytes(zero, w.bytes()));
  EXPECT_EQ(wmf2bmp(zero.c_str()), nullptr);
}

TEST_F(Wmf2BmpFiles, PlainWindowsMetafilesTakeTheirFixedFrame) {
  wmf_writer w;
  w.rec(0x020C, {100, 100});
  wmf_objects(w);
  w.rec(0x041B, {100, 100, 0, 0});
  const std::vector<uint8_t> b = w.bytes();
  raster_picture p;
  ASSERT_TRUE(wmf_render(b.data(), b.size(), p));
  EXPECT_EQ(p.width, 100);  // 1000 hundredths of a mm
  EXPECT_EQ(p.height, 100);
  EXPECT_EQ(p.bits, 32);
  const uint8_t* centre = &p.pixels[size_t(50) * p.row_bytes + 50 * 4];
  EXPECT_EQ(centre[0], 0xFF);  // blue, in blue-green-red order
  EXPECT_EQ(centre[2], 0);
}

}  // namespace
