/*
 * Builds frames CLASSES and BLIP by hand, the way generated constructors do. A set of descriptions
 * is made once at static initialisation and read in place by each object's init call. Between
 * those calls, the gnode begin and end calls nest each object's moving and state parts.
 * classes_register must run before a load, because it registers the templates and makes the
 * channels the receive plugs bind to. classes_unregister undoes what the classes installed. Loads
 * go through the frame loader by name, and find_classes and load_blip find the instances again in
 * the CRTs' name tables.
 */
#include "display/test_support/classes_frame_test_support.h"

#include <cstdlib>
#include <memory>

#include "display/classes/field/field_edit.h"
#include "display/classes/instrument.h"
#include "display/frames/crt.h"
#include "display/frames/frames.h"
#include "display/input/pointer_input.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/test_support/instrument_panel_test_support.h"
#include "display/test_support/probe_panel_test_support.h"
#include "display/test_support/test_panel_test_support.h"
#include "graphics/gil/gil.h"

namespace {

// Colour rows: red, green, blue, layer flags, run-time index.
Frame_Color classes_colors[kClassesColorRows] = {
    {255, 255, 0, 2, 20},  // sweep: yellow
    {0, 0, 96, 2, 21},  // mask: dark blue
    {255, 0, 0, 2, 22},  // levels: red, green, blue
    {0, 255, 0, 2, 23},
    {0, 0, 255, 2, 24},
    {0, 255, 255, 2, 25},  // menu rectangle: cyan
    {255, 0, 255, 2, 26},  // menu highlight: magenta
    {128, 128, 128, 2, 27},  // menu contents: grey
    {255, 128, 0, 2, 28},  // bar: orange
    {128, 0, 255, 2, 29},  // rotor: violet
    {0, 128, 0, 2, 30},  // locator: dark green
    {255, 255, 255, 2, 31},  // cursor selected: white
    {128, 64, 0, 2, 32},  // cursor deselected: brown
};
// BLIP's one row takes the fixed index kBlipColor, which draw_blip passes directly instead of
// looking it up.
Frame_Color blip_colors[1] = {{200, 200, 200, 2, kBlipColor}};

// Plug types of the probe layer's members.
constexpr int32_t kF32 = 3, kF64 = 4;

// Input areas: rectangles x1, y1, x2, y2 and circles x, y, radius.
const input_area press_areas[] = {{KX_AREA_RECTANGLE, {250, 250, 350, 350}}, {KX_AREA_END, {}}};
// Matches the locator's limits, 250..450 x -100..50, so a press anywhere the locator is sensitive
// lies within its range.
const input_area loc_areas[] = {{KX_AREA_RECTANGLE, {250, -100, 450, 50}}, {KX_AREA_END, {}}};
// Each area equals the item of the same position in menu_rects. Item k, counting from 1, spans x
// from -450 + 100(k-1) to that plus 100.
const input_area menu_areas[] = {{KX_AREA_RECTANGLE, {-450, -400, -350, -300}},
                                 {KX_AREA_RECTANGLE, {-350, -400, -250, -300}},
                                 {KX_AREA_RECTANGLE, {-250, -400, -150, -300}},
                                 {KX_AREA_END, {}}};
// Centred on the rotor's centre (350, -350) with radius 120. The bounding square, 230..470 x
// -470..-230, is exactly the rotor's head.
const input_area rot_areas[] = {{KX_AREA_CIRCLE, {350, -350, 120, 0}}, {KX_AREA_END, {}}};

// The descriptions, read in place.
struct classes_descriptions {
  // One description per object, plus one frame_desc for each frame. The radar has two: its CRT
  // part and its PPI part.
  frame_desc CLASSES;
  crt_desc radar;
  ppi_descriptor radar_ppi;
  tf_desc notes;
  bslite_desc press;
  locator_desc loc;
  menu_desc menu;
  rotor_desc rot;
  barchart_desc bar;
  cursor_desc pointer;
  frame_desc BLIP;
};

const char* const press_names[] = {"OFF", "ON"};
const char* const menu_codes[] = {"ALT", "HDG", "NAV"};
const int32_t menu_styles[] = {KX_MENU_RECTANGLE, KX_MENU_RECTANGLE, KX_MENU_RECTANGLE};
const menu_item_rect menu_rects[] = {{-450, -400, -350, -300, kMenuRectRow, -1},
                                     {-350, -400, -250, -300, kMenuRectRow, -1},
                                     {-250, -400, -150, -300, kMenuRectRow, -1}};
// Angles are in tenths of a degree, so 900 is W at 90 degrees, 1800 is S and 2700 is E.
const rotor_position rot_positions[] = {{1, "N", 0}, {2, "W", 900}, {3, "S", 1800}, {4, "E", 2700}};
// The locator's part starts at its origin, (350, -25), which is value (0, 0).
const node_transform loc_start = {350, -25, 1, 1, 0, KX_TRANSFORM_TRANSLATE};
// Translates the bar's moving part to x = -450, its base point. draw_bar's 0..100 therefore lands
// on -450..-350.
const node_transform bar_start = {-450, 0, 1, 1, 0, KX_TRANSFORM_TRANSLATE};

// Fills every description once. desc below keeps the result for the whole program, so the pointers
// the objects keep into it never dangle.
classes_descriptions describe() {
  classes_descriptions d{};
  d.CLASSES.head = object_head("CLASSES", -500, 500, -500, 500);
  d.CLASSES.tmpl = &classes_template;
  d.CLASSES.window[0] = d.CLASSES.window[2] = -500;
  d.CLASSES.window[1] = d.CLASSES.window[3] = 500;
  d.CLASSES.fit = 1;

  d.radar.head = object_head("radar", -200, 200, -200, 200);
  d.radar.design[0] = d.radar.design[2] = -200;
  d.radar.design[1] = d.radar.design[3] = 200;
  // A range of 400 over a design box 400 wide gives one world unit per frame unit.
  d.radar.range_x = d.radar.range_y = 400;
  d.radar.world_units = 1;
  d.radar.unit_name = "";
  d.radar.unit_factor = 1.0f;
  ppi_descriptor& p = d.radar_ppi;
  p.sweep_type = KX_PPI_ROTATING;
  p.direction = 1;
  p.sweep_length = 150;
  p.sweep_color = kSweepRow;
  p.sweep_linestyle = -1;
  p.mask = 1;
  p.mask_color = kMaskRow;
  // 0.25 turns a second. classes_register writes the same value to the Sweep channel, which the
  // PPI's plug 0 reads.
  p.sweep_rate = 0.25f;
  // Two level steps a second, one every half second, over the three levels below.
  p.decay_rate = 2;
  p.level_count = 3;
  p.level_colors[0] = kLevel0Row;
  p.level_colors[1] = kLevel1Row;
  p.level_colors[2] = kLevel2Row;

  d.notes.head = object_head("notes", -480, -220, 380, 480);
  d.notes.f.box[0] = -480, d.notes.f.box[1] = -220, d.notes.f.box[2] = 380, d.notes.f.box[3] = 480;
  d.notes.f.editable = 1;
  d.notes.f.multi_line = 1;
  d.notes.f.font_row = -1;
  d.notes.text = "radar";
  d.notes.length = 6;
  d.notes.max_length = 100;

  // 2 is the state count, matching press_states, the two names and add_states(2) in
  // classes_create.
  d.press = bslite_desc{object_head("press", 250, 350, 250, 350, press_areas), 2, 1, press_names, nullptr};

  locator_desc& l = d.loc;
  l.head = object_head("loc", 250, 450, -100, 50, loc_areas);
  l.transform = &loc_start;
  l.down_event = l.drag_event = l.release_event = 1;
  l.value_mode = KX_LOCATOR_ABSOLUTE_POINTER;
  l.motion_mode = KX_LOCATOR_JUMPS;
  l.limit_x1 = 250, l.limit_x2 = 450, l.limit_y1 = -100, l.limit_y2 = 50;
  // Example: a pointer at (450, 50) gives value (100, 75). Ranges of 200 x 150 span the limits
  // from one edge to the other.
  l.origin_x = 350, l.origin_y = -25;
  l.range_x = 200, l.range_y = 150;

  menu_desc& m = d.menu;
  m.head = object_head("menu", -450, -150, -400, -300, menu_areas);
  m.highlight_events = m.select_events = 1;
  m.highlight_color = kMenuHighlightRow;
  m.item_count = 3;
  m.item_codes = menu_codes;
  m.item_styles = menu_styles;
  m.item_rects = menu_rects;

  rotor_desc& r = d.rot;
  r.head = object_head("rot", 230, 470, -470, -230, rot_areas);
  r.centre_x = 350, r.centre_y = -350;
  r.position_count = 4;
  r.initial_position = 1;
  r.positions = rot_positions;

  barchart_desc& b = d.bar;
  b.head = object_head("bar", -450, -50, -480, -430);
  b.transform = &bar_start;
  b.extent_start = -450, b.extent_end = -50;
  b.base_point = -450;
  b.part_start = 0, b.part_end = 100;
  b.range_first = 0, b.range_second = 100;

  cursor_desc& c = d.pointer;
  c.head = object_head("pointer", -500, 500, -500, 500);
  c.window_x1 = c.window_y1 = -500;
  c.window_x2 = c.window_y2 = 500;
  c.input_owner = 0;
  c.trigger_mode = KX_CURSOR_RISING_EDGE;
  // Two representations, matching pointer_reps and the two state nodes classes_create builds
  // inside the cursor's moving part.
  c.representation_count = 2;

  // An icon's window is shown over the whole view: one of the world's size
  // shows its units as world units.
  d.BLIP.head = object_head("BLIP", -200, 200, -200, 200);
  d.BLIP.tmpl = &blip_template;
  d.BLIP.window[0] = d.BLIP.window[2] = -200;
  d.BLIP.window[1] = d.BLIP.window[3] = 200;
  return d;
}

// Built during static initialisation, before any test runs, and never written again.
const classes_descriptions desc = describe();

// Kept outside the frame so classes_register can replace the channels between tests. Replacing the
// pointer destroys the previous set.
std::unique_ptr<classes_channels> channels;

// Sets the fill colour and then fills the rectangle in the coordinates of the node currently being
// drawn.
void fill(int16_t color, float x1, float y1, float x2, float y2) {
  KX_set_fill_color(color);
  KX_prim_fill_rect(x1, y1, x2, y2);
}

// The static drawing routines, one per static node.
void draw_blip(gnode*) { fill(kBlipColor, -8, -8, 8, 8); }
void draw_loc_part(gnode*) { fill(classes_color(kLocatorRow), -10, -10, 10, 10); }
void draw_rot_pointer(gnode*) { fill(classes_color(kRotorRow), 0, -6, 80, 6); }
void draw_bar(gnode*) { fill(classes_color(kBarRow), 0, -480, 100, -430); }
// Squares of 30 centred on (x, -350), the middle of each menu area. -400, -300 and -200 are the x
// centres of the three areas.
void draw_menu_item(float x) { fill(classes_color(kMenuContentsRow), x - 15, -365, x + 15, -335); }
void draw_menu_item_1(gnode*) { draw_menu_item(-400); }
void draw_menu_item_2(gnode*) { draw_menu_item(-300); }
void draw_menu_item_3(gnode*) { draw_menu_item(-200); }
void draw_pointer_selected(gnode*) { fill(classes_color(kCursorSelectedRow), -12, -12, 12, 12); }
void draw_pointer_idle(gnode*) { fill(classes_color(kCursorIdleRow), -6, -6, 6, 6); }

void bind_receive(gobject* o, int32_t plug, probe_channel& channel) {
  KX_connect_plug(o, plug, kF32, 1, channel.record(), 0, 1.0f, 0.0f);
}

// Send plug n of the object into the element of "Sent" that logs as base + n.
void bind_send(gobject* o, int32_t plug, int32_t base) {
  // Elements of Sent are 8 bytes each, and the offset first skips KX_SYSTEM_PLUG_COUNT elements.
  // Example: menu plug 1 with base 10 writes element 11 + KX_SYSTEM_PLUG_COUNT and logs as
  // send:11.
  KX_connect_plug(o, plug, kF64, 1, probe_sent_channel(), (base + plug + KX_SYSTEM_PLUG_COUNT) * 8, 1.0f, 0.0f);
}

// A null block means the loader wants a fresh one of the template's size. Objects are made in the
// block's order, and each is closed by KX_end_object_gnode before the next begins.
frame_instance* classes_create(frame_instance* block, int32_t kind, int32_t instance) {
  if (!block) block = KX_alloc_frame_instance(&classes_template);
  auto* b = reinterpret_cast<classes_block*>(block);
  // Makes the channels if classes_register has not, so bind_receive never reaches through a null
  // pointer.
  classes_inputs();
  KX_frame_create(&b->frame, &desc.CLASSES, instance, kind, kClassesPlugs, b->plugs, b->statics);

  b->radar.cls = &KX_ppi_class;
  KX_crt_init(&b->radar, &desc.radar);
  KX_ppi_init(&b->radar, &desc.radar_ppi);
  // Plug 0 reads the sweep rate from the Sweep channel.
  bind_receive(&b->radar, 0, channels->sweep);
  KX_end_object_gnode();

  KX_tf_init(&b->notes, &desc.notes);
  KX_end_object_gnode();

  KX_button_create(&b->press, &desc.press, b->press_states);
  add_states(2);
  // Plug 0 with base 25 logs as send:25.
  bind_send(&b->press, 0, kPressSent);
  KX_end_object_gnode();

  KX_locator_init(&b->loc, &desc.loc);
  // Plugs 0 to 2 log as send:0 to send:2.
  for (int32_t plug = 0; plug <= 2; ++plug) bind_send(&b->loc, plug, kLocatorSent);
  // The part is a static node inside the moving node, so loc_start's translation moves it.
  KX_begin_moving_gnode();
  KX_init_static_gnode(0, draw_loc_part, 1);
  KX_end_moving_gnode();
  KX_end_object_gnode();

  KX_menu_init(&b->menu, &desc.menu, b->menu_items, b->menu_flags);
  const gnode_draw_fn items[] = {draw_menu_item_1, draw_menu_item_2, draw_menu_item_3};
  // Menu state k holds static node k, which draws item k's contents. Static node 0 is the
  // locator's part, so the menu uses 1 to 3.
  for (int32_t k = 1; k <= 3; ++k) {
    KX_begin_state_gnode(k, nullptr);
    KX_init_static_gnode(k, items[k - 1], 1);
    KX_end_state_gnode();
  }
  // Plugs 0 and 1 log as send:10 and send:11.
  for (int32_t plug = 0; plug <= 1; ++plug) bind_send(&b->menu, plug, kMenuSent);
  KX_end_object_gnode();

  KX_rotor_init(&b->rot, &desc.rot);
  KX_rotor_init_moving_part(&b->rot, &desc.rot);
  // Plug 0 logs as send:20.
  bind_send(&b->rot, 0, kRotorSent);
  KX_begin_moving_gnode();
  KX_init_static_gnode(4, draw_rot_pointer, 1);
  KX_end_moving_gnode();
  KX_end_object_gnode();

  KX_barchart_init(&b->bar, &desc.bar);
  KX_barchart_init_scale(&b->bar, &desc.bar);
  // Plug 0 reads the bar's value from BarValue.
  bind_receive(&b->bar, 0, channels->bar);
  KX_begin_moving_gnode();
  KX_init_static_gnode(5, draw_bar, 1);
  KX_end_moving_gnode();
  KX_end_object_gnode();

  // The GDI object's constructor, binds and nodes go here.

  KX_cursor_init(&b->pointer, &desc.pointer, b->pointer_reps, 0, 0, 1000, 1000, 1, 2, 0);
  // Plugs 0 to 2 read the pointer's data x and y and its trigger.
  bind_receive(&b->pointer, 0, channels->pointer_x);
  bind_receive(&b->pointer, 1, channels->pointer_y);
  bind_receive(&b->pointer, 2, channels->trigger);
  KX_begin_moving_gnode();
  const gnode_draw_fn reps[] = {draw_pointer_selected, draw_pointer_idle};
  for (int32_t k = 1; k <= 2; ++k) {
    KX_begin_state_gnode(k, nullptr);
    // 5 + k gives static nodes 6 and 7, after the bar's 5. All eight nodes fit within
    // kClassesStatics of 16.
    KX_init_static_gnode(5 + k, reps[k - 1], 1);
    KX_end_state_gnode();
  }
  KX_end_moving_gnode();
  KX_end_object_gnode();

  // Closes the frame's own node, opened by KX_frame_create.
  KX_end_object_gnode();
  return &b->frame;
}

frame_instance* blip_create(frame_instance* block, int32_t kind, int32_t instance) {
  if (!block) block = KX_alloc_frame_instance(&blip_template);
  auto* b = reinterpret_cast<blip_block*>(block);
  // BLIP has no plugs, so it passes a count of 0 and a null table. Its only content is static node
  // 0.
  KX_frame_create(&b->frame, &desc.BLIP, instance, kind, 0, nullptr, b->statics);
  KX_init_static_gnode(0, draw_blip, 1);
  KX_end_object_gnode();
  return &b->frame;
}

}  // namespace

