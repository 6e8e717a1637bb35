/*
 * Runs the calls whose arguments the layout-driven decoder cannot place. run_by_hand dispatches on
 * the layout's special kind to one handler per kind. Each handler reads its counts, indices and
 * arrays from fixed block offsets. It checks them against the block, refusing the call when they
 * do not fit, and runs the row's routine. Texts, channel data and palette colours arrive over
 * several calls and are collected in a gathering per calling process, plus one slot for local
 * calls. Handlers with results build their own reply and send it only for remote calls.
 */
#include "channels/comm/remote_special.h"

#include <cstring>
#include <string>
#include <vector>

#include "channels/comm/net_config.h"
#include "channels/comm/remote_layouts.h"
#include "channels/comm/remote_reply.h"
#include "support/util/data_type.h"

namespace kx_remote {

namespace {

// Local calls, and sources outside 0..NCFG_MAX_PROCS-1, share this last slot.
constexpr int NO_SOURCE = NCFG_MAX_PROCS;  // the gathering slot of this process's own calls
// What one caller may gather: a text, channel data, palette colours.
constexpr size_t GATHERED_TEXT_LIMIT = 64 * 1024;
constexpr int32_t CHANNEL_DATA_LIMIT = 1 << 20;
constexpr int32_t PALETTE_LIMIT = 256;

// Gatherings are kept per caller: two peers sending pieces at once must
// not splice each other's data.
struct gathering {
  // Collected by text_start and text_append calls. It is read by text_values for id 27 and by
  // gathered_text.
  std::string text;
  bool text_started = false;
  // channel data
  bool data_active = false;
  std::vector<uint8_t> data;
  // data_total is the announced size.
  int32_t data_total = 0;
  // data_expected counts the bytes still to come, so the next piece lands at total - expected.
  int32_t data_expected = 0;
  // palette
  int32_t palette_first = 0;
  int32_t palette_count = 0;
  // The count of colours still to come. 0 means no palette is being gathered.
  int32_t palette_expected = 0;
  std::vector<uint8_t> palette;
};
gathering gatherings[NCFG_MAX_PROCS + 1];

// Example: remote source 3 uses slot 3. A local call, or a source out of range, uses NO_SOURCE.
gathering& gathering_of(const call_context& c) {
  const int source = c.remote ? c.source : -1;
  return gatherings[source >= 0 && source < NCFG_MAX_PROCS ? source : NO_SOURCE];
}

// Example: slots (7, 2, -1) give count 2 and indices {2, 7}. With single_when_zero, (7, 0, 0)
// gives the single index 7. A -1 middle slot with the last slot set is refused as a gap.
bool indices_of(const call_context& c, int first_slot, ar_indices* out, bool single_when_zero) {
  const int32_t s1 = get32(c.block, first_slot + 4), s2 = get32(c.block, first_slot + 8);
  if (single_when_zero && s1 == 0 && s2 == 0) {
    out->count = 1;
    out->index[0] = get32(c.block, first_slot);
    return true;
  }
  // Three slots, last dimension first; a slot of -1 holds no dimension.
  const int n = 3 - (s1 == -1) - (s2 == -1);
  if (s1 == -1 && s2 != -1) {
    refuse(c, "the index slots leave a gap");
    return false;
  }
  out->count = n;
  for (int d = 0; d < n; ++d) out->index[d] = get32(c.block, first_slot + 4 * (n - 1 - d));
  return true;
}

// Serves the member put, get and address calls. Their four texts and index slots sit at fixed
// offsets.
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
    // The 16-bit field at 1044 becomes the sixth argument.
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
  // A put carries its type as a 16-bit field at 1048, and a get as a word.
  const int32_t type = put ? get16(c.block, 1048) : get32(c.block, 1048);
  const int size = data_type_size(type);
  // The routine takes the buffer's capacity in elements: the field's bytes
  // (104 of the call, 100 of the reply), not the count the peer claims.
  const int field = put ? AR_CALL_BLOCK_SIZE - 1056 : AR_REPLY_STATUS - AR_REPLY_DATA;
  // Example: a 4-byte type allows 104 / 4 = 26 elements for a put and 100 / 4 = 25 for a get. A
  // type of size 0 allows only count 0.
  const int32_t capacity = size > 0 ? field / size : 0;
  if (count < 0 || count > capacity) {
    refuse(c, "the element count does not fit the data field");
    return;
  }
  // A put also needs every data byte it claims to have arrived.
  if (put && size > 0 && !fits_received(c, 1056, static_cast<int64_t>(count) * size, AR_CALL_BLOCK_SIZE, "the data")) return;
  uint8_t reply[AR_REPLY_BLOCK_SIZE];
  new_reply(c, reply);
  a[5].i = count;
  a[6].i = type;
  // A put reads straight from the block. A get writes into the reply's data area, which is then
  // sent back.
  a[7].data = put ? static_cast<const void*>(c.block + 1056) : static_cast<const void*>(reply + AR_REPLY_DATA);
  a[8].i = capacity;
  // The last argument is a word at 1052 for a put and a half at 1054 for a get.
  a[9].i = put ? get32(c.block, 1052) : get16(c.block, 1054);
  const intptr_t result = run(row, a);
  // A put sends no reply.
  if (put) return;
  put32(reply, AR_REPLY_STATUS, static_cast<int32_t>(result));
  // Type and count go with the reply so that its elements are converted by their width.
  send_reply(c, &l, reply, type, count);
}

// The fixed fields come from the layout. Arguments 5 and 6 are then replaced by the indices at
// 1040 and the word at 1052, the slots KX_pack_ar_call fills.
void connect_plug(const call_context& c, const ar_layout& l, const ar_row& row) {
  decoded_call d;
  if (!decode(c, l, row, d, "")) return;
  ar_indices indices{};
  // Two zero slots after the first mean a single index, matching how the sender packs one.
  if (!indices_of(c, 1040, &indices, true)) return;
  d.args[5].data = &indices;
  d.args[6].i = get32(c.block, 1052);
  run(row, d.args);
}

void plot_data(const call_context& c, const ar_layout& l, const ar_row& row) {
  const char *lu, *name;
  if (!names_at(c, &lu, &name)) return;
  const int32_t kind = get32(c.block, 532);
  int x = 0, y = 0, colour = 0, capacity = 0;
  // The kind fixes where the arrays start and how many points fit. Example: kind 14 has x at 536,
  // y at 560 and colours at 584, with six words each.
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
  // The last array decides the end. Example: kind 12 with 9 points needs bytes up to 572 + 36 =
  // 608.
  const int last = (colour ? colour : y) + 4 * count;
  if (!fits_received(c, 0, last, AR_CALL_BLOCK_SIZE, "the points")) return;
  ar_value a[AR_MAX_ARGS] = {};
  int n = 0;
  a[n++].text = lu;
  a[n++].text = name;
  a[n++].i = get16(c.block, 520);
  a[n++].i = count;
  // Only the selector-0 layout takes the extra value at 530, shifting the later arguments by one.
  if (l.selector == 0) a[n++].i = get16(c.block, 530);
  // Arrays a kind lacks are passed as null.
  a[n++].data = x ? c.block + x : nullptr;
  a[n++].data = c.block + y;
  a[n++].data = colour ? c.block + colour : nullptr;
  run(row, a);
}

void transform(const call_context& c, const ar_row& row) {
  const char *lu, *name;
  if (!names_at(c, &lu, &name)) return;
  // The step count is a signed byte, so at most 127 type bytes follow at 521.
  const int n = static_cast<int8_t>(c.block[520]);
  if (n < 0) {
    refuse(c, "the step count is negative");
    return;
  }
  int32_t types[128];
  for (int i = 0; i < n; ++i) types[i] = static_cast<int8_t>(c.block[521 + i]);
  // When the first type is 5 or 6, every step takes three floats, otherwise one. Example: 4 steps
  // starting with type 5 need 12 floats right after the 4 type bytes.
  const int values = n > 0 && (types[0] == 5 || types[0] == 6) ? 3 * n : n;
  if (!fits_received(c, 521 + n, 4 * values, AR_CALL_BLOCK_SIZE, "the steps")) return;
  float v[3 * 128];
  // The values are copied into an aligned array because they start at an odd offset whenever n is
  // even.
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
  if (!names_at(c, &lu, &name)) return;
  const int first = get16(c.block, 612), count = get16(c.block, 614);
  if (first < 0 || count < 0) {
    refuse(c, "a negative vertex index or count");
    return;
  }
  // first counts floats from 520. Example: first 2 and count 3 read six floats from 528 to 552,
  // which must end by POLYGON_VALUES_END.
  const int at = 520 + 4 * first;
  if (!fits_received(c, at, 8 * count, POLYGON_VALUES_END, "the vertices")) return;
  // The extra element keeps the buffer non-empty when count is 0.
  std::vector<float> pairs(static_cast<size_t>(2 * count) + 1);
  memcpy(pairs.data(), c.block + at, 8 * static_cast<size_t>(count));
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = lu;
  a[1].text = name;
  a[2].i = count;
  a[3].data = pairs.data();
  run(row, a);
}

// Runs every layout of the number whose selector the flags ask for, all with the same arrays.
void data_set_points(const call_context& c, const ar_layout* layouts, int count_of_layouts) {
  const int32_t set = get32(c.block, 8), n = get32(c.block, 12), flags = get32(c.block, 16);
  const int32_t start = get32(c.block, 20);
  // The cap keeps every 4 * n offset within the block's range.
  if (n < 0 || n > AR_CALL_BLOCK_SIZE / 4) {
    refuse(c, "the point count does not fit the block");
    return;
  }
  int at = 24;
  const float *x = nullptr, *y = nullptr;
  const int32_t* colours = nullptr;
  std::vector<float> xs, ys;
  std::vector<int32_t> cs;
  // Each present array follows the previous one from offset 24. Example: x and colours with n 10
  // take bytes 24..63 and 64..103.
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
  // Flag 0x100 runs the selector-1 layouts first. Flag 0x200 then runs the selector-0 layouts,
  // which also take start.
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
  // A start piece is measured from 0, so it may replace a long earlier text. A refused piece
  // leaves the gathered text unchanged.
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
  if (!names_at(c, &lu, &name)) return;
  const int32_t id = get32(c.block, 520);
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = lu;
  a[1].text = name;
  a[2].i = id;
  // Text ids take their text from 532, and word ids take the word at 524 as the fifth argument. Id
  // 27 takes the gathered text, and any other id runs nothing.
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
  if (!names_at(c, &lu, &name)) return;
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = lu;
  a[1].text = name;
  a[2].i = 27;
  // The routine's result is taken as a text pointer and copied at once.
  const char* text = reinterpret_cast<const char*>(run(row, a));
  const std::string value = text ? text : "";
  if (!c.remote) return;
  uint8_t reply[AR_REPLY_BLOCK_SIZE];
  new_reply(c, reply);
  // The text goes back in 98-byte pieces at offset 5, one reply each. Example: 200 characters give
  // pieces of 98, 98 and 4, followed by a reply with byte 4 set to 1.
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
  // Runs once per nonzero byte at 532..539, stopping at the first zero. Example: "ab" makes two
  // calls with the same words from 520 and 524.
  for (int at = 532; at < 540 && c.block[at]; ++at) {
    ar_value a[AR_MAX_ARGS] = {};
    a[0].i = get32(c.block, 520);
    a[1].i = get32(c.block, 524);
    a[2].i = c.block[at];
    run(row, a);
  }
}

// Collects total bytes in pieces of up to 100 at offset 1056 of successive calls, then runs the
// routine once with the whole buffer.
void channel_data(const call_context& c, const ar_row& row, gathering& g) {
  const int32_t total = get32(c.block, 1044);
  if (total <= 0 || total > CHANNEL_DATA_LIMIT) {
    refuse(c, "the channel data total is not between 1 and 1048576 bytes");
    g.data_active = false;
    return;
  }
  // A changed total drops what was gathered, and this piece starts a new gathering.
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
  // Example: total 250 arrives as pieces of 100, 100 and 50, placed at 0, 100 and 200.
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
  if (!names_at(c, &frame, &object) || !text_at(c, 520, 256, &channel)) return;
  ar_value a[AR_MAX_ARGS] = {};
  a[0].text = channel;
  a[1].text = frame;
  a[2].text = object;
  a[3].data = g.data.data();
  a[4].i = total;
  run(row, a);
}

// Each call carries one 4-byte colour at 528. After n calls with the same first and n, the routine
// gets all n colours in order.
void palette(const call_context& c, const ar_row& row, gathering& g) {
  const int32_t first = get32(c.block, 520), n = get32(c.block, 524);
  // A count of 0 is ignored and leaves any gathering as it is.
  if (n == 0) return;
  // Example: first 250 with n 10 is refused, since 250 > 256 - 10.
  if (n < 0 || n > PALETTE_LIMIT || first < 0 || first > PALETTE_LIMIT - n) {
    refuse(c, "the colour count or first index does not fit the palette");
    g.palette_expected = 0;
    return;
  }
  // A missing colour drops this call but keeps the gathering.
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
  // palette_expected is already 0 here, so the next call starts afresh.
  g.palette.clear();
}

void geo_to_pixel(const call_context& c, const ar_layout& l, const ar_row& row) {
  const char* name;
  if (!text_at(c, AR_BLOCK_NAME, 256, &name)) return;
  int32_t column, line;
  // Column and line start from the floats at 520 and 528 and are passed to the routine by address.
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
  // Results go back as floats at 4 and 12, the places the reply conversion swaps for this kind.
  putf(reply, 4, static_cast<float>(column));
  putf(reply, 12, static_cast<float>(line));
  send_reply(c, &l, reply);
}

}  // namespace

