// Plug records and entries, connecting and binding them to channel members,
// the global receive chain with each frame's range in it, and the per-pass
// receive update.
#include "display/plugs/plugs.h"

#include <cstring>
#include <initializer_list>

#include "display/model/crt_record.h"
#include "display/model/frame_instance.h"
#include "display/model/class_record.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/plugs/plug_channels.h"
#include "display/plugs/system_plugs.h"
#include "display/update/update_state.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/options.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

// The count of paced receivers on the receive chain, kept in step as objects join, leave or change
// their period.
int32_t KX_periodic_receivers = 0;
const kx_plug_channel_service* kx_plug_channels = nullptr;

namespace {

// Head of the global receive chain, linked through each Plug_Record's previous_receiver and
// next_receiver. A frame's receivers form one contiguous range from first_receiver to
// last_receiver.
gobject* receive_head = nullptr;

Plug_Record* record_of(gobject* object) { return object ? object->plugs : nullptr; }

frame_instance* as_frame(gnode* node) { return static_cast<frame_instance*>(node); }

// Plugs that may be connected several times on one object, each connection
// with its own entry: the transformation and the load-frame and flash plugs.
bool multi_connect(int32_t plug) {
  // Both ranges are inclusive, with KX_PLUG_ROTATE and KX_PLUG_FLASH_DUTY as their low ends.
  return (plug <= KX_PLUG_TRANSLATE_X && plug >= KX_PLUG_ROTATE) ||
         (plug <= KX_PLUG_LOAD_FRAME && plug >= KX_PLUG_FLASH_DUTY);
}

// An object is linked when it is in the global chain or in a frame's range
// that is suspended (then only its range knows it).
bool in_chain(gobject* object) {
  const Plug_Record* r = record_of(object);
  // The head has no previous, so it is matched by identity; every other chained object has a
  // previous.
  return r && (receive_head == object || r->previous_receiver);
}

bool in_range(gobject* object) {
  const Plug_Record* r = record_of(object);
  if (!r) return false;
  // A range that was cut out keeps its inner links. Only a lone object that is first of its
  // owner's range has neither link, which is why the owner is checked.
  if (in_chain(object) || r->next_receiver) return true;
  gnode* owner = object->frame ? KX_get_owner_frame(object->frame) : nullptr;
  return owner && as_frame(owner)->first_receiver == object;
}

// Inserts object right behind after and mends the back link of after's old successor. receive_head
// is not touched, so this also works inside a suspended range.
void link_after(gobject* object, gobject* after) {
  Plug_Record* r = record_of(object);
  Plug_Record* a = record_of(after);
  r->previous_receiver = after;
  r->next_receiver = a->next_receiver;
  if (a->next_receiver) record_of(a->next_receiver)->previous_receiver = object;
  a->next_receiver = object;
}

// Puts the already linked range first..last in front of the current head.
void link_first(gobject* first, gobject* last) {
  record_of(first)->previous_receiver = nullptr;
  record_of(last)->next_receiver = receive_head;
  if (receive_head) record_of(receive_head)->previous_receiver = last;
  receive_head = first;
}

// Appending to the owner frame's range keeps that frame's receivers contiguous. A frame's first
// receiver, or an object with no frame, goes to the head of the chain.
void join_receive_chain(gobject* object) {
  gnode* owner_node = object->frame ? KX_get_owner_frame(object->frame) : nullptr;
  frame_instance* owner = owner_node ? as_frame(owner_node) : nullptr;
  if (owner && owner->last_receiver) {
    link_after(object, owner->last_receiver);
    owner->last_receiver = object;
  } else {
    if (owner) owner->first_receiver = owner->last_receiver = object;
    link_first(object, object);
  }
  if (record_of(object)->period > 0) KX_periodic_receivers += 1;
}

// Takes first..last out of the global chain (when it is in it).
void unlink_range(gobject* first, gobject* last) {
  // A first without a previous that is not the head belongs to a suspended range and is left as
  // is. Only the outer links are cleared, so the range stays linked inside and can be relinked
  // whole.
  Plug_Record* f = record_of(first);
  Plug_Record* l = record_of(last);
  gobject* before = f->previous_receiver;
  gobject* after = l->next_receiver;
  if (before) {
    record_of(before)->next_receiver = after;
  } else if (receive_head == first) {
    receive_head = after;
  } else {
    return;  // suspended: not in the chain
  }
  if (after) record_of(after)->previous_receiver = before;
  f->previous_receiver = nullptr;
  l->next_receiver = nullptr;
}

// The entries stay on their list; only their channels are let go.
void disconnect_all(gobject* object, Plug_Entry* first) {
  for (Plug_Entry* e = first; e; e = e->next) KX_disconnect_plug_entry(object, e);
}

// A spare entry from the frame is reused after zeroing, otherwise one comes from the frame's pool.
// An object without a frame gets a heap entry, which KX_release_object_plugs frees.
Plug_Entry* new_entry(gnode* frame) {
  if (frame) {
    frame_instance* f = as_frame(frame);
    if (Plug_Entry* spare = f->spare_plug_entries) {
      f->spare_plug_entries = spare->next;
      memset(spare, 0, sizeof *spare);
      return spare;
    }
    return KX_frame_new<Plug_Entry>(frame);
  }
  return mem_new<Plug_Entry>();
}

void* frame_block(gnode* frame, size_t size) {
  return frame ? KX_frame_alloc(frame, size) : mem_alloc(size);
}

bool queued(const Chan_Record* channel) { return kx_plug_channels && kx_plug_channels->is_queued(channel); }

// A driver's channels are exchanged through shared memory even without
// the options that set communications up.
void install_shared_memory_table() {
  // Does nothing when a table exists, when either communication option is set, or when no comm
  // service is present. The size falls back to 65536 when the option is not positive.
  if (KX_comm_table || KX_options.shmem || KX_options.comm || !kx_comm) return;
  KX_comm_table = kx_comm->shmem_comm_table;
  KX_options.shmem = 1;
  if (KX_comm_table->shmem_init) {
    KX_comm_table->shmem_init(0, KX_options.shmem_size > 0 ? KX_options.shmem_size : 65536);
  }
}

}  // namespace

