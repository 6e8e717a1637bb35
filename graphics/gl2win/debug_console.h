// The debug console: where the runtime's error, warning and trace output
// goes. On this system it is the standard error stream, opened on first use.
#pragma once

#include <cstdint>
#include <cstdio>

#include "support/util/msg.h"

// Formats and writes the text; any length is written whole. Installed as the
// error-and-warning hook and the trace hook. Returns 1 when written, else 0.
int debugw_printf(const char* format, ...) KX_PRINTF_FMT(1, 2);
// Writes the text unchanged (no formatting); 1 when written, else 0.
int debugw_write(const char* text);
// Makes the console ready; the size is that of a console window's text
// buffer, which a terminal stream does not have. Returns 1.
int debugw_open_console(uint16_t width, uint16_t height);
bool debugw_console_opened();

// Tests send the console elsewhere; null is the standard error stream again.
// Either way the console counts as not yet opened afterwards.
void debugw_set_console_stream(FILE* stream);
