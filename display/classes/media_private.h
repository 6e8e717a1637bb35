// The records of Audio and Video objects, for the class's own files, its
// tests and the programs that lay objects out; action routines reach them
// through media.h.
#pragma once

#include <cstdint>

#include "display/classes/media.h"
#include "display/model/object_desc.h"

// The generated description: the box, the player's flags and the initial
// volume and balance.
struct media_desc {
  object_desc head;
  float x1, x2, y1, y2;
  uint8_t own_window;   // the player shows the picture in a window of its own
  uint8_t native_size;  // the picture at the film's own size
  uint8_t info;         // every status pass refreshes time, frame and percent
  int32_t volume;       // 0..100
  int32_t balance;      // -100..100
};

// The record pointer is cleared when the record goes; a routine finding it
// null treats the object as not found.
struct media_object : gobject {
  video_object_rec* video;
  audio_object_rec* audio;
};

void KX_audio_create(media_object* object, const media_desc* desc);
void KX_video_create(media_object* object, const media_desc* desc);
