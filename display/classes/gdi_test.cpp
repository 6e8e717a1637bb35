#include "display/classes/gdi_private.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "display/classes/class_table.h"
#include "display/classes/reference.h"
#include "display/model/frame_instance.h"
#include "display/frames/frames.h"
#include "display/model/class_record.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/plugs/system_plugs.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_channel_test_support.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "display/test_support/gil_pixels_test_support.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/service_test_support.h"
#include "support/util/msg.h"

namespace {

using lines = std::vector<std::string>;

// ---- A driver that notes every call and fails where it is told to ---------

namespace drv {

lines calls;
std::set<std::string> failing;  // callbacks that report failure
const char* error_text = nullptr;  // left in the error callback's text; null: untouched
int16_t fill_color = 1;

std::string current_name() {
  const gobject* o = KX_gdi_current();
  return o && o->name ? o->name : "-";
}

void note(const std::string& what, int32_t user) { calls.push_back(what + " " + std::to_string(user) + " " + current_name()); }

void fail_if(const char* what, int32_t* status) {
  if (failing.count(what)) *status = 1;
}

void open(int32_t user, int32_t* word1, int32_t* word2, int32_t* status) {
  note("open", user);
  *word1 = 5;
  *word2 = 6;
  fail_if("open", status);
}

std::string data_text(const void* data) {
  if (!data) return "null";
  char text[32];
  snprintf(text, sizeof text, "%g", static_cast<double>(*static_cast<const float*>(data)));
  return text;
}

void read(int32_t user, int32_t position, void* data, int32_t* status) {
  note("read@" + std::to_string(position) + "=" + data_text(data), user);
  fail_if("read", status);
}

void write(int32_t user, int32_t position, void* data, int32_t* status) {
  note("write@" + std::to_string(position) + "=" + data_text(data), user);
  if (data) *static_cast<float*>(data) = 42;
  fail_if("write", status);
}

// Fills the whole rectangle it is given, in the coordinates it is given.
void draw(int32_t user, int16_t x1, int16_t x2, int16_t y1, int16_t y2, int32_t* status) {
  note("draw", user);
  KX_set_fill_color(fill_color);
  KX_prim_fill_rect(x1, y1, x2, y2);
  fail_if("draw", status);
}

void close(int32_t user, int32_t* status) {
  note("close", user);
  fail_if("close", status);
}

void atn(int32_t user, int16_t length, const void*, int32_t* status) {
  note("atn/" + std::to_string(length), user);
  fail_if("atn", status);
}

void error(int32_t user, const char** text, int32_t* status) {
  note("error", user);
  if (error_text) *text = error_text;
  fail_if("error", status);
}

template <class Fn>
driv_callback slot(Fn f) {
  return reinterpret_cast<driv_callback>(f);
}

driv_entry row(const char* name, int32_t kind, bool with_error = true) {
  driv_entry r{};
  snprintf(r.name, sizeof r.name, "%s", name);
  r.kind = kind;
  r.open = slot(open);
  r.read = slot(read);
  r.write = slot(write);
  r.draw = slot(draw);
  r.close = slot(close);
  r.atn = slot(atn);
  r.error = with_error ? slot(error) : nullptr;
  return r;
}

// "gdi" a full driver; "quiet" without an error callback; "bare" of kind 2
// with no callbacks at all; "keys" an input driver.
driv_entry rows[] = {row("gdi", KX_DRIVER_GDI), row("quiet", KX_DRIVER_GDI, false), driv_entry{"bare", KX_DRIVER_GDI},
                     row("keys", KX_DRIVER_PER_DEVICE)};
driv_tbl table = {4, rows};

void reset() {
  calls.clear();
  failing.clear();
  error_text = nullptr;
  fill_color = 1;
}

}  // namespace drv

// Messages as one text, each driver message's leading location line
// written "<at>" (the file and line it names are checked once, apart).
std::string joined(const lines& errors) {
  std::string out;
  for (const std::string& e : errors) out += e;
  return std::regex_replace(out, std::regex(R"(display/classes/gdi\.cpp\[[0-9]+\] :)"), "<at>");
}

// ---- A frame of two GDI objects, loaded as any number of instances --------

// Objects "a" and "b", and "c" in a frame embedded through a Reference.
struct gdi_block {
  frame_instance frame;
  Plug_Entry plugs[4];
  gdi_user_object a, b;
  reference_object ref;
  frame_instance inner;
  gdi_user_object c;
};

frame_template gdi_template;
frame_desc gdi_frame_desc;
// The objects' descriptions per instance (0..3): the user argument is
// 10 x instance + 1, 2 or 3, so that the calls say whose they are.
gdi_desc descs[4][3];
const char* drivers[2] = {"gdi", "gdi"};
reference_desc ref_desc;
frame_desc inner_desc;
bool with_embedded = false;  // "c" is built

void describe(gdi_desc& d, const char* name, const char* driver, int32_t user, float x1) {
  d = gdi_desc{};
  d.head = object_head(name, 0, 1000, 0, 1000);
  d.head.device_name = driver;
  d.head.device_minor = user;
  d.x1 = x1, d.x2 = x1 + 200, d.y1 = 100, d.y2 = 400;
}

frame_instance* gdi_create(frame_instance* block, int32_t kind, int32_t instance) {
  auto* b = reinterpret_cast<gdi_block*>(block ? block : KX_alloc_frame_instance(&gdi_template));
  KX_frame_create(&b->frame, &gdi_frame_desc, instance, kind, 4, b->plugs, nullptr);
  const int i = instance >= 0 && instance < 4 ? instance : 0;
  for (int k = 0; k < 2; ++k) {
    describe(descs[i][k], k == 0 ? "a" : "b", drivers[k], 10 * i + k + 1, 100.0f + 400 * k);
    KX_gdi_init(k == 0 ? &b->a : &b->b, &descs[i][k]);
    KX_end_object_gnode();
  }
  ref_desc = reference_desc{};
  ref_desc.head.name = "ref";
  KX_reference_create(&b->ref, &ref_desc);
  inner_desc = frame_desc{};
  inner_desc.head.name = "INNER";
  inner_desc.head.box[1] = inner_desc.head.box[3] = 1000;
  inner_desc.window[1] = inner_desc.window[3] = 1000;
  KX_frame_create(&b->inner, &inner_desc, 0, kind, 0, nullptr, nullptr);
  if (with_embedded) {
    describe(descs[i][2], "c", "gdi", 10 * i + 3, 100);
    KX_gdi_init(&b->c, &descs[i][2]);
    KX_end_object_gnode();
  }
  KX_end_object_gnode();
  KX_finish_reference();
  KX_end_object_gnode();
  return &b->frame;
}

class Gdi : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    drv::reset();
    drivers[0] = drivers[1] = "gdi";
    with_embedded = false;
    KX_driver_table = &drv::table;
    gdi_template = test_template("GDIF", sizeof(gdi_block), gdi_create);
    gdi_frame_desc = frame_desc{};
    gdi_frame_desc.head.name = "GDIF";
    gdi_frame_desc.head.box[1] = gdi_frame_desc.head.box[3] = 1000;
    gdi_frame_desc.tmpl = &gdi_template;
    gdi_frame_desc.window[1] = gdi_frame_desc.window[3] = 1000;
    gdi_frame_desc.fit = 1;
    static frame_template* const templates[] = {&gdi_template, nullptr};
    KX_register_frame_templates(templates);
    KX_set_first_frame_pending();
  }
  void TearDown() override {
    DisplayTest::TearDown();
    KX_gdi_reset_for_tests();
    KX_driver_table = nullptr;
  }
  gdi_block* load(int32_t instance) {
    KX_get_frame_on_crt(root, "", "GDIF", instance, FOREGROUND_FRAME);
    char name[32];
    KX_make_frame_name("GDIF", instance, name, sizeof name);
    return reinterpret_cast<gdi_block*>(KX_find_in_table(&root->names, name));
  }
  void remove(int32_t instance) {
    char name[32];
    KX_make_frame_name("GDIF", instance, name, sizeof name);
    KX_remove_frame_from_crt(root, "", name);
  }
  static lines taken() {
    lines out;
    out.swap(drv::calls);
    return out;
  }
  // An inert object's frame drawn and removed: its driver hears nothing of
  // it and nothing is reported.
  void expect_inert_to_removal() {
    redraw(root);
    remove(0);
    EXPECT_EQ(taken(), lines{});
    EXPECT_EQ(take_errors(), lines{});
  }
  static std::vector<int32_t> listed_users() {
    std::vector<int32_t> out;
    for (const gdi_list_node* n = KX_gdi_list(); n; n = n->next) out.push_back(n->desc->head.device_minor);
    return out;
  }
};

