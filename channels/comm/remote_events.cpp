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

constexpr int PREFIXED_LIMIT = 259;

bool broadcast = false;
bool rebroadcast_allowed = true;
bool omit_read = false;
std::string omitted_source;
bool omitted_set = false;
void (*event_sink)(const uint8_t*) = nullptr;

// The part of a device name before its first '.'.
void put_device(uint8_t* block, const char* device) {
  put_text_field(block, 260, 256, device);
  const char* dot = device ? strchr(device, '.') : nullptr;
  if (dot) {
    const size_t n = std::min<size_t>(static_cast<size_t>(dot - device), 255);
    memcpy(block + 4, device, n);
    block[4 + n] = 0;
  }
}

bool event_text(const uint8_t* block, int at, int width, const char** out) {
  if (!memchr(block + at, 0, static_cast<size_t>(width))) return false;
  *out = reinterpret_cast<const char*>(block + at);
  return true;
}

}  // namespace

void KX_enable_event_broadcast() { broadcast = true; }
void KX_disable_event_broadcast() { broadcast = false; }
bool KX_event_broadcast_enabled() { return broadcast; }

void KX_send_remote_event(int32_t code, ...) {
  uint8_t block[AR_EVENT_BLOCK_SIZE] = {};
  put32(block, 0, code);
  va_list ap;
  va_start(ap, code);
  bool known = true;
  switch (code) {
    case 100001: {  // KEY: (device LU, key)
      const char* lu = va_arg(ap, const char*);
      const char* key = va_arg(ap, const char*);
      put_text_field(block, 4, 256, key);
      put_text_field(block, 516, 100, lu);
      put_text_field(block, 260, 101, lu);
      break;
    }
    case 100002:
    case 100032:
    case 100033: {
      const char* lu = va_arg(ap, const char*);
      const char* object = va_arg(ap, const char*);
      put_text_field(block, 4, 256, lu);
      put_text_field(block, 260, 256, object);
      break;
    }
    case 100003: {
      const char* name = va_arg(ap, const char*);
      put_text_field(block, 516, 100, name);
      put_text_field(block, 260, 101, name);
      break;
    }
    case 100004:
    case 100005:
    case 100008:
    case 100026:
    case 100027:
    case 100035:
    case 100036: {
      const char* device = va_arg(ap, const char*);
      const char* text = va_arg(ap, const char*);
      const long state = va_arg(ap, long);
      put_device(block, device);
      put_text_field(block, 516, 100, text);
      put32(block, 620, static_cast<int32_t>(state));
      break;
    }
    case 100006:
    case 100007: {
      const char* device = va_arg(ap, const char*);
      put_device(block, device);
      putf(block, 516, static_cast<float>(va_arg(ap, double)));
      break;
    }
    case 100011: {
      const char* lu = va_arg(ap, const char*);
      const char* field = va_arg(ap, const char*);
      const char* value = va_arg(ap, const char*);
      const long valid = va_arg(ap, long);
      put_text_field(block, 4, 256, lu);
      put_text_field(block, 260, 256, field);
      put_text_field(block, 516, 100, value);
      block[616] = valid != 0;
      break;
    }
    case 100015: {
      const char* device = va_arg(ap, const char*);
      const char* value = va_arg(ap, const char*);
      put_text_field(block, 260, 256, device);
      put_text_field(block, 516, 100, value);
      break;
    }
    case 100023:
    case 100024:
    case 100025:
    case 100028: {
      const char* device = va_arg(ap, const char*);
      put_device(block, device);
      putf(block, 516, static_cast<float>(va_arg(ap, double)));
      putf(block, 520, static_cast<float>(va_arg(ap, double)));
      break;
    }
    case 100029:
    case 100030: {
      const long button = va_arg(ap, long);
      const long x = va_arg(ap, long);
      const long y = va_arg(ap, long);
      put32(block, 516, static_cast<int32_t>(button));
      const int16_t hx = static_cast<int16_t>(x), hy = static_cast<int16_t>(y);
      memcpy(block + 520, &hx, 2);
      memcpy(block + 522, &hy, 2);
      break;
    }
    case 100034: {
      const char* lu = va_arg(ap, const char*);
      const char* field = va_arg(ap, const char*);
      const long key = va_arg(ap, long);
      put_text_field(block, 4, 256, lu);
      put_text_field(block, 260, 256, field);
      put32(block, 516, static_cast<int32_t>(key));
      break;
    }
    default: known = false; break;
  }
  va_end(ap);
  if (!known || !broadcast || !rebroadcast_allowed) return;
  if (event_sink) {
    event_sink(block);
    return;
  }
  // Events may go out while communications start, before the runtime
  // registers the handlers: the conversion of type 5 must be there.
  if (cmsg_get_swap_handler(5) != swap_event_message) KX_register_remote_handlers();
  ncom_send_all(proto_get(PROTO_AE), 5, block, AR_EVENT_BLOCK_SIZE);
}

