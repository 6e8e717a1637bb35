/*
 * Keeps TCP and UDP connections between processes that the configuration knows by nickname, one
 * Net_Node per peer in `nodes`. Incoming TCP connections wait in a fixed array of handshake slots
 * until their first message, a connect request, is checked against the configuration; an admitted
 * slot's end point then becomes the peer's TCP end point, with a UDP end point paired to it when
 * the request offered one. Outgoing connections advance a little on each call to netl_connect:
 * socket, non-blocking connect, request, answer. netl_poll drives both directions, connecting only
 * to lower nicknames and flushing unfinished sends. A message is built with conn_put_hdr, then
 * netl_conn_put_parts, then sent by netl_send; netl_read assembles incoming ones. netl_init or
 * netl_start_without_listeners must run first, since most calls return early until `started` is
 * set.
 */
#include "channels/comm/net_layer.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "channels/comm/comm_error.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/net_config.h"
#include "platform/os/byte_order.h"
#include "support/util/start_file.h"
#include "support/util/msg_format.h"

// netl_trace_write prints only when its level is at most this, so -1 silences every level from 0
// up.
int netl_detail::trace_level = -1;  // -1: no trace
Net_Node* netl_detail::nodes[NCFG_MAX_PROCS] = {};
Net_Node* netl_detail::own = nullptr;
// Bit n is set when set_flag marks nickname n connected and cleared for any other flag.
uint32_t netl_detail::newly_connected = 0;
netl_swap_hook netl_detail::swap_hook = nullptr;
using netl_detail::newly_connected;
using netl_detail::nodes;
using netl_detail::own;
using netl_detail::swap_hook;
using netl_detail::trace_level;

