#include "channels/comm/chan_msg.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/env_watch.h"
#include "channels/comm/net_config.h"
#include "channels/comm/net_layer.h"
#include "platform/os/byte_order.h"
#include "support/util/data_type.h"

namespace {

int cmsg_control(int nickname, const uint8_t* header, uint8_t* body, int length);
int cmsg_def(int nickname, const uint8_t* header, uint8_t* body, int length);

cmsg_recv_fn recv_handlers[6] = {cmsg_control, cmsg_def, cmsg_def, nullptr, nullptr, nullptr};
cmsg_swap_fn swap_handlers[6] = {cmsg_swap_none, cmsg_swap_chan_msg, cmsg_swap_chan_msg,
                                 nullptr, nullptr, nullptr};
Comm_Chan* (*session_finder)(const char*) = chan_find_session;
Comm_Chan* (*local_finder)(const char*, const char*) = chan_find_local;
int traced_messages = 0;
// The byte order is chosen anew for every outgoing message.
env_watch swap_setting("KIVO_COMM_SWAP");

bool started() { return ncfg_own_chosen() && netl_own_tcp() != nullptr; }

constexpr bool little_endian() { return std::endian::native == std::endian::little; }

// Reverses the bytes of count elements of one width on their way from one
// place to another (the same place: in place).
template <typename T, T (*reverse)(T)>
void reverse_elements(uint8_t* to, const uint8_t* from, int count) {
  for (int e = 0; e < count; ++e, to += sizeof(T), from += sizeof(T)) {
    T value;
    memcpy(&value, from, sizeof value);
    value = reverse(value);
    memcpy(to, &value, sizeof value);
  }
}

using lanes16 = uint16_t __attribute__((vector_size(16)));
using lanes32 = uint32_t __attribute__((vector_size(16)));
using lanes64 = uint64_t __attribute__((vector_size(16)));

// The same, 16 bytes at a time: every message of a channel goes through
// here. The halves of each element change places from the widest down,
// with shifts that every vector unit of the platform has.
template <int width, typename T, T (*reverse)(T)>
void reverse_block_elements(uint8_t* to, const uint8_t* from, int count) {
  constexpr int per_block = 16 / width;
  for (; count >= per_block; count -= per_block, to += 16, from += 16) {
    lanes64 q;
    memcpy(&q, from, 16);
    if constexpr (width == 8) q = (q << 32) | (q >> 32);
    lanes32 d = std::bit_cast<lanes32>(q);
    if constexpr (width >= 4) d = (d << 16) | (d >> 16);
    lanes16 w = std::bit_cast<lanes16>(d);
    w = (w << 8) | (w >> 8);
    memcpy(to, &w, 16);
  }
  reverse_elements<T, reverse>(to, from, count);
}
uint16_t reverse16(uint16_t v) { return __builtin_bswap16(v); }
uint32_t reverse32(uint32_t v) { return __builtin_bswap32(v); }
uint64_t reverse64(uint64_t v) { return __builtin_bswap64(v); }

// The S, L, F and D members of a channel's block, each element's bytes
// reversed on the way from one place to another (the same: in place), within
// limit bytes of the block. With a length, the bytes between and after them
// up to that length are copied too, each byte of the block written once;
// false, the block then not whole, when a member starts inside the one
// before it.
bool convert_members(const Comm_Chan* channel, uint8_t* to, const uint8_t* from, int limit, int length = -1) {
  int done = 0;
  for (const Comm_Member* m = channel->first_member; m; m = m->next) {
    // Widths as powers of two: the count of whole elements is a shift, not
    // a division, on the path of every message.
    int shift;
    switch (m->type) {
      case DT_S: shift = 1; break;
      case DT_L:
      case DT_F: shift = 2; break;
      case DT_D: shift = 3; break;
      default: continue;
    }
    const int size = 1 << shift;
    if (m->offset < 0 || m->count <= 0 || m->offset + size > limit) continue;
    const int count = std::min(m->count, (limit - m->offset) >> shift);
    if (length >= 0) {
      if (m->offset < done) return false;
      // Members mostly follow one another without a gap: no call then.
      if (m->offset > done) memcpy(to + done, from + done, static_cast<size_t>(m->offset - done));
      done = m->offset + (count << shift);
    }
    if (size == 2) {
      reverse_block_elements<2, uint16_t, reverse16>(to + m->offset, from + m->offset, count);
    } else if (size == 4) {
      reverse_block_elements<4, uint32_t, reverse32>(to + m->offset, from + m->offset, count);
    } else {
      reverse_block_elements<8, uint64_t, reverse64>(to + m->offset, from + m->offset, count);
    }
  }
  if (length > done) memcpy(to + done, from + done, static_cast<size_t>(length - done));
  return true;
}

std::vector<uint8_t> control_body(int operation, const std::string& name,
                                  const std::string& local_name, int id) {
  std::vector<uint8_t> body(2 + 1 + name.size() + 1 + local_name.size() + 1 + 2 + 2, 0);
  uint8_t* p = body.data();
  put_be16(p, 1);
  p[2] = static_cast<uint8_t>(operation);
  size_t at = 3;
  memcpy(p + at, name.c_str(), name.size() + 1);
  at += name.size() + 1;
  memcpy(p + at, local_name.c_str(), local_name.size() + 1);
  at += local_name.size() + 1;
  put_be16(p + at, static_cast<uint16_t>(static_cast<int16_t>(id)));
  put_be16(p + at + 2, 0);
  return body;
}

int own_id(Comm_Chan* channel) {
  if (channel->own_id < 0) channel->own_id = static_cast<int16_t>(chan_id_get(channel));
  return channel->own_id;
}

bool peer_connected(int nickname, int kind) {
  for (int k : {EP_TCP, EP_UDP}) {
    if ((kind == 2 || kind == k) && netl_peer_connected(nickname) &&
        netl_state_quiet(nickname, k) == EP_CONNECTED) {
      return true;
    }
  }
  return false;
}

// Newly connected peers learn every channel we produce before anything
// else goes to them.
void announce_to_new_peers() {
  if (!netl_any_newly_connected()) return;
  for (int n = 0; n < NCFG_MAX_PROCS; ++n) {
    if (n != ncfg_own_nick() && netl_peer_connected(n) == 1) {
      netl_set_peer_connected(n, 2);
      chan_echo_write_all(n);
    }
  }
}

// The id and length in front of a data message's block; the block itself
// goes from the channel straight into each connection's send buffer.
struct data_head {
  uint8_t bytes[4];
  explicit data_head(Comm_Chan* channel) {
    put_be16(bytes, static_cast<uint16_t>(own_id(channel)));
    put_be16(bytes + 2, channel->block_length);
  }
};

// How a body going out now is ordered, by KIVO_COMM_SWAP as it reads at
// this message: whether the header flags it little-endian, and whether it
// is converted.
struct swap_choice {
  bool flag = false;
  bool convert = little_endian();
};

swap_choice swap_choice_now() {
  constexpr bool l = little_endian();
  const char* value = swap_setting.value();
  swap_choice choice;
  if (value) {
    switch (value[0] | 0x20) {
      case 'f':
      case 'n': choice = {l, false}; break;
      case 'h': choice = {false, l}; break;
      case 'l': choice = {true, !l}; break;
      case 't':
      case 'y': choice = {!l, true}; break;
      default: choice = {l, false}; break;
    }
  }
  return choice;
}

// Sends a message of a head and a body to one peer; a channel's data
// message (channel given) is written straight into the connection's send
// buffer, its block converted on the way, as cmsg_swap_send and
// cmsg_swap_chan_msg would convert it there afterwards. Where other
// conversion handlers are in place, or a trace shows the steps, the layer
// frames it as any other message.
int frame_and_send(int nickname, int kind, int type, int source, const uint8_t* head, int head_length,
                   const uint8_t* bytes, int length, const Comm_Chan* channel) {
  if (!channel || netl_get_swap_hook() != cmsg_swap_send || type > 5 ||
      swap_handlers[type] != cmsg_swap_chan_msg || netl_trace_level() >= 4 || head_length != 4 ||
      length > 65535 - head_length) {
    return netl_send_parts_to(nickname, kind, type, source, head, head_length, bytes, length);
  }
  Net_Endpoint* const ep = netl_connected_ep(nickname, kind);
  if (!ep || !conn_put_hdr(ep, type, source, nickname)) return -1;
  uint8_t* const body = netl_conn_body(ep, head_length + length);
  if (!body) return -1;
  memcpy(body, head, 4);
  const swap_choice choice = swap_choice_now();
  if (choice.flag) ep->send_buf[1] |= 0x80;
  // The layout of the id in the head, as the conversion handler finds it.
  const Comm_Chan* layout = choice.convert ? chan_id_lookup(get_be16(head)) : nullptr;
  if (!layout || layout == CHAN_ID_END) {
    memcpy(body + 4, bytes, static_cast<size_t>(length));
  } else {
    const int limit = std::min<int>({length, get_be16(head + 2), layout->block_length});
    if (!convert_members(layout, body + 4, bytes, limit, length)) {
      memcpy(body + 4, bytes, static_cast<size_t>(length));
      convert_members(layout, body + 4, body + 4, limit);
    }
  }
  netl_conn_end_body(ep);
  return netl_send_to(nickname, kind);
}

int send_parts_to(int nickname, int kind, int type, const uint8_t* head, int head_length,
                  const uint8_t* bytes, int length, const Comm_Chan* channel = nullptr) {
  if (!started() || !peer_connected(nickname, kind)) return 2;
  return frame_and_send(nickname, kind, type, ncfg_own_nick(), head, head_length, bytes, length, channel);
}

int send_parts_all(int kind, int type, const uint8_t* head, int head_length, const uint8_t* bytes,
                   int length, const Comm_Chan* channel = nullptr) {
  if (!started()) return 2;
  int lowest = 2;
  for (int n = 0; n < NCFG_MAX_PROCS; ++n) {
    const Ncfg_Entry* row = ncfg_row(n);
    if (n == ncfg_own_nick() || !row->process_name[0]) continue;
    const int result = send_parts_to(n, kind, type, head, head_length, bytes, length, channel);
    if (result < lowest) lowest = result;
  }
  return lowest;
}

int cmsg_control(int nickname, const uint8_t* header, uint8_t* body, int length) {
  (void)header;
  if (length < 2) return 0;
  int count = get_be16(body);
  int at = 2;
  while (count-- > 0 && at < length) {
    const int operation = body[at++];
    const void* end = memchr(body + at, 0, static_cast<size_t>(length - at));
    if (!end) return 0;
    const std::string name(reinterpret_cast<const char*>(body + at));
    at = static_cast<int>(static_cast<const uint8_t*>(end) - body) + 1;
    end = at < length ? memchr(body + at, 0, static_cast<size_t>(length - at)) : nullptr;
    if (!end) return 0;
    const std::string local_name(reinterpret_cast<const char*>(body + at));
    at = static_cast<int>(static_cast<const uint8_t*>(end) - body) + 1;
    if (at + 2 > length) return 0;
    const int id = static_cast<int16_t>(get_be16(body + at));
    at += 2;
    if (name.empty()) {
      // A request for our id of a channel whose data the sender could not
      // place; only a channel of our table answers it.
      Comm_Chan* channel = chan_id_lookup(id);
      if (!channel || channel == CHAN_ID_END) return 0;
      netl_trace(1, "1   Request for BW for : %s by : %s\n", channel->name.c_str(), ncfg_shown_name(nickname));
      chan_control(channel, CHAN_ER, nickname, nullptr, 0);
      chan_echo_write(channel, nickname);
      return 1;
    }
    if (!session_finder || !local_finder) {
      comm_error("cmsg_control", 43, nullptr);
      return 0;
    }
    Comm_Chan* channel = local_name.empty() ? session_finder(name.c_str())
                                            : local_finder(name.c_str(), local_name.c_str());
    if (!channel) continue;
    if (operation > CHAN_EW) {
      comm_error("cmsg_control", 39, error_context_text(channel->name.c_str(), ncfg_shown_name(nickname)));
      continue;
    }
    channel->peer_id = static_cast<uint16_t>(id);
    if (channel->control_handler) channel->control_handler(channel, operation, nickname);
    if (operation == CHAN_BW) {
      if (id >= 0) proto_id_register(nickname, id, channel);
      chan_echo_read(channel, nickname);
      if (channel->block_length > 1000) {
        netl_grow_rcvbuf(nickname, std::min(10 * channel->block_length, 50000));
      }
    } else if (operation == CHAN_BR) {
      if (id == -1) {
        chan_echo_write(channel, nickname);
      } else if (channel->type == CHAN_FAST && chan_is_producer(channel, ncfg_own_nick())) {
        chan_send(channel, nickname);
      }
    }
  }
  return 1;
}

int cmsg_def(int nickname, const uint8_t* header, uint8_t* body, int length) {
  (void)header;
  if (length < 4) return 0;
  const int id = get_be16(body);
  const int data_length = get_be16(body + 2);
  Comm_Chan* channel = proto_id_lookup(nickname, id);
  if (!channel) {
    netl_trace(1, "1  %d cmsg_def  id = %d  send IDR the BR, BW sequence for this channel not completed\n",
               ++traced_messages, id);
    uint8_t idr[10] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
    put_be16(idr + 5, static_cast<uint16_t>(id));
    cmsg_send_to(nickname, proto_get(PROTO_CM), MSG_CONTROL, idr, sizeof idr);
    return 0;
  }
  // A block must be whole and of the channel's length: anything else (a
  // short message, a priming datagram) is not the channel's data.
  if (data_length != channel->block_length || length - 4 < data_length) {
    comm_error("cmsg_def", 23, channel->name.c_str());
    return 0;
  }
  netl_trace(2, "2  %d cmsg_def, received message for channel : %s : %s | next_sect_len %d id = %d \n",
             ++traced_messages, channel->name.c_str(), channel->local_name.c_str(), data_length, id);
  if (channel->type == CHAN_QUEUED) {
    if (static_cast<int>(channel->queue.size()) >= CMSG_QUEUE_LIMIT) {
      comm_error("cmsg_def", 25, channel->name.c_str());
      return 0;
    }
    chan_enqueue(channel);
  }
  if (channel->data_handler) channel->data_handler(channel, body + 4, data_length, CHAN_PUT_COMPLETE);
  return 1;
}

}  // namespace

