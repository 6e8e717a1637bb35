/*
 * Holds two kinds of process-wide state: the transport each message category uses, and tables that
 * turn small integer ids into channels. The transports start from the defaults and change through
 * keyword text or `proto_set`, while `proto_reset` copies the defaults back. Our own ids come from
 * one shared table that grows in steps of 1280 slots, and each peer nickname has its own list of
 * the ids that peer announced. Lookups return null for a free entry; `chan_id_lookup` returns
 * `CHAN_ID_END` for an id past its table.
 */
#include "channels/comm/comm_proto.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "channels/comm/comm_error.h"
#include "channels/comm/net_config.h"

namespace {

// Indexed by the `PROTO_CM`..`PROTO_AE` values, so only FC (index 2) starts on UDP.
constexpr int protocol_defaults[5] = {PROTO_TCP, PROTO_TCP, PROTO_UDP, PROTO_TCP, PROTO_TCP};
int protocols[5] = {PROTO_TCP, PROTO_TCP, PROTO_UDP, PROTO_TCP, PROTO_TCP};

struct proto_keyword {
  const char* text;
  int value;
};
// Values 0 and 1 equal `PROTO_TCP` and `PROTO_UDP`, so they can be stored as transports directly;
// 2 to 6 name one category each and 7 names all of them.
constexpr proto_keyword keywords[] = {
    {"TCP", 0}, {"UDP", 1}, {"QC", 2}, {"FC", 3}, {"CM", 4}, {"AR", 5}, {"AE", 6}, {"ALL", 7},
};

constexpr int id_step = 1280;
// Our own channels by id; a free entry is null.
std::vector<Comm_Chan*> own_ids;
// The ids each peer announced.
std::vector<Comm_Chan*> peer_ids[NCFG_MAX_PROCS];

}  // namespace

void proto_reset() { memcpy(protocols, protocol_defaults, sizeof protocols); }

void proto_parse(const char* text) {
  if (!text) return;
  // A category named before any transport keyword gets TCP.
  int current = PROTO_TCP;
  const char* p = text;
  for (;;) {
    while (*p == ' ') ++p;
    if (!*p) return;
    const proto_keyword* found = nullptr;
    // Two characters choose the keyword; the scan moves on by its full
    // length, never past the end of the text.
    if (p[1]) {
      for (const proto_keyword& k : keywords) {
        if (k.text[0] == p[0] && k.text[1] == p[1]) {
          found = &k;
          break;
        }
      }
    }
    if (!found) {
      // Settings made by earlier keywords in the text stay in force.
      fputs(" Unknown keyword in KIVO_PROTO\n", stderr);
      return;
    }
    // Example: in "UDPQC" the scan matches "UD", moves 3 characters, then matches "QC", so FC… no
    // spaces are needed; with "TCPX" the lone "X" fails the two-character test and is reported as
    // unknown.
    const size_t available = strnlen(p, strlen(found->text));
    p += available;
    switch (found->value) {
      case 0:
      case 1: current = found->value; break;
      case 2: protocols[PROTO_QC] = current; break;
      case 3: protocols[PROTO_FC] = current; break;
      case 4: protocols[PROTO_CM] = current; break;
      case 5: protocols[PROTO_AR] = current; break;
      case 6: protocols[PROTO_AE] = current; break;
      default:
        for (int& v : protocols) v = current;
        break;
    }
  }
}

int proto_get(int category) {
  return category >= 0 && category < 5 ? protocols[category] : PROTO_TCP;
}

void proto_set(int cm, int fc, int qc, int ar, int ae) {
  auto set = [](int category, int value) {
    // `PROTO_EITHER` is accepted; a value outside 0..2, such as -1, leaves that category as it
    // was.
    if (value >= 0 && value <= 2) protocols[category] = value;
  };
  set(PROTO_CM, cm);
  set(PROTO_FC, fc);
  set(PROTO_QC, qc);
  set(PROTO_AR, ar);
  set(PROTO_AE, ae);
}