namespace {

// Connections that have not yet said who they are. One that has sent
// nothing holds its slot until a newer connection needs it (oldest first)
// or the handshake time-out; one that has sent part of its request keeps
// its slot over those until the time-out. So neither silent connections nor
// a flood of them keeps out a listed peer, however slowly its request comes.
constexpr int slot_count = 32;
// Passed to comm_init_recv for both the TCP and the UDP listener.
constexpr int listen_backlog = 128;
// The backlog is emptied at every pass (within this bound, so that a pass
// stays short): connections left there would have the kernel refuse the
// ones after them, listed peers among them.
constexpr int accepts_per_pass = 4 * listen_backlog;
// Restored by netl_set_handshake_seconds when it is given zero or a negative value.
constexpr int default_handshake_seconds = 3;
// A handshake that does not complete in this time is dropped.
int handshake_seconds = default_handshake_seconds;

// Each slot holds a handshake end point or null; slot_since_ms holds the now_ms time the slot was
// taken, for the time-out and for choosing the oldest silent slot.
Net_Endpoint* slots[slot_count] = {};
int64_t slot_since_ms[slot_count] = {};
// Stays 255 until a nickname is read; netl_trace_write shows no name while it is out of range.
int own_nick = 255;
bool started = false;
// Bit 1 makes netl_send wait until the socket is writable; bit 2 lets netl_poll's select wait.
uint8_t options = 7;
// Least gap, in seconds, between two connection attempts to the same peer.
int retry_seconds = 4;
netl_connection_hook connection_hook = nullptr;
FILE* trace_file = nullptr;
netl_trace_hook trace_hook = nullptr;
// When set, replaces the monotonic clock for both now_ms and now.
int64_t (*clock_for_tests)() = nullptr;

// Milliseconds of the monotonic clock, e.g. tv_sec 5 and tv_nsec 250000000 give 5250.
int64_t now_ms() {
  if (clock_for_tests) return clock_for_tests();
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Whole seconds, truncated, so the time-outs in netl_connect are judged to the second.
time_t now() { return static_cast<time_t>(now_ms() / 1000); }

// What a peer's bytes make the layer report is summarised per peer: an
// admitted peer is known by its nickname, a connection still in its
// handshake by its address.
constexpr uint64_t address_key = uint64_t{1} << 32;

// Keys below 2^32 are nicknames; the others carry an IPv4 address in their low 32 bits. The
// address text lives in a static buffer, overwritten by the next call.
const char* peer_key_name(uint64_t key) {
  if (key < address_key) return ncfg_shown_name(static_cast<int>(key));
  static char address[INET_ADDRSTRLEN];
  const in_addr a{static_cast<in_addr_t>(key)};
  return inet_ntop(AF_INET, &a, address, sizeof address) ? address : "?";
}

// Nickname 3 gives key 3; a connection with no nickname yet (-1) gives address_key | its address.
comm_peer_reports reports_about(const Net_Endpoint* ep) {
  return comm_peer_reports(ep->nick >= 0 ? static_cast<uint64_t>(ep->nick) : address_key | ep->peer.s_addr,
                           peer_key_name, now_ms);
}

// A message for a peer while its last one is still going out: a peer that
// stops reading would have this said at every send.
void report_still_sending(const char* reporter, int destination) {
  // The reports object stays alive while comm_error reports code 57 for the destination.
  const comm_peer_reports about = netl_reports_about_peer(destination);
  comm_error(reporter, 57, ncfg_shown_name(destination));
}

// Both buffers go back to a 68-byte body plus header and every count to zero, so a closed end
// point can be used again.
void fresh_buffers(Net_Endpoint* ep) {
  ep->received = 0;
  ep->recv_capacity = 68;
  ep->recv_buf.assign(68 + NET_HEADER, 0);
  ep->sent = 0;
  ep->send_total = 0;
  ep->send_capacity = 68;
  ep->send_buf.assign(68 + NET_HEADER, 0);
}

// Takes the caller's pointer by reference, so the node's or slot's field is cleared too; null is a
// no-op.
void free_ep(Net_Endpoint*& ep) {
  if (!ep) return;
  netl_close_ep(ep);
  delete ep;
  ep = nullptr;
}

// Creates the node on first use; out-of-range nicknames give null.
Net_Node* node_for(int nickname) {
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS) return nullptr;
  if (!nodes[nickname]) nodes[nickname] = new Net_Node;
  return nodes[nickname];
}

Net_Endpoint* new_ep(int kind, int nickname) {
  auto* ep = new Net_Endpoint;
  ep->kind = kind;
  ep->nick = nickname;
  return ep;
}

// Does nothing for a nickname without a node; the hook sees the flag after the bit has changed.
void set_flag(int nickname, int flag) {
  Net_Node* node = nickname >= 0 && nickname < NCFG_MAX_PROCS ? nodes[nickname] : nullptr;
  if (!node) return;
  node->connected = flag;
  if (flag == 1) {
    newly_connected |= 1u << nickname;
  } else {
    newly_connected &= ~(1u << nickname);
  }
  if (connection_hook) connection_hook(nickname, flag);
}

// The three 256-byte fields of a connection body; each must end within its
// field.
bool read_connect_body(const uint8_t* body, int length, std::string* name, std::string* host,
                       std::string* service) {
  // Each field must hold a NUL within its own 256 bytes, or the whole body is refused.
  if (length != NET_CONNECT_BODY) return false;
  std::string* fields[3] = {name, host, service};
  for (int i = 0; i < 3; ++i) {
    const uint8_t* f = body + 256 * i;
    const void* end = memchr(f, 0, 256);
    if (!end) return false;
    fields[i]->assign(reinterpret_cast<const char*>(f), static_cast<const uint8_t*>(end) - f);
  }
  return true;
}

// snprintf cuts each field to 255 characters and a NUL, so the reader's rule holds; port 40000
// gives the service "UDP_40000".
void write_connect_body(uint8_t* body, int udp_port) {
  memset(body, 0, NET_CONNECT_BODY);
  const char* name = ncfg_name_by_nick(own_nick);
  const char* host = ncfg_host_by_nick(own_nick);
  snprintf(reinterpret_cast<char*>(body), 256, "%s", name ? name : "");
  snprintf(reinterpret_cast<char*>(body) + 256, 256, "%s", host ? host : "");
  snprintf(reinterpret_cast<char*>(body) + 512, 256, "UDP_%d", udp_port);
}

// Prepares and sends one message on an end point; the send result.
int send_message(Net_Endpoint* ep, int type, int source, int destination, const uint8_t* body,
                 int length) {
  if (!conn_put_hdr(ep, type, source, destination)) return 0;
  if (!netl_conn_put_data(ep, body, length)) return 0;
  return netl_send(ep);
}

// A fresh UDP end point of a peer bound to an automatic port; the port, 0
// when none could be made.
int make_udp(Net_Node* node, int nickname) {
  // Any earlier UDP end point of the peer is dropped first; port 0 asks for any free port.
  free_ep(node->udp);
  node->udp = new_ep(EP_UDP, nickname);
  const int port = comm_bind_local(node->udp, 0);
  if (port <= 0) {
    free_ep(node->udp);
    return 0;
  }
  node->udp->state = EP_MADE;
  return port;
}

bool connect_udp(Net_Node* node, int nickname, const std::string& service) {
  // Needs the UDP end point from make_udp and a UDP service name sent by the peer.
  if (!node->udp || node->udp->state != EP_MADE || !is_udp_service(service.c_str())) return false;
  if (!comm_init_send(node->udp, ncfg_host_by_nick(nickname), service.c_str())) return false;
  node->udp->state = EP_CONNECTED;
  return true;
}

void close_slot(int i) { free_ep(slots[i]); }

// Answers a slot's first complete message: checks where it is addressed, admits the sender,
// replaces any earlier connection of that peer, answers, and moves the slot's end point into the
// peer's node.
void handle_slot_message(int i) {
  Net_Endpoint* slot = slots[i];
  const comm_peer_reports about = reports_about(slot);
  uint8_t* header = slot->recv_buf.data();
  const int length = get_be16(header + 6);
  const uint8_t* body = header + NET_HEADER;
  const int type = header[0];
  const int source = header[2];
  const int destination = header[3];
  // The request named another process as its destination: it is refused with error 81.
  if (destination != own_nick) {
    comm_error("netl_accept_connection", 81, ncfg_shown_name(source));
    // netl_read reports the first body byte as the error code.
    const uint8_t error_body[2] = {81, 0};
    // The source is the nickname the sender addressed, which matches what its end point expects in
    // byte 2.
    send_message(slot, MSG_ERROR, destination, source, error_body, 2);
    close_slot(i);
    return;
  }
  std::string name, host, service;
  bool admitted = false;
  // A UDP request's body must match the sender's configuration entry, and its service must be a
  // UDP one.
  if (type == MSG_CONNECT_UDP && read_connect_body(body, length, &name, &host, &service)) {
    admitted = ncfg_check_entry(source, name.c_str(), host.c_str(), service.c_str(), &slot->peer);
    if (admitted && !is_udp_service(service.c_str())) {
      comm_error("netl_accept_connection", 77, ncfg_shown_name(source));
      admitted = false;
    }
  } else if (type == MSG_CONNECT_TCP && length == 0) {
    // No body to check: the row and the address stand for the sender.
    const Ncfg_Entry* row = ncfg_row(source);
    admitted = row && row->process_name[0] && row->address_known &&
               row->address.s_addr == slot->peer.s_addr && source != own_nick;
  }
  // Also refuses a UDP request claiming this process's own nickname.
  if (!admitted || source == own_nick) {
    comm_error("netl_accept_connection", 82, ncfg_shown_name(source));
    close_slot(i);
    return;
  }
  // Only an admitted request replaces the sender's earlier connection.
  Net_Node* node = node_for(source);
  // An earlier live connection of the peer is reported as ended (53), and its protocol ids are
  // dropped before both end points are freed.
  if (node->tcp && node->tcp->state != EP_NONE) {
    const bool was = node->connected != 0;
    if (was) {
      comm_error("netl_accept_connection", 53, ncfg_shown_name(source));
      proto_id_drop(source);
      set_flag(source, 0);
    }
  }
  free_ep(node->tcp);
  free_ep(node->udp);
  uint8_t answer[NET_CONNECT_BODY];
  int answer_length = 0;
  // For a UDP request the answer carries this side's new UDP port; a TCP request gets an empty
  // answer, which makes the connector drop its own UDP end point.
  if (type == MSG_CONNECT_UDP) {
    const int port = make_udp(node, source);
    if (!port || !connect_udp(node, source, service)) {
      free_ep(node->udp);
      comm_error("netl_accept_connection", 77, ncfg_shown_name(source));
      close_slot(i);
      return;
    }
    write_connect_body(answer, port);
    answer_length = NET_CONNECT_BODY;
  }
  // Set before sending, so reports and netl_read's sender check use the nickname from now on.
  slot->nick = source;
  // A partly sent answer (1) counts as sent; netl_poll sends the rest later, since `sent` stays
  // non-zero.
  if (send_message(slot, MSG_CONNECT_ANSWER, own_nick, source, answer, answer_length) <= 0) {
    comm_error("netl_accept_connection", 44, ncfg_shown_name(source));
    free_ep(node->udp);
    close_slot(i);
    return;
  }
  // Ownership moves from the slot to node->tcp; clearing the slot keeps close_slot from freeing
  // it.
  slot->state = EP_CONNECTED;
  node->tcp = slot;
  slots[i] = nullptr;
  // Clears the retry gate, so netl_connect to this peer is not held back.
  node->attempted = false;
  set_flag(source, 1);
  comm_error("netl_accept_connection", 52, ncfg_shown_name(source));
}

// Reads one handshake message from the end point kept in `held`. Its own
// socket is polled before each receive, so a message that has arrived is
// read whole (header, then body) in this pass: a handshake time-out then
// judges the other side's silence, not this process's pace, and no end
// point is closed over a message it left unread (which would reset the
// other side). A refusal read here may free the end point, which ends the
// reading.
int read_handshake(Net_Endpoint*& held) {
  Net_Endpoint* const ep = held;
  int got = 0;
  // held == ep is checked before the poll, so an end point freed by a refusal is never touched
  // again; two reads let a message whose first read gave only part be finished.
  for (int read = 0; read < 2 && got == 0 && held == ep && comm_poll_one(ep); ++read) {
    got = netl_read(ep, 0, nullptr);
  }
  return got;
}

void read_debug_variable() {
  // Trace level defaults to 1; a named file is opened for appending, otherwise traces go to
  // stderr.
  const char* value = getenv("KIVO_DEBUG_COMM");
  if (!value) return;
  int level = 1;
  std::string file;
  netl_parse_debug_text(value, &level, &file);
  trace_level = level;
  if (!file.empty()) trace_file = kx_open_output_stream(file.c_str(), "a");
  netl_trace(0, " debug file %s digit %ld \n\n", file.empty() ? "<stderr>" : file.c_str(), static_cast<long>(level));
}

}  // namespace

