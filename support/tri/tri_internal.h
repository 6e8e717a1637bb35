// Shared between the two halves of the triangulation only.
#pragma once

// True when the last build met a reference outside its tables.
bool tri_failed();