// A later call keeps the existing record. The time {0, -1000} and iteration -1 mark an object that
// has never received, so the first pass receives it at once.
void KX_init_plug_record(gobject* object) {
  if (!object || object->plugs) return;
  auto* r = static_cast<Plug_Record*>(frame_block(object->frame, sizeof(Plug_Record)));
  if (!r) return;
  const auto* desc = KX_object_desc(object);
  r->period = desc ? desc->receive_period : 0;
  r->last_receive_time = {0, -1000};
  r->last_receive_iteration = -1;
  r->enabled = 1;
  object->plugs = r;
}

// Periods of 0 and 1 are both stored as 0, meaning not paced: setting 1 on a record paced at 5
// lowers the count by one. Only a period above 1 creates a missing record.
void KX_set_plug_period(gobject* object, int32_t period) {
  if (!object) return;
  if (period > 1 && !object->plugs) KX_init_plug_record(object);
  Plug_Record* r = object->plugs;
  if (!r) return;
  const int32_t before = r->period;
  r->period = period > 1 ? period : 0;
  // The main loop may block only while no receiver on the chain is
  // paced: the count follows a receiver whose pacing changes.
  const bool on_chain = r->previous_receiver || KX_first_receiver() == object;
  if (on_chain && before > 0 && r->period == 0 && KX_periodic_receivers > 0) KX_periodic_receivers -= 1;
  if (on_chain && before <= 0 && r->period > 0) KX_periodic_receivers += 1;
}

