// Raster frames and Raster objects drawn through the WinGDI back-end
// off-screen, read back pixel by pixel.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/start/prototype.h"
#include "display/raster/raster.h"
#include "display/raster/raster_test_support.h"
#include "display/update/redraw.h"
#include "display/test_support/test_panel_test_support.h"
#include "graphics/gil/gil.h"
#include "graphics/kxgl/pattern_table.h"
#include "graphics/kxgl/wingdi/dc_pattern_fill.h"
#include "graphics/kxgl/wingdi/dc_test_support.h"
#include "kernel/main/options.h"
#include "support/mosk/compressor_service.h"
#include "support/mosk/mosk.h"
#include "support/util/msg_capture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using bmp_test::Coding;

// Expected pixels, top row first, as 0x00BBGGRR like the surface reads.
using Picture = std::vector<gdi_color>;

// Builds the expected picture from the writer's image, top row first. At 8 bits or fewer, each
// pixel byte is a palette index. Deeper images hold three bytes per pixel in red, green, blue
// order, and each is packed with gdi_rgb. A 5 x 3 24-bit picture, for example, gives 15 colours
// read from bytes 0 to 44.
Picture expected_picture(const bmp_test::Image& im) {
  Picture out;
  for (size_t i = 0; i < static_cast<size_t>(im.width) * static_cast<size_t>(im.height); i++) {
    if (im.bits <= 8) {
      const bmp_test::Rgb& c = im.palette[im.pixels[i]];
      out.push_back(gdi_rgb(c.red, c.green, c.blue));
    } else {
      out.push_back(gdi_rgb(im.pixels[i * 3], im.pixels[i * 3 + 1], im.pixels[i * 3 + 2]));
    }
  }
  return out;
}

// A root CRT of W x W pixels over the WinGDI back-end in RGB mode, with the
// rasters installed; frames are shown at the CRT's centre.
class RasterFrames : public dc_test::WinGdiTest {
 protected:
  // W is both the width and the height of the off-screen CRT, in pixels, and the root's world
  // centre is set to W / 2.
  static constexpr int W = 64;

  // RGB mode is set from rgb_mode before the GIL tables and device attributes are initialised,
  // which is why RasterFramesColourIndex changes rgb_mode before it calls this. The fatal pause is
  // replaced by a no-op. mosk_terminate and errors.clear() come last, so each test starts with no
  // compressor module and with no messages left over from setup.
  void SetUp() override {
    WinGdiTest::SetUp();
    KX_gil_reset_for_tests();
    KX_options_reset_for_tests();
    probe_install();
    ASSERT_NE(open(W, W), nullptr);
    kxgl_set_setting(KXGL_KEY_RGB_MODE, rgb_mode ? 1 : 0);
    KX_init_gil_tables();
    KX_init_device_attributes();
    KX_set_default_layers(0, 1, 2);
    KX_install_rasters();
    KX_set_raster_fatal_pause([](uint32_t) {});
    KX_set_first_frame_pending();
    root = make_root_crt(W);
    root->world_x = root->world_y = W / 2;
    mosk_terminate(0);
    errors.clear();
  }
  // The prototype is reset and the root CRT freed before the cache is checked. A test that leaves
  // an image referenced fails here.
  void TearDown() override {
    KX_prototype_reset_for_tests();
    if (KX_root_crt) KX_free_root_crt(KX_root_crt);
    // Every image goes with the last frame that shows it.
    EXPECT_EQ(KX_raster_cache_head(), nullptr);
    mosk_terminate(0);
    KX_gil_reset_for_tests();
    probe_remove();
    WinGdiTest::TearDown();
  }

