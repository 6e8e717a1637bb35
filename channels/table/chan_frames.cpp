#include "channels/table/chan_frames.h"

#include <cstdint>

#include "display/model/frame_instance.h"
#include "support/util/mem.h"

namespace {

// The frame instance has no field for its copies, so the heads are kept
// here, by frame. A frame has them from its first copy until its release.
struct frame_row {
  gnode* frame;
  Chan_Record* first;
  frame_row* next;
};

constexpr int bucket_count = 64;
frame_row* rows[bucket_count];

frame_row** bucket(const gnode* frame) {
  return &rows[(reinterpret_cast<uintptr_t>(frame) >> 4) % bucket_count];
}

frame_row* find(const gnode* frame) {
  for (frame_row* r = *bucket(frame); r; r = r->next) {
    if (r->frame == frame) return r;
  }
  return nullptr;
}

}  // namespace

Chan_Record* KX_frame_local_chans(gnode* frame) {
  const frame_row* r = find(frame);
  return r ? r->first : nullptr;
}

void KX_set_frame_local_chans(gnode* frame, Chan_Record* first) {
  frame_row* r = find(frame);
  if (!r) {
    r = mem_new<frame_row>();
    r->frame = frame;
    r->next = *bucket(frame);
    *bucket(frame) = r;
  }
  r->first = first;
}

void KX_forget_frame_local_chans(gnode* frame) {
  for (frame_row** link = bucket(frame); *link; link = &(*link)->next) {
    if ((*link)->frame == frame) {
      frame_row* r = *link;
      *link = r->next;
      mem_delete(r);
      return;
    }
  }
}

void KX_forget_all_frame_local_chans() {
  for (frame_row*& head : rows) {
    while (head) {
      frame_row* r = head;
      head = r->next;
      mem_delete(r);
    }
  }
}

gnode* KX_nested_frame(gnode* frame) {
  return frame ? static_cast<frame_instance*>(frame)->sub_frames : nullptr;
}