int KX_recv_remote_event(int nickname, const uint8_t*, uint8_t* body, int length) {
  const char* source = ncfg_name_by_nick(nickname);
  if (!source || !*source || nickname == ncfg_own_nick()) {
    KX_PRINT_ERROR("Run error : an input event from an unknown process (%d) is dropped\n", nickname);
    return 0;
  }
  if (!body || length < 4) {
    KX_PRINT_ERROR("Run error : an input event of %d bytes from %s is too short; it is dropped\n", length, source);
    return 0;
  }
  uint8_t block[AR_EVENT_BLOCK_SIZE] = {};
  memcpy(block, body, static_cast<size_t>(length < AR_EVENT_BLOCK_SIZE ? length : AR_EVENT_BLOCK_SIZE));
  const int32_t code = get32(block, 0);
  if (!omit_read) {
    omit_read = true;
    const char* omit = getenv("KIVO_OMIT_SRC_ID");
    omitted_set = omit != nullptr;
    omitted_source = omit ? omit : "";
  }
  const std::string prefix = omitted_set && omitted_source == source ? "" : std::string(source) + "!";
  const char *t1, *t2, *t3 = "";
  const bool texts3 = code != 100006 && code != 100007 && code != 100023 && code != 100024 && code != 100025 &&
                      code != 100028 && code != 100029 && code != 100030 && code != 100034;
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
  rebroadcast_allowed = false;
  switch (code) {
    case 100001:
      if (prefixed(t3, &p)) Generate_Key(p.c_str(), t1);
      break;
    case 100002:
      if (prefixed(t1, &p)) Generate_Select(p.c_str(), t2);
      break;
    case 100003:
      if (prefixed(t3, &p)) KX_generate_event(p.c_str());
      break;
    case 100004:
    case 100005:
    case 100008:
    case 100026:
    case 100027:
    case 100035:
      if (!prefixed(t2, &p)) break;
      KX_set_event_state_value(get32(block, 620));
      switch (code) {
        case 100004: Generate_Switch(p.c_str(), t3); break;
        case 100005: Generate_Rotor(p.c_str(), t3); break;
        case 100008: Generate_Button(p.c_str(), t3); break;
        case 100026: Generate_Menu_Select(p.c_str(), t3); break;
        case 100027: Generate_Menu_Highlight(p.c_str(), t3); break;
        default: Generate_Audio(p.c_str(), t3); break;
      }
      break;
    case 100006:
    case 100007:
      if (!finite(1) || !prefixed(t2, &p)) break;
      if (code == 100006) {
        Generate_Knob(p.c_str(), v1);
      } else {
        Generate_Potentiometer(p.c_str(), v1);
      }
      break;
    case 100011:
      if (prefixed(t1, &p)) KX_generate_field_noterm(static_cast<char>(block[616] != 0), p.c_str(), t2, t3);
      break;
    case 100015:
      if (prefixed(t2, &p)) Generate_Serial(p.c_str(), t3);
      break;
    case 100016: Get_Atn(t1, base_name(t2).c_str()); break;
    case 100017: Remove_ATN(t1, base_name(t2).c_str()); break;
    case 100023:
    case 100024:
    case 100025:
    case 100028:
      if (!finite(2) || !prefixed(t2, &p)) break;
      switch (code) {
        case 100023: Generate_Locator_Down(p.c_str(), v1, v2); break;
        case 100024: Generate_Locator_Drag(p.c_str(), v1, v2); break;
        case 100025: Generate_Locator_Release(p.c_str(), v1, v2); break;
        default: Generate_No_Device(p.c_str(), v1, v2); break;
      }
      break;
    case 100029:
    case 100030: {
      const long button = get32(block, 516), x = get16(block, 520), y = get16(block, 522);
      if (code == 100029) {
        Generate_Mouse_Down(button, x, y);
      } else {
        Generate_Mouse_Up(button, x, y);
      }
      break;
    }
    case 100032:
      if (prefixed(t1, &p)) Generate_Text_Field_Focus_In(p.c_str(), t2);
      break;
    case 100033:
      if (prefixed(t1, &p)) Generate_Text_Field_Focus_Out(p.c_str(), t2);
      break;
    case 100034:
      if (prefixed(t1, &p)) Generate_Text_Field_Key(p.c_str(), t2, get32(block, 516));
      break;
    default: break;
  }
  rebroadcast_allowed = true;
  return 1;
}

void swap_event_message(int source, uint8_t* body, int length) {
  if (!body || length < 4) return;
  if (length > AR_EVENT_BLOCK_SIZE) length = AR_EVENT_BLOCK_SIZE;
  const int32_t code = read32(body, 0, source != ncfg_own_nick());
  swap_at(body, length, 0, 4);
  swap_at(body, length, 620, 4);
  swap_at(body, length, 624, 4);
  switch (code) {
    case 100006:
    case 100007:
    case 100034: swap_at(body, length, 516, 4); break;
    case 100023:
    case 100024:
    case 100025:
    case 100028:
      swap_at(body, length, 516, 4);
      swap_at(body, length, 520, 4);
      break;
    case 100029:
    case 100030:
      swap_at(body, length, 516, 4);
      swap_at(body, length, 520, 2);
      swap_at(body, length, 522, 2);
      break;
    default: break;
  }
}

void KX_remote_set_event_sink(void (*sink)(const uint8_t*)) { event_sink = sink; }

namespace kx_remote {

void reset_events() {
  broadcast = false;
  rebroadcast_allowed = true;
  omit_read = false;
  omitted_set = false;
  omitted_source.clear();
}

}  // namespace kx_remote
