/*
 * Loads frames onto CRTs by name, keeps each CRT's three frame lists in order, and unloads frames
 * again. KX_get_frame creates the default window on its first call; KX_get_frame_on_crt then names
 * the frame, shows an already loaded one again, or builds a new one from a registered template, a
 * frame file or a raster image, links it into the foreground, map or icon list of its kind, and
 * sets up its layer masks, collectors and initial plugs. Each list is doubly linked through
 * next_sibling and previous and ordered by level, and the pop, push and level calls move frames
 * within it. KX_unload_frame undoes a load step by step, emptying CRT objects inside the frame
 * before the frame's pool is freed.
 */
#include "display/frames/frames.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "display/plugs/plug_channels.h"
#include "display/plugs/plugs.h"
#include "display/model/class_record.h"
#include "display/plugs/collectors.h"
#include "display/frames/crt.h"
#include "display/frames/frame_colors.h"
#include "display/frames/window_crts.h"
#include "display/model/display_hooks.h"
#include "display/model/display_watch.h"
#include "kernel/events/events.h"
#include "display/update/flashing.h"
#include "display/input/keyboard.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/update/redraw.h"
#include "graphics/kxgl/flat_api.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

constexpr size_t kNameSize = 256;

// Hash buckets of registered templates, chained through next; filled only by
// KX_register_frame_templates.
frame_template* registry[KX_NAME_HASH_BUCKETS] = {};
// When set, frames load from files through the display watch instead of from compiled templates.
bool frame_file_mode = false;
// True until a KX_get_frame call has found or made a root CRT.
bool first_frame_pending = true;

// Trace text for the five known base kinds; null for any other value, which known_kind uses to
// refuse it.
const char* kind_text(uint32_t kind) {
  static const struct {
    uint32_t kind;
    const char* text;
  } kinds[] = {
      {FOREGROUND_FRAME, "FOREGROUND_FRAME"},       {MAP_FRAME, "MAP_FRAME"},
      {FIXED_ICON_FRAME, "FIXED_ICON_FRAME"},       {ROTATING_ICON_FRAME, "ROTATING_ICON_FRAME"},
      {RASTER_FRAME, "RASTER_FRAME"},
  };
  for (const auto& row : kinds) {
    if (row.kind == kind) return row.text;
  }
  return nullptr;
}

bool known_kind(uint32_t base) { return kind_text(base) != nullptr; }

bool trace_on() { return (KX_trace_logic || KX_trace_logic_full) && msg_trace_hook; }

// Example: "dir/X" or "dir\\X" gives "X"; a forward slash is looked for first.
const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  if (slash) return slash + 1;
  const char* backslash = strrchr(path, '\\');
  return backslash ? backslash + 1 : path;
}

crt_record* find_crt(const char* crt_name) {
  return static_cast<crt_record*>(KX_find_object(crt_name, "", KX_CLASS_CRT));
}

// Frames drawn on a CRT: the frame and the frames embedded in it through
// References.
template <typename Fn>
void for_frame_and_sub_frames(frame_instance* frame, Fn fn) {
  for (frame_instance* f = frame; f; f = f->sub_frames) fn(f);
}

void take_default_layers(frame_instance* frame) {
  KX_get_default_layers(&frame->layers[0], &frame->layers[1], &frame->layers[2]);
}

// The first foreground frame in the list sets the CRT's first frame window and fit from its
// description and recomputes the foreground window. A nested CRT, or a frame without description,
// then takes the computed foreground window as reference; a root CRT takes the frame's design
// window, of which later FOREGROUND positions are fractions.
void link_into_lists(crt_record* crt, frame_instance* frame, uint32_t base) {
  switch (base) {
    case FOREGROUND_FRAME:
      KX_append_frame(&crt->foreground, frame);
      if (crt->foreground.head == frame) {
        const frame_desc* fd = KX_frame_description(frame);
        if (fd) {
          memcpy(crt->first_frame_window, fd->window, sizeof crt->first_frame_window);
          crt->fit = fd->fit;
        }
        KX_compute_foreground_window(crt);
        const float* reference = crt->parent || !fd ? crt->foreground_window : fd->window;
        memcpy(crt->reference_window, reference, sizeof crt->reference_window);
      }
      break;
    case MAP_FRAME:
    case RASTER_FRAME:
      KX_append_frame(&crt->maps, frame);
      break;
    default:
      KX_append_frame(&crt->icons, frame);
      break;
  }
}