// "-d2 -f log.txt" gives level 2 and file log.txt; "-d" without a digit gives level 4; "3
// trace.out" gives level 3 and that file; any other "-x" option is skipped with the rest of its
// word.
void netl_parse_debug_text(const char* value, int* level_out, std::string* file_out) {
  int level = 1;
  std::string file;
  const char* p = value ? value : "";
  auto skip = [&] { while (*p == ' ' || *p == '\t') ++p; };
  auto word = [&] {
    std::string w;
    while (*p && *p != ' ' && *p != '\t') w += *p++;
    return w;
  };
  for (skip(); *p; skip()) {
    if (p[0] == '-' && p[1] == 'd') {
      p += 2;
      skip();
      if (isdigit(static_cast<unsigned char>(*p))) {
        level = *p++ - '0';
      } else {
        level = 4;
      }
      word();
    } else if (p[0] == '-' && p[1] == 'f') {
      p += 2;
      skip();
      file = word();
    } else if (p[0] == '-') {
      // A lone "-" at the end moves one character, so p never passes the terminator.
      p += 2 - (p[1] == '\0');
      word();
    } else if (isdigit(static_cast<unsigned char>(p[0])) && (p[1] == ' ' || p[1] == '\0')) {
      // Only a single digit standing alone sets the level; "12" is taken as a file name.
      level = *p++ - '0';
    } else {
      file = word();
    }
  }
  *level_out = level;
  *file_out = file;
}

// The line is prefixed with this process's name, right-aligned to 12 characters; the message is
// cut to 1023 characters.
void netl_trace_write(int level, const char* format, ...) {
  if (trace_level < level) return;
  va_list args;
  va_start(args, format);
  const std::string line = msg_vformat(format, args);
  va_end(args);
  const char* me = own_nick < NCFG_MAX_PROCS ? ncfg_shown_name(own_nick) : "";
  // The hook gets a newline-ended line, its message padded to at least 512 characters; the stream
  // gets the line as formatted, flushed at once.
  if (trace_hook) {
    char out[1600];
    snprintf(out, sizeof out, "%12s : %512.1023s\n", me, line.c_str());
    trace_hook(out);
    return;
  }
  FILE* f = trace_file ? trace_file : stderr;
  fprintf(f, "%12s : %.1023s", me, line.c_str());
  fflush(f);
}

