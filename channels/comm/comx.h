// A channel-level front end to the communication library for programs that
// are not the run-time: one call meets the peers named in the network file,
// makes the channels of a table from their files and waits for their
// consumers; further calls send and read every channel and read or write
// single members and elements. Problems go to the standard error stream.
#pragma once

#include <cstddef>
#include <cstdint>

struct Comm_Chan;

enum : int32_t { COMX_BY_DEFINITION = 0, COMX_READ = 1, COMX_WRITE = 2 };

// One channel of a program's table; a row whose name is null ends it.
struct Comx_Chan_Row {
  const char* directory;
  const char* name;
  int32_t mode;            // COMX_BY_DEFINITION, COMX_READ or COMX_WRITE
  const char* local_name;  // null for none
  Comm_Chan* channel;      // filled in by ComxSetUp
};

using comx_hook = void (*)();

// Meets every process of "$KIVO_DATA/$KIVO_NETWORK" (else "kx_network") as
// process_name, makes the table's channels and waits until each channel
// produced here has a consumer. When the host runs the program under the
// name of its one row, process_name (a buffer of name_size bytes) is changed
// to that name. false with the reason on the standard error stream.
bool ComxSetUp(char* process_name, size_t name_size, int* nickname, Comx_Chan_Row* table);
bool ComxMakeChannels(int nickname, Comx_Chan_Row* table);
Comm_Chan* ComxMakeChannel(int nickname, Comx_Chan_Row* row);
void ComxWaitConsumers(Comm_Chan* channel);
bool ComxControl(Comm_Chan* channel, int operation, int nickname, int flags);
bool ComxCheckResult(int result);
int ComxSendChannel(Comm_Chan* channel);
void ComxWriteAll();
bool ComxReadAll();
void ComxSetHooks(comx_hook write_hook, comx_hook read_hook);
comx_hook ComxSetWriteHook(comx_hook hook);
comx_hook ComxSetReadHook(comx_hook hook);
void ComxClose();

// The channel's live block: block length bytes into buffer (0 without a
// channel), or a complete write of them.
int ComxGetBuf(Comm_Chan* channel, void* buffer);
int ComxPutBuf(Comm_Chan* channel, const void* bytes);
// Element 0 of a member, converted from or to one value of type (a data
// type code of support/util/data_type.h). The count of elements moved.
int ComxGetMember(Comm_Chan* channel, const char* member, int type, void* target);
int ComxPutMember(Comm_Chan* channel, const char* member, int type, const void* source);
// One element given by its indices, one per dimension, outermost first.
int ComxGetElement(Comm_Chan* channel, const char* member, const int32_t* indices, int type, void* target);
int ComxPutElement(Comm_Chan* channel, const char* member, const int32_t* indices, int type, const void* source);