frame_instance* build_frame(crt_record* crt, const char* frame_name, const char* name, int32_t instance,
                            int32_t kind, uint32_t base) {
  // Declarations made while the frame is built go into the current node, so the CRT is made
  // current; the caller puts back what was current before.
  KX_set_current_gnode(crt);
  frame_instance* frame = nullptr;
  if (base == RASTER_FRAME) {
    if (kx_display_hooks) frame = kx_display_hooks->load_raster_frame(frame_name, instance, 255);
    if (!frame) {
      KX_MSG_ERROR(11, 22, "Load error : Cannot load Raster file [%s]\n", frame_name);
      return nullptr;
    }
    // Only a raster frame on a root CRT starts at the CRT's world position; in a nested CRT it
    // keeps the position the loader gave it.
    if (!crt->parent) {
      frame->frame_transform.x = crt->world_x;
      frame->frame_transform.y = crt->world_y;
      frame->frame_transform.flags |= KX_TRANSFORM_TRANSLATE;
    }
    return frame;
  }
  if (frame_file_mode) {
    // The file name is the frame name with ".FRM" added, passed together with its part after the
    // last backslash. A non-null frame here can only have come from the watch, so the watch is
    // present for after_frame_load.
    char file[kNameSize + 4];
    snprintf(file, sizeof file, "%s.FRM", frame_name);
    const char* backslash = strrchr(file, '\\');
    const char* base_of_file = backslash ? backslash + 1 : file;
    if (kx_display_watch) frame = kx_display_watch->load_frame_file(file, base_of_file, kind, instance);
    if (!frame) {
      KX_MSG_ERROR(11, 21, "Load error : Cannot load Frame file [%s]\n", name);
      return nullptr;
    }
    kx_display_watch->after_frame_load();
  } else {
    // The template lookup ignores a "#n" suffix, so every instance is built from one template.
    frame_template* tmpl = KX_find_frame_template(name);
    if (tmpl && tmpl->constructor) frame = tmpl->constructor(nullptr, kind, instance);
    if (!frame) {
      KX_MSG_ERROR(11, 7, "Cannot load frame <%s>.It is not compiled into this prototype.\n", name);
      return nullptr;
    }
  }
  // With layering in use, each frame of the chain takes the default layers and the frame's middle
  // layer is selected.
  if (KX_frame_layering_in_use()) {
    for_frame_and_sub_frames(frame, [](frame_instance* f) {
      take_default_layers(f);
      KX_alloc_frame_colors(f);
    });
    KX_select_layer(frame->layers[1]);
  }
  if (kx_display_hooks) kx_display_hooks->install_user_drawing(frame);
  return frame;
}

// True for the frame itself or any node below it; a null node lies in nothing.
bool lies_in(const gnode* node, const frame_instance* frame) {
  return node && (node == frame || KX_is_ancestor(frame, node));
}

// Frees only a private table, by the same rule as the colour code, and leaves the pointer null so
// nothing reaches the freed rows.
void free_frame_colors(frame_instance* frame) {
  const frame_desc* fd = KX_frame_description(frame);
  const Frame_Color* shared = fd && fd->tmpl ? fd->tmpl->colors : nullptr;
  if (frame->colors && frame->colors != shared && frame->color_capacity > 0) {
    mem_free(frame->colors, sizeof(Frame_Color) * static_cast<size_t>(frame->color_capacity));
  }
  frame->colors = nullptr;
}

}  // namespace

