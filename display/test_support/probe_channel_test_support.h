// Tests only: a small channel layer for the display model's tests, installed
// as the plug layer's channel service, so that objects read and write through
// the plug layer itself. A probe channel holds one float "value", one int
// "count" and a 16-character "text"; the "Sent" channel holds one double per
// plug number, and every plug write into it is logged in order. Reads and
// writes convert between the member types, scale and offset as channels do,
// and a member counts as changed for a reader from the iteration it was
// written in.
#pragma once

#include <cstdint>
#include <vector>

#include "display/plugs/plugs.h"

enum probe_member : int32_t { PROBE_VALUE, PROBE_COUNT, PROBE_TEXT };

// One channel of the probe layer; the display only ever hands it back.
struct probe_record {
  const char* name;
  uint8_t* data;
  int32_t size;  // bytes of data
  int32_t write_stamp;  // iteration of the last write, -1 never
  int32_t plug_readers;
  int32_t plug_writers;
  uint8_t always_new;
};

// A FAST, process-wide channel; not in the channel table unless registered.
class probe_channel {
 public:
  explicit probe_channel(const char* name = "Probe");
  probe_channel(const probe_channel&) = delete;
  probe_channel& operator=(const probe_channel&) = delete;

  Chan_Record* record() { return reinterpret_cast<Chan_Record*>(&record_); }
  // An entry of that plug bound to the member, for a plug record a test
  // builds itself (scale 1, offset 0).
  Plug_Entry entry(int32_t plug, probe_member member = PROBE_VALUE);
  // Writes as a peer would, in the next iteration, so that every object
  // that read before finds the member changed.
  void write(float value);
  void write_count(int32_t value);
  void write_text(const char* text);
  // Changes the value behind the plug layer's back: no stamp, so no reader
  // finds it changed (shows that an unchanged member is not read again).
  void poke(float value);

 private:
  static constexpr int32_t kSize = 24;
  alignas(8) uint8_t data_[kSize] = {};
  probe_record record_;
};

// The probe layer's record behind a channel the display holds.
probe_record& probe_of(Chan_Record* channel);

// The object has read the channels as they stand: its get operations find
// nothing new until the next write.
void probe_seen(Plug_Record& plugs);

// The plug layer emptied (no receive chain, no pending frame loads), the
// probe layer installed as its channel service with an empty table, the
// Stimulation clock running, and the send log started.
void probe_install();
// The same emptied state again, the log stopped and no channel service.
void probe_remove();

// A plug record whose send entries bind each plug number from -20 to 27 to
// its own element of "Sent".
Plug_Record probe_sends();
Chan_Record* probe_sent_channel();

struct probe_send {
  int32_t plug;
  double value;
};
// Every plug write into "Sent" since install or the last clear, oldest first.
const std::vector<probe_send>& probe_sent();
void probe_clear_sent();

// The channel of that name among those the prototype registered, or null.
Chan_Record* probe_registered(const char* name);
// Whether the display paused the Stimulation clock.
bool probe_stimulation_paused();
