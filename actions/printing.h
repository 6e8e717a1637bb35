// Printing: the print options kept in the graphics system's settings, and a
// print of the root CRT into an Encapsulated PostScript file.
#pragma once

#include <cstdint>

// option 0: flag (portrait when true); 1: paper kind, and for kind 5 the
// width and height in inches (doubles); 2: scale (double, 0 fits the page);
// 3: x and y offsets in points (doubles); 4: colour saturation change in
// percent; 5: flag (a frame around the page).
void Set_Print_Options(int32_t option, ...);
// Writes <directory>/<name>[<count>].eps; an empty directory is the current
// one. The CRT is traced only: the root CRT is what is printed.
void Print_Crt(const char* crt, const char* directory, const char* name, int32_t numbered);

// Tests only: the numbered prints start again at 0.
void KX_print_counter_reset_for_tests();
