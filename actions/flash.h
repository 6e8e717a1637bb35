// Flashing an object from the ATN or a peer: start and stop it, and change
// the object's own flash period and duty cycle. The objects are named by
// path ("frame.object"); a collection name flashes every member alike.
#pragma once

#include <cstdint>

// Period in sixtieths of a second; half of it shown.
void Flash_Object(const char* path, int16_t period);
// Both stop flashing and leave the object visible.
void Unflash_Object(const char* path);
void Stop_Flash(const char* path);
// With the object's own period and duty cycle.
void Start_Flash(const char* path);
// Milliseconds, at least 1; a flashing object takes the new timing at once.
void Set_Flash_Period(const char* path, int32_t period);
// Percent, held to 0..100.
void Set_Flash_Duty_Cycle(const char* path, int32_t duty);