TEST_F(Gdi, TheClassIsListedUnderItsCodeWithOneReceivePlugAndNoPointerInput) {
  const class_record* cls = KX_find_class(KX_CLASS_GDI);
  ASSERT_EQ(cls, &KX_gdi_class);
  EXPECT_STREQ(cls->class_name, "GDI");
  ASSERT_EQ(cls->plug_count, 1);
  EXPECT_EQ(cls->plug_directions[0], 1);
  EXPECT_FALSE(cls->pointer_input.defined);
}

TEST_F(Gdi, DriverRowsAreFoundByNameAndKind) {
  struct {
    const char* name;
    int32_t index, kind;
  } cases[] = {{"gdi", 0, KX_DRIVER_GDI}, {"keys", 3, KX_DRIVER_PER_DEVICE}, {"none", -1, -1}, {nullptr, -1, -1}, {"", -1, -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(KX_driver_index(c.name), c.index) << (c.name ? c.name : "null");
    EXPECT_EQ(KX_driver_kind(c.name), c.kind) << (c.name ? c.name : "null");
  }
  KX_driver_table = nullptr;
  EXPECT_EQ(KX_driver_kind("gdi"), -1) << "no table is an empty one";
}

// Open with the object, read and write on the system plugs, draw when
// pending, close with the frame: each with the object as the current one
// and the description's user argument.
TEST_F(Gdi, TheDriverIsCalledInItsLifeOrder) {
  gdi_block* f = load(0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(taken(), (lines{"open 1 a", "open 2 b"}));
  EXPECT_EQ(KX_gdi_current(), nullptr);
  EXPECT_EQ(listed_users(), (std::vector<int32_t>{1, 2}));

  // Nothing is drawn until the driver has something to show.
  redraw(root);
  EXPECT_EQ(taken(), lines{});

  // Receive entries: a class plug, a not-connected object plug, then one
  // bound to the probe's value at position 3. Send entries: one bound.
  probe_channel in("In"), out("Out");
  in.write(2.5f);
  Plug_Entry value = in.entry(0), loose{}, bound = in.entry(KX_PLUG_OBJECT_RECEIVE);
  loose.plug = KX_PLUG_OBJECT_RECEIVE;
  value.next = &loose;
  loose.next = &bound;
  Plug_Entry sent = out.entry(KX_PLUG_SEND);
  Plug_Record plugs{};
  plugs.receive_entries = &value;
  plugs.send_entries = &sent;
  plugs.last_receive_iteration = -1;
  f->a.plugs = &plugs;
  KX_receive_system_plugs(&f->a);
  EXPECT_EQ(taken(), (lines{"read@2=null 1 a", "read@3=2.5 1 a", "write@1=0 1 a"}));
  float written = 0;
  memcpy(&written, probe_of(out.record()).data, sizeof written);
  EXPECT_EQ(written, 42) << "the driver writes the member in place";
  f->a.plugs = nullptr;

  redraw(root);
  lines drawn = taken();
  ASSERT_EQ(drawn.size(), 1u);
  EXPECT_EQ(drawn[0], "draw 1 a");
  redraw(root);
  EXPECT_EQ(taken(), lines{}) << "drawn once per pending state";
  KX_gdi_receive_plugs(&f->b);
  redraw(root);
  EXPECT_EQ(taken(), lines{"draw 2 b"});

  remove(0);
  EXPECT_EQ(taken(), (lines{"close 1 a", "close 2 b"}));
  EXPECT_EQ(KX_gdi_list(), nullptr);
  EXPECT_EQ(take_errors(), lines{});
}

// Each failing callback: its message with the driver's name, then the
// error callback's text on a line of its own.
TEST_F(Gdi, AFailingCallbackIsReportedWithTheDriversOwnText) {
  gdi_block* f = load(0);
  take_errors();
  taken();
  drv::error_text = "disk on fire";
  probe_channel ch;
  Plug_Entry in = ch.entry(KX_PLUG_OBJECT_RECEIVE), out = ch.entry(KX_PLUG_SEND);
  Plug_Record plugs{};
  plugs.receive_entries = &in;
  plugs.send_entries = &out;
  f->a.plugs = &plugs;
  struct {
    const char* callback;
    std::function<void()> run;
    const char* message;
  } cases[] = {
      {"read", [&] { KX_gdi_io(&f->a); }, "<at>[gdi] Read failed\ndisk on fire\n"},
      {"write", [&] { KX_gdi_io(&f->a); }, "<at>[gdi] Write failed\ndisk on fire\n"},
      {"draw", [&] { KX_gdi_receive_plugs(&f->a); redraw(root); }, "<at>[gdi] Draw failed\ndisk on fire\n"},
  };
  for (const auto& c : cases) {
    drv::failing = {c.callback};
    c.run();
    EXPECT_EQ(joined(take_errors()), c.message) << c.callback;
    // The driver explains right after its failure, its object current.
    lines calls = taken();
    size_t failed = 0;
    while (failed < calls.size() && calls[failed].rfind(c.callback, 0) != 0) ++failed;
    ASSERT_LT(failed + 1, calls.size()) << c.callback;
    EXPECT_EQ(calls[failed + 1], "error 1 a") << c.callback;
  }
  f->a.plugs = nullptr;
  drv::failing = {"close"};
  remove(0);
  EXPECT_EQ(joined(take_errors()), "<at>[gdi] Close failed\ndisk on fire\n<at>[gdi] Close failed\ndisk on fire\n");
  EXPECT_EQ(taken(), (lines{"close 1 a", "error 1 a", "close 2 b", "error 2 b"}));
}

TEST_F(Gdi, TheErrorTextIsTheDefaultOneOrWhyThereIsNone) {
  struct {
    const char* driver;
    std::set<std::string> failing;
    const char* messages;
  } cases[] = {
      {"gdi", {"close"}, "<at>[gdi] Close failed\nGDI Error\n"},
      {"gdi", {"close", "error"}, "<at>[gdi] Close failed\n<at>[gdi] Error failed\n"},
      {"quiet", {"close"}, "<at>[quiet] Close failed\n"},
  };
  for (const auto& c : cases) {
    drivers[0] = c.driver;
    drivers[1] = "bare";
    load(0);
    take_errors();
    drv::failing = c.failing;
    remove(0);
    EXPECT_EQ(joined(take_errors()), c.messages) << c.driver;
    drv::failing.clear();
  }
}

TEST_F(Gdi, TheLocationLineNamesTheReportingSourceAndLine) {
  drivers[0] = "nothere";
  load(0);
  lines errors = take_errors();
  ASSERT_GE(errors.size(), 2u);
  EXPECT_TRUE(std::regex_match(errors[0], std::regex(R"(display/classes/gdi\.cpp\[[1-9][0-9]*\] :)"))) << errors[0];
}

// A driver that does not open is never called again, though its object
// stays listed.
TEST_F(Gdi, AFailedOpenLeavesAnInertObject) {
  drv::failing = {"open"};
  drv::error_text = "no device";
  gdi_block* f = load(0);
  EXPECT_EQ(joined(take_errors()), "<at>[gdi] Open failed\nno device\n<at>[gdi] Open failed\nno device\n");
  EXPECT_EQ(taken(), (lines{"open 1 a", "error 1 a", "open 2 b", "error 2 b"}));
  EXPECT_EQ(listed_users(), (std::vector<int32_t>{1, 2}));
  drv::failing.clear();
  probe_channel ch;
  Plug_Entry in = ch.entry(KX_PLUG_OBJECT_RECEIVE);
  Plug_Record plugs{};
  plugs.receive_entries = &in;
  f->a.plugs = &plugs;
  KX_receive_system_plugs(&f->a);
  f->a.plugs = nullptr;
  KX_gdi_receive_plugs(&f->b);
  expect_inert_to_removal();
}

TEST_F(Gdi, ObjectsWithoutAUsableDriverStayInertAndUnlisted) {
  struct {
    const char* driver;
    const char* messages;
  } cases[] = {
      {nullptr, "<at>Cannot init GDI object: incorrect driver type\n"},
      {"", "<at>Cannot init GDI object: incorrect driver type\n"},
      {"nothere", "<at>GDI driver [nothere] not in driver table\n<at>Cannot init GDI object: incorrect driver type\n"},
      {"keys", "<at>GDI driver [keys] not in driver table\n<at>Cannot init GDI object: incorrect driver type\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver ? c.driver : "null");
    drivers[0] = c.driver;
    drivers[1] = "bare";
    gdi_block* f = load(0);
    EXPECT_EQ(joined(take_errors()), c.messages);
    EXPECT_EQ(listed_users(), (std::vector<int32_t>{2})) << "only the object whose driver was found";
    KX_gdi_io(&f->a);
    KX_gdi_receive_plugs(&f->a);
    expect_inert_to_removal();
  }
}

// The objects of a frame embedded through a Reference live in the outer
// frame's memory: they are closed with it.
TEST_F(Gdi, RemovingAFrameClosesOnlyTheObjectsOfThatFrame) {
  with_embedded = true;
  load(0);
  load(2);
  load(3);
  taken();
  EXPECT_EQ(listed_users(), (std::vector<int32_t>{1, 2, 3, 21, 22, 23, 31, 32, 33}));
  remove(2);
  EXPECT_EQ(taken(), (lines{"close 21 a", "close 22 b", "close 23 c"}));
  EXPECT_EQ(listed_users(), (std::vector<int32_t>{1, 2, 3, 31, 32, 33})) << "the others stay in order";
  remove(2);
  EXPECT_EQ(taken(), lines{}) << "a frame that is not there closes nothing";
  // The exit handler's slot closes what is left and empties the list.
  display_classes_install();
  ASSERT_NE(kx_gdi_objects, nullptr);
  kx_gdi_objects->KX_gdi_close(nullptr, 1);
  kx_gdi_objects = nullptr;
  kx_device_input = nullptr;
  EXPECT_EQ(taken(), (lines{"close 1 a", "close 2 b", "close 3 c", "close 31 a", "close 32 b", "close 33 c"}));
  EXPECT_EQ(KX_gdi_list(), nullptr);
  // The frames still shown were closed already: their removal calls nothing.
  remove(0);
  remove(3);
  EXPECT_EQ(taken(), lines{});
}

// A driver's closing may remove frames itself (and so close other objects):
// every object is still closed once.
int32_t removing_user = 0;
crt_record* removing_on = nullptr;
void close_removing_frame_3(int32_t user, int32_t*) {
  drv::note("close", user);
  if (user == removing_user && removing_on) KX_remove_frame_from_crt(removing_on, "", "GDIF#3");
}

TEST_F(Gdi, ACloseCallbackThatRemovesAnotherFrameClosesEachObjectOnce) {
  driv_entry saved = drv::rows[0];
  drv::rows[0].close = drv::slot(close_removing_frame_3);
  removing_user = 2;
  removing_on = root;
  load(0);
  load(3);
  taken();
  remove(0);
  EXPECT_EQ(taken(), (lines{"close 1 a", "close 2 b", "close 31 a", "close 32 b"}));
  EXPECT_EQ(KX_gdi_list(), nullptr);
  drv::rows[0] = saved;
  removing_on = nullptr;
}

// The exit handler and the plug layer reach every GDI object through the
// display's records.
TEST_F(Gdi, TheExitHandlerAndThePlugsReachTheObjectsThroughTheRecords) {
  display_classes_install();
  ASSERT_NE(kx_gdi_objects, nullptr);
  EXPECT_EQ(kx_gdi_objects->KX_gdi_close, KX_gdi_close);
  kx_gdi_objects = nullptr;
  kx_device_input = nullptr;
  ASSERT_NE(kx_plug_links, nullptr);
  EXPECT_EQ(kx_plug_links->gdi_receive, KX_gdi_io);
}

// A colour a driver defines, from inside a callback or outside any, sets
// its row of the colour table.
int16_t defined_index = 0;
void draw_defining(int32_t user, int16_t, int16_t, int16_t, int16_t, int32_t*) {
  drv::note("draw", user);
  KX_gdi_def_color(defined_index, 10, 20, 30);
}

TEST_F(Gdi, DefiningAColourFromACallbackSetsTheColourTableRow) {
  driv_entry saved = drv::rows[0];
  drv::rows[0].draw = drv::slot(draw_defining);
  gdi_block* f = load(0);
  defined_index = 9;
  KX_gdi_receive_plugs(&f->a);
  redraw(root);
  int16_t r = 0, g = 0, b = 0;
  ASSERT_EQ(KX_get_color(9, &r, &g, &b), 0);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30}));
  EXPECT_EQ(KX_gdi_def_color(10, 1, 2, 3), 0);
  ASSERT_EQ(KX_get_color(10, &r, &g, &b), 0);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{1, 2, 3}));
  drv::rows[0] = saved;
}

