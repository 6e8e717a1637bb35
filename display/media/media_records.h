// The media records of Audio and Video objects: the command block between
// the requests of the Audio and Video classes (GUI thread) and a media
// controller (a thread of its own). The requests are stored and counted;
// the controller applies them to a player and writes back what it applied
// and read.
//
// One mutex per media kind guards the records and their list. The GUI side
// holds it just for its stores; the controller copies a record's requests
// (file name too) under it, calls the player outside it and writes the
// results back under it. Only the controller unlinks and frees records, so a
// record it holds stays valid between its locked steps. The module words the
// controller polls are atomics.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

struct frame_instance;
struct win_window;
struct Audio_Player;
struct Video_Player;

constexpr int VIDEO_FRAME_RING = 10;

struct video_object_rec {
  char* first_name;
  char* second_name;
  char* third_name;  // handed to the status hook
  char* file_name;   // what Video_File asked for (malloc'ed)
  int32_t file_base;
  int32_t volume;
  int32_t balance;
  int32_t command;  // 0 none, 1 start, 2 stop, 3 play
  int32_t position;
  int32_t position_unit;
  uint8_t loop;
  uint8_t own_window;
  int32_t change_counter;
  uint8_t delete_request;
  uint8_t active;
  uint8_t mute;
  frame_instance* owner_frame;
  uint8_t info;
  int32_t notified_state;
  video_object_rec* next;
  video_object_rec* previous;
  float x, y, width, height;
  win_window* window;
  uint8_t native_size;
  char* open_file;
  int32_t file_counter;
  int32_t applied_volume;
  int32_t applied_balance;
  int32_t state;
  int32_t playing;
  int32_t applied_position;
  int32_t applied_position_unit;
  int32_t time;
  int32_t frame;
  int32_t percent;
  float applied_x, applied_y, applied_width, applied_height;
  uint8_t applied_loop;
  int32_t last_error;
  char* last_error_text;
  int32_t seen_change_counter;
  uint8_t applied_mute;
  Video_Player* player;
  uint8_t frame_ready;
  int32_t ring_index;
  void* frame_ring[VIDEO_FRAME_RING];
  void* frame_hook_target;  // the record itself, as the creator makes it

  // The newest frame as the GUI thread paints it: a copy of the player's
  // packed DIB (which lasts only five more frames), counted by serial.
  uint8_t* picture;
  size_t picture_size;
  uint32_t picture_serial;
  uint32_t painted_serial;
  // Where the object keeps its pointer to this record; cleared when the
  // record goes, so that a routine never reaches a freed record. Null once
  // the object itself is gone.
  video_object_rec** owner_slot;
};

struct audio_object_rec {
  char* first_name;
  char* second_name;
  char* third_name;
  char* file_name;
  int32_t file_base;
  int32_t volume;
  int32_t balance;
  int32_t command;
  int32_t position;
  int32_t position_unit;
  uint8_t loop;
  int32_t change_counter;
  uint8_t delete_request;
  uint8_t active;
  uint8_t mute;
  frame_instance* owner_frame;
  uint8_t info;
  int32_t notified_state;
  audio_object_rec* next;
  audio_object_rec* previous;
  char* open_file;
  int32_t file_counter;
  int32_t applied_volume;
  int32_t applied_balance;
  int32_t state;
  int32_t percent;
  int32_t playing;
  int32_t applied_position;
  int32_t applied_position_unit;
  int32_t time;
  uint8_t applied_loop;
  int32_t last_error;
  char* last_error_text;
  int32_t seen_change_counter;
  uint8_t applied_mute;
  Audio_Player* player;
  audio_object_rec** owner_slot;
};

// The lock of each kind's records and list.
std::mutex& video_records_lock();
std::mutex& audio_records_lock();

// ---- The object handlers (callers hold the kind's lock around list work) ----
video_object_rec* video_first_object();
video_object_rec* video_last_object();
video_object_rec* video_alloc_object();
video_object_rec* video_new_object();
void video_set_first_object(video_object_rec* record);
void video_set_last_object(video_object_rec* record);
uint8_t video_free_object(video_object_rec* record);
uint8_t video_delete_object(video_object_rec* record);
// Patterns: exactly "*" matches any name, anything else only an equal one.
video_object_rec* video_find_object(const char* first, const char* second, const char* third,
                                    video_object_rec* after);

