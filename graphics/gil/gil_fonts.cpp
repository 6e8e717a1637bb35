// Font lookup and the font override stack: while an object's font override
// is pushed, font selection is locked so that the object's own draw code
// cannot change the font.
#include "graphics/gil/gil.h"
#include "graphics/gil/gil_internal.h"
#include "graphics/gil/gil_stack.h"
#include "support/util/msg.h"

namespace {

struct font_state {
  gil_stack ids;
  uint16_t sizes[gil_stack::capacity] = {};
};

font_state f;

void select_font(int32_t id, uint16_t size) {
  if (kx_font_front_end) kx_font_front_end->select_font(id, size);
}

void lock(bool on) {
  if (!kx_font_front_end) return;
  (on ? kx_font_front_end->lock_font_selection : kx_font_front_end->unlock_font_selection)();
}

// The font of the top entry, with font selection locked around it.
void select_locked(int32_t id, uint16_t size) {
  lock(false);
  select_font(id, size);
  lock(true);
}

}  // namespace

const kx_font_front_end_service* kx_font_front_end = nullptr;

void gil_select_default_font() { select_font(-1, 0); }

void gil_reset_fonts_for_tests() {
  f = font_state{};
  kx_font_front_end = nullptr;
}

int32_t KX_find_font(const char* name) {
  const int32_t id =
      kx_font_front_end && name ? kx_font_front_end->font_id_by_name(name) : -1;
  if (id >= 0) return id;
  KX_MSG_ERROR(21, 49, "Font %s is not compiled into prototype.\n", name ? name : "(null)");
  KX_MSG_ERROR(21, 50, "Default font will be used\n");
  return 0;
}

void KX_push_font(int32_t font_id, uint16_t size) {
  if (!f.ids.push("font", static_cast<uint16_t>(font_id))) return;
  f.sizes[f.ids.depth] = size;
  select_locked(font_id, size);
}

void KX_pop_font() {
  if (f.ids.pop()) {
    select_locked(static_cast<int16_t>(f.ids.top()), f.sizes[f.ids.depth]);
  } else {
    lock(false);
    select_font(-1, 0);
  }
}