// Each call replaces the whole registry, and a null list only clears it. Nameless templates are
// skipped; within a bucket the last registered comes first, so of two templates with one name the
// later is found.
void KX_register_frame_templates(frame_template* const* templates) {
  for (auto& head : registry) head = nullptr;
  for (frame_template* const* t = templates; t && *t; ++t) {
    frame_template* tmpl = *t;
    if (!tmpl->name) continue;
    frame_template** head = &registry[KX_name_hash(tmpl->name)];
    tmpl->next = *head;
    *head = tmpl;
  }
}

// Only the part before '#' is hashed and compared, and it must match the whole template name:
// "PANEL#1" finds PANEL, "PANE" does not.
frame_template* KX_find_frame_template(const char* name) {
  if (!name) return nullptr;
  const char* hash = strchr(name, '#');
  const size_t n = hash ? static_cast<size_t>(hash - name) : strlen(name);
  for (frame_template* t = registry[KX_name_hash_n(name, n)]; t; t = t->next) {
    if (strncmp(t->name, name, n) == 0 && t->name[n] == '\0') return t;
  }
  return nullptr;
}

// Reuses a block from the template's free list, chained through next_sibling, before allocating
// instance_size bytes.
frame_instance* KX_alloc_frame_instance(frame_template* tmpl) {
  if (!tmpl) return nullptr;
  if (frame_instance* block = tmpl->free_list) {
    tmpl->free_list = static_cast<frame_instance*>(block->next_sibling);
    block->next_sibling = nullptr;
    return block;
  }
  return static_cast<frame_instance*>(KX_frame_alloc(nullptr, tmpl->instance_size));
}

// Directories and a trailing "#0" are dropped before the instance is added: "dir/X#0" with
// instance 3 gives "X#3", with 0 or -1 just "X". Any other suffix stays, so "X#2" with 3 gives
// "X#2#3". snprintf cuts the result to out_size.
void KX_make_frame_name(const char* frame_name, int32_t instance, char* out, size_t out_size) {
  if (!out || out_size == 0) return;
  const char* base = base_name(frame_name ? frame_name : "");
  size_t n = strlen(base);
  if (n > 1 && base[n - 2] == '#' && base[n - 1] == '0') n -= 2;
  if (instance != 0 && instance != -1) {
    snprintf(out, out_size, "%.*s#%ld", static_cast<int>(n), base, static_cast<long>(instance));
  } else {
    snprintf(out, out_size, "%.*s", static_cast<int>(n), base);
  }
}

void KX_get_frame(const char* crt_name, const char* frame_name, int32_t instance, int32_t kind) {
  if (!crt_name) crt_name = "";
  if (!frame_name) frame_name = "";
  // Runs until a call finds or makes a root CRT; if the hook cannot make one, the failure is
  // reported and the next call tries again.
  if (first_frame_pending) {
    if (!KX_root_crt) {
      if (KX_logic_traced()) {
        KX_print_trace_prefix();
        KX_PRINT_TRACE(">>> Creating default window\n");
      }
      if (kx_display_hooks) kx_display_hooks->appear_window(KX_get_default_window_name());
      if (!KX_root_crt) {
        KX_PRINT_FATAL("Cannot create default root crt window\n");
        return;
      }
    }
    if (!KX_frame_layering_in_use()) KX_create_default_layers();
    first_frame_pending = false;
  }
  KX_get_frame_on_crt(find_crt(crt_name), crt_name, frame_name, instance, kind);
}

