// The System V calls the semaphore and shared-memory layer is written
// against, in one place: keys from a file, semaphore sets and segments.
// Creation is exclusive, so only the creator initialises what it made;
// existing segments are opened with size 0 so their stored sizes decide.
#pragma once

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>

// Flags and commands of the calls below.
constexpr int UNIX_IPC_CREATE = IPC_CREAT | IPC_EXCL;
constexpr int UNIX_IPC_REMOVE = IPC_RMID;
constexpr int UNIX_IPC_STAT = IPC_STAT;
// A machine's processes run as one user: nobody else reads or writes.
constexpr int UNIX_IPC_MODE = 0600;

// The process id, not the calling thread's: it is the main thread's id,
// and the one System V records as a semaphore's or a segment's user.
int32_t unix_getpid();
// The key of (key file, id); -1 when the file cannot be read. Made from
// the whole device and inode numbers of the key file (not their low bits),
// so that two data directories do not share their segments by accident;
// every process that names the same file makes the same key.
key_t unix_ftok(const char* path, int id);
// The key and the identity (below) of the key file, from one look at it, so
// both name the same file; -1 when it cannot be read.
key_t unix_ftok_with_identity(const char* path, int id, uint32_t* identity);
// The key of a key file given its device and inode numbers; never the
// private key, which names no shared object.
key_t unix_ipc_key(uint64_t device, uint64_t inode, int id);
// A word that stands for the key file, independent of its keys: a segment
// and a lock semaphore record it, so one reached through another file's key
// (two keys that came out the same) is told apart from one's own. Never 0.
uint32_t unix_key_identity(uint64_t device, uint64_t inode);
// The identity of the file at path; false with errno when it cannot be read.
bool unix_key_file_identity(const char* path, uint32_t* identity);
// Replaces how device and inode become a key (null: the normal way), so a
// test can make two files' keys come out the same.
void unix_set_key_derivation_for_tests(key_t (*derive)(uint64_t device, uint64_t inode, int id));
int unix_semget(key_t key, int count, int flags);
// Retried when a signal interrupts a wait; -1 with errno otherwise.
int unix_semop(int id, sembuf* operations, size_t count);
int unix_semctl(int id, int number, int command);
// The value of one semaphore of the set.
int unix_sem_value(int id, int number = 0);
int unix_sem_stat(int id, semid_ds* status);
int unix_shmget(key_t key, size_t size, int flags);
// The address, or null.
void* unix_shmat(int id);
int unix_shmdt(const void* address);
int unix_shmctl(int id, int command, shmid_ds* status);
// An exclusive lock on a whole file that the system gives back however its
// holder ends: the descriptor to pass to unix_unlock_file, or -1 with errno.
// Each call opens the file afresh, so threads of one process exclude each
// other as processes do.
int unix_lock_file(const char* path);
void unix_unlock_file(int fd);
