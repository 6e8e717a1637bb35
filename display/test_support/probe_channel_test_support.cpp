#include "display/test_support/probe_channel_test_support.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "display/model/class_record.h"
#include "display/plugs/plug_channels.h"
#include "display/plugs/system_plugs.h"
#include "display/update/update_state.h"
#include "kernel/main/options.h"


namespace {

// Maps each probe_member to its place in the record: type, byte offset and element count.
struct member_row {
  int32_t type;
  int32_t offset;
  int32_t element_count;
};
// A float at 0, an int32 at 4 and 16 int8 text bytes at 8, matching the offsets used by write,
// write_count and write_text.
const member_row probe_members[] = {
    {KX_PLUG_SRC_F32, 0, 1},
    {KX_PLUG_SRC_I32, 4, 1},
    {KX_PLUG_SRC_I8, 8, 16},
};

// Plug numbers start at the negated system plug count, so the system plugs come first in "Sent".
constexpr int32_t kFirstPlug = -KX_SYSTEM_PLUG_COUNT, kPlugs = 48;
// A NaN element means the plug has not been written since it was last logged.
double sent_data[kPlugs];
probe_record sent_record;
Plug_Entry send_entries[kPlugs];
std::vector<probe_send> send_log;

Chan_Record* const* registered = nullptr;
bool stimulation_paused = false;
// As the channel layer keeps them: any member written since the last
// receive pass (starts set), and a channel made always new.
bool any_written = true;
// Is set only when an always-new flag is set while update_only_modified_channels is on. Only
// empty_layers clears it.
bool always_new_present = false;

probe_record& record_of(const Plug_Entry* e) { return probe_of(e->channel); }

int32_t type_size(int32_t type) {
  static const int32_t sizes[] = {1, 2, 4, 4, 8};
  // The element size in bytes for a type code, or -1 for an out-of-range code.
  return type >= 0 && type < 5 ? sizes[type] : -1;
}

double load(const uint8_t* p, int32_t type) {
  switch (type) {
    case KX_PLUG_SRC_I8: return static_cast<int8_t>(*p);
    case KX_PLUG_SRC_I16: { int16_t v; memcpy(&v, p, sizeof v); return v; }
    case KX_PLUG_SRC_I32: { int32_t v; memcpy(&v, p, sizeof v); return v; }
    case KX_PLUG_SRC_F32: { float v; memcpy(&v, p, sizeof v); return v; }
    default: { double v; memcpy(&v, p, sizeof v); return v; }
  }
}

// Integers are truncated toward zero and keep their low-order bits.
void store(uint8_t* p, int32_t type, double value) {
  // NaN and infinity become 0 for integer types. For example, 300 stored as I8 keeps its low byte,
  // 44, and -1.7 becomes -1. Float and double store the unrounded value.
  const auto whole = static_cast<int64_t>(std::isfinite(value) ? std::trunc(value) : 0);
  switch (type) {
    case KX_PLUG_SRC_I8: *p = static_cast<uint8_t>(whole); break;
    case KX_PLUG_SRC_I16: { auto v = static_cast<int16_t>(whole); memcpy(p, &v, sizeof v); break; }
    case KX_PLUG_SRC_I32: { auto v = static_cast<int32_t>(whole); memcpy(p, &v, sizeof v); break; }
    case KX_PLUG_SRC_F32: { auto v = static_cast<float>(value); memcpy(p, &v, sizeof v); break; }
    default: memcpy(p, &value, sizeof value); break;
  }
}

// n elements, as many as the channel's data holds from the byte offset;
// returns the elements moved.
int32_t move(const uint8_t* from, int32_t from_type, uint8_t* to, int32_t to_type, int32_t n, float scale,
             float offset, int32_t room) {
  // The count is clipped to what fits after the offset. A zero or negative count moves nothing.
  if (n > room) n = room;
  if (n < 1) return 0;
  const bool plain = scale == 1.0f && offset == 0.0f;
  for (int32_t i = 0; i < n; ++i) {
    const uint8_t* s = from + i * type_size(from_type);
    uint8_t* d = to + i * type_size(to_type);
    // Bytes are copied as they stand only when both the type and the scaling are identity.
    // Otherwise each value is converted, for example 3 with scale 2 and offset 1 becomes 7.
    if (plain && from_type == to_type) {
      memmove(d, s, static_cast<size_t>(type_size(to_type)));
    } else {
      const double v = load(s, from_type);
      store(d, to_type, plain ? v : v * scale + offset);
    }
  }
  return n;
}

int32_t room(const probe_record& r, int32_t byte_offset, int32_t type) {
  // For example, a 24-byte record read at offset 8 as one-byte elements leaves room for 16.
  const int32_t left = (r.size - byte_offset) / type_size(type);
  return left > 0 ? left : 0;
}

// The iteration counter wraps: a stamp above the current number predates it.
bool changed_since(int32_t write_stamp, int32_t since, int32_t now) {
  // since == -1 means the reader has never received, so everything counts as changed.
  if (since == -1) return true;
  const bool w_old = write_stamp > now;
  const bool s_old = since > now;
  if (w_old == s_old) return write_stamp > since;
  // The two are on different sides of the wrap. If since is the older one, the write is newer. For
  // example, with now = 5, since = 2147483000 and write = 3, the result is true.
  return s_old;
}

void stamp(probe_record& r) {
  r.write_stamp = KX_iteration_counter;
  any_written = true;
}

// Each write into "Sent" leaves a number in the element of the plug just
// written. It goes back to NaN, so that the same value written again is
// logged again.
void log_sends() {
  // The scan goes in plug order, not write order, and usually finds only the one element just
  // written.
  for (int32_t i = 0; i < kPlugs; ++i) {
    if (std::isnan(sent_data[i])) continue;
    send_log.push_back({kFirstPlug + i, sent_data[i]});
    sent_data[i] = std::numeric_limits<double>::quiet_NaN();
  }
}

int probe_read(Plug_Entry* e, int32_t since, void* destination, int32_t type, int32_t n, int32_t always,
               int32_t* got) {
  probe_record& r = record_of(e);
  // always_new makes every read count as a change, even when the stamps say the data is old.
  const bool change = since == -1 || r.always_new || changed_since(r.write_stamp, since, KX_iteration_counter);
  *got = 0;
  // With always set, data is copied even when unchanged, but the return value still reports
  // whether anything changed.
  if (always || change) {
    *got = move(r.data + e->byte_offset, e->type, static_cast<uint8_t*>(destination), type, n, e->scale, e->offset,
                room(r, e->byte_offset, e->type));
  }
  return change ? KX_PLUG_READ : KX_PLUG_UNCHANGED;
}

int32_t probe_whole_count(const Plug_Entry* e) {
  const int32_t left = room(record_of(e), e->byte_offset, e->type);
  return e->element_count < left ? e->element_count : left;
}

void probe_write(Plug_Entry* e, int32_t source_type, const void* source, int32_t count) {
  probe_record& r = record_of(e);
  // A write is limited to the plug's element count, and after that to the room left in the record.
  const int32_t n = count < e->element_count ? count : e->element_count;
  if (move(static_cast<const uint8_t*>(source), source_type, r.data + e->byte_offset, e->type, n, e->scale,
           e->offset, room(r, e->byte_offset, e->type)) < 1) {
    return;
  }
  stamp(r);
  // A write into "Sent" is logged right away, which resets its element to NaN.
  if (&r == &sent_record) log_sends();
}

void* probe_data_address(const Plug_Entry* e) {
  probe_record& r = record_of(e);
  // Returns null when the plug's offset lies outside the record.
  return e->byte_offset >= 0 && e->byte_offset < r.size ? r.data + e->byte_offset : nullptr;
}

Chan_Record* probe_frame_channel(Chan_Record* channel, gnode*) { return channel; }

void probe_bind(Plug_Entry* e, gnode*, gobject* object, int32_t receive) {
  probe_record& r = record_of(e);
  (receive ? r.plug_readers : r.plug_writers) += 1;
  // Objects of classes with driver plugs make the channel always new once any of them binds.
  if (KX_class_has(object, KX_CLASS_DRIVER_PLUGS)) r.always_new = 1;
}

void probe_unbind(Plug_Entry* e, int32_t receive) {
  probe_record& r = record_of(e);
  int32_t& count = receive ? r.plug_readers : r.plug_writers;
  // Counts never go below zero, even when unbinds outnumber binds.
  if (--count < 0) count = 0;
  e->channel = nullptr;
}

// Serves as both is_local and is_queued, so no probe channel is ever local or queued.
int probe_never(const Chan_Record*) { return 0; }

void probe_set_always_new(Chan_Record* channel, int32_t value) {
  probe_of(channel).always_new = static_cast<uint8_t>(value);
  if (KX_options.update_only_modified_channels) always_new_present = true;
}

int probe_receive_due() {
  // Without update_only_modified_channels, any_written is never cleared, so a receive pass is
  // always due.
  if (!any_written && !always_new_present) return 0;
  if (KX_options.update_only_modified_channels) any_written = false;
  return 1;
}

void probe_release_frame_chans(frame_instance*) {}

void probe_init_table(Chan_Record* const* records) { registered = records; }

void probe_pause(int flag) { stimulation_paused = flag != 0; }

// Replaces every slot that the plug code calls on the channel layer.
constexpr kx_plug_channel_service probe_service = {
    .read = probe_read,
    .whole_count = probe_whole_count,
    .send = probe_write,
    .data_address = probe_data_address,
    .frame_channel = probe_frame_channel,
    .bind = probe_bind,
    .unbind = probe_unbind,
    .is_local = probe_never,
    .is_queued = probe_never,
    .set_always_new = probe_set_always_new,
    .receive_due = probe_receive_due,
    .release_frame_chans = probe_release_frame_chans,
    .init_table = probe_init_table,
    .pause_stimulation = probe_pause,
};

// Resets the plug layers and this file's own state, but leaves send_log as it is.
void empty_layers() {
  KX_reset_plugs_for_tests();
  KX_reset_plug_buffers_for_tests();
  KX_reset_system_plugs_for_tests();
  registered = nullptr;
  stimulation_paused = false;
  any_written = true;
  always_new_present = false;
}

// Each write gets a stamp newer than any earlier receive iteration, so readers see it as changed.
void next_iteration() { KX_iteration_counter = KX_next_iteration(KX_iteration_counter); }

}  // namespace