void KX_get_frame_on_crt(crt_record* crt, const char* crt_name, const char* frame_name, int32_t instance,
                         int32_t kind) {
  if (!crt_name) crt_name = "";
  if (!frame_name) frame_name = "";
  // The PPI bit travels apart from the kind; everything else works on the base kind.
  const auto ppi_target = static_cast<uint32_t>(kind) & PPI_TARGET_FRAME;
  const uint32_t base = static_cast<uint32_t>(kind) & ~uint32_t{PPI_TARGET_FRAME};
  if (trace_on()) {
    char number[24];
    const char* text = kind_text(base);
    if (!text) {
      snprintf(number, sizeof number, "%ld", static_cast<long>(base));
      text = number;
    }
    KX_print_trace_prefix();
    KX_MSG_TRACE(11, 6, "Get_Frame(\"%s\", \"%s\", %d, %s)\n", crt_name, frame_name, instance, text);
    if (ppi_target) KX_PRINT_TRACE(" (PPI TARGET)");
  }
  // The trace is written even for a CRT that was not found.
  if (!crt) return;
  // Only a CRT whose class takes targets can hold a PPI target frame.
  if (ppi_target && !(crt->cls->flags & KX_CLASS_TAKES_TARGETS)) {
    KX_MSG_ERROR(11, 9, "Run Error: Frame <%s> is not loaded into PPI\n", frame_name);
    return;
  }
  char name[kNameSize];
  KX_make_frame_name(frame_name, instance, name, sizeof name);
  // A frame already listed under this name is made visible again instead of being loaded twice.
  if (gobject* shown = KX_find_in_table(&crt->names, name)) {
    KX_set_gnode_visible(shown, 1);
    return;
  }
  // A frame of an unknown kind would be built into no list of the CRT, where
  // nothing could draw it or release it with the CRT.
  if (!known_kind(base)) {
    KX_PRINT_ERROR("Run Error: Frame <%s> has unknown frame kind %ld\n", name, static_cast<long>(kind));
    return;
  }
  // A load leaves the build stack's current node as it found it: left on the
  // CRT, a later declaration outside any build would go into the frame that
  // holds that CRT, or into freed memory once that frame is gone.
  gnode* const current = KX_get_current_gnode();
  frame_instance* frame = build_frame(crt, frame_name, name, instance, kind, base);
  KX_set_current_gnode(current);
  if (!frame) return;
  // The CRT knows the frame by the name this call looks for, so that loading
  // "X#3" twice shows one instance whatever instance number came with it.
  if (frame->name && strcmp(frame->name, name) != 0) {
    KX_remove_object_from_table(&crt->names, frame);
    // The new name is kept in the frame's own pool, and the table entry is removed and added again
    // around the change so the table finds the frame under that name.
    frame->name = KX_frame_strdup(frame, name);
    KX_add_to_table(&crt->names, frame);
  }
  // The watch hears of the load before the frame is linked and its layers, collectors and plugs
  // are set up.
  if (kx_display_watch) kx_display_watch->frame_loaded(crt_name, frame_name, instance, frame);
  link_into_lists(crt, frame, base);
  if (ppi_target && kx_display_hooks) kx_display_hooks->make_ppi_target(crt, frame);
  // A raster frame uses one layer, its middle one; the masks of other frames come from
  // KX_compute_layer_masks.
  if (base == RASTER_FRAME) {
    frame->layer_mask = KX_layer_bit(static_cast<int32_t>(frame->layers[1]));
  } else {
    KX_compute_layer_masks(frame);
  }
  KX_propagate_layer_masks(frame);
  KX_add_frame_collectors(frame);
  // After collectors are added, each active object with a send_initial_plugs handler sends its
  // first values.
  KX_send_initial_plugs(frame);
  KX_set_gnode_dirty(frame, KX_REDRAW_LAYERS);
  // With layering on and a watch present, the CRT itself is marked as well as the new frame.
  if (KX_frame_layering_in_use() && kx_display_watch) KX_set_gnode_dirty(crt, KX_REDRAW_LAYERS);
}

// A frame sits in at most one list at a time, since the list links are its own next_sibling and
// previous fields.
void KX_append_frame(frame_list* list, frame_instance* frame) {
  frame->next_sibling = nullptr;
  if (!list->head) {
    list->head = list->tail = frame;
    frame->previous = nullptr;
    return;
  }
  frame->previous = list->tail;
  list->tail->next_sibling = frame;
  list->tail = frame;
}

