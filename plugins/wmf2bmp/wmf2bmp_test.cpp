/*
 * Checks the metafile player and the converter by building enhanced and Windows metafiles in
 * memory, record by record, with emf_writer and wmf_writer. Each metafile is played through
 * played() onto a black W x H canvas. The pixels are compared with figures drawn through the
 * graphics layer by direct, or with exact colours at chosen points. Later tests feed records whose
 * sizes, counts, offsets or numbers lie, and expect play to stop or to pass over them. The
 * Wmf2BmpFiles tests install a screen description in SetUp and remove it in TearDown, and the text
 * tests skip when the font file is absent.
 */
#include "plugins/wmf2bmp/wmf2bmp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "graphics/kxgl/bmp_writer_test_support.h"
#include "platform/gdi/gdi_metafile.h"
#include "platform/os/byte_order.h"
#include "plugins/raster_bmp/raster_test_support.h"
#include "support/util/msg_capture.h"

namespace {

// Packs two coordinates into one word, x in the low half, as the 16-bit point records carry them.
// Each is cut to 16 bits first, so pack16(5, 5) is 0x00050005 and a negative x cannot spill into
// y's half.
int32_t pack16(int x, int y) { return int32_t(uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16); }

// Enhanced metafiles record by record. The reference device makes one
// logical unit one hundredth of a millimetre, so a frame of W x H lands on a
// destination of W x H pixels one to one.
struct emf_writer {
  // Written twice into the header, once as bounds and once as frame, in hundredths of a
  // millimetre; the default matches the W x H canvas.
  gdi_rect frame{0, 0, 40, 30};
  // With 1000 pixels over 10 mm a pixel is 0.01 mm, so each logical unit maps to one pixel of the
  // default 40 x 30 frame.
  int32_t device[4] = {1000, 1000, 10, 10};  // pixels, then millimetres
  // The object table size written to the header.
  uint16_t handles = 8;
  std::vector<uint8_t> records;
  // Records appended so far, not counting the header or the closing record; bytes() adds those two
  // to the header's total.
  uint32_t count = 0;

  // Appends one record: its type, its size in bytes as 8 plus four per parameter word, then the
  // words as unsigned 32-bit little-endian, so a rectangle of four words is 24 bytes. Returns
  // itself so records chain.
  emf_writer& rec(uint32_t type, const std::vector<int32_t>& words) {
    append_le32(records, type);
    append_le32(records, uint32_t(8 + 4 * words.size()));
    for (int32_t w : words) append_le32(records, uint32_t(w));
    count++;
    return *this;
  }
  // Assembles the 88-byte header, the records and, unless `end` is false, a closing 20-byte
  // record. The total size and record count include the header and that closing record: three
  // 24-byte rectangles give 88 + 72 + 20 = 180 bytes and 5 records.
  std::vector<uint8_t> bytes(bool end = true) const {
    std::vector<uint8_t> b;
    append_le32(b, 1);
    append_le32(b, 88);
    for (int32_t v : {frame.left, frame.top, frame.right, frame.bottom}) append_le32(b, uint32_t(v));
    for (int32_t v : {frame.left, frame.top, frame.right, frame.bottom}) append_le32(b, uint32_t(v));
    append_le32(b, 0x464D4520);
    append_le32(b, 0x10000);
    append_le32(b, uint32_t(88 + records.size() + (end ? 20 : 0)));
    append_le32(b, count + 1 + (end ? 1 : 0));
    append_le16(b, handles);
    append_le16(b, 0);
    // Three zero words fill the header up to the device metrics.
    for (int i = 0; i < 3; i++) append_le32(b, 0);
    // Device size in pixels, then in millimetres; together they fix how many pixels a logical unit
    // covers.
    for (int32_t v : device) append_le32(b, uint32_t(v));
    b.insert(b.end(), records.begin(), records.end());
    if (end)
      for (uint32_t v : {14u, 20u, 0u, 16u, 20u}) append_le32(b, v);
    return b;
  }
};

// Windows metafiles: parameters are 16-bit words; placeable when `box` is
// given, its box landing on the destination.
struct wmf_writer {
  std::vector<uint8_t> records;
  // The object table size written in the header; the lying-record test lowers it to 1.
  uint16_t objects = 8;
  bool placeable = false;
  // The placeable header's box in metafile units; at the default 2540 units per inch a unit is a
  // hundredth of a millimetre, so the default box is a 40 x 30 frame.
  gdi_rect box{0, 0, 40, 30};
  uint16_t per_inch = 2540;

  // Appends one record: its size in 16-bit words (3 for the 32-bit size and the function, plus one
  // per parameter), the function, then each parameter masked to 16 bits so -1 becomes 0xFFFF. A
  // rectangle of four parameters is 7 words, 14 bytes.
  wmf_writer& rec(uint16_t function, const std::vector<int>& words) {
    append_le32(records, uint32_t(3 + words.size()));
    append_le16(records, function);
    for (int w : words) append_le16(records, uint32_t(w) & 0xFFFF);
    return *this;
  }
  // Writes the optional 22-byte placeable header, the 18-byte standard header, the records, and a
  // closing 3-word record of function 0.
  std::vector<uint8_t> bytes() const {
    std::vector<uint8_t> b;
    if (placeable) {
      append_le32(b, 0x9AC6CDD7);
      append_le16(b, 0);
      for (int32_t v : {box.left, box.top, box.right, box.bottom}) append_le16(b, uint32_t(v) & 0xFFFF);
      append_le16(b, per_inch);
      append_le32(b, 0);
      uint16_t sum = 0;
      // The checksum is the exclusive or of the placeable header's first ten 16-bit words, the 20
      // bytes before it.
      for (size_t i = 0; i < 20; i += 2) sum ^= uint16_t(b[i] | b[i + 1] << 8);
      append_le16(b, sum);
    }
    append_le16(b, 1);
    append_le16(b, 9);
    append_le16(b, 0x300);
    // The total in 16-bit words covers the 18-byte header, the records and the 6-byte closing
    // record but not the placeable header; with no records it is (18 + 6) / 2 = 12.
    append_le32(b, uint32_t((18 + records.size() + 6) / 2));
    append_le16(b, objects);
    append_le32(b, 64);
    append_le16(b, 0);
    b.insert(b.end(), records.begin(), records.end());
    append_le32(b, 3);
    append_le16(b, 0);
    return b;
  }
};

// The canvas and reference size, matching both writers' default frames so one metafile unit lands
// on one pixel.
constexpr int W = 40, H = 30;
// Colours keep red in the low byte, so BLUE is 0xFF0000; the Windows records split each colour
// into a low and a high 16-bit half.
constexpr gdi_color RED = 0x0000FF, BLUE = 0xFF0000, GREEN = 0x00FF00;

// A memory context over a black W x H bitmap.
struct canvas {
  // Member initialisers run in declaration order, so the screen context exists before the memory
  // context and bitmap built from it, and `old` keeps the context's first bitmap for the
  // destructor to put back.
  gdi_dc* screen = gdi_get_dc(nullptr);
  gdi_dc* dc = gdi_create_compatible_dc(screen);
  gdi_bitmap* bitmap = gdi_create_compatible_bitmap(screen, W, H);
  gdi_bitmap* old = gdi_select(dc, bitmap);
  // Paints the whole bitmap black with the stock black brush, then leaves the white brush
  // selected, so every pixel starts at 0.
  canvas() {
    gdi_select(dc, static_cast<gdi_brush*>(gdi_get_stock_object(GDI_BLACK_BRUSH)));
    gdi_pat_blt(dc, 0, 0, W, H, GDI_PATCOPY);
    gdi_select(dc, static_cast<gdi_brush*>(gdi_get_stock_object(GDI_WHITE_BRUSH)));
  }
  // Undoes the construction in reverse: the bitmap is selected out before it is deleted, then the
  // context is deleted and the screen context released.
  ~canvas() {
    gdi_select(dc, old);
    gdi_delete_object(bitmap);
    gdi_delete_dc(dc);
    gdi_release_dc(nullptr, screen);
  }
  // Row-major, so pixel (x, y) is at index y * W + x, the indexing every check below uses.
  std::vector<gdi_color> pixels() {
    std::vector<gdi_color> out;
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) out.push_back(gdi_get_pixel(dc, x, y));
    return out;
  }
  gdi_color at(int x, int y) { return gdi_get_pixel(dc, x, y); }
};

// Identifies and plays a metafile onto a fresh canvas, with the destination covering all W x H
// pixels, and returns the pixels. When `whole` is given it receives the play call's result, which
// the lying-record tests compare with what they expect.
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
  // Selects a one-pixel solid pen and a solid brush for the length of `draw`, then reselects the
  // previous objects before deleting the new ones, so nothing is deleted while still in the
  // context.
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
  // Traces one closed figure: a move to the first point, lines through the rest, then a closing
  // line; pts must hold at least one point because pts[0] is read.
  void figure(const std::vector<gdi_point>& pts) {
    gdi_move_to(dc, pts[0].x, pts[0].y, nullptr);
    gdi_polyline_to(dc, pts.data() + 1, int(pts.size() - 1));
    gdi_close_figure(dc);
  }
  // A filled and outlined polygon set.
  void polygons(gdi_color pen, gdi_color brush, const std::vector<std::vector<gdi_point>>& sets, int mode = 1) {
    // Fills first and strokes second, so the outline lies over the fill; a second path is built
    // for the stroke. `mode` is the fill rule, 1 by default and 2 in the winding case.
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
      // For (4, 3, 30, 20) the brush covers x 5..28 and y 4..18 and the outline runs along x 4 and
      // 29 and y 3 and 19, so right and bottom are exclusive.
      gdi_pat_blt(dc, l + 1, t + 1, r - l - 2, b - t - 2, GDI_PATCOPY);
      // The fifth point repeats the first so the polyline draws all four sides.
      const gdi_point pts[] = {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}, {l, t}};
      gdi_polyline(dc, pts, 5);
    });
  }
};

// One figure three ways: enhanced records, Windows records when they exist, and direct drawing as
// the reference.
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
  // The pen's words are slot, style 0, width as the point (1, 0) and colour; the brush's are slot,
  // style 0, colour and hatch.
  e.rec(EMR_CREATEPEN, {1, 0, 1, 0, int32_t(RED)});
  e.rec(EMR_CREATEBRUSHINDIRECT, {2, 0, int32_t(BLUE), 0});
  e.rec(EMR_SELECTOBJECT, {1}).rec(EMR_SELECTOBJECT, {2});
}
// The objects, the records under test, then one rectangle: the rectangle
// shows what those records did to later drawing.
std::vector<uint8_t> rectangle_after(const std::function<void(emf_writer&)>& records,
                                     const std::vector<int32_t>& rectangle) {
  emf_writer e;
  emf_objects(e);
  records(e);
  e.rec(EMR_RECTANGLE, rectangle);
  return e.bytes();
}
// The same in slots 0 and 1 of a Windows metafile.
void wmf_objects(wmf_writer& w) {
  // The records carry no slot number; the selections of 0 and 1 rely on the pen and brush taking
  // the first two slots in creation order. Colours go as low then high 16-bit halves, RED as
  // 0x00FF, 0x0000.
  w.rec(0x02FA, {0, 1, 0, int(RED & 0xFFFF), int(RED >> 16)});
  w.rec(0x02FC, {0, int(BLUE & 0xFFFF), int(BLUE >> 16), 0});
  w.rec(0x012D, {0}).rec(0x012D, {1});
}

// Shared by the polygon cases and the path tests so their references match.
const std::vector<gdi_point> TRIANGLE = {{5, 5}, {30, 8}, {12, 25}};

