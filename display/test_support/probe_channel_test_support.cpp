#include "display/test_support/probe_channel_test_support.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "channels/table/stimulation.h"
#include "display/plugs/system_plugs.h"
#include "display/update/update_state.h"

namespace {

const Chan_Member_Row probe_members[] = {
    {"value", KX_CHAN_FLOAT, 0, 1, 1, {1, 0, 0}},
    {"count", KX_CHAN_INT, 4, 1, 1, {1, 0, 0}},
    {"text", KX_CHAN_CHAR, 8, 16, 1, {16, 0, 0}},
};

constexpr int32_t kFirstPlug = -KX_SYSTEM_PLUG_COUNT, kPlugs = 48;
const Chan_Member_Row sent_members[] = {{"sent", KX_CHAN_DOUBLE, 0, kPlugs, 1, {kPlugs, 0, 0}}};
Chan_Static<kPlugs * 8> sent_block = KX_chan_static<kPlugs * 8>("Sent", 0, 0, sent_members, 1);
Plug_Entry send_entries[kPlugs];
std::vector<probe_send> send_log;
void (*saved_hook)(Chan_Record*, int32_t) = nullptr;

double* sent_values() { return reinterpret_cast<double*>(sent_block.data); }

// Each plug write is one hook call right after the write: the element that
// holds a number is the plug just written. It goes back to NaN, so that the
// same value written again is logged again.
void note_write(Chan_Record* channel, int32_t code) {
  if (saved_hook) saved_hook(channel, code);
  if (channel != &sent_block.head) return;
  double* v = sent_values();
  for (int32_t i = 0; i < kPlugs; ++i) {
    if (std::isnan(v[i])) continue;
    send_log.push_back({kFirstPlug + i, v[i]});
    v[i] = std::numeric_limits<double>::quiet_NaN();
  }
}

void empty_layers() {
  KX_reset_plugs_for_tests();
  KX_reset_plug_buffers_for_tests();
  KX_reset_system_plugs_for_tests();
  KX_reset_stimulation_for_tests();
  KX_reset_chan_table_for_tests();
  KX_reset_chan_access_for_tests();
}

}  // namespace

probe_channel::probe_channel(const char* name)
    : block_(KX_chan_static<kSize>(name, 0, 0, probe_members, 3)) {
  KX_chan_attach_self(&block_.head);
}

Plug_Entry probe_channel::entry(int32_t plug, probe_member member) {
  const Chan_Member_Row& row = probe_members[member];
  Plug_Entry e{};
  e.plug = plug;
  e.channel = &block_.head;
  e.byte_offset = row.offset;
  e.type = row.type;
  e.element_count = row.element_count;
  e.scale = 1.0f;
  return e;
}

namespace {
void next_iteration() { KX_iteration_counter = KX_iteration_counter == 0x40000000 ? 0 : KX_iteration_counter + 1; }
}  // namespace

void probe_channel::write(float value) {
  next_iteration();
  KX_write_chan_member(&value, KX_CHAN_FLOAT, 1, 1.0f, 0.0f, record(), 0, KX_CHAN_FLOAT, 1, KX_CHAN_WRITE_RELEASE,
                       0);
}

void probe_channel::write_count(int32_t value) {
  next_iteration();
  KX_write_chan_member(&value, KX_CHAN_INT, 1, 1.0f, 0.0f, record(), 4, KX_CHAN_INT, 1, KX_CHAN_WRITE_RELEASE, 0);
}

void probe_channel::write_text(const char* text) {
  char field[16] = {};
  strncpy(field, text, sizeof field);
  next_iteration();
  KX_write_chan_member(field, KX_CHAN_CHAR, 16, 1.0f, 0.0f, record(), 8, KX_CHAN_CHAR, 16, KX_CHAN_WRITE_RELEASE, 0);
}

void probe_channel::poke(float value) { memcpy(block_.data, &value, sizeof value); }

void probe_seen(Plug_Record& plugs) { plugs.last_receive_iteration = KX_iteration_counter; }

void probe_install() {
  empty_layers();
  KX_chan_attach_self(&sent_block.head);
  for (int32_t i = 0; i < kPlugs; ++i) {
    send_entries[i] = Plug_Entry{kFirstPlug + i, &sent_block.head, i * 8, KX_CHAN_DOUBLE, 1, 1.0f, 0.0f, nullptr,
                                 i + 1 < kPlugs ? &send_entries[i + 1] : nullptr};
    sent_values()[i] = std::numeric_limits<double>::quiet_NaN();
  }
  send_log.clear();
  if (KX_chan_updated_hook != note_write) saved_hook = KX_chan_updated_hook;
  KX_chan_updated_hook = note_write;
}

void probe_remove() {
  KX_chan_updated_hook = saved_hook;
  saved_hook = nullptr;
  empty_layers();
}

Plug_Record probe_sends() {
  Plug_Record r{};
  r.send_entries = send_entries;
  r.enabled = 1;
  r.last_receive_iteration = -1;
  return r;
}

Chan_Record* probe_sent_channel() { return &sent_block.head; }

const std::vector<probe_send>& probe_sent() { return send_log; }
void probe_clear_sent() { send_log.clear(); }
