// Audio and Video objects: an object that owns a media record (the command
// block the class's requests below write and a media controller applies). A Video
// object's box, projected to its window's pixels, is the picture's
// rectangle.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"

struct class_record;
struct video_object_rec;
struct audio_object_rec;

extern const class_record KX_audio_class;
extern const class_record KX_video_class;

// An Audio or Video object's record, null once the record has gone (read
// under the kind's records lock).
audio_object_rec* KX_audio_record(gobject* object);
video_object_rec* KX_video_record(gobject* object);

// Requests to the media controller of an Audio or Video object. Each is
// stored in the object's record under its kind's records lock, counted, and
// the controller woken; false when the object has no record (any more).
bool KX_media_has_record(gobject* object);
bool KX_media_set_file(gobject* object, const char* name);
// The unit as the player takes it: 2 percent, 3 frame (a Video only), any
// other time.
bool KX_media_start(gobject* object, int32_t position, int32_t unit);
// Gives the position the player had reached, in the unit asked.
bool KX_media_stop(gobject* object, int32_t unit, int32_t* position);
bool KX_media_set_volume(gobject* object, int32_t volume);
bool KX_media_set_balance(gobject* object, int32_t balance);
bool KX_media_set_mute(gobject* object, uint8_t on);
bool KX_media_set_loop(gobject* object, uint8_t on);
// Reads; nothing is counted.
bool KX_media_volume(gobject* object, int32_t* volume);
bool KX_media_balance(gobject* object, int32_t* balance);