// Enhanced point lists start with four bounds words and a count, which the cases leave zero.
// Windows parameter lists run backwards: the rectangle (4, 3, 30, 20) is written 20, 30, 3, 4,
// bottom first.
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
         // Each pack16 word holds one point, so this record is three words shorter than the 32-bit
         // polygon's.
         emf_objects(e), e.rec(EMR_POLYGON16, {0, 0, 0, 0, 3, pack16(5, 5), pack16(30, 8), pack16(12, 25)});
       },
       nullptr, [](direct& d) { d.polygons(RED, BLUE, {TRIANGLE}); }},
      {"polypolygon winding",
       [](emf_writer& e) {
         emf_objects(e);
         // Fill mode 2, the rule the reference passes to polygons for this case.
         e.rec(EMR_SETPOLYFILLMODE, {2});
         // Four zero bounds, 2 polygons, 7 points in all, counts 3 and 4, then the points: a
         // triangle and a square that overlap in part.
         e.rec(EMR_POLYPOLYGON, {0, 0, 0, 0, 2, 7, 3, 4, 2, 2, 20, 2, 10, 20, 10, 10, 35, 10, 35, 28, 10, 28});
       },
       [](wmf_writer& w) {
         wmf_objects(w);
         w.rec(0x0106, {2});
         // The Windows record has no total point count: the polygon count, each polygon's count,
         // then the points.
         w.rec(0x0538, {2, 3, 4, 2, 2, 20, 2, 10, 20, 10, 10, 35, 10, 35, 28, 10, 28});
       },
       [](direct& d) {
         d.polygons(RED, BLUE, {{{2, 2}, {20, 2}, {10, 20}}, {{10, 10}, {35, 10}, {35, 28}, {10, 28}}}, 2);
       }},
      {"polypolygon16 alternate",
       [](emf_writer& e) {
         emf_objects(e);
         // The same shapes with 16-bit points and no fill-mode record, so the reference uses the
         // default rule 1 and the overlap is drawn as under that rule.
         e.rec(EMR_POLYPOLYGON16, {0, 0, 0, 0, 2, 7, 3, 4, pack16(2, 2), pack16(20, 2), pack16(10, 20),
                                   pack16(10, 10), pack16(35, 10), pack16(35, 28), pack16(10, 28)});
       },
       nullptr,
       [](direct& d) { d.polygons(RED, BLUE, {{{2, 2}, {20, 2}, {10, 20}}, {{10, 10}, {35, 10}, {35, 28}, {10, 28}}}); }},
      {"lines",
       [](emf_writer& e) {
         emf_objects(e);
         // The pen moves to (2, 2) and draws two lines; the polyline after them starts at its own
         // first point, not at the pen.
         e.rec(EMR_MOVETOEX, {2, 2}).rec(EMR_LINETO, {30, 4}).rec(EMR_LINETO, {30, 25});
         e.rec(EMR_POLYLINE, {0, 0, 0, 0, 3, 1, 28, 20, 28, 39, 1});
       },
       [](wmf_writer& w) {
         wmf_objects(w);
         // Windows move and line records take y before x: {4, 30} is the point (30, 4).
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
         // The save comes first so the restore can undo the clip. The two intersections narrow it
         // to x 5..20 and y 5..40, which the 30-pixel canvas cuts to y 5..30.
         e.rec(EMR_SAVEDC, {}).rec(EMR_INTERSECTCLIPRECT, {0, 0, 20, 40}).rec(EMR_INTERSECTCLIPRECT, {5, 5, 40, 40});
         // The green brush takes slot 3 and is selected for the full-canvas rectangle.
         e.rec(EMR_CREATEBRUSHINDIRECT, {3, 0, int32_t(GREEN), 0}).rec(EMR_SELECTOBJECT, {3});
         e.rec(EMR_RECTANGLE, {0, 0, 40, 30});
         // Restoring one level back brings back the blue brush and the unclipped area, so the
         // second rectangle is blue and whole.
         e.rec(EMR_RESTOREDC, {-1}).rec(EMR_RECTANGLE, {22, 2, 38, 12});
       },
       [](wmf_writer& w) {
         wmf_objects(w);
         // Windows clip rectangles also go bottom, right, top, left; the save record has no
         // parameters.
         w.rec(0x001E, {}).rec(0x0416, {40, 20, 0, 0}).rec(0x0416, {40, 40, 5, 5});
         // The green brush takes slot 2, the first after the pen and brush; green's high half is
         // zero.
         w.rec(0x02FC, {0, int(GREEN & 0xFFFF), 0, 0}).rec(0x012D, {2});
         w.rec(0x041B, {30, 40, 0, 0});
         w.rec(0x0127, {-1}).rec(0x041B, {12, 38, 2, 22});
       },
       [](direct& d) {
         // The clip the two intersections leave, x 5..20 and y 5..30.
         gdi_region* r = gdi_create_rect_region(5, 5, 20, 30);
         gdi_select_clip_region(d.dc, r);
         d.rectangle(RED, GREEN, 0, 0, 40, 30);
         // The clip is removed before the second rectangle, as the restore does in the metafile.
         gdi_select_clip_region(d.dc, nullptr);
         gdi_delete_object(r);
         d.rectangle(RED, BLUE, 22, 2, 38, 12);
       }},
  };
}

class MetafileFigures : public ::testing::Test {
 protected:
  // Passes null to gdi_set_screen before each test, as Wmf2BmpFiles does on teardown, so these
  // pixel checks run without its screen description.
  void SetUp() override { gdi_set_screen(nullptr); }
};

TEST_F(MetafileFigures, EnhancedAndWindowsRecordsDrawWhatTheLayerDrawsDirectly) {
  for (const figure_case& c : figure_cases()) {
    SCOPED_TRACE(c.name);
    emf_writer e;
    c.emf(e);
    bool whole = false;
    // The enhanced metafile must play to the end.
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
    // Each Windows case runs as a plain and as a placeable metafile. The placeable box of 40 x 30
    // at 2540 per inch already gives the frame; a plain metafile takes a fixed frame, so it first
    // sets a window extent of W x H, y before x, to land its units on the destination one to one.
    for (bool placeable : {false, true}) {
      wmf_writer w;
      w.placeable = placeable;
      if (!placeable) w.rec(0x020C, {H, W});  // window extent: the whole destination
      c.wmf(w);
      EXPECT_EQ(played(w.bytes()), expected) << (placeable ? "placeable" : "plain");
    }
  }
}

// Pins the edges the reference rectangle relies on: for (4, 3, 30, 20) the outline covers (4, 3)
// and (29, 19), the brush covers (10, 10), and column 30 and row 20 stay black because right and
// bottom are exclusive.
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
    // The same triangle as TRIANGLE built as a path: a move, a line, a one-point polyline-to and a
    // close.
    e.rec(EMR_BEGINPATH, {}).rec(EMR_MOVETOEX, {5, 5}).rec(EMR_LINETO, {30, 8});
    e.rec(EMR_POLYLINETO, {0, 0, 0, 0, 1, 12, 25}).rec(EMR_CLOSEFIGURE, {}).rec(EMR_ENDPATH, {});
    e.rec(c.paint, {0, 0, 0, 0});
    canvas reference;
    direct d{reference.dc};
    // Pass 0 fills and pass 1 strokes, each skipped when its flag is off, with a fresh path for
    // each pass.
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
  // Map mode 8 with window origin (100, 50) and extent 400 x 300 on a 40 x 30 viewport maps a
  // point to ((x - 100) / 10, (y - 50) / 10), so the rectangle (140, 80, 400, 250) lands on (4, 3,
  // 30, 20).
  e.rec(EMR_SETMAPMODE, {8}).rec(EMR_SETWINDOWORGEX, {100, 50}).rec(EMR_SETWINDOWEXTEX, {400, 300});
  e.rec(EMR_SETVIEWPORTORGEX, {0, 0}).rec(EMR_SETVIEWPORTEXTEX, {40, 30});
  e.rec(EMR_RECTANGLE, {140, 80, 400, 250});
  canvas reference;
  direct d{reference.dc};
  d.rectangle(RED, BLUE, 4, 3, 30, 20);
  EXPECT_EQ(played(e.bytes()), reference.pixels());
  // The same figure in a frame twice the destination: half size.
  emf_writer half;
  // A frame of 80 x 60 hundredths played into the 40 x 30 destination halves every coordinate: (8,
  // 6, 60, 40) becomes (4, 3, 30, 20).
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
  // The Windows ellipse takes its box backwards: bottom, right, top, left.
  w.rec(0x0418, {26, 36, 4, 4});
  const std::vector<gdi_color> p = played(e.bytes());
  EXPECT_EQ(p, played(w.bytes()));
  // (20, 15) is the box's centre.
  EXPECT_EQ(p[size_t(15 * W + 20)], BLUE);
  EXPECT_EQ(p[size_t(4 * W + 4)], 0u);   // the box's corner is outside
  EXPECT_EQ(p[size_t(15 * W + 4)], RED);  // the leftmost point is on the outline
  // Every pixel outside the box, right and bottom exclusive, must stay black.
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (x < 4 || x >= 36 || y < 4 || y >= 26) {
        EXPECT_EQ(p[size_t(y * W + x)], 0u) << x << "," << y;
      }
}

// A 4 x 2 picture record stretched to 8 x 4 at (10, 5): header, table or
// masks, then the pixels, each padded to whole words.
std::vector<uint8_t> picture_emf(std::vector<uint8_t> info, std::vector<uint8_t> pix, int usage = 0) {
  while (info.size() % 4) info.push_back(0);
  while (pix.size() % 4) pix.push_back(0);
  emf_writer e;
  // Parameter words: four bounds, destination (10, 5), source (0, 0) and size 4 x 2, the header's
  // offset 80 and size, the pixels' offset right after the header and their size, the colour use,
  // the raster code, and the destination size 8 x 4. Offset 80 is the 8-byte record head plus
  // these 18 words.
  std::vector<int32_t> words = {0, 0, 0, 0, 10, 5, 0, 0, 4, 2, 80, int32_t(info.size()),
                                int32_t(80 + info.size()), int32_t(pix.size()), usage, int32_t(GDI_SRCCOPY), 8, 4};
  // The header and pixels ride as little-endian words after the parameters, both already padded to
  // four bytes.
  for (size_t i = 0; i < info.size(); i += 4)
    words.push_back(int32_t(get_le32(&info[i])));
  for (size_t i = 0; i < pix.size(); i += 4)
    words.push_back(int32_t(get_le32(&pix[i])));
  e.rec(EMR_STRETCHDIBITS, words);
  return e.bytes();
}

TEST_F(MetafileFigures, PicturesOfEveryDepthCopyIntoTheirRectangle) {
  // A 4 x 2 picture, bottom-up, of 1, 4, 8, 24 and 32 bits, stretched to 8 x 4.
  const gdi_color colors[2][4] = {{RED, GREEN, BLUE, 0xFFFFFF}, {GREEN, RED, 0xFFFFFF, BLUE}};  // top row first
  for (int bits : {4, 8, 24, 32}) {
    SCOPED_TRACE(bits);
    std::vector<uint8_t> info;
    // Rows pad to four bytes: four pixels take 4 bytes at 4 or 8 bits, 12 at 24 bits and 16 at 32
    // bits.
    const uint32_t stride = (4u * bits + 31) / 32 * 4;
    // A 40-byte header of width 4 and height 2; the positive height makes the rows bottom-up, so
    // the pixel loop below writes row 1 of colors first.
    for (uint32_t v : {40u, 4u, 2u}) append_le32(info, v);
    append_le16(info, 1);
    append_le16(info, uint32_t(bits));
    // Six zero words finish the 40 bytes.
    for (int i = 0; i < 6; i++) append_le32(info, 0);
    const gdi_color table[4] = {RED, GREEN, BLUE, 0xFFFFFF};
    // Paletted depths get a full table of 1 << bits entries, the four colours repeating, each
    // stored blue, green, red, zero; indexes 0..3 then mean RED, GREEN, BLUE and white.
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
        // At 4 bits the even pixel takes the high nibble: pixels 0 and 1 share byte 0.
        if (bits == 4) line[size_t(x / 2)] |= uint8_t(index << (x % 2 ? 0 : 4));
        if (bits == 8) line[size_t(x)] = uint8_t(index);
        if (bits >= 24) {
          // At 24 and 32 bits pixel x starts at byte x * bits / 8, blue first; the fourth byte at
          // 32 bits stays 0.
          uint8_t* p = &line[size_t(x * bits / 8)];
          p[0] = uint8_t(c >> 16), p[1] = uint8_t(c >> 8), p[2] = uint8_t(c);
        }
      }
      pix.insert(pix.end(), line.begin(), line.end());
    }
    while (info.size() % 4) info.push_back(0);
    const std::vector<gdi_color> p = played(picture_emf(info, pix));
    // The Windows records carry the picture after their parameters.
    std::vector<int> stretch_dib = {int(GDI_SRCCOPY & 0xFFFF), int(GDI_SRCCOPY >> 16), 0, 2, 4, 0, 0, 4, 8, 5, 10};
    std::vector<int> dib_stretch_blt = {int(GDI_SRCCOPY & 0xFFFF), int(GDI_SRCCOPY >> 16), 2, 4, 0, 0, 4, 8, 5, 10};
    // The header and pixels follow as 16-bit words; both have even lengths after padding.
    for (size_t i = 0; i < info.size(); i += 2) {
      stretch_dib.push_back(get_le16(&info[i]));
      dib_stretch_blt.push_back(get_le16(&info[i]));
    }
    for (size_t i = 0; i < pix.size(); i += 2) {
      stretch_dib.push_back(get_le16(&pix[i]));
      dib_stretch_blt.push_back(get_le16(&pix[i]));
    }
    wmf_writer w1, w2;
    w1.placeable = w2.placeable = true;
    w1.rec(0x0F43, stretch_dib);
    w2.rec(0x0B41, dib_stretch_blt);
    EXPECT_EQ(played(w1.bytes()), p);
    EXPECT_EQ(played(w2.bytes()), p);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        // Each source pixel covers 2 x 2 destination pixels: (13, 7) reads colors[1][1], RED.
        const bool inside = x >= 10 && x < 18 && y >= 5 && y < 9;
        EXPECT_EQ(p[size_t(y * W + x)], inside ? colors[(y - 5) / 2][(x - 10) / 2] : 0u) << x << "," << y;
      }
  }
}