// The template sizes are the block sizes, so a block the loader allocates holds every object of
// classes_block.
frame_template classes_template =
    test_template("CLASSES", sizeof(classes_block), classes_create, classes_colors, kClassesColorRows);
frame_template blip_template = test_template("BLIP", sizeof(blip_block), blip_create, blip_colors, 1);

// Returns the index the row holds. For example, kBarRow gives 28.
int16_t classes_color(classes_color_row row) { return classes_colors[row].color_index; }

// Defines each row at its own index, so drawing with classes_color or kBlipColor produces the
// listed red, green and blue. Call it before checking pixels.
void define_classes_colors() {
  for (const Frame_Color& c : classes_colors) KX_def_color(c.color_index, c.red, c.green, c.blue);
  for (const Frame_Color& c : blip_colors) KX_def_color(c.color_index, c.red, c.green, c.blue);
}

classes_channels& classes_inputs() {
  // Makes the channels only when there are none, so frames created without classes_register still
  // bind to live channels.
  if (!channels) channels = std::make_unique<classes_channels>();
  return *channels;
}

void classes_register() {
  // Fresh channels come first, so a frame loaded afterwards binds to them.
  channels = std::make_unique<classes_channels>();
  // The sweep rate's channel starts at the description's rate.
  channels->sweep.write(0.25f);
  // Removed before the PPI reset, so the PPI's next use finds no MASK_NUM in the environment.
  unsetenv("MASK_NUM");
  KX_ppi_reset_for_tests();
  KX_tf_reset_for_tests();
  static frame_template* const templates[] = {&panel_template, &classes_template, &blip_template, nullptr};
  KX_register_frame_templates(templates);
  KX_set_first_frame_pending();
}

