// Finding objects by frame and object name, the current path, and the
// reverse: full, relative and split names.
#pragma once

#include <cstdint>

#include "display/model/gnode.h"
#include "kernel/main/class_code.h"

// The lookup behind every action routine. Either name may be null. A wanted
// class of KX_CLASS_ANY accepts any class; a PPI is accepted where a CRT is
// wanted. Unknown names and wrong classes are reported and give null.
gobject* KX_find_object(const char* frame, const char* object, class_code wanted_class);
// The same for a caller outside the runtime, which gives the class as its
// number.
inline gobject* KX_find_object(const char* frame, const char* object, int32_t wanted_class) {
  return KX_find_object(frame, object, static_cast<class_code>(wanted_class));
}

gobject* KX_find_in_table(name_hash* table, const char* name);
void KX_add_to_table(name_hash* table, gobject* object);
gobject* KX_remove_from_table(name_hash* table, const char* name);
// Unlinks that very object (names need not be unique).
void KX_remove_object_from_table(name_hash* table, gobject* object);
gobject* KX_walk_path(gnode* start, const char* dotted_name);

void Set_Path(const char* path);
// The node and text of the current path (null when unset).
gnode* KX_get_path_node();
const char* KX_get_path_text();
// A path into a node being removed would point into freed memory: the path
// becomes unset when it lies at or below the node.
void KX_forget_path_into(gnode* node);

// "frame.object" in a static 256-byte buffer.
const char* KX_frame_dot_object(const char* frame, const char* object);
const char* KX_get_full_name(gobject* object);
const char* KX_get_relative_name(gobject* object);
// The frame part and the object part of an object's name, for events.
void KX_split_object_name(gobject* object, bool relative, const char** frame_part, const char** object_part);
// Both parts relative to the object's frame where that names it, as the
// classes' events take them.
struct object_name_parts {
  const char* frame = "";
  const char* object = "";
};
object_name_parts KX_event_name_parts(gobject* object);
int KX_count_name_parts(const char* name);
void KX_report_wrong_class(const char* name, class_code wanted_class);