void cmsg_swap_none(int, uint8_t*, int) {}

cmsg_recv_fn cmsg_set_recv_handler(int type, cmsg_recv_fn handler) {
  if (type < 0 || type > 5) return nullptr;
  cmsg_recv_fn old = recv_handlers[type];
  recv_handlers[type] = handler;
  return old;
}

cmsg_swap_fn cmsg_set_swap_handler(int type, cmsg_swap_fn handler) {
  if (type < 0 || type > 5) return nullptr;
  cmsg_swap_fn old = swap_handlers[type];
  swap_handlers[type] = handler;
  return old;
}

cmsg_swap_fn cmsg_get_swap_handler(int type) {
  return type >= 0 && type <= 5 ? swap_handlers[type] : nullptr;
}

void cmsg_set_chan_finders(Comm_Chan* (*session)(const char*),
                           Comm_Chan* (*local)(const char*, const char*)) {
  session_finder = session;
  local_finder = local;
}

int cmsg_handle(uint8_t* message, int length) {
  const uint8_t type = message[0];
  const int nickname = message[2];
  uint8_t* body = message + NET_HEADER;
  if (cmsg_swap_recv(message)) {
    if (type < 6 && swap_handlers[type]) {
      swap_handlers[type](nickname, body, length);
    } else {
      char detail[300];
      snprintf(detail, sizeof detail, "%d ( %s)", type, ncfg_shown_name(nickname));
      comm_error("cmsg_handle", 47, detail);
    }
  }
  if (type < 6 && recv_handlers[type]) {
    recv_handlers[type](nickname, message, body, length);
    return 1;
  }
  comm_error("cmsg_handle", 46, ncfg_shown_name(nickname));
  return 0;
}

