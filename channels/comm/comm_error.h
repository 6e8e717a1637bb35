// The communication library's one error reporter: a numbered text table, the
// last code and message for callers that ask, and optional output.
#pragma once

#include <cstdint>

constexpr int COMM_ERROR_COUNT = 83;

using comm_error_hook_fn = void (*)(const char* message);

void comm_error(const char* reporter, int code, const char* argument);
void comm_set_error_output(int on, comm_error_hook_fn hook);
int32_t comm_last_error();
const char* comm_last_message();
void comm_clear_message();
// Puts back a code and message an earlier report left, saying nothing: a
// refusal remembered from then still tells the caller why.
void comm_restore_last(int32_t code, const char* message);
// The table text of a code; a code outside the table (a peer's report can
// carry any byte) gets a neutral text.
const char* comm_error_text(int code);

// While one lives, reports are caused by one peer's bytes: of each code but
// the connection notices (52, 53), the first about that peer is said and
// the rest are counted, the count said as one line once its second is over
// (comm_report_summaries), so that a peer repeating a fault cannot grow the
// log without bound. The last code and message change as for any report.
// The peer is a key of the caller's; name_of gives how lines name it and
// clock_ms the time, both asked only when a report comes.
class comm_peer_reports {
 public:
  comm_peer_reports(uint64_t peer, const char* (*name_of)(uint64_t peer), int64_t (*clock_ms)());
  ~comm_peer_reports();
  comm_peer_reports(const comm_peer_reports&) = delete;
  comm_peer_reports& operator=(const comm_peer_reports&) = delete;

  const uint64_t peer;
  const char* (*const name_of)(uint64_t peer);
  int64_t (*const clock_ms)();

 private:
  const comm_peer_reports* const outer_;
};
// A report of the caller's own that a peer's bytes cause, handed to say:
// within a comm_peer_reports it is summarised as the library's own are, by
// its count text and the peer, the count handed to say as
// "<count_text> (<n> more from <peer>)\n"; outside one it is always said.
// The count text is a literal: kinds are told apart by its address.
void comm_peer_say(const char* count_text, comm_error_hook_fn say, const char* line);
// Says the counts whose second is over at now_ms; called once a pass.
void comm_report_summaries(int64_t now_ms);
// Says every count still held and forgets what was said (the library closes).
void comm_end_peer_reports();
