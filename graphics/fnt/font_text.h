// Font-name matching and a time stamp that differs from one call to the next.
#pragma once

#include <cstdint>

// True when name equals text's leading run of printable non-blank characters
// together with the character after that run.
bool font_name_matches(const char* name, const char* text);
// Seconds since the start of 1999 by local time, made different from the
// previous call's result when both fall in one second.
int32_t font_time_stamp();
