// Connecting an object's plugs to channel members at run time, changing a
// connection's conversion and receive period, and switching an object's
// plug input off and on.
#pragma once

#include <cstdint>

// After the member name: an element index (0 or more) of a one-dimensional
// member, or minus the dimension count (-1 to -3) followed by that many
// indices; then one further word, handed on when the call is forwarded. 0 on
// success (or when another process took the call), -1 on any failure.
int32_t Connect_Plug(const char* frame, const char* object, int32_t plug, const char* channel,
                     const char* member, int32_t index, ...);
int32_t Connect_Plug1(const char* frame, const char* object, int32_t plug, const char* channel,
                      const char* member, int32_t i);
int32_t Connect_Plug2(const char* frame, const char* object, int32_t plug, const char* channel,
                      const char* member, int32_t i, int32_t j);
int32_t Connect_Plug3(const char* frame, const char* object, int32_t plug, const char* channel,
                      const char* member, int32_t i, int32_t j, int32_t k);
void Disconnect_Plug(const char* frame, const char* object, int32_t plug);
// flags: 1 takes scale, 2 offset, 4 the receive period (ms; 1 or less: every
// iteration).
void Set_Plug_Connection(const char* frame, const char* object, int32_t plug, int32_t flags,
                         float scale, float offset, int32_t period);
// state 0 stops serving the object's plugs, anything else serves them again.
void Turn_Object(const char* path, int16_t state);
