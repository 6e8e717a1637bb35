// The runtime's channels joined to the communication library: the search
// path of channel files, start-up from the network file, registration of
// runtime channels, readers and writers, and the per-pass receive and send.
// The runtime reaches it through the communication table.
#pragma once

#include <cstdint>

struct Chan_Record;
struct gnode;

void comm_install();

void KX_def_chan_path(const char* text);
// The first search-path directory holding name.CHA, or null.
const char* KX_find_chan_file(const char* name);
int KX_comm_init(const char* process_name);
void* KX_chan_register(Chan_Record* channel, gnode* frame, gnode* object);
int KX_comm_receive();
void KX_comm_send_all();
void KX_comm_close();
// Attaches the shared channel segment (deleted first with clean) with size
// bytes of data; 0 after "Can't create shmem, aborting".
int KX_shmem_init(uint8_t clean, int32_t size);
// Releases it: removed with remove, else only by its last user.
void KX_shmem_close(int remove);
// Whether the shared segment's lock exists.
int KX_shmem_exists();
int KX_shmem_initialised();
void KX_chan_add_reader(Chan_Record* channel);
void KX_chan_add_writer(Chan_Record* channel);
void KX_chan_remove_reader(Chan_Record* channel);
void KX_chan_remove_writer(Chan_Record* channel);
void KX_chan_unregister(Chan_Record* channel);
void KX_set_comm_wait_hook(void (*hook)(int* count, int* descriptors));
void KX_send(Chan_Record* channel);
void KX_chan_receive(Chan_Record* channel);
const char* KX_chan_local_name(gnode* frame);
int KX_comm_initialised();
void KX_comm_level_change(int nickname, int level);
void KX_comm_error_printer(const char* message);
// Makes a runtime channel from its channel file when the application has
// none of that name (installed as the channel table's loader).
Chan_Record* KX_comm_chan_loader(const char* name, gnode* frame);
// Whether the size in the file (file_size) fits the compiled size.
bool KX_chan_sizes_agree(int file_size, int compiled_size);
// Enters a library channel in the table and gives a FAST runtime channel its
// block; the handle, or null when refused.
void* KX_comm_complete_registration(Chan_Record* channel, void* handle, int already_registered);
// Tests: everything as before start-up.
void KX_comm_reset_for_tests();