TEST_F(MetafileFigures, LyingRecordsStopOrArePassedOverWithoutHarm) {
  // `whole` is the play result each case expects: false when a record's size leaves the data
  // unreadable, true when only a record's contents lie.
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
         // Slot numbers far past the header's 8 slots, a negative one, and one with the high bit
         // set.
         e.rec(EMR_CREATEPEN, {0x7FFFFFF0, 0, 1, 0, 0xFF}).rec(EMR_SELECTOBJECT, {0x7FFFFFF0});
         e.rec(EMR_DELETEOBJECT, {-5}).rec(EMR_SELECTOBJECT, {int32_t(0x800000FF)});
       },
       true},
      {"restoring what was never saved", [](emf_writer& e) { e.rec(EMR_RESTOREDC, {-3}).rec(EMR_RESTOREDC, {7}); },
       true},
      {"a huge picture",
       [](emf_writer& e) {
         // The header claims 0x100000 x 0x100000 pixels of 32 bits, planes and depth packed as 1 |
         // 32 << 16, with only 4 bytes of pixels; play must still get to the end.
         e.rec(EMR_STRETCHDIBITS, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 80, 40, 120, 4, 0, int32_t(GDI_SRCCOPY), 5, 5,
                                   40, 0x100000, 0x100000, 0x200001, 0, 0, 0, 0, 0, 0, 0});
       },
       true},
      {"huge coordinates and a zero window",
       [](emf_writer& e) {
         emf_objects(e);
         // A zero window extent with extreme viewport extents, then a rectangle at the integer
         // limits and a pen whose width is INT32_MAX.
         e.rec(EMR_SETMAPMODE, {8}).rec(EMR_SETWINDOWEXTEX, {0, 0}).rec(EMR_SETVIEWPORTEXTEX, {INT32_MAX, INT32_MIN});
         e.rec(EMR_RECTANGLE, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX});
         e.rec(EMR_CREATEPEN, {3, 0, INT32_MAX, 0, 0}).rec(EMR_SELECTOBJECT, {3});
         e.rec(EMR_POLYLINE, {0, 0, 0, 0, 2, INT32_MIN, 0, INT32_MAX, 5});
       },
       true},
  };
  // In the first two cases records[4] is the low byte of the first record's size: 0xF0 makes the
  // 24-byte rectangle claim 240 bytes, past the end, and 4 makes it shorter than the 8-byte record
  // head.
  for (const bad_case& c : cases) {
    SCOPED_TRACE(c.name);
    emf_writer e;
    c.emf(e);
    // Starting from the opposite of the expected value shows that played wrote it.
    bool whole = !c.whole;
    played(e.bytes(), &whole);
    EXPECT_EQ(whole, c.whole);
  }
  // Windows records: a size of zero words, slot numbers past the table.
  wmf_writer w;
  // One object slot, yet two brushes are created and slot 0x7FFF is named twice; play must go on
  // past each.
  w.objects = 1;
  w.rec(0x02FC, {0, 0xFF, 0, 0}).rec(0x02FC, {0, 0xFF, 0, 0}).rec(0x012D, {0x7FFF}).rec(0x01F0, {0x7FFF});
  // A polygon count of 0x7FFF with only one point.
  w.rec(0x0324, {0x7FFF, 1, 1});
  bool whole = false;
  played(w.bytes(), &whole);
  EXPECT_TRUE(whole);
  std::vector<uint8_t> cut = w.bytes();
  // Bytes 18 and 19 are the low half of the first record's size, right after the 18-byte header;
  // zeroing them gives a record of zero words, which must stop play.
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
  // At 1440 units per inch the box's 1440 is one inch, 2540 hundredths of a millimetre, and its
  // 720 is half that, 1270.
  w.box = {0, 0, 1440, 720};
  w.per_inch = 1440;
  b = w.bytes();
  ASSERT_TRUE(gdi_metafile_identify(b.data(), b.size(), &info));
  EXPECT_EQ(info.kind, GDI_METAFILE_PLACEABLE);
  EXPECT_EQ(info.frame.right, 2540);  // one inch
  EXPECT_EQ(info.frame.bottom, 1270);

  // Zero units per inch gives no frame, so identify refuses it.
  w.per_inch = 0;
  b = w.bytes();
  EXPECT_FALSE(gdi_metafile_identify(b.data(), b.size(), &info));

  // Without the placeable header the frame is the fixed GDI_METAFILE_PLAIN_EXTENT.
  w.placeable = false;
  b = w.bytes();
  ASSERT_TRUE(gdi_metafile_identify(b.data(), b.size(), &info));
  EXPECT_EQ(info.kind, GDI_METAFILE_WINDOWS);
  EXPECT_EQ(info.frame.right, GDI_METAFILE_PLAIN_EXTENT);

  const uint8_t junk[] = "neither kind of metafile at all";
  EXPECT_FALSE(gdi_metafile_identify(junk, sizeof junk, &info));
  // Ten bytes are fewer than the 18-byte header.
  EXPECT_FALSE(gdi_metafile_identify(b.data(), 10, &info));
  EXPECT_FALSE(gdi_metafile_identify(nullptr, 100, &info));
}

TEST(Wmf2Bmp, FramesBecomePixelsByTheScreensMetrics) {
  gdi_rect px;
  // Each edge is the frame's millimetres times pixels per millimetre, truncated: 10000 hundredths
  // is 100 mm, which at 1024 pixels over 320 mm is 320; 50 mm at 768 over 240 is 160.
  ASSERT_TRUE(wmf_frame_pixels({0, 0, 10000, 5000}, 1024, 768, 320, 240, &px));
  EXPECT_EQ(px.right, 320);
  EXPECT_EQ(px.bottom, 160);
  // 333 gives 3.33 mm * 3.2 = 10.656, 999 gives 31.968 and 1 gives 0.032, truncating to 10, 31 and
  // 0.
  ASSERT_TRUE(wmf_frame_pixels({333, 0, 999, 1}, 1024, 768, 320, 240, &px));
  EXPECT_EQ(px.left, 10);  // 10.656 truncated
  EXPECT_EQ(px.right, 31);
  EXPECT_EQ(px.bottom, 0);
  // INT32_MAX hundredths on a 1 mm screen needs about 2.2e10 pixels, more than an int holds; a 0
  // mm size is no usable metric.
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
  // A temporary directory for each test's source and BMP files.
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
  // The name comes back malloc'd; the test frees it after reading the file.
  char* bmp = wmf2bmp(src.c_str());
  ASSERT_NE(bmp, nullptr);
  // The BMP goes beside the source, its extension replaced by .BMP.
  EXPECT_EQ(std::string(bmp), dir_.path() + "/picture.BMP");
  const std::vector<uint8_t> b = raster_test::file_bytes(bmp);
  free(bmp);
  // The picture spans (0, 0) to the frame's right and bottom, 40 x 30 rather than the frame's 30 x
  // 25: 54 header bytes plus 40 * 30 * 4 = 4800 bytes of pixels.
  ASSERT_EQ(b.size(), 54u + 40 * 30 * 4);
  // Offsets 2, 10, 18, 22, 28 and 34 hold the file size, pixel offset, width, height, depth and
  // image size.
  EXPECT_EQ(raster_test::le32(b, 2), 54u + 40 * 30 * 4);
  EXPECT_EQ(raster_test::le32(b, 10), 54u);
  EXPECT_EQ(raster_test::le32(b, 18), 40u);
  EXPECT_EQ(raster_test::le32(b, 22), 30u);
  EXPECT_EQ(b[28], 32);
  EXPECT_EQ(raster_test::le32(b, 34), 40u * 30 * 4);
  raster_test::rgb_image img;
  ASSERT_TRUE(raster_test::bmp_pixels(dir_.path() + "/picture.BMP", img));
  auto rgb = [&](int x, int y) {
    const uint8_t* p = &img.rgb[size_t(y * img.width + x) * 3];
    return gdi_rgb(p[0], p[1], p[2]);
  };
  EXPECT_EQ(rgb(5, 2), 0u);  // the strip before the frame
  // The frame's corner pixel carries the rectangle's red outline, and (39, 29) its far corner.
  EXPECT_EQ(rgb(10, 5), RED);
  EXPECT_EQ(rgb(20, 20), BLUE);
  EXPECT_EQ(rgb(39, 29), RED);
}

TEST_F(Wmf2BmpFiles, RefusesJunkAndFramesTooLargeWithoutAllocating) {
  const std::string junk = dir_.path() + "/junk.wmf";
  ASSERT_TRUE(raster_test::write_bytes(junk, {1, 2, 3, 4, 5}));
  {
    // A file the converter refuses is the caller's to report.
    msg_capture errors{msg_error_hook};
    // Trace output is captured too, so nothing the refusals print can reach the test log.
    msg_capture traces{msg_trace_hook};
    EXPECT_EQ(wmf2bmp(junk.c_str()), nullptr);
    EXPECT_EQ(wmf2bmp((dir_.path() + "/missing.emf").c_str()), nullptr);
    EXPECT_EQ(wmf2bmp(nullptr), nullptr);
    EXPECT_EQ(errors.text(), "") << "both captures collect into one text";
  }

  emf_writer e;
  // An INT32_MAX square frame is past the pixel limit, a zero-width one has no pixels and a
  // negative one has none either; each must fail with no pixel buffer allocated.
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
  // A placeable metafile with zero units per inch fails at identify, so no BMP is written.
  EXPECT_EQ(wmf2bmp(zero.c_str()), nullptr);
}

TEST_F(Wmf2BmpFiles, PlainWindowsMetafilesTakeTheirFixedFrame) {
  wmf_writer w;
  // A window extent of 100 x 100, y first, maps the units onto the fixed frame, so the 100 x 100
  // rectangle covers the whole picture.
  w.rec(0x020C, {100, 100});
  wmf_objects(w);
  w.rec(0x041B, {100, 100, 0, 0});
  const std::vector<uint8_t> b = w.bytes();
  raster_picture p;
  ASSERT_TRUE(wmf_render(b.data(), b.size(), p));
  EXPECT_EQ(p.width, 100);  // 1000 hundredths of a mm
  EXPECT_EQ(p.height, 100);
  EXPECT_EQ(p.bits, 32);
  // Rows are row_bytes apart at 4 bytes a pixel; pixel (50, 50) is inside the blue brush.
  const uint8_t* centre = &p.pixels[size_t(50) * p.row_bytes + 50 * 4];
  EXPECT_EQ(centre[0], 0xFF);  // blue, in blue-green-red order
  EXPECT_EQ(centre[2], 0);
}

// ---------------------------------------------------------------------------
// Arcs, curves, dashed pens, hatched and pattern brushes, raster operations
// and text.

enum : uint32_t {
  EMR_POLYBEZIER = 2, EMR_POLYBEZIERTO = 5, EMR_SETBKMODE = 18, EMR_SETROP2 = 20, EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24, EMR_SETBKCOLOR = 25, EMR_ANGLEARC = 41, EMR_ROUNDRECT = 44, EMR_ARC = 45, EMR_CHORD = 46,
  EMR_PIE = 47, EMR_ARCTO = 55, EMR_POLYDRAW = 56, EMR_SETARCDIRECTION = 57, EMR_BITBLT = 76,
  EMR_EXTCREATEFONTINDIRECTW = 82, EMR_EXTTEXTOUTA = 83, EMR_EXTTEXTOUTW = 84, EMR_POLYBEZIER16 = 85,
  EMR_CREATEDIBPATTERNBRUSHPT = 94,
};
// Stock objects are named by the high bit; these two are used where a figure must have no fill or
// no outline.
constexpr int32_t NULL_BRUSH = int32_t(0x80000005), NULL_PEN = int32_t(0x80000008);

// Copies a float's bit pattern into a word, for records that carry floats such as the angle arc's
// angles and the world transforms.
int32_t float_bits(float f) {
  int32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

// How many pixels of colour c lie in [x0, x1) x [y0, y1).
int count_in(const std::vector<gdi_color>& p, gdi_color c, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++) n += p[size_t(y * W + x)] == c;
  return n;
}
int count_of(const std::vector<gdi_color>& p, gdi_color c) { return count_in(p, c, 0, 0, W, H); }
// The box (right and bottom exclusive) of the pixels of colour c.
gdi_rect box_of(const std::vector<gdi_color>& p, gdi_color c) {
  // Starts inverted, left W and right 0, so with no pixel of that colour the box stays empty and
  // its left stays W.
  gdi_rect r{W, H, 0, 0};
  for (int y = 0; y < H; y++)
    for (int x = 0; x < W; x++)
      if (p[size_t(y * W + x)] == c)
        r = {std::min(r.left, x), std::min(r.top, y), std::max(r.right, x + 1), std::max(r.bottom, y + 1)};
  return r;
}
gdi_color at(const std::vector<gdi_color>& p, int x, int y) { return p[size_t(y * W + x)]; }

// Like figure_case, but with a check of chosen pixels in place of a reference drawing.
struct shape_case {
  const char* name;
  std::function<void(emf_writer&)> emf;
  std::function<void(wmf_writer&)> wmf;  // the same in Windows records, or null
  std::function<void(const std::vector<gdi_color>&)> check;
};

