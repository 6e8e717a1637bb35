// libFuzzer target: call, reply and event bodies as peers send them, through
// the byte-order conversion and the decoding by each number's layout, with
// recorders in place of the routines (a recorder reads every text to its end
// and every array to its count, and writes every output, as a routine may).
//
// An input is a run of messages, each a kind byte (bits 0-1: call, reply,
// event; bit 2: in the other byte order; bits 3-4: the sending peer), a
// length byte and that many body bytes (the last message takes the rest), so
// that gatherings over several calls are reached.
#include <cstdint>
#include <cstring>
#include <vector>

#include "actions/core/ar_table.h"
#include "actions/core/dispatch.h"
#include "channels/comm/actions_service.h"
#include "channels/comm/net_config.h"
#include "channels/comm/remote_ar.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

namespace {

volatile uint32_t sink_sum;

intptr_t record(const ar_row& row, ar_value* args, bool) {
  uint32_t sum = 0;
  for (int i = 0; i < ar_arg_count(row); ++i) {
    const ar_arg& a = row.args[i];
    ar_value& v = args[i];
    switch (a.type) {
      case ar_type::text:
        if (v.text) sum += static_cast<uint32_t>(strlen(v.text));
        break;
      case ar_type::i32_array:
      case ar_type::i16_array:
      case ar_type::f32_array:
      case ar_type::bytes: {
        const int32_t count = a.count_arg >= 0 ? args[a.count_arg].i : a.size;
        if (!v.data || count <= 0) break;
        const int64_t bytes = static_cast<int64_t>(count) * ar_element_size(a.type);
        const auto* p = static_cast<const uint8_t*>(v.data);
        for (int64_t k = 0; k < bytes; ++k) sum += p[k];
        break;
      }
      case ar_type::indices: {
        const auto* ind = static_cast<const ar_indices*>(v.data);
        if (ind && (ind->count < 0 || ind->count > AR_MAX_INDICES)) __builtin_trap();
        break;
      }
      case ar_type::out_text:
        if (v.out) memset(v.out, 'x', static_cast<size_t>(a.size));
        if (v.out) static_cast<char*>(v.out)[a.size - 1] = 0;
        break;
      case ar_type::out_i32:
      case ar_type::out_f32: *static_cast<int32_t*>(v.out) = 7; break;
      case ar_type::out_i16: *static_cast<int16_t*>(v.out) = 7; break;
      case ar_type::out_u8: *static_cast<uint8_t*>(v.out) = 7; break;
      case ar_type::out_f64: *static_cast<double*>(v.out) = 7; break;
      default: break;
    }
  }
  sink_sum = sum;
  return row.result == ar_result::text ? ar_text("text") : 1;
}

const kx_actions_service recorder = {KX_all_ar_rows, KX_all_ar_layouts, record};

void reply_sink(int, const uint8_t* reply) { sink_sum = reply[0]; }
void ignore_fatal(const char*, ...) {}

bool set_up() {
  msg_error_hook = fuzz_print;
  msg_trace_hook = fuzz_print;
  const char net[] = "alpha 1 0.0.0.0 TCP_1\npeer 2 0.0.0.0 TCP_2\nother 3 0.0.0.0 TCP_3\n";
  ncfg_set_hostname_for_tests("fuzzhost");
  fuzz_write_file("input", reinterpret_cast<const uint8_t*>(net), sizeof net - 1);
  if (!ncfg_read_file(fuzz_temp_dir().c_str(), "input")) abort();
  ncfg_set_procname("alpha");
  kx_actions = &recorder;
  KX_remote_set_reply_sink(reply_sink);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = set_up();
  (void)ready;
  msg_fatal_hook = ignore_fatal;
  KX_remote_reset_for_tests();
  size_t at = 0;
  while (at + 2 <= size) {
    const uint8_t kind = data[at];
    size_t n = data[at + 1] * 8u;
    at += 2;
    if (n == 0 || at + n > size) n = size - at;
    // Exactly the bytes received, so that reading past them shows.
    std::vector<uint8_t> body(data + at, data + at + n);
    at += n;
    const int peer = 2 + ((kind >> 3) & 1);
    const bool foreign = kind & 4;
    uint8_t* b = body.empty() ? nullptr : body.data();
    const int length = static_cast<int>(body.size());
    switch (kind & 3) {
      case 0:
      case 3:
        swap_ar_call_message(foreign ? peer : 1, b, length);
        KX_recv_ar_call(peer, nullptr, b, length);
        break;
      case 1:
        swap_ar_reply_message(foreign ? peer : 1, b, length);
        KX_recv_ar_reply(peer, nullptr, b, length);
        break;
      case 2:
        swap_event_message(foreign ? peer : 1, b, length);
        KX_recv_remote_event(peer, nullptr, b, length);
        break;
    }
  }
  return 0;
}
