// Action routines that this run-time keeps only so that an ATN action or a
// peer that names one links and runs: some were never carried out, the rest
// only mean something when several processes share a prototype. Each says
// that it was reached (the first call of each also rings the console bell)
// and returns 0.
#pragma once

#include <cstdint>

// Reached from generated code only: any arguments are accepted and ignored.
int Store_ZUL_Value(...);
int Retrieve_ZUL_Value(...);
int Increment_ZUL_Value(...);
int Set_Channel_Transfer_Threshold(...);
int Channel_Shmem_Lock(...);
int Store_Integer_Sim(...);
int Retrieve_Integer_Sim(...);
int Increment_Integer_Sim(...);
int Store_Float_Sim(...);
int Retrieve_Float_Sim(...);
int Increment_Float_Sim(...);
int Store_String_Sim(...);
int Retrieve_String_Sim(...);
int Append_String_Sim(...);
int Mark_Message_Updated(...);
int Set_Xapp_Mode(...);
int Remove_Gbl_Shm(...);

// Reached by peers too, with the arguments of their numbers.
int Drive_XY_Object(const char* frame, const char* object, int32_t x, int16_t mode, int32_t y, int32_t z,
                    int16_t state, int32_t spare);
int Flash_Color(const char* name, int16_t period);
// Slot 3 of the remote action-routine table names it.
int Save_Screen(const char* frame, const char* name);
int Set_AR_Call_Lock(const char* name, int32_t lock);
int Set_AR_Call_Limit(const char* name, int32_t limit);
int Set_Warehouse(const char* name);

// Tests only: every routine's next call rings the bell again.
void KX_reset_unimplemented_bells();
