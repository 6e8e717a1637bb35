#include "display/classes/gdi_private.h"

#include <algorithm>
#include <cstring>

#include "display/classes/instrument.h"
#include "display/frames/frame_colors.h"
#include "display/model/frame_instance.h"
#include "display/frames/frames.h"
#include "display/model/class_record.h"
#include "display/model/node_tree.h"
#include "display/plugs/plug_channels.h"
#include "display/plugs/plugs.h"
#include "display/plugs/system_plugs.h"
#include "display/update/redraw.h"
#include "graphics/gil/gil.h"
#include "support/util/mem.h"
#include "support/util/msg.h"


namespace {

gdi_list_node* list_head = nullptr;
gdi_user_object* current = nullptr;
// Where an open callback leaves its two words.
int32_t open_word1 = 0, open_word2 = 0;

// Callbacks run with their object as the current one, so that a driver's
// colour definitions reach the right frame; a callback that drives another
// GDI object leaves the outer one current again afterwards.
class current_scope {
 public:
  explicit current_scope(gdi_user_object* object) : saved_(current) { current = object; }
  ~current_scope() { current = saved_; }
  current_scope(const current_scope&) = delete;
  current_scope& operator=(const current_scope&) = delete;

 private:
  gdi_user_object* saved_;
};

const gdi_desc* description_of(const gdi_user_object* o) { return static_cast<const gdi_desc*>(o->class_descriptor); }

int32_t user_of(const gdi_desc* d) { return d ? d->head.device_minor : 0; }

const char* name_or_empty(const char* name) { return name ? name : ""; }

template <class Fn>
Fn callback(driv_callback slot) {
  return reinterpret_cast<Fn>(slot);
}

void clear_callbacks(gdi_user_object* o) { o->callbacks = {}; }

// A pixel coordinate as the driver gets it: truncated, held within 16 bits
// (a projection far off the window, or not a number, must not wrap).
int16_t to_pixel(float v) { return static_cast<int16_t>(std::clamp<int32_t>(KX_trunc_int(v), INT16_MIN, INT16_MAX)); }

// The registration of an open callback's words: nothing is registered.
void register_open_words(int32_t, int32_t) {}

// The address a read or write callback gets: the bound element of the
// connected member, null when not connected.
void* entry_data(const Plug_Entry* e) {
  if (!e->channel || !kx_plug_channels) return nullptr;
  return kx_plug_channels->data_address(e);
}

// Read and write passes differ only in the list, the system plug, the
// callback and the message.
void io_pass(gdi_user_object* o, Plug_Entry* first, int32_t plug, driv_callback slot, bool reading) {
  const gdi_desc* d = description_of(o);
  int32_t position = 0;
  for (Plug_Entry* e = first; e;) {
    // The driver may connect or disconnect plugs of the object: the walk
    // goes on from the entry that followed before the call.
    Plug_Entry* next = e->next;
    ++position;
    if (e->plug == plug && slot) {
      int32_t status = 0;
      {
        current_scope scope(o);
        callback<gdi_read_fn>(slot)(user_of(d), position, entry_data(e), &status);
      }
      if (status) {
        KX_GDI_LOCATION();
        if (reading) {
          KX_MSG_ERROR(20, 4, "[%s] Read failed\n", name_or_empty(KX_gdi_driver_name(o)));
        } else {
          KX_MSG_ERROR(20, 5, "[%s] Write failed\n", name_or_empty(KX_gdi_driver_name(o)));
        }
        KX_gdi_error_protocol(o);
      }
    }
    e = next;
  }
}

void close_one(const gdi_list_node* node) {
  gdi_user_object* o = node->object;
  if (!o->callbacks.close) return;
  int32_t status = 0;
  {
    current_scope scope(o);
    callback<gdi_close_fn>(o->callbacks.close)(user_of(node->desc), &status);
  }
  if (status) {
    KX_GDI_LOCATION();
    KX_MSG_ERROR(20, 7, "[%s] Close failed\n", name_or_empty(node->desc ? node->desc->head.device_name : nullptr));
    KX_gdi_error_protocol(o);
  }
}

// A frame takes with it the frames embedded in it through References:
// their objects live in its memory.
bool goes_with(const gnode* object_frame, gnode* frame) {
  if (object_frame == frame) return true;
  if (KX_class_code(frame) != KX_CLASS_FRAME) return false;
  for (const frame_instance* f = static_cast<frame_instance*>(frame)->sub_frames; f; f = f->sub_frames) {
    if (f == object_frame) return true;
  }
  return false;
}

void frame_unloaded(frame_instance* frame) { KX_gdi_close(frame, 0); }

// Frame removal reaches GDI objects only once one exists; tests take the
// listener away between them, so each new object makes sure it is there.
void install_hooks() { KX_add_frame_unload_listener(frame_unloaded); }

void pixel_box(gdi_user_object* o, const gdi_desc* d) {
  float ax = d->x1, ay = d->y1, bx = d->x2, by = d->y2;
  KX_prim_project_point(&ax, &ay);
  KX_prim_project_point(&bx, &by);
  o->x1 = to_pixel(ax);
  o->y1 = to_pixel(ay);
  o->x2 = to_pixel(bx);
  o->y2 = to_pixel(by);
}

// The driver draws in pixels: the viewport is the object's pixel rectangle
// and the world window the same rectangle out to the pixels' outer edges, so
// that a driver coordinate is the centre of that pixel and a fill from
// (x1, y1) to (x2, y2) covers exactly the rectangle's pixels. (A world window
// of the rectangle alone would stretch it over the CRT's whole viewport, and
// one of no width would make every coordinate infinite; this one is a pixel
// wide at least.) The clip stays the CRT's.
void driver_draw(gdi_user_object* o, const gdi_desc* d) {
  const int16_t left = std::min(o->x1, o->x2), right = std::max(o->x1, o->x2);
  const int16_t bottom = std::min(o->y1, o->y2), top = std::max(o->y1, o->y2);
  KX_reset_draw_attributes();
  KX_prim_begin_viewport(nullptr, nullptr);
  Pixel_Rect saved{};
  KX_prim_get_viewport(&saved);
  KX_prim_set_viewport(left, right, bottom, top);
  KX_prim_set_world_window(left - 0.5f, right + 0.5f, bottom - 0.5f, top + 0.5f);
  if (const auto* f = static_cast<const frame_instance*>(o->frame)) KX_select_layer(f->layers[1]);
  int32_t status = 0;
  {
    current_scope scope(o);
    callback<gdi_draw_fn>(o->callbacks.draw)(user_of(d), o->x1, o->x2, o->y1, o->y2, &status);
  }
  if (KX_prim_get_mmode()) KX_prim_reset_projection();
  KX_prim_set_viewport(saved.x1, saved.x2, saved.y1, saved.y2);
  KX_prim_end_viewport();
  KX_reset_draw_attributes_and_layer();
  if (status) {
    KX_GDI_LOCATION();
    KX_MSG_ERROR(20, 6, "[%s] Draw failed\n", name_or_empty(KX_gdi_driver_name(o)));
    KX_gdi_error_protocol(o);
  }
}

}  // namespace

