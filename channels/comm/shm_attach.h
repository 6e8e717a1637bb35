// The process's attachment to the shared segment that holds the channel
// catalogue of every process of a prototype on one machine, keyed by the
// file filekeys/shmem of KIVO_DATA.
#pragma once

// Attaches the segment (made when absent, data size bytes) and makes it the
// storage of new FAST channels. The three failure texts go to the standard
// error stream.
bool sim_attach_shmem(int size, int flags);
bool sim_shmem_attached();
// Releases the segment: removed with remove, else only when this process
// is its last user. True when nothing was attached.
bool sim_detach_shmem(int remove);
// The key file's path ("" without KIVO_DATA); made, with its folder, when
// make is set and it is missing. With make, "" too when what is there is not
// a regular file (a pipe, a device, a directory, a link to nothing): it is
// reported on the error hook.
const char* sim_shmem_key_file(bool make);