// Disabling creates the record, so the 0 set here survives later connections, because
// KX_init_plug_record keeps an existing record.
void KX_set_plugs_enabled(gobject* object, bool on) {
  if (!object) return;
  if (!object->plugs) {
    // An object without a record has no connections to switch on.
    if (on) return;
    KX_init_plug_record(object);
    if (!object->plugs) return;
  }
  object->plugs->enabled = on ? 1 : 0;
}

// Negative numbers are system plugs from -KX_SYSTEM_PLUG_COUNT to -1, all of them receive plugs
// except KX_PLUG_SEND. A class plug receives when its direction is 1. Asking for the list creates
// the record, and 1 is returned for any valid plug.
int KX_get_plug_list(gobject* object, int32_t plug, int32_t* direction, Plug_Entry*** list) {
  if (!object) return 0;
  int32_t receive;
  if (plug < 0) {
    if (plug < -KX_SYSTEM_PLUG_COUNT) return 0;
    receive = plug != KX_PLUG_SEND;
  } else {
    const class_record* cls = object->cls;
    if (!cls || plug >= cls->plug_count || !cls->plug_directions) return 0;
    receive = cls->plug_directions[plug] == 1;
  }
  if (direction) *direction = receive;
  if (list) {
    KX_init_plug_record(object);
    Plug_Record* r = record_of(object);
    if (!r) return 0;
    *list = receive ? &r->receive_entries : &r->send_entries;
  }
  return 1;
}

// link is set to the pointer that holds the match, or to the list's closing null, so the caller
// can insert there.
Plug_Entry* KX_find_plug_entry(Plug_Entry** list, int32_t plug, Plug_Entry*** link) {
  if (!list) return nullptr;
  Plug_Entry** l = list;
  for (; *l; l = &(*l)->next) {
    if ((*l)->plug == plug) break;
  }
  if (link) *link = l;
  return *l;
}

Plug_Entry* KX_make_plug_entry(Plug_Entry** list, gnode* frame, int32_t plug) {
  Plug_Entry** link = nullptr;
  Plug_Entry* existing = KX_find_plug_entry(list, plug, &link);
  // A plug that is not multi-connect keeps a single entry, which is returned as it is.
  if (existing && !multi_connect(plug)) return existing;
  Plug_Entry* entry = new_entry(frame);
  if (!entry) return nullptr;
  entry->plug = plug;
  // A load-frame entry also gets its request block, from the frame's pool or from the heap.
  if (plug == KX_PLUG_LOAD_FRAME) entry->request_block = frame_block(frame, sizeof(KX_load_frame_request));
  // In front of the first entry of the same number, else at the end.
  entry->next = *link;
  *link = entry;
  return entry;
}

Plug_Entry* KX_connect_plug(gobject* object, int32_t plug, int32_t type, int32_t element_count,
                            Chan_Record* channel, int32_t byte_offset, float scale, float offset) {
  if (!object) return nullptr;
  gnode* frame = object->frame;
  KX_init_plug_record(object);
  if (KX_class_has(object, KX_CLASS_DRIVER_PLUGS) && channel) install_shared_memory_table();
  // The class hook runs before any check below, so it also runs for a connection that is refused
  // later.
  if (KX_is_object(object) && object->cls->plug_connected) object->cls->plug_connected(object, plug);
  if (channel && !frame && kx_plug_channels && kx_plug_channels->is_local(channel)) {
    // An object with no frame belongs to the root, which cannot use a frame's LOCAL channel copy.
    KX_MSG_ERROR(38, 1, "Cannot connect the ROOT CRT to a Local Channel\n");
    return nullptr;
  }
  int32_t receive = 0;
  Plug_Entry** list = nullptr;
  if (!KX_get_plug_list(object, plug, &receive, &list)) return nullptr;
  // Checked before binding, so a receiving object joins the chain only once, however many plugs it
  // connects.
  const bool joins = receive && !in_range(object);

  Plug_Entry* entry = multi_connect(plug) ? nullptr : KX_find_plug_entry(list, plug, nullptr);
  if (entry) {
    // On the reused entry, the old channel is disconnected below before the new one is bound, so
    // the old channel's count drops first.
    scale = entry->scale;  // a reconnected plug keeps its conversion
    offset = entry->offset;
  } else {
    entry = KX_make_plug_entry(list, frame, plug);
    if (!entry) return nullptr;
  }
  if (entry->channel) KX_disconnect_plug_entry(object, entry);
  KX_bind_plug_entry(entry, frame, object, receive, plug, type, element_count, channel,
                     byte_offset, scale, offset);
  if (channel) {
    // A refused binding leaves the entry without a channel, and the connection is reported as
    // failed.
    if (!entry->channel) return nullptr;
    if (queued(entry->channel)) record_of(object)->queued_entries += 1;
  }
  if (joins) join_receive_chain(object);
  // Setting -1 makes the next receive pass read the object whatever its period.
  record_of(object)->last_receive_iteration = -1;
  return entry;
}

