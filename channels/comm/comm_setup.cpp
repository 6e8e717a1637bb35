/*
 * Joins the runtime's channel records to the communication library and to the shared channel
 * segment. KX_def_chan_path fills search_path, KX_comm_init starts the network from the files
 * under KIVO_DATA, and KX_shmem_init attaches the segment; the flags comm_initialised and
 * shmem_initialised, set only on success, gate most other entry points. KX_chan_register finds or
 * makes a library channel from its .CHA file and checks its size. Each pass, KX_comm_receive polls
 * the network and then copies new blocks into runtime channels, and KX_comm_send_all puts and
 * sends changed ones. The close functions detach FAST runtime channels from library or segment
 * memory before that memory goes, and comm_install publishes the tables below through kx_comm.
 */
#include "channels/comm/comm_setup.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "channels/comm/chan_msg.h"
#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/comm_proto.h"
#include "channels/comm/ncom.h"
#include "channels/comm/remote_ar.h"
#include "channels/comm/net_config.h"
#include "channels/comm/net_layer.h"
#include "channels/comm/shm_attach.h"
#include "channels/comm/shm_catalogue.h"
#include "channels/dde/dde_link.h"
#include "channels/table/chan_setup.h"
#include "channels/table/channel.h"
#include "display/frames/frames.h"
#include "display/frames/window_crts.h"
#include "display/model/lookup.h"
#include "kernel/main/options.h"
#include "display/model/class_record.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "display/update/update_state.h"
#include "kernel/events/events.h"
#include "kernel/main/kernel_services.h"
#include "kernel/main/runtime_flags.h"
#include "platform/os/time_base.h"
#include "support/util/env_expand.h"
#include "support/util/mem.h"
#include "support/util/msg.h"
#include "support/sim_util/shmem.h"

namespace {

// Directories in the order accepted; KX_find_chan_file hands out c_str() of these strings, so its
// result lives in this vector.
std::vector<std::string> search_path;
int comm_initialised = 0;
int shmem_initialised = 0;
// Armed when a writer is added; the next send of a channel with no consumers then waits 500 ms and
// polls once, and each send-all pass disarms it.
bool first_send_wait = false;
void (*wait_hook)(int* count, int* descriptors) = nullptr;
// Set at init only when a wait hook exists and KX_options.block is on; the first poll of each
// receive pass may then wait, and the later ones do not.
bool blocking = false;
bool not_initialised_reported = false;
// Most messages polled per receive pass; KX_comm_init replaces it from KIVO_MAX_MSG through
// proto_message_limit.
int message_limit = 50;
// Channels whose failed send was reported; reported again only after a send
// that worked, so an absent consumer does not print at every write.
std::unordered_set<Chan_Record*> send_failed;

// Lets a channel of a driver-plug object register before either the network or shared memory has
// started.
bool feeds_driver(gnode* object) { return KX_class_has(object, KX_CLASS_DRIVER_PLUGS); }

// True once communications are started; before that, a receive or send says
// so the first time only, as every pass would call it.
bool initialised_or_reported() {
  if (comm_initialised) return true;
  if (!not_initialised_reported) {
    not_initialised_reported = true;
    KX_MSG_ERROR(10, 17, "ERROR: Communications are not initialized...\n");
  }
  return false;
}

const char* comm_name(const Chan_Record* channel) {
  return channel->comm_name ? channel->comm_name : channel->name;
}

// Order of choice: the channel's own directory, then KIVO_DATA, then the current directory.
const char* definition_directory(const Chan_Record* channel) {
  if (channel->definition_directory) return channel->definition_directory;
  const char* data = getenv("KIVO_DATA");
  return data ? data : ".";
}

Comm_Chan* handle_of(const Chan_Record* channel) {
  return static_cast<Comm_Chan*>(channel->comm_handle);
}

// Sends a control operation tagged with this node's nickname; does nothing if the channel has no
// library handle or no own node is chosen, so own's start value of 255 is never sent.
void control(Chan_Record* channel, int operation) {
  Comm_Chan* handle = handle_of(channel);
  if (!handle) return;
  uint8_t own = 255;
  if (!ncfg_own_chosen() || !ncfg_get_my_nickname(&own)) return;
  chan_send_control(handle, operation, own, 0);
}

constexpr Comm_Table full_table = {
    .def_chan_path = KX_def_chan_path,
    .comm_init = KX_comm_init,
    .shmem_init = KX_shmem_init,
    .chan_register = KX_chan_register,
    .comm_receive = KX_comm_receive,
    .comm_send_all = KX_comm_send_all,
    .comm_close = KX_comm_close,
    .shmem_close = KX_shmem_close,
    .chan_add_reader = KX_chan_add_reader,
    .chan_add_writer = KX_chan_add_writer,
    .chan_remove_reader = KX_chan_remove_reader,
    .chan_remove_writer = KX_chan_remove_writer,
    .chan_unregister = KX_chan_unregister,
    .set_comm_wait_hook = KX_set_comm_wait_hook,
};

// Shared memory alone: its start and end slots come with the segment.
constexpr Comm_Table shmem_table = {
    .def_chan_path = KX_def_chan_path,
    .comm_init = nullptr,
    .shmem_init = KX_shmem_init,
    .chan_register = KX_chan_register,
    .comm_receive = nullptr,
    .comm_send_all = nullptr,
    .comm_close = nullptr,
    .shmem_close = KX_shmem_close,
    .chan_add_reader = nullptr,
    .chan_add_writer = nullptr,
    .chan_remove_reader = nullptr,
    .chan_remove_writer = nullptr,
    .chan_unregister = KX_chan_unregister,
    .set_comm_wait_hook = nullptr,
};

// Published through kx_comm by comm_install; the runtime picks the full or the shared-memory-only
// table from here.
kx_comm_service comm_service = {
    .full_comm_table = &full_table,
    .shmem_comm_table = &shmem_table,
    .remote_ar_table = &KX_remote_table,
};

}  // namespace

