/*
 * Keeps a list of collectors for each frame and, for each of the KX_COLLECTOR_LISTS list numbers,
 * a doubly linked chain of the frames that hold collectors on that list. KX_init_coll must run
 * while a frame is current, and it pushes the collector onto that frame's list.
 * KX_add_frame_collectors then puts the frame at the head of each chain where it has collectors.
 * KX_update_collectors walks the chains in list order and sends changed values, while
 * KX_release_frame_collectors unbinds and unlinks a frame together with the frames nested in it.
 */
#include "display/plugs/collectors.h"

#include "display/plugs/plugs.h"
#include "display/model/frame_instance.h"
#include "display/model/node_tree.h"
#include "display/update/update_state.h"
#include "support/util/msg.h"

namespace {

// The plug of its entries that a collector writes its result on.
constexpr int32_t kResultPlug = 0;

// One chain head per list number; frames are linked through collector_next and collector_previous
// at the same index.
frame_instance* chains[KX_COLLECTOR_LISTS] = {};

// True for the frame itself or for any frame nested inside it.
bool lies_in(const frame_instance* f, const frame_instance* frame) {
  return f == frame || KX_is_ancestor(frame, f);
}

// A frame without a previous is taken to be the chain's head. Both links are cleared afterwards,
// so the frame can be linked again later.
void unlink(int list, frame_instance* f) {
  frame_instance* next = f->collector_next[list];
  frame_instance* previous = f->collector_previous[list];
  if (previous) {
    previous->collector_next[list] = next;
  } else {
    chains[list] = next;
  }
  if (next) next->collector_previous[list] = previous;
  f->collector_next[list] = f->collector_previous[list] = nullptr;
}

}  // namespace

void KX_init_coll(collector* c, int32_t list, collector_fn evaluate) {
  auto* frame = static_cast<frame_instance*>(KX_get_current_frame());
  if (!frame) {
    KX_MSG_ERROR(9, 1, "KX_init_coll: called outside of init function\n");
    return;
  }
  if (!c || list < 0 || list >= KX_COLLECTOR_LISTS) {
    KX_PRINT_ERROR("KX_init_coll: collector list %ld out of range\n", static_cast<long>(list));
    return;
  }
  c->evaluate = evaluate;
  c->last_iteration = -1;
  c->next = frame->collectors[list];
  frame->collectors[list] = c;
}

void KX_add_frame_collectors(frame_instance* frame) {
  for (int list = 0; list < KX_COLLECTOR_LISTS; ++list) {
    if (!frame->collectors[list]) continue;
    frame->collector_next[list] = chains[list];
    frame->collector_previous[list] = nullptr;
    if (chains[list]) chains[list]->collector_previous[list] = frame;
    chains[list] = frame;
  }
}

void KX_update_collectors() {
  for (int list = 0; list < KX_COLLECTOR_LISTS; ++list) {
    for (frame_instance* f = chains[list]; f; f = f->collector_next[list]) {
      for (collector* c = f->collectors[list]; c; c = c->next) {
        float v = 0;
        if (!c->entries || !c->evaluate || !c->evaluate(c, &v)) continue;
        // The first result is always written, even 0, because last_iteration is -1 until then;
        // after that, only a value different from the last one written is sent.
        if (c->last_iteration != -1 && v == c->last_value) continue;
        KX_plug_send(c->entries, kResultPlug, KX_PLUG_SRC_F32, &v, 1);
        c->last_value = v;
        c->last_iteration = KX_iteration_counter;
      }
    }
  }
}

void KX_release_frame_collectors(frame_instance* frame) {
  for (int list = 0; list < KX_COLLECTOR_LISTS; ++list) {
    for (frame_instance* f = chains[list]; f;) {
      // The next frame is saved first, because unlink clears f's links.
      frame_instance* next = f->collector_next[list];
      if (lies_in(f, frame)) {
        for (collector* c = f->collectors[list]; c; c = c->next) {
          // The first entry is unbound with 0 and every later one with 1, matching how the channel
          // counts one writer and then readers.
          int32_t flag = 0;
          for (Plug_Entry* e = c->entries; e; e = e->next) {
            KX_unbind_plug_channel(e, flag);
            flag = 1;
          }
        }
        unlink(list, f);
      }
      f = next;
    }
  }
}