// Every channel pointer used with this service must point at a probe_record.
probe_record& probe_of(Chan_Record* channel) { return *reinterpret_cast<probe_record*>(channel); }

probe_channel::probe_channel(const char* name) : record_{name, data_, kSize, -1, 0, 0, 0} {}

// scale is set to 1 and offset stays 0, so reads and writes through the entry are unscaled.
Plug_Entry probe_channel::entry(int32_t plug, probe_member member) {
  const member_row& row = probe_members[member];
  Plug_Entry e{};
  e.plug = plug;
  e.channel = record();
  e.byte_offset = row.offset;
  e.type = row.type;
  e.element_count = row.element_count;
  e.scale = 1.0f;
  return e;
}

void probe_channel::write(float value) {
  next_iteration();
  memcpy(data_, &value, sizeof value);
  stamp(record_);
}

void probe_channel::write_count(int32_t value) {
  next_iteration();
  memcpy(data_ + 4, &value, sizeof value);
  stamp(record_);
}

void probe_channel::write_text(const char* text) {
  char field[16] = {};
  // A text of the field's whole length fills it with no terminator.
  memcpy(field, text, strnlen(text, sizeof field));
  next_iteration();
  memcpy(data_ + 8, field, sizeof field);
  stamp(record_);
}

// Changes the value without moving the iteration or stamping, so only readers that read regardless
// of change, or always-new channels, see it.
void probe_channel::poke(float value) { memcpy(data_, &value, sizeof value); }

