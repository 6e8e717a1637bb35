#include "graphics/kxgl/picture.h"

#include "graphics/kxgl/driver.h"
#include "graphics/kxgl/flat_api.h"

namespace {

// Between a probe's begin and end: the renderer and the back-end that probe.
Kxgl_Renderer* probed = nullptr;
const Kxgl_Picture_Ops* probed_ops = nullptr;

const Kxgl_Picture_Ops* ops_of(Kxgl_Renderer** renderer) {
  Kxgl_Driver* d = kxgl_current_driver();
  *renderer = d ? d->current_renderer : nullptr;
  return d && *renderer ? d->picture_ops : nullptr;
}

}  // namespace

bool kxgl_probe_begin() {
  Kxgl_Renderer* r = nullptr;
  const Kxgl_Picture_Ops* ops = ops_of(&r);
  if (!ops || probed || !ops->probe_begin(r)) return false;
  probed = r;
  probed_ops = ops;
  return true;
}

bool kxgl_probe_end(uint64_t* sum) {
  Kxgl_Renderer* r = probed;
  const Kxgl_Picture_Ops* ops = probed_ops;
  probed = nullptr;
  probed_ops = nullptr;
  if (!r || !ops) return false;
  // The probed renderer gets its slots back even when the routine moved to
  // another driver or renderer; what it drew there cannot be kept.
  const bool kept = ops->probe_end(r, sum);
  Kxgl_Renderer* current = nullptr;
  ops_of(&current);
  return kept && r == current;
}

Kxgl_Picture* kxgl_picture_record(void (*draw)(void*), void* arg) {
  Kxgl_Renderer* r = nullptr;
  const Kxgl_Picture_Ops* ops = ops_of(&r);
  return ops && !probed ? ops->record(r, draw, arg) : nullptr;
}

bool kxgl_picture_show(const Kxgl_Picture* picture) {
  Kxgl_Renderer* r = nullptr;
  ops_of(&r);
  return picture && r && picture->ops->show(r, picture);
}

void kxgl_picture_free(Kxgl_Picture* picture) {
  if (picture) picture->ops->free(picture);
}

size_t kxgl_picture_bytes(const Kxgl_Picture* picture) { return picture ? picture->ops->bytes(picture) : 0; }