int32_t KX_driver_index(const char* name) { return KX_find_input_driver(name); }

int32_t KX_driver_kind(const char* name) {
  const int32_t i = KX_driver_index(name);
  return i < 0 ? -1 : KX_driver_table->rows[i].kind;
}

void KX_gdi_location(const char* file, int line) {
  // The path from the source tree's top, as the module is known.
  const char* path = file ? file : "";
  for (const char* top : {"/display/", "/actions/"}) {
    for (const char* p = strstr(path, top); p; p = strstr(p + 1, top)) path = p + 1;
  }
  KX_PRINT_ERROR("%s[%d] :", path, line);
}

void KX_gdi_init(gdi_user_object* o, const gdi_desc* desc) {
  KX_start_object(o, &KX_gdi_class, desc);
  install_hooks();
  o->pending = 0;
  clear_callbacks(o);
  o->x1 = o->x2 = o->y1 = o->y2 = 0;
  const bool usable = KX_check_description(o, desc);
  o->class_descriptor = usable ? desc : nullptr;
  if (!usable) return;
  KX_gdi_bind(o, desc);
  KX_gdi_open(o, desc);
}

bool KX_gdi_find_driver(gdi_user_object* o, const gdi_desc* desc) {
  clear_callbacks(o);
  const char* name = desc ? desc->head.device_name : nullptr;
  if (!name || !name[0]) return false;
  const int32_t i = KX_driver_index(name);
  if (i >= 0 && KX_driver_table->rows[i].kind == KX_DRIVER_GDI) {
    const driv_entry& row = KX_driver_table->rows[i];
    o->callbacks = {row.open, row.read, row.write, row.draw, row.input, row.close, row.atn, row.error};
    return true;
  }
  KX_GDI_LOCATION();
  KX_MSG_ERROR(20, 8, "GDI driver [%s] not in driver table\n", name);
  return false;
}

