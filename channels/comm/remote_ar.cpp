#include "channels/comm/remote_ar.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "channels/comm/actions_service.h"
#include "channels/comm/chan_msg.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/ncom.h"
#include "channels/comm/net_config.h"
#include "kernel/atn/atn.h"
#include "kernel/events/events.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/data_type.h"
#include "support/util/msg.h"

namespace {

constexpr int NO_SOURCE = NCFG_MAX_PROCS;  // the gathering slot of this process's own calls
// What one caller may gather: a text, channel data, palette colours.
constexpr size_t GATHERED_TEXT_LIMIT = 64 * 1024;
constexpr int32_t CHANNEL_DATA_LIMIT = 1 << 20;
constexpr int32_t PALETTE_LIMIT = 256;
constexpr int PREFIXED_LIMIT = 259;
// The vertex values of a polygon call end where its index, count and
// sub-code fields begin.
constexpr int POLYGON_VALUES_END = 612;

// ---- Process-wide state ----------------------------------------------------------

bool received_call = false;
bool broadcast = false;
bool rebroadcast_allowed = true;
bool omit_read = false;
std::string omitted_source;
bool omitted_set = false;
void (*reply_sink)(int, const uint8_t*) = nullptr;
void (*event_sink)(const uint8_t*) = nullptr;

// Gatherings are kept per caller: two peers sending pieces at once must
// not splice each other's data.
struct gathering {
  std::string text;
  bool text_started = false;
  // channel data
  bool data_active = false;
  std::vector<uint8_t> data;
  int32_t data_total = 0;
  int32_t data_expected = 0;
  // palette
  int32_t palette_first = 0;
  int32_t palette_count = 0;
  int32_t palette_expected = 0;
  std::vector<uint8_t> palette;
};
gathering gatherings[NCFG_MAX_PROCS + 1];

gathering& gathering_of(int source) {
  return gatherings[source >= 0 && source < NCFG_MAX_PROCS ? source : NO_SOURCE];
}

// Calls sent, so that a reply is converted by the call it answers.
struct sent_call {
  int nickname = -1;
  uint32_t request = 0;
  int number = 0;
};
sent_call sent_calls[32];
int next_sent = 0;
// The layout and sizes of the reply being sent, for its conversion.
const ar_layout* answering = nullptr;
int answering_type = -1;
int answering_count = 0;

// ---- Bytes ---------------------------------------------------------------------------

int32_t get32(const uint8_t* b, int at) {
  int32_t v;
  memcpy(&v, b + at, 4);
  return v;
}
uint32_t getu32(const uint8_t* b, int at) {
  uint32_t v;
  memcpy(&v, b + at, 4);
  return v;
}
int16_t get16(const uint8_t* b, int at) {
  int16_t v;
  memcpy(&v, b + at, 2);
  return v;
}
float getf(const uint8_t* b, int at) {
  float v;
  memcpy(&v, b + at, 4);
  return v;
}
void put32(uint8_t* b, int at, int32_t v) { memcpy(b + at, &v, 4); }
void putf(uint8_t* b, int at, float v) { memcpy(b + at, &v, 4); }

// A field read in this machine's order from a body that may still be in
// the source's.
int32_t read32(const uint8_t* b, int at, bool foreign) {
  int32_t v = get32(b, at);
  if (foreign) swap_bytes(&v, 4);
  return v;
}
int16_t read16(const uint8_t* b, int at, bool foreign) {
  int16_t v = get16(b, at);
  if (foreign) swap_bytes(&v, 2);
  return v;
}

// Swaps width bytes at offset when the whole field lies in the body.
void swap_at(uint8_t* body, int length, int at, int width) {
  if (at >= 0 && width > 1 && at + width <= length) swap_bytes(body + at, width);
}

const char* name_of(int nickname) {
  const char* n = ncfg_name_by_nick(nickname);
  return n && *n ? n : "?";
}

// ---- Rows and layouts -------------------------------------------------------------

const ar_row* row_of(int id) {
  if (!kx_actions || id < 0) return nullptr;
  size_t count = 0;
  const ar_row* rows = kx_actions->KX_ar_rows(&count);
  return static_cast<size_t>(id) < count ? &rows[id] : nullptr;
}

// The layouts of a number, first and count.
const ar_layout* layouts_of(int number, int* count) {
  *count = 0;
  if (!kx_actions || !kx_actions->KX_ar_layouts) return nullptr;
  size_t n = 0;
  const ar_layout* all = kx_actions->KX_ar_layouts(&n);
  const ar_layout* first = nullptr;
  for (size_t i = 0; i < n; ++i) {
    if (all[i].number != number) continue;
    if (!first) first = &all[i];
    ++*count;
  }
  return first;
}

// The selector a block chooses for a number; -1 when the number has none.
int selector_of(const ar_layout& l, const uint8_t* block, bool foreign) {
  const ar_wire_arg& f = l.choice_field;
  int32_t v = 0;
  switch (f.kind) {
    case ar_wire::byte: v = block[f.offset]; break;
    case ar_wire::half: v = read16(block, f.offset, foreign); break;
    case ar_wire::word: v = read32(block, f.offset, foreign); break;
    default: break;
  }
  switch (l.choice) {
    case ar_choice::none: return -1;
    case ar_choice::nonzero: return v != 0;
    case ar_choice::value: return v;
    case ar_choice::float_one: {
      float x;
      memcpy(&x, &v, 4);
      return x == 1.0f;
    }
  }
  return -1;
}

// The text field attribute ids of TF_Set_Values and TF_Get_Values.
bool text_id(int32_t id) { return (id >= 1 && id <= 4) || id == 7 || id == 9 || id == 10 || (id >= 13 && id <= 15); }
bool word_id(int32_t id) {
  return id == 5 || id == 8 || id == 11 || id == 12 || (id >= 16 && id <= 26) || id == 29;
}

// The layout a block asks for: the number's, chosen by its selector.
const ar_layout* layout_for(int number, const uint8_t* block, bool foreign) {
  int count = 0;
  const ar_layout* first = layouts_of(number, &count);
  if (!first) return nullptr;
  if (number == 189) {
    const int32_t id = read32(block, 520, foreign);
    const int wanted = id == 27 ? 27 : (word_id(id) || id == 28) ? 0 : -2;
    for (int i = 0; i < count; ++i)
      if (first[i].selector == wanted) return &first[i];
    return nullptr;
  }
  if (first->choice == ar_choice::none) return first;
  const int selector = selector_of(*first, block, foreign);
  for (int i = 0; i < count; ++i)
    if (first[i].selector == selector) return &first[i];
  return nullptr;
}

// ---- Conversion of the bodies --------------------------------------------------

int element_size(ar_type t) {
  switch (t) {
    case ar_type::i16_array: return 2;
    case ar_type::i32_array:
    case ar_type::f32_array: return 4;
    default: return 1;
  }
}

void swap_layout_args(const ar_layout& l, uint8_t* body, int length) {
  const ar_row* row = row_of(l.id);
  for (int i = 0; i < AR_MAX_ARGS && l.args[i].kind != ar_wire::none; ++i) {
    const ar_wire_arg& a = l.args[i];
    switch (a.kind) {
      case ar_wire::word:
      case ar_wire::float_int: swap_at(body, length, a.offset, 4); break;
      case ar_wire::half: swap_at(body, length, a.offset, 2); break;
      case ar_wire::float64: swap_at(body, length, a.offset, 8); break;
      case ar_wire::data:
        // Only arrays of a fixed count are converted; counted data is bytes.
        if (row && row->args[i].count_arg < 0 && row->args[i].size > 0) {
          const int size = element_size(row->args[i].type);
          for (int e = 0; e < row->args[i].size && (e + 1) * size <= a.width; ++e)
            swap_at(body, length, a.offset + e * size, size);
        }
        break;
      default: break;
    }
  }
}

// The dimension count of three index slots, last dimension first.
int dimensions_of(const uint8_t* b, int first_slot, bool foreign) {
  int n = 3;
  if (read32(b, first_slot + 4, foreign) == -1) --n;
  if (read32(b, first_slot + 8, foreign) == -1) --n;
  return n;
}

// Counts and kinds are read from view, the body zero-filled to a whole
// block: a short body must not be read past its end.
void swap_special(const ar_layout& l, uint8_t* body, int length, bool foreign, const uint8_t* view) {
  switch (l.special) {
    case ar_special::plot_data: {
      const int32_t kind = read32(view, 532, foreign);
      swap_at(body, length, 532, 4);
      if (kind < 11 || kind > 14) break;
      // The count is a 16-bit field: swapped as a word it would land in the
      // gap before the mode byte.
      swap_at(body, length, 520, 2);
      swap_at(body, length, 524, 2);
      swap_at(body, length, 530, 2);
      for (int i = 0; i < 18; ++i) swap_at(body, length, 536 + 4 * i, 4);
      break;
    }
    case ar_special::transform: {
      const int n = static_cast<int8_t>(view[520]);
      if (n <= 0 || length <= 521) break;
      const int first_type = static_cast<int8_t>(view[521]);
      const int values = (first_type == 5 || first_type == 6) ? 3 * n : n;
      for (int i = 0; i < values; ++i) swap_at(body, length, 521 + n + 4 * i, 4);
      break;
    }
    case ar_special::polygon_all: {
      const int first = read16(view, 612, foreign);
      const int count = read16(view, 614, foreign);
      swap_at(body, length, 612, 2);
      swap_at(body, length, 614, 2);
      if (first < 0 || count < 0) break;
      for (int i = 0; i < 2 * count; ++i) {
        const int at = 520 + 4 * (first + i);
        if (at + 4 > POLYGON_VALUES_END) break;
        swap_at(body, length, at, 4);
      }
      break;
    }
    case ar_special::data_set_points: {
      const int32_t n = read32(view, 12, foreign);
      const int32_t flags = read32(view, 16, foreign);
      for (int at = 8; at <= 20; at += 4) swap_at(body, length, at, 4);
      if (n <= 0) break;
      const int arrays = (flags & 1) + ((flags >> 1) & 1) + ((flags >> 2) & 1);
      for (int64_t i = 0; i < static_cast<int64_t>(arrays) * n; ++i) {
        const int64_t at = 24 + 4 * i;
        if (at + 4 > AR_CALL_BLOCK_SIZE) break;
        swap_at(body, length, static_cast<int>(at), 4);
      }
      break;
    }
    case ar_special::text_values:
    case ar_special::key_bindings:
      swap_at(body, length, 520, 4);
      swap_at(body, length, 524, 4);
      break;
    case ar_special::text_get_string: swap_at(body, length, 520, 4); break;
    case ar_special::channel_data: swap_at(body, length, 1044, 4); break;
    case ar_special::palette:
      swap_at(body, length, 520, 4);
      swap_at(body, length, 524, 4);
      break;
    case ar_special::member_put: {
      const int32_t count = read32(view, 1044, foreign);
      const int type = read16(view, 1048, foreign);
      for (int at = 1032; at <= 1044; at += 4) swap_at(body, length, at, 4);
      swap_at(body, length, 1048, 2);
      swap_at(body, length, 1052, 4);
      const int size = data_type_size(type);
      if (size <= 1 || count <= 0) break;
      for (int32_t e = 0; e < count && 1056 + (e + 1) * size <= AR_CALL_BLOCK_SIZE; ++e)
        swap_at(body, length, 1056 + e * size, size);
      break;
    }
    case ar_special::member_get:
      for (int at = 1032; at <= 1048; at += 4) swap_at(body, length, at, 4);
      swap_at(body, length, 1054, 2);
      break;
    case ar_special::member_address:
      for (int at = 1032; at <= 1040; at += 4) swap_at(body, length, at, 4);
      swap_at(body, length, 1044, 2);
      break;
    case ar_special::connect_plug:
      swap_at(body, length, 520, 4);
      for (int at = 1040; at <= 1052; at += 4) swap_at(body, length, at, 4);
      break;
    case ar_special::geo_to_pixel:
      for (int at = 520; at <= 532; at += 4) swap_at(body, length, at, 4);
      break;
    default: break;
  }
}

// ---- Decoding ------------------------------------------------------------------------

// Texts a decoded call points at besides the block: base names, gathered
// texts; output storage of the reply.
struct decoded_call {
  ar_value args[AR_MAX_ARGS] = {};
  std::string base;
  union out_cell {
    int32_t i;
    float f;
    double d;
    int16_t h;
    uint8_t b;
  } outs[AR_MAX_ARGS] = {};
  char out_text[AR_MAX_ARGS][128] = {};
};

struct call_context {
  const uint8_t* block;
  int received;  // bytes the peer sent
  int number;
  int source;
  bool remote;
};

void refuse(const call_context& c, const char* why) {
  KX_PRINT_ERROR("Run error : AR class %d from %s: %s; the call is dropped\n", c.number,
                 c.remote ? name_of(c.source) : "this process", why);
}

// A text of the block that must end inside its field.
bool text_at(const call_context& c, int at, int width, const char** out) {
  if (at < 0 || at >= AR_CALL_BLOCK_SIZE) return false;
  if (width <= 0 || at + width > AR_CALL_BLOCK_SIZE) width = AR_CALL_BLOCK_SIZE - at;
  const void* end = memchr(c.block + at, 0, static_cast<size_t>(width));
  if (!end) {
    char why[80];
    snprintf(why, sizeof why, "the text at %d does not end inside its %d bytes", at, width);
    refuse(c, why);
    return false;
  }
  *out = reinterpret_cast<const char*>(c.block + at);
  return true;
}

// A float that becomes an integer must be one.
bool float_to_int(const call_context& c, int at, int32_t* out) {
  const float v = getf(c.block, at);
  if (!std::isfinite(v) || v >= 2147483648.0f || v < -2147483648.0f) {
    char why[80];
    snprintf(why, sizeof why, "the value at %d (%g) is no integer", at, static_cast<double>(v));
    refuse(c, why);
    return false;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

// Bytes [at, at + bytes) must lie in the field and in what was received.
bool fits_received(const call_context& c, int at, int64_t bytes, int field_end, const char* what) {
  if (bytes < 0 || at + bytes > field_end || at + bytes > c.received) {
    char why[120];
    snprintf(why, sizeof why, "%s of %lld bytes does not fit the %d bytes received", what,
             static_cast<long long>(bytes), c.received);
    refuse(c, why);
    return false;
  }
  return true;
}

// The base name of a frame name: without its last extension and directory.
std::string base_name(const char* text) {
  std::string s = text;
  const size_t slash = s.find_last_of('\\');
  const size_t dot = s.find_last_of('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) s.erase(dot);
  const size_t cut = s.find_last_of('\\');
  if (cut != std::string::npos) s.erase(0, cut + 1);
  return s;
}

bool decode(const call_context& c, const ar_layout& l, const ar_row& row, decoded_call& d, const gathering& g) {
  const int n = ar_arg_count(row);
  for (int i = 0; i < n; ++i) {
    const ar_wire_arg& a = l.args[i];
    const ar_arg& arg = row.args[i];
    ar_value& v = d.args[i];
    switch (a.kind) {
      case ar_wire::text:
        if (!text_at(c, a.offset, a.width, &v.text)) return false;
        break;
      case ar_wire::base_name: {
        const char* t;
        if (!text_at(c, a.offset, a.width, &t)) return false;
        d.base = base_name(t);
        v.text = d.base.c_str();
        break;
      }
      case ar_wire::word:
        if (arg.type == ar_type::f32) {
          v.f = getf(c.block, a.offset);
        } else {
          v.i = get32(c.block, a.offset);
        }
        break;
      case ar_wire::half: v.i = get16(c.block, a.offset); break;
      case ar_wire::float64: memcpy(&v.d, c.block + a.offset, sizeof v.d); break;
      case ar_wire::byte: v.i = c.block[a.offset]; break;
      case ar_wire::sbyte: v.i = static_cast<int8_t>(c.block[a.offset]); break;
      case ar_wire::float_int:
        if (!float_to_int(c, a.offset, &v.i)) return false;
        break;
      case ar_wire::data: v.data = c.block + a.offset; break;
      case ar_wire::data_length: {
        const int width = a.width > 0 ? a.width : AR_CALL_BLOCK_SIZE - a.offset;
        const void* end = memchr(c.block + a.offset, 0, static_cast<size_t>(width));
        v.i = end ? static_cast<int32_t>(static_cast<const uint8_t*>(end) - (c.block + a.offset)) : width;
        break;
      }
      case ar_wire::empty: v.text = ""; break;
      case ar_wire::null: v.data = nullptr; break;
      case ar_wire::constant: v.i = a.width; break;
      case ar_wire::gathered: v.text = g.text.c_str(); break;
      case ar_wire::reply:
      case ar_wire::reply_float:
        v.out = arg.type == ar_type::out_text ? static_cast<void*>(d.out_text[i]) : static_cast<void*>(&d.outs[i]);
        break;
      case ar_wire::none: break;
    }
  }
  // Counted data must fit its field and the bytes received.
  for (int i = 0; i < n; ++i) {
    const ar_wire_arg& a = l.args[i];
    if (a.kind != ar_wire::data) continue;
    const ar_arg& arg = row.args[i];
    const int64_t count = arg.count_arg >= 0 ? d.args[arg.count_arg].i : arg.size;
    if (arg.count_arg >= 0 && arg.size > 0 && count > arg.size) {
      refuse(c, "a count exceeds its field");
      return false;
    }
    if (count <= 0) continue;
    if (!fits_received(c, a.offset, count * element_size(arg.type), a.offset + a.width, "an array")) return false;
  }
  return true;
}

// ---- Replies ------------------------------------------------------------------------

void send_reply(const call_context& c, const ar_layout* l, uint8_t* reply, int type = -1, int count = 0) {
  if (!c.remote) return;
  if (reply_sink) {
    reply_sink(c.source, reply);
    return;
  }
  answering = l;
  answering_type = type;
  answering_count = count;
  ncom_send_to(c.source, proto_get(PROTO_AR), 4, reply, AR_REPLY_BLOCK_SIZE);
  answering = nullptr;
}

void new_reply(const call_context& c, uint8_t* reply) {
  memset(reply, 0, AR_REPLY_BLOCK_SIZE);
  memcpy(reply, c.block + 4, 4);
}

void put_text(uint8_t* reply, int at, int width, const char* text) {
  if (at < AR_REPLY_DATA || width <= 0 || at + width > AR_REPLY_STATUS) return;
  const size_t n = text ? strnlen(text, static_cast<size_t>(width - 1)) : 0;
  if (n) memcpy(reply + at, text, n);
  reply[at + n] = 0;
}

void put_value(uint8_t* reply, const ar_wire_arg& at, ar_type type, const decoded_call::out_cell& v) {
  if (at.offset < AR_REPLY_DATA || at.offset + at.width > AR_REPLY_STATUS) return;
  const bool real = type == ar_type::out_f32 || type == ar_type::f32;
  if (at.kind == ar_wire::reply_float) {
    putf(reply, at.offset, static_cast<float>(v.i));
  } else if (at.width == 4) {
    memcpy(reply + at.offset, real ? static_cast<const void*>(&v.f) : static_cast<const void*>(&v.i), 4);
  } else if (at.width == 2) {
    const int16_t h = static_cast<int16_t>(type == ar_type::out_i16 ? v.h : v.i);
    memcpy(reply + at.offset, &h, 2);
  } else if (at.width == 1) {
    reply[at.offset] = static_cast<uint8_t>(type == ar_type::out_u8 ? v.b : v.i);
  }
}

void answer(const call_context& c, const ar_layout& l, const ar_row& row, decoded_call& d, intptr_t result) {
  if (l.answer == ar_answer::none || !c.remote) return;
  uint8_t reply[AR_REPLY_BLOCK_SIZE];
  new_reply(c, reply);
  for (int i = 0; i < ar_arg_count(row); ++i) {
    const ar_wire_arg& a = l.args[i];
    if (a.kind != ar_wire::reply && a.kind != ar_wire::reply_float) continue;
    if (row.args[i].type == ar_type::out_text) {
      put_text(reply, a.offset, a.width, d.out_text[i]);
    } else {
      put_value(reply, a, row.args[i].type, d.outs[i]);
    }
  }
  switch (l.answer) {
    case ar_answer::result:
      if (row.result == ar_result::text) {
        put_text(reply, l.result.offset, l.result.width, reinterpret_cast<const char*>(result));
      } else {
        decoded_call::out_cell v{};
        if (row.result == ar_result::f32) {
          const uint32_t bits = static_cast<uint32_t>(result);
          memcpy(&v.f, &bits, 4);
        } else {
          v.i = static_cast<int32_t>(result);
        }
        put_value(reply, l.result, row.result == ar_result::f32 ? ar_type::f32 : ar_type::i32, v);
      }
      put32(reply, AR_REPLY_STATUS, l.status);
      break;
    case ar_answer::status: put32(reply, AR_REPLY_STATUS, static_cast<int32_t>(result)); break;
    case ar_answer::fixed_status: put32(reply, AR_REPLY_STATUS, l.status); break;
    default: break;
  }
  send_reply(c, &l, reply);
}

intptr_t run(const ar_row& row, ar_value* args) { return kx_actions->KX_call_ar_row(row, args, true); }

// ---- Numbers decoded by hand --------------------------------------------------------

bool indices_of(const call_context& c, int first_slot, ar_indices* out, bool single_when_zero) {
  const int32_t s1 = get32(c.block, first_slot + 4), s2 = get32(c.block, first_slot + 8);
  if (single_when_zero && s1 == 0 && s2 == 0) {
    out->count = 1;
    out->index[0] = get32(c.block, first_slot);
    return true;
  }
  const int n = dimensions_of(c.block, first_slot, false);
  if (s1 == -1 && s2 != -1) {
    refuse(c, "the index slots leave a gap");
    return false;
  }
  out->count = n;
  for (int d = 0; d < n; ++d) out->index[d] = get32(c.block, first_slot + 4 * (n - 1 - d));
  return true;
}

void member_call(const call_context& c, const ar_layout& l, const ar_row& row) {
  const char *channel, *lu, *name, *member;
  if (!text_at(c, 520, 256, &channel) || !text_at(c, 776, 256, &member) || !text_at(c, AR_BLOCK_LU, 256, &lu) ||
      !text_at(c, AR_BLOCK_NAME, 256, &name))
    return;
  ar_indices indices{};
  if (!indices_of(c, 1032, &indices, false)) return;
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = channel;
  a[1].text = lu;
  a[2].text = name;
  a[3].text = member;
  a[4].data = &indices;
  if (l.special == ar_special::member_address) {
    a[5].i = get16(c.block, 1044);
    const intptr_t address = run(row, a);
    if (!c.remote) return;
    uint8_t reply[AR_REPLY_BLOCK_SIZE];
    new_reply(c, reply);
    // Another process can do nothing with an address of ours: only whether
    // there is one goes back.
    put32(reply, AR_REPLY_DATA, address != 0 ? 1 : 0);
    send_reply(c, &l, reply);
    return;
  }
  const int32_t count = get32(c.block, 1044);
  const bool put = l.special == ar_special::member_put;
  const int32_t type = put ? get16(c.block, 1048) : get32(c.block, 1048);
  const int size = data_type_size(type);
  // The routine takes the buffer's capacity in elements: the field's bytes
  // (104 of the call, 100 of the reply), not the count the peer claims.
  const int field = put ? AR_CALL_BLOCK_SIZE - 1056 : AR_REPLY_STATUS - AR_REPLY_DATA;
  const int32_t capacity = size > 0 ? field / size : 0;
  if (count < 0 || count > capacity) {
    refuse(c, "the element count does not fit the data field");
    return;
  }
  if (put && size > 0 && !fits_received(c, 1056, static_cast<int64_t>(count) * size, AR_CALL_BLOCK_SIZE, "the data")) return;
  uint8_t reply[AR_REPLY_BLOCK_SIZE];
  new_reply(c, reply);
  a[5].i = count;
  a[6].i = type;
  a[7].data = put ? static_cast<const void*>(c.block + 1056) : static_cast<const void*>(reply + AR_REPLY_DATA);
  a[8].i = capacity;
  a[9].i = put ? get32(c.block, 1052) : get16(c.block, 1054);
  const intptr_t result = run(row, a);
  if (put) return;
  put32(reply, AR_REPLY_STATUS, static_cast<int32_t>(result));
  send_reply(c, &l, reply, type, count);
}

void connect_plug(const call_context& c, const ar_layout& l, const ar_row& row) {
  decoded_call d;
  gathering none;
  if (!decode(c, l, row, d, none)) return;
  ar_indices indices{};
  if (!indices_of(c, 1040, &indices, true)) return;
  d.args[5].data = &indices;
  d.args[6].i = get32(c.block, 1052);
  run(row, d.args);
}

void plot_data(const call_context& c, const ar_layout& l, const ar_row& row) {
  const char *lu, *name;
  if (!text_at(c, AR_BLOCK_LU, 256, &lu) || !text_at(c, AR_BLOCK_NAME, 256, &name)) return;
  const int32_t kind = get32(c.block, 532);
  int x = 0, y = 0, colour = 0, capacity = 0;
  switch (kind) {
    case 14: x = 536, y = 560, colour = 584, capacity = 6; break;
    case 12: x = 536, y = 572, capacity = 9; break;
    case 13: y = 536, colour = 572, capacity = 9; break;
    case 11: y = 536, capacity = 18; break;
    default: return;
  }
  const int16_t count = get16(c.block, 524);
  if (count < 0 || count > capacity) {
    refuse(c, "the point count does not fit the arrays");
    return;
  }
  const int last = (colour ? colour : y) + 4 * count;
  if (!fits_received(c, 0, last, AR_CALL_BLOCK_SIZE, "the points")) return;
  ar_value a[AR_MAX_ARGS] = {};
  int n = 0;
  a[n++].text = lu;
  a[n++].text = name;
  a[n++].i = get16(c.block, 520);
  a[n++].i = count;
  if (l.selector == 0) a[n++].i = get16(c.block, 530);
  a[n++].data = x ? c.block + x : nullptr;
  a[n++].data = c.block + y;
  a[n++].data = colour ? c.block + colour : nullptr;
  run(row, a);
}

void transform(const call_context& c, const ar_row& row) {
  const char *lu, *name;
  if (!text_at(c, AR_BLOCK_LU, 256, &lu) || !text_at(c, AR_BLOCK_NAME, 256, &name)) return;
  const int n = static_cast<int8_t>(c.block[520]);
  if (n < 0) {
    refuse(c, "the step count is negative");
    return;
  }
  int32_t types[128];
  for (int i = 0; i < n; ++i) types[i] = static_cast<int8_t>(c.block[521 + i]);
  const int values = n > 0 && (types[0] == 5 || types[0] == 6) ? 3 * n : n;
  if (!fits_received(c, 521 + n, 4 * values, AR_CALL_BLOCK_SIZE, "the steps")) return;
  float v[3 * 128];
  memcpy(v, c.block + 521 + n, 4 * static_cast<size_t>(values));
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = lu;
  a[1].text = name;
  a[2].i = n;
  a[3].data = types;
  a[4].data = v;
  run(row, a);
}

void polygon_all(const call_context& c, const ar_row& row) {
  const char *lu, *name;
  if (!text_at(c, AR_BLOCK_LU, 256, &lu) || !text_at(c, AR_BLOCK_NAME, 256, &name)) return;
  const int first = get16(c.block, 612), count = get16(c.block, 614);
  if (first < 0 || count < 0) {
    refuse(c, "a negative vertex index or count");
    return;
  }
  const int at = 520 + 4 * first;
  if (!fits_received(c, at, 8 * count, POLYGON_VALUES_END, "the vertices")) return;
  std::vector<float> pairs(static_cast<size_t>(2 * count) + 1);
  memcpy(pairs.data(), c.block + at, 8 * static_cast<size_t>(count));
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = lu;
  a[1].text = name;
  a[2].i = count;
  a[3].data = pairs.data();
  run(row, a);
}

void data_set_points(const call_context& c, const ar_layout* layouts, int count_of_layouts) {
  const int32_t set = get32(c.block, 8), n = get32(c.block, 12), flags = get32(c.block, 16);
  const int32_t start = get32(c.block, 20);
  if (n < 0 || n > AR_CALL_BLOCK_SIZE / 4) {
    refuse(c, "the point count does not fit the block");
    return;
  }
  int at = 24;
  const float *x = nullptr, *y = nullptr;
  const int32_t* colours = nullptr;
  std::vector<float> xs, ys;
  std::vector<int32_t> cs;
  auto take = [&](auto& store) -> bool {
    if (!fits_received(c, at, 4 * static_cast<int64_t>(n), AR_CALL_BLOCK_SIZE, "the points")) return false;
    store.resize(static_cast<size_t>(n) + 1);
    memcpy(store.data(), c.block + at, 4 * static_cast<size_t>(n));
    at += 4 * n;
    return true;
  };
  if ((flags & 1) && !take(xs)) return;
  if ((flags & 2) && !take(ys)) return;
  if ((flags & 4) && !take(cs)) return;
  if (flags & 1) x = xs.data();
  if (flags & 2) y = ys.data();
  if (flags & 4) colours = cs.data();
  for (int pass = 0; pass < 2; ++pass) {
    const int selector = pass == 0 ? 1 : 0;
    if (!(flags & (pass == 0 ? 0x100 : 0x200))) continue;
    for (int i = 0; i < count_of_layouts; ++i) {
      if (layouts[i].selector != selector) continue;
      const ar_row* row = row_of(layouts[i].id);
      if (!row) continue;
      ar_value a[AR_MAX_ARGS] = {};
      int k = 0;
      a[k++].i = set;
      a[k++].i = n;
      if (selector == 0) a[k++].i = start;
      a[k++].data = x;
      a[k++].data = y;
      a[k++].data = colours;
      run(*row, a);
    }
  }
}

void gather_text(const call_context& c, gathering& g, bool start) {
  const char* piece;
  if (!text_at(c, 532, AR_CALL_BLOCK_SIZE - 532, &piece)) return;
  const size_t base = start ? 0 : g.text.size();
  if (base + strlen(piece) > GATHERED_TEXT_LIMIT) {
    refuse(c, "the gathered text would exceed 65536 characters");
    return;
  }
  if (start) g.text.clear();
  g.text += piece;
  g.text_started = true;
}

void text_values(const call_context& c, const ar_row& row, const gathering& g) {
  const char *lu, *name;
  if (!text_at(c, AR_BLOCK_LU, 256, &lu) || !text_at(c, AR_BLOCK_NAME, 256, &name)) return;
  const int32_t id = get32(c.block, 520);
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = lu;
  a[1].text = name;
  a[2].i = id;
  if (text_id(id)) {
    if (!text_at(c, 532, AR_CALL_BLOCK_SIZE - 532, &a[3].text)) return;
  } else if (word_id(id)) {
    a[4].i = get32(c.block, 524);
  } else if (id == 27) {
    a[3].text = g.text.c_str();
  } else {
    return;
  }
  run(row, a);
}

void text_get_string(const call_context& c, const ar_layout& l, const ar_row& row) {
  const char *lu, *name;
  if (!text_at(c, AR_BLOCK_LU, 256, &lu) || !text_at(c, AR_BLOCK_NAME, 256, &name)) return;
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = lu;
  a[1].text = name;
  a[2].i = 27;
  const char* text = reinterpret_cast<const char*>(run(row, a));
  const std::string value = text ? text : "";
  if (!c.remote) return;
  uint8_t reply[AR_REPLY_BLOCK_SIZE];
  new_reply(c, reply);
  for (size_t at = 0; at < value.size(); at += 98) {
    new_reply(c, reply);
    const std::string piece = value.substr(at, 98);
    memcpy(reply + 5, piece.data(), piece.size());
    send_reply(c, &l, reply);
  }
  reply[4] = 1;
  send_reply(c, &l, reply);
}

void key_bindings(const call_context& c, const ar_row& row) {
  for (int at = 532; at < 540 && c.block[at]; ++at) {
    ar_value a[AR_MAX_ARGS] = {};
    a[0].i = get32(c.block, 520);
    a[1].i = get32(c.block, 524);
    a[2].i = c.block[at];
    run(row, a);
  }
}

void channel_data(const call_context& c, const ar_row& row, gathering& g) {
  const int32_t total = get32(c.block, 1044);
  if (total <= 0 || total > CHANNEL_DATA_LIMIT) {
    refuse(c, "the channel data total is not between 1 and 1048576 bytes");
    g.data_active = false;
    return;
  }
  if (g.data_active && total != g.data_total) {
    refuse(c, "the channel data total changed before the data was complete; the gathering starts again");
    g.data_active = false;
  }
  if (!g.data_active) {
    g.data_active = true;
    g.data_total = total;
    g.data_expected = total;
    g.data.assign(static_cast<size_t>(total), 0);
  }
  const int32_t piece = g.data_expected < 100 ? g.data_expected : 100;
  if (!fits_received(c, 1056, piece, AR_CALL_BLOCK_SIZE, "the channel data piece")) {
    g.data_active = false;
    return;
  }
  memcpy(g.data.data() + (total - g.data_expected), c.block + 1056, static_cast<size_t>(piece));
  g.data_expected -= piece;
  if (g.data_expected > 0) return;
  g.data_active = false;
  // As for the channel member calls: the channel at 520, the frame and
  // object of a LOCAL copy in LU and NAME.
  const char *frame, *object, *channel;
  if (!text_at(c, AR_BLOCK_LU, 256, &frame) || !text_at(c, AR_BLOCK_NAME, 256, &object) ||
      !text_at(c, 520, 256, &channel))
    return;
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = channel;
  a[1].text = frame;
  a[2].text = object;
  a[3].data = g.data.data();
  a[4].i = total;
  run(row, a);
}

void palette(const call_context& c, const ar_row& row, gathering& g) {
  const int32_t first = get32(c.block, 520), n = get32(c.block, 524);
  if (n == 0) return;
  if (n < 0 || n > PALETTE_LIMIT || first < 0 || first > PALETTE_LIMIT - n) {
    refuse(c, "the colour count or first index does not fit the palette");
    g.palette_expected = 0;
    return;
  }
  if (!fits_received(c, 528, 4, AR_CALL_BLOCK_SIZE, "the colour")) return;
  if (g.palette_expected > 0 && (n != g.palette_count || first != g.palette_first)) {
    refuse(c, "the colour count changed before the palette was complete; the gathering starts again");
    g.palette_expected = 0;
  }
  if (g.palette_expected == 0) {
    g.palette_first = first;
    g.palette_count = n;
    g.palette_expected = n;
    g.palette.assign(4 * static_cast<size_t>(n), 0);
  }
  memcpy(g.palette.data() + 4 * (n - g.palette_expected), c.block + 528, 4);
  if (--g.palette_expected > 0) return;
  ar_value a[AR_MAX_ARGS] = {};
  a[0].data = g.palette.data();
  a[1].i = first;
  a[2].i = n;
  run(row, a);
  g.palette.clear();
}

void geo_to_pixel(const call_context& c, const ar_layout& l, const ar_row& row) {
  const char* name;
  if (!text_at(c, AR_BLOCK_NAME, 256, &name)) return;
  int32_t column, line;
  if (!float_to_int(c, 520, &column) || !float_to_int(c, 528, &line)) return;
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = name;
  a[1].out = &column;
  a[2].out = &line;
  a[3].f = getf(c.block, 524);
  a[4].f = getf(c.block, 532);
  run(row, a);
  if (!c.remote) return;
  uint8_t reply[AR_REPLY_BLOCK_SIZE];
  new_reply(c, reply);
  putf(reply, 4, static_cast<float>(column));
  putf(reply, 12, static_cast<float>(line));
  send_reply(c, &l, reply);
}

void run_layout(const call_context& c, const ar_layout& l, const ar_layout* all, int count) {
  gathering& g = gathering_of(c.remote ? c.source : -1);
  if (l.special == ar_special::text_start || l.special == ar_special::text_append) {
    gather_text(c, g, l.special == ar_special::text_start);
    return;
  }
  const ar_row* row = row_of(l.id);
  if (!row) return;
  switch (l.special) {
    case ar_special::plot_data: plot_data(c, l, *row); return;
    case ar_special::transform: transform(c, *row); return;
    case ar_special::polygon_all: polygon_all(c, *row); return;
    case ar_special::data_set_points: data_set_points(c, all, count); return;
    case ar_special::text_values: text_values(c, *row, g); return;
    case ar_special::text_get_string: text_get_string(c, l, *row); return;
    case ar_special::key_bindings: key_bindings(c, *row); return;
    case ar_special::channel_data: channel_data(c, *row, g); return;
    case ar_special::palette: palette(c, *row, g); return;
    case ar_special::member_put:
    case ar_special::member_get:
    case ar_special::member_address: member_call(c, l, *row); return;
    case ar_special::connect_plug: connect_plug(c, l, *row); return;
    case ar_special::geo_to_pixel: geo_to_pixel(c, l, *row); return;
    default: break;
  }
  decoded_call d;
  if (!decode(c, l, *row, d, g)) return;
  intptr_t result = 0;
  if (l.special == ar_special::save_screen && KX_remote_ar_table && KX_remote_ar_table->save_screen) {
    result = KX_remote_ar_table->save_screen(d.args[0].text, d.args[1].text);
  } else {
    result = run(*row, d.args);
  }
  answer(c, l, *row, d, result);
}

// ---- Events -------------------------------------------------------------------------

void put_text_field(uint8_t* block, int at, int width, const char* text) {
  if (!text) return;
  const size_t n = strnlen(text, static_cast<size_t>(width - 1));
  memcpy(block + at, text, n);
  block[at + n] = 0;
}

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

// ---- Conversion ------------------------------------------------------------------------

void swap_bytes(void* address, int n) {
  auto* p = static_cast<uint8_t*>(address);
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    const uint8_t t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

void swap_ar_call_message(int source, uint8_t* body, int length) {
  if (!body || length < 8) return;
  if (length > AR_CALL_BLOCK_SIZE) length = AR_CALL_BLOCK_SIZE;
  const bool foreign = source != ncfg_own_nick();
  const int number = read32(body, 0, foreign);
  // The layout is read from a zero-filled copy, so that a short body
  // chooses exactly as the dispatcher will.
  uint8_t block[AR_CALL_BLOCK_SIZE] = {};
  memcpy(block, body, static_cast<size_t>(length));
  swap_at(body, length, 0, 4);
  swap_at(body, length, 4, 4);
  const ar_layout* l = layout_for(number, block, foreign);
  if (!l) return;
  if (l->choice_field.kind == ar_wire::word || l->choice_field.kind == ar_wire::half) {
    bool choice_is_arg = false;
    for (const ar_wire_arg& a : l->args)
      if (a.kind != ar_wire::none && a.offset == l->choice_field.offset &&
          (a.kind == ar_wire::word || a.kind == ar_wire::half))
        choice_is_arg = true;
    if (!choice_is_arg) swap_at(body, length, l->choice_field.offset, l->choice_field.width);
  }
  if (l->special == ar_special::none || l->special == ar_special::save_screen || l->special == ar_special::exit_run) {
    swap_layout_args(*l, body, length);
  } else {
    swap_special(*l, body, length, foreign, block);
  }
}

void swap_ar_reply_message(int source, uint8_t* body, int length) {
  if (!body || length < 4) return;
  if (length > AR_REPLY_BLOCK_SIZE) length = AR_REPLY_BLOCK_SIZE;
  const bool own = source == ncfg_own_nick();
  const uint32_t request = static_cast<uint32_t>(read32(body, 0, !own));
  swap_at(body, length, 0, 4);
  swap_at(body, length, AR_REPLY_STATUS, 4);
  const ar_layout* l = nullptr;
  int type = -1, count = 0;
  if (own) {
    l = answering;
    type = answering_type;
    count = answering_count;
  } else {
    for (const sent_call& s : sent_calls) {
      if (s.nickname == source && s.request == request && s.number) {
        int n = 0;
        l = layouts_of(s.number, &n);
        break;
      }
    }
  }
  if (!l) return;
  const ar_row* row = row_of(l->id);
  switch (l->special) {
    case ar_special::member_get: {
      const int size = data_type_size(type);
      if (size > 1)
        for (int e = 0; e < count && 4 + (e + 1) * size <= AR_REPLY_STATUS; ++e) swap_at(body, length, 4 + e * size, size);
      return;
    }
    case ar_special::member_address: swap_at(body, length, 4, 4); return;
    case ar_special::geo_to_pixel:
      swap_at(body, length, 4, 4);
      swap_at(body, length, 12, 4);
      return;
    case ar_special::none:
    case ar_special::save_screen:
      break;
    default: return;
  }
  if (!row) return;
  for (int i = 0; i < ar_arg_count(*row); ++i) {
    const ar_wire_arg& a = l->args[i];
    if ((a.kind == ar_wire::reply || a.kind == ar_wire::reply_float) && row->args[i].type != ar_type::out_text)
      swap_at(body, length, a.offset, a.width);
  }
  if (l->answer == ar_answer::result && row->result != ar_result::text) swap_at(body, length, l->result.offset, l->result.width);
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

// ---- Calls -----------------------------------------------------------------------------

bool KX_ar_call_from_peer() { return received_call; }

void KX_dispatch_ar_call(const uint8_t* block, int received, bool remote, int source) {
  received_call = remote;
  if (KX_trace_logic) {
    KX_print_trace_prefix();
    KX_MSG_TRACE(5, 2, "== REMOTE AR CALL ==> \n");
  }
  const call_context c{block, received, get32(block, 0), source, remote};
  const ar_layout* l = layout_for(c.number, block, false);
  int count = 0;
  const ar_layout* all = layouts_of(c.number, &count);
  if (l && kx_actions) run_layout(c, *l, all, count);
  received_call = false;
}

int KX_recv_ar_call(int nickname, const uint8_t*, uint8_t* body, int length) {
  if (!body || length < 8) {
    KX_PRINT_ERROR("Run error : an action-routine call of %d bytes from %s is too short; it is dropped\n", length,
                   name_of(nickname));
    return 0;
  }
  // Only processes of the network file reach this far; still, a call under
  // the own nickname or a free row's is nobody's.
  if (nickname == ncfg_own_nick() || !ncfg_name_by_nick(nickname) || !*ncfg_name_by_nick(nickname)) {
    KX_PRINT_ERROR("Run error : an action-routine call from an unknown process (%d) is dropped\n", nickname);
    return 0;
  }
  uint8_t block[AR_CALL_BLOCK_SIZE] = {};
  const int n = length < AR_CALL_BLOCK_SIZE ? length : AR_CALL_BLOCK_SIZE;
  memcpy(block, body, static_cast<size_t>(n));
  KX_dispatch_ar_call(block, n, true, nickname);
  return 1;
}

int KX_recv_ar_reply(int nickname, const uint8_t*, uint8_t* body, int length) {
  // This system has no interpreter to hand answers to; a short reply is
  // still reported, as any malformed message is.
  if (!body || length < 4) {
    KX_PRINT_ERROR("Run error : an action-routine reply of %d bytes from %s is too short; it is dropped\n", length,
                   name_of(nickname));
  }
  return 0;
}

void KX_send_ar_call(const uint8_t* block, int nickname) {
  // The sender converts its byte order by the same layouts.
  if (cmsg_get_swap_handler(3) != swap_ar_call_message) KX_register_remote_handlers();
  sent_calls[next_sent] = {nickname, getu32(block, 4), get32(block, 0)};
  next_sent = (next_sent + 1) % static_cast<int>(sizeof sent_calls / sizeof sent_calls[0]);
  ncom_send_to(nickname, proto_get(PROTO_AR), 3, block, AR_CALL_BLOCK_SIZE);
}

bool KX_pack_ar_call(const ar_row& row, int number, const ar_value* args, uint8_t* block) {
  int count = 0;
  const ar_layout* l = layouts_of(number, &count);
  for (int i = 0; l && i < count; ++i) {
    if (l[i].id == row.id) {
      l = &l[i];
      break;
    }
  }
  if (!l || l->id != row.id) return false;
  memset(block, 0, AR_CALL_BLOCK_SIZE);
  put32(block, 0, number);
  put32(block, 4, static_cast<int32_t>(syscall(SYS_gettid)));
  for (int i = 0; i < ar_arg_count(row); ++i) {
    const ar_wire_arg& a = l->args[i];
    const ar_value& v = args[i];
    switch (a.kind) {
      case ar_wire::text:
      case ar_wire::base_name: put_text_field(block, a.offset, a.width, v.text); break;
      case ar_wire::word:
        if (row.args[i].type == ar_type::f32) {
          putf(block, a.offset, v.f);
        } else {
          put32(block, a.offset, v.i);
        }
        break;
      case ar_wire::half: {
        const int16_t h = static_cast<int16_t>(v.i);
        memcpy(block + a.offset, &h, 2);
        break;
      }
      case ar_wire::byte:
      case ar_wire::sbyte: block[a.offset] = static_cast<uint8_t>(v.i); break;
      case ar_wire::float_int: putf(block, a.offset, static_cast<float>(v.i)); break;
      case ar_wire::float64: memcpy(block + a.offset, &v.d, sizeof v.d); break;
      default: break;
    }
  }
  if (l->special == ar_special::connect_plug) {
    // The indices go last dimension first; slots no index fills hold -1,
    // except that a single index leaves the other two 0.
    const auto* indices = static_cast<const ar_indices*>(args[5].data);
    const int n = indices ? indices->count : 0;
    for (int s = 0; s < 3; ++s) put32(block, 1040 + 4 * s, n <= 1 ? 0 : -1);
    for (int d = 0; d < n && d < 3; ++d) put32(block, 1040 + 4 * (n - 1 - d), indices->index[d]);
    put32(block, 1052, args[6].i);
  }
  return true;
}

bool sim_split_node_name(char* text, uint8_t* nickname) {
  if (!text) return false;
  char* bang = strchr(text, '!');
  if (!bang) return false;
  *bang = 0;
  uint8_t nick = 255;
  if (ncfg_get_nickname(text, &nick)) {
    *nickname = nick;
    memmove(text, bang + 1, strlen(bang + 1) + 1);
  } else {
    *bang = '!';
    *nickname = 255;
  }
  return true;
}

// ---- Events ----------------------------------------------------------------------------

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

// ---- The table ----------------------------------------------------------------------------

void KX_register_remote_handlers() {
  cmsg_set_recv_handler(3, KX_recv_ar_call);
  cmsg_set_swap_handler(3, swap_ar_call_message);
  cmsg_set_recv_handler(5, KX_recv_remote_event);
  cmsg_set_swap_handler(5, swap_event_message);
  cmsg_set_recv_handler(4, KX_recv_ar_reply);
  cmsg_set_swap_handler(4, swap_ar_reply_message);
}

namespace {

// Number 136 reaches the routine through the table, as every number does
// through its row.
int save_screen(const char* lu, const char* name) {
  int count = 0;
  const ar_layout* l = layouts_of(136, &count);
  const ar_row* row = l ? row_of(l->id) : nullptr;
  if (!row || !kx_actions) return 0;
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = lu;
  a[1].text = name;
  return static_cast<int>(kx_actions->KX_call_ar_row(*row, a, received_call));
}

}  // namespace

const Remote_Ar_Table KX_remote_table = {
    .register_remote_handlers = KX_register_remote_handlers,
    .send_remote_event = KX_send_remote_event,
    .enable_event_broadcast = KX_enable_event_broadcast,
    .save_screen = save_screen,
};

void KX_remote_set_reply_sink(void (*sink)(int, const uint8_t*)) { reply_sink = sink; }
void KX_remote_set_event_sink(void (*sink)(const uint8_t*)) { event_sink = sink; }

void KX_remote_reset_for_tests() {
  received_call = false;
  broadcast = false;
  rebroadcast_allowed = true;
  omit_read = false;
  omitted_set = false;
  omitted_source.clear();
  for (gathering& g : gatherings) g = gathering{};
  for (sent_call& s : sent_calls) s = sent_call{};
  next_sent = 0;
  answering = nullptr;
}