// In colour-index mode a colour a driver defines is checked against its
// object's frame from inside a callback, and joins the animation colours
// outside any callback: the listing of the colours in use shows which.
void error_defining(int32_t user, const char**, int32_t*) {
  drv::note("error", user);
  KX_gdi_def_color(defined_index, 10, 20, 30);
}

TEST_F(Gdi, InColourIndexModeOnlyAColourDefinedOutsideACallbackIsAnAnimationColour) {
  KX_gil_reset_for_tests();
  kxgl_set_setting(KXGL_KEY_RGB_MODE, 0);
  KX_init_gil_tables();
  KX_init_device_attributes();
  KX_set_default_layers(0, 1, 2);
  ASSERT_EQ(KX_is_rgb_mode(), 0);
  driv_entry saved = drv::rows[0];
  drv::rows[0].error = drv::slot(error_defining);
  gdi_block* f = load(0);
  defined_index = 13;
  KX_gdi_error_protocol(&f->a);
  EXPECT_EQ(KX_gdi_def_color(12, 1, 2, 3), 0);
  drv::rows[0] = saved;
  int16_t r = 0, g = 0, b = 0;
  ASSERT_EQ(KX_get_color(13, &r, &g, &b), 0);
  EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{10, 20, 30}));
  captured_traces.clear();
  KX_dump_colors(0);
  std::string listing;
  for (const std::string& t : captured_traces) listing += t;
  EXPECT_NE(listing.find("  12  (  1,   2,   3)\n"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("  13  ( 10,  20,  30)"), std::string::npos) << listing;
  kxgl_set_setting(KXGL_KEY_RGB_MODE, 1);
}

