/*
 * Keeps a keyboard dialog for each CRT: a doubly linked chain of ordered objects sorted by rank,
 * and a list of frames, each holding its unordered objects. KX_dialog_init gives an object the
 * record of its nearest frame or CRT that has one. KX_dialog_register then files the object by the
 * record's mode. The first registration installs a frame unload listener that unlinks a leaving
 * frame's objects. KX_dialog_key moves dialog_current and the highlight along the chain, or
 * generates SELECT for it; the alias functions search the unordered lists, then the names of the
 * CRT's frame.
 */
#include "display/input/dialog_order.h"

#include <cstring>

#include "display/model/class_record.h"
#include "display/model/crt_record.h"
#include "display/input/event_generator.h"
#include "display/model/frame_instance.h"
#include "display/model/lookup.h"
#include "display/model/node_tree.h"
#include "display/update/redraw.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

namespace {

// Mode values read from dialog_record::mode.
enum : uint32_t { kUnordered = 1, kOrdered = 2 };
// The dialog_record::highlight_style value that shows highlight_node instead of redrawing the
// object.
enum : uint32_t { kStyleNode = 3 };

// Set on the first registration, so the unload listener is added only once.
bool listening = false;

// True only for objects whose class has KX_CLASS_TAKES_FOCUS; a class without a focus_changed hook
// is not told anything.
bool takes_focus(const gobject* o) { return KX_is_object(o) && (o->cls->flags & KX_CLASS_TAKES_FOCUS); }

void tell_focus(gobject* o, int gained) {
  if (o->cls->focus_changed) o->cls->focus_changed(o, gained);
}

// A null result means the node has no enclosing CRT; register and frame removal then do nothing.
crt_record* crt_of(gnode* node) { return static_cast<crt_record*>(KX_get_enclosing_crt(node)); }

// The record slot of a node that has one: frames, CRTs and PPIs, and the
// dialog objects.
const dialog_record** record_slot(gnode* n) {
  // Null for nodes that are neither frames nor CRTs, and for objects whose class gives no
  // dialog_member.
  if (KX_is_frame(n)) return &static_cast<frame_instance*>(n)->dialog;
  if (KX_is_crt(n)) return &static_cast<crt_record*>(n)->dialog;
  dialog_member* m = KX_is_object(n) ? KX_dialog_member(static_cast<gobject*>(n)) : nullptr;
  return m ? &m->record : nullptr;
}

// From a frame to its enclosing CRT, from any other node to its frame.
gnode* climb(gnode* n) {
  // A frame climbs to the CRT enclosing its parent; any other node, a CRT included, climbs to its
  // frame.
  if (KX_is_frame(n)) return KX_get_enclosing_crt(n->parent);
  return n->frame;
}

// Walks to the first member whose rank is at least m's and links o before it, so among equal ranks
// the newest comes first. Example: first (5) and second (1) give the chain second, first; third
// (5) stops at first, giving second, third, first. The walk also stops at an object without a
// member.
void insert_by_rank(crt_record* crt, gobject* o, dialog_member* m) {
  gobject* before = crt->dialog_first;
  while (before) {
    dialog_member* b = KX_dialog_member(before);
    if (!b || b->rank >= m->rank) break;
    before = b->next;
  }
  m->next = before;
  if (before) {
    dialog_member* b = KX_dialog_member(before);
    m->previous = b->previous;
    b->previous = o;
  } else {
    // No such member: o becomes the new last.
    m->previous = crt->dialog_last;
    crt->dialog_last = o;
  }
  if (m->previous) {
    KX_dialog_member(m->previous)->next = o;
  } else {
    crt->dialog_first = o;
  }
}

void remove_from_chain(crt_record* crt, gobject* o) {
  dialog_member* m = KX_dialog_member(o);
  if (!m) return;
  bool linked = false;
  // Only an object found in this CRT's chain is unlinked, so removing one never registered, or
  // already removed, changes nothing.
  for (gobject* c = crt->dialog_first; c && !linked; c = KX_dialog_member(c)->next) linked = c == o;
  if (!linked) return;
  // The current object is dropped so dialog_current never points outside the chain.
  if (crt->dialog_current == o) crt->dialog_current = nullptr;
  if (m->previous) {
    KX_dialog_member(m->previous)->next = m->next;
  } else {
    crt->dialog_first = m->next;
  }
  if (m->next) {
    KX_dialog_member(m->next)->previous = m->previous;
  } else {
    crt->dialog_last = m->previous;
  }
  m->previous = m->next = nullptr;
}

void remove_frame_lists(frame_instance* frame) {
  crt_record* crt = crt_of(frame->parent);
  if (!crt) return;
  // A frame is on the CRT's frame list only once it has an unordered object, which is when
  // register adds it.
  if (frame->dialog_unordered) {
    for (frame_instance** slot = &crt->dialog_frames; *slot; slot = &(*slot)->dialog_next_frame) {
      if (*slot == frame) {
        *slot = frame->dialog_next_frame;
        break;
      }
    }
  }
  // next_in_frame is read from m after remove_from_chain, which leaves that field alone.
  for (gobject* o = frame->dialog_ordered; o;) {
    dialog_member* m = KX_dialog_member(o);
    remove_from_chain(crt, o);
    o = m ? m->next_in_frame : nullptr;
  }
}

bool has_alias(const dialog_member* m, const char* name) {
  // Stops at a null list, a null entry or the first empty text.
  for (const char* const* a = m->aliases; a && *a && **a; ++a) {
    if (strcmp(*a, name) == 0) return true;
  }
  return false;
}

void select(gobject* o) {
  // The SELECT event names the object by its frame and object name parts; the trace line goes out
  // first.
  const object_name_parts name = KX_event_name_parts(o);
  if (KX_logic_traced()) KX_MSG_TRACE(11, 12, "== USER INPUT ==> \n");
  Generate_Select(name.frame, name.object);
}

}  // namespace