void netl_set_debug(FILE* file, int level, netl_trace_hook hook) {
  trace_file = file;
  trace_level = level;
  trace_hook = hook;
}

// Any out pointer may be null and is then skipped.
void netl_get_debug(FILE** file, int* level, netl_trace_hook* hook) {
  if (file) *file = trace_file;
  if (level) *level = trace_level;
  if (hook) *hook = trace_hook;
}

// Marks the layer started with an empty own node: netl_accept_connection then finds no listener
// and accepts nothing.
void netl_start_without_listeners() {
  uint8_t nick = 255;
  if (!ncfg_get_my_nickname(&nick)) return;
  own_nick = nick;
  if (!own) own = new Net_Node;
  started = true;
}

bool netl_init() {
  // A second call does nothing once the layer is started.
  if (started) return true;
  uint8_t nick = 255;
  if (!ncfg_get_my_nickname(&nick)) return false;
  own_nick = nick;
  read_debug_variable();
  if (const char* proto = getenv("KIVO_PROTO")) proto_parse_environment(proto);
  own = new Net_Node;
  own->tcp = new_ep(EP_TCP, own_nick);
  own->udp = new_ep(EP_UDP, own_nick);
  const char* host = ncfg_host_by_nick(own_nick);
  const char* port = ncfg_port_by_nick(own_nick);
  const bool tcp = comm_init_recv(own->tcp, host, port, listen_backlog);
  const bool udp = comm_init_recv(own->udp, host, port, listen_backlog);
  if (tcp) own->tcp->state = EP_MADE;
  if (udp) own->udp->state = EP_MADE;
  // One listener is enough to start; with neither, everything is freed so that a later call tries
  // again.
  started = tcp || udp;
  if (!started) {
    free_ep(own->tcp);
    free_ep(own->udp);
    delete own;
    own = nullptr;
  }
  return started;
}


// Zero or a negative value restores 4 seconds.
void netl_set_retry_seconds(int seconds) { retry_seconds = seconds > 0 ? seconds : 4; }
void netl_set_handshake_seconds(int seconds) {
  handshake_seconds = seconds > 0 ? seconds : default_handshake_seconds;
}

namespace {

// A connection attempt that failed: reported under code, its UDP end point
// freed and its TCP one closed, so that the next attempt starts afresh.
void abandon_connect(Net_Node* node, Net_Endpoint* ep, int code, int nickname) {
  // The TCP end point stays in node->tcp, closed with fresh buffers, for the next attempt.
  comm_error("netl_connect", code, ncfg_shown_name(nickname));
  free_ep(node->udp);
  netl_close_ep(ep);
}

}  // namespace

// Non-blocking: each call goes as far as it can and returns false until the peer's answer has been
// accepted; mode 1 returns true at once.
bool netl_connect(int nickname, int mode) {
  if (mode == 1) return true;
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS || nickname == own_nick || !started) return false;
  const Ncfg_Entry* row = ncfg_row(nickname);
  if (!row || !row->process_name[0]) return false;
  Net_Node* node = node_for(nickname);
  if (!node->tcp) node->tcp = new_ep(EP_TCP, nickname);
  Net_Endpoint* ep = node->tcp;
  if (ep->state == EP_CONNECTED) return true;
  // A new attempt starts only when no request is awaiting its answer and no connect is under way.
  if (ep->state != EP_REQUESTED && !ep->connecting) {
    // With retry_seconds 4 and a last attempt at 100 s, calls at 101 to 103 s return false and one
    // at 104 s tries again.
    if (node->attempted && now() - node->last_attempt < retry_seconds) return false;
    node->attempted = true;
    node->last_attempt = now();
    if (ep->state == EP_NONE) {
      fresh_buffers(ep);
      if (!get_handle(ep)) return false;
      ep->state = EP_MADE;
    }
    if (!comm_init_send(ep, row->host, row->port_name)) {
      netl_close_ep(ep);
      return false;
    }
    ep->since = now();
  }
  if (ep->state == EP_MADE) {
    const int done = comm_connect_done(ep);
    if (done == 0) {
      // A connect still pending after handshake_seconds is closed, so the next call may start
      // afresh.
      if (now() - ep->since > handshake_seconds) netl_close_ep(ep);
      return false;
    }
    if (done < 0) {
      netl_close_ep(ep);
      return false;
    }
    uint8_t body[NET_CONNECT_BODY];
    const int port = make_udp(node, nickname);
    int result;
    // A UDP port offered in the request asks the peer for UDP as well; without one the request is
    // TCP only, with no body.
    if (port) {
      write_connect_body(body, port);
      result = send_message(ep, MSG_CONNECT_UDP, own_nick, nickname, body, NET_CONNECT_BODY);
    } else {
      result = send_message(ep, MSG_CONNECT_TCP, own_nick, nickname, nullptr, 0);
    }
    if (result <= 0 || result == 254) {
      abandon_connect(node, ep, 44, nickname);
      return false;
    }
    // The answer's time-out is counted from the moment the request went out.
    ep->state = EP_REQUESTED;
    ep->since = now();
  }
  // Awaiting the answer.
  if (ep->sent) netl_send(ep);
  comm_select(false);
  const int got = read_handshake(node->tcp);
  // A refusal from the peer may have closed and freed the end point.
  if (node->tcp != ep) return false;
  // The connection ended while waiting: every end point of the peer is closed.
  if (got == -2) {
    netl_disconnect(nickname, 2);
    return false;
  }
  if (got != 1) {
    if (ep->state == EP_REQUESTED && now() - ep->since > handshake_seconds) {
      abandon_connect(node, ep, 80, nickname);
    }
    return false;
  }
  const uint8_t* header = ep->recv_buf.data();
  const int length = get_be16(header + 6);
  std::string name, host, service;
  // Only a connect answer from the nickname asked is accepted; an empty body means TCP only, so
  // the UDP end point made for the request is dropped.
  bool ok = header[0] == MSG_CONNECT_ANSWER && header[2] == nickname;
  if (ok && length == 0) {
    free_ep(node->udp);
  } else if (ok) {
    // A body is checked like an incoming request, and its UDP service is the peer port the UDP end
    // point sends to.
    ok = read_connect_body(header + NET_HEADER, length, &name, &host, &service) &&
         ncfg_check_entry(nickname, name.c_str(), host.c_str(), service.c_str(), &ep->peer) &&
         connect_udp(node, nickname, service);
  }
  if (!ok) {
    abandon_connect(node, ep, 80, nickname);
    return false;
  }
  ep->state = EP_CONNECTED;
  node->attempted = false;
  set_flag(nickname, 1);
  comm_error("netl_connect", 52, ncfg_shown_name(nickname));
  return true;
}