// ---- Pixels: the driver's fill on the WinGDI back-end -----------------------

constexpr int kSize = 200;
constexpr int16_t kDriverColor = 1, kStaticColor = 3;
gdi_desc pixel_desc;

// A square drawn after the GDI object, to show the view is the frame's again.
void draw_after(gnode*) {
  KX_set_fill_color(kStaticColor);
  KX_prim_fill_rect(20, 20, 40, 40);
}

class GdiPixels : public GilPixelsTest {
 protected:
  void SetUp() override {
    GilPixelsTest::SetUp();
    ASSERT_TRUE(open_instr(kSize, {{kDriverColor, 255, 0, 0}, {kStaticColor, 0, 0, 255}}));
    drv::reset();
    drv::fill_color = kDriverColor;
    KX_driver_table = &drv::table;
  }
  void TearDown() override {
    if (KX_root_crt) KX_free_root_crt(KX_root_crt);
    KX_gdi_reset_for_tests();
    KX_driver_table = nullptr;
    GilPixelsTest::TearDown();
  }
  gdi_user_object* load(float x1, float x2, float y1, float y2, const node_transform* transform = nullptr) {
    pixel_desc = gdi_desc{};
    pixel_desc.head.name = "gdi";
    pixel_desc.head.device_name = "gdi";
    pixel_desc.head.box[1] = pixel_desc.head.box[3] = kSize;
    pixel_desc.head.transform = const_cast<node_transform*>(transform);
    pixel_desc.x1 = x1, pixel_desc.x2 = x2, pixel_desc.y1 = y1, pixel_desc.y2 = y2;
    load_instr([&] {
      KX_gdi_init(&object, &pixel_desc);
      KX_end_object_gnode();
      add_static(1, draw_after);
    });
    return &object;
  }
  // The smallest rectangle holding every pixel of the colour (x1, x2, y1,
  // y2, bottom-up); all -1 when there is none.
  std::vector<int> extent(gdi_color c) {
    std::vector<int> box{-1, -1, -1, -1};
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        if (at(x, y) != c) continue;
        if (box[0] < 0 || x < box[0]) box[0] = x;
        if (x > box[1]) box[1] = x;
        if (box[2] < 0 || y < box[2]) box[2] = y;
        if (y > box[3]) box[3] = y;
      }
    }
    return box;
  }
  int count(gdi_color c) { return dc_test::count(back(), c); }
  gdi_user_object object{};
};

