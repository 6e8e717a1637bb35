// Action routines of the window system: the pointer cursor and the colour
// map.
#pragma once

#include <cstdint>

// Gives the pointer the shape and the colour: a name of the application's
// colour table, else any colour text, else (null or empty) the cursor's
// current colour. The window name is only traced.
void Set_XCursor(const char* window, int32_t shape, const char* colour);
// Not provided by this run-time: says so on the error hook.
void Update_Colormap();