dialog_member* KX_dialog_member(gobject* object) {
  if (!KX_is_object(object) || !object->cls->dialog_member_of) return nullptr;
  return object->cls->dialog_member_of(object);
}

// Does nothing without a slot or when a record is already set. It climbs object, frame, CRT, the
// CRT's frame and onwards, taking the first record found; it stops at the first node that is
// neither a frame nor a CRT.
void KX_dialog_init(gobject* object) {
  const dialog_record** slot = object ? record_slot(object) : nullptr;
  if (!slot || *slot) return;
  for (gnode* n = climb(object); n; n = climb(n)) {
    const dialog_record** s = record_slot(n);
    if (s && *s) {
      *slot = *s;
      return;
    }
    if (!KX_is_frame(n) && !KX_is_crt(n)) return;
  }
}

void KX_dialog_register(gobject* object) {
  dialog_member* m = KX_dialog_member(object);
  auto* frame = static_cast<frame_instance*>(object ? object->frame : nullptr);
  crt_record* crt = object ? crt_of(object->parent) : nullptr;
  // An object needs a dialog member, a frame and an enclosing CRT to be registered.
  if (!m || !frame || !crt) return;
  if (!listening) {
    KX_add_frame_unload_listener(KX_dialog_remove_frame);
    listening = true;
  }
  // A focus-taking class is ordered whatever its record says; with no record the mode is 0 and the
  // object joins no list.
  const uint32_t mode = takes_focus(object) ? kOrdered : m->record ? m->record->mode : 0;
  if (mode == kOrdered) {
    insert_by_rank(crt, object, m);
    m->next_in_frame = frame->dialog_ordered;
    frame->dialog_ordered = object;
  } else if (mode == kUnordered) {
    if (!frame->dialog_unordered) {
      frame->dialog_next_frame = crt->dialog_frames;
      crt->dialog_frames = frame;
    }
    m->next_in_frame = frame->dialog_unordered;
    frame->dialog_unordered = object;
  }
}

