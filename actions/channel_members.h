// Reading and writing elements of channel members by channel and member
// name, the address of an element inside a channel's data, and the whole
// data block of a channel at once.
//
// Every failure is reported twice: a message on the error hook and a code in
// the ATN integer global "Sim_Error" (1 channel not found, 2 LOCAL channel
// without a frame, 3 member not found, 4 bad op_type, 6 bad dimension count
// or index).
#pragma once

#include <cstdint>

// The index argument of the unnumbered forms: after the member name, an
// element index (0 or more) of a one-dimensional member, or minus the
// dimension count (-1 to -3) followed by that many indices.
//
// Buffer transfers: count elements asked for, size the buffer's capacity in
// elements of type (0 char, 1 short, 2 int, 3 float, 4 double). op_type bits
// 0-1: 0 read and move on, 1 read the snapshot, 2 write and end the block, 3
// write and keep it open; bits 2-4 the operator of a write (0 assign, 1 add,
// 2 subtract, 3 multiply, 4 divide). Results: elements moved, 0, or -1.
int32_t Channel_Member_Get_Buffer(const char* channel, const char* frame, const char* object,
                                  const char* member, int32_t index, ...);
int32_t Channel_Member_Get_Buffer1(const char* channel, const char* frame, const char* object,
                                   const char* member, int32_t i, int32_t count, int32_t type,
                                   void* buffer, int32_t size, int32_t op_type);
int32_t Channel_Member_Get_Buffer2(const char* channel, const char* frame, const char* object,
                                   const char* member, int32_t i, int32_t j, int32_t count,
                                   int32_t type, void* buffer, int32_t size, int32_t op_type);
int32_t Channel_Member_Get_Buffer3(const char* channel, const char* frame, const char* object,
                                   const char* member, int32_t i, int32_t j, int32_t k,
                                   int32_t count, int32_t type, void* buffer, int32_t size,
                                   int32_t op_type);
int32_t Channel_Member_Put_Buffer(const char* channel, const char* frame, const char* object,
                                  const char* member, int32_t index, ...);
int32_t Channel_Member_Put_Buffer1(const char* channel, const char* frame, const char* object,
                                   const char* member, int32_t i, int32_t count, int32_t type,
                                   const void* buffer, int32_t size, int32_t op_type);
int32_t Channel_Member_Put_Buffer2(const char* channel, const char* frame, const char* object,
                                   const char* member, int32_t i, int32_t j, int32_t count,
                                   int32_t type, const void* buffer, int32_t size,
                                   int32_t op_type);
int32_t Channel_Member_Put_Buffer3(const char* channel, const char* frame, const char* object,
                                   const char* member, int32_t i, int32_t j, int32_t k,
                                   int32_t count, int32_t type, const void* buffer, int32_t size,
                                   int32_t op_type);
// The element's address in the channel's data, or null; op_type 0 counts the
// caller as a reader, 2 as a writer. An empty member name gives the data
// block itself.
void* Channel_Member_Get_Address(const char* channel, const char* frame, const char* object,
                                 const char* member, int32_t index, ...);
void* Channel_Member_Get_Address1(const char* channel, const char* frame, const char* object,
                                  const char* member, int32_t i, int32_t op_type);
void* Channel_Member_Get_Address2(const char* channel, const char* frame, const char* object,
                                  const char* member, int32_t i, int32_t j, int32_t op_type);
void* Channel_Member_Get_Address3(const char* channel, const char* frame, const char* object,
                                  const char* member, int32_t i, int32_t j, int32_t k,
                                  int32_t op_type);
// For the DDE link: a plain copy of the member's own type (no conversion, no
// snapshot, the channel does not move on), and an address without trace,
// flags or registration that QUEUED channels give as well.
int32_t KX_get_chan_member_raw(const char* channel, const char* frame, const char* object,
                               const char* member, int32_t index, ...);
void* KX_chan_member_address(const char* channel, const char* frame, const char* object,
                             const char* member, int32_t index, ...);
// Overwrites the channel's data with length bytes (0 or more than the data:
// the whole data) and ends the block. Bytes written, or 0.
int32_t Channel_Put_Whole_Buffer(const char* channel, const char* frame, const char* object,
                                 const void* data, int32_t length);
// The channel counts as written by an action routine in this iteration.
void Channel_Set_Updated(const char* channel, const char* frame, const char* object);
