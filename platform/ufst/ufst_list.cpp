// Font-list files and font names, read by the kit and by the loaders that
// list MicroType fonts.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/os/os.h"
#include "platform/ufst/ufst.h"

namespace {

// Larger files are not font lists.
constexpr long kListFileMax = 1 << 20;

}  // namespace

// The signature must be an exact prefix and the second line is skipped. Each later line has a
// trailing '\r' removed and is passed as a NUL-terminated copy in a stack buffer, so each may keep
// the name only during the call.
bool ufst_parse_font_list(const char* data, size_t size, void (*each)(void* context, const char* name),
                          void* context) {
  if (!data || !each) return false;
  const size_t signature = strlen(kUfstListSignature);
  if (size < signature || memcmp(data, kUfstListSignature, signature) != 0) return false;
  size_t at = signature;
  // The second line is not read for names.
  while (at < size && data[at] != '\n') at++;
  // With no newline after the second line, at equals size and no names are read.
  if (at < size) at++;
  char line[kUfstListLineMax + 1];
  while (at < size) {
    size_t end = at;
    while (end < size && data[end] != '\n') end++;
    size_t length = end - at;
    if (length > 0 && data[at + length - 1] == '\r') length--;
    // Empty lines, lines over kUfstListLineMax characters and lines containing a NUL byte are
    // skipped.
    if (length > 0 && length <= kUfstListLineMax && !memchr(data + at, 0, length)) {
      memcpy(line, data + at, length);
      line[length] = 0;
      each(context, line);
    }
    // A last line with no trailing newline is still handled; at then passes size and the loop
    // ends.
    at = end + 1;
  }
  return true;
}

bool ufst_read_font_list(const char* path, void (*each)(void* context, const char* name), void* context,
                         const char** refused) {
  // Cleared first so that a failure before the open never leaves an earlier value.
  if (refused) *refused = nullptr;
  if (!path) return false;
  const int fd = os_open_regular_file(path, kListFileMax, false, refused);
  if (fd < 0) return false;
  FILE* file = fdopen(fd, "rb");
  // Once fdopen succeeds, fclose owns the descriptor; on failure it has to be closed here.
  if (!file) {
    close(fd);
    return false;
  }
  std::vector<char> data;
  char chunk[4096];
  size_t n;
  bool ok = true;
  while ((n = fread(chunk, 1, sizeof chunk, file)) > 0) {
    // Reading more than kListFileMax bytes fails the whole read, even after the file has opened.
    if (data.size() + n > size_t(kListFileMax)) {
      ok = false;
      break;
    }
    data.insert(data.end(), chunk, chunk + n);
  }
  fclose(file);
  return ok && ufst_parse_font_list(data.data(), data.size(), each, context);
}

// "Arial(abczf,12)" yields collection "abczf" and index 12; a missing ')', as in "Arial(abczf,12",
// is also accepted.
bool ufst_parse_font_name(const char* name, char* collection, size_t collection_size, int32_t* index) {
  if (!name || !collection || collection_size == 0 || !index) return false;
  const char* open = strrchr(name, '(');
  if (!open || !open[1]) return false;
  const char* comma = strchr(open + 1, ',');
  if (!comma || comma == open + 1) return false;
  const size_t length = size_t(comma - open - 1);
  // A collection is a file of the kit's directory, not a path.
  if (length >= collection_size || memchr(open + 1, '/', length) || memchr(open + 1, '\\', length)) return false;
  const char* digits = comma + 1;
  // Requires a digit here because strtol would otherwise accept leading spaces and signs.
  if (*digits < '0' || *digits > '9') return false;
  errno = 0;
  char* end = nullptr;
  const long value = strtol(digits, &end, 10);
  if (errno != 0 || value < 0 || value > 0xFFFF) return false;
  // Any text after the digits other than ')' rejects the name.
  if (*end != ')' && *end != 0) return false;
  memcpy(collection, open + 1, length);
  collection[length] = 0;
  *index = int32_t(value);
  return true;
}

// Copies everything before the last '(': "Arial(abczf,12)" gives "Arial", including any trailing
// spaces.
bool ufst_face_of_name(const char* name, char* face, size_t face_size) {
  if (!name || !face || face_size == 0) return false;
  const char* open = strrchr(name, '(');
  if (!open) return false;
  const size_t length = size_t(open - name);
  if (length >= face_size) return false;
  memcpy(face, name, length);
  face[length] = 0;
  return true;
}
