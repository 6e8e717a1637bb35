#include "actions/named_attrs.h"

uint16_t KX_current_color = 65535;
uint16_t KX_current_linestyle = 65535;
uint16_t KX_current_texture = 65535;
