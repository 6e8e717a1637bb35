/*
 * Holds the process table as 25 rows indexed by nickname, with the cursor, the own row and the
 * test hooks as shared file state. ncfg_read_file empties the table, lets the definition parser
 * fill rows through ncfg_row and ncfg_add_count, then resolves each used row's host once; a failed
 * parse leaves the table empty. ncfg_set_procname then picks my_row by process name and machine
 * name, ncfg_rewind and ncfg_next_nickname walk the used rows, and ncfg_check_entry admits peers
 * only against rows read from the file.
 */
#include "channels/comm/net_config.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "channels/comm/comm_error.h"
#include "channels/comm/def_parse.h"
#include "support/osi/osi.h"

// Defined in ncfg_detail so that the inline ncfg_own_chosen and ncfg_own_nick in the header can
// read it.
Ncfg_Entry* ncfg_detail::my_row = nullptr;
using ncfg_detail::my_row;

namespace {

Ncfg_Entry rows[NCFG_MAX_PROCS];
int process_count = 0;
int cursor = 0;
std::string test_hostname;
bool test_hostname_set = false;
// When false, hosts that are neither localhost nor literal addresses keep no address, so
// ncfg_check_entry given a from address rejects their rows.
bool names_resolved = true;

// An empty name marks the row free; the name lookups and the cursor skip such rows.
void free_row(Ncfg_Entry& row) {
  row.process_name[0] = '\0';
  row.nickname = 255;
  row.host[0] = '\0';
  row.port_name[0] = '\0';
  row.address.s_addr = 0;
  row.address_known = false;
}

// Hosts are resolved once, when the file is read: the address a peer must
// connect from to be taken for the row.
void resolve_row(Ncfg_Entry& row) {
  row.address_known = false;
  if (strcmp(row.host, "localhost") == 0) {
    row.address.s_addr = htonl(INADDR_LOOPBACK);
    row.address_known = true;
    return;
  }
  if (inet_pton(AF_INET, row.host, &row.address) == 1) {
    row.address_known = true;
    return;
  }
  if (!names_resolved) return;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  addrinfo* found = nullptr;
  // Only the first IPv4 result is kept; a failed lookup leaves the address unknown.
  if (getaddrinfo(row.host, nullptr, &hints, &found) == 0 && found) {
    row.address = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    row.address_known = true;
  }
  if (found) freeaddrinfo(found);
}

bool machine_name(char* buffer, size_t length) {
  if (test_hostname_set) {
    snprintf(buffer, length, "%s", test_hostname.c_str());
    return true;
  }
  return osi_gethostname(buffer, length) == 0;
}

}  // namespace

void ncfg_reset() {
  for (Ncfg_Entry& row : rows) free_row(row);
  process_count = 0;
  my_row = nullptr;
  cursor = 0;
}

Ncfg_Entry* ncfg_row(int nickname) {
  return nickname >= 0 && nickname < NCFG_MAX_PROCS ? &rows[nickname] : nullptr;
}

bool ncfg_read_file(const char* directory, const char* file_name) {
  if (!file_name) {
    comm_error("ncfg_read_file", 1, "");
    return false;
  }
  std::string path = file_name;
  // A name without a slash is taken relative to the directory, "." when that is null: ("cfg",
  // "net.def") gives cfg/net.def, while a/net.def is used as given.
  if (!strchr(file_name, '/')) path = std::string(directory ? directory : ".") + "/" + file_name;
  ncfg_reset();
  if (!pars_read_file(PARS_NETWORK_FILE, path.c_str(), nullptr)) {
    ncfg_reset();
    return false;
  }
  for (Ncfg_Entry& row : rows) {
    if (row.process_name[0]) resolve_row(row);
  }
  return true;
}

int ncfg_add_count(int n) { return process_count += n; }
int ncfg_count() { return process_count; }

Ncfg_Entry* ncfg_find_by_name(const char* name) {
  if (!name) return nullptr;
  for (Ncfg_Entry& row : rows) {
    // When the file names a process twice, the first row with that name wins.
    if (row.process_name[0] && strcmp(row.process_name, name) == 0) return &row;
  }
  return nullptr;
}

bool ncfg_get_nickname(const char* process_name, uint8_t* nickname) {
  if (Ncfg_Entry* row = ncfg_find_by_name(process_name)) {
    *nickname = row->nickname;
    return true;
  }
  comm_clear_message();
  comm_error("ncfg_get_nickname", 3, process_name ? process_name : "");
  return false;
}

bool ncfg_get_nickname_by_host_port(const char* host, const char* port, uint8_t* nickname) {
  if (!host || !port) return false;
  for (Ncfg_Entry& row : rows) {
    if (row.process_name[0] && strcmp(row.host, host) == 0 && strcmp(row.port_name, port) == 0) {
      *nickname = row.nickname;
      return true;
    }
  }
  return false;
}