void KX_gdi_bind(gdi_user_object* o, const gdi_desc* desc) {
  o->pending = 0;
  if (!KX_gdi_find_driver(o, desc)) return;
  auto* node = static_cast<gdi_list_node*>(mem_alloc(sizeof(gdi_list_node)));
  if (!node) return;
  *node = {o, desc, o->frame, nullptr};
  gdi_list_node** end = &list_head;
  while (*end) end = &(*end)->next;
  *end = node;
}

void KX_gdi_open(gdi_user_object* o, const gdi_desc* desc) {
  const char* name = desc ? desc->head.device_name : nullptr;
  if (KX_driver_kind(name) != KX_DRIVER_GDI) {
    KX_GDI_LOCATION();
    KX_MSG_ERROR(20, 1, "Cannot init GDI object: incorrect driver type\n");
    return;
  }
  if (!o->callbacks.open) return;
  int32_t status = 0;
  {
    current_scope scope(o);
    callback<gdi_open_fn>(o->callbacks.open)(user_of(desc), &open_word1, &open_word2, &status);
  }
  if (status) {
    KX_GDI_LOCATION();
    KX_MSG_ERROR(20, 2, "[%s] Open failed\n", name);
    KX_gdi_error_protocol(o);
    // An object whose driver did not open is never called again.
    clear_callbacks(o);
    return;
  }
  if (open_word2) register_open_words(open_word1, open_word2);
}

void KX_gdi_receive_plugs(gobject* object) {
  auto* o = static_cast<gdi_user_object*>(object);
  KX_set_gnode_dirty(o, KX_REDRAW_ERASE);
  o->pending = 1;
}

void KX_gdi_read_pass(gdi_user_object* o) {
  if (o->plugs) io_pass(o, o->plugs->receive_entries, KX_PLUG_OBJECT_RECEIVE, o->callbacks.read, true);
}

void KX_gdi_write_pass(gdi_user_object* o) {
  if (o->plugs) io_pass(o, o->plugs->send_entries, KX_PLUG_SEND, o->callbacks.write, false);
}

void KX_gdi_io(gobject* object) {
  if (KX_class_code(object) != KX_CLASS_GDI) return;
  auto* o = static_cast<gdi_user_object*>(object);
  KX_gdi_read_pass(o);
  KX_gdi_write_pass(o);
  KX_set_gnode_dirty(o, KX_REDRAW_ERASE);
  o->pending = 1;
}