  // Asks for a raster frame by its path, then finds it in the root's name table under a different
  // key: "#n" is added for instances other than 0, and only the part after the last '/' is kept.
  // For example, show("/tmp/x/gauge", 1) looks up "gauge#1". The result is null if no such frame
  // was made.
  frame_instance* show(const std::string& name, int32_t instance = 0) {
    KX_get_frame("", name.c_str(), instance, RASTER_FRAME);
    std::string shown = instance == 0 ? name : name + "#" + std::to_string(instance);
    size_t slash = shown.rfind('/');
    if (slash != std::string::npos) shown = shown.substr(slash + 1);
    return static_cast<raster_object*>(KX_find_in_table(&root->names, shown.c_str()));
  }
  // Clears the back buffer to colour 0 and resets the draw attributes, so nothing from an earlier
  // draw stays on the surface. The root is then marked for a full update and redrawn.
  void draw() {
    kxgl_set_color(0);
    kxgl_clear_back_buffer();
    KX_reset_draw_attributes();
    KX_set_gnode_dirty(root, KX_REDRAW_FULL_UPDATE);
    redraw(root);
  }
  // The smallest rectangle holding every pixel that is not black, and its
  // pixels, top row first.
  Picture drawn(int* width = nullptr, int* height = nullptr) {
    // The bounds start inverted, so an all-black surface leaves the pixel loops empty. The picture
    // then comes back empty, and width and height come out as -1 - 64 + 1 = -64.
    int x0 = W, y0 = W, x1 = -1, y1 = -1;
    for (int y = 0; y < W; y++)
      for (int x = 0; x < W; x++)
        if (dc_test::pixel(back(), x, y) != kBlack) {
          x0 = std::min(x0, x), x1 = std::max(x1, x);
          y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    Picture out;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) out.push_back(dc_test::pixel(back(), x, y));
    if (width) *width = x1 - x0 + 1;
    if (height) *height = y1 - y0 + 1;
    return out;
  }
  // Looks a fill pattern up by id in the graphics system's table. The tests read its data to tell
  // whether the pattern still holds an image.
  Kxgl_Pattern* pattern(int32_t id) {
    Kxgl_Pattern_Table* table = debugw_get_graphics_system()->pattern_table;
    return table->fill_pattern(table, id);
  }

  // Read by SetUp, so a subclass must change it before it calls the base SetUp.
  bool rgb_mode = true;
  crt_record* root = nullptr;
  // Made with the fixture, before SetUp runs, so files written by name land in the current
  // directory.
  raster_dir_for_tests dir{"raster_frames"};
  // Holds what goes through msg_error_hook. Tests compare its text exactly, trailing space and
  // newline included.
  msg_capture errors{msg_error_hook};
};

// Each case gets its own file name and its frame is removed at the end of the loop, so the surface
// holds only one picture when it is measured.
TEST_F(RasterFrames, EveryDepthAndCodingDrawsItsPicture) {
  int n = 0;
  for (const raster_depth_case& c : raster_depth_cases()) {
    SCOPED_TRACE(c.what);
    const bmp_test::Image& im = c.image;
    std::string name = "picture" + std::to_string(n++);
    // The case decides both the coding (raw or RLE) and whether rows are stored top row first.
    ASSERT_TRUE(dir.write(name + ".bmp", bmp_test::file_image(im, c.coding, c.top_down)));
    frame_instance* frame = show(dir.file(name));
    ASSERT_NE(frame, nullptr);
    draw();
    int width = 0, height = 0;
    Picture picture = drawn(&width, &height);
    EXPECT_EQ(width, im.width);
    EXPECT_EQ(height, im.height);
    EXPECT_EQ(picture, expected_picture(im));
    // Removed under its table name, which is the last part of the path.
    KX_remove_named_frame("", name.c_str());
  }
  EXPECT_EQ(errors.text(), "");
}