TEST_F(MetafileFigures, ArcsPiesChordsAndRoundedCornersKeepToTheirPart) {
  // The ellipse of box (4, 4, 36, 26); its start ray points right, its end
  // ray up: counterclockwise that is the upper right quarter.
  const std::vector<int32_t> quarter = {4, 4, 36, 26, 36, 15, 20, 0};
  // Windows order is end y, end x, start y, start x, then bottom, right, top, left.
  const std::vector<int> wmf_quarter = {0, 20, 15, 36, 26, 36, 4, 4};
  // Returns a builder that adds the red pen and blue brush and then the record; type and words are
  // captured by value so the builder outlives this call.
  auto with = [](uint32_t type, std::vector<int32_t> words) {
    return [type, words](emf_writer& e) {
      emf_objects(e);
      e.rec(type, words);
    };
  };
  auto wmf_with = [](uint16_t function, std::vector<int> words) {
    return [function, words](wmf_writer& w) {
      wmf_objects(w);
      w.rec(function, words);
    };
  };
  const shape_case cases[] = {
      {"pie", with(EMR_PIE, quarter), wmf_with(0x081A, wmf_quarter),
       [](const std::vector<gdi_color>& p) {
         // (27, 9) lies in the upper right quarter; the three other quarters stay black.
         EXPECT_EQ(at(p, 27, 9), BLUE);
         EXPECT_EQ(at(p, 12, 9), 0u);
         EXPECT_EQ(at(p, 12, 20), 0u);
         EXPECT_EQ(at(p, 27, 20), 0u);
         EXPECT_EQ(at(p, 20, 14), RED);  // the wedge's point at the centre
       }},
      {"clockwise pie",
       [&](emf_writer& e) {
         // Arc direction 2 runs the same start and end the other way, so the other three quarters
         // fill and the upper right stays black.
         e.rec(EMR_SETARCDIRECTION, {2});
         with(EMR_PIE, quarter)(e);
       },
       nullptr,
       [](const std::vector<gdi_color>& p) {
         EXPECT_EQ(at(p, 27, 9), 0u);
         EXPECT_EQ(at(p, 12, 9), BLUE);
         EXPECT_EQ(at(p, 12, 20), BLUE);
         EXPECT_EQ(at(p, 27, 20), BLUE);
       }},
      {"chord", with(EMR_CHORD, quarter), wmf_with(0x0830, wmf_quarter),
       [](const std::vector<gdi_color>& p) {
         EXPECT_EQ(at(p, 30, 9), BLUE);  // between the arc and its chord
         EXPECT_EQ(at(p, 24, 11), 0u);   // on the centre's side of the chord
         // The chord runs from (36, 15) to the ellipse's top (20, 4), so at x 24 it is near y 6.75
         // and (24, 11) lies below it; no blue may lie left of x 20.
         EXPECT_EQ(count_in(p, BLUE, 0, 0, W / 2, H), 0);
       }},
      {"arc", with(EMR_ARC, quarter), wmf_with(0x0817, wmf_quarter),
       [](const std::vector<gdi_color>& p) {
         // An arc has no inside, so no blue; the red stays right of x 19 and above y 16.
         EXPECT_EQ(count_of(p, BLUE), 0);
         EXPECT_GT(count_in(p, RED, 20, 0, W, 16), 15);
         EXPECT_EQ(count_in(p, RED, 0, 0, 19, H), 0);
         EXPECT_EQ(count_in(p, RED, 0, 16, W, H), 0);
       }},
      {"arc to",
       [&](emf_writer& e) {
         emf_objects(e);
         // The pen starts at (2, 2), so the arc-to first draws a line to the arc's start (36, 15);
         // at x 18 that line is near y 8.1.
         e.rec(EMR_MOVETOEX, {2, 2}).rec(EMR_ARCTO, quarter);
       },
       nullptr,
       [](const std::vector<gdi_color>& p) {
         EXPECT_EQ(at(p, 18, 8), RED);  // the line from the pen position to the arc
         EXPECT_GT(count_in(p, RED, 20, 0, W, 16), 15);
         EXPECT_EQ(count_in(p, RED, 0, 16, W, H), 0);
       }},
      {"angle arc",
       [](emf_writer& e) {
         emf_objects(e);
         // Centre (20, 15), radius 8, start 0 and sweep 90 degrees as float bits; from the pen at
         // the centre a line runs to (28, 15), then the arc up to (20, 7). (25, 9) is about 7.8
         // from the centre.
         e.rec(EMR_MOVETOEX, {20, 15}).rec(EMR_ANGLEARC, {20, 15, 8, float_bits(0), float_bits(90)});
       },
       nullptr,
       [](const std::vector<gdi_color>& p) {
         EXPECT_EQ(at(p, 24, 15), RED);
         EXPECT_EQ(at(p, 25, 9), RED);
         EXPECT_EQ(count_in(p, RED, 0, 0, 20, H), 0);
         EXPECT_EQ(count_in(p, RED, 0, 16, W, H), 0);
       }},
      {"rounded rectangle", with(EMR_ROUNDRECT, {4, 4, 36, 26, 12, 12}), wmf_with(0x061C, {12, 12, 26, 36, 4, 4}),
       [](const std::vector<gdi_color>& p) {
         // Corner ellipses of 12 x 12 cut the corners, so the corner points stay black while
         // mid-edges such as (20, 4) and (4, 15) are outline.
         EXPECT_EQ(at(p, 20, 15), BLUE);
         EXPECT_EQ(at(p, 20, 4), RED);
         EXPECT_EQ(at(p, 4, 15), RED);
         for (gdi_point corner : {gdi_point{4, 4}, gdi_point{5, 5}, gdi_point{34, 5}, gdi_point{5, 24}})
           EXPECT_EQ(at(p, corner.x, corner.y), 0u) << corner.x << "," << corner.y;
       }},
  };
  // Each Windows version is placeable and must match the enhanced pixels exactly.
  for (const shape_case& c : cases) {
    SCOPED_TRACE(c.name);
    emf_writer e;
    c.emf(e);
    const std::vector<gdi_color> p = played(e.bytes());
    c.check(p);
    if (!c.wmf) continue;
    wmf_writer w;
    w.placeable = true;
    c.wmf(w);
    EXPECT_EQ(played(w.bytes()), p);
  }
}

TEST_F(MetafileFigures, BezierCurvesFollowTheirControlPointsInLinesAndPaths) {
  // A hump from (2, 25) to (38, 25) whose top, halfway, is at y 7.75.
  const std::vector<int32_t> hump = {0, 0, 0, 0, 4, 2, 25, 2, 2, 38, 2, 38, 25};
  emf_writer e;
  emf_objects(e);
  e.rec(EMR_POLYBEZIER, hump);
  const std::vector<gdi_color> p = played(e.bytes());
  EXPECT_EQ(at(p, 2, 25), RED);
  // Column 20 crosses the curve once, at its top.
  EXPECT_EQ(count_in(p, RED, 20, 0, 21, H), 1);
  EXPECT_GE(box_of(p, RED).top, 7);
  EXPECT_LE(box_of(p, RED).top, 8);
  EXPECT_EQ(count_of(p, BLUE), 0);
  // The 16-bit record, and the same curve from the pen position.
  emf_writer small, to;
  emf_objects(small);
  small.rec(EMR_POLYBEZIER16, {0, 0, 0, 0, 4, pack16(2, 25), pack16(2, 2), pack16(38, 2), pack16(38, 25)});
  EXPECT_EQ(played(small.bytes()), p);
  emf_objects(to);
  // The curve-to takes its start from the pen, so three points after the move give the same curve.
  to.rec(EMR_MOVETOEX, {2, 25}).rec(EMR_POLYBEZIERTO, {0, 0, 0, 0, 3, 2, 2, 38, 2, 38, 25});
  EXPECT_EQ(played(to.bytes()), p);
  // Inside a path the curve closes into a filled shape.
  emf_writer path;
  emf_objects(path);
  path.rec(EMR_BEGINPATH, {}).rec(EMR_POLYBEZIER, hump).rec(EMR_CLOSEFIGURE, {}).rec(EMR_ENDPATH, {});
  path.rec(EMR_FILLPATH, {0, 0, 0, 0});
  const std::vector<gdi_color> filled = played(path.bytes());
  EXPECT_EQ(at(filled, 20, 15), BLUE);
  EXPECT_EQ(at(filled, 20, 5), 0u);
  EXPECT_EQ(at(filled, 3, 10), 0u);
  // A count that is no whole number of curves draws nothing.
  emf_writer odd;
  emf_objects(odd);
  odd.rec(EMR_POLYBEZIER, {0, 0, 0, 0, 3, 2, 25, 2, 2, 38, 2});
  // Three points are not 1 + 3n, so the record draws nothing and every pixel stays black.
  EXPECT_EQ(count_of(played(odd.bytes()), 0), W * H);
}

TEST_F(MetafileFigures, PolyDrawMovesDrawsAndClosesAsItsKindsSay) {
  // Move to (5, 5), lines to (30, 5) and (30, 20), closing: the outline of
  // the triangle a polygon without a brush draws.
  emf_writer e, reference;
  emf_objects(e);
  // The kind bytes, packed low first, are 0x06, 0x02 and 0x03: the move to (5, 5), the line to
  // (30, 5), and the line to (30, 20) that closes the figure.
  e.rec(EMR_POLYDRAW, {0, 0, 0, 0, 3, 5, 5, 30, 5, 30, 20, 0x030206});
  emf_objects(reference);
  // The reference is the same triangle as a polygon under the null brush: outline only.
  reference.rec(EMR_SELECTOBJECT, {NULL_BRUSH}).rec(EMR_POLYGON, {0, 0, 0, 0, 3, 5, 5, 30, 5, 30, 20});
  const std::vector<gdi_color> p = played(e.bytes());
  EXPECT_EQ(p, played(reference.bytes()));
  // (17, 12) is on the closing line from (30, 20) back to (5, 5), which falls 0.6 pixel per pixel
  // across.
  EXPECT_EQ(at(p, 17, 12), RED);
  // A kind byte that is none of the kinds, or a curve cut short: nothing.
  for (int32_t kinds : {0x020906, 0x040406}) {
    emf_writer bad;
    emf_objects(bad);
    bad.rec(EMR_POLYDRAW, {0, 0, 0, 0, 3, 5, 5, 30, 5, 30, 20, kinds});
    EXPECT_EQ(count_of(played(bad.bytes()), RED), 0) << kinds;
  }
}

TEST_F(MetafileFigures, DashedPensLeaveTheirGapsOrFillThemWhenOpaque) {
  struct dash_case {
    int style;
    std::vector<int> dashes;  // on, off, ... in pixels
  } cases[] = {{1, {18, 6}}, {2, {3, 3}}, {3, {9, 6, 3, 6}}, {4, {9, 3, 3, 3, 3, 3}}, {7, {2, 1}}};
  for (const dash_case& c : cases) {
    for (int mode : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "style " << c.style << " mode " << mode);
      emf_writer e;
      // Style 7 is built through the extended pen with two style entries, 2 on and 1 off; the
      // other styles go through the plain pen.
      if (c.style == 7)
        e.rec(EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, 7, 1, 0, int32_t(RED), 0, 2, 2, 1});
      else
        e.rec(EMR_CREATEPEN, {1, c.style, 1, 0, int32_t(RED)});
      // Background mode 1 leaves the gaps black and mode 2 fills them with the green background
      // colour.
      e.rec(EMR_SELECTOBJECT, {1}).rec(EMR_SETBKMODE, {mode}).rec(EMR_SETBKCOLOR, {int32_t(GREEN)});
      e.rec(EMR_MOVETOEX, {0, 10}).rec(EMR_LINETO, {W, 10});
      const std::vector<gdi_color> p = played(e.bytes());
      std::string got, want;
      // Row 10 as text: x for pen, g for background, . for black.
      for (int x = 0; x < W; x++) got += at(p, x, 10) == RED ? 'x' : at(p, x, 10) == GREEN ? 'g' : '.';
      // want repeats the case's dashes from x 0 up to W: style 1 is 18 on, 6 off, then 16 on
      // before the resize cuts it at 40.
      for (size_t i = 0; want.size() < size_t(W); i = (i + 1) % c.dashes.size())
        want += std::string(size_t(c.dashes[i]), i % 2 == 0 ? 'x' : mode == 2 ? 'g' : '.');
      want.resize(W);
      EXPECT_EQ(got, want);
      // Nothing off the line.
      EXPECT_EQ(count_of(p, RED) + count_of(p, GREEN), int(W - std::count(want.begin(), want.end(), '.')));
      // The extended pen is checked only as an enhanced record.
      if (c.style == 7) continue;
      wmf_writer w;
      w.placeable = true;
      w.rec(0x02FA, {c.style, 1, 0, int(RED & 0xFFFF), int(RED >> 16)}).rec(0x012D, {0});
      w.rec(0x0102, {mode}).rec(0x0201, {int(GREEN & 0xFFFF), int(GREEN >> 16)});
      // Move and line take y before x.
      w.rec(0x0214, {10, 0}).rec(0x0213, {10, W});
      EXPECT_EQ(played(w.bytes()), p);
    }
  }
  // A wide dashed pen dashes too.
  emf_writer wide;
  // A three-pixel dashed pen from the extended record; its dashes are not pinned, only that row 10
  // has more than ten red pixels and more than three black ones in x 0..38.
  wide.rec(EMR_EXTCREATEPEN, {1, 0, 0, 0, 0, 0x10201, 3, 0, int32_t(RED), 0, 0});
  wide.rec(EMR_SELECTOBJECT, {1}).rec(EMR_SETBKMODE, {1}).rec(EMR_MOVETOEX, {0, 10}).rec(EMR_LINETO, {W, 10});
  const std::vector<gdi_color> p = played(wide.bytes());
  EXPECT_GT(count_in(p, RED, 0, 10, W, 11), 10);
  EXPECT_GT(count_in(p, 0, 0, 10, W - 1, 11), 3);
}