void comm_install() {
  // A remote table installed before this call is kept in place of KX_remote_table.
  if (kx_comm && kx_comm->remote_ar_table) comm_service.remote_ar_table = kx_comm->remote_ar_table;
  kx_comm = &comm_service;
}

// The file size f agrees when equal, or when g is a multiple of 2, 4 or 8 and f rounded up to that
// unit gives g's count. Example: f=9, g=12 gives (9+3)/4 = 3 = 12/4, so they agree; f=8, g=12
// fails all three checks. Any value of the variable, even empty, waives the rule.
bool KX_chan_sizes_agree(int f, int g) {
  if (f == g) return true;
  if (g % 2 == 0 && (f + 1) / 2 == g / 2) return true;
  if (g % 4 == 0 && (f + 3) / 4 == g / 4) return true;
  if (g % 8 == 0 && (f + 7) / 8 == g / 8) return true;
  return getenv("DONT_CARE_YRT_CHAN_SIZE") != nullptr;
}

void KX_def_chan_path(const char* text) {
  if (!text) return;
  char* undefined = nullptr;
  const char* expanded = kx_expand_env_vars(text, &undefined);
  // Without a named undefined variable a failed expansion returns silently.
  if (!expanded) {
    if (undefined) {
      KX_MSG_ERROR(10, 1, "Error(KX_def_chan_path): Could not expand environment variable %s in %s\n",
                   undefined, text);
      KX_MSG_ERROR(10, 4, "This definition was not registered.\n\n");
    }
    return;
  }
  // Paths have no drive letters here: every colon separates two entries,
  // as in any path list of this system.
  const std::string list = expanded;
  bool failed = false;
  size_t start = 0;
  // "<=" lets the text after the last separator be taken: for "a:b", "a" ends at 1, start becomes
  // 2, "b" runs to the end (3), and start 4 ends the loop. A trailing separator yields an empty
  // entry, which is skipped.
  while (start <= list.size()) {
    size_t end = list.find_first_of(",;: \t", start);
    if (end == std::string::npos) end = list.size();
    const std::string dir = list.substr(start, end - start);
    start = end + 1;
    if (dir.empty()) continue;
    if (!failed) {
      if (access(dir.c_str(), F_OK) != 0) {
        KX_MSG_ERROR(10, 2, "Error(KX_def_chan_path): Path \"%s\" does not exist.\n", dir.c_str());
        failed = true;
      } else if (access(dir.c_str(), R_OK) != 0) {
        KX_MSG_ERROR(10, 3, "Error(KX_def_chan_path): Path \"%s\" cannot be accessed for reading.\n",
                     dir.c_str());
        failed = true;
      }
    }
    if (failed) {
      KX_MSG_ERROR(10, 4, "This definition was not registered.\n\n");
    } else {
      search_path.push_back(dir);
    }
  }
}