namespace {

// Serves a slot's handshake when it has arrived; drops a slot whose
// connection ended or stayed silent too long.
void read_slot(int i) {
  if (!slots[i] || slots[i]->state != EP_MADE) return;
  const int got = read_handshake(slots[i]);
  if (got == -2) {
    close_slot(i);
  } else if (got == 1) {
    handle_slot_message(i);
  } else if (now_ms() - slot_since_ms[i] > handshake_seconds * int64_t{1000}) {
    netl_trace(3, "handshake of a connection silent for %d s dropped\n", handshake_seconds);
    close_slot(i);
  }
}

// The slot a new connection may take: a free one, else the one held longest
// by a connection that has sent nothing, read once more first (what it sent
// meanwhile keeps it its slot); -1 when every slot holds part of a request.
int slot_for_newcomer() {
  // Each round either returns or finds that the oldest silent slot has now sent part of a request,
  // which then drops out of the choice, so it ends within slot_count rounds.
  for (;;) {
    int oldest = -1;
    for (int i = 0; i < slot_count; ++i) {
      if (!slots[i]) return i;
      if (slots[i]->received == 0 && (oldest < 0 || slot_since_ms[i] < slot_since_ms[oldest])) oldest = i;
    }
    if (oldest < 0) return -1;
    read_slot(oldest);
    // A slot freed by the read is given as is; one still silent is returned for the caller to
    // close.
    if (!slots[oldest] || slots[oldest]->received == 0) return oldest;
  }
}

}  // namespace

void netl_accept_connection() {
  // Starts the layer on first use; without listeners the loop below stops at once.
  if (!started && !netl_init()) return;
  // Handshakes under way are served before newcomers may take their slots.
  for (int i = 0; i < slot_count; ++i) read_slot(i);
  // At most 512 (4 × 128) connections are accepted per pass.
  for (int taken = 0; taken < accepts_per_pass; ++taken) {
    int handle = -1;
    in_addr from{};
    if (!own || !own->tcp || !comm_accept(own->tcp, &handle, &from)) break;
    Net_Endpoint* ep = new_ep(EP_TCP, -1);
    ep->socket = handle;
    ep->state = EP_MADE;
    ep->peer = from;
    ep->since = now();
    const int i = slot_for_newcomer();
    // Every slot holds a connection that has sent part of its request, so the newcomer is closed
    // at once.
    if (i < 0) {
      netl_trace(3, "connection closed at once: every handshake slot holds part of a request\n");
      free_ep(ep);
      continue;
    }
    if (slots[i]) {
      netl_trace(3, "handshake slot of a silent connection given to a newer one\n");
      close_slot(i);
    }
    slots[i] = ep;
    slot_since_ms[i] = now_ms();
    // A request that came with the connection is served in this same pass.
    read_slot(i);
  }
}

// One round of work: connecting to peers, flushing unfinished sends, select, accepting and serving
// handshakes, then per-peer report summaries.
void netl_poll(bool wait) {
  if (!started) return;
  for (int n = 0; n < NCFG_MAX_PROCS; ++n) {
    Net_Node* node = nodes[n];
    if (!node || n == own_nick) continue;
    // Only the higher nickname connects: for peers 2 and 5, process 5 connects to 2 and process 2
    // waits to accept.
    if ((!node->tcp || node->tcp->state < EP_CONNECTED) && n < own_nick) netl_connect(n, 2);
    node = nodes[n];
    if (!node) continue;
    for (Net_Endpoint* ep : {node->tcp, node->udp}) {
      if (ep && ep->state == EP_CONNECTED && ep->sent) {
        if (netl_send(ep) == -2) {
          // The connection ended: both end points are closed, so the other one is not tried.
          netl_disconnect(n, 2);
          break;
        }
      }
    }
  }
  // Waits only when asked and option bit 2 is set.
  comm_select(wait && (options & 2));
  netl_accept_connection();
  comm_report_summaries(now_ms());
}

int netl_state(int nickname, int kind) {
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS || !nodes[nickname]) return EP_NONE;
  Net_Endpoint* ep = kind == EP_UDP ? nodes[nickname]->udp : nodes[nickname]->tcp;
  // An end point not yet connected gets one non-waiting poll so its connection can advance before
  // the state is read.
  if (!ep || ep->state != EP_CONNECTED) {
    netl_poll(false);
    if (!nodes[nickname]) return EP_NONE;
    ep = kind == EP_UDP ? nodes[nickname]->udp : nodes[nickname]->tcp;
  }
  return ep ? ep->state : EP_NONE;
}