void KX_dialog_remove_frame(frame_instance* frame) {
  // Frames embedded through References go with the frame that holds them.
  for (frame_instance* f = frame; f; f = f->sub_frames) remove_frame_lists(f);
}

void KX_set_object_hilite(gobject* object, int on) {
  dialog_member* m = KX_dialog_member(object);
  if (!m) return;
  const auto flag = static_cast<uint8_t>(on ? 1 : 0);
  if (m->highlighted == flag) return;
  m->highlighted = flag;
  // Only a non-focus object with the node style toggles the node's visibility; if it has no node,
  // nothing is shown.
  if (!takes_focus(object) && m->record && m->record->highlight_style == kStyleNode) {
    if (m->highlight_node) KX_set_gnode_visible(m->highlight_node, flag);
  } else {
    KX_set_gnode_dirty(object, KX_REDRAW_ERASE);
  }
}

void KX_dialog_key(crt_record* crt, uint32_t key) {
  // An empty chain ignores every key.
  if (!crt || !crt->dialog_first || !crt->dialog_last) return;
  const bool down = key == KX_KEY_DOWN || key == KX_KEY_NEXT;
  const bool up = key == KX_KEY_UP || key == KX_KEY_PRIOR;
  const bool choose = key == KX_KEY_END || key == KX_KEY_SELECT;
  if (!down && !up && !choose) return;
  gobject* previous = crt->dialog_current;
  // Select or End with nothing current is ignored; otherwise the old highlight is cleared before
  // anything else.
  if (!previous && choose) return;
  if (previous) KX_set_object_hilite(previous, 0);
  if (choose) {
    select(previous);
    return;
  }
  // With nothing current, down starts at the last object so its first step wraps to the first, and
  // up starts at the first so it wraps to the last.
  gobject* start = previous ? previous : down ? crt->dialog_last : crt->dialog_first;
  gobject* o = start;
  gobject* found = nullptr;
  // A shown object is taken before the walk is seen to be back at its start,
  // so the current object keeps the highlight when every other is hidden.
  do {
    dialog_member* m = KX_dialog_member(o);
    if (!m) return;
    if (down) {
      o = o == crt->dialog_last ? crt->dialog_first : m->next;
    } else {
      o = o == crt->dialog_first ? crt->dialog_last : m->previous;
    }
    // A broken link ends the move and leaves the highlight cleared.
    if (!o || !KX_dialog_member(o)) return;
    if (KX_gnode_is_shown(o)) found = o;
  } while (!found && o != start);
  if (!found) return;
  crt->dialog_current = found;
  // A focus class is told it gained focus and is not highlighted; the object that was current is
  // not told here.
  if (takes_focus(found)) {
    tell_focus(found, 1);
    return;
  }
  // Moving off a focus class to another object tells the old one it lost focus.
  if (previous && previous != found && takes_focus(previous)) tell_focus(previous, 0);
  KX_set_object_hilite(found, 1);
}

gobject* KX_find_dialog_alias(crt_record* crt, const char* name) {
  if (!crt || !name) return nullptr;
  for (frame_instance* f = crt->dialog_frames; f; f = f->dialog_next_frame) {
    for (gobject* o = f->dialog_unordered; o;) {
      dialog_member* m = KX_dialog_member(o);
      if (!m) break;
      // Only members whose own record is in unordered mode match; aliases of other objects are
      // ignored.
      if (m->record && m->record->mode == kUnordered && has_alias(m, name)) return o;
      o = m->next_in_frame;
    }
  }
  return nullptr;
}

void KX_select_object_by_alias(crt_record* crt, const char* name) {
  if (!crt || !name || !name[0]) return;
  gobject* o = KX_find_dialog_alias(crt, name);
  // No alias found: the name is looked up in the names table of the CRT's frame.
  if (!o && crt->frame) o = KX_find_in_table(&static_cast<gcontainer*>(crt->frame)->names, name);
  if (o) select(o);
}