// Returns the directory, not the file path: the first search-path entry where dir/name.CHA is
// readable.
const char* KX_find_chan_file(const char* name) {
  if (!name) return nullptr;
  for (const std::string& dir : search_path) {
    const std::string path = dir + "/" + name + ".CHA";
    if (access(path.c_str(), R_OK) == 0) return dir.c_str();
  }
  return nullptr;
}

void KX_comm_error_printer(const char* message) {
  if (msg_trace_hook) msg_trace_hook("%s", message);
}

int KX_comm_initialised() { return comm_initialised; }

// The order matters: the message limit and hooks come first, KIVO_DATA is required, and the
// network file defaults to kx_network. ncom is set up only once per process; a failed ncom_init is
// tolerated when comm_last_error reports 4.
int KX_comm_init(const char* process_name) {
  comm_winsock_startup();
  message_limit = proto_message_limit(getenv("KIVO_MAX_MSG"));
  if (!KX_get_frame_file_mode()) {
    comm_set_error_output(1, KX_comm_error_printer);
    netl_set_connection_hook(KX_comm_level_change);
  }
  const char* data = getenv("KIVO_DATA");
  if (!data) {
    KX_MSG_ERROR(10, 5, "ERROR(KX_comm_init): KIVO_DATA not defined in environment.\n");
    return 0;
  }
  const char* network = getenv("KIVO_NETWORK");
  if (!network) network = "kx_network";
  if (!ncom_is_initialised()) {
    if (!ncom_init(data, network, process_name) && comm_last_error() != 4) {
      KX_MSG_ERROR(10, 6, "ERROR(KX_comm_init):Error processing network file\n");
      return 0;
    }
    if (!ncom_set_options(false, 7)) {
      KX_MSG_ERROR(10, 7, "ERROR(KX_comm_init):Error setting blocking mode\n");
      return 0;
    }
    if (wait_hook && KX_options.block) {
      blocking = true;
      int count = 0;
      int descriptors[10] = {};
      wait_hook(&count, descriptors);
      // Extra descriptors are clamped to 10, the size of the array passed to the hook.
      if (count > 0) comm_set_extra_fds(count > 10 ? 10 : count, descriptors);
    }
  }
  // After one retry 500 ms later, start-up goes on whatever the second attempt returns.
  if (!ncom_connect_all()) {
    KX_wait_msecs(500);
    ncom_connect_all();
  }
  // Channels the application does not define come from their files.
  KX_set_chan_loader(KX_comm_chan_loader);
  // Set last, so after any failed step receive and send stay no-ops.
  comm_initialised = 1;
  return 1;
}

// Window prefix plus relative name, in a static buffer that each call overwrites and that is cut
// at 259 characters; a null frame gives the empty name used by session channels.
const char* KX_chan_local_name(gnode* frame) {
  static char buffer[260];
  buffer[0] = '\0';
  if (!frame) return buffer;
  const char* prefix = KX_get_window_prefix(frame);
  const char* dotted = KX_get_relative_name(static_cast<gobject*>(frame));
  snprintf(buffer, sizeof buffer, "%s%s", prefix ? prefix : "", dotted ? dotted : "");
  return buffer;
}