// Two instances of one file share one raster_image with a count of 2. The test checks that the
// pattern id is at least 0x16000 and that it is copied into both rasters.
TEST_F(RasterFrames, TwoFramesShareOneImageUntilTheLastRelease) {
  bmp_test::Image im = bmp_test::indexed_picture(8, 6, 4);
  ASSERT_TRUE(dir.write("gauge.bmp", bmp_test::file_image(im)));
  auto* first = static_cast<raster_object*>(show(dir.file("gauge")));
  auto* second = static_cast<raster_object*>(show(dir.file("gauge"), 1));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_NE(first, second);
  raster_image* image = first->raster.image;
  EXPECT_EQ(second->raster.image, image);
  EXPECT_EQ(image->reference_count, 2);
  const int32_t id = image->pattern_id;
  EXPECT_GE(id, 0x16000);
  EXPECT_EQ(first->raster.pattern_id, id);
  EXPECT_EQ(second->raster.pattern_id, id);

  // The first frame goes: the other still draws the shared pattern.
  KX_remove_named_frame("", "gauge");
  // One release drops the count to 1, and the pattern keeps its data, so the remaining frame still
  // draws the picture.
  EXPECT_EQ(image->reference_count, 1);
  ASSERT_NE(pattern(id), nullptr);
  EXPECT_NE(pattern(id)->data, nullptr);
  draw();
  EXPECT_EQ(drawn(), expected_picture(im));

  // The last one takes the image and its pattern with it.
  KX_remove_named_frame("", "gauge#1");
  // The last release empties the cache and clears the pattern's data, so the redraw leaves the
  // surface black and drawn() returns nothing.
  EXPECT_EQ(KX_raster_cache_head(), nullptr);
  EXPECT_EQ(pattern(id)->data, nullptr);
  draw();
  EXPECT_TRUE(drawn().empty());
}

// With retention set, removing the only frame leaves the image at the head of the cache and its
// pattern filled, and showing the file again reuses that image.
TEST_F(RasterFrames, RetentionKeepsImagesAndPatterns) {
  ASSERT_TRUE(dir.write("kept.bmp", bmp_test::file_image(bmp_test::rgb_picture(24, 3, 3))));
  auto* frame = static_cast<raster_object*>(show(dir.file("kept")));
  ASSERT_NE(frame, nullptr);
  raster_image* image = frame->raster.image;
  const int32_t id = image->pattern_id;
  KX_set_raster_retention();
  KX_remove_named_frame("", "kept");
  EXPECT_EQ(KX_raster_cache_head(), image);
  EXPECT_NE(pattern(id)->data, nullptr);
  // Shown again, it is the same image.
  frame = static_cast<raster_object*>(show(dir.file("kept")));
  EXPECT_EQ(frame->raster.image, image);
  KX_remove_named_frame("", "kept");
  KX_clear_raster_retention();
  // The count is forced to 1 so that this one explicit release frees the retained image. That
  // leaves the cache empty for TearDown's check.
  image->reference_count = 1;
  KX_release_raster_image(image);
}

