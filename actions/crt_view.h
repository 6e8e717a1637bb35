// Routines that act on a display window (a CRT) as a whole: its view, its
// frames, its unit, its place within a frame, and the root CRT's pan, zoom
// and real size.
#pragma once

#include <cstdint>

void Drive_Crt_Azi(const char* crt, float degrees);
void Drive_Crt_Pos(const char* crt, float x, float y);
void Drive_Crt_Range(const char* crt, float range_x, float range_y);
void Drive_Crt_X_Range(const char* crt, float range_x);
void Drive_Crt_Y_Range(const char* crt, float range_y);
void Remove_Frames(const char* crt);
void Replace_Frame(const char* crt, const char* old_frame, const char* new_frame);
// The world window the CRT shows now; the outputs are left alone when the
// CRT is not found.
void Get_Ortho(const char* crt, float* left, float* right, float* bottom, float* top);
// The name keeps at most 15 characters, the room a CRT has for it.
void Set_Crt_Unit(const char* crt, const char* unit, float factor);
// unit must hold 16 bytes; the name written never holds more than 15
// characters and its terminating zero.
void Get_Crt_Unit(const char* crt, char* unit, float* factor);
void Set_Crt_Display(const char* crt, float left, float right, float bottom, float top);
void Pan_Root_Crt(float dx, float dy);
// zoom_set non-zero: the factor becomes percent / 100; zero: it is added.
void Zoom_Root_Crt(float percent, uint8_t zoom_set);
void Reset_Pan_Zoom_Root_Crt();
void Toggle_Real_Size_On_Root_Crt(uint8_t on);