void* KX_chan_register(Chan_Record* channel, gnode* frame, gnode* object) {
  if (!channel || !channel->name) return nullptr;
  // "Stimulation" is never handed to the library.
  if (!comm_initialised && !shmem_initialised && !feeds_driver(object)) return nullptr;
  if (strcmp(channel->name, "Stimulation") == 0) return nullptr;
  const char* name = comm_name(channel);
  std::string directory;
  if (!search_path.empty()) {
    if (const char* found = KX_find_chan_file(name)) {
      directory = found;
    } else {
      KX_MSG_ERROR(10, 9, "Error(KX_chan_register): Channel \"%s.CHA\" not found in KX_def_chan_paths() directories\n",
                   name);
      KX_MSG_ERROR(10, 10, "                         Using hard-coded definition (\"%s/%s.CHA\")\n",
                   definition_directory(channel), name);
      directory = definition_directory(channel);
    }
  } else {
    directory = definition_directory(channel);
  }
  const std::string local_name = KX_chan_local_name(channel->local ? frame : nullptr);
  // A LOCAL channel is keyed by name and local name, a session channel by name alone; an existing
  // library channel is reused rather than made again from its file.
  Comm_Chan* handle = channel->local ? chan_find_local(name, local_name.c_str()) : chan_find_session(name);
  const bool already = handle != nullptr;
  if (!handle) {
    handle = chan_create_from_file(directory.c_str(), name, local_name.c_str());
    if (!handle) {
      KX_MSG_ERROR(10, 11, "ERROR(KX_chan_register): Could not create Channel %s.\n", name);
      return nullptr;
    }
  }
  const int f = handle->block_length;
  const int g = KX_chan_data_size(channel);
  // f comes from the file's block, g from the compiled record; on a mismatch only a handle made by
  // this call is freed.
  if (!KX_chan_sizes_agree(f, g)) {
    KX_MSG_FATAL(10, 18, "Fatal Error: %s.CHA buffer size (%d bytes) != code-generated buffer size (%d bytes)",
                 name, f, g);
    if (!already) chan_free(handle);
    return nullptr;
  }
  return KX_complete_chan_registration(channel, handle, already ? 1 : 0);
}

// With shared memory alone the handle stays out of the table. For FAST channels the block is
// reserved at the compiled size first; if that is refused, the runtime channel keeps its own data
// but the handle is still returned.
void* KX_comm_complete_registration(Chan_Record* channel, void* opaque, int already_registered) {
  auto* handle = static_cast<Comm_Chan*>(opaque);
  // A handle this library did not make (no communication started here) is
  // handed back as it came.
  if (!channel || !handle) return handle;
  if (!comm_initialised && !shmem_initialised && !KX_get_frame_file_mode()) return handle;
  if ((comm_initialised || KX_get_frame_file_mode()) && !already_registered) {
    if (!chan_tbl_register(nullptr, handle, 0)) {
      KX_MSG_ERROR(10, 12, "ERROR(KX_chan_register): Could not register Channel %s.\n", comm_name(channel));
      chan_free(handle);
      return nullptr;
    }
  }
  if (handle->type == CHAN_FAST) {
    // The compiled record may be longer than the file's block (sizes that
    // round up alike): the block must hold every byte the runtime writes,
    // else the channel keeps its own data.
    if (!chan_storage_reserve(handle, KX_chan_data_size(channel))) return handle;
    KX_use_chan_buffer(channel, chan_getaddr(handle, 0), shmem_initialised);
  }
  return handle;
}

// Example: with a limit of 10 and 25 messages waiting, passes take 10, 10 and 5. Every channel is
// then offered its new data, and 1 is returned only if a message was taken.
int KX_comm_receive() {
  if (!initialised_or_reported()) return 0;
  bool any = false;
  if (blocking) ncom_set_options(true, 7);
  for (int i = 0; i < message_limit; ++i) {
    const bool got = ncom_poll();
    // In blocking mode only the first poll of the pass may wait; either a message or that first
    // empty poll switches back to non-blocking.
    if (blocking && (got || i == 0)) ncom_set_options(false, 7);
    if (!got) break;
    any = true;
  }
  if (blocking) ncom_set_options(false, 7);
  KX_for_each_chan(KX_chan_receive);
  return any ? 1 : 0;
}

