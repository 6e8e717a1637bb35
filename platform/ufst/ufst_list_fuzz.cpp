// Font-list files of any bytes, and every name they give.
#include <cstdint>
#include <cstring>

#include "platform/ufst/ufst.h"

namespace {

// Traps when a parse reports success but leaves a collection name that does not end inside its
// 64-byte buffer or an index outside 0 .. 0xFFFF, and likewise for the face name.
void check_name(const char* name) {
  char collection[64], face[64];
  int32_t index = 0;
  if (ufst_parse_font_name(name, collection, sizeof collection, &index)) {
    if (strlen(collection) >= sizeof collection || index < 0 || index > 0xFFFF) __builtin_trap();
  }
  if (ufst_face_of_name(name, face, sizeof face) && strlen(face) >= sizeof face) __builtin_trap();
}

// Callback for every name the list parser gives; the context is the caller's count of names.
void each(void* context, const char* name) {
  ++*static_cast<size_t*>(context);
  // Every name given must be non-empty and at most kUfstListLineMax characters long.
  if (!*name || strlen(name) > kUfstListLineMax) __builtin_trap();
  check_name(name);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t count = 0;
  ufst_parse_font_list(reinterpret_cast<const char*>(data), size, each, &count);
  // The bytes as one name as well.
  char name[512];
  // At most 511 bytes are copied so that the terminator fits; an input of 1000 bytes gives n =
  // 511.
  const size_t n = size < sizeof name - 1 ? size : sizeof name - 1;
  memcpy(name, data, n);
  name[n] = 0;
  check_name(name);
  return 0;
}