int cmsg_send_to(int nickname, int kind, int type, const uint8_t* bytes, int length) {
  return send_parts_to(nickname, kind, type, nullptr, 0, bytes, length);
}

int cmsg_send_all(int kind, int type, const uint8_t* bytes, int length) {
  return send_parts_all(kind, type, nullptr, 0, bytes, length);
}

int chan_send_control(Comm_Chan* channel, int operation, int nickname, int flags) {
  (void)flags;
  if (!channel) return -1;
  netl_trace(1, "1   chan_send_control sending %s for %s \n", chan_op_name(operation), channel->name.c_str());
  chan_control(channel, operation, nickname, nullptr, 0);
  if (!started()) return 2;
  announce_to_new_peers();
  int id = 0;
  if (operation == CHAN_BW) id = own_id(channel);
  if (operation == CHAN_BR) id = proto_id_find(nickname, channel);
  const std::vector<uint8_t> body = control_body(operation, channel->name, channel->local_name, id);
  return cmsg_send_all(proto_get(PROTO_CM), MSG_CONTROL, body.data(), static_cast<int>(body.size()));
}

int chan_send_all(Comm_Chan* channel) {
  if (!channel || channel->send_disabled) return -1;
  if (!started()) return 2;
  const int own = ncfg_own_nick();
  if (own >= NCFG_MAX_PROCS || !chan_is_producer(channel, own)) return -1;
  int type;
  if (channel->scope == CHAN_SESSION) {
    type = MSG_SESSION_DATA;
  } else if (channel->scope == CHAN_LOCAL) {
    type = MSG_LOCAL_DATA;
  } else {
    return -1;
  }
  if (channel->own_id < 0) {
    // Our own nickname names the writer: consumers learn the id from it.
    chan_send_control(channel, CHAN_BW, own, 0);
  }
  const uint8_t* data = nullptr;
  if (channel->type == CHAN_FAST) {
    if (!chan_has_new(channel)) return -1;
    data = channel->live + 8;
  } else {
    if (channel->queue.empty()) return -1;
    data = channel->queue.front().data();
  }
  netl_trace(2, "2   chan_send %s\n", channel->name.c_str());
  const data_head head(channel);
  const int length = channel->block_length;
  announce_to_new_peers();
  if (channel->any_consumer) {
    return send_parts_all(proto_get(channel->type == CHAN_QUEUED ? PROTO_QC : PROTO_FC), type, head.bytes,
                          sizeof head.bytes, data, length, channel);
  }
  int result = -1;
  for (Chan_User& user : channel->consumers) {
    chan_user_resolve_nick(&user);
    if (user.nickname >= NCFG_MAX_PROCS || user.nickname == own) continue;
    if (!peer_connected(user.nickname, 2)) {
      result = -1;
      continue;
    }
    result = frame_and_send(user.nickname, channel->protocol_kind, type, own, head.bytes, sizeof head.bytes, data,
                            length, channel);
  }
  return result;
}