Plug_Entry* KX_make_bound_plug_entry(Plug_Entry** list, gnode* frame, int32_t plug, int32_t type,
                                     int32_t element_count, Chan_Record* channel,
                                     int32_t byte_offset, float scale, float offset) {
  Plug_Entry* entry = KX_make_plug_entry(list, frame, plug);
  if (entry) {
    // No object is given, and plug 0 is bound as a send plug while every other number is bound as
    // a receive plug.
    KX_bind_plug_entry(entry, frame, nullptr, plug != 0, plug, type, element_count, channel,
                       byte_offset, scale, offset);
  }
  return entry;
}

void KX_bind_plug_entry(Plug_Entry* entry, gnode* frame, gobject* object, int32_t receive,
                        int32_t plug, int32_t type, int32_t element_count, Chan_Record* channel,
                        int32_t byte_offset, float scale, float offset) {
  if (!entry) return;
  const kx_plug_channel_service* channels = kx_plug_channels;
  // The frame's own copy replaces a LOCAL channel. Without a channel layer the entry stays
  // unbound, so channels is never null when bind is reached.
  if (channel) channel = channels ? channels->frame_channel(channel, frame) : nullptr;
  entry->plug = plug;
  entry->channel = channel;
  entry->byte_offset = byte_offset;
  entry->type = type;
  entry->element_count = element_count;
  entry->scale = scale;
  entry->offset = offset;
  // The request block is prepared again with every rebinding of a load-frame entry.
  if (plug == KX_PLUG_LOAD_FRAME && entry->request_block) KX_init_load_frame_request(entry);
  if (entry->channel) channels->bind(entry, frame, object, receive);
}

void KX_unbind_plug_channel(Plug_Entry* entry, int32_t receive) {
  if (!entry || !entry->channel) return;
  if (kx_plug_channels) kx_plug_channels->unbind(entry, receive);
  // The channel is cleared even when no layer is installed.
  entry->channel = nullptr;
}

void KX_disconnect_plug_entry(gobject* object, Plug_Entry* entry) {
  if (!entry || !entry->channel) return;
  int32_t receive = 0;
  // The plug's direction tells the channel whether it loses a reader or a writer; an entry whose
  // plug does not resolve is left bound.
  if (!KX_get_plug_list(object, entry->plug, &receive, nullptr)) return;
  Plug_Record* r = record_of(object);
  // The queued count is only lowered while it is above 0.
  if (queued(entry->channel) && r && r->queued_entries > 0) r->queued_entries -= 1;
  KX_unbind_plug_channel(entry, receive);
}

void KX_set_plug_always_new(Plug_Entry* first, int32_t plug, int32_t value) {
  Plug_Entry* entry = KX_find_plug_entry(&first, plug, nullptr);
  if (!entry || !entry->channel || !kx_plug_channels) return;
  kx_plug_channels->set_always_new(entry->channel, value);
}

