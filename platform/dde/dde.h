// Local data exchange between programs of one user on one machine: a
// program registers a service under its name; others connect to a topic of
// it and request items, poke data into them and start advise loops that the
// service serves whenever it posts a change. Our own small protocol:
//
// Each service listens on a Unix-domain stream socket named after it in a
// directory of the user's own ($XDG_RUNTIME_DIR/kivo-dde, else
// /tmp/kivo-dde-<uid>; made 0700 and refused when another user owns it or
// others may enter it). One connection is one conversation. Both ends check
// that the peer runs as the same user (SO_PEERCRED).
//
// Frames, both ways: a 4-byte big-endian length of what follows, a 1-byte
// kind, a 4-byte big-endian transaction id (0: no answer wanted), then up to
// three fields, each a 4-byte big-endian length and its bytes. Kinds and
// fields:
//   CONNECT (topic)          -> ANSWER (status)
//   REQUEST (item)           -> ANSWER (status, data)
//   POKE (item, data)        -> ANSWER (status) unless the id is 0
//   ADVSTART, ADVSTOP (item) -> ANSWER (status)
//   ADVDATA (item, data)        from the service, no answer
//   DISCONNECT ()               either way, no answer
// status is one byte: 1 done, 0 refused. Topics and items hold at most
// DDE_MAX_NAME bytes, data at most DDE_MAX_DATA; a frame that breaks these
// bounds or the format ends its conversation.
//
// Everything runs on the caller's thread and no socket ever makes it wait
// on the other program: what a conversation sends is queued and written as
// the socket takes it, and a conversation whose queue the other program
// leaves unread past DDE_MAX_QUEUED is ended. dde_serve answers what has
// arrived, and a client waiting for an answer keeps serving every instance
// of the process meanwhile, so that two programs asking each other at the
// same time both get their answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct dde_instance;
struct dde_conv;

enum dde_transaction : int32_t {
  DDE_XTYP_CONNECT = 1,
  DDE_XTYP_REQUEST,
  DDE_XTYP_POKE,
  DDE_XTYP_ADVSTART,
  DDE_XTYP_ADVREQ,
  DDE_XTYP_ADVSTOP,
  DDE_XTYP_ADVDATA,
  DDE_XTYP_DISCONNECT,
  DDE_XTYP_EXECUTE,
};

// The only format: text.
constexpr int32_t DDE_CF_TEXT = 1;
// A poke's answer when it was taken.
constexpr intptr_t DDE_FACK = 0x8000;
// A transaction's time-out that sends and does not wait.
constexpr uint32_t DDE_TIMEOUT_ASYNC = 0xFFFFFFFFu;

constexpr size_t DDE_MAX_NAME = 255;
constexpr size_t DDE_MAX_DATA = 65536;
// Conversations one service holds at once; a client past it is refused at
// once (its connection ends) and the service says so once, not per client.
constexpr size_t DDE_MAX_CONVERSATIONS = 256;
// Bytes a conversation may hold unsent: four frames of the largest data
// beside what the socket itself buffers.
constexpr size_t DDE_MAX_QUEUED = 256 * 1024;
// Advise loops one conversation may hold; an ADVSTART past it is refused.
constexpr size_t DDE_MAX_ADVISE_LOOPS = 256;

// What a request or an advise request answers: the callback fills it.
struct dde_reply {
  std::vector<uint8_t> bytes;
  bool given = false;
};
void dde_reply_set(dde_reply* reply, const void* bytes, size_t size);

// The service's callback, for every transaction it receives (and, on the
// client side, for ADVDATA and DISCONNECT). topic is the conversation's;
// item, data and size the transaction's. Answers: CONNECT, ADVSTART, ADVSTOP
// non-zero to accept; POKE and ADVDATA DDE_FACK when taken; REQUEST and
// ADVREQ non-zero with the reply filled. An ADVSTART of an item the
// conversation advises already is answered as started without a call, so
// the callback sees each loop once. A conversation's DISCONNECT reaches the
// callback only while the layer serves (dde_serve, or a client waiting for
// its answer), never from inside a post.
using dde_callback = intptr_t (*)(int32_t type, int32_t format, dde_conv* conversation, const char* topic,
                                  const char* item, const uint8_t* data, size_t size, dde_reply* reply);

enum dde_error : int32_t {
  DDE_OK = 0,
  DDE_ERR_DIRECTORY = 0x4001,  // the per-user directory is missing, foreign or open to others
  DDE_ERR_NAME = 0x4002,       // a service name the layer does not take
  DDE_ERR_IN_USE = 0x4003,     // a live service has the name
  DDE_ERR_SOCKET = 0x4004,
  DDE_ERR_NO_SERVICE = 0x4005,
  DDE_ERR_REFUSED = 0x4006,
  DDE_ERR_TIMEOUT = 0x4007,
  DDE_ERR_PEER = 0x4008,  // another user, or a broken frame
  DDE_ERR_TOO_LONG = 0x4009,
};
// The reason of the last failure of this thread's calls.
int32_t dde_last_error();

// Where the layer says what another program did wrong (a broken frame, a
// program of another user, too many conversations, output it left unread):
// the program's error printing, which lies above this layer; nothing is said
// while none is installed. A line that repeats is said once, then its
// repeats are counted and said as one line at most once a second.
struct kx_dde_reports_service {
  void (*report)(const char* text);
};
extern const kx_dde_reports_service* kx_dde_reports;

dde_instance* dde_initialize(dde_callback callback);
// Ends every conversation and the service.
void dde_uninitialize(dde_instance* instance);

// The service name: letters, digits, '_', '-', '.'; a stale socket of that
// name (its program gone) is replaced.
bool dde_name_service(dde_instance* instance, const char* name);
// The directory services are found in, made when missing; null when it
// cannot be used.
const char* dde_directory();

// A conversation on the topic with the named service; null when there is
// no such service or it refuses the topic (within 1000 ms).
dde_conv* dde_connect(dde_instance* instance, const char* service, const char* topic);
// Ends the conversation (either side) and frees it.
void dde_disconnect(dde_conv* conversation);
const char* dde_conv_topic(const dde_conv* conversation);

// A client transaction: DDE_XTYP_REQUEST (result filled), DDE_XTYP_POKE,
// DDE_XTYP_ADVSTART or DDE_XTYP_ADVSTOP. With DDE_TIMEOUT_ASYNC the
// transaction is sent and true returned at once. False when refused, timed
// out or the conversation is gone.
bool dde_client_transaction(dde_conv* conversation, int32_t type, const char* item, const void* data, size_t size,
                            uint32_t timeout_ms, std::vector<uint8_t>* result);

// For every conversation of the service on the topic with an advise loop on
// the item: asks the callback (ADVREQ) and sends what it answers.
bool dde_post_advise(dde_instance* instance, const char* topic, const char* item);
// The same for one conversation of a service: false when it has no advise
// loop on the item.
bool dde_post_advise_to(dde_conv* conversation, const char* item);

// Accepts, reads and answers what has arrived for every instance of the
// process; never waits.
void dde_serve(dde_instance* instance);
