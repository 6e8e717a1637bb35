// The SDL back-end: one SDL audio device at the device's own format, whose
// callback is the mixer. SDL converts to whatever the driver plays.
#include <SDL.h>

#include "platform/sound/sound_internal.h"

namespace {

void SDLCALL feed(void* user, Uint8* stream, int len) {
  auto* device = static_cast<sound_device*>(user);
  sound_mix(device, reinterpret_cast<int16_t*>(stream), static_cast<uint32_t>(len) / 4u);
}

int32_t sdl_open(sound_device* device) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SOUND_ERR_NO_DRIVER;
  SDL_AudioSpec want{};
  want.freq = SOUND_DEVICE_RATE;
  want.format = AUDIO_S16SYS;
  want.channels = SOUND_DEVICE_CHANNELS;
  want.samples = 512;
  want.callback = feed;
  want.userdata = device;
  SDL_AudioSpec have{};
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (id == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return SOUND_ERR_ALLOCATED;
  }
  device->sdl_id = id;
  SDL_PauseAudioDevice(id, 0);
  return SOUND_OK;
}

void sdl_close(sound_device* device) {
  // Waits for a callback under way to end.
  SDL_CloseAudioDevice(device->sdl_id);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

int sdl_device_count() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  int n = SDL_GetNumAudioDevices(0);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  // A driver that cannot list its devices (-1) still has its default one.
  return n < 0 ? 1 : n;
}

}  // namespace

const sound_backend sound_backend_sdl = {
    .name = "sdl",
    .open = sdl_open,
    .close = sdl_close,
    .device_count = sdl_device_count,
    .manual = false,
};
