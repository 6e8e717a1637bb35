/*
 * Packs this process's input events into fixed blocks for every peer, and turns a peer's block
 * back into the matching generate call under that peer's name. event_kinds maps each code to an
 * event_form, which fixes where the fields lie; pack_event, KX_recv_remote_event and
 * swap_event_message all go by that one table. Sending needs both broadcast and
 * rebroadcast_allowed. The receiver clears rebroadcast_allowed while it generates, so the
 * generators' own sends made during that time do not echo a peer's event back out. The omitted
 * source is read from the environment on the first receipt and kept until reset_events.
 */
#include "channels/comm/remote_events.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <string>

#include "channels/comm/chan_msg.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/ncom.h"
#include "channels/comm/net_config.h"
#include "channels/comm/remote_ar.h"
#include "channels/comm/remote_layouts.h"
#include "kernel/atn/atn.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/msg.h"

using namespace kx_remote;

namespace {

// Longest name, with its "source!" prefix, that a received event may generate; e.g.
// "long_named_peer!" is 16 characters, so a 250-character name gives 266 and the event is dropped.
constexpr int PREFIXED_LIMIT = 259;

// Off until enabled; no event leaves this process while it is off.
bool broadcast = false;
// Cleared only while a received event is being generated.
bool rebroadcast_allowed = true;
// Whether the environment has been read yet; it is read once, lazily, on the first event received.
bool omit_read = false;
std::string omitted_source;
// Tells an unset variable apart from one set to an empty value.
bool omitted_set = false;
// When set, packed blocks go to this sink instead of to the peers.
void (*event_sink)(const uint8_t*) = nullptr;

// Where an event's fields lie in its block; the sender, the receiver and the
// byte-order conversion all go by it.
enum class event_form : uint8_t {
  none,       // a code that names no event
  key,        // the key at 4, the device at 516 and 260
  pair,       // a device or frame at 4, what in it at 260
  name,       // the event's name at 516 and 260
  coded,      // the device at 260 (its first part at 4), the code at 516, a state at 620
  value,      // the device as for coded, a float at 516
  point,      // the device as for coded, floats at 516 and 520
  mouse,      // the button at 516, x and y halves at 520 and 522
  field,      // frame at 4, field at 260, its value at 516, valid at 616
  field_key,  // frame at 4, field at 260, the key at 516
  serial,     // the device at 260, its text at 516
  atn,        // a process at 4 and an ATN path at 260; only ever received
};

// What a received event generates here, by its form; an event without one
// is only read.
struct event_kind {
  int32_t code;
  event_form form;
  // Only the pointer that matches the form is set. The forms name, field and field_key are
  // generated by fixed calls in the receiver, and a coded kind with no texts (100036) is only
  // read.
  void (*texts)(const char*, const char*) = nullptr;
  void (*value)(const char*, float) = nullptr;
  void (*point)(const char*, float, float) = nullptr;
  void (*mouse)(long, long, long) = nullptr;
};

// kind_of searches this table in order; each code appears once. Kinds of form atn are only ever
// received, never packed.
constexpr event_kind event_kinds[] = {
    {.code = 100001, .form = event_form::key, .texts = Generate_Key},
    {.code = 100002, .form = event_form::pair, .texts = Generate_Select},
    {.code = 100003, .form = event_form::name},
    {.code = 100004, .form = event_form::coded, .texts = Generate_Switch},
    {.code = 100005, .form = event_form::coded, .texts = Generate_Rotor},
    {.code = 100006, .form = event_form::value, .value = Generate_Knob},
    {.code = 100007, .form = event_form::value, .value = Generate_Potentiometer},
    {.code = 100008, .form = event_form::coded, .texts = Generate_Button},
    {.code = 100011, .form = event_form::field},
    {.code = 100015, .form = event_form::serial, .texts = Generate_Serial},
    {.code = 100016, .form = event_form::atn, .texts = Get_Atn},
    {.code = 100017, .form = event_form::atn, .texts = Remove_ATN},
    {.code = 100023, .form = event_form::point, .point = Generate_Locator_Down},
    {.code = 100024, .form = event_form::point, .point = Generate_Locator_Drag},
    {.code = 100025, .form = event_form::point, .point = Generate_Locator_Release},
    {.code = 100026, .form = event_form::coded, .texts = Generate_Menu_Select},
    {.code = 100027, .form = event_form::coded, .texts = Generate_Menu_Highlight},
    {.code = 100028, .form = event_form::point, .point = Generate_No_Device},
    {.code = 100029, .form = event_form::mouse, .mouse = Generate_Mouse_Down},
    {.code = 100030, .form = event_form::mouse, .mouse = Generate_Mouse_Up},
    {.code = 100032, .form = event_form::pair, .texts = Generate_Text_Field_Focus_In},
    {.code = 100033, .form = event_form::pair, .texts = Generate_Text_Field_Focus_Out},
    {.code = 100034, .form = event_form::field_key},
    {.code = 100035, .form = event_form::coded, .texts = Generate_Audio},
    {.code = 100036, .form = event_form::coded},
};

// Null for a code not in the table; the callers treat that as form none.
const event_kind* kind_of(int32_t code) {
  for (const event_kind& k : event_kinds)
    if (k.code == code) return &k;
  return nullptr;
}

// The forms whose field at 516 is a number, not a text.
bool has_value_at_516(event_form form) {
  // These forms carry binary numbers at 516, so the receiver does not demand a terminated text
  // there, and the byte-order conversion turns those bytes.
  return form == event_form::value || form == event_form::point || form == event_form::mouse ||
         form == event_form::field_key;
}

// The part of a device name before its first '.'.
void put_device(uint8_t* block, const char* device) {
  // The full name goes at 260 and the part before the first '.' goes at 4; e.g. "MAIN.b1" puts
  // "MAIN" at 4. A name without a dot leaves 4 as zeroed by the caller, and n is capped at 255 so
  // the terminator at 4 + n stays before 260.
  put_text_field(block, 260, 256, device);
  const char* dot = device ? strchr(device, '.') : nullptr;
  if (dot) {
    const size_t n = std::min<size_t>(static_cast<size_t>(dot - device), 255);
    memcpy(block + 4, device, n);
    block[4 + n] = 0;
  }
}

// The block of an event this process sends; false for a code no peer is
// told about.
bool pack_event(uint8_t* block, int32_t code, va_list ap) {
  // The va_list is read in the generator's argument order; e.g. key takes the lu and then the key,
  // stores the key at 4, and stores the lu at both 516 and 260.
  const event_kind* k = kind_of(code);
  if (!k) return false;
  put32(block, 0, code);
  switch (k->form) {
    case event_form::key: {
      const char* lu = va_arg(ap, const char*);
      const char* key = va_arg(ap, const char*);
      put_text_field(block, 4, 256, key);
      put_text_field(block, 516, 100, lu);
      put_text_field(block, 260, 101, lu);
      return true;
    }
    case event_form::pair:
    case event_form::field:
    case event_form::field_key:
      put_text_field(block, 4, 256, va_arg(ap, const char*));
      put_text_field(block, 260, 256, va_arg(ap, const char*));
      if (k->form == event_form::field) {
        put_text_field(block, 516, 100, va_arg(ap, const char*));
        // The valid flag becomes one byte, 0 or 1, at 616; callers pass it as a long, as the tests
        // do with 1L.
        block[616] = va_arg(ap, long) != 0;
      } else if (k->form == event_form::field_key) {
        put32(block, 516, static_cast<int32_t>(va_arg(ap, long)));
      }
      return true;
    case event_form::name: {
      const char* name = va_arg(ap, const char*);
      put_text_field(block, 516, 100, name);
      put_text_field(block, 260, 101, name);
      return true;
    }
    case event_form::coded:
    case event_form::value:
    case event_form::point:
      put_device(block, va_arg(ap, const char*));
      if (k->form == event_form::coded) {
        put_text_field(block, 516, 100, va_arg(ap, const char*));
        // The state is read as a long and stored as an int32 at 620.
        put32(block, 620, static_cast<int32_t>(va_arg(ap, long)));
        return true;
      }
      // Float arguments arrive promoted to double in a variadic call and are narrowed back to
      // float in the block.
      putf(block, 516, static_cast<float>(va_arg(ap, double)));
      if (k->form == event_form::point) putf(block, 520, static_cast<float>(va_arg(ap, double)));
      return true;
    case event_form::serial:
      put_text_field(block, 260, 256, va_arg(ap, const char*));
      put_text_field(block, 516, 100, va_arg(ap, const char*));
      return true;
    case event_form::mouse:
      put32(block, 516, static_cast<int32_t>(va_arg(ap, long)));
      // x and y are cut to 16 bits each; e.g. 300 and -4 fit.
      put(block, 520, static_cast<int16_t>(va_arg(ap, long)));
      put(block, 522, static_cast<int16_t>(va_arg(ap, long)));
      return true;
    case event_form::atn:
    case event_form::none: return false;
  }
  return false;
}

bool event_text(const uint8_t* block, int at, int width, const char** out) {
  // Unlike the call decoder's text_at, this check prints nothing; the caller reports the drop.
  if (!memchr(block + at, 0, static_cast<size_t>(width))) return false;
  *out = reinterpret_cast<const char*>(block + at);
  return true;
}

}  // namespace

