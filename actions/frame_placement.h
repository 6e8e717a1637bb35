// Placing frames on a CRT: scale, rotation and position of one frame or of
// every frame of a kind within a range of visual priority levels; the
// stacking order of a CRT's frame lists; swapping frames and objects.
#pragma once

#include <cstdint>

void Scale_Frame(const char* crt, const char* frame, float scale_x, float scale_y);
// angle in tenths of a degree
void Rotate_Frame(const char* crt, const char* frame, int16_t angle);
void Rotate_Frame_Float(const char* crt, const char* frame, float degrees);
// level 0..255; a higher level lies further below.
void Set_Frame_VPL(const char* crt, const char* frame, int32_t level);
// To the top (Pop) or the bottom (Push) of the frame's level.
void Pop_Frame(const char* crt, const char* frame);
void Push_Frame(const char* crt, const char* frame);
// The foreground frames drawn over (Pop) or under (Push) the other frames.
void Pop_Foreground(const char* crt);
void Push_Foreground(const char* crt);
// The frames of that kind whose levels lie in last..first.
void Rotate_VPL(const char* crt, int16_t angle, int32_t first, int32_t last, int32_t kind);
void Scale_VPL(const char* crt, float scale_x, float scale_y, int32_t first, int32_t last, int32_t kind);
void Move_VPL(const char* crt, float x, float y, int32_t first, int32_t last, int32_t kind);
void Swap_Frame(const char* crt, const char* frame1, const char* frame2);
void Swap_Object(const char* frame, const char* object1, const char* object2);