void KX_update_receive_plugs() {
  // Without a channel layer every pass walks the chain.
  if (kx_plug_channels && !kx_plug_channels->receive_due()) return;
  for (gobject* object = receive_head; object;) {
    Plug_Record* r = record_of(object);
    // An object that never received is due at once, whatever its period.
    const bool due = r->period <= 1 || r->last_receive_iteration == -1 ||
                     KX_time_elapsed(&r->last_receive_time, &KX_iteration_time, r->period);
    // Only enabled objects that have receive entries are read; the others keep their old time, so
    // they stay due.
    if (due && r->enabled == 1 && r->receive_entries) {
      if (object->cls && object->cls->receive_plugs) object->cls->receive_plugs(object);
      KX_receive_system_plugs(object);
      r->last_receive_iteration = KX_iteration_counter;
      r->last_receive_time = KX_iteration_time;
    }
    // The successor is read after the class ran, from the object's current record.
    object = r->next_receiver;
  }
}

void KX_release_frame_plugs(frame_instance* frame) {
  if (!frame) return;
  gobject* first = frame->first_receiver;
  gobject* last = frame->last_receiver;
  if (first && last) {
    // The walk follows next links and stops at last, so it also covers a suspended range and never
    // reaches other frames' receivers.
    for (gobject* object = first; object; object = record_of(object)->next_receiver) {
      Plug_Record* r = record_of(object);
      disconnect_all(object, r->receive_entries);
      if (r->period > 0 && KX_periodic_receivers > 0) KX_periodic_receivers -= 1;
      if (object == last) break;
    }
    // Does nothing for a suspended range, which is already out of the chain.
    unlink_range(first, last);
    frame->first_receiver = frame->last_receiver = nullptr;
  }
  // Send entries belong to every active object, receivers or not.
  for (gobject* object = frame->active; object; object = object->next_active) {
    if (Plug_Record* r = record_of(object)) disconnect_all(object, r->send_entries);
  }
}

void KX_release_object_plugs(gobject* object) {
  Plug_Record* r = record_of(object);
  if (!r) return;
  KX_forget_deferred_requests(object);
  if (in_chain(object)) {
    unlink_range(object, object);
    if (r->period > 0 && KX_periodic_receivers > 0) KX_periodic_receivers -= 1;
  }
  disconnect_all(object, r->receive_entries);
  disconnect_all(object, r->send_entries);
  object->plugs = nullptr;
  // Entries and records made from a frame are not freed one by one here.
  if (object->frame) return;  // the frame's pool holds them
  for (Plug_Entry* list : {r->receive_entries, r->send_entries}) {
    while (Plug_Entry* e = list) {
      list = e->next;
      // Only load-frame entries carry a request block.
      if (e->request_block) mem_free(e->request_block, sizeof(KX_load_frame_request));
      mem_delete(e);
    }
  }
  mem_delete(r);
}

// The frame keeps first_receiver and last_receiver and the range stays linked inside, so
// KX_resume_frame_plugs can put it back.
void KX_suspend_frame_plugs(frame_instance* frame) {
  if (frame && frame->first_receiver && in_chain(frame->first_receiver)) {
    unlink_range(frame->first_receiver, frame->last_receiver);
  }
}

void KX_resume_frame_plugs(frame_instance* frame) {
  if (!frame || !frame->first_receiver || !frame->last_receiver) return;
  gobject* first = frame->first_receiver;
  gobject* last = frame->last_receiver;
  // A range that is already on the chain, or has any outer link, is not linked again.
  if (in_chain(first) || record_of(first)->previous_receiver || record_of(last)->next_receiver) {
    return;
  }
  // A resumed range goes to the head of the chain, not back to its old place.
  link_first(first, last);
}

// Only the head is dropped; the records keep their links.
void KX_clear_receive_chain() { receive_head = nullptr; }

gobject* KX_first_receiver() { return receive_head; }

// Also frees the free reusable read buffers and empties both.
void KX_reset_plugs_for_tests() {
  receive_head = nullptr;
  KX_periodic_receivers = 0;
  KX_reset_plug_buffers_for_tests();
}
