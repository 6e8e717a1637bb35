// The bucket rule shared by every 64-bucket name table of the system: the
// support hash tables and the display model's object, frame, colour and font
// tables, so one name lands in the same bucket everywhere.
#pragma once

constexpr int KX_NAME_HASH_BUCKETS = 64;

#include <cstddef>

// Bucket 0..63 of a name; 0 for the empty text (and for null).
int KX_name_hash(const char* name);
// The same for the first length characters (fewer when a terminator comes
// first): the bucket of one part of a longer text.
int KX_name_hash_n(const char* name, size_t length);
