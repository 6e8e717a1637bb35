/*
 * Reads a call block into the arguments of a routine's row, and refuses the call with a message
 * whenever a text, float or counted array does not fit. decode walks the layout's wire slots
 * beside the row's arguments and fills d.args. Only after every argument is read does it check
 * each data argument's count against its field and against c.received, because a count may come
 * from any other argument. Every check reports through refuse, so a false return means the call
 * was already reported and must be dropped.
 */
#include "channels/comm/remote_decode.h"

#include <cstdio>
#include <cstring>

#include "channels/comm/comm_error.h"
#include "channels/comm/net_config.h"
#include "channels/comm/net_layer.h"
#include "channels/comm/remote_layouts.h"
#include "support/util/msg.h"
#include "support/util/msg_format.h"
#include "support/util/real_to_int.h"

namespace kx_remote {

namespace {

// Adapts KX_PRINT_ERROR to the plain function pointer comm_peer_say takes; the text goes through
// "%s" so that a '%' in a peer's text is not read as a format.
void print_error(const char* line) { KX_PRINT_ERROR("%s", line); }

}  // namespace

void say_about_peer(int nickname, const char* count_text, const std::string& line) {
  const comm_peer_reports about = netl_reports_about_peer(nickname);
  comm_peer_say(count_text, print_error, line.c_str());
}

// A peer's call is named by its shown name and reported through say_about_peer, so repeated bad
// calls from one peer are said once and then counted; a local call's refusal is printed every
// time.
void refuse(const call_context& c, const char* why) {
  const std::string line = msg_format("Run error : AR class %d from %s: %s; the call is dropped\n", c.number,
                                      c.remote ? ncfg_shown_name(c.source) : "this process", why);
  if (c.remote) {
    say_about_peer(c.source, "Run error : AR calls dropped", line);
  } else {
    print_error(line.c_str());
  }
}

bool text_at(const call_context& c, int at, int width, const char** out) {
  // An offset outside the block fails without a message; a width of zero or less, or one running
  // past the block, becomes the rest of the block.
  if (at < 0 || at >= AR_CALL_BLOCK_SIZE) return false;
  if (width <= 0 || at + width > AR_CALL_BLOCK_SIZE) width = AR_CALL_BLOCK_SIZE - at;
  // The terminator must lie inside the field; out then points into the block itself, so the text
  // lives only as long as the block.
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

bool names_at(const call_context& c, const char** lu, const char** name) {
  // Each name may take 256 bytes; NAME is read only if the LU text ended inside its field.
  return text_at(c, AR_BLOCK_LU, 256, lu) && text_at(c, AR_BLOCK_NAME, 256, name);
}

bool float_to_int(const call_context& c, int at, int32_t* out) {
  const float v = getf(c.block, at);
  // Only a float that real_to_int32_checked turns into an int32 passes; 3.5, for example, is
  // refused with its value shown.
  if (real_to_int32_checked(v, out)) return true;
  char why[80];
  snprintf(why, sizeof why, "the value at %d (%g) is no integer", at, static_cast<double>(v));
  refuse(c, why);
  return false;
}

bool fits_received(const call_context& c, int at, int64_t bytes, int field_end, const char* what) {
  // The sum is taken in 64 bits because bytes is int64; e.g. at 100 with 80 bytes fails for a
  // field ending at 164 (180 > 164), and fails too if only 150 bytes were received.
  if (bytes < 0 || at + bytes > field_end || at + bytes > c.received) {
    char why[120];
    snprintf(why, sizeof why, "%s of %lld bytes does not fit the %d bytes received", what,
             static_cast<long long>(bytes), c.received);
    refuse(c, why);
    return false;
  }
  return true;
}


bool decode(const call_context& c, const ar_layout& l, const ar_row& row, decoded_call& d, const char* gathered) {
  // n comes from the row, so the layout must hold at least that many wire slots; slot i of the
  // layout feeds argument i of the row.
  const int n = ar_arg_count(row);
  for (int i = 0; i < n; ++i) {
    const ar_wire_arg& a = l.args[i];
    const ar_arg& arg = row.args[i];
    ar_value& v = d.args[i];
    switch (a.kind) {
      case ar_wire::text:
        // The text pointer points into the block, not at a copy.
        if (!text_at(c, a.offset, a.width, &v.text)) return false;
        break;
      case ar_wire::base_name: {
        const char* t;
        if (!text_at(c, a.offset, a.width, &t)) return false;
        d.base = base_name(t);
        // v.text points into d.base, so it stays valid only as long as d does.
        v.text = d.base.c_str();
        break;
      }
      case ar_wire::word:
        // A word is four bytes read as a float or an int32, depending on the row's type for that
        // argument.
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
        // The length is the count of bytes before the first zero in the field, or the whole width
        // if the field holds no zero; e.g. "abc" followed by a zero gives 3.
        v.i = end ? static_cast<int32_t>(static_cast<const uint8_t*>(end) - (c.block + a.offset)) : width;
        break;
      }
      case ar_wire::empty: v.text = ""; break;
      case ar_wire::null: v.data = nullptr; break;
      // The layout carries the value itself in its width; nothing is read from the block.
      case ar_wire::constant: v.i = a.width; break;
      case ar_wire::gathered: v.text = gathered; break;
      case ar_wire::reply:
      case ar_wire::reply_float:
        // Reply slots point at d's own storage: an out_text argument gets its 128-byte text
        // buffer, any other type gets its out_cell.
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
    // The count comes from another decoded argument when count_arg names one, else it is the row's
    // fixed size; this needs every argument decoded first.
    const int64_t count = arg.count_arg >= 0 ? d.args[arg.count_arg].i : arg.size;
    // A count taken from another argument may not exceed the field's declared size; e.g. size 10
    // with a count of 12 is refused.
    if (arg.count_arg >= 0 && arg.size > 0 && count > arg.size) {
      refuse(c, "a count exceeds its field");
      return false;
    }
    // A count of zero or less reads nothing and passes without a fit check.
    if (count <= 0) continue;
    // The byte length is count times the element size; e.g. 4 elements of 4 bytes at offset 200
    // need bytes 200 to 216 to lie both inside the field and inside what was received.
    if (!fits_received(c, a.offset, count * ar_element_size(arg.type), a.offset + a.width, "an array")) return false;
  }
  return true;
}

}  // namespace kx_remote