void KX_enable_event_broadcast() { broadcast = true; }
void KX_disable_event_broadcast() { broadcast = false; }
bool KX_event_broadcast_enabled() { return broadcast; }

void KX_send_remote_event(int32_t code, ...) {
  // The block is zeroed, so unused fields and the tails of texts go out as zeros.
  uint8_t block[AR_EVENT_BLOCK_SIZE] = {};
  va_list ap;
  va_start(ap, code);
  const bool known = pack_event(block, code, ap);
  va_end(ap);
  // Stops for an unknown code, for broadcast off, or while a received event is being generated;
  // the arguments have already been read by then.
  if (!known || !broadcast || !rebroadcast_allowed) return;
  if (event_sink) {
    event_sink(block);
    return;
  }
  // Events may go out while communications start, before the runtime
  // registers the handlers: the conversion of type 5 must be there.
  if (cmsg_get_swap_handler(5) != swap_event_message) KX_register_remote_handlers();
  // Type 5 under the PROTO_AE protocol goes to every peer, always as the whole block size.
  ncom_send_all(proto_get(PROTO_AE), 5, block, AR_EVENT_BLOCK_SIZE);
}

int KX_recv_remote_event(int nickname, const uint8_t*, uint8_t* body, int length) {
  const char* source = ncfg_name_by_nick(nickname);
  // A nickname with no name in the configuration, or this process's own nickname, is refused.
  if (!source || !*source || nickname == ncfg_own_nick()) {
    KX_PRINT_ERROR("Run error : an input event from an unknown process (%d) is dropped\n", nickname);
    return 0;
  }
  // The body must hold at least the four-byte code.
  if (!body || length < 4) {
    KX_PRINT_ERROR("Run error : an input event of %d bytes from %s is too short; it is dropped\n", length, source);
    return 0;
  }
  uint8_t block[AR_EVENT_BLOCK_SIZE] = {};
  // A shorter body leaves the rest of the block zero, so missing texts read as empty; a longer
  // body is cut to the block size.
  memcpy(block, body, static_cast<size_t>(length < AR_EVENT_BLOCK_SIZE ? length : AR_EVENT_BLOCK_SIZE));
  const int32_t code = get32(block, 0);
  const event_kind* k = kind_of(code);
  // Read on the first event and not again, so a change to the variable after that takes effect
  // only after reset_events.
  if (!omit_read) {
    omit_read = true;
    const char* omit = getenv("KIVO_OMIT_SRC_ID");
    omitted_set = omit != nullptr;
    omitted_source = omit ? omit : "";
  }
  // Names from the omitted source stay as sent; every other source gets "source!" in front, e.g.
  // "MAIN.b1" from p1 becomes "p1!MAIN.b1".
  const std::string prefix = omitted_set && omitted_source == source ? "" : std::string(source) + "!";
  const char *t1, *t2, *t3 = "";
  // Unknown codes still have all three texts checked, although such events are only read.
  const bool texts3 = !k || !has_value_at_516(k->form);
  if (!event_text(block, 4, 256, &t1) || !event_text(block, 260, 256, &t2) ||
      (texts3 && !event_text(block, 516, 100, &t3))) {
    KX_PRINT_ERROR("Run error : an input event (%d) from %s holds a text that does not end inside its field; it is "
                   "dropped\n",
                   code, source);
    return 0;
  }
  auto prefixed = [&](const char* text, std::string* out) {
    *out = prefix + text;
    if (out->size() <= PREFIXED_LIMIT) return true;
    KX_PRINT_ERROR("Run error : an input event (%d) from %s names \"%.40s...\", longer than %d characters with its "
                   "source; it is dropped\n",
                   code, source, out->c_str(), PREFIXED_LIMIT);
    return false;
  };
  // Read for every event, but checked only by the value and point forms that use them.
  const float v1 = getf(block, 516), v2 = getf(block, 520);
  auto finite = [&](int values) {
    if (std::isfinite(v1) && (values < 2 || std::isfinite(v2))) return true;
    KX_PRINT_ERROR("Run error : an input event (%d) from %s carries a value that is not a number; it is dropped\n",
                   code, source);
    return false;
  };
  if (KX_trace_logic) {
    KX_print_trace_prefix();
    KX_MSG_TRACE(5, 1, "== REMOTE EVENT ==> \n");
  }
  std::string p;
  // While this is false, every KX_send_remote_event made by the generators below returns without
  // sending, so a peer's event is never sent on; it is set again before returning.
  rebroadcast_allowed = false;
  switch (k ? k->form : event_form::none) {
    case event_form::key:
      if (prefixed(t3, &p)) k->texts(p.c_str(), t1);
      break;
    case event_form::pair:
      if (prefixed(t1, &p)) k->texts(p.c_str(), t2);
      break;
    case event_form::name:
      if (prefixed(t3, &p)) KX_generate_event(p.c_str());
      break;
    case event_form::coded:
      // A coded kind with no generator is only read. The state is set before the generator runs so
      // that the generator sees it.
      if (!k->texts || !prefixed(t2, &p)) break;
      KX_set_event_state_value(get32(block, 620));
      k->texts(p.c_str(), t3);
      break;
    case event_form::value:
      if (finite(1) && prefixed(t2, &p)) k->value(p.c_str(), v1);
      break;
    case event_form::point:
      if (finite(2) && prefixed(t2, &p)) k->point(p.c_str(), v1, v2);
      break;
    case event_form::mouse:
      // Mouse events carry no names, so nothing is prefixed; the values pass through unchecked.
      k->mouse(get32(block, 516), get16(block, 520), get16(block, 522));
      break;
    case event_form::field:
      // The valid flag is handed over as a char, 0 or 1.
      if (prefixed(t1, &p)) KX_generate_field_noterm(static_cast<char>(block[616] != 0), p.c_str(), t2, t3);
      break;
    case event_form::field_key:
      if (prefixed(t1, &p)) Generate_Text_Field_Key(p.c_str(), t2, get32(block, 516));
      break;
    case event_form::serial:
      if (prefixed(t2, &p)) k->texts(p.c_str(), t3);
      break;
    // No prefix is added here: the process text at 4 goes as it is, with only the base name of the
    // path at 260.
    case event_form::atn: k->texts(t1, base_name(t2).c_str()); break;
    case event_form::none: break;
  }
  rebroadcast_allowed = true;
  // Returns 1 even when a check inside the switch dropped the event; only the checks before it
  // return 0.
  return 1;
}