void classes_unregister() {
  KX_ppi_reset_for_tests();
  KX_tf_reset_for_tests();
  // Removes the unload listener the PPI class adds, as well as clearing the PPI and Text Field
  // state.
  KX_remove_frame_unload_listener(KX_ppi_forget_frame);
}

classes_block* find_classes(crt_record* crt) {
  // The frame record is the first member of classes_block, so the frame found under CLASSES is
  // also the start of its block.
  return reinterpret_cast<classes_block*>(KX_find_in_table(&crt->names, "CLASSES"));
}

classes_block* load_classes(crt_record* crt) {
  KX_get_frame_on_crt(crt, "", "CLASSES", 0, FOREGROUND_FRAME);
  return find_classes(crt);
}

frame_instance* load_blip(classes_block* b, float x, float y, int32_t instance) {
  // Loads through the radar's dotted path. FIXED_ICON_FRAME together with PPI_TARGET_FRAME makes
  // the BLIP a target of the PPI.
  KX_get_frame("CLASSES.radar", "BLIP", instance, FIXED_ICON_FRAME | PPI_TARGET_FRAME);
  char name[32];
  // Builds the instance's name with KX_make_frame_name into a 32-byte buffer, then looks that name
  // up in the radar's own table.
  KX_make_frame_name("BLIP", instance, name, sizeof name);
  auto* f = static_cast<frame_instance*>(KX_find_in_table(&b->radar.names, name));
  // If the lookup fails, f stays null and no transform is set. Otherwise only X and Y are changed,
  // putting the blip at (x, y) of the radar's world.
  if (f) KX_set_frame_transform(f, KX_FRAME_X | KX_FRAME_Y, 0, 1, 1, x, y);
  return f;
}

void classes_pointer_at(crt_record* crt, classes_block* b, uint8_t held, float x, float y) {
  // x and y are points of the CLASSES frame, as laid out in the header, and held is the state of
  // the SELECT button.
  pointer_at(crt, &b->press, held, x, y);
}
