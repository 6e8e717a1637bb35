// The global variable store: three tables of 100 named values (texts, floats,
// integers) shared by ATN actions, the object runtime and the channels.
// Names keep at most 19 characters and texts at most 99; rows are never
// removed. The pointers returned point into the tables and stay valid.
#pragma once

#include <cstdint>

char* Store_String_Global(const char* name, const char* value);
const char* Retrieve_String_Global(const char* name);
void Append_String_Global(const char* name, const char* text);
float* Store_Float_Global(const char* name, float value);
float Retrieve_Float_Global(const char* name);
void Increment_Float_Global(const char* name, float delta);
int32_t* Store_Integer_Global(const char* name, int32_t value);
int32_t Retrieve_Integer_Global(const char* name);
void Increment_Integer_Global(const char* name, int32_t delta);

// Tests only: the next operation sets the three tables up afresh.
void atn_globals_reset_for_tests();