audio_object_rec* audio_first_object();
audio_object_rec* audio_last_object();
audio_object_rec* audio_alloc_object();
audio_object_rec* audio_new_object();
void audio_set_first_object(audio_object_rec* record);
void audio_set_last_object(audio_object_rec* record);
uint8_t audio_free_object(audio_object_rec* record);
uint8_t audio_delete_object(audio_object_rec* record);
audio_object_rec* audio_find_object(const char* first, const char* second, const char* third,
                                    audio_object_rec* after);

// ---- Module words (atomics: polled without the lock) ----
int32_t video_request_count();
void video_bump_request();  // 0, 1, ..., 65537, 0, ...
int32_t video_spare_count();
int32_t video_bump_spare();
void video_controller_start();
void video_controller_stop();
int32_t video_controller_running();
uint8_t video_controller_stopping();
void video_set_controller_status(int32_t status);
int32_t video_controller_status();
int32_t video_set_suspend(int32_t value);
int32_t video_suspend_requested();

int32_t audio_request_count();
void audio_bump_request();
int32_t audio_spare_count();
int32_t audio_bump_spare();
void audio_controller_start();
void audio_controller_stop();
int32_t audio_controller_running();
uint8_t audio_controller_stopping();
void audio_set_controller_status(int32_t status);
int32_t audio_controller_status();
int32_t audio_set_suspend(int32_t value);
int32_t audio_suspend_requested();

// 1 when the file system's access test of the name with mode succeeds.
int video_file_exists(const char* file_name, int mode);
int audio_file_exists(const char* file_name, int mode);

// The frame's records are to be taken out by their controller: each gets its
// delete request and a change, and loses its object (whose memory goes with
// the frame). With no controller started for the kind the records are freed
// here, as nothing else ever would.
void KX_release_frame_videos(frame_instance* frame);
void KX_release_frame_audios(frame_instance* frame);

// Releases a record's texts, picture and player block (the player already
// destroyed), clears its object's pointer and deletes it from the list. The
// caller holds the kind's lock.
void video_discard_object(video_object_rec* record);
void audio_discard_object(audio_object_rec* record);

// ---- The record creator ----
struct media_record_init {
  const char* names[3];
  frame_instance* owner_frame;
  win_window* window;
  float x, y, width, height;
  uint8_t native_size;
  uint8_t own_window;
  uint8_t info;
  int32_t volume;
  int32_t balance;
};
// A new active record linked at the tail, reachable through *slot (which it
// clears when it goes); starts the kind's controller when none runs. Null
// when no memory.
video_object_rec* video_create_record(const media_record_init& init, video_object_rec** slot);
audio_object_rec* audio_create_record(const media_record_init& init, audio_object_rec** slot);

// What the controllers' layer installs: starting a kind's controller thread
// (nothing when one runs) and recording it for the wait at exit. 1 when a
// controller runs afterwards.
struct kx_media_controllers_service {
  int (*start_audio_controller)(win_window* window);
  int (*start_video_controller)(win_window* window);
  // 1 while the kind's controller thread has been started and not joined.
  int (*audio_controller_started)();
  int (*video_controller_started)();
};
extern const kx_media_controllers_service* kx_media_controllers;

// ---- Pictures: the GUI thread paints the newest frame of each record ----
// How a record's picture reaches its window: by default the DIB drawn
// scaled into the record's rectangle of its window's device context; a
// player with windows of its own may paint its own way.
struct kx_media_painter_service {
  void (*paint)(win_window* window, float x, float y, float width, float height, const uint8_t* dib, size_t size);
};
extern const kx_media_painter_service* kx_media_painter;
// Paints every record whose picture changed since it was painted, and those
// asked to paint again. GUI thread.
void KX_paint_media_pictures();
// Asks the record to paint its picture again (its window was redrawn).
void video_repaint(video_object_rec* record);
// The byte size of a packed DIB (header, colour table, pixels) when its
// header is usable, else 0.
size_t media_dib_size(const void* dib);

// Tests only: every record of both kinds freed, words back to their start.
void media_records_reset_for_tests();
