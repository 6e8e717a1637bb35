// The text a print hook shows: every hook that prints formats through this.
#pragma once

#include <cstdarg>
#include <string>

#include "support/util/msg.h"

// The text for format and its arguments. The format is the system's own and
// stays as it is, its line ends and tabs included; what a conversion brings
// (a name from a peer, a line of a file) has its control bytes escaped as
// str_escape_controls does, so that it can neither drive the terminal nor
// forge a line. The one exception is a line end that ends the whole text: a
// message formatted ahead and handed on as "%s" keeps it.
std::string msg_vformat(const char* format, va_list args);
std::string msg_format(const char* format, ...) KX_PRINTF_FMT(1, 2);