void KX_unlink_frame(crt_record* crt, frame_instance* frame) {
  for (frame_list* list : {&crt->foreground, &crt->icons, &crt->maps}) {
    // Membership is checked first, by the ends and then by a walk, so a frame in no list is left
    // alone and no other list's neighbours are rewired.
    bool member = list->head == frame || list->tail == frame;
    for (frame_instance* f = list->head; !member && f; f = static_cast<frame_instance*>(f->next_sibling)) {
      member = f == frame;
    }
    if (!member) continue;
    auto* next = static_cast<frame_instance*>(frame->next_sibling);
    if (frame->previous) {
      frame->previous->next_sibling = next;
    } else {
      list->head = next;
    }
    if (next) {
      next->previous = frame->previous;
    } else {
      list->tail = frame->previous;
    }
    frame->next_sibling = nullptr;
    frame->previous = nullptr;
    return;
  }
}

namespace {

frame_instance* next_in_list(frame_instance* f) { return static_cast<frame_instance*>(f->next_sibling); }

// Moves the tail when the frame goes after the last one.
void insert_after(frame_list* list, frame_instance* at, frame_instance* f) {
  frame_instance* next = next_in_list(at);
  f->previous = at;
  f->next_sibling = next;
  at->next_sibling = f;
  if (next) {
    next->previous = f;
  } else {
    list->tail = f;
  }
}

void insert_at_head(frame_list* list, frame_instance* f) {
  f->previous = nullptr;
  f->next_sibling = list->head;
  if (list->head) {
    list->head->previous = f;
  } else {
    list->tail = f;
  }
  list->head = f;
}

void insert_before(frame_list* list, frame_instance* at, frame_instance* f) {
  if (at->previous) {
    insert_after(list, at->previous, f);
  } else {
    insert_at_head(list, f);
  }
}

// The frame goes at the end of its level's run, walking up from the tail.
void insert_frame_by_level(frame_list* list, frame_instance* f) {
  // Example: levels 5, 3, 3, 1 and a new 3: the walk from the tail stops at the second 3 and
  // inserts after it, giving 5, 3, 3, 3, 1. A level above every other goes to the head.
  frame_instance* at = list->tail;
  while (at && at->level < f->level) at = at->previous;
  if (at) {
    insert_after(list, at, f);
  } else {
    insert_at_head(list, f);
  }
}

// The list of the frame's kind, when the frame shares it with another:
// alone in it, it has nowhere to move.
frame_list* list_to_reorder(crt_record* crt, frame_instance* f) {
  // Null when the list is missing or holds only this frame.
  frame_list* list = crt && f ? KX_crt_frame_list(crt, KX_frame_base_kind(f)) : nullptr;
  return list && !(list->head == f && list->tail == f) ? list : nullptr;
}

}  // namespace

frame_list* KX_crt_frame_list(crt_record* crt, uint32_t kind) {
  if (!crt) return nullptr;
  switch (kind) {
    case FOREGROUND_FRAME:
      return &crt->foreground;
    case MAP_FRAME:
    case RASTER_FRAME:
      return &crt->maps;
    case FIXED_ICON_FRAME:
    case ROTATING_ICON_FRAME:
      return &crt->icons;
    default:
      return nullptr;
  }
}

// The frame is unlinked and put back by level, and the whole CRT is erased to be drawn in the new
// order.
void KX_set_frame_level(crt_record* crt, frame_instance* frame, int32_t level) {
  frame_list* list = frame ? KX_crt_frame_list(crt, KX_frame_base_kind(frame)) : nullptr;
  if (!list) return;
  frame->level = level;
  KX_unlink_frame(crt, frame);
  insert_frame_by_level(list, frame);
  KX_set_gnode_dirty(crt, KX_REDRAW_ERASE);
}

// Moves the frame toward the tail, past every following frame of the same level; with no
// same-level frame after it, it stays. Example: a3, b3, c3, d1, popping a, gives b, c, a, d.
void KX_pop_frame(crt_record* crt, frame_instance* frame) {
  frame_list* list = list_to_reorder(crt, frame);
  if (!list) return;
  frame_instance* next = next_in_list(frame);
  if (!next || next->level != frame->level) return;
  KX_unlink_frame(crt, frame);
  frame_instance* at = next;
  while (next_in_list(at) && next_in_list(at)->level == frame->level) at = next_in_list(at);
  insert_after(list, at, frame);
  KX_set_gnode_dirty(crt, KX_REDRAW_ERASE);
}