// A channel already in the table keeps its id; otherwise it takes the lowest free slot. When all
// 1280 slots are full it gets id 1280 and the table grows to 2560.
int chan_id_get(Comm_Chan* channel) {
  if (own_ids.empty()) own_ids.assign(id_step, nullptr);
  int free_id = -1;
  for (size_t i = 0; i < own_ids.size(); ++i) {
    if (channel && own_ids[i] == channel) return static_cast<int>(i);
    if (!own_ids[i] && free_id < 0) free_id = static_cast<int>(i);
  }
  if (!channel) {
    // A null channel is not stored; the caller still gets the id a new channel would take.
    comm_error("chan_id_get", 61, "internal error");
    return free_id >= 0 ? free_id : static_cast<int>(own_ids.size());
  }
  if (free_id < 0) {
    free_id = static_cast<int>(own_ids.size());
    own_ids.resize(own_ids.size() + id_step, nullptr);
  }
  own_ids[free_id] = channel;
  return free_id;
}

void chan_id_free(int id) {
  if (id >= 0 && static_cast<size_t>(id) < own_ids.size()) own_ids[id] = nullptr;
}

Comm_Chan* chan_id_lookup(int id) {
  // Returning `CHAN_ID_END` rather than null lets callers tell "past the table" from "free entry".
  if (id < 0 || static_cast<size_t>(id) >= own_ids.size()) return CHAN_ID_END;
  return own_ids[id];
}

int chan_id_capacity() { return static_cast<int>(own_ids.size()); }

void proto_id_register(int nickname, int id, Comm_Chan* channel) {
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS || id < 0 || id > 65535) return;
  std::vector<Comm_Chan*>& list = peer_ids[nickname];
  // Growing to id + 1280 leaves room for later ids; for example, id 2000 on an empty list gives a
  // size of 3280.
  if (static_cast<size_t>(id) >= list.size()) list.resize(static_cast<size_t>(id) + id_step, nullptr);
  list[id] = channel;
}

int proto_id_find(int nickname, Comm_Chan* channel) {
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS) return -1;
  const std::vector<Comm_Chan*>& list = peer_ids[nickname];
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == channel) return static_cast<int>(i);
  }
  return -1;
}

Comm_Chan* proto_id_lookup(int nickname, int id) {
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS || id < 0) return nullptr;
  const std::vector<Comm_Chan*>& list = peer_ids[nickname];
  return static_cast<size_t>(id) < list.size() ? list[id] : nullptr;
}

void proto_id_forget(Comm_Chan* channel) {
  for (std::vector<Comm_Chan*>& list : peer_ids) {
    for (Comm_Chan*& entry : list) {
      // Only the first match in each peer's list is cleared.
      if (entry == channel) {
        entry = nullptr;
        break;
      }
    }
  }
}

void proto_id_drop(int nickname) {
  // Swapping with an empty vector releases the storage, so `proto_id_capacity` then reports 0.
  if (nickname >= 0 && nickname < NCFG_MAX_PROCS) std::vector<Comm_Chan*>().swap(peer_ids[nickname]);
}

int proto_id_capacity(int nickname) {
  return nickname >= 0 && nickname < NCFG_MAX_PROCS ? static_cast<int>(peer_ids[nickname].size()) : 0;
}

void proto_parse_environment(const char* text) {
  if (!text) return;
  if (strcmp(text, "UDP") == 0) {
    proto_parse("UDP ALL");
  } else if (strcmp(text, "TCP") == 0) {
    proto_parse("TCP ALL");
  } else {
    proto_parse(text);
  }
}

int proto_message_limit(const char* text) {
  constexpr int fallback = 50;
  if (!text) return fallback;
  errno = 0;
  char* end = nullptr;
  const long value = strtol(text, &end, 10);
  if (end == text) return 0;  // no digits: none, as before
  // Text such as "12abc" gives 12, while an overflow or a negative number falls back to 50.
  if (errno == ERANGE || value < 0 || value > INT_MAX) return fallback;
  return static_cast<int>(value);
}