bool ncfg_get_my_nickname(uint8_t* nickname) {
  if (!my_row) {
    comm_error("ncfg_get_my_nickname", 5, nullptr);
    return false;
  }
  *nickname = my_row->nickname;
  return true;
}

bool ncfg_get_my_procname(const char** name) {
  if (!my_row) {
    comm_error("ncfg_get_my_procname", 5, nullptr);
    return false;
  }
  *name = my_row->process_name;
  return true;
}

bool ncfg_set_procname(const char* process_name) {
  char host[81];
  if (!machine_name(host, sizeof host)) {
    comm_error("ncfg_set_procname", 6, nullptr);
    return false;
  }
  if (Ncfg_Entry* row = ncfg_find_by_name(process_name)) {
    // A loopback address names this machine as "localhost" does.
    const bool here = strcmp(row->host, host) == 0 || strcmp(row->host, "localhost") == 0 ||
                      strncmp(row->host, "127.", 4) == 0;
    // A row on another host is still chosen and true returned; error 7 only reports the mismatch.
    if (!here) {
      comm_error("ncfg_set_procname", 7, row->host);
    }
    my_row = row;
    return true;
  }
  // The name is not in the file: when exactly one row lists this machine's name, that row becomes
  // the own one with error 4 and false, which ncom_init accepts; with none or several, error 3
  // follows and my_row stays as it was.
  Ncfg_Entry* only = nullptr;
  int on_host = 0;
  for (Ncfg_Entry& row : rows) {
    if (row.process_name[0] && strcmp(row.host, host) == 0) {
      ++on_host;
      only = &row;
    }
  }
  if (on_host == 1) {
    my_row = only;
    comm_error("ncfg_set_procname", 4, only->process_name);
    return false;
  }
  comm_error("ncfg_set_procname", 3, process_name ? process_name : "");
  return false;
}

const char* ncfg_name_by_nick(int nickname) {
  return nickname >= 0 && nickname < NCFG_MAX_PROCS ? rows[nickname].process_name : nullptr;
}
const char* ncfg_shown_name(int nickname) {
  const char* name = ncfg_name_by_nick(nickname);
  return name && *name ? name : "?";
}
const char* ncfg_host_by_nick(int nickname) {
  return nickname >= 0 && nickname < NCFG_MAX_PROCS ? rows[nickname].host : nullptr;
}
const char* ncfg_port_by_nick(int nickname) {
  return nickname >= 0 && nickname < NCFG_MAX_PROCS ? rows[nickname].port_name : "";
}

const Ncfg_Service* ncfg_service_by_nick(int nickname) {
  // One static object for all callers: each call overwrites it, and port_name points into the row.
  static Ncfg_Service service;
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS) return nullptr;
  service = {rows[nickname].port_name, "tcp"};
  return &service;
}

void ncfg_rewind() { cursor = 0; }

// Goes on from where the last call stopped, skipping free rows; past row 24 it returns false until
// ncfg_rewind.
bool ncfg_next_nickname(uint8_t* nickname) {
  while (cursor < NCFG_MAX_PROCS) {
    Ncfg_Entry& row = rows[cursor++];
    if (row.process_name[0]) {
      *nickname = row.nickname;
      return true;
    }
  }
  return false;
}

bool ncfg_check_entry(int nickname, const char* name, const char* host, const char* port,
                      const in_addr* from) {
  if (nickname < 0 || nickname >= NCFG_MAX_PROCS) {
    comm_error("ncfg_check_entry", 74, name ? name : "");
    return false;
  }
  Ncfg_Entry& row = rows[nickname];
  // Only processes of our own network file take part: a stranger cannot add
  // itself by announcing a free nickname.
  if (!row.process_name[0]) {
    comm_error("ncfg_check_entry", 74, name ? name : "");
    return false;
  }
  // Name and host must equal the row's exactly; with a from address the row's resolved address
  // must be known and equal, so a row for localhost admits a connection from 127.0.0.1.
  const bool same = name && host && strcmp(row.process_name, name) == 0 &&
                    strcmp(row.host, host) == 0 &&
                    (!from || (row.address_known && row.address.s_addr == from->s_addr));
  if (!same) {
    comm_error("ncfg_check_entry", 8, port ? port : "");
    return false;
  }
  return true;
}

void ncfg_set_hostname_for_tests(const char* name) {
  // Null goes back to the real machine name.
  test_hostname_set = name != nullptr;
  test_hostname = name ? name : "";
}

void ncfg_set_name_lookup_for_tests(bool on) { names_resolved = on; }