bool netl_put_hdr_to(int nickname, int kind, int type, int source) {
  Net_Endpoint* ep = netl_connected_ep(nickname, kind);
  return ep && conn_put_hdr(ep, type, source, nickname);
}

bool netl_put_data_to(int nickname, int kind, const uint8_t* bytes, int length) {
  return netl_put_parts_to(nickname, kind, nullptr, 0, bytes, length);
}

bool netl_put_parts_to(int nickname, int kind, const uint8_t* head, int head_length, const uint8_t* bytes,
                       int length) {
  Net_Endpoint* ep = netl_connected_ep(nickname, kind);
  return ep && netl_conn_put_parts(ep, head, head_length, bytes, length);
}

int netl_send_parts_to(int nickname, int kind, int type, int source, const uint8_t* head, int head_length,
                       const uint8_t* bytes, int length) {
  // Returns -1 when the message could not be placed, else netl_send_to's result.
  Net_Endpoint* ep = netl_connected_ep(nickname, kind);
  if (!ep || !conn_put_hdr(ep, type, source, nickname) ||
      !netl_conn_put_parts(ep, head, head_length, bytes, length)) {
    return -1;
  }
  return netl_send_to(nickname, kind);
}

// Sends pending messages on both end points whatever `kind` is. The result is the lowest send
// result (2 all done, 1 partly, 0 not sent), 0 when nothing was pending, or 254 when the
// connection ended.
uint8_t netl_send_to(int nickname, int kind) {
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS || !nodes[nickname]) return 0;
  Net_Node* node = nodes[nickname];
  int lowest = 2;
  bool any = false;
  for (Net_Endpoint* ep : {node->tcp, node->udp}) {
    if (!ep || ep->state != EP_CONNECTED || !ep->send_total) continue;
    const int result = netl_send(ep);
    any = true;
    if (result == -2) {
      netl_disconnect(nickname, 2);
      return 254;
    }
    if (result < lowest) lowest = result;
  }
  (void)kind;
  return static_cast<uint8_t>(any ? lowest : 0);
}

bool netl_read_from(int nickname, int kind, int flags, netl_handler handler) {
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS || !nodes[nickname]) return false;
  // Kind 2 starts from the end point after the one read last, so steady traffic on one does not
  // starve the other: with alternation 0, TCP is tried first, and a message read from it sets
  // alternation to 1.
  if (kind == 2) {
    const int start = nodes[nickname]->alternation;
    for (int i = 0; i < 2; ++i) {
      Net_Node* node = nodes[nickname];
      const int which = (start + i) % 2;
      Net_Endpoint* ep = which == 0 ? node->tcp : node->udp;
      if (!ep || ep->state != EP_CONNECTED) continue;
      const int got = netl_read(ep, flags, handler);
      if (got == -2) {
        netl_disconnect(nickname, 2);
        return false;
      }
      if (got == 1) {
        if (nodes[nickname]) nodes[nickname]->alternation = 1 - which;
        return true;
      }
    }
    return false;
  }
  Net_Endpoint* ep = kind == EP_UDP ? nodes[nickname]->udp : nodes[nickname]->tcp;
  if (!ep || ep->state != EP_CONNECTED) return false;
  const int got = netl_read(ep, flags, handler);
  if (got == -2) {
    netl_disconnect(nickname, 2);
    return false;
  }
  return got == 1;
}

// A nickname with bit 0x80 set means answering: the peer is told with an empty error message on
// each connected end point, and the end points are freed; otherwise they are closed and kept for
// reuse. Kind 2 takes both end points and also ends the peer's connected state.
void netl_disconnect(int nickname, int kind) {
  const bool answering = (nickname & 0x80) != 0;
  nickname &= 0x7f;
  if (nickname >= NCFG_MAX_PROCS || !nodes[nickname]) return;
  Net_Node* node = nodes[nickname];
  if (kind == 2 && node->connected) {
    comm_error("netl_disconnect", 53, ncfg_shown_name(nickname));
    proto_id_drop(nickname);
    set_flag(nickname, 0);
  }
  for (Net_Endpoint** slot : {&node->tcp, &node->udp}) {
    Net_Endpoint*& ep = *slot;
    if (!ep || (kind != 2 && ep->kind != kind)) continue;
    if (answering && ep->state == EP_CONNECTED) {
      // Clears the sent count so conn_put_hdr accepts the notice.
      ep->sent = 0;
      send_message(ep, MSG_ERROR, own_nick, nickname, nullptr, 0);
    }
    if (answering) {
      free_ep(ep);
    } else {
      netl_close_ep(ep);
    }
  }
}

void netl_close_listeners(int kind) {
  if (!own) return;
  if (kind == EP_TCP || kind == 2) free_ep(own->tcp);
  if (kind == EP_UDP || kind == 2) free_ep(own->udp);
  // Kind 2 also drops the own node and clears `started`, so the next netl_accept_connection starts
  // the layer again.
  if (kind == 2) {
    delete own;
    own = nullptr;
    started = false;
  }
}

comm_peer_reports netl_reports_about_peer(int nickname) {
  return comm_peer_reports(static_cast<uint32_t>(nickname), peer_key_name, now_ms);
}

void netl_set_clock_for_tests(int64_t (*clock_ms)()) { clock_for_tests = clock_ms; }

int netl_slots_in_use() {
  int n = 0;
  for (const Net_Endpoint* slot : slots) n += slot != nullptr;
  return n;
}

// Gives an end point a handshake slot, as if just accepted; false when every slot is taken.
bool netl_take_slot(Net_Endpoint* ep) {
  for (int i = 0; i < slot_count; ++i) {
    if (!slots[i]) {
      slots[i] = ep;
      ep->state = EP_MADE;
      ep->since = now();
      slot_since_ms[i] = now_ms();
      return true;
    }
  }
  return false;
}