// Acts only for a registered channel with a reader and new library data. FAST channels copy
// nothing: when registration gave them the library's block, their data already is it. A QUEUED
// block is copied into write_block before the library advances.
void KX_chan_receive(Chan_Record* channel) {
  Comm_Chan* handle = channel ? handle_of(channel) : nullptr;
  if (!handle || !KX_chan_has_reader(channel) || !chan_has_new(handle)) return;
  if (handle->type == CHAN_QUEUED && channel->write_block && channel->write_block->data) {
    chan_getbuf(handle, channel->write_block->data, KX_chan_data_size(channel), 0);
  }
  chan_advance(handle);
  channel->write_stamp = KX_iteration_counter;
  if (channel->write_block) channel->write_block->write_stamp = KX_iteration_counter;
  KX_any_chan_written = 1;
  dcdde_member_modified(channel->name, channel->data, KX_chan_data_size(channel), 0);
  // Clearing held lets the channel be sent again by KX_send.
  channel->held = 0;
  if (handle->type == CHAN_QUEUED) KX_chan_queue_block(channel);
  KX_tell_chan_updated(channel, KX_CHAN_UPDATED_NETWORK);
}

// Skips channels with no handle, no writer, no change since the last send, or held. FAST channels
// need the network, since with shared memory alone their writes already land in the segment.
void KX_send(Chan_Record* channel) {
  Comm_Chan* handle = channel ? handle_of(channel) : nullptr;
  if (!handle) return;
  if (handle->type == CHAN_FAST && !comm_initialised) return;
  if (!KX_chan_has_writer(channel)) return;
  if (!KX_chan_changed_since(channel->write_stamp, channel->send_stamp, KX_iteration_counter)) return;
  if (channel->held) return;
  // Length 0 for FAST: the library takes its own block length.
  const int length = handle->type == CHAN_QUEUED ? KX_chan_data_size(channel) : 0;
  const uint8_t* data = handle->type == CHAN_QUEUED && channel->write_block ? channel->write_block->data
                                                                            : channel->data;
  if (chan_putbuf(handle, data, length, CHAN_PUT_COMPLETE) < 0) {
    KX_MSG_ERROR(10, 13, "Error(KX_send):Error writing in channel %s%s.\n", handle->local_name.c_str(),
                 channel->name);
    return;
  }
  // Stamped as soon as the library holds the block, whatever chan_send_all returns.
  channel->send_stamp = KX_iteration_counter;
  // With no local reader, a QUEUED channel moves on to its next block.
  if (handle->type == CHAN_QUEUED && !KX_chan_has_reader(channel)) KX_chan_next_block(channel);
  if (handle->consumer_count <= 0 && first_send_wait) {
    KX_wait_msecs(500);
    first_send_wait = false;
    ncom_poll();
  }
  // -1 is reported once per channel until a send of it works; 1 leads to flushing until ncom_flush
  // stops returning 1.
  const int result = chan_send_all(handle);
  chan_advance(handle);
  if (result == -1) {
    if (send_failed.insert(channel).second) {
      KX_MSG_ERROR(10, 14, "ERROR(KX_send):Error sending channel %s%s.\n", handle->local_name.c_str(),
                   channel->name);
    }
    return;
  }
  send_failed.erase(channel);
  if (result == 1) {
    KX_MSG_ERROR(10, 15, "Warning: calling ncom_flush()\n");
    while (ncom_flush() == 1) {
    }
  }
}

void KX_comm_send_all() {
  if (!initialised_or_reported()) return;
  KX_for_each_chan(KX_send);
  // The wait armed by KX_chan_add_writer is spent within one pass at most.
  first_send_wait = false;
}

// Leaves shared memory attached; it drops every handle, destroys the table unless in frame-file
// mode, and removes the loader so later lookups no longer read channel files.
void KX_comm_close() {
  // Runtime channels stop pointing into library blocks that are about to go.
  KX_for_each_chan([](Chan_Record* channel) {
    if (!channel->comm_handle) return;
    if (handle_of(channel)->type == CHAN_FAST) {
      channel->data = nullptr;
      KX_chan_attach_self(channel);
    }
    channel->comm_handle = nullptr;
  });
  send_failed.clear();
  ncom_close();
  if (!KX_get_frame_file_mode()) chan_tbl_destroy(nullptr);
  comm_initialised = 0;
  KX_set_chan_loader(nullptr);
}

