// Named collections of (frame, object) members: one call of a routine that
// expands collections acts on every member.
#pragma once

#include "display/model/lookup.h"

// The collection lookup every routine that expands collections asks:
// installed by the first Add_To_Collection, null before it. Given
// "frame.object", the members when it names a collection, else null.
struct collection_member {
  const char* frame;
  const char* object;
  collection_member* next;
};
extern collection_member* (*KX_collection_hook)(const char* frame_dot_object);

void Add_To_Collection(const char* collection, const char* frame, const char* object);
void Delete_From_Collection(const char* collection, const char* frame, const char* object);
// Asks for the object's full redraw.
void Update_Object(const char* frame, const char* object);

// The lookup Add_To_Collection installs in KX_collection_hook: the members
// of the collection of that name (the last added first), or null when the
// name has a '.' or names no collection.
collection_member* KX_collection_members(const char* name);
// Back to no collections, as before the first Add_To_Collection.
void KX_reset_collections();