TEST_F(GdiPixels, TheDriversFillLiesExactlyOnTheObjectsRectangle) {
  struct {
    float x1, x2, y1, y2;
  } boxes[] = {{50, 150, 60, 120}, {10, 30, 150, 190}, {100, 101, 100, 180}};
  for (const auto& b : boxes) {
    gdi_user_object* o = load(b.x1, b.x2, b.y1, b.y2);
    redraw(root);
    EXPECT_EQ(count(kRed), 0) << "nothing pending yet";
    const std::vector<int> after = extent(kBlue);
    KX_gdi_receive_plugs(o);
    redraw(root);
    const std::vector<int> expected{o->x1, o->x2, o->y1, o->y2};
    EXPECT_EQ(extent(kRed), expected) << b.x1 << " " << b.x2 << " " << b.y1 << " " << b.y2;
    EXPECT_EQ(count(kRed), (o->x2 - o->x1 + 1) * (o->y2 - o->y1 + 1)) << "the whole rectangle, solid";
    EXPECT_EQ(extent(kBlue), after) << "what follows is drawn in the frame's view";
    KX_remove_frame_from_crt(root, "", "INSTR");
    redraw(root);
  }
}

TEST_F(GdiPixels, AMovedObjectsDriverDrawsWhereTheObjectIs) {
  static const node_transform moved = {30, 40, 1, 1, 0, KX_TRANSFORM_TRANSLATE};
  gdi_user_object* o = load(10, 60, 10, 50, &moved);
  KX_gdi_receive_plugs(o);
  redraw(root);
  EXPECT_EQ(o->x1, 40);
  EXPECT_EQ(o->y1, 50);
  EXPECT_EQ(extent(kRed), (std::vector<int>{o->x1, o->x2, o->y1, o->y2}));
}

// A box of no width is one pixel column to the driver: nothing infinite is
// drawn, and the pending state is spent.
TEST_F(GdiPixels, ABoxWithoutWidthIsOnePixelColumn) {
  gdi_user_object* o = load(80, 80, 10, 50);
  KX_gdi_receive_plugs(o);
  redraw(root);
  EXPECT_EQ(drv::calls, (lines{"open 0 gdi", "draw 0 gdi"}));
  ASSERT_EQ(o->x1, o->x2);
  // A fill of no width covers nothing on this back-end; nothing else may.
  const std::vector<int> red = extent(kRed);
  EXPECT_TRUE(red[0] < 0 || (red[0] == o->x1 && red[1] == o->x1)) << red[0] << ".." << red[1];
  EXPECT_EQ(o->pending, 0);
}

TEST_F(GdiPixels, BoxesFarOffTheWindowAreHeldWithin16Bits) {
  gdi_user_object* o = load(-1e30f, 1e30f, std::numeric_limits<float>::quiet_NaN(), 50);
  KX_gdi_receive_plugs(o);
  redraw(root);
  EXPECT_EQ(o->x1, INT16_MIN);
  EXPECT_EQ(o->x2, INT16_MAX);
}

}  // namespace
