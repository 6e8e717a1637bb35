// How objects look: shown or hidden, their colours, line styles, texture
// and font (set by name, from the current attributes, or asked for by
// name), their transformation, and a frame's use of a colour.
#pragma once

#include <cstdint>

void Hide_Object(const char* frame, const char* object);
// Shows the object again; a flashing stopped by Hide_Object stays stopped.
void Appear_Object(const char* frame, const char* object);

// The current colour, line style or texture given to the object.
void Change_Color(const char* frame, const char* object);
void Change_Fill_Color(const char* frame, const char* object);
void Change_Pen_Color(const char* frame, const char* object);
void Change_Haloing_Color(const char* frame, const char* object);
void Change_Linestyle(const char* frame, const char* object);
void Change_Pen_Linestyle(const char* frame, const char* object);
void Change_Haloing_Linestyle(const char* frame, const char* object);
void Change_Texture(const char* frame, const char* object);

// The frame shown in the CRT gives up its use of the colour (a name, or
// '#' and hexadecimal red, green and blue).
void Decrement_Color_Usage(const char* crt, const char* frame, const char* color);

// Attributes by name, on the object and, inherited, on all below it.
void Set_Color(const char* path, const char* color);
void Set_Fill_Color(const char* path, const char* color);
void Set_Pen_Color(const char* path, const char* color);
void Set_Haloing_Color(const char* path, const char* color);
void Set_Linestyle(const char* path, const char* linestyle);
void Set_Pen_Linestyle(const char* path, const char* linestyle);
void Set_Haloing_Linestyle(const char* path, const char* linestyle);
void Set_Texture(const char* path, const char* texture);
// The font: a name, optionally followed by a colon and a size.
void Set_Font(const char* path, const char* font);

// The name of the attribute the object shows, its own or inherited; the
// text stays owned by the table or the catalogue. "" when the object is
// not found.
const char* Get_Object_Color(const char* path);
const char* Get_Fill_Color(const char* path);
const char* Get_Pen_Color(const char* path);
const char* Get_Haloing_Color(const char* path);
const char* Get_Object_Linestyle(const char* path);
const char* Get_Pen_Linestyle(const char* path);
const char* Get_Haloing_Linestyle(const char* path);
const char* Get_Object_Texture(const char* path);
const char* Get_Object_Font(const char* path);

// Count steps (scale x, scale y, rotate, translate x, translate y, and
// translations in degrees, minutes and seconds, which take three values)
// applied to the object at once. At most 20 steps count.
void Transform_Object(const char* frame, const char* object, int16_t count, const int32_t* steps,
                      const float* values);
