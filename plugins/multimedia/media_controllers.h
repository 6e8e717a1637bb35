// The media controllers: one thread per media kind owns every player of its
// kind, finds the players in the service registry and applies the requests
// the media routines write into the records (display/media). Started by the
// first record of the kind; stopped and waited for at exit.
#pragma once

#include <cstdint>

#include "support/mosk/player_service.h"

struct win_window;

// A controller's table of services: the player table a registry row's entry
// returned (null when it failed or the row has no entry) and a copy of the
// row's file extension.
template <typename Player>
struct media_service_entry {
  Player* table;
  char* extension;
};

// The thread procedures; parameter: two pointer-sized words, the second
// (video) or the first (audio) the window handed to every entry. Exit code
// -1 when start-up fails, 1 after a normal stop.
intptr_t video_controller_main(void* parameter);
intptr_t audio_controller_main(void* parameter);
void video_controller_release_all();
void audio_controller_release_all();

// A program that follows its media above this layer: told with a record's
// third name and "PLAY" or "STOP" when its playing state changes, and with a
// record's frame-hook target (the record itself, as records are made) after
// a new frame, outside the records' lock, once the controller has copied
// the frame for the GUI thread to paint. The panel follows none.
struct kx_media_followers_service {
  void (*video_status_hook)(const char* name, const char* state);
  void (*video_frame_hook)(void* target);
  void (*audio_status_hook)(const char* name, const char* state);
};
extern const kx_media_followers_service* kx_media_followers;  // null until installed

// The one sound object of the process, shared by both controllers' entries.
extern sound_holder media_sound_holder;

// Starts the kind's controller thread unless one runs, recording it for the
// wait at exit; 1 when one runs afterwards.
int media_start_video_controller(win_window* window);
int media_start_audio_controller(win_window* window);
// A thread that waits on the kind's event of this name (opened before the
// controller starts) learns that the controller has made its players.
constexpr const char* kAudioControllerEvent = "Kivo_Audio_Controller_Event";
constexpr const char* kVideoControllerEvent = "Kivo_Video_Controller_Event";

// Stops the kind's controller and joins its thread (at most about 10 s).
void media_stop_video_controller();
void media_stop_audio_controller();

// Installs the starters for the record creator and the stops for the exit.
void multimedia_install();

// ---- Inside the controllers ----
// Every wait of the controllers; tests replace it to run passes at once.
void media_sleep(uint32_t msecs);
void media_set_sleep_for_tests(void (*sleep)(uint32_t msecs));
// Serialises the service entries of both controllers, so that exactly one
// creates the shared sound object.
void media_lock_player_creation();
void media_unlock_player_creation();
// Signals the named event once: whoever holds it open is woken.
void media_signal_ready(const char* event_name);

// One controller's life in steps, so that tests can run its passes on their
// own thread: start-up (0, or -1 when it fails and the thread ends), one
// turn of the loop (false once the loop has ended), and the end (the exit
// code, 1).
int video_controller_startup(win_window* window);
bool video_controller_turn();
intptr_t video_controller_finish();
int audio_controller_startup(win_window* window);
bool audio_controller_turn();
intptr_t audio_controller_finish();
