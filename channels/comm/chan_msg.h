// Channels on the wire: control messages (BR, BW, ER, EW and the id
// request), data messages, the echoes that keep producers and consumers in
// step, the dispatch of every received message by type, and byte order.
#pragma once

#include <cstdint>

struct Comm_Chan;

// (sender's nickname, header, body, body length)
using cmsg_recv_fn = int (*)(int nickname, const uint8_t* header, uint8_t* body, int length);
// (nickname, body, length): converts the body's byte order in place.
using cmsg_swap_fn = void (*)(int nickname, uint8_t* body, int length);
// The placeholder conversion: the body needs none.
void cmsg_swap_none(int nickname, uint8_t* body, int length);

cmsg_recv_fn cmsg_set_recv_handler(int type, cmsg_recv_fn handler);
cmsg_swap_fn cmsg_set_swap_handler(int type, cmsg_swap_fn handler);
cmsg_swap_fn cmsg_get_swap_handler(int type);
void cmsg_set_chan_finders(Comm_Chan* (*session)(const char*),
                           Comm_Chan* (*local)(const char*, const char*));
// The handler every received message goes to (header then body).
int cmsg_handle(uint8_t* message, int length);

// Sends one message to a peer (2 when the library is not started or the peer
// has no connected end point of that kind, -1 when it cannot be prepared,
// else the send result as an unsigned byte), or to all peers (the lowest).
int cmsg_send_to(int nickname, int kind, int type, const uint8_t* bytes, int length);
int cmsg_send_all(int kind, int type, const uint8_t* bytes, int length);

int chan_send_control(Comm_Chan* channel, int operation, int nickname, int flags);
int chan_send_all(Comm_Chan* channel);
int chan_send(Comm_Chan* channel, int nickname);
void chan_echo_read(Comm_Chan* channel, int nickname);
void chan_echo_write(Comm_Chan* channel, int nickname);
void chan_echo_write_all(int nickname);

void cmsg_swap_send(uint8_t* header, uint8_t* body, int length);
bool cmsg_swap_recv(const uint8_t* header);
void cmsg_swap_chan_msg(int nickname, uint8_t* body, int length);
// Installs the dispatch tables and the network layer's conversion hook.
void cmsg_init();

// QUEUED blocks a peer may leave waiting in one channel; more are refused.
constexpr int CMSG_QUEUE_LIMIT = 100;
