// Audio and Video objects: an object that owns a media record (the command
// block the media routines write and a media controller applies). A Video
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
