/*
 * Keeps a fixed table of at most 32 frame-unload listeners. Adding ignores a duplicate and
 * silently drops the new listener when the table is full. Removing shifts later entries down so
 * call order is kept, and telling calls each listener in the order it was added.
 */
#include "display/model/frame_instance.h"

namespace {

constexpr int kMaxListeners = 32;
frame_unload_listener listeners[kMaxListeners] = {};
int listener_count = 0;

}  // namespace

void KX_add_frame_unload_listener(frame_unload_listener listener) {
  for (int i = 0; i < listener_count; ++i) {
    if (listeners[i] == listener) return;
  }
  if (listener_count < kMaxListeners) listeners[listener_count++] = listener;
}

void KX_remove_frame_unload_listener(frame_unload_listener listener) {
  for (int i = 0; i < listener_count; ++i) {
    if (listeners[i] != listener) continue;
    for (int j = i + 1; j < listener_count; ++j) listeners[j - 1] = listeners[j];
    --listener_count;
    return;
  }
}

void KX_tell_frame_unload_listeners(frame_instance* frame) {
  for (int i = 0; i < listener_count; ++i) listeners[i](frame);
}
