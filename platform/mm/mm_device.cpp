// The sound output device count and the clock, from the layers that have
// them.
#include "platform/mm/mm.h"
#include "platform/os/os.h"
#include "platform/sound/sound.h"

int mm_wave_out_device_count() { return sound_output_device_count(); }

uint32_t mm_time_ms() { return static_cast<uint32_t>(os_tick_ms()); }