bool run_by_hand(const call_context& c, const ar_layout& l, const ar_layout* all, int count) {
  // Text pieces need no row. Every other handled kind whose layout id has no row is dropped.
  gathering& g = gathering_of(c);
  if (l.special == ar_special::text_start || l.special == ar_special::text_append) {
    gather_text(c, g, l.special == ar_special::text_start);
    return true;
  }
  const ar_row* row = row_of(l.id);
  if (!row) return true;
  switch (l.special) {
    case ar_special::plot_data: plot_data(c, l, *row); return true;
    case ar_special::transform: transform(c, *row); return true;
    case ar_special::polygon_all: polygon_all(c, *row); return true;
    case ar_special::data_set_points: data_set_points(c, all, count); return true;
    case ar_special::text_values: text_values(c, *row, g); return true;
    case ar_special::text_get_string: text_get_string(c, l, *row); return true;
    case ar_special::key_bindings: key_bindings(c, *row); return true;
    case ar_special::channel_data: channel_data(c, *row, g); return true;
    case ar_special::palette: palette(c, *row, g); return true;
    case ar_special::member_put:
    case ar_special::member_get:
    case ar_special::member_address: member_call(c, l, *row); return true;
    case ar_special::connect_plug: connect_plug(c, l, *row); return true;
    case ar_special::geo_to_pixel: geo_to_pixel(c, l, *row); return true;
    default: return false;
  }
}

// The text stays owned by the gathering. The pointer holds only until that caller's text changes.
const char* gathered_text(const call_context& c) { return gathering_of(c).text.c_str(); }

// Every slot, including NO_SOURCE, becomes an empty gathering.
void reset_gatherings() {
  for (gathering& g : gatherings) g = gathering{};
}

}  // namespace kx_remote
