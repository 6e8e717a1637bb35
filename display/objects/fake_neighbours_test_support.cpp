/*
 * Replaces the plug layer, attribute overrides, action-routine forwarding and the ATN engine hooks
 * with small versions that record into the shared fake_neighbours state, so display tests can
 * check what the display model asked of them. Plug reads take their value from the entry's
 * channel, seen as a Chan_Record, and report READ or UNCHANGED by its changed flag. Sends,
 * unbinds, released frames, freed strings, posted events, stored globals and the freeze flag are
 * appended or counted there. Tests call fake_neighbours_reset between cases to put every field
 * back to its default.
 */
#include <cstdarg>
#include <cstring>

#include "channels/plugs/ar_forward.h"
#include "channels/plugs/attr_override.h"
#include "channels/plugs/plugs.h"
#include "channels/plugs/stimulation.h"
#include "channels/plugs/system_plugs.h"
#include "display/objects/event_generator.h"
#include "display/objects/fake_neighbours.h"
#include "display/objects/gnode.h"
#include "display/objects/object_services.h"
#include "kernel/atn/atn.h"
#include "support/util/mem.h"

// The one instance the header declares; every fake below writes into it.
fake_neighbours_state fake_neighbours;

void fake_neighbours_reset() { fake_neighbours = fake_neighbours_state{}; }

// A second call keeps the existing record. The time {0, -1000} and iteration -1 mark an object
// that has never received, so the first receive pass takes it.
void KX_init_plug_record(gobject* object) {
  if (object->plugs) return;
  auto* r = KX_frame_new<Plug_Record>(object->frame);
  r->enabled = 1;
  r->last_receive_time = time_val{0, -1000};
  r->last_receive_iteration = -1;
  object->plugs = r;
}

// The value is stored even when the member is unchanged; only the status tells the two apart.
int KX_plug_read_float(Plug_Entry* entry, int32_t, float* value) {
  if (!entry || !entry->channel) return KX_PLUG_NOT_CONNECTED;
  *value = entry->channel->value;
  return entry->channel->changed ? KX_PLUG_READ : KX_PLUG_UNCHANGED;
}

// The get form reads only a changed member.
int KX_plug_get_float(Plug_Entry* entry, int32_t since, float* value) {
  if (!entry || !entry->channel) return KX_PLUG_NOT_CONNECTED;
  if (!entry->channel->changed) return KX_PLUG_UNCHANGED;
  return KX_plug_read_float(entry, since, value);
}

int KX_plug_read_int(Plug_Entry* entry, int32_t, int32_t* value) {
  if (!entry || !entry->channel) return KX_PLUG_NOT_CONNECTED;
  *value = entry->channel->int_value;
  return entry->channel->changed ? KX_PLUG_READ : KX_PLUG_UNCHANGED;
}

// The result is a copy, an empty text when the member has none, and the caller hands it back
// through KX_plug_free_string, which counts it.
int KX_plug_read_string(Plug_Entry* entry, int32_t, char** text) {
  if (!entry || !entry->channel) return KX_PLUG_NOT_CONNECTED;
  *text = KX_strdup(entry->channel->text ? entry->channel->text : "");
  return entry->channel->changed ? KX_PLUG_READ : KX_PLUG_UNCHANGED;
}

void KX_plug_free_string(char* text, int32_t) {
  KX_free_string(text);
  fake_neighbours.strings_freed += 1;
}

// Float and int sources are both kept as double (an int 3 becomes 3.0); any other source type is
// recorded with the value 0.
void KX_plug_send(Plug_Entry*, int32_t plug, int32_t source_type, const void* source, int32_t) {
  double v = 0;
  if (source_type == KX_PLUG_SRC_F32) v = *static_cast<const float*>(source);
  if (source_type == KX_PLUG_SRC_I32) v = *static_cast<const int32_t*>(source);
  fake_neighbours.sends.push_back(fake_send{plug, source_type, v});
}

// Only counts the call; the entry's channel is not touched here.
void KX_unbind_plug_channel(Plug_Entry*, int32_t) { fake_neighbours.unbound_entries += 1; }
void KX_release_frame_plugs(frame_instance* frame) { fake_neighbours.released_plug_frames.push_back(frame); }
void KX_release_frame_chans(frame_instance*) {}

// Colors, line styles and texture start at KX_OVERRIDE_UNSET, font and transparency at -1; an
// object that already has overrides keeps them. The object is returned so the call can be chained.
gobject* KX_init_attr_override(gobject* object) {
  if (!object->overrides) {
    auto* o = KX_frame_new<Attr_Override>(object->frame);
    o->fill_color = o->pen_color = o->haloing_color = KX_OVERRIDE_UNSET;
    o->pen_linestyle = o->haloing_linestyle = o->texture = KX_OVERRIDE_UNSET;
    o->font = -1;
    o->transparency = -1;
    object->overrides = o;
  }
  return object;
}

// The forward flag decides whether the call counts as forwarded; a forwarded call is noted as
// "class first second", with a null text shown empty, for example "3 a b".
bool KX_forward_ar_call(int32_t ar_class, const char* first, const char* second, const void*, const void*) {
  if (fake_neighbours.forward) {
    fake_neighbours.forwarded.push_back(std::to_string(ar_class) + " " + (first ? first : "") + " " +
                                        (second ? second : ""));
  }
  return fake_neighbours.forward;
}

namespace {

// The ATN engine as event generation sees it: every posted event is noted as
// its kind and its texts before the two window names.
void note_event(uint32_t, int32_t count, const char* kind, ...) {
  // count covers kind and the two trailing window names, so count - 3 texts are read: with count 5
  // the line becomes "KIND a b", and with count 3 or less only the kind is noted. A null kind is
  // noted as "?".
  std::string line = kind ? kind : "?";
  va_list texts;
  va_start(texts, kind);
  for (int32_t i = 0; i < count - 3; ++i) {
    const char* t = va_arg(texts, const char*);
    line += std::string(" ") + (t ? t : "");
  }
  va_end(texts);
  fake_neighbours.events.push_back(line);
}

// Always returns null.
char* note_string_global(const char* name, const char* value) {
  fake_neighbours.globals.push_back(std::string(name) + "=" + (value ? value : ""));
  return nullptr;
}

void note_freeze(unsigned char flag) { fake_neighbours.frozen = flag; }

const char* state_text() { return fake_neighbours.atn_state; }

// Built once at static initialization; any hook not set here stays null.
const atn_engine_hook_table recording_engine = [] {
  atn_engine_hook_table t{};
  t.post_event = note_event;
  t.store_string_global = note_string_global;
  t.freeze_timers = note_freeze;
  t.current_state_text = state_text;
  t.init_event_handler = [] { ++fake_neighbours.atn_starts; };
  return t;
}();

}  // namespace

const atn_engine_hook_table* fake_atn_engine() { return &recording_engine; }

// The channel table's entry (channels/plugs/channel.h holds the real
// Chan_Record, which these fakes stand in for).
void KX_init_chan_table(Chan_Record* const* records);
// Only counts the tables made; the records are not kept.
void KX_init_chan_table(Chan_Record* const*) { ++fake_neighbours.chan_tables; }
void KX_update_receive_plugs() {}
void KX_do_deferred_frame_loads() { ++fake_neighbours.deferred_loads; }
// The flag is kept exactly as given, so -1 still means it was never called.
void KX_pause_stimulation(int flag) { fake_neighbours.stimulation_paused = flag; }
