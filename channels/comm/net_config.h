// The process table: every process of a prototype network by name, one-byte
// nickname (the row index), host and listening port name, read from the
// network file; the own process chosen in it; peers admitted against it.
#pragma once

#include <netinet/in.h>

#include <cstdint>

constexpr int NCFG_MAX_PROCS = 25;

struct Ncfg_Entry {
  char process_name[256];  // empty: a free row
  uint8_t nickname;        // the row index once used, 255 when free
  char host[256];
  char port_name[256];
  // The host's IPv4 address, resolved when the file was read; a peer claiming
  // this row must come from it ("localhost": loopback).
  in_addr address;
  bool address_known;
};

void ncfg_reset();
bool ncfg_read_file(const char* directory, const char* file_name);
int ncfg_add_count(int n);
int ncfg_count();
bool ncfg_get_nickname(const char* process_name, uint8_t* nickname);
Ncfg_Entry* ncfg_find_by_name(const char* name);
bool ncfg_get_nickname_by_host_port(const char* host, const char* port, uint8_t* nickname);
bool ncfg_get_my_nickname(uint8_t* nickname);
bool ncfg_get_my_procname(const char** name);
bool ncfg_set_procname(const char* process_name);
const char* ncfg_name_by_nick(int nickname);
// The name messages give a peer: "?" for a nickname the table has no name for.
const char* ncfg_shown_name(int nickname);
const char* ncfg_host_by_nick(int nickname);
const char* ncfg_port_by_nick(int nickname);
struct Ncfg_Service {
  const char* port_name;
  const char* protocol;
};
const Ncfg_Service* ncfg_service_by_nick(int nickname);
void ncfg_rewind();
bool ncfg_next_nickname(uint8_t* nickname);
// Admits a peer that announced itself on a connection from `from` (null: no
// address to check). Only rows of the network file are admitted.
bool ncfg_check_entry(int nickname, const char* name, const char* host, const char* port,
                      const in_addr* from = nullptr);

// For the definition reader: the row of a nickname (null above 24).
Ncfg_Entry* ncfg_row(int nickname);
// For tests: the machine name used when choosing the own process (null: the
// real one).
void ncfg_set_hostname_for_tests(const char* name);
namespace ncfg_detail {
extern Ncfg_Entry* my_row;  // the own process's row, null until chosen
}
// Whether the own process was chosen (the library is started); no report.
// Inline, as every message asks it.
inline bool ncfg_own_chosen() { return ncfg_detail::my_row != nullptr; }
// The own nickname, 255 before it is chosen; no report.
inline int ncfg_own_nick() { return ncfg_detail::my_row ? ncfg_detail::my_row->nickname : 255; }
// Fuzzing: host names other than addresses and "localhost" stay unresolved
// (no name service is asked).
void ncfg_set_name_lookup_for_tests(bool on);