TEST_F(MetafileFigures, HatchesRepeatEveryEightPixelsFromTheDeviceOrigin) {
  struct hatch_case {
    int hatch;
    // Which pixels are hatch lines, by x and y from the device origin: hatch 0 every eighth row, 1
    // every eighth column, 2 and 3 the two diagonals, 4 and 5 crosses of those.
    std::function<bool(int, int)> on;
  } cases[] = {
      {0, [](int, int y) { return y % 8 == 0; }},
      {1, [](int x, int) { return x % 8 == 0; }},
      {2, [](int x, int y) { return x % 8 == y % 8; }},
      {3, [](int x, int y) { return (x + y) % 8 == 7; }},
      {4, [](int x, int y) { return x % 8 == 0 || y % 8 == 0; }},
      {5, [](int x, int y) { return x % 8 == y % 8 || (x + y) % 8 == 7; }},
  };
  for (const hatch_case& c : cases) {
    for (int mode : {1, 2}) {
      SCOPED_TRACE(testing::Message() << "hatch " << c.hatch << " mode " << mode);
      emf_writer e;
      // Brush style 2 with the case's hatch number; the null pen keeps the outline off the pixels.
      e.rec(EMR_CREATEBRUSHINDIRECT, {1, 2, int32_t(BLUE), c.hatch}).rec(EMR_SELECTOBJECT, {1});
      e.rec(EMR_SELECTOBJECT, {NULL_PEN}).rec(EMR_SETBKMODE, {mode}).rec(EMR_SETBKCOLOR, {int32_t(GREEN)});
      e.rec(EMR_RECTANGLE, {3, 3, 35, 27});
      const std::vector<gdi_color> p = played(e.bytes());
      for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++) {
          // Only pixels well inside (x 4..32, y 4..24) or outside the 3..35 x 3..27 rectangle are
          // checked; the ring between them, where the fill's edges fall, is left open.
          const bool inside = x >= 4 && x < 33 && y >= 4 && y < 25;
          const bool outside = x < 3 || x >= 35 || y < 3 || y >= 27;
          if (inside) {
            // A hatch pixel is blue; the rest is green when opaque and black when transparent.
            ASSERT_EQ(at(p, x, y), c.on(x, y) ? BLUE : mode == 2 ? GREEN : 0u) << x << "," << y;
          } else if (outside) {
            ASSERT_EQ(at(p, x, y), 0u) << x << "," << y;
          }
        }
      wmf_writer w;
      w.placeable = true;
      w.rec(0x02FC, {2, int(BLUE & 0xFFFF), int(BLUE >> 16), c.hatch}).rec(0x012D, {0});
      // A style 5 pen fills slot 1; since the result must equal the enhanced one played with the
      // null pen, it draws no outline.
      w.rec(0x02FA, {5, 1, 0, 0, 0}).rec(0x012D, {1});
      w.rec(0x0102, {mode}).rec(0x0201, {int(GREEN & 0xFFFF), int(GREEN >> 16)});
      w.rec(0x041B, {27, 35, 3, 3});
      EXPECT_EQ(played(w.bytes()), p);
    }
  }
}

TEST_F(MetafileFigures, PatternBrushesTileTheirPictureFromTheDeviceOrigin) {
  // A 2 x 2 top-down 32-bit picture: red and green in a checkerboard.
  const int32_t red = 0x00FF0000, green = 0x0000FF00;  // blue, green, red, 0 in memory
  // Header of 40 bytes, width 2, height -2 for top-down rows, planes 1 and 32 bits packed into one
  // word, compression 0, and 16 bytes of pixels.
  const std::vector<int32_t> info = {40, 2, -2, 1 | 32 << 16, 0, 16, 0, 0, 0, 0};
  emf_writer e;
  // Slot 1, colour use 0, the header at 32 (the 8-byte record head plus six words) and 40 bytes
  // long, the pixels at 72 and 16 bytes long.
  std::vector<int32_t> words = {1, 0, 32, 40, 72, 16};
  words.insert(words.end(), info.begin(), info.end());
  for (int32_t v : {red, green, green, red}) words.push_back(v);
  e.rec(EMR_CREATEDIBPATTERNBRUSHPT, words).rec(EMR_SELECTOBJECT, {1}).rec(EMR_SELECTOBJECT, {NULL_PEN});
  e.rec(EMR_RECTANGLE, {3, 3, 35, 27});
  const std::vector<gdi_color> p = played(e.bytes());
  // Where x + y is even the pixel is red: the 2 x 2 tile repeats every two pixels both ways.
  for (int y = 4; y < 25; y++)
    for (int x = 4; x < 33; x++) ASSERT_EQ(at(p, x, y), (x + y) % 2 == 0 ? RED : GREEN) << x << "," << y;
  EXPECT_EQ(at(p, 1, 1), 0u);
  // The Windows record carries the picture after its style and colour use.
  wmf_writer w;
  w.placeable = true;
  std::vector<int> wwords = {5, 0};
  // Each 32-bit header word and pixel goes as its low then high 16-bit half; the height -2 becomes
  // 0xFFFE, 0xFFFF.
  for (int32_t v : info) wwords.push_back(v & 0xFFFF), wwords.push_back(int(uint32_t(v) >> 16));
  for (int32_t v : {red, green, green, red}) wwords.push_back(v & 0xFFFF), wwords.push_back(int(uint32_t(v) >> 16));
  // The pattern brush takes slot 0 and the style 5 pen slot 1.
  w.rec(0x0142, wwords).rec(0x012D, {0}).rec(0x02FA, {5, 1, 0, 0, 0}).rec(0x012D, {1});
  w.rec(0x041B, {27, 35, 3, 3});
  EXPECT_EQ(played(w.bytes()), p);
}

// Per colour channel the pen or brush is 0xCC and the destination 0xAA, so
// each operation's result byte is its own truth table.
constexpr gdi_color PEN_BITS = 0xCCCCCC, DEST_BITS = 0xAAAAAA;

