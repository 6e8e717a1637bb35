// The routines that fill the named attribute tables (display/model/
// named_attr.h), and the current colour, line style and texture that the
// change routines apply.
#pragma once

#include <cstdint>

// Each 65535 (none) at start.
extern uint16_t KX_current_color;
extern uint16_t KX_current_linestyle;
extern uint16_t KX_current_texture;

// A negative index leaves the current colour as it is; there is no upper
// bound, the index is judged where it is applied.
void Set_Current_Color(int16_t index);
// 0 to 15 is taken, a negative index means none, 16 and above change nothing.
void Set_Current_Linestyle(int16_t index);
void Set_Current_Texture(int16_t index);

// Mode 0: a, b, c are red, green and blue (0 to 255); otherwise hue in
// degrees and saturation and value in percent.
void Add_Color(const char* name, int16_t mode, int16_t a, int16_t b, int16_t c);
void Add_Linestyle(const char* name, int16_t pattern);
void Add_Linestylethick(const char* name, uint16_t pattern, float width);
// pattern: 16 rows of 16 bits, top row first.
void Add_Texture(const char* name, const uint16_t* pattern);
void Create_Default_Linestyles();
void Create_Default_Textures();
void Create_Default_Colors();
