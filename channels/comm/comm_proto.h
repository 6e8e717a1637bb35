// Which end point carries each category of message, and the small ids that
// name channels on the wire: our own table and one list per peer.
#pragma once

#include <cstdint>

struct Comm_Chan;

enum : int { PROTO_CM = 0, PROTO_QC = 1, PROTO_FC = 2, PROTO_AR = 3, PROTO_AE = 4 };
enum : int { PROTO_TCP = 0, PROTO_UDP = 1, PROTO_EITHER = 2 };

// The end value of chan_id_lookup: past the table.
inline Comm_Chan* const CHAN_ID_END = reinterpret_cast<Comm_Chan*>(1);

void proto_parse(const char* text);
// KIVO_PROTO's text: "UDP" or "TCP" alone stand for "UDP ALL" and "TCP ALL".
void proto_parse_environment(const char* text);
// KIVO_MAX_MSG's text: the messages read in one pass, 50 when the text is
// missing, negative or past the range of an int; leading digits count.
int proto_message_limit(const char* text);
int proto_get(int category);
void proto_set(int cm, int fc, int qc, int ar, int ae);
void proto_reset();  // the defaults

int chan_id_get(Comm_Chan* channel);
void chan_id_free(int id);
Comm_Chan* chan_id_lookup(int id);
int chan_id_capacity();

void proto_id_register(int nickname, int id, Comm_Chan* channel);
int proto_id_find(int nickname, Comm_Chan* channel);
Comm_Chan* proto_id_lookup(int nickname, int id);
void proto_id_forget(Comm_Chan* channel);
void proto_id_drop(int nickname);
int proto_id_capacity(int nickname);
