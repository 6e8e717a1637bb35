// The network layer: the full mesh of the process table over one TCP and one
// UDP end point per peer, the connection handshake, the 8-byte message
// header, framing, non-blocking sending and receiving, closing notices, and
// the communication trace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "channels/comm/comm_error.h"
#include "channels/comm/comm_socket.h"
#include "channels/comm/net_config.h"

enum : uint8_t {
  MSG_CONTROL = 0, MSG_SESSION_DATA = 1, MSG_LOCAL_DATA = 2, MSG_AR_CALL = 3, MSG_AR_REPLY = 4,
  MSG_REMOTE_EVENT = 5, MSG_CONNECT_TCP = 60, MSG_CONNECT_UDP = 61, MSG_CONNECT_ANSWER = 62,
  MSG_ERROR = 63,
};
constexpr int NET_CONNECT_BODY = 768;
constexpr uint8_t NET_REVISION = 1;

// A received message: header then body (length bytes); the sender is the
// end point's peer.
using netl_handler = int (*)(uint8_t* message, int length);
using netl_connection_hook = void (*)(int nickname, int flag);
using netl_trace_hook = void (*)(const char* line);
// Converts an outgoing body of a type below 61 in place; sets the header's
// byte-order flag.
using netl_swap_hook = void (*)(uint8_t* header, uint8_t* body, int length);

struct Net_Node {
  int32_t connected = 0;  // 0 no, 1 newly connected, 2 channels announced
  int32_t alternation = 0;
  time_t last_attempt = 0;
  bool attempted = false;
  Net_Endpoint* tcp = nullptr;
  Net_Endpoint* udp = nullptr;
};

bool netl_init();
bool netl_connect(int nickname, int mode);
void netl_accept_connection();
void netl_poll(bool wait);
int netl_state(int nickname, int kind);
bool netl_put_hdr_to(int nickname, int kind, int type, int source);
bool netl_put_data_to(int nickname, int kind, const uint8_t* bytes, int length);
// The same for a body given as a head and the rest, copied once.
bool netl_put_parts_to(int nickname, int kind, const uint8_t* head, int head_length, const uint8_t* bytes,
                       int length);
// Frames one message of a head and a body for the peer and sends it as
// netl_send_to does: its result, or -1 when no end point takes the message.
int netl_send_parts_to(int nickname, int kind, int type, int source, const uint8_t* head, int head_length,
                       const uint8_t* bytes, int length);