// BR goes out only while the channel has a reader, ER only once it has none; the writer pair works
// the same way, and adding a writer also arms the first-send wait.
void KX_chan_add_reader(Chan_Record* channel) {
  if (channel && KX_chan_has_reader(channel)) control(channel, CHAN_BR);
}

void KX_chan_add_writer(Chan_Record* channel) {
  if (!channel || !KX_chan_has_writer(channel)) return;
  control(channel, CHAN_BW);
  first_send_wait = true;
}

void KX_chan_remove_reader(Chan_Record* channel) {
  if (channel && !KX_chan_has_reader(channel)) control(channel, CHAN_ER);
}

void KX_chan_remove_writer(Chan_Record* channel) {
  if (channel && !KX_chan_has_writer(channel)) control(channel, CHAN_EW);
}

void KX_chan_unregister(Chan_Record* channel) {
  if (!channel) return;
  if (!comm_initialised && !KX_get_frame_file_mode()) {
    // With shared memory alone every runtime channel has a library channel
    // of its own, outside the table: freeing it gives its catalogue entry
    // back, which would otherwise stay taken until the segment goes.
    if (Comm_Chan* handle = handle_of(channel); handle && shmem_initialised) {
      if (handle->type == CHAN_FAST) {
        channel->data = nullptr;
        KX_chan_attach_self(channel);
      }
      channel->comm_handle = nullptr;
      chan_free(handle);
    }
    return;
  }
  // The rest applies with the network or in frame-file mode, where handles live in the table; the
  // channel is also cleared from the once-only send report.
  if (Comm_Chan* handle = handle_of(channel)) {
    // A LOCAL copy may share its library channel with others; only the
    // table's own entry is freed.
    if (chan_tbl_register(nullptr, handle, 1)) chan_free(handle);
    channel->comm_handle = nullptr;
    send_failed.erase(channel);
  }
  if (KX_get_frame_file_mode()) KX_unhash_chan(channel);
}

// An attached segment is reused and size ignored. With clean, a segment whose key file has a
// non-empty name and exists is deleted before attaching. Library error output is set to nullptr
// unless in frame-file mode.
int KX_shmem_init(uint8_t clean, int32_t size) {
  if (!KX_get_frame_file_mode()) comm_set_error_output(1, nullptr);
  if (!sim_shmem_attached()) {
    if (clean) {
      const char* key_file = sim_shmem_key_file(false);
      if (*key_file && access(key_file, F_OK) == 0) shmem_delete(key_file, 0);
    }
    if (!sim_attach_shmem(size, 0)) {
      KX_MSG_ERROR(10, 8, "Can't create shmem, aborting\n");
      return 0;
    }
  }
  shmem_initialised = 1;
  return 1;
}

// remove is passed to sim_detach_shmem. Runtime handles are freed here only without the network,
// when they are not in the table.
void KX_shmem_close(int remove) {
  // Runtime channels stop pointing into the segment and give their entries
  // back before it is released; with communications the table's channels
  // went with it already.
  KX_for_each_chan([](Chan_Record* channel) {
    Comm_Chan* handle = handle_of(channel);
    if (!handle || !chan_storage_shared(handle)) return;
    channel->data = nullptr;
    KX_chan_attach_self(channel);
    channel->comm_handle = nullptr;
    if (!comm_initialised) chan_free(handle);
  });
  // The library's own channels keep working in process memory.
  chan_tbl_for_each(nullptr, [](Comm_Chan* handle) {
    // Table channels in the segment get fresh storage in process memory: freed, reset and
    // reallocated.
    if (!chan_storage_shared(handle)) return;
    chan_buf_free(handle);
    handle->storage = chan_storage{};
    chan_buf_alloc(handle, nullptr);
  });
  sim_detach_shmem(remove);
  shmem_initialised = 0;
}

