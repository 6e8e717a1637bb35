#include "channels/comm/comm_error.h"

#include <cstdio>
#include <string>

#include "platform/os/repeat_reports.h"
#include "support/util/text_util.h"

namespace {

constexpr const char* error_texts[COMM_ERROR_COUNT] = {
    "No error",
    "Unable to open network file",
    "Syntax error in network file",
    "Process name not found",
    "Process name changed",
    "My name not initialized",
    "Unable to get local host name",
    "Process should run on other host",
    "Duplicate nickname encountered",
    "Unable to open socket",
    "Unable to close socket",
    "Unable to set socket blocking status",
    "Unable to get socket status",
    "Unable to get local host name",
    "Unable to find service/protocol",
    "Error on accept",
    "Error on send",
    "Error on recv",
    "Group accessed before select call",
    "Error on select",
    "",
    "Data read while reception incomplete",
    "",
    "Buffer length not channel length",
    "Channel has no data block",
    "No room for member data",
    "Channel scope specification error",
    "Channel type specification error",
    "Channel member specification error",
    "Duplicate channel member name ",
    "Unable to open file",
    "Channel members are misaligned",
    "Consumer process has no connection",
    "Channel member not found",
    "Bad channel member type name",
    "Bad range for member element",
    "",
    "End read for non-existent process",
    "End write for non-existent process",
    "Bad channel control operation",
    "Error on bind",
    "Error on listen",
    "Error on connect",
    "Channel-finding function not initialized",
    "Unable to send connection message",
    "Unable to receive connection message",
    "Unable to interpret message - unknown type",
    "Unable to swap message - unknown type",
    "Unable to set SO_LINGER socket option",
    "Unable to set SO_USELOOPBACK socket option",
    "Unable to set SO_REUSEADDR socket option",
    "Unable to set SO_SNDTIMEO socket option",
    "Communication established with process",
    "Process disconnected",
    "Unable to shutdown socket",
    "Channel not a QUEUED channel",
    "Channel not a FAST channel",
    "Connection buffer full, cannot write to process",
    "Bad channel reference type",
    "Channel Write Conflict",
    "Bad argument value",
    "",
    "Internal Error",
    "Insufficient shared memory available",
    "Cannot register channel",
    "Local Channel Table missing",
    "Duplicate channel name encountered",
    "Cannot find channel",
    "Cannot resolve process name to a nick name",
    "Channel member dimension specification error",
    "Channel Protocol Specification not implemented",
    "Syntax Error Location",
    "Channel member index Error",
    "Channel member offset exceeds member size",
    "Invalid nickname encountered",
    "Name too long",
    "Protocol not supported",
    "Message Type not supported",
    "Function not implemented",
    "",
    "Connection not working",
    "Not my nickname",
    "Bad Revision ",
};

int32_t last_code = 0;
char last_message[1024] = "";
bool output_on = false;
comm_error_hook_fn output_hook = nullptr;

const comm_peer_reports* peer_reports = nullptr;

// A kind of report about one peer; the name is how its count names the peer.
// A caller's own kind has no code but its count text, and its own output.
struct peer_kind {
  int code;
  uint64_t peer;
  std::string name;
  const char* own_text = nullptr;
  comm_error_hook_fn own_say = nullptr;
  bool operator==(const peer_kind& other) const {
    return code == other.code && peer == other.peer && own_text == other.own_text;
  }
};
constexpr int64_t summary_ms = 1000;
os_repeat_reports<peer_kind> said(summary_ms);
// Beyond this many, new peers share one entry per code: a client that
// keeps changing its address cannot grow the table or the log.
constexpr size_t peers_kept = 64;
constexpr uint64_t other_peers = ~uint64_t{0};

// The report's text as the code table and the escaped argument make it.
void format_report(char (&text)[260], int code, const char* argument) {
  if (argument) {
    // Arguments carry names and lines from peers and files: escaped, so that
    // none can drive the terminal or forge a line of the console.
    snprintf(text, sizeof text, "%s (%s)", comm_error_text(code), str_escape_controls(argument).c_str());
  } else {
    snprintf(text, sizeof text, "%s", comm_error_text(code));
  }
}

void write_out(const char* message) {
  if (output_hook) {
    output_hook(message);
  } else {
    fprintf(stderr, "%s\n", message);
  }
}

void say_count(const peer_kind& kind, long count) {
  char argument[300];
  snprintf(argument, sizeof argument, "%ld more from %s", count, kind.name.c_str());
  if (kind.own_text) {
    char message[400];
    snprintf(message, sizeof message, "%s (%s)\n", kind.own_text, argument);
    kind.own_say(message);
    return;
  }
  if (!output_on) return;  // said or not, a count covers its period only
  char text[260];
  format_report(text, kind.code, argument);
  char message[264];
  snprintf(message, sizeof message, "%s\n", text);
  write_out(message);
}

// Whether a report of the kind about the current peer is said, or only
// counted.
bool first_of_its_kind(peer_kind kind) {
  const int64_t now = peer_reports->clock_ms();
  comm_report_summaries(now);
  kind.peer = peer_reports->peer;
  if (said.kinds() >= peers_kept && !said.holds(kind)) kind.peer = other_peers;
  kind.name = kind.peer == other_peers ? "other peers" : peer_reports->name_of(kind.peer);
  return said.first(kind, now);
}

}  // namespace

comm_peer_reports::comm_peer_reports(uint64_t peer_key, const char* (*name)(uint64_t), int64_t (*clock)())
    : peer(peer_key), name_of(name), clock_ms(clock), outer_(peer_reports) {
  peer_reports = this;
}

comm_peer_reports::~comm_peer_reports() { peer_reports = outer_; }

void comm_report_summaries(int64_t now_ms) { said.due(now_ms, false, say_count); }

void comm_end_peer_reports() {
  said.due(0, true, say_count);
  said.clear();
}

const char* comm_error_text(int code) {
  if (code < 0 || code >= COMM_ERROR_COUNT) return "Unknown error";
  return error_texts[code];
}

void comm_error(const char* reporter, int code, const char* argument) {
  (void)reporter;
  last_code = code;
  // The report is held in 260 bytes: longer texts keep their first 259
  // characters.
  char text[260];
  format_report(text, code, argument);
  snprintf(last_message, sizeof last_message, "%s\n", text);
  if (!output_on) return;
  if (peer_reports && code != 52 && code != 53 && !first_of_its_kind({code, 0, {}})) return;
  write_out(last_message);
}

void comm_peer_say(const char* count_text, comm_error_hook_fn say, const char* line) {
  if (peer_reports && !first_of_its_kind({-1, 0, {}, count_text, say})) return;
  say(line);
}

void comm_set_error_output(int on, comm_error_hook_fn hook) {
  output_on = on != 0;
  output_hook = hook;
}

int32_t comm_last_error() { return last_code; }
const char* comm_last_message() { return last_message; }
void comm_clear_message() { last_message[0] = '\0'; }

void comm_restore_last(int32_t code, const char* message) {
  last_code = code;
  snprintf(last_message, sizeof last_message, "%s", message ? message : "");
}
