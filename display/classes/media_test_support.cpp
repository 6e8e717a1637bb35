/*
 * Builds Audio and Video objects for tests. Each keeps its description beside its object so the
 * pointer the object stores stays valid, with a box reaching 100 on both axes and full volume.
 */
#include "display/classes/media_test_support.h"

#include "display/classes/media_private.h"

struct media_test_object {
  media_desc desc{};
  media_object object{};
};

template struct test_object_free<media_test_object>;

media_test_object_ptr media_test_make(const char* name) {
  media_test_object_ptr made(new media_test_object);
  media_desc& d = made->desc;
  d.head.name = name;
  d.head.box[1] = d.head.box[3] = 100;
  d.x2 = d.y2 = 100;
  d.volume = 100;
  return made;
}

void media_test_create_video(media_test_object* object) { KX_video_create(&object->object, &object->desc); }

void media_test_create_audio(media_test_object* object) { KX_audio_create(&object->object, &object->desc); }

gobject* media_test_node(media_test_object* object) { return &object->object; }
