// The byte order of call and reply bodies: every field a layout places is
// converted by the same layout the receiver decodes by.
#include <cstring>

#include "channels/comm/net_config.h"
#include "channels/comm/remote_ar.h"
#include "channels/comm/remote_layouts.h"
#include "channels/comm/remote_reply.h"
#include "channels/comm/remote_send.h"
#include "support/util/data_type.h"

using namespace kx_remote;

namespace {

// Swaps each field the layout places, stopping at the first empty argument. Text kinds and reply
// kinds are left as they are.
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
          const int size = ar_element_size(row->args[i].type);
          for (int e = 0; e < row->args[i].size && (e + 1) * size <= a.width; ++e)
            swap_at(body, length, a.offset + e * size, size);
        }
        break;
      default: break;
    }
  }
}


// Counts and kinds are read from view, the body zero-filled to a whole
// block: a short body must not be read past its end.
void swap_special(const ar_layout& l, uint8_t* body, int length, bool foreign, const uint8_t* view) {
  switch (l.special) {
    case ar_special::plot_data: {
      // The kind is read from the view before its field is swapped.
      const int32_t kind = read32(view, 532, foreign);
      swap_at(body, length, 532, 4);
      // Only kinds 11..14 carry point arrays. All 18 words from 536 are swapped, whatever the
      // point count.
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
      // Types are single bytes and need no swap. Only the floats after the n type bytes are
      // converted.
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
      // Only the vertex floats the call names are swapped, stopping at POLYGON_VALUES_END.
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
      // Each of flag bits 0..2 adds one array of n words. Example: flags 5 and n 10 swap 20 words
      // from 24.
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
      // One-byte elements and empty counts need no swap. Example: 13 two-byte elements swap 26
      // bytes from 1056.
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

}  // namespace

// Reverses n bytes in place. An n of 0 or 1 leaves them as they are.
void swap_bytes(void* address, int n) {
  auto* p = static_cast<uint8_t*>(address);
  for (int i = 0, j = n - 1; i < j; ++i, --j) {
    const uint8_t t = p[i];
    p[i] = p[j];
    p[j] = t;
  }
}

// Swaps every placed field of a call body. It runs for the sender's own bodies as well as foreign
// ones. foreign only says whether the number, selector and counts must be reversed when read
// before swapping.
void swap_ar_call_message(int source, uint8_t* body, int length) {
  if (!body || length < 8) return;
  // A longer body is treated as exactly one block.
  if (length > AR_CALL_BLOCK_SIZE) length = AR_CALL_BLOCK_SIZE;
  const bool foreign = source != ncfg_own_nick();
  const int number = read32(body, 0, foreign);
  // The layout is read from a zero-filled copy, so that a short body
  // chooses exactly as the dispatcher will.
  uint8_t block[AR_CALL_BLOCK_SIZE] = {};
  memcpy(block, body, static_cast<size_t>(length));
  // The number and request are swapped first. The copy in block keeps the unswapped bytes for
  // layout_for.
  swap_at(body, length, 0, 4);
  swap_at(body, length, 4, 4);
  const ar_layout* l = layout_for(number, block, foreign);
  if (!l) return;
  // A word or half choice field that is not an argument would otherwise stay unswapped. When it is
  // an argument, swapping it here too would undo the swap.
  if (l->choice_field.kind == ar_wire::word || l->choice_field.kind == ar_wire::half) {
    bool choice_is_arg = false;
    for (const ar_wire_arg& a : l->args)
      if (a.kind != ar_wire::none && a.offset == l->choice_field.offset &&
          (a.kind == ar_wire::word || a.kind == ar_wire::half))
        choice_is_arg = true;
    if (!choice_is_arg) swap_at(body, length, l->choice_field.offset, l->choice_field.width);
  }
  // These special kinds still place every field through their layout args.
  if (l->special == ar_special::none || l->special == ar_special::save_screen || l->special == ar_special::exit_run) {
    swap_layout_args(*l, body, length);
  } else {
    swap_special(*l, body, length, foreign, block);
  }
}

// Replies from this process find their layout in the sending state. Replies from a peer find it by
// the remembered call with the echoed request.
void swap_ar_reply_message(int source, uint8_t* body, int length) {
  if (!body || length < 4) return;
  if (length > AR_REPLY_BLOCK_SIZE) length = AR_REPLY_BLOCK_SIZE;
  const bool own = source == ncfg_own_nick();
  const uint32_t request = static_cast<uint32_t>(read32(body, 0, !own));
  swap_at(body, length, 0, 4);
  swap_at(body, length, AR_REPLY_STATUS, 4);
  int type = -1, count = 0;
  const ar_layout* l = own ? reply_being_sent(&type, &count) : layout_of_sent_call(source, request);
  if (!l) return;
  const ar_row* row = row_of(l->id);
  switch (l->special) {
    case ar_special::member_get: {
      const int size = data_type_size(type);
      // The element width comes from the member type recorded with the reply. Example: size 8 and
      // count 3 swap bytes 4..27 in three 8-byte pieces.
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
  // Text outputs are bytes and stay as sent.
  for (int i = 0; i < ar_arg_count(*row); ++i) {
    const ar_wire_arg& a = l->args[i];
    if ((a.kind == ar_wire::reply || a.kind == ar_wire::reply_float) && row->args[i].type != ar_type::out_text)
      swap_at(body, length, a.offset, a.width);
  }
  // A text result is likewise left alone.
  if (l->answer == ar_answer::result && row->result != ar_result::text) swap_at(body, length, l->result.offset, l->result.width);
}
