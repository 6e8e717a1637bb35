// The zlib compressor: the "COMPRESSOR" row with extension ".zlib".
#pragma once

#include "support/mosk/compressor_service.h"

// The entry function of the zlib row (extension ".zlib"): the module's one
// descriptor, filled again at every call.
Compressor_Desc* Compressor_Zlib();
