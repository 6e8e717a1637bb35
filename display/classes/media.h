// Audio and Video objects: an object that owns a media record (the command
// block the media routines write and a media controller applies). A Video
// object's box, projected to its window's pixels, is the picture's
// rectangle.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "display/model/object_desc.h"

struct class_record;
struct video_object_rec;
struct audio_object_rec;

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

extern const class_record KX_audio_class;
extern const class_record KX_video_class;

void KX_audio_create(media_object* object, const media_desc* desc);
void KX_video_create(media_object* object, const media_desc* desc);
