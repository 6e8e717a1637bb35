// The routines of Audio and Video objects. None touches a player: each
// writes its request into the object's media record, counts the change and
// lets the kind's controller carry it out on its next pass.
#pragma once

#include <cstdint>

void Video_File(const char* frame, const char* object, const char* file_name);
// unit: 1 hundredths of a second, 2 hundredths of a percent, 3 frame number.
void Video_START(const char* frame, const char* object, int32_t position, int32_t unit);
// The time (unit 1 and any unknown unit), percent (2) or frame (3) the
// controller stored before this call; -1 when the object is not found.
int32_t Video_STOP(const char* frame, const char* object, int32_t unit);
void Video_SET_VOL(const char* frame, const char* object, int32_t volume);
int32_t Video_GET_VOL(const char* frame, const char* object);  // -1 when not found
void Video_SET_BAL(const char* frame, const char* object, int32_t balance);
int32_t Video_GET_BAL(const char* frame, const char* object);  // 0 when not found
void Video_MUTE(const char* frame, const char* object, int32_t on);
void Video_LOOP(const char* frame, const char* object, int32_t on);

void Audio_File(const char* frame, const char* object, const char* file_name);
void Audio_START(const char* frame, const char* object, int32_t position, int32_t unit);
// The time (unit 1 and any other unit) or percent (2); -1 when not found.
int32_t Audio_STOP(const char* frame, const char* object, int32_t unit);
void Audio_SET_VOL(const char* frame, const char* object, int32_t volume);
int32_t Audio_GET_VOL(const char* frame, const char* object);
void Audio_SET_BAL(const char* frame, const char* object, int32_t balance);
int32_t Audio_GET_BAL(const char* frame, const char* object);
void Audio_MUTE(const char* frame, const char* object, int32_t on);
void Audio_LOOP(const char* frame, const char* object, int32_t on);
