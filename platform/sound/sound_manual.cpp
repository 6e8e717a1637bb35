// The manual back-end: no output of its own; sound_device_render mixes the
// frames a caller asks for, so that tests step the sound by hand.
#include "platform/sound/sound_internal.h"

namespace {

int32_t manual_open(sound_device*) { return SOUND_OK; }
void manual_close(sound_device*) {}
int manual_device_count() { return 1; }

}  // namespace

const sound_backend sound_backend_manual = {
    .name = "manual",
    .open = manual_open,
    .close = manual_close,
    .device_count = manual_device_count,
    .manual = true,
};
