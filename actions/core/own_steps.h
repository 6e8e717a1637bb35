// Routines of the display and the kernel that forward, expand, trace and
// look up in their own way reach their rows through bodies in own_steps.cpp.
// Get_Frame and Remove_Frame are defined there, so that the application's
// ATN actions and peers reach them through their rows too.
#pragma once

#include <cstdint>

void Get_Frame(const char* crt_name, const char* frame_name, int32_t instance, int32_t kind);
void Remove_Frame(const char* crt_name, const char* frame_name);
