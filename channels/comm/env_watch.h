#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

// One environment variable read as often as getenv would be, without a walk
// through the whole environment on every read: the entry found last time is
// kept with the array it sat in, and only looked for again when that array
// or that entry may have changed (setenv, putenv, unsetenv, clearenv). The
// entry's text is read again on every call, so a string given to putenv and
// edited in place is seen too; only a string put under another name and
// renamed in place to this one afterwards is missed, until the environment
// changes otherwise.
class env_watch {
 public:
  // The name must outlive the watch.
  explicit env_watch(const char* name) : name_(name), length_(strlen(name)) {}

  // The variable's value, as getenv gives it; none when it is not set.
  const char* value() {
    char** const environment = environ;
    if (environment && environment == array_ && holds(environment, index_)) {
      const char* const entry = environment[index_];
      if (found_) {
        // The entry still in its place and still ours: setenv of a new value
        // and unsetenv both put another string there, an edit keeps the name.
        if (entry == entry_ && (kept_same(entry) || names_us(entry))) return entry + length_ + 1;
      } else if (!entry) {
        // Absent: setenv and putenv append a new last entry, unsetenv of
        // another variable moves the end; either leaves a different string
        // before the end or the variable itself there.
        const char* const last = index_ ? environment[index_ - 1] : nullptr;
        if (last == entry_ && (!last || kept_same(last) || !names_us(last))) return nullptr;
      }
    }
    return scan(environment);
  }

 private:
  // Inline and byte by byte: most entries differ in their first bytes, and
  // a shorter entry stops the loop at its end.
  bool names_us(const char* entry) const {
    for (size_t i = 0; i < length_; ++i) {
      if (entry[i] != name_[i]) return false;
    }
    return entry[length_] == '=';
  }

  // Whether the array still has at least count entries before its end. An
  // array at the same address may be a new, shorter one (cleared, then set
  // again, and given the same memory back): reading entry by entry up to its
  // first null never goes past its end. Eight to a turn: this runs for every
  // read, and a turn of one entry would cost more than its test.
  static bool holds(char** environment, size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
      char** const e = environment + i;
      if (!e[0] || !e[1] || !e[2] || !e[3] || !e[4] || !e[5] || !e[6] || !e[7]) return false;
    }
    for (; i < count; ++i) {
      if (!environment[i]) return false;
    }
    return true;
  }

  // The first bytes of the entry kept (up to the '=' after a name of our
  // length, or to its end): while they read the same, the entry names us
  // exactly when it did, and a few word compares tell it, where names_us
  // would go byte by byte through the name on every read.
  void keep(const char* entry) {
    kept_length_ = 0;
    if (!entry || length_ + 1 > sizeof kept_) return;
    size_t n = 0;
    for (; n < length_ + 1 && entry[n]; ++n) kept_[n] = entry[n];
    if (n < length_ + 1) kept_[n++] = '\0';
    kept_length_ = n;
  }
  // Only the bytes kept are read: the entry had them when it was kept, and
  // a string stays as long while it is in the environment.
  bool kept_same(const char* entry) const {
    const size_t n = kept_length_;
    if (n == 0) return false;
    if (n < 8) return memcmp(entry, kept_, n) == 0;
    uint64_t a, b;
    for (size_t i = 0; i + 8 < n; i += 8) {
      memcpy(&a, entry + i, 8);
      memcpy(&b, kept_ + i, 8);
      if (a != b) return false;
    }
    memcpy(&a, entry + n - 8, 8);
    memcpy(&b, kept_ + n - 8, 8);
    return a == b;
  }

  const char* scan(char** environment) {
    array_ = environment;
    index_ = 0;
    entry_ = nullptr;
    found_ = false;
    kept_length_ = 0;
    if (!environment) return nullptr;
    for (; environment[index_]; ++index_) {
      if (names_us(environment[index_])) {
        found_ = true;
        entry_ = environment[index_];
        keep(entry_);
        return entry_ + length_ + 1;
      }
    }
    entry_ = index_ ? environment[index_ - 1] : nullptr;
    keep(entry_);
    return nullptr;
  }

  const char* name_;
  size_t length_;
  char** array_ = nullptr;  // the environment array of the last scan
  size_t index_ = 0;        // where the entry was, or the number of entries
  const char* entry_ = nullptr;  // the entry found, or the last entry when none
  bool found_ = false;
  char kept_[32];
  size_t kept_length_ = 0;  // 0: nothing kept
};