// The mirror of pop: the frame moves toward the head, before the first frame of its level's run.
// Example: a3, b3, c3, pushing c, gives c, a, b.
void KX_push_frame(crt_record* crt, frame_instance* frame) {
  frame_list* list = list_to_reorder(crt, frame);
  if (!list) return;
  frame_instance* previous = frame->previous;
  if (!previous || previous->level != frame->level) return;
  KX_unlink_frame(crt, frame);
  frame_instance* at = previous;
  while (at->previous && at->previous->level == frame->level) at = at->previous;
  insert_before(list, at, frame);
  KX_set_gnode_dirty(crt, KX_REDRAW_ERASE);
}

// first is the upper level bound and last the lower: with levels ordered high to low, the walk
// stops at the first frame below last and changes only frames at or below first, and only of
// exactly this kind, since maps and rasters, and fixed and rotating icons, share lists.
bool KX_set_level_range_transform(crt_record* crt, uint32_t kind, int32_t first, int32_t last, uint32_t mask,
                                  int16_t rotation, float scale_x, float scale_y, float x, float y) {
  frame_list* list = KX_crt_frame_list(crt, kind);
  if (!list) return false;
  for (frame_instance* f = list->head; f && f->level >= last;) {
    // The transform may redraw, never relink: the next link is read first
    // all the same.
    frame_instance* next = next_in_list(f);
    if (f->level <= first && KX_frame_base_kind(f) == kind) {
      KX_set_frame_transform(f, mask, rotation, scale_x, scale_y, x, y);
    }
    f = next;
  }
  return true;
}

// Erased on the old layer and the first CRT refreshed so the erase is drawn before the layers
// change; then all three layer words of the frame and its sub frames are set and the frame is
// marked again to be drawn on the new layer.
void KX_move_frame_to_layer(frame_instance* frame, uint32_t layer) {
  if (!frame || frame->layers[1] == layer) return;
  // Erased from the layer it leaves before it is drawn on the new one.
  kxgl_select_layer(frame->layers[1]);
  KX_set_gnode_dirty(frame, KX_REDRAW_ERASE);
  if (crt_record* crt = KX_first_crt()) KX_refresh_crt(crt, 1);
  for_frame_and_sub_frames(frame, [layer](frame_instance* f) {
    for (uint32_t& word : f->layers) word = layer;
  });
  KX_compute_layer_masks(frame);
  KX_propagate_layer_masks(frame);
  KX_set_gnode_dirty(frame, KX_REDRAW_ERASE);
}

// Suspends the frame's plugs and, with layering, selects its middle layer.
void KX_frame_hidden(frame_instance* frame) {
  if (!frame) return;
  KX_suspend_frame_plugs(frame);
  if (KX_frame_layering_in_use() && frame->layers[1] != KX_NO_LAYER) kxgl_select_layer(frame->layers[1]);
}

void KX_remove_named_frame(const char* crt_name, const char* frame_name) {
  if (!crt_name) crt_name = "";
  if (!frame_name) frame_name = "";
  if (trace_on()) {
    KX_print_trace_prefix();
    KX_MSG_TRACE(11, 10, "Remove_Frame(\"%s\", \"%s\")\n", crt_name, frame_name);
  }
  KX_remove_frame_from_crt(find_crt(crt_name), crt_name, frame_name);
}

// The name is taken as given apart from a trailing "#0", so it matches the plain name
// KX_make_frame_name gives instance 0; an unknown name removes nothing. Names over 255 characters
// are cut.
void KX_remove_frame_from_crt(crt_record* crt, const char* crt_name, const char* frame_name) {
  if (!crt || !frame_name) return;
  char name[kNameSize];
  snprintf(name, sizeof name, "%s", frame_name);
  const size_t n = strlen(name);
  if (n > 1 && name[n - 2] == '#' && name[n - 1] == '0') name[n - 2] = '\0';
  if (auto* frame = static_cast<frame_instance*>(KX_find_in_table(&crt->names, name))) {
    KX_remove_frame(crt, frame);
  }
}

