/*
 * Keeps a singly linked list of keyboard connections, newest at the head, and offers each typed
 * key to every connected object through the display hooks' key_input slot. Unlinked records go
 * onto a free list and are reused by the next connect before anything new is allocated. The first
 * connect registers forget_frame as a frame-unload listener, so connections into a removed frame
 * are dropped before its objects are freed. KX_keyboard_forget does the same for a single object,
 * whether its connection is kept or not.
 */
#include "display/input/keyboard.h"

#include <initializer_list>

#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "display/model/display_hooks.h"
#include "display/model/frame_instance.h"
#include "display/model/node_tree.h"
#include "support/util/mem.h"

namespace {

// keep non-zero means an unforced disconnect leaves the connection in place.
struct keyboard_conn {
  gobject* object;
  int16_t keep;
  keyboard_conn* next;
};

keyboard_conn* connections = nullptr;
keyboard_conn* free_records = nullptr;
bool listening = false;

// A CRT's field-edit record starts with the field being edited.
const void* edit_record_of(gobject* object) {
  return KX_is_crt(object) ? &static_cast<crt_record*>(object)->edit : nullptr;
}

// Unlinks the record at slot and pushes it onto the free list. Afterwards slot names the following
// record, so loops that release must not also advance.
void release(keyboard_conn** slot) {
  keyboard_conn* c = *slot;
  *slot = c->next;
  c->next = free_records;
  free_records = c;
}

// Connections to objects of a frame being removed would point into freed
// memory.
void forget_frame(frame_instance* frame) {
  for (keyboard_conn** slot = &connections; *slot;) {
    gobject* o = (*slot)->object;
    if (o == frame || KX_is_ancestor(frame, o)) {
      release(slot);
    } else {
      slot = &(*slot)->next;
    }
  }
}

}  // namespace

void KX_keyboard_connect(gobject* object, uint8_t keep) {
  if (!object) return;
  // An object is connected at most once; a second connect, even with another keep value, changes
  // nothing.
  for (keyboard_conn* c = connections; c; c = c->next) {
    if (c->object == object) return;
  }
  if (!listening) {
    KX_add_frame_unload_listener(forget_frame);
    listening = true;
  }
  keyboard_conn* c = free_records;
  if (c) {
    free_records = c->next;
  } else {
    c = mem_new<keyboard_conn>();
  }
  c->object = object;
  c->keep = keep;
  c->next = connections;
  connections = c;
}

void KX_keyboard_disconnect(gobject* object, const void* edit_record, uint8_t force) {
  if (!object && !edit_record) return;
  for (keyboard_conn** slot = &connections; *slot; slot = &(*slot)->next) {
    keyboard_conn* c = *slot;
    // A record matches by object or, when edit_record is given, by its CRT's edit record. Only the
    // first match, newest first, is acted on.
    if (c->object != object && (!edit_record || edit_record_of(c->object) != edit_record)) continue;
    if (c->keep && !force) return;
    release(slot);
    return;
  }
}

uint8_t KX_keyboard_dispatch_key(uint32_t keysym) {
  uint8_t used = 0;
  if (!kx_display_hooks) return 0;
  // The hook may end the editing it serves and disconnect its own object.
  for (keyboard_conn* c = connections; c;) {
    // next is read before the call because the hook may release c, and release rewrites c->next to
    // point into the free list.
    keyboard_conn* next = c->next;
    if (kx_display_hooks->key_input(c->object, keysym, 0)) used = 1;
    c = next;
  }
  return used;
}

void KX_keyboard_toggle_insert() {
  for (keyboard_conn* c = connections; c; c = c->next) {
    if (!KX_is_crt(c->object)) continue;
    int32_t& mode = static_cast<crt_record*>(c->object)->edit.insert_mode;
    // Any non-zero mode becomes 0 and 0 becomes 1, so a mode of 2 goes 2, 0, 1.
    mode = mode == 0 ? 1 : 0;
  }
}

void KX_keyboard_forget(gobject* object) {
  for (keyboard_conn** slot = &connections; *slot;) {
    if ((*slot)->object == object) {
      release(slot);
    } else {
      slot = &(*slot)->next;
    }
  }
}

void KX_keyboard_reset_for_tests() {
  // The free list is emptied too, so later tests start with no records to reuse.
  for (keyboard_conn* list : {connections, free_records}) {
    while (list) {
      keyboard_conn* next = list->next;
      mem_delete(list);
      list = next;
    }
  }
  connections = free_records = nullptr;
}