int KX_shmem_exists() {
  const char* key_file = sim_shmem_key_file(false);
  // Needs a non-empty key file name and a created semaphore for it.
  return *key_file && sem_created(key_file, 0) ? 1 : 0;
}

int KX_shmem_initialised() { return shmem_initialised; }

void KX_set_comm_wait_hook(void (*hook)(int* count, int* descriptors)) { wait_hook = hook; }

// Level 1 re-sends BR for every channel with a reader, so the peer hears what is read. Nickname 2
// at level 1 posts "LEVEL_CHANGE_002_001".
void KX_comm_level_change(int nickname, int level) {
  if (level == 1) KX_for_each_chan(KX_chan_add_reader);
  char event[40];
  snprintf(event, sizeof event, "LEVEL_CHANGE_%3.3d_%3.3d", nickname, level);
  KX_generate_event(event);
}

// frame is unused. The directory comes from the search path, else KIVO_DATA, else "."; the loaded
// definition is only read and is freed before returning. Null comes back on an empty name, an
// unloadable file or a failed allocation.
Chan_Record* KX_comm_chan_loader(const char* name, gnode* frame) {
  (void)frame;
  if (!name || !*name) return nullptr;
  const char* key = KX_chan_name_key(name);
  const char* found = KX_find_chan_file(key);
  const char* data = getenv("KIVO_DATA");
  const std::string directory = found ? found : (data ? data : ".");
  Comm_Chan* definition = chsp_load(directory.c_str(), key, "");
  if (!definition) return nullptr;
  const int data_size = definition->block_length;
  const int members = definition->member_count;
  const auto total = static_cast<size_t>(KX_CHAN_HEADER_SIZE + data_size);
  auto* record = static_cast<Chan_Record*>(mem_alloc(total));
  // At least one row is allocated even for a channel with no members.
  auto* rows = static_cast<Chan_Member_Row*>(mem_alloc(sizeof(Chan_Member_Row) * (members ? members : 1)));
  if (!record || !rows) {
    if (record) mem_free(record, total);
    if (rows) mem_free(rows, sizeof(Chan_Member_Row) * (members ? members : 1));
    chan_free(definition);
    return nullptr;
  }
  memset(record, 0, total);
  memset(rows, 0, sizeof(Chan_Member_Row) * (members ? members : 1));
  int i = 0;
  for (Comm_Member* m = definition->first_member; m && i < members; m = m->next, ++i) {
    Chan_Member_Row& row = rows[i];
    row.name = mem_copy_text(m->name.c_str());
    // Raw array types hold the same widths as their numbers.
    row.type = m->type % 5;
    row.offset = m->offset;
    row.element_count = m->count;
    // Up to three dimensions are copied in reverse order of dims; more are flattened to one
    // dimension of count elements.
    if (m->ndims <= 3) {
      row.dimensions = m->ndims;
      for (int d = 0; d < m->ndims; ++d) row.size[d] = m->dims[m->ndims - 1 - d];
    } else {
      row.dimensions = 1;
      row.size[0] = m->count;
    }
  }
  record->name = mem_copy_text(key);
  record->local = definition->scope == CHAN_LOCAL;
  record->queued = definition->type == CHAN_QUEUED;
  record->total_size = static_cast<int32_t>(total);
  record->member_count = members;
  record->members = rows;
  // -1 stamps mark a channel never written, sent or read.
  record->write_stamp = -1;
  record->send_stamp = -1;
  record->read_stamp = -1;
  record->definition_directory = mem_copy_text(directory.c_str());
  // comm_name keeps the key, so registration looks up the same file.
  record->comm_name = mem_copy_text(key);
  record->flags = KX_CHAN_ALLOCATED;
  chan_free(definition);
  return record;
}

// Restores every value of the anonymous namespace; it closes nothing, frees no library channel and
// leaves kx_comm as it is.
void KX_comm_reset_for_tests() {
  search_path.clear();
  comm_initialised = 0;
  shmem_initialised = 0;
  first_send_wait = false;
  wait_hook = nullptr;
  blocking = false;
  not_initialised_reported = false;
  message_limit = 50;
  send_failed.clear();
}