int chan_send(Comm_Chan* channel, int nickname) {
  if (!channel || channel->send_disabled) return -1;
  if (!started()) return 2;
  const int own = ncfg_own_nick();
  if (!chan_is_producer(channel, own)) return -1;
  if (channel->scope != CHAN_SESSION && channel->scope != CHAN_LOCAL) return -1;
  if (!channel->current || nickname == own) return 0;
  if (!peer_connected(nickname, 2)) {
    comm_error("chan_send", 32, ncfg_shown_name(nickname));
    return -1;
  }
  const data_head head(channel);
  const int type = channel->scope == CHAN_SESSION ? MSG_SESSION_DATA : MSG_LOCAL_DATA;
  return frame_and_send(nickname, channel->protocol_kind, type, own, head.bytes, sizeof head.bytes,
                        channel->current, channel->block_length, channel);
}

void chan_echo_read(Comm_Chan* channel, int nickname) {
  if (!channel || !chan_is_consumer(channel, ncfg_own_nick())) return;
  netl_trace(1, "1   echo read respond to begin write %s, : %s\n", channel->name.c_str(), ncfg_shown_name(nickname));
  const std::vector<uint8_t> body =
      control_body(CHAN_BR, channel->name, channel->local_name, proto_id_find(nickname, channel));
  cmsg_send_to(nickname, proto_get(PROTO_CM), MSG_CONTROL, body.data(), static_cast<int>(body.size()));
}

