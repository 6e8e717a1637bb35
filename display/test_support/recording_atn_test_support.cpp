/*
 * Implements the recording ATN engine: one service table whose entries write into atn_record,
 * handed out by recording_atn_engine after it empties the record.
 */
#include "display/test_support/recording_atn_test_support.h"

#include <cstdarg>

#include "kernel/atn/atn.h"

atn_recording atn_record;

namespace {

void note_event(uint32_t, int32_t count, const char* kind, ...) {
  std::string line = kind ? kind : "?";
  va_list texts;
  va_start(texts, kind);
  // Keeps count minus three texts after the kind and leaves the remaining arguments unread. With
  // count 5 the line is the kind and two texts, and a null text adds an empty word.
  for (int32_t i = 0; i < count - 3; ++i) {
    const char* t = va_arg(texts, const char*);
    line += std::string(" ") + (t ? t : "");
  }
  va_end(texts);
  atn_record.events.push_back(line);
}

char* note_string_global(const char* name, const char* value) {
  atn_record.globals.push_back(std::string(name) + "=" + (value ? value : ""));
  return nullptr;
}

const kx_atn_engine_service engine = [] {
  kx_atn_engine_service t{};
  t.post_event = note_event;
  t.store_string_global = note_string_global;
  t.freeze_timers = [](unsigned char flag) { atn_record.frozen = flag; };
  t.current_state_text = [] { return atn_record.state; };
  t.init_event_handler = [] { ++atn_record.starts; };
  return t;
}();

}  // namespace

const kx_atn_engine_service* recording_atn_engine() {
  atn_record = atn_recording{};
  return &engine;
}
