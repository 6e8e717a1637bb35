// Starting and stopping the controller threads, and what both controllers
// share: the sound object, the lock around the service entries, the waits.
#include "plugins/multimedia/media_controllers.h"

#include <mutex>

#include "display/media/media_records.h"
#include "kernel/main/kernel_services.h"
#include "kernel/shell/shell.h"
#include "platform/os/named_event.h"
#include "support/osi/osi.h"

sound_holder media_sound_holder = nullptr;
const kx_media_followers_service* kx_media_followers = nullptr;

namespace {

void (*sleeper)(uint32_t) = osi_sleep;
std::mutex player_creation;
// The starters run on the GUI thread; the lock keeps a starter and a stop
// from recording and joining one thread at once.
std::mutex starting;

// The entry's window: the audio controller reads the first word, the video
// controller the second.
void* audio_parameter[2];
void* video_parameter[2];

void* run_audio(void* parameter) { return reinterpret_cast<void*>(audio_controller_main(parameter)); }
void* run_video(void* parameter) { return reinterpret_cast<void*>(video_controller_main(parameter)); }

// A thread that ended by itself (start-up failed) is joined, so that the
// next record may start a new one.
bool running(main_controller_thread& t) {
  if (!t.set) return false;
  if (pthread_tryjoin_np(t.thread, nullptr) == 0) {
    t.set = 0;
    return false;
  }
  return true;
}

int start(main_controller_thread& t, void* (*body)(void*), void** parameter) {
  std::lock_guard<std::mutex> hold(starting);
  if (running(t)) return 1;
  pthread_t thread;
  if (pthread_create(&thread, nullptr, body, parameter) != 0) return 0;
  t.thread = thread;
  t.set = 1;
  return 1;
}

void stop_and_join(main_controller_thread& t, void (*stop)()) {
  std::lock_guard<std::mutex> hold(starting);
  stop();
  if (!t.set) return;
  pthread_join(t.thread, nullptr);
  t.set = 0;
}

// A controller whose start-up failed has ended: it will take no record
// out, so the frame release frees them itself.
int audio_started() {
  std::lock_guard<std::mutex> hold(starting);
  return running(main_audio_thread) ? 1 : 0;
}
int video_started() {
  std::lock_guard<std::mutex> hold(starting);
  return running(main_video_thread) ? 1 : 0;
}

constexpr kx_media_controllers_service controllers = {
    .start_audio_controller = media_start_audio_controller,
    .start_video_controller = media_start_video_controller,
    .audio_controller_started = audio_started,
    .video_controller_started = video_started,
};

constexpr kx_media_service stops = {
    .audio_controller_stop = audio_controller_stop,
    .video_controller_stop = video_controller_stop,
};

}  // namespace

void media_sleep(uint32_t msecs) { sleeper(msecs); }
void media_set_sleep_for_tests(void (*sleep)(uint32_t msecs)) { sleeper = sleep ? sleep : osi_sleep; }
void media_lock_player_creation() { player_creation.lock(); }
void media_unlock_player_creation() { player_creation.unlock(); }

void media_signal_ready(const char* event_name) {
  os_event* ready = os_event_create(event_name, false, false);
  os_event_set(ready);
  os_event_close(ready);
}

int media_start_video_controller(win_window* window) {
  video_parameter[1] = window;
  return start(main_video_thread, run_video, video_parameter);
}

int media_start_audio_controller(win_window* window) {
  audio_parameter[0] = window;
  return start(main_audio_thread, run_audio, audio_parameter);
}

void media_stop_video_controller() { stop_and_join(main_video_thread, video_controller_stop); }
void media_stop_audio_controller() { stop_and_join(main_audio_thread, audio_controller_stop); }

void multimedia_install() {
  kx_media_controllers = &controllers;
  kx_media = &stops;
}
