// The routines that fill the named attribute tables (display/model/
// named_attr.h), and the current colour, line style and texture that the
// change routines apply.
#pragma once

#include <cstdint>

#include "kernel/main/ar_row.h"

// Each 65535 (none) at start.
extern uint16_t KX_current_color;
extern uint16_t KX_current_linestyle;
extern uint16_t KX_current_texture;