TEST_F(MetafileFigures, EachBinaryRasterOperationCombinesPenAndDestination) {
  // Code c gives (c - 1) * 0x11 from pen 0xCC over destination 0xAA: code 7 is 0x66, pen
  // exclusive-or destination, and code 13 is 0xCC, the pen itself.
  const uint32_t results[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
  for (int code = 1; code <= 16; code++) {
    SCOPED_TRACE(code);
    emf_writer e;
    e.rec(EMR_CREATEBRUSHINDIRECT, {1, 0, int32_t(DEST_BITS), 0}).rec(EMR_SELECTOBJECT, {1});
    // Drawn under the default code with the null pen, this rectangle paints the destination 0xAA;
    // it reaches W + 1 and H + 1, past the canvas.
    e.rec(EMR_SELECTOBJECT, {NULL_PEN}).rec(EMR_RECTANGLE, {0, 0, W + 1, H + 1});
    e.rec(EMR_CREATEBRUSHINDIRECT, {2, 0, int32_t(PEN_BITS), 0}).rec(EMR_SELECTOBJECT, {2});
    // The pen is made now but selected only after the next rectangle, so that rectangle is brush
    // only and the line pen only.
    e.rec(EMR_CREATEPEN, {3, 0, 1, 0, int32_t(PEN_BITS)});
    e.rec(EMR_SETROP2, {code}).rec(EMR_RECTANGLE, {10, 10, 30, 20});
    e.rec(EMR_SELECTOBJECT, {3}).rec(EMR_MOVETOEX, {0, 5}).rec(EMR_LINETO, {W, 5});
    const std::vector<gdi_color> p = played(e.bytes());
    const gdi_color want = results[code - 1] * 0x010101u;
    EXPECT_EQ(at(p, 20, 15), want);  // the fill
    EXPECT_EQ(at(p, 20, 5), want);   // the line
    EXPECT_EQ(at(p, 5, 15), DEST_BITS);
    // Only code 7 is repeated in Windows records.
    if (code != 7) continue;
    wmf_writer w;
    w.placeable = true;
    w.rec(0x02FC, {0, int(DEST_BITS & 0xFFFF), int(DEST_BITS >> 16), 0}).rec(0x012D, {0});
    // Slots in creation order: brush 0, the style 5 pen 1 for no outline, the second brush 2 and
    // the line pen 3.
    w.rec(0x02FA, {5, 1, 0, 0, 0}).rec(0x012D, {1}).rec(0x041B, {H + 1, W + 1, 0, 0});
    w.rec(0x02FC, {0, int(PEN_BITS & 0xFFFF), int(PEN_BITS >> 16), 0}).rec(0x012D, {2});
    w.rec(0x02FA, {0, 1, 0, int(PEN_BITS & 0xFFFF), int(PEN_BITS >> 16)});
    w.rec(0x0104, {code}).rec(0x041B, {20, 30, 10, 10});
    w.rec(0x012D, {3}).rec(0x0214, {5, 0}).rec(0x0213, {5, W});
    EXPECT_EQ(played(w.bytes()), p);
  }
  // Drawing twice under exclusive or gives the destination back.
  emf_writer twice;
  // Code 7 with a red pen: each pixel the ellipse touches is changed twice by the same value, so
  // the second ellipse cancels the first.
  twice.rec(EMR_CREATEPEN, {1, 0, 1, 0, int32_t(RED)}).rec(EMR_SELECTOBJECT, {1}).rec(EMR_SETROP2, {7});
  for (int i = 0; i < 2; i++) twice.rec(EMR_ELLIPSE, {4, 4, 36, 26});
  EXPECT_EQ(count_of(played(twice.bytes()), 0), W * H);
}

TEST_F(MetafileFigures, TernaryRasterCodesCombinePatternSourceAndDestination) {
  // Per channel pattern 0xF0, source 0xCC and destination 0xAA: the result
  // is the code's truth-table byte.
  struct rop_case {
    const char* name;
    uint32_t rop;
  } cases[] = {
      {"SRCCOPY", 0x00CC0020},    {"SRCPAINT", 0x00EE0086},  {"SRCAND", 0x008800C6},    {"SRCINVERT", 0x00660046},
      {"SRCERASE", 0x00440328},   {"NOTSRCCOPY", 0x00330008}, {"NOTSRCERASE", 0x001100A6}, {"MERGECOPY", 0x00C000CA},
      {"MERGEPAINT", 0x00BB0226}, {"PATCOPY", 0x00F00021},   {"PATPAINT", 0x00FB0A09},  {"PATINVERT", 0x005A0049},
      {"DSTINVERT", 0x00550009},  {"BLACKNESS", 0x00000042}, {"WHITENESS", 0x00FF0062},
  };
  for (const rop_case& c : cases) {
    SCOPED_TRACE(c.name);
    // For SRCCOPY, 0x00CC0020, byte 2 is 0xCC, so every channel of the result is 0xCC, the source.
    const gdi_color want = (c.rop >> 16 & 0xFF) * 0x010101u;
    emf_writer e;
    e.rec(EMR_CREATEBRUSHINDIRECT, {1, 0, int32_t(DEST_BITS), 0}).rec(EMR_SELECTOBJECT, {1});
    e.rec(EMR_SELECTOBJECT, {NULL_PEN}).rec(EMR_RECTANGLE, {0, 0, W + 1, H + 1});
    e.rec(EMR_CREATEBRUSHINDIRECT, {2, 0, 0xF0F0F0, 0}).rec(EMR_SELECTOBJECT, {2});
    // A 1 x 1 source of 0xCC in each channel, stretched over 10 x 10.
    e.rec(EMR_STRETCHDIBITS, {0, 0, 0, 0, 10, 10, 0, 0, 1, 1, 80, 40, 120, 4, 0, int32_t(c.rop), 10, 10, 40, 1, 1,
                              1 | 32 << 16, 0, 4, 0, 0, 0, 0, 0xCCCCCC});
    // The stretch record holds its header at 80 and the single pixel at 120, that is 80 plus the
    // 40-byte header; the 1 x 1 source covers (10, 10) to (19, 19).
    const std::vector<gdi_color> p = played(e.bytes());
    EXPECT_EQ(at(p, 15, 15), want);
    EXPECT_EQ(at(p, 10, 10), want);
    EXPECT_EQ(at(p, 19, 19), want);
    // (20, 15) and (5, 5) lie outside the ten-pixel square and keep the destination.
    EXPECT_EQ(at(p, 20, 15), DEST_BITS);
    EXPECT_EQ(at(p, 5, 5), DEST_BITS);
    // The codes that read no source also come as block transfers without a
    // picture.
    const uint32_t table = c.rop >> 16 & 0xFF;
    // Table bit P*4 + S*2 + D; the mask 0x33 holds the bits with source 0 and table >> 2 brings
    // the source-1 bits onto them, so a zero result means the code ignores the source. PATCOPY
    // 0xF0 gives (0x3C ^ 0xF0) & 0x33 = 0 and stays; SRCCOPY 0xCC gives 0x33 and is skipped.
    if (((table >> 2 ^ table) & 0x33) != 0) continue;
    emf_writer blt;
    blt.records = e.records;
    blt.count = e.count;
    // Drops the last record, the stretch record of 29 words plus its 8-byte head, keeping the
    // brushes and background.
    blt.records.resize(blt.records.size() - 29 * 4 - 8);
    blt.count--;
    // A block transfer at (10, 10) of 10 x 10 with the code; the remaining words, where a source
    // would be described, are zero.
    blt.rec(EMR_BITBLT, {0, 0, 0, 0, 10, 10, 10, 10, int32_t(c.rop), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(played(blt.bytes()), p);
    wmf_writer w;
    w.placeable = true;
    w.rec(0x02FC, {0, int(DEST_BITS & 0xFFFF), int(DEST_BITS >> 16), 0}).rec(0x012D, {0});
    w.rec(0x02FA, {5, 1, 0, 0, 0}).rec(0x012D, {1}).rec(0x041B, {H + 1, W + 1, 0, 0});
    w.rec(0x02FC, {0, 0xF0F0, 0xF0, 0}).rec(0x012D, {2});
    // Windows order: the code's halves, then height, width, y and x.
    w.rec(0x061D, {int(c.rop & 0xFFFF), int(c.rop >> 16), 10, 10, 10, 10});
    EXPECT_EQ(played(w.bytes()), p);
  }
}

// Text: a font made in slot 1 and selected, its colour red.
const char* const FONT_FILE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// True when the font file opens for reading; MetafileText skips otherwise.
bool have_font() {
  std::FILE* f = std::fopen(FONT_FILE, "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

void emf_font(emf_writer& e, int height, int escapement = 0, int weight = 400) {
  // Slot 1, the height, width 0, escapement and orientation both `escapement`, the weight, then
  // zero words.
  std::vector<int32_t> words = {1, height, 0, escapement, escapement, weight, 0, 0};
  words.resize(8 + 16, 0);  // the face name, which one file stands in for
  e.rec(EMR_EXTCREATEFONTINDIRECTW, words).rec(EMR_SELECTOBJECT, {1});
  e.rec(EMR_SETTEXTCOLOR, {int32_t(RED)});
}

// An EMR_EXTTEXTOUTW record of `text` at (x, y).
std::vector<int32_t> text_words(int x, int y, const std::u16string& text, uint32_t options = 0,
                                gdi_rect rect = {0, 0, 0, 0}, const std::vector<int32_t>& dx = {}) {
  const int32_t n = int32_t(text.size());
  // Two UTF-16 characters per word: three characters take two words.
  const int32_t string_words = (n + 1) / 2;
  // Seventeen words precede the string: bounds, graphics mode 1, two scales, the reference point,
  // the count, the string offset 76 (the 8-byte head plus 17 words), options, the clip rectangle,
  // and the advances' offset, which when given follows the string at 76 + 4 * string_words.
  std::vector<int32_t> w = {0, 0, 0, 0, 1, 0, 0, x, y, n, 76, int32_t(options),
                            rect.left, rect.top, rect.right, rect.bottom, dx.empty() ? 0 : 76 + 4 * string_words};
  for (int32_t i = 0; i < string_words; i++)
    w.push_back(int32_t(text[size_t(2 * i)] | (2 * i + 1 < n ? uint32_t(text[size_t(2 * i + 1)]) << 16 : 0)));
  w.insert(w.end(), dx.begin(), dx.end());
  return w;
}

// Draws `text` in the red -14 font with a transparent background at the alignment, after any
// records `more` adds.
std::vector<gdi_color> text_played(uint32_t align, int x, int y, const std::u16string& text = u"HH",
                                   const std::function<void(emf_writer&)>& more = nullptr) {
  emf_writer e;
  emf_font(e, -14);
  e.rec(EMR_SETBKMODE, {1}).rec(EMR_SETTEXTALIGN, {int32_t(align)});
  if (more) more(e);
  e.rec(EMR_EXTTEXTOUTW, text_words(x, y, text));
  return played(e.bytes());
}

class MetafileText : public MetafileFigures {
 protected:
  void SetUp() override {
    MetafileFigures::SetUp();
    // Skips before touching the environment when the font file is missing, then clears the font
    // variable, which the report tests point at a missing file.
    if (!have_font()) GTEST_SKIP() << "no " << FONT_FILE;
    unsetenv("KIVO_METAFILE_FONT");
  }
};

TEST_F(MetafileText, AlignmentPlacesTheTextAroundItsReferencePoint) {
  // Alignment 0 at (5, 5) gives the plain box the other alignments are measured against.
  const std::vector<gdi_color> left = text_played(0, 5, 5);
  const gdi_rect l = box_of(left, RED);
  ASSERT_GT(count_of(left, RED), 20);
  EXPECT_EQ(count_of(left, RED) + count_of(left, 0), W * H);  // only the text
  EXPECT_GE(l.left, 5);
  EXPECT_LE(l.left, 7);
  EXPECT_GE(l.top, 5);
  EXPECT_LE(l.top, 10);  // the cell's top is above the capitals
  // Every alignment must keep this width and height.
  const int width = l.right - l.left, height = l.bottom - l.top;
  EXPECT_GE(width, 14);
  EXPECT_GE(height, 9);
  struct align_case {
    uint32_t align;
    int x, y;
    std::function<void(const gdi_rect&)> check;
  } cases[] = {
      {2, 35, 5, [&](const gdi_rect& r) { EXPECT_LE(r.right, 35); EXPECT_GE(r.right, 32); }},
      {6, 20, 5, [&](const gdi_rect& r) { EXPECT_NEAR((r.left + r.right) / 2.0, 20, 2); }},
      {24, 5, 20, [&](const gdi_rect& r) { EXPECT_EQ(r.bottom, 20); }},  // capitals sit on the baseline
      {8, 5, 20, [&](const gdi_rect& r) { EXPECT_LE(r.bottom, 18); }},   // the descent lies below them
  };
  // Alignment 2 must end the text at x 35 or a little left of it, 6 centre it on x 20, 24 put the
  // capitals' bottom on y 20, and 8 lift them to y 18 or above.
  for (const align_case& c : cases) {
    SCOPED_TRACE(c.align);
    const gdi_rect r = box_of(text_played(c.align, c.x, c.y), RED);
    EXPECT_EQ(r.right - r.left, width);
    EXPECT_EQ(r.bottom - r.top, height);
    c.check(r);
  }
}

TEST_F(MetafileText, OpaqueBackgroundSpacingClippingAndTurning) {
  const gdi_rect plain = box_of(text_played(0, 5, 5), RED);
  // Opaque: the cell behind the text takes the background colour.
  const std::vector<gdi_color> opaque = text_played(0, 5, 5, u"HH", [](emf_writer& e) {
    e.rec(EMR_SETBKMODE, {2}).rec(EMR_SETBKCOLOR, {int32_t(GREEN)});
  });
  // The green cell starts at the reference point (5, 5) and reaches below the capitals; the black
  // count shows green and red together fill exactly that rectangle.
  const gdi_rect cell = box_of(opaque, GREEN);
  EXPECT_EQ(box_of(opaque, RED).left, plain.left);
  EXPECT_EQ(cell.left, 5);
  EXPECT_EQ(cell.top, 5);
  EXPECT_GE(cell.right, plain.right);
  EXPECT_GT(cell.bottom, plain.bottom);
  EXPECT_EQ(count_of(opaque, 0), W * H - (cell.right - cell.left) * (cell.bottom - cell.top));
  // Advances from the record spread the characters.
  emf_writer spaced;
  emf_font(spaced, -14);
  // Advances of 20 put the second H 20 pixels after the first, so the box grows by at least 8 over
  // plain text.
  spaced.rec(EMR_SETBKMODE, {1}).rec(EMR_EXTTEXTOUTW, text_words(5, 5, u"HH", 0, {0, 0, 0, 0}, {20, 20}));
  const gdi_rect s = box_of(played(spaced.bytes()), RED);
  EXPECT_EQ(s.left, plain.left);
  EXPECT_GE(s.right - s.left, plain.right - plain.left + 8);
  // Clipped to the record's rectangle.
  emf_writer clipped;
  emf_font(clipped, -14);
  // Option 4 with the rectangle x 0..12 clips the text, so its red box ends at exactly 12.
  clipped.rec(EMR_SETBKMODE, {1}).rec(EMR_EXTTEXTOUTW, text_words(5, 5, u"HH", 4, {0, 0, 12, H}));
  const std::vector<gdi_color> c = played(clipped.bytes());
  EXPECT_GT(count_of(c, RED), 10);
  EXPECT_EQ(box_of(c, RED).right, 12);
  // Turned a quarter counterclockwise: it runs upwards.
  emf_writer turned;
  // Escapement 900 with the text at (5, 25): the run goes up from the reference point, so it is
  // taller than wide and ends at or above y 25.
  emf_font(turned, -14, 900);
  turned.rec(EMR_SETBKMODE, {1}).rec(EMR_EXTTEXTOUTW, text_words(5, 25, u"HH"));
  const gdi_rect t = box_of(played(turned.bytes()), RED);
  EXPECT_GT(t.bottom - t.top, t.right - t.left);
  EXPECT_LE(t.bottom, 25);
}

TEST_F(MetafileText, WindowsAndEightBitRecordsAndThePenPositionDrawTheSame) {
  const std::vector<gdi_color> wide = text_played(0, 5, 5);
  emf_writer narrow;
  emf_font(narrow, -14);
  // The 8-bit record has the same layout; its one string word 0x4848 holds two H bytes.
  narrow.rec(EMR_SETBKMODE, {1}).rec(EMR_EXTTEXTOUTA, {0, 0, 0, 0, 1, 0, 0, 5, 5, 2, 76, 0, 0, 0, 0, 0, 0, 0x4848});
  EXPECT_EQ(played(narrow.bytes()), wide);
  // Two characters, each from where the last one left the pen.
  const std::vector<gdi_color> stepped = text_played(GDI_TA_UPDATECP, 30, 30, u"H", [](emf_writer& e) {
    e.rec(EMR_MOVETOEX, {5, 5}).rec(EMR_EXTTEXTOUTW, text_words(30, 30, u"H"));
  });
  EXPECT_EQ(stepped, wide);
  for (bool extended : {false, true}) {
    wmf_writer w;
    w.placeable = true;
    // Windows font: height -14, three zero words, weight 400, then zeros, padded to 25 words.
    std::vector<int> font = {-14, 0, 0, 0, 400, 0, 0, 0, 0};
    font.resize(9 + 16, 0);
    // Text colour is red's halves, 0x00FF and 0; background mode 1 leaves the cell unpainted.
    w.rec(0x02FB, font).rec(0x012D, {0}).rec(0x0209, {int(RED & 0xFFFF), 0}).rec(0x0102, {1});
    // The extended record takes y, x, count and options before the string; the older one takes the
    // count, the string, then y and x.
    if (extended)
      w.rec(0x0A32, {5, 5, 2, 0, 0x4848});
    else
      w.rec(0x0521, {2, 0x4848, 5, 5});
    EXPECT_EQ(played(w.bytes()), wide) << extended;
  }
}

TEST_F(MetafileText, HeavyAndSlantedFontsDrawOtherwise) {
  auto drawn = [](int weight, bool italic) {
    emf_writer e;
    std::vector<int32_t> words = {1, -14, 0, 0, 0, weight, italic ? 1 : 0, 0};
    words.resize(8 + 16, 0);
    e.rec(EMR_EXTCREATEFONTINDIRECTW, words).rec(EMR_SELECTOBJECT, {1}).rec(EMR_SETTEXTCOLOR, {int32_t(RED)});
    e.rec(EMR_SETBKMODE, {1}).rec(EMR_EXTTEXTOUTW, text_words(5, 5, u"HH"));
    return played(e.bytes());
  };
  const std::vector<gdi_color> plain = drawn(400, false), heavy = drawn(700, false), slanted = drawn(400, true);
  // Weight 700 must colour at least six more pixels than 400.
  EXPECT_GT(count_of(heavy, RED), count_of(plain, RED) + 5);
  // A slanted capital leans right: its top row starts further right than
  // its bottom row.
  auto first_red = [](const std::vector<gdi_color>& p, int y) {
    for (int x = 0; x < W; x++)
      if (at(p, x, y) == RED) return x;
    return W;
  };
  const gdi_rect s = box_of(slanted, RED), r = box_of(plain, RED);
  EXPECT_GT(first_red(slanted, s.top), first_red(slanted, s.bottom - 1));
  EXPECT_EQ(first_red(plain, r.top), first_red(plain, r.bottom - 1));
}

// Texts handed to the metafile reports service in the test below.
std::vector<std::string> reports;

TEST_F(MetafileFigures, TextWithoutAFontFileIsSaidOnceAndTheRestDrawn) {
  setenv("KIVO_METAFILE_FONT", "/nonexistent/font.ttf", 1);
  reports.clear();
  // The service appends each text; it is set for this play only and cleared before the checks.
  static constexpr kx_metafile_reports_service noted = {.report = [](const char* text) { reports.push_back(text); }};
  kx_metafile_reports = &noted;
  emf_writer e;
  emf_font(e, -14);
  // Two text records with no usable font must give one report, not two.
  e.rec(EMR_EXTTEXTOUTW, text_words(5, 5, u"HH")).rec(EMR_EXTTEXTOUTW, text_words(5, 15, u"HH"));
  emf_objects(e);
  e.rec(EMR_RECTANGLE, {4, 3, 30, 20});
  bool whole = false;
  const std::vector<gdi_color> p = played(e.bytes(), &whole);
  kx_metafile_reports = nullptr;
  unsetenv("KIVO_METAFILE_FONT");
  EXPECT_TRUE(whole);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_NE(reports[0].find("/nonexistent/font.ttf"), std::string::npos);
  // The rectangle after the text is still drawn.
  EXPECT_EQ(at(p, 10, 10), BLUE);
}

TEST_F(MetafileFigures, LyingTextAndBrushRecordsArePassedOver) {
  // Each builder writes records whose counts, offsets or numbers lie: a huge character count, a
  // string offset of -4, advances at 2000, a record of bounds only, then huge fonts, patterns,
  // hatches, codes and arcs. Every play must still get to the end.
  const std::function<void(emf_writer&)> cases[] = {
      // A character count past the record, a string offset past it, advances past it.
      [](emf_writer& e) { e.rec(EMR_EXTTEXTOUTW, {0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0, 0x48}); },
      [](emf_writer& e) { e.rec(EMR_EXTTEXTOUTW, {0, 0, 0, 0, 1, 0, 0, 5, 5, 2, -4, 0, 0, 0, 0, 0, 0, 0x48}); },
      [](emf_writer& e) { e.rec(EMR_EXTTEXTOUTA, {0, 0, 0, 0, 1, 0, 0, 5, 5, 2, 76, 0, 0, 0, 0, 0, 2000, 0x48}); },
      [](emf_writer& e) { e.rec(EMR_EXTTEXTOUTW, {0, 0, 0, 0}); },
      // Thousands of huge characters on one spot.
      [](emf_writer& e) {
        // A -2000 font and 4000 zero advances put every character on (5, 5).
        emf_font(e, -2000);
        e.rec(EMR_EXTTEXTOUTW, text_words(5, 5, std::u16string(4000, u'W'), 0, {0, 0, 0, 0},
                                          std::vector<int32_t>(4000, 0)));
      },
      // A pattern whose picture lies outside the record, or is huge.
      [](emf_writer& e) { e.rec(EMR_CREATEDIBPATTERNBRUSHPT, {1, 0, 32, 4000, 72, 16}).rec(EMR_SELECTOBJECT, {1}); },
      [](emf_writer& e) {
        // Header of 40 bytes at 32 and pixels at 72, only 4 bytes of them, while the header claims
        // 0x7FFFFFFF x 0x7FFFFFFF pixels.
        e.rec(EMR_CREATEDIBPATTERNBRUSHPT, {1, 0, 32, 40, 72, 4, 40, 0x7FFFFFFF, 0x7FFFFFFF, 1 | 32 << 16, 0, 0,
                                            0, 0, 0, 0, 0});
        e.rec(EMR_SELECTOBJECT, {1}).rec(EMR_RECTANGLE, {0, 0, 10, 10});
      },
      // A hatch number past the six, a raster code past the sixteen.
      [](emf_writer& e) {
        // Hatch 99, then raster codes 99 and -1, before a rectangle that uses them.
        e.rec(EMR_CREATEBRUSHINDIRECT, {1, 2, 0xFF, 99}).rec(EMR_SELECTOBJECT, {1}).rec(EMR_SETROP2, {99});
        e.rec(EMR_SETROP2, {-1}).rec(EMR_RECTANGLE, {0, 0, 10, 10});
      },
      // Arcs and curves of extreme numbers.
      [](emf_writer& e) {
        emf_objects(e);
        // A negative radius with a NaN sweep, then radius 0x7FFFFFFF from an infinite start angle.
        e.rec(EMR_ANGLEARC, {0, 0, -1, float_bits(1e30f), float_bits(NAN)});
        e.rec(EMR_ANGLEARC, {0, 0, 0x7FFFFFFF, float_bits(INFINITY), float_bits(1e9f)});
        e.rec(EMR_ARC, {INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, 0, 0, 0, 0});
        e.rec(EMR_ROUNDRECT, {0, 0, 10, 10, INT32_MIN, INT32_MAX});
        // Counts far beyond the record's single point.
        e.rec(EMR_POLYBEZIER, {0, 0, 0, 0, 0x40000000, 1, 1});
        e.rec(EMR_POLYDRAW, {0, 0, 0, 0, 0x7FFFFFFF, 1, 1});
      },
  };
  for (const auto& make : cases) {
    emf_writer e;
    make(e);
    bool whole = false;
    played(e.bytes(), &whole);
    EXPECT_TRUE(whole);
  }
  // Windows text whose count runs past the record.
  wmf_writer w;
  // Windows text counts of 0x7FFF characters with one string word; the extended one also carries
  // options 6 and a rectangle.
  w.rec(0x0521, {0x7FFF, 0x4848, 5, 5}).rec(0x0A32, {5, 5, 0x7FFF, 6, 0, 0, 10, 10, 0x4848});
  bool whole = false;
  played(w.bytes(), &whole);
  EXPECT_TRUE(whole);
}

TEST_F(Wmf2BmpFiles, TextWithoutAFontFileIsPrintedAsAnErrorAndTheRestConverted) {
  emf_writer e;
  emf_font(e, -14);
  e.rec(EMR_EXTTEXTOUTW, text_words(5, 5, u"HH"));
  emf_objects(e);
  e.rec(EMR_RECTANGLE, {4, 3, 30, 20});
  const std::string src = dir_.path() + "/text.emf";
  ASSERT_TRUE(raster_test::write_bytes(src, e.bytes()));
  setenv("KIVO_METAFILE_FONT", "/nonexistent/font.ttf", 1);
  msg_capture errors{msg_error_hook};
  // Points the player's reports at error printing, so the missing-font report lands in the
  // captured error text.
  wmf2bmp_install();
  char* bmp = wmf2bmp(src.c_str());
  unsetenv("KIVO_METAFILE_FONT");
  // Clears the service wmf2bmp_install set so later tests print nothing through it.
  kx_metafile_reports = nullptr;
  EXPECT_NE(bmp, nullptr);
  free(bmp);
  EXPECT_NE(errors.text().find("/nonexistent/font.ttf"), std::string::npos) << errors.text();
}

// World transforms: eM11, eM12, eM21, eM22, eDx, eDy as float bits.
std::vector<int32_t> xform(float m11, float m12, float m21, float m22, float dx, float dy) {
  return {float_bits(m11), float_bits(m12), float_bits(m21), float_bits(m22), float_bits(dx), float_bits(dy)};
}
// Appends the mode word the modify record takes after the six floats.
std::vector<int32_t> with_mode(std::vector<int32_t> v, int32_t mode) {
  v.push_back(mode);
  return v;
}

TEST_F(MetafileFigures, WorldTransformsMoveScaleAndComposeBeforeTheMapping) {
  // Record types for setting and modifying the world transform, the graphics mode, save and
  // restore.
  constexpr uint32_t SET = 35, MODIFY = 36, GRAPHICS_MODE = 67, SAVEDC = 33, RESTOREDC = 34;
  const float inf = INFINITY, nan = NAN;
  // Only the first case sets graphics mode 2; the rest expect the transform to act without it.
  // Modify mode 4 sets like the set record, and mode 1 resets to the identity whatever the matrix
  // holds.
  struct {
    const char* name;
    std::function<void(emf_writer&)> transform;
    gdi_rect expected;  // where the rectangle {1, 1, 6, 5} lands
  } cases[] = {
      {"moved", [](emf_writer& e) { e.rec(GRAPHICS_MODE, {2}).rec(SET, xform(1, 0, 0, 1, 10, 5)); }, {11, 6, 16, 10}},
      {"scaled", [](emf_writer& e) { e.rec(SET, xform(2, 0, 0, 2, 0, 0)); }, {2, 2, 12, 10}},
      {"set by modify", [](emf_writer& e) { e.rec(MODIFY, with_mode(xform(2, 0, 0, 2, 0, 0), 4)); }, {2, 2, 12, 10}},
      {"reset", [](emf_writer& e) { e.rec(SET, xform(2, 0, 0, 2, 9, 9)).rec(MODIFY, with_mode(xform(0, 0, 0, 0, 0, 0), 1)); },
       {1, 1, 6, 5}},
      // Left: the scale first, then the move; right: the move first, then the scale.
      {"left multiply",
       [](emf_writer& e) { e.rec(SET, xform(1, 0, 0, 1, 10, 0)).rec(MODIFY, with_mode(xform(2, 0, 0, 2, 0, 0), 2)); },
       {12, 2, 22, 10}},
      {"right multiply",
       [](emf_writer& e) { e.rec(SET, xform(1, 0, 0, 1, 10, 0)).rec(MODIFY, with_mode(xform(2, 0, 0, 2, 0, 0), 3)); },
       {22, 2, 32, 10}},
      {"restored", [](emf_writer& e) { e.rec(SAVEDC, {}).rec(SET, xform(2, 0, 0, 2, 5, 5)).rec(RESTOREDC, {-1}); },
       {1, 1, 6, 5}},
      {"saved", [](emf_writer& e) {
         // The restore brings back the move set before the save, so the rectangle lands moved but
         // not scaled.
         e.rec(SET, xform(1, 0, 0, 1, 10, 5)).rec(SAVEDC, {}).rec(SET, xform(2, 0, 0, 2, 0, 0)).rec(RESTOREDC, {-1});
       }, {11, 6, 16, 10}},
      // Lying transforms are passed over: not finite, huge, unknown mode, short record.
      {"infinite", [&](emf_writer& e) { e.rec(SET, xform(inf, 0, 0, 1, 0, 0)); }, {1, 1, 6, 5}},
      {"nan", [&](emf_writer& e) { e.rec(MODIFY, with_mode(xform(1, 0, 0, 1, nan, 0), 2)); }, {1, 1, 6, 5}},
      {"huge", [](emf_writer& e) { e.rec(SET, xform(1e30f, 0, 0, 1, 0, 0)); }, {1, 1, 6, 5}},
      {"bad mode", [](emf_writer& e) { e.rec(MODIFY, with_mode(xform(2, 0, 0, 2, 0, 0), 9)); }, {1, 1, 6, 5}},
      {"short", [](emf_writer& e) { e.rec(SET, {float_bits(2), 0, 0}); }, {1, 1, 6, 5}},
  };
  // Rectangle (1, 1, 6, 5) moved by (10, 5) lands on (11, 6, 16, 10), and scaled by 2 on (2, 2,
  // 12, 10). Left multiply applies the new scale before the old move, x to 2x + 10, giving 12..22;
  // right multiply moves first, 2(x + 10), giving 22..32.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    canvas reference;
    direct d{reference.dc};
    d.rectangle(RED, BLUE, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
    EXPECT_EQ(played(rectangle_after(c.transform, {1, 1, 6, 5})), reference.pixels());
  }
}

TEST_F(MetafileFigures, TurnedWorldsTurnRectanglesEllipsesAndLines) {
  // A quarter turn: (x, y) becomes (30 - y, x).
  const std::vector<int32_t> turn = xform(0, 1, -1, 0, 30, 0);
  emf_writer e;
  emf_objects(e);
  // The rectangle (2, 4, 22, 10) turns to x 20..26 and y 2..22, each edge within a pixel.
  e.rec(35, turn).rec(EMR_RECTANGLE, {2, 4, 22, 10});
  const auto rect = played(e.bytes());
  const gdi_rect box = box_of(rect, BLUE);
  EXPECT_NEAR(box.left, 20, 1);
  EXPECT_NEAR(box.right, 26, 1);
  EXPECT_NEAR(box.top, 2, 1);
  EXPECT_NEAR(box.bottom, 22, 1);
  // The ellipse of a wide box becomes tall.
  emf_writer el;
  emf_objects(el);
  el.rec(35, turn).rec(EMR_ELLIPSE, {2, 4, 22, 10});
  const gdi_rect ebox = box_of(played(el.bytes()), BLUE);
  // The 20 x 6 ellipse turns to 6 x 20, so its height must exceed twice its width.
  EXPECT_GT(ebox.bottom - ebox.top, 2 * (ebox.right - ebox.left));
  // A line along x runs down.
  emf_writer l;
  emf_objects(l);
  l.rec(35, turn).rec(EMR_MOVETOEX, {3, 5}).rec(EMR_LINETO, {20, 5});
  const auto line = played(l.bytes());
  // The line from (3, 5) to (20, 5) becomes column 25, running from y 3 down to about 20.
  EXPECT_EQ(box_of(line, RED).left, 25);
  EXPECT_EQ(box_of(line, RED).right, 26);
  EXPECT_GE(count_of(line, RED), 16);
}

// A 4 x 2 bottom-up header: the claimed `size`, planes 1, the depth, the compression, three zero
// fields, `used` table entries and a final zero, always 40 bytes written whatever `size` claims.
std::vector<uint8_t> dib_header(uint32_t size, int bits, uint32_t compression, uint32_t used = 0) {
  std::vector<uint8_t> h;
  for (uint32_t v : {size, 4u, 2u}) append_le32(h, v);
  append_le16(h, 1);
  append_le16(h, uint32_t(bits));
  append_le32(h, compression);
  for (int i = 0; i < 3; i++) append_le32(h, 0);
  append_le32(h, used);
  append_le32(h, 0);
  return h;
}
// The four colours as table entries blue, green, red, zero, so indexes 0..3 mean RED, GREEN, BLUE
// and white.
std::vector<uint8_t> quad_table() {
  std::vector<uint8_t> t;
  for (gdi_color c : {RED, GREEN, BLUE, gdi_color(0xFFFFFF)})
    t.push_back(uint8_t(c >> 16)), t.push_back(uint8_t(c >> 8)), t.push_back(uint8_t(c)), t.push_back(0);
  return t;
}
std::vector<uint8_t> cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(MetafileFigures, PackedMaskedRunLengthAndPaletteRelativePicturesDecode) {
  // Top row RED GREEN BLUE WHITE, bottom row GREEN RED WHITE BLUE (indexes 0..3 in that order).
  const gdi_color colors[2][4] = {{RED, GREEN, BLUE, 0xFFFFFF}, {GREEN, RED, 0xFFFFFF, BLUE}};
  // Writes the bottom row then the top, as a bottom-up picture stores them.
  auto words16 = [](std::vector<uint32_t> top, std::vector<uint32_t> bottom) {
    std::vector<uint8_t> b;
    for (const auto* row : {&bottom, &top})
      for (uint32_t v : *row) append_le16(b, v);
    return b;
  };
  auto words32 = [](std::vector<uint32_t> top, std::vector<uint32_t> bottom) {
    std::vector<uint8_t> b;
    for (const auto* row : {&bottom, &top})
      for (uint32_t v : *row) append_le32(b, v);
    return b;
  };
  // A 108-byte header of 32 bits and compression 3, the masked case: masks at bytes 40, 44 and 48
  // put red in the low byte, green in the second and blue in the third.
  std::vector<uint8_t> v4 = dib_header(108, 32, 3);
  v4.resize(108, 0);
  for (int i = 0; i < 3; i++) {  // red in the low byte, blue in the third
    const uint32_t m = 0xFFu << (8 * i);
    std::memcpy(&v4[size_t(40 + 4 * i)], &m, 4);
  }
  std::vector<uint8_t> masks565;
  for (uint32_t m : {0xF800u, 0x07E0u, 0x001Fu}) append_le32(masks565, m);
  std::vector<uint8_t> palette_indexes;  // the system palette's red, green, blue and white
  for (uint32_t i : {13u, 14u, 16u, 19u}) append_le16(palette_indexes, i);
  const uint8_t index8[] = {1, 0, 3, 2, 0, 1, 2, 3};  // bottom row first
  // Five bits a channel: 0x7C00 red, 0x03E0 green, 0x001F blue, 0x7FFF white; under the 565 masks
  // red is 0xF800 and white 0xFFFF.
  struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {
      {"16 bits five each", picture_emf(dib_header(40, 16, 0), words16({0x7C00, 0x03E0, 0x001F, 0x7FFF},
                                                                        {0x03E0, 0x7C00, 0x7FFF, 0x001F}))},
      {"16 bits masked", picture_emf(cat(dib_header(40, 16, 3), masks565),
                                     words16({0xF800, 0x07E0, 0x001F, 0xFFFF}, {0x07E0, 0xF800, 0xFFFF, 0x001F}))},
      {"32 bits masked in a long header",
       picture_emf(v4, words32({0xFF, 0xFF00, 0xFF0000, 0xFFFFFF}, {0xFF00, 0xFF, 0xFFFFFF, 0xFF0000}))},
      // Bottom row: an absolute run of three (padded) then a run; top row: runs, then the end.
      {"8-bit runs", picture_emf(cat(dib_header(40, 8, 1, 4), quad_table()),
                                 {0, 3, 1, 0, 3, 0, 1, 2, 0, 0, 1, 0, 1, 1, 1, 2, 1, 3, 0, 1})},
      // Bottom row absolute 1 0 3 2; top row two runs alternating their nibbles.
      {"4-bit runs", picture_emf(cat(dib_header(40, 4, 2, 4), quad_table()), {0, 4, 0x10, 0x32, 0, 0, 2, 0x01,
                                                                                2, 0x23, 0, 1})},
      // A delta passes over the bottom row's first two pixels, which keep index 0 (RED).
      {"delta", picture_emf(cat(dib_header(40, 8, 1, 4), quad_table()),
                            {0, 2, 2, 0, 1, 3, 1, 2, 0, 0, 1, 0, 1, 1, 1, 2, 1, 3, 0, 1})},
      {"palette indexes", picture_emf(cat(dib_header(40, 8, 0, 4), palette_indexes),
                                      std::vector<uint8_t>(index8, index8 + 8), 1)},
  };
  // 8-bit runs: 0, 3 copies indexes 1, 0, 3 plus a pad byte, 1, 2 adds one BLUE, 0, 0 ends the
  // row, four one-pixel runs give the top row and 0, 1 ends the picture. The 4-bit data copies
  // nibbles 1, 0, 3, 2, then runs of two pixels alternating 0 and 1, then 2 and 3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<gdi_color> p = played(c.file);
    for (int y = 0; y < H; y++)
      for (int x = 0; x < W; x++) {
        const bool inside = x >= 10 && x < 18 && y >= 5 && y < 9;
        gdi_color want = inside ? colors[(y - 5) / 2][(x - 10) / 2] : 0u;
        // The delta's bytes 0, 2, 2, 0 move two pixels right and none up, so source pixels 0 and 1
        // of the bottom row, destination x 10..13 of rows 7 and 8, keep RED.
        if (std::string(c.name) == "delta" && inside && y >= 7 && x < 14) want = RED;
        ASSERT_EQ(p[size_t(y * W + x)], want) << x << "," << y;
      }
  }
}

TEST_F(MetafileFigures, LyingPicturesDrawWhatTheirDataHoldsAndNoMore) {
  const std::vector<uint8_t> rle8 = cat(dib_header(40, 8, 1, 4), quad_table());
  // The first case runs two GREEN pixels, then claims an absolute run of 40 where two bytes
  // remain; the third runs 255 pixels on a 4-pixel row and skips 200 rows on a 2-row picture.
  struct {
    const char* name;
    std::vector<uint8_t> file;
    int drawn;  // pixels of the 8 x 4 rectangle not black
  } cases[] = {
      // An absolute run longer than the data ends the picture after the first run.
      {"cut absolute run", picture_emf(rle8, {2, 1, 0, 40, 1, 2}), 32},
      {"cut delta", picture_emf(rle8, {2, 2, 0, 2, 1}), 32},
      {"runs past the row and rows past the top", picture_emf(rle8, {255, 1, 0, 2, 0, 200, 255, 2, 0, 1}), 32},
      {"4-bit runs with a lying 8-bit depth", picture_emf(cat(dib_header(40, 8, 2, 4), quad_table()), {4, 1, 0, 1}), 0},
      {"masks missing", picture_emf(dib_header(40, 16, 3), {}), 0},
      {"32-bit runs", picture_emf(dib_header(40, 32, 1), std::vector<uint8_t>(32, 1)), 0},
      {"unknown compression", picture_emf(dib_header(40, 24, 9), std::vector<uint8_t>(32, 1)), 0},
      {"palette usage out of range", picture_emf(cat(dib_header(40, 8, 0, 4), quad_table()),
                                                 std::vector<uint8_t>(8, 1), 7), 0},
  };
  // 32 means every pixel of the 8 x 4 rectangle is coloured, those no run reached showing index 0
  // as in the delta case; 0 means the record drew nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<gdi_color> p = played(c.file);
    EXPECT_EQ(count_in(p, 0, 0, 0, W, H), W * H - c.drawn);
  }
}

// Region data: header then rectangles; `count` may lie.
std::vector<int32_t> region_words(const std::vector<gdi_rect>& rects, int32_t count = -1, int32_t size = 32) {
  // The 32-byte header: its claimed size, 32 unless a case lies, type 1, the rectangle count or
  // the lying `count`, 16 bytes a rectangle, and bounds 0, 0, 40, 30; the rectangles follow as
  // left, top, right, bottom.
  std::vector<int32_t> v = {size, 1, count < 0 ? int32_t(rects.size()) : count, int32_t(16 * rects.size()), 0, 0, 40, 30};
  for (const gdi_rect& r : rects) v.insert(v.end(), {r.left, r.top, r.right, r.bottom});
  return v;
}

TEST_F(MetafileFigures, RegionsFillPaintInvertAndFrameTheirRectangles) {
  constexpr uint32_t FILLRGN = 71, FRAMERGN = 72, INVERTRGN = 73, PAINTRGN = 74;
  const std::vector<gdi_rect> two = {{2, 2, 10, 8}, {20, 10, 30, 20}};
  auto with = [](std::vector<int32_t> head, const std::vector<int32_t>& rgn) {
    head.insert(head.end(), rgn.begin(), rgn.end());
    return head;
  };
  // Region data for two rectangles: 32 header bytes plus 16 for each.
  const int32_t bytes = 32 + 32;
  // The expected number of `color` pixels; the two rectangles cover 8 x 6 = 48 and 10 x 10 = 100.
  // The stock brush 0x80000000 is expected to paint white.
  struct {
    const char* name;
    std::function<void(emf_writer&)> record;
    gdi_color color;
    int count;
  } cases[] = {
      {"fill with a slot's brush", [&](emf_writer& e) { e.rec(FILLRGN, with({0, 0, 0, 0, bytes, 3}, region_words(two))); },
       GREEN, 48 + 100},
      {"fill with a stock brush",
       [&](emf_writer& e) { e.rec(FILLRGN, with({0, 0, 0, 0, bytes, int32_t(0x80000000)}, region_words(two))); },
       gdi_color(0xFFFFFF), 148},
      {"paint with the current brush", [&](emf_writer& e) { e.rec(PAINTRGN, with({0, 0, 0, 0, bytes}, region_words(two))); },
       BLUE, 148},
      {"invert", [&](emf_writer& e) { e.rec(INVERTRGN, with({0, 0, 0, 0, bytes}, region_words(two))); },
       gdi_color(0xFFFFFF), 148},
      // Two pixels wide and one high around a 10 x 8 box.
      {"frame", [&](emf_writer& e) { e.rec(FRAMERGN, with({0, 0, 0, 0, 48, 3, 2, 1}, region_words({{2, 2, 12, 10}}))); },
       GREEN, 80 - 36},
      // Lying regions are passed over.
      {"count past the record",
       [&](emf_writer& e) { e.rec(FILLRGN, with({0, 0, 0, 0, bytes, 3}, region_words(two, 3))); }, GREEN, 0},
      {"huge count", [&](emf_writer& e) { e.rec(FILLRGN, with({0, 0, 0, 0, bytes, 3}, region_words(two, 0x7FFFFFFF))); },
       GREEN, 0},
      {"bad header", [&](emf_writer& e) { e.rec(FILLRGN, with({0, 0, 0, 0, bytes, 3}, region_words(two, -1, 31))); },
       GREEN, 0},
      {"data past the record",
       [&](emf_writer& e) { e.rec(FILLRGN, with({0, 0, 0, 0, bytes + 4, 3}, region_words(two))); }, GREEN, 0},
      {"pen for a brush", [&](emf_writer& e) { e.rec(FILLRGN, with({0, 0, 0, 0, bytes, 1}, region_words(two))); },
       RED, 0},
      {"no frame width", [&](emf_writer& e) { e.rec(FRAMERGN, with({0, 0, 0, 0, 48, 3, 0, 1}, region_words({{2, 2, 12, 10}}))); },
       GREEN, 0},
  };
  // The frame case has 48 bytes for one rectangle, brush 3, width 2 and height 1, so the 10 x 8
  // box keeps 80 - 6 * 6 = 44 green pixels. The lying cases all count 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    emf_writer e;
    emf_objects(e);
    // The green brush sits in slot 3 unselected: fill and frame name it, while paint uses the
    // selected blue.
    e.rec(EMR_CREATEBRUSHINDIRECT, {3, 0, int32_t(GREEN), 0});
    c.record(e);
    const auto p = played(e.bytes());
    EXPECT_EQ(count_of(p, c.color), c.count);
    // Only the 148 cases split their count between the two rectangles.
    if (c.count == 148) {
      EXPECT_EQ(count_in(p, c.color, 2, 2, 10, 8), 48);
      EXPECT_EQ(count_in(p, c.color, 20, 10, 30, 20), 100);
    }
  }
}

TEST_F(MetafileFigures, ClippingRegionsOfOneRectangleClipAndAnEmptyCopyUnclips) {
  constexpr uint32_t SELECT_CLIP = 75;
  constexpr int32_t AND = 1, OR = 2, COPY = 5;
  // The size word is 32 + 16 per rectangle plus `extra`, then the mode; an empty list gives size 0
  // and no region data, which the empty-copy case expects to remove the clip.
  auto clip = [](emf_writer& e, int32_t mode, const std::vector<gdi_rect>& rects, int32_t extra = 0) {
    std::vector<int32_t> v = {rects.empty() ? 0 : int32_t(32 + 16 * rects.size()) + extra, mode};
    if (!rects.empty()) {
      const auto rgn = region_words(rects);
      v.insert(v.end(), rgn.begin(), rgn.end());
    }
    e.rec(SELECT_CLIP, v);
  };
  const int whole = 38 * 28;  // the inside of a rectangle over the whole picture
  struct {
    const char* name;
    std::function<void(emf_writer&)> records;
    int blue;
  } cases[] = {
      {"copy", [&](emf_writer& e) { clip(e, COPY, {{5, 5, 20, 15}}); }, 150},
      {"and", [&](emf_writer& e) { clip(e, COPY, {{5, 5, 20, 15}}), clip(e, AND, {{10, 0, 40, 30}}); }, 100},
      {"empty copy", [&](emf_writer& e) { clip(e, COPY, {{5, 5, 20, 15}}), clip(e, COPY, {}); }, whole},
      {"restored", [&](emf_writer& e) { e.rec(EMR_SAVEDC, {}), clip(e, COPY, {{5, 5, 20, 15}}), e.rec(EMR_RESTOREDC, {-1}); },
       whole},
      // What would not stay one rectangle, or lies, is passed over.
      {"or", [&](emf_writer& e) { clip(e, OR, {{5, 5, 20, 15}}); }, whole},
      {"two rectangles", [&](emf_writer& e) { clip(e, COPY, {{5, 5, 20, 15}, {25, 5, 30, 15}}); }, whole},
      {"data past the record", [&](emf_writer& e) { clip(e, COPY, {{5, 5, 20, 15}}, 4); }, whole},
  };
  // Copy (5, 5, 20, 15) leaves 15 x 10 = 150 blue pixels, and an and with x 10..40 leaves 10 x 10
  // = 100; each case draws the full-canvas rectangle after its clip records.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(count_of(played(rectangle_after(c.records, {0, 0, 40, 30})), BLUE), c.blue);
  }
}

}  // namespace