void swap_event_message(int source, uint8_t* body, int length) {
  if (!body || length < 4) return;
  if (length > AR_EVENT_BLOCK_SIZE) length = AR_EVENT_BLOCK_SIZE;
  // The code is read before its own bytes are turned, with the flag set when the body comes from
  // another process, so the form is found whichever order the body is in.
  const event_kind* k = kind_of(read32(body, 0, source != ncfg_own_nick()));
  // The code, the state at 620 and the word at 624 are turned for every form; 516 is turned only
  // for numeric forms; 520 is turned as one float for point, or as two halves with 522 for mouse.
  swap_at(body, length, 0, 4);
  swap_at(body, length, 620, 4);
  swap_at(body, length, 624, 4);
  if (!k || !has_value_at_516(k->form)) return;
  swap_at(body, length, 516, 4);
  if (k->form == event_form::point) swap_at(body, length, 520, 4);
  if (k->form == event_form::mouse) {
    swap_at(body, length, 520, 2);
    swap_at(body, length, 522, 2);
  }
}

// Null sends blocks to the peers again.
void KX_remote_set_event_sink(void (*sink)(const uint8_t*)) { event_sink = sink; }

namespace kx_remote {

// Leaves the event sink alone; KX_remote_set_event_sink clears it.
void reset_events() {
  broadcast = false;
  rebroadcast_allowed = true;
  omit_read = false;
  omitted_set = false;
  omitted_source.clear();
}

}  // namespace kx_remote