// Marks the plugs as having received at the current iteration, so only later writes count as
// changes.
void probe_seen(Plug_Record& plugs) { plugs.last_receive_iteration = KX_iteration_counter; }

void probe_install() {
  empty_layers();
  sent_record = {"Sent", reinterpret_cast<uint8_t*>(sent_data), sizeof sent_data, -1, 0, 0, 0};
  for (int32_t i = 0; i < kPlugs; ++i) {
    // The entries are linked in plug order through their last member, each with one double at 8
    // bytes times its index.
    send_entries[i] = Plug_Entry{kFirstPlug + i, probe_sent_channel(), i * 8, KX_PLUG_SRC_F64, 1, 1.0f, 0.0f,
                                 nullptr, i + 1 < kPlugs ? &send_entries[i + 1] : nullptr};
    sent_data[i] = std::numeric_limits<double>::quiet_NaN();
  }
  send_log.clear();
  kx_plug_channels = &probe_service;
}

void probe_remove() {
  empty_layers();
  kx_plug_channels = nullptr;
}

// The returned record runs its sends through the "Sent" chain, and it has never received.
Plug_Record probe_sends() {
  Plug_Record r{};
  r.send_entries = send_entries;
  r.enabled = 1;
  r.last_receive_iteration = -1;
  return r;
}

Chan_Record* probe_sent_channel() { return reinterpret_cast<Chan_Record*>(&sent_record); }

const std::vector<probe_send>& probe_sent() { return send_log; }
void probe_clear_sent() { send_log.clear(); }

Chan_Record* probe_registered(const char* name) {
  // A linear search of the null-terminated table given to init_table. It returns null when nothing
  // matches or no table has been given.
  for (Chan_Record* const* r = registered; r && *r; ++r) {
    if (strcmp(probe_of(*r).name, name) == 0) return *r;
  }
  return nullptr;
}

bool probe_stimulation_paused() { return stimulation_paused; }