// A file that does not exist logs one error and draws the 32 x 32 reserved bitmap in its place.
TEST_F(RasterFrames, MissingPictureShowsTheReservedBitmap) {
  frame_instance* frame = show(dir.file("nowhere"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(errors.text(), "Cannot find the bitmap : nowhere \n");
  draw();
  int width = 0, height = 0;
  drawn(&width, &height);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
}

// With a prototype description, a plain name is looked up in its raster
// table, a host prefix goes with the folders after it, and '\' separates
// folders; all three find the one picture and share it.
TEST_F(RasterFrames, PrototypeTableHostPrefixesAndBackslashesResolveNames) {
  // mkdir must succeed, so the folder is new for this test. Its relative name in the table row
  // works because the test directory is the current directory.
  bmp_test::Image im = bmp_test::indexed_picture(8, 5, 3);
  ASSERT_EQ(mkdir(dir.file("pictures").c_str(), 0755), 0);
  ASSERT_TRUE(dir.write("pictures/dial.bmp", bmp_test::file_image(im)));
  const KX_raster_row rows[] = {{"gauge", "."}, {"dial", "pictures"}};
  KX_proto_desc description{};
  description.raster_count = 2;
  description.rasters = rows;
  KX_register_prototype(&description);

  auto* by_table = static_cast<raster_object*>(show("dial"));
  // Instances 1 and 2 are asked for directly, with a host prefix and with backslashes. Their names
  // in the table are "dial#1" and "dial#2".
  KX_get_frame("", "tower:elsewhere\\dial", 1, RASTER_FRAME);
  KX_get_frame("", "pictures\\dial", 2, RASTER_FRAME);
  auto* by_host = static_cast<raster_object*>(KX_find_in_table(&root->names, "dial#1"));
  auto* by_path = static_cast<raster_object*>(KX_find_in_table(&root->names, "dial#2"));
  EXPECT_EQ(errors.text(), "");
  ASSERT_NE(by_table, nullptr);
  ASSERT_NE(by_host, nullptr);
  ASSERT_NE(by_path, nullptr);
  raster_image* image = by_table->raster.image;
  // All three spellings end on the one cached image, named "pictures/dial", with a count of 3.
  EXPECT_STREQ(image->name, "pictures/dial");
  EXPECT_EQ(by_host->raster.image, image);
  EXPECT_EQ(by_path->raster.image, image);
  EXPECT_EQ(image->reference_count, 3);
  // Only the frame found through the table is left, so the picture drawn is that one alone.
  KX_remove_named_frame("", "dial#1");
  KX_remove_named_frame("", "dial#2");
  draw();
  EXPECT_EQ(drawn(), expected_picture(im));
  KX_remove_named_frame("", "dial");

  // Without a description the name is the path.
  KX_prototype_reset_for_tests();
  errors.clear();
  show("dial");
  EXPECT_EQ(errors.text(), "Cannot find the bitmap : dial \n");
  KX_remove_named_frame("", "dial");
}

TEST_F(RasterFrames, TransparencyLeavesTheFirstPixelsColourOut) {
  // Both variables are set before dc_reset_transparency_mode is called. The reset runs again after
  // they are unset, so the mode follows the variables.
  setenv("KIVO_RASTER_TRANSPARENCY", "1", 1);
  setenv("WINGDI_TRANSPARENCY", "1", 1);
  dc_reset_transparency_mode();
  bmp_test::Image indexed = bmp_test::indexed_picture(8, 4, 2);  // index 0 only at the top left
  bmp_test::Image rgb = bmp_test::rgb_picture(24, 4, 2);
  ASSERT_TRUE(dir.write("keyed8.bmp", bmp_test::file_image(indexed)));
  ASSERT_TRUE(dir.write("keyed24.bmp", bmp_test::file_image(rgb)));
  for (const char* name : {"keyed8", "keyed24"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(show(dir.file(name)), nullptr);
    draw();
    int width = 0, height = 0;
    Picture picture = drawn(&width, &height);
    // The box is still 4 x 2 with the top-left pixel left out, because the rest of row 0 and
    // column 0 are drawn.
    ASSERT_EQ(width, 4);
    ASSERT_EQ(height, 2);
    EXPECT_EQ(picture[0], kBlack);  // the background shows through
    EXPECT_NE(picture[1], kBlack);
    KX_remove_named_frame("", name);
  }
  unsetenv("KIVO_RASTER_TRANSPARENCY");
  unsetenv("WINGDI_TRANSPARENCY");
  dc_reset_transparency_mode();
}

// Runs every RasterFrames step with RGB mode off.
class RasterFramesColourIndex : public RasterFrames {
 protected:
  void SetUp() override {
    rgb_mode = false;
    RasterFrames::SetUp();
  }
};

// The frame is loaded directly with no current gnode. Each of the 16 colours of the 4-bit palette
// becomes a frame colour whose colour-table entry reads back the same red, green and blue and is
// marked allocated. No frame table owns it, so the test frees it.
TEST_F(RasterFramesColourIndex, PaletteColoursJoinTheColourTable) {
  bmp_test::Image im = bmp_test::indexed_picture(4, 3, 2);
  ASSERT_TRUE(dir.write("indexed.bmp", bmp_test::file_image(im)));
  // Loaded outside any CRT: showing a first frame in colour-index mode
  // needs layers this device cannot make.
  KX_set_current_gnode(nullptr);
  raster_object* frame = KX_load_raster_frame(dir.file("indexed").c_str(), 0, KX_RASTER_OPAQUE);
  ASSERT_NE(frame, nullptr);
  ASSERT_EQ(frame->color_count, 16);
  for (int i = 0; i < 16; i++) {
    const Frame_Color& c = frame->colors[i];
    EXPECT_EQ(c.red, im.palette[i].red);
    EXPECT_EQ(c.blue, im.palette[i].blue);
    int16_t r = -1, g = -1, b = -1;
    ASSERT_EQ(KX_get_color(c.color_index, &r, &g, &b), 0);
    EXPECT_EQ(r, im.palette[i].red);
    EXPECT_EQ(g, im.palette[i].green);
    EXPECT_EQ(b, im.palette[i].blue);
    EXPECT_EQ(frame->raster.image->palette[i].allocated, 1);
  }
  KX_free_raster_frame(frame);
}

// ---------------------------------------------------------------------------
// Raster objects compiled into a frame.

struct logo_block {
  frame_instance frame;
  raster_gobject logo;
};

// Entry 1 is red and entry 2 blue; the palette test picks them through color_indices {1, 2}.
Frame_Color logo_colors[3] = {{0, 0, 0, 0, -1}, {255, 0, 0, 0, -1}, {0, 0, 255, 0, -1}};
// These globals are filled again by RasterObjects::SetUp for each test, and the template and frame
// description point at them.
compiled_raster logo_row;
frame_template logo_template;
frame_desc logo_frame_desc;
raster_desc logo_desc;

// Allocates a block when none is given, builds the frame, then the raster object inside it. The
// two end calls match the two creates.
frame_instance* logo_create(frame_instance* block, int32_t kind, int32_t instance) {
  auto* b = reinterpret_cast<logo_block*>(block ? block : KX_alloc_frame_instance(&logo_template));
  KX_frame_create(&b->frame, &logo_frame_desc, instance, kind, 0, nullptr, nullptr);
  KX_raster_create(&b->logo, &logo_desc);
  KX_end_object_gnode();
  KX_end_object_gnode();
  return &b->frame;
}

// What a zlib COMPRESSOR row gives: only the unpacking is used here.
int32_t zlib_unpack(Compressor_Desc*, uint8_t* destination, uint32_t* destination_length, const uint8_t* source,
                    uint32_t source_length) {
  // The destination length is both the room given and the length written back. Any zlib result
  // other than Z_OK, including too little room, returns 0 and leaves the length as it was.
  uLongf length = *destination_length;
  if (uncompress(destination, &length, source, source_length) != Z_OK) return 0;
  *destination_length = static_cast<uint32_t>(length);
  return 1;
}

Compressor_Desc* test_zlib_compressor() {
  // Reset on each call, so every initialisation gets a description with only uncompress set.
  static Compressor_Desc desc;
  desc = Compressor_Desc{};
  desc.uncompress = zlib_unpack;
  return &desc;
}

// One COMPRESSOR row for the ".zlib" extension, ended by an empty row.
Mosk_List compressor_rows[] = {
    {"COMPRESSOR", "Compressor_Zlib", reinterpret_cast<mosk_entry>(test_zlib_compressor), ".zlib",
     "Generic Compressor using ZLib", 1, 0, "compressor", 1, nullptr, 0},
    {},
};

class RasterObjects : public RasterFrames {
 protected:
  static constexpr int32_t w = 6, h = 4;

  // Recomputes every global that a test may have changed. For w = 6 the box runs from -2.5 to 2.5,
  // and for h = 4 from -1.5 to 1.5: spans of w - 1 and h - 1 centred on zero.
  void SetUp() override {
    RasterFrames::SetUp();
    logo_template = test_template("LOGO", sizeof(logo_block), logo_create, logo_colors, 3);
    logo_template.raster_count = 1;
    logo_template.rasters = &logo_row;
    logo_frame_desc = frame_desc{};
    logo_frame_desc.head.name = "LOGO";
    // Only entries 1 and 3 of the box and window are set, to 64; the rest stay zero.
    logo_frame_desc.head.box[1] = logo_frame_desc.head.box[3] = 64;
    logo_frame_desc.tmpl = &logo_template;
    logo_frame_desc.window[1] = logo_frame_desc.window[3] = 64;
    logo_desc = raster_desc{};
    logo_desc.head.name = "logo";
    logo_desc.box[0] = -(w - 1) / 2.0f;
    logo_desc.box[1] = w / 2.0f - 0.5f;
    logo_desc.box[2] = -(h - 1) / 2.0f;
    logo_desc.box[3] = h / 2.0f - 0.5f;
    // Static and ended by null, so the list outlives SetUp.
    static frame_template* const templates[] = {&logo_template, nullptr};
    KX_register_frame_templates(templates);
    // RGBA pixels: a red column at the left, blue elsewhere.
    rgba.clear();
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) rgba.insert(rgba.end(), {uint8_t(x ? 0 : 255), 0, uint8_t(x ? 255 : 0), 255});
    // Compressed into a compressBound-sized buffer, then cut to the real length. logo_row points
    // into packed, so packed must not reallocate while the row is in use.
    packed.assign(compressBound(rgba.size()), 0);
    uLongf length = packed.size();
    ASSERT_EQ(compress2(packed.data(), &length, rgba.data(), rgba.size(), Z_DEFAULT_COMPRESSION), Z_OK);
    packed.resize(length);
    logo_row = compiled_raster{};
    logo_row.width = w;
    logo_row.height = h;
    logo_row.compressed = packed.data();
    logo_row.compressed_size = static_cast<int32_t>(packed.size());
    logo_row.uncompressed_size = static_cast<int32_t>(rgba.size());
    // The test later checks that KX_compressor_id(".zlib") gives this same value.
    logo_row.compressor_id = 177;
    logo_row.transparency_mode = KX_RASTER_OPAQUE;
  }
  // The frame is shown at the CRT's centre.
  void show_logo() {
    KX_get_frame("", "LOGO", 0, FOREGROUND_FRAME);
    auto* frame = static_cast<frame_instance*>(KX_find_in_table(&root->names, "LOGO"));
    ASSERT_NE(frame, nullptr);
    // A foreground frame is shown in the root CRT's fitted window (its
    // margins included) over W - 1 pixel steps, and device points are
    // truncated. The frame's scale makes one image pixel one device pixel,
    // and its position puts the centre a quarter pixel past the middle, so
    // that the corners fall inside pixels, clear of rounding.
    const float* shown = root->foreground_window;
    const float* placed = root->reference_window;
    // unit_x and unit_y are one device pixel in window units.
    const float unit_x = (shown[1] - shown[0]) / (W - 1.0f), unit_y = (shown[3] - shown[2]) / (W - 1.0f);
    KX_set_frame_transform(frame, KX_FRAME_X | KX_FRAME_Y | KX_FRAME_SCALE_X | KX_FRAME_SCALE_Y, 0, unit_x, unit_y,
                           0.5f + 0.25f * unit_x / (placed[1] - placed[0]),
                           0.5f + 0.25f * unit_y / (placed[3] - placed[2]));
  }
  // Column 0 is red and the other five columns blue: 24 pixels, top row first.
  Picture logo_picture() {
    Picture out;
    for (int y = 0; y < h; y++)
      for (int x = 0; x < w; x++) out.push_back(x ? kBlue : kRed);
    return out;
  }

  // Fixture members, so the pointers in logo_row stay valid for the whole test.
  Bytes rgba, packed;
};

TEST_F(RasterObjects, CompressedRasterIsUnpackedThroughTheCompressor) {
  // Registers the zlib row before the frame is shown, since the row is compressed.
  ASSERT_EQ(mosk_initialize(compressor_rows, MOSK_ENUM_STATIC_CFG), 1);
  show_logo();
  draw();
  int width = 0, height = 0;
  EXPECT_EQ(drawn(&width, &height), logo_picture());
  EXPECT_EQ(width, w);
  EXPECT_EQ(height, h);
  // The row's use is given back.
  EXPECT_EQ(compressor_rows[0].use_count, 1);
  EXPECT_EQ(KX_compressor_id(".zlib"), 177);
  EXPECT_EQ(errors.text(), "");

  // Removing the frame deletes the object's pattern, unless retention
  // keeps it.
  auto* block = reinterpret_cast<logo_block*>(KX_find_in_table(&root->names, "LOGO"));
  const int32_t id = block->logo.raster->pattern_id;
  KX_remove_named_frame("", "LOGO");
  EXPECT_EQ(pattern(id)->data, nullptr);
  KX_set_raster_retention();
  show_logo();
  block = reinterpret_cast<logo_block*>(KX_find_in_table(&root->names, "LOGO"));
  const int32_t kept = block->logo.raster->pattern_id;
  KX_remove_named_frame("", "LOGO");
  EXPECT_NE(pattern(kept)->data, nullptr);
  KX_clear_raster_retention();
}

TEST_F(RasterObjects, UncompressedPaletteRasterTakesTheFrameColours) {
  // Pixel values 0 and 1 index this table, giving frame colours 1 (red) and 2 (blue). Both arrays
  // are static so they outlive the test body, and pixels is cleared for each run.
  static const uint16_t indices[2] = {1, 2};  // red, blue
  static Bytes pixels;
  pixels.clear();
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) pixels.push_back(x ? 1 : 0);
  logo_row.palette_count = 2;
  logo_row.color_indices = indices;
  logo_row.pixels = pixels.data();
  logo_row.compressed = nullptr;
  // No COMPRESSOR is needed.
  show_logo();
  draw();
  EXPECT_EQ(drawn(), logo_picture());
  EXPECT_EQ(errors.text(), "");
}

// Packs n bytes as the logo's data.
void pack_logo(Bytes& packed, size_t n) {
  Bytes source(n, 7);
  packed.assign(compressBound(n), 0);
  uLongf length = packed.size();
  compress2(packed.data(), &length, source.data(), n, Z_DEFAULT_COMPRESSION);
  packed.resize(length);
  logo_row.compressed = packed.data();
  logo_row.compressed_size = static_cast<int32_t>(length);
}

using RasterObjectsDeathTest = RasterObjects;

TEST_F(RasterObjectsDeathTest, BadCompressedRastersEndTheRun) {
  // Copies are taken before any case changes the shared row or data.
  const compiled_raster good = logo_row;
  const Bytes good_data = packed;
  const size_t size = static_cast<size_t>(good.uncompressed_size);
  struct Case {
    const char* what;
    std::function<void()> change;
    bool register_compressor;
    const char* message;
  };
  const Case cases[] = {
      {"no compressor", [] {}, false, "No available decompressor to uncompress this raster object"},
      {"another compressor", [] { logo_row.compressor_id = 178; }, true,
       "The decompressor doesn't match with this raster object"},
      {"stated size is not the picture's", [] { logo_row.uncompressed_size += 4; }, true,
       "The decompression failed on this compress raster object"},
      {"unpacks to more than the picture", [&] { pack_logo(packed, size + 4); }, true,
       "The decompression failed"},
      {"unpacks to less than the picture", [&] { pack_logo(packed, size - 4); }, true,
       "The decompression failed"},
      {"not a zlib stream", [&] { packed.assign(packed.size(), 0x55); }, true, "The decompression failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    packed = good_data;
    logo_row = good;
    // Assigning good_data may move packed's buffer, so the pointer is set again after the copy.
    logo_row.compressed = packed.data();
    c.change();
    if (c.register_compressor) {
      ASSERT_EQ(mosk_initialize(compressor_rows, MOSK_ENUM_STATIC_CFG), 1);
    }
    // The child reports on standard error, where the death test reads.
    EXPECT_EXIT((msg_error_hook = msg_print_to_stderr, show_logo()), ::testing::ExitedWithCode(255), c.message);
    // Unregisters the compressor, so the next case starts without one unless it asks for it.
    mosk_terminate(0);
  }
}

}  // namespace
