// Window device contexts on the windows of the window layer: their client
// size, and their pixels shown through it.
#include "platform/gdi/gdi_internal.h"
#include "platform/win/window.h"

namespace {

bool client_size(void* window, int* width, int* height) {
  win_rect r;
  if (!win_get_client_rect(static_cast<win_window*>(window), &r)) return false;
  *width = r.right - r.left;
  *height = r.bottom - r.top;
  return true;
}

// Only what changed is copied; the window keeps the rest as last shown.
void present(void* window, const gdi_bitmap* pixels, const gdi_rect* changed) {
  const win_rect area = changed ? win_rect{changed->left, changed->top, changed->right, changed->bottom}
                                : win_rect{0, 0, pixels->width, pixels->height};
  win_present_pixels_area(static_cast<win_window*>(window), reinterpret_cast<const uint32_t*>(pixels->data),
                          pixels->width, pixels->height, pixels->stride, &area);
}

bool memory(void* window, uint8_t** data, int* width, int* height, int* stride) {
  return win_window_memory(static_cast<win_window*>(window), data, width, height, stride) != 0;
}

uint32_t memory_epoch() { return win_window_memory_epoch(); }

}  // namespace

extern const gdi_window_hooks gdi_win_hooks{client_size, present, memory, memory_epoch};