// With layering in use, colours are freed first for the whole chain; the CRT then erases the
// frame's layers, with its middle layer selected, before the unload.
void KX_remove_frame(crt_record* crt, frame_instance* frame) {
  if (KX_frame_layering_in_use()) for_frame_and_sub_frames(frame, KX_free_frame_colors);
  KX_set_gnode_dirty_mask(crt, KX_REDRAW_ERASE, frame->layer_mask);
  if (KX_frame_layering_in_use()) KX_select_layer(frame->layers[1]);
  KX_unload_frame(crt, frame);
}

void KX_unload_frame(crt_record* crt, frame_instance* frame) {
  // CRT objects inside the frame are emptied first, so their frames go before the memory that
  // holds those CRTs.
  for (gobject* o = frame->active; o; o = o->next_active) {
    if (KX_is_crt(o)) KX_remove_all_frames(static_cast<crt_record*>(o));
  }
  // The edit field lies in memory the frame's pool release below frees.
  if (lies_in(crt->edit.field, frame)) {
    // The field's text and template go with the frame: nothing is left to
    // edit, and keys have no field to go to.
    crt->edit.field = nullptr;
    crt->edit.buffer = nullptr;
    crt->edit.item = nullptr;
    KX_keyboard_disconnect(nullptr, &crt->edit, 0);
  }
  KX_release_frame_plugs(frame);
  KX_release_frame_collectors(frame);
  if (kx_plug_channels) kx_plug_channels->release_frame_chans(frame);
  KX_unlink_frame(crt, frame);
  KX_remove_object_from_table(&crt->names, frame);
  KX_stop_frame_flashing(frame);
  KX_forget_path_into(frame);
  KX_tell_frame_unload_listeners(frame);
  KX_propagate_layer_masks(frame);
  // Without layering, a frame that does not cover the CRT's whole layer mask has its layers queued
  // for repaint, also for the next buffer under double buffering, unless it erases through its
  // owner or stops erasing; it is then marked culled.
  if (!KX_frame_layering_in_use() && frame->layer_mask != crt->layer_mask &&
      !(frame->state_flags & (KX_ERASE_THROUGH_OWNER | KX_STOPS_ERASE))) {
    crt->repaint_layers |= frame->layer_mask;
    if (KX_double_buffering()) crt->repaint_layers_next |= frame->layer_mask;
    frame->state_flags |= KX_CULLED;
  }
  // A root CRT held inside this frame goes with it.
  if (KX_root_crt && lies_in(KX_root_crt, frame)) KX_root_crt = nullptr;
  // Raster frames go back through the hooks that loaded them; other frames free their own and
  // their sub frames' private colours, then the pool.
  if (KX_frame_base_kind(frame) == RASTER_FRAME) {
    if (kx_display_hooks) kx_display_hooks->free_raster_frame(frame);
  } else {
    for_frame_and_sub_frames(frame, free_frame_colors);
    KX_free_frame_pool(frame);
  }
  // The watch is told last, after the frame has been released.
  if (kx_display_watch) kx_display_watch->frame_removed(frame);
}

void KX_send_initial_plugs(frame_instance* frame) {
  for (gobject* o = frame->active; o; o = o->next_active) {
    if (o->cls->send_initial_plugs) o->cls->send_initial_plugs(o);
  }
}

// KX_set_first_frame_pending makes the next KX_get_frame look for a root CRT and set up layers
// again.
int KX_get_frame_file_mode() { return frame_file_mode ? 1 : 0; }
void KX_set_frame_file_mode(int on) { frame_file_mode = on != 0; }
void KX_set_first_frame_pending() { first_frame_pending = true; }
