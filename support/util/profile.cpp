/*
 * Turns INI-style text into a map of sections, each a map of keys to values, both ordered without
 * regard to case. profile_read opens the file through kx_open_start_file, reads all its bytes and
 * hands them to profile_parse. The getters find a value through find_value and either copy it, cut
 * to the caller's buffer, or read its leading integer.
 */
#include "support/util/profile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "support/util/start_file.h"

namespace {

// The unsigned char cast keeps isspace defined for bytes of 128 and above; the '\r' of a CR LF
// line end is removed here too.
std::string_view trim(std::string_view s) {
  while (!s.empty() && isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

const std::string* find_value(const profile_file& profile, const char* section, const char* key) {
  if (!section || !key) return nullptr;
  auto s = profile.sections.find(section);
  if (s == profile.sections.end()) return nullptr;
  auto k = s->second.find(key);
  return k == s->second.end() ? nullptr : &k->second;
}

}  // namespace

// Compares lowercased bytes; when one name is a prefix of the other, the shorter sorts first.
// "Key" and "KEY" are therefore equivalent, so they share one map entry.
bool profile_key_less::operator()(const std::string& a, const std::string& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const int x = tolower(static_cast<unsigned char>(a[i]));
    const int y = tolower(static_cast<unsigned char>(b[i]));
    if (x != y) return x < y;
  }
  return a.size() < b.size();
}

profile_file profile_parse(const char* text, size_t size) {
  profile_file out;
  if (!text) return out;
  std::string_view rest(text, size);
  std::map<std::string, std::string, profile_key_less>* section = nullptr;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    std::string_view line = trim(rest.substr(0, end));
    // A last line without '\n' gets npos, and substr then takes the whole rest, which leaves rest
    // empty.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      // A header without ']' sets section to null, so its keys are dropped until the next valid
      // header. operator[] reuses a section that was opened before under any case, and "[]" names
      // a section "".
      section = close == std::string_view::npos ? nullptr : &out.sections[std::string(trim(line.substr(1, close - 1)))];
      continue;
    }
    const size_t equals = line.find('=');
    if (!section || equals == std::string_view::npos) continue;
    const std::string_view name = trim(line.substr(0, equals));
    std::string_view value = trim(line.substr(equals + 1));
    // Quotes are removed only when they stand at both ends, so a lone '"' stays in the value.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // emplace never overwrites, so the first of two equal keys wins; a line with an empty name is
    // passed over.
    if (!name.empty()) section->emplace(std::string(name), std::string(value));
  }
  return out;
}

bool profile_read(const char* path, profile_file* out) {
  if (!out) return false;
  *out = profile_file{};
  FILE* f = kx_open_start_file(path);
  if (!f) return false;
  std::vector<char> bytes;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  fclose(f);
  *out = profile_parse(bytes.data(), bytes.size());
  return true;
}

size_t profile_get_string(const profile_file& profile, const char* section, const char* key, const char* fallback,
                          char* out, size_t size) {
  if (!out || size == 0) return 0;
  const std::string* value = find_value(profile, section, key);
  const char* text = value ? value->c_str() : fallback ? fallback : "";
  size_t n = strlen(text);
  // One byte is kept for the terminator; size 0 was refused above. Example: "Engine%Panel" into
  // size 7 copies 6 bytes, "Engine".
  if (n > size - 1) n = size - 1;
  memcpy(out, text, n);
  out[n] = '\0';
  return n;
}

int32_t profile_get_int(const profile_file& profile, const char* section, const char* key, int32_t fallback) {
  const std::string* value = find_value(profile, section, key);
  if (!value) return fallback;
  errno = 0;
  // strtoll stops at the first non-digit, so "12abc" gives 12 and text with no digits gives 0. An
  // overflowing value saturates to LLONG_MAX or LLONG_MIN, which the clamps below bring into
  // int32.
  const long long v = strtoll(value->c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}