uint8_t netl_send_to(int nickname, int kind);
bool netl_read_from(int nickname, int kind, int flags, netl_handler handler);
void netl_disconnect(int nickname, int kind);
void netl_close_listeners(int kind);
int netl_count_connected();
void netl_set_options(bool on, uint8_t bits);
uint8_t netl_get_options();
void netl_set_peer_connected(int nickname, int flag);
int netl_find_peer_by_flag(int flag);
void netl_set_connection_hook(netl_connection_hook hook);
void netl_set_swap_hook(netl_swap_hook hook);
void netl_set_debug(FILE* file, int level, netl_trace_hook hook);
void netl_get_debug(FILE** file, int* level, netl_trace_hook* hook);
// The layer's state that the path of every message reads, for the inline
// accessors below: a call each would cost more than the reading.
namespace netl_detail {
extern int trace_level;
extern Net_Node* nodes[NCFG_MAX_PROCS];  // by nickname
extern Net_Node* own;
// Bit n: peer n is newly connected (flag 1); spares the senders a look at
// every node for each message.
extern uint32_t newly_connected;
extern netl_swap_hook swap_hook;
}  // namespace netl_detail
inline int netl_trace_level() { return netl_detail::trace_level; }
inline int netl_peer_connected(int nickname) {
  using netl_detail::nodes;
  return nickname >= 0 && nickname < NCFG_MAX_PROCS && nodes[nickname] ? nodes[nickname]->connected : 0;
}
// Whether any peer's connected flag is 1.
inline bool netl_any_newly_connected() { return netl_detail::newly_connected != 0; }
inline netl_swap_hook netl_get_swap_hook() { return netl_detail::swap_hook; }
// The peer's connected end point of that kind, else its first connected one
// (TCP first); none when nothing of it is connected.
inline Net_Endpoint* netl_connected_ep(int nickname, int kind) {
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS || !netl_detail::nodes[nickname]) return nullptr;
  const Net_Node* node = netl_detail::nodes[nickname];
  auto connected = [](const Net_Endpoint* ep) { return ep && ep->state == EP_CONNECTED; };
  if (kind == EP_UDP && connected(node->udp)) return node->udp;
  if (connected(node->tcp)) return node->tcp;
  if (connected(node->udp)) return node->udp;
  return nullptr;
}
void netl_trace_write(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A trace above the level in force costs one comparison: its text is not
// formatted, nor its arguments passed, which matters on the path of every
// message.
#define netl_trace(level, ...)                                                      \
  do {                                                                            \
    if (netl_trace_level() >= (level)) netl_trace_write((level), __VA_ARGS__);    \
  } while (0)
void netl_grow_rcvbuf(int nickname, int size);
// The listening TCP end point (tests).
inline Net_Endpoint* netl_own_tcp() { return netl_detail::own ? netl_detail::own->tcp : nullptr; }
// Frees every end point and node; the layer can start again.
void netl_shutdown();
// Seconds between connection attempts to one peer (4 unless tests change it).
void netl_set_retry_seconds(int seconds);
// Seconds a handshake may take before its connection is dropped (3; 0
// restores that).
void netl_set_handshake_seconds(int seconds);

// The text of KIVO_DEBUG_COMM: the trace level ("-d<digit>", a lone digit;
// 1 by default) and the trace file ("-f <file>" or a bare word; none: empty).
void netl_parse_debug_text(const char* text, int* level, std::string* file);
// While it lives, reports are about the peer of that nickname, summarised
// as those made while the layer reads that peer's bytes.
comm_peer_reports netl_reports_about_peer(int nickname);
// Tests and fuzzing: a clock in milliseconds in place of the monotonic one
// (null: the monotonic one again).
void netl_set_clock_for_tests(int64_t (*clock_ms)());
// Tests and fuzzing: handshake slots held by connections not yet admitted.
int netl_slots_in_use();
// Tests and fuzzing: hands a connection made elsewhere (a socket pair) to a
// free handshake slot; false when all are taken.
bool netl_take_slot(Net_Endpoint* ep);
// Tests and fuzzing: the layer started for the chosen own process without
// opening its listening sockets.
void netl_start_without_listeners();

// End point operations.
bool conn_put_hdr(Net_Endpoint* ep, int type, int source, int destination);
bool netl_conn_put_data(Net_Endpoint* ep, const uint8_t* bytes, int length);
bool netl_conn_put_parts(Net_Endpoint* ep, const uint8_t* head, int head_length, const uint8_t* bytes,
                         int rest);
// A message's body written in place: after conn_put_hdr, room for a body of
// length bytes in the send buffer (its address; none, with a report, when
// another message is still going out or the length does not fit), then,
// once the caller wrote the body and converted its byte order, the message
// made ready to send. Spares the body a copy on its way to the wire.
uint8_t* netl_conn_body(Net_Endpoint* ep, int length);
void netl_conn_end_body(Net_Endpoint* ep);
int netl_send(Net_Endpoint* ep);
int netl_read(Net_Endpoint* ep, int flags, netl_handler handler);
void netl_close_ep(Net_Endpoint* ep);
// The state of a peer's end point (kind 0 or 1) without polling.
inline int netl_state_quiet(int nickname, int kind) {
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS || !netl_detail::nodes[nickname]) return EP_NONE;
  const Net_Endpoint* ep = kind == EP_UDP ? netl_detail::nodes[nickname]->udp : netl_detail::nodes[nickname]->tcp;
  return ep ? ep->state : EP_NONE;
}
