// Collectors: generated computations attached to a frame that write a
// derived value to a send plug whenever it changes, once per iteration.
#pragma once

#include <cstdint>

struct Plug_Entry;
struct frame_instance;

struct collector {
  Plug_Entry* entries;  // send plug entries written; null writes nothing
  bool (*evaluate)(collector* self, float* result);
  intptr_t word;
  int32_t last_iteration;  // -1: never written
  float last_value;
  collector* next;
};

using collector_fn = bool (*)(collector* self, float* result);

void KX_init_coll(collector* c, int32_t list, collector_fn evaluate);
void KX_add_frame_collectors(frame_instance* frame);
void KX_update_collectors();
void KX_release_frame_collectors(frame_instance* frame);