void netl_shutdown() {
  for (int n = 0; n < NCFG_MAX_PROCS; ++n) {
    if (!nodes[n]) continue;
    free_ep(nodes[n]->tcp);
    free_ep(nodes[n]->udp);
    delete nodes[n];
    nodes[n] = nullptr;
  }
  // Handshake slots are freed after the peers, then the listeners, and nicknames go back to
  // unknown.
  for (int i = 0; i < slot_count; ++i) close_slot(i);
  netl_close_listeners(2);
  newly_connected = 0;
  own_nick = 255;
  started = false;
  comm_end_peer_reports();
}

int netl_count_connected() {
  int count = 0;
  for (int n = 0; n < NCFG_MAX_PROCS; ++n) {
    Net_Node* node = nodes[n];
    if (!node || n == own_nick) continue;
    if ((node->tcp && node->tcp->state == EP_CONNECTED) ||
        (node->udp && node->udp->state == EP_CONNECTED)) {
      ++count;
    }
  }
  return count;
}

void netl_set_options(bool on, uint8_t bits) {
  options = on ? options | bits : options & static_cast<uint8_t>(~bits);
}
uint8_t netl_get_options() { return options; }

void netl_set_peer_connected(int nickname, int flag) { set_flag(nickname, flag); }


// The lowest nickname other than this process whose connected flag equals `flag`; -1 when none
// does.
int netl_find_peer_by_flag(int flag) {
  for (int n = 0; n < NCFG_MAX_PROCS; ++n) {
    if (nodes[n] && n != own_nick && nodes[n]->connected == flag) return n;
  }
  return -1;
}

void netl_set_connection_hook(netl_connection_hook hook) { connection_hook = hook; }
void netl_set_swap_hook(netl_swap_hook hook) { swap_hook = hook; }

void netl_grow_rcvbuf(int nickname, int size) {
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS || !nodes[nickname]) return;
  // Only connected end points are grown.
  for (Net_Endpoint* ep : {nodes[nickname]->tcp, nodes[nickname]->udp}) {
    if (ep && ep->state == EP_CONNECTED) comm_grow_rcvbuf(ep, size);
  }
}

// ---- end points -------------------------------------------------------------

bool conn_put_hdr(Net_Endpoint* ep, int type, int source, int destination) {
  // Refuses while a previous message is partly out; one placed but not yet started (send_total
  // set, sent 0) is overwritten.
  if (!ep) return false;
  if (ep->sent || ep->send_total) {
    // The previous message is still going out.
    if (ep->sent) {
      report_still_sending("conn_put_hdr", destination);
      return false;
    }
  }
  // Header: type, revision, source, destination, two zero bytes, then the big-endian body length,
  // which netl_conn_body fills in.
  uint8_t* h = ep->send_buf.data();
  h[0] = static_cast<uint8_t>(type);
  h[1] = NET_REVISION;
  h[2] = static_cast<uint8_t>(source);
  h[3] = static_cast<uint8_t>(destination);
  put_be16(h + 4, 0);
  put_be16(h + 6, 0);
  ep->send_total = 0;
  return true;
}

bool netl_conn_put_data(Net_Endpoint* ep, const uint8_t* bytes, int length) {
  return netl_conn_put_parts(ep, nullptr, 0, bytes, length);
}

// Returns where the body goes, sized for `length` bytes; the pointer holds until the buffer next
// grows.
uint8_t* netl_conn_body(Net_Endpoint* ep, int length) {
  if (!ep) return nullptr;
  if (ep->sent) {
    report_still_sending("netl_conn_put_data", ep->send_buf[3]);
    return nullptr;
  }
  if (length < 0 || length > 65535) {
    comm_error("netl_conn_put_data", 60, "length");
    return nullptr;
  }
  uint8_t* h = ep->send_buf.data();
  put_be16(h + 6, static_cast<uint16_t>(length));
  if (length > ep->send_capacity) {
    ep->send_buf.resize(static_cast<size_t>(length) + NET_HEADER, 0);
    ep->send_capacity = length;
    h = ep->send_buf.data();
    if (ep->kind == EP_UDP) {
      // Primes the receiver: it grows its buffer for this length and drops
      // this datagram. Its body is zeroes, never stale bytes.
      memset(h + NET_HEADER, 0, static_cast<size_t>(length));
      if (comm_send(ep, h, length + NET_HEADER) < 0) return nullptr;
    }
  }
  return h + NET_HEADER;
}

void netl_conn_end_body(Net_Endpoint* ep) {
  uint8_t* h = ep->send_buf.data();
  // TCP messages are padded up to NET_MIN_TCP, since netl_read always reads that many bytes before
  // it looks at the length.
  int total = get_be16(h + 6) + NET_HEADER;
  if (ep->kind == EP_TCP && total < NET_MIN_TCP) {
    memset(h + total, 0, static_cast<size_t>(NET_MIN_TCP - total));
    total = NET_MIN_TCP;
  }
  ep->send_total = total;
}

bool netl_conn_put_parts(Net_Endpoint* ep, const uint8_t* head, int head_length, const uint8_t* bytes,
                         int rest) {
  // The body, head and rest together, may not pass 65535 bytes, and a non-zero length needs its
  // pointer.
  if (!ep) return false;
  if (head_length < 0 || (head_length > 0 && !head) || rest < 0 || rest > 65535 - head_length ||
      (rest > 0 && !bytes)) {
    if (ep->sent) {
      report_still_sending("netl_conn_put_data", ep->send_buf[3]);
    } else {
      comm_error("netl_conn_put_data", 60, "length");
    }
    return false;
  }
  const int length = head_length + rest;
  uint8_t* const body = netl_conn_body(ep, length);
  if (!body) return false;
  if (head_length) memcpy(body, head, static_cast<size_t>(head_length));
  if (rest) memcpy(body + head_length, bytes, static_cast<size_t>(rest));
  uint8_t* const h = ep->send_buf.data();
  // The swap hook sees only message types below MSG_CONNECT_UDP, after the body has been copied
  // in.
  if (h[0] < MSG_CONNECT_UDP && swap_hook) swap_hook(h, body, length);
  netl_conn_end_body(ep);
  return true;
}

