// libFuzzer target: any bytes as a network file and as a channel file.
#include <cstdint>
#include <cstdio>

#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/def_parse.h"
#include "channels/comm/net_config.h"
#include "support/util/def_reader.h"
#include "support/util/fuzz_input.h"
#include "support/util/msg.h"

// Each run sets the hooks, test limits and a fixed host name without name lookups, so reports go
// to the fuzz printer and results do not depend on the machine.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  msg_error_hook = fuzz_print;
  comm_set_error_output(0, nullptr);
  me_set_limits_for_tests(4096, 65536);
  ncfg_set_hostname_for_tests("fuzzhost");
  ncfg_set_name_lookup_for_tests(false);
  // The same bytes are written once, then read first as a network file and then as a channel file.
  const std::string path = fuzz_write_file("input", data, size);
  if (ncfg_read_file(fuzz_temp_dir().c_str(), "input")) {
    ncfg_set_procname("p1");
    uint8_t nick = 0;
    // The walk calls ncfg_name_by_nick on every nickname the file produced, so lookups run over
    // each row that was parsed.
    ncfg_rewind();
    while (ncfg_next_nickname(&nick)) ncfg_name_by_nick(nick);
  }
  ncfg_reset();
  Comm_Chan* channel = chan_create("input");
  // Storage is used only when the file parsed and chan_storage_init succeeded, so the put, advance
  // and get calls work on a block that exists.
  if (pars_read_file(PARS_CHANNEL_FILE, path.c_str(), channel) && chan_storage_init(channel)) {
    uint8_t block[70000] = {};
    chan_putbuf(channel, block, channel->block_length, CHAN_PUT_COMPLETE);
    chan_advance(channel);
    chan_getbuf(channel, block, sizeof block, 1);
    for (Comm_Member* m = channel->first_member; m; m = m->next) {
      double value = 1;
      // Each member is written and read over its whole index range, from 0 to count - 1.
      chan_memb_putbuf(channel, m, 0, m->count - 1, 4, &value, 1, CHAN_PUT_COMPLETE);
      chan_memb_getbuf(channel, m, 0, m->count - 1, 4, &value, 1, 1);
    }
  }
  chan_free(channel);
  return 0;
}
