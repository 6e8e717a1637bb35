// A thin layer over POSIX sockets for the network layer: sockets with fixed
// options, the program's "TCP_n"/"UDP_n" port names, listening, connecting,
// accepting, and sending and receiving without blocking; one poll watches
// every socket the layer made.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <ctime>
#include <vector>

enum : int32_t { EP_TCP = 0, EP_UDP = 1 };
enum : int32_t { EP_NONE = 0, EP_MADE = 1, EP_REQUESTED = 2, EP_CONNECTED = 3 };

constexpr int NET_HEADER = 8;
constexpr int NET_MIN_TCP = 68;

// One connection end.
struct Net_Endpoint {
  int socket = -1;  // -1: none
  int32_t kind = EP_TCP;
  int32_t state = EP_NONE;
  int32_t empty_reads = 0;
  int32_t rcvbuf_size = 0;
  int32_t received = 0;
  int32_t recv_capacity = 68;
  std::vector<uint8_t> recv_buf = std::vector<uint8_t>(68 + NET_HEADER);
  int32_t sent = 0;
  int32_t send_total = 0;
  int32_t counter = 0;
  int32_t send_capacity = 68;
  std::vector<uint8_t> send_buf = std::vector<uint8_t>(68 + NET_HEADER);
  // The other end's address (TCP: the accepted or connected peer).
  in_addr peer{};
  // A non-blocking connect still in progress.
  bool connecting = false;
  // When the end point entered its current waiting state (handshakes are
  // bounded so that a silent peer cannot hold a slot).
  time_t since = 0;
  // The peer this end point belongs to, -1 while its handshake runs.
  int nick = -1;
};

bool get_handle(Net_Endpoint* ep);
bool get_addr(sockaddr_in* address, const char* host, const char* service);
bool comm_set_blocking(Net_Endpoint* ep, bool blocking);
bool comm_init_recv(Net_Endpoint* ep, const char* host, const char* service, int backlog);
int comm_bind_local(Net_Endpoint* ep, int port);
// Starts connecting; true when connected or the connection is under way
// (ep->connecting).
bool comm_init_send(Net_Endpoint* ep, const char* host, const char* service);
// Completes a connection under way: 1 connected, 0 not yet, -1 failed.
int comm_connect_done(Net_Endpoint* ep);
bool comm_accept(Net_Endpoint* listener, int* handle, in_addr* from);
int comm_send(Net_Endpoint* ep, const uint8_t* bytes, int length);
int comm_recv(Net_Endpoint* ep, uint8_t* buffer, int length, int flags);
// Receives the rest of a message whose start the last receive read: that
// read took the socket out of the ready set, but what came with the start
// is there already, and waiting for the next select would take one
// message a pass. Never blocks: nothing there yet gives 0.
int comm_recv_rest(Net_Endpoint* ep, uint8_t* buffer, int length, int flags);
void comm_close(Net_Endpoint* ep);
int comm_wait_writable(Net_Endpoint* ep);
bool comm_select(bool wait);
// Polls one socket without waiting; when it can be read (or has closed) it
// counts as ready, as after comm_select. True then.
bool comm_poll_one(Net_Endpoint* ep);
void comm_grow_rcvbuf(Net_Endpoint* ep, int size);
void comm_set_extra_fds(int count, const int* descriptors);
void comm_set_bufsize(int size);
bool is_udp_service(const char* name);
// Watches a socket made elsewhere (an accepted one).
void comm_watch(int handle);
bool comm_is_ready(int handle);
// The next automatic UDP port (tests).
void comm_set_next_port(int port);