// Returns 0 when nothing could be sent, 1 when a TCP message went out only partly, 2 when it is
// done or none was pending, -2 when the connection ended.
int netl_send(Net_Endpoint* ep) {
  if (!ep || ep->socket < 0) return 0;
  if (!ep->send_total) return 2;
  if ((options & 1) && comm_wait_writable(ep) <= 0) return 0;
  // Each new UDP datagram carries a counter in its destination byte; netl_read on the other side
  // writes its own nickname back there.
  if (ep->kind == EP_UDP && ep->sent == 0) {
    ++ep->counter;
    ep->send_buf[3] = static_cast<uint8_t>(ep->counter);
  }
  const int result = comm_send(ep, ep->send_buf.data() + ep->sent, ep->send_total - ep->sent);
  if (result == -2) return -2;
  if (result < 0) return 0;
  if (ep->kind == EP_UDP) {
    ep->sent = 0;
    // A UDP send of nothing keeps the message pending, to be tried again whole.
    if (result == 0) return 0;
    ep->send_total = 0;
    return 2;
  }
  ep->sent += result;
  if (ep->sent >= ep->send_total) {
    ep->sent = 0;
    ep->send_total = 0;
    return 2;
  }
  return ep->sent ? 1 : 0;
}

// Returns 1 when a whole message went to the handler, 0 when it is incomplete, refused or an error
// notice, and a non-positive receive result as is.
int netl_read(Net_Endpoint* ep, int flags, netl_handler handler) {
  if (!ep || ep->socket < 0) return 0;
  const comm_peer_reports about = reports_about(ep);
  uint8_t* buf = ep->recv_buf.data();
  int length = 0;
  if (ep->kind == EP_TCP) {
    bool start_read_now = false;
    // The first NET_MIN_TCP bytes always hold the header, so the body length is known before the
    // rest is read.
    if (ep->received < NET_MIN_TCP) {
      const int n = comm_recv(ep, buf + ep->received, NET_MIN_TCP - ep->received, flags);
      if (n <= 0) return n;
      ep->received += n;
      if (ep->received < NET_MIN_TCP) return 0;
      start_read_now = true;
    }
    length = get_be16(buf + 6);
    if (length > ep->recv_capacity) {
      ep->recv_buf.resize(static_cast<size_t>(length) + NET_HEADER, 0);
      ep->recv_capacity = length;
      buf = ep->recv_buf.data();
    }
    const int total = length + NET_HEADER;
    if (ep->received < total) {
      const int n = (start_read_now ? comm_recv_rest : comm_recv)(ep, buf + ep->received, total - ep->received,
                                                                  flags);
      if (n <= 0) return n;
      ep->received += n;
      if (ep->received < total) return 0;
    }
    // Ready for the next message; the buffer still holds this one for the handler.
    ep->received = 0;
  } else {
    const int n = comm_recv(ep, buf, ep->recv_capacity + NET_HEADER, flags);
    if (n <= 0) return n;
    if (n < NET_HEADER) return 0;
    length = get_be16(buf + 6);
    if (length > ep->recv_capacity) {
      ep->recv_buf.resize(static_cast<size_t>(length) + NET_HEADER, 0);
      ep->recv_capacity = length;
      // A UDP datagram larger than the buffer is dropped after the buffer grows; the sender's
      // priming datagram is meant for this.
      return 0;
    }
    if (n < length + NET_HEADER) return 0;
    // The sender used this byte for its counter.
    buf[3] = static_cast<uint8_t>(own_nick);
  }
  netl_trace(4, "4  received message for protocol %s type %ld\n", ep->kind == EP_TCP ? "TCP" : "UDP",
             static_cast<long>(buf[0]));
  // The high bit of the revision byte is ignored.
  if ((buf[1] & 0x7f) != NET_REVISION) {
    comm_error("netl_read", 82, ncfg_shown_name(ep->nick));
    return 0;
  }
  // Once a peer is admitted, its end point speaks only for it.
  if (ep->nick >= 0 && buf[2] != ep->nick) {
    comm_error("netl_read", 81, ncfg_shown_name(ep->nick));
    return 0;
  }
  if (buf[0] != MSG_ERROR) {
    if (handler) handler(buf, length);
    return 1;
  }
  const int nick = ep->nick;
  // An error notice on a connection not yet admitted is ignored.
  if (nick < 0) return 0;
  // A non-empty notice carries an error code in its first body byte: it is reported, and the whole
  // peer is closed and freed.
  if (length > 0) {
    comm_error("netl_read", buf[NET_HEADER], ncfg_shown_name(nick));
    netl_close_ep(ep);
    netl_disconnect(nick | 0x80, 2);
  } else {
    // The stream is the connection: its closing notice ends the peer, whose
    // datagram end point cannot outlive it.
    netl_disconnect(nick | 0x80, ep->kind == EP_TCP ? 2 : EP_UDP);
  }
  return 0;
}

// Closes the socket but keeps the end point object, with fresh buffers, for reuse.
void netl_close_ep(Net_Endpoint* ep) {
  if (!ep) return;
  comm_close(ep);
  fresh_buffers(ep);
}