void chan_echo_write(Comm_Chan* channel, int nickname) {
  if (!channel || !chan_is_producer(channel, ncfg_own_nick())) return;
  netl_trace(4, "1   echo write respond to begin read %s, : %s\n", channel->name.c_str(), ncfg_shown_name(nickname));
  const std::vector<uint8_t> body =
      control_body(CHAN_BW, channel->name, channel->local_name, own_id(channel));
  cmsg_send_to(nickname, proto_get(PROTO_CM), MSG_CONTROL, body.data(), static_cast<int>(body.size()));
}

void chan_echo_write_all(int nickname) {
  netl_trace(1, "1   chan_echo_write_all restart channels %s\n", ncfg_shown_name(nickname));
  for (int id = 0;; ++id) {
    Comm_Chan* channel = chan_id_lookup(id);
    if (channel == CHAN_ID_END) break;
    if (channel) chan_echo_write(channel, nickname);
  }
}

void cmsg_swap_send(uint8_t* header, uint8_t* body, int length) {
  const swap_choice choice = swap_choice_now();
  netl_trace(4, "cmsg_swap_send %d\n", choice.convert);
  if (choice.flag) header[1] |= 0x80;
  if (!choice.convert) return;
  const uint8_t type = header[0];
  if (type < 6 && swap_handlers[type]) {
    swap_handlers[type](ncfg_own_nick(), body, length);
  } else {
    char detail[300];
    snprintf(detail, sizeof detail, "%d ( %s)", type, ncfg_shown_name(ncfg_own_nick()));
    comm_error("cmsg_swap_send", 47, detail);
  }
}

bool cmsg_swap_recv(const uint8_t* header) {
  const bool convert = (header[1] & 0x80) == 0;
  netl_trace(4, "cmsg_swap_recv %d\n", convert);
  return convert;
}

void cmsg_swap_chan_msg(int nickname, uint8_t* body, int length) {
  if (!body || length < 4) return;
  const int id = get_be16(body);
  Comm_Chan* channel = nickname == ncfg_own_nick() ? chan_id_lookup(id) : proto_id_lookup(nickname, id);
  if (!channel || channel == CHAN_ID_END) return;
  netl_trace(4, "cmsg_swap_chan_msg %s\n", channel->name.c_str());
  // Only what the body holds and the channel defines is converted.
  const int limit = std::min<int>(length - 4, std::min<int>(get_be16(body + 2), channel->block_length));
  convert_members(channel, body + 4, body + 4, limit);
}

void cmsg_init() { netl_set_swap_hook(cmsg_swap_send); }
