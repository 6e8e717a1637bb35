// The routine of GDI objects: a command handed to the object's driver.
#pragma once

#include <cstdint>

// A peer's call carries the bytes in its argument area after the 16-bit
// length: no more than this many arrive.
constexpr int16_t KX_GDI_RECEIVED_BYTES = 638;

// Hands length bytes at data to the atn callback of the object's driver;
// 0, or -1 when the object, its driver or the callback failed (after the
// message). A negative length, or one beyond what a peer's call can carry,
// is refused: the driver never reads past the bytes received.
int32_t Drive_Gdi(const char* frame, const char* object, int16_t length, const void* data);