void KX_gdi_draw(gnode* node) {
  auto* o = static_cast<gdi_user_object*>(node);
  KX_draw_children(o);
  const gdi_desc* d = description_of(o);
  if (d && (o->draw_flags & KX_DRAW_FULL_UPDATE)) pixel_box(o, d);
  if (d && o->pending && o->callbacks.draw) driver_draw(o, d);
  o->pending = 0;
}

void KX_gdi_close(gnode* frame, int all) {
  if (all) {
    // Taken off first: a driver that removes frames from its close callback
    // finds an empty list.
    gdi_list_node* node = list_head;
    list_head = nullptr;
    while (node) {
      gdi_list_node* next = node->next;
      close_one(node);
      mem_free(node, sizeof *node);
      node = next;
    }
    return;
  }
  if (!frame) return;
  for (gdi_list_node** link = &list_head; *link;) {
    gdi_list_node* node = *link;
    if (!goes_with(node->frame, frame)) {
      link = &node->next;
      continue;
    }
    *link = node->next;
    close_one(node);
    mem_free(node, sizeof *node);
    // The callback may have changed the list: start again from the head,
    // where every node left belongs to another frame or is still to come.
    link = &list_head;
  }
}

void KX_gdi_error_protocol(gobject* object) {
  auto* o = static_cast<gdi_user_object*>(object);
  if (!o || !o->callbacks.error) return;
  const char* text = "GDI Error";
  int32_t status = 0;
  {
    current_scope scope(o);
    callback<gdi_error_fn>(o->callbacks.error)(user_of(description_of(o)), &text, &status);
  }
  if (status) {
    KX_GDI_LOCATION();
    KX_MSG_ERROR(20, 3, "[%s] Error failed\n", name_or_empty(KX_gdi_driver_name(o)));
    return;
  }
  KX_PRINT_ERROR("%s\n", text ? text : "");
}

int32_t KX_gdi_def_color(int16_t index, int32_t red, int32_t green, int32_t blue) {
  KX_def_color(index, red, green, blue);
  if (!KX_is_rgb_mode()) {
    if (current && current->frame) {
      KX_check_frame_color(static_cast<frame_instance*>(current->frame), index);
    } else {
      KX_add_anim_color(index);
    }
  }
  return 0;
}

const char* KX_gdi_driver_name(const gobject* object) {
  const auto* o = static_cast<const gdi_user_object*>(object);
  const gdi_desc* d = o ? description_of(o) : nullptr;
  return d && d->head.device_name && d->head.device_name[0] ? d->head.device_name : nullptr;
}

bool KX_gdi_atn(gobject* object, int16_t length, const void* data) {
  auto* o = static_cast<gdi_user_object*>(object);
  if (!o->callbacks.atn) return true;
  int32_t status = 0;
  current_scope scope(o);
  callback<gdi_atn_fn>(o->callbacks.atn)(user_of(description_of(o)), length, data, &status);
  return status == 0;
}

gobject* KX_gdi_current() { return current; }
const gdi_list_node* KX_gdi_list() { return list_head; }

void KX_gdi_reset_for_tests() {
  while (list_head) {
    gdi_list_node* next = list_head->next;
    mem_free(list_head, sizeof *list_head);
    list_head = next;
  }
  current = nullptr;
  open_word1 = open_word2 = 0;
  KX_remove_frame_unload_listener(frame_unloaded);
}

const class_record KX_gdi_class = {
    .class_code = KX_CLASS_GDI,
    .class_name = "GDI",
    .own_viewport = 1,
    .plug_count = 1,
    .plug_directions = KX_ONE_RECEIVE_PLUG,
    .receive_plugs = KX_gdi_receive_plugs,
    .draw = KX_gdi_draw,
    // The driver draws on the frame's layer 1, though the object may have
    // no children of its own to give it layers.
    .flags = KX_CLASS_DRAWS_ON_LAYER | KX_CLASS_DRIVER_PLUGS,
    .input_code = 27,  // P_GDI
};
