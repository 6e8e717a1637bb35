// Tests only: real channels for the display model's tests, so that objects
// read and write through the plug layer itself. A probe channel holds one
// float "value", one int "count" and a 16-character "text"; the "Sent"
// channel holds one double per plug number, and every plug write into it is
// logged in order.
#pragma once

#include <cstdint>
#include <vector>

#include "channels/table/channel.h"
#include "display/plugs/plugs.h"

enum probe_member : int32_t { PROBE_VALUE, PROBE_COUNT, PROBE_TEXT };

// A FAST, process-wide channel; not in the channel table unless registered.
class probe_channel {
 public:
  explicit probe_channel(const char* name = "Probe");
  probe_channel(const probe_channel&) = delete;
  probe_channel& operator=(const probe_channel&) = delete;

  Chan_Record* record() { return &block_.head; }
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
  Chan_Static<kSize> block_;
};

// The object has read the channels as they stand: its get operations find
// nothing new until the next write.
void probe_seen(Plug_Record& plugs);

// The channel and plug layers emptied (no channels, no receive chain, no
// pending frame loads, Stimulation not started) and the send log started.
void probe_install();
// The same emptied state again, and the log stopped.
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
