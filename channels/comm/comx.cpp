/*
 * Gives a program one set-up call and a per-cycle send and read over the communication library.
 * ComxSetUp reads the network named by environment variables, retries until every peer is
 * connected, then builds each table row through ComxMakeChannel (create from file, register in the
 * default table, send a read or write control) and waits for consumers of the channels produced
 * here. ComxWriteAll runs the write hook, then sends and advances every registered channel this
 * process produces that has new data. ComxReadAll runs the read hook and advances consumed
 * channels only when a poll received something. The two hooks are file-level state shared by these
 * calls.
 */
#include "channels/comm/comx.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "channels/comm/chan_msg.h"
#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/ncom.h"
#include "channels/comm/net_config.h"

namespace {

// Null means no hook. ComxSetHooks replaces only with non-null arguments, so clearing a hook needs
// ComxSetWriteHook or ComxSetReadHook.
comx_hook write_hook = nullptr;
comx_hook read_hook = nullptr;

void sleep_ms(long ms) {
  // Splits milliseconds into seconds and nanoseconds: 1500 gives {1, 500000000}, 25 gives {0,
  // 25000000}.
  timespec t{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// A member's element by its indices, outermost first, as the library
// counts elements: -1 (with the library's message) when one is out of range.
int element_of(Comm_Chan* channel, Comm_Member* member, const int32_t* indices) {
  if (!member || !indices) return -1;
  int32_t innermost_first[CHAN_MAX_DIMS];
  // Callers give indices outermost first and chan_memb_offset takes them innermost first, so ndims
  // entries are reversed: {1, 2} becomes {2, 1}.
  for (int d = 0; d < member->ndims; ++d) innermost_first[d] = indices[member->ndims - 1 - d];
  return chan_memb_offset(channel, member, innermost_first);
}

int get_element(Comm_Chan* channel, const char* member, int element, int type, void* target) {
  // A negative element, including element_of's -1, moves nothing and returns 0.
  if (!channel || !member || element < 0) return 0;
  // The same first and last element moves exactly one element, so a success returns 1.
  return chan_memb_getbuf(channel, chan_get_member(channel, member), element, element, type, target, 1, 0);
}

int put_element(Comm_Chan* channel, const char* member, int element, int type, const void* source) {
  if (!channel || !member || element < 0) return 0;
  return chan_memb_putbuf(channel, chan_get_member(channel, member), element, element, type, source, 1,
                          CHAN_PUT_COMPLETE);
}

// Adapters so chan_tbl_for_each can apply the Comx calls to every registered channel.
// ComxSendChannel's result is dropped here.
void send_channel(Comm_Chan* channel) { ComxSendChannel(channel); }

void advance_if_read(Comm_Chan* channel) {
  // Producers advance in ComxSendChannel after sending, so here only channels read by this process
  // move on, and only when they hold new data.
  if (chan_has_new(channel) && !chan_is_producer(channel, ncom_my_nickname())) chan_advance(channel);
}

void wait_consumers(Comm_Chan* channel) { ComxWaitConsumers(channel); }

}  // namespace

bool ComxSetUp(char* process_name, size_t name_size, int* nickname, Comx_Chan_Row* table) {
  if (!process_name || name_size == 0) return false;
  comm_set_error_output(1, nullptr);
  const char* directory = getenv("KIVO_DATA");
  const char* network = getenv("KIVO_NETWORK");
  // An unset or empty KIVO_NETWORK falls back to "kx_network", and an unset KIVO_DATA gives an
  // empty directory.
  if (!network || !*network) network = "kx_network";
  if (!ncom_init(directory ? directory : "", network, process_name)) {
    // Error 4 is the only failure that goes on. The name the configuration now holds is copied
    // into process_name, cut to name_size by snprintf.
    if (comm_last_error() != 4) {
      fprintf(stderr, "ComxSetUp: Error initializing %s...\n", process_name);
      return false;
    }
    fprintf(stderr, "ComxSetUp: ProcName changed from %s to ", process_name);
    const char* own = nullptr;
    if (ncfg_get_my_procname(&own) && own) snprintf(process_name, name_size, "%s", own);
    fprintf(stderr, "%s...\n", process_name);
  }
  const int own_nickname = ncom_my_nickname();
  if (nickname) *nickname = own_nickname;
  if (!ncom_set_options(false, 7)) {
    fprintf(stderr, "ComxSetUp: Error setting blocking mode on %s...\n", process_name);
    return false;
  }
  while (!ncom_connect_all()) sleep_ms(25);
  if (!ComxMakeChannels(own_nickname, table)) return false;
  // Runs only after every row has its channel, and covers every channel of the default table.
  chan_tbl_for_each(nullptr, wait_consumers);
  return true;
}

bool ComxMakeChannels(int nickname, Comx_Chan_Row* table) {
  // A null table makes no channels and succeeds. The first failure stops the loop: earlier rows
  // keep their channels and the failing row's channel is null.
  for (Comx_Chan_Row* row = table; row && row->name; ++row) {
    row->channel = ComxMakeChannel(nickname, row);
    if (!row->channel) return false;
  }
  return true;
}

Comm_Chan* ComxMakeChannel(int nickname, Comx_Chan_Row* row) {
  if (!row || !row->name) return nullptr;
  Comm_Chan* channel =
      chan_create_from_file(row->directory ? row->directory : "", row->name, row->local_name ? row->local_name : "");
  if (!channel) {
    fprintf(stderr, "ComxMakeChannel: Error creating channel %s...\n", row->name);
    return nullptr;
  }
  if (!chan_tbl_register(nullptr, channel, 0)) {
    fprintf(stderr, "ComxMakeChannel: Error registering channel %s...\n", row->name);
    chan_free(channel);
    return nullptr;
  }
  // COMX_READ always reads. COMX_BY_DEFINITION writes only where this nickname is the channel's
  // producer.
  int operation = CHAN_BR;
  if (row->mode == COMX_WRITE || (row->mode == COMX_BY_DEFINITION && chan_is_producer(channel, nickname))) {
    operation = CHAN_BW;
  }
  ComxControl(channel, operation, nickname, 0);
  return channel;
}

void ComxWaitConsumers(Comm_Chan* channel) {
  if (!channel || !chan_is_producer(channel, ncom_my_nickname())) return;
  // Polls every 25 ms with no limit until the first consumer is counted.
  while (channel->consumer_count < 1) {
    ncom_poll();
    sleep_ms(25);
  }
}

bool ComxControl(Comm_Chan* channel, int operation, int nickname, int flags) {
  return ComxCheckResult(chan_send_control(channel, operation, nickname, flags));
}

bool ComxCheckResult(int result) {
  if (result == -1) return false;
  // -1 is failure and 1 asks for a flush. The flush is repeated, printing a dot each time, until
  // it no longer returns 1. Any other value is success.
  if (result == 1) {
    printf("Warning: calling ncom_flush()\n");
    do {
      printf(".");
      fflush(stdout);
    } while (ncom_flush() == 1);
    printf("\n");
  }
  return true;
}

int ComxSendChannel(Comm_Chan* channel) {
  // Returns 0 without sending unless this process produces the channel and it has new data.
  // Otherwise it returns 1 only when the advance after the send succeeds.
  if (!channel || !chan_is_producer(channel, ncom_my_nickname()) || !chan_has_new(channel)) return 0;
  if (!ComxCheckResult(chan_send_all(channel))) {
    fprintf(stderr, "ComxSendChannel: Error sending channel %s...\n", channel->name.c_str());
    return 0;
  }
  return chan_advance(channel) ? 1 : 0;
}

void ComxWriteAll() {
  if (write_hook) write_hook();
  chan_tbl_for_each(nullptr, send_channel);
}

bool ComxReadAll() {
  bool received = false;
  // Polls at most 20 times and stops at the first one that receives something.
  for (int i = 0; i < 20 && !received; ++i) received = ncom_poll();
  if (!received) return false;
  if (read_hook) read_hook();
  chan_tbl_for_each(nullptr, advance_if_read);
  return true;
}

void ComxSetHooks(comx_hook write, comx_hook read) {
  if (write) write_hook = write;
  if (read) read_hook = read;
}

comx_hook ComxSetWriteHook(comx_hook hook) {
  const comx_hook previous = write_hook;
  write_hook = hook;
  return previous;
}

comx_hook ComxSetReadHook(comx_hook hook) {
  const comx_hook previous = read_hook;
  read_hook = hook;
  return previous;
}

// The network is closed before the channel table is destroyed.
void ComxClose() {
  ncom_close();
  chan_tbl_destroy(nullptr);
}

int ComxGetBuf(Comm_Chan* channel, void* buffer) {
  if (!channel) return 0;
  return chan_getbuf(channel, buffer, channel->block_length, 0);
}

int ComxPutBuf(Comm_Chan* channel, const void* bytes) {
  if (!channel) return 0;
  return chan_putbuf(channel, bytes, channel->block_length, CHAN_PUT_COMPLETE);
}

int ComxGetMember(Comm_Chan* channel, const char* member, int type, void* target) {
  return get_element(channel, member, 0, type, target);
}

int ComxPutMember(Comm_Chan* channel, const char* member, int type, const void* source) {
  return put_element(channel, member, 0, type, source);
}

int ComxGetElement(Comm_Chan* channel, const char* member, const int32_t* indices, int type, void* target) {
  if (!channel || !member) return 0;
  return get_element(channel, member, element_of(channel, chan_get_member(channel, member), indices), type, target);
}

int ComxPutElement(Comm_Chan* channel, const char* member, const int32_t* indices, int type, const void* source) {
  if (!channel || !member) return 0;
  return put_element(channel, member, element_of(channel, chan_get_member(channel, member), indices), type, source);
}
