/*
 * Reports each action routine of a contiguous id range, from AR_Store_ZUL_Value to
 * AR_Remove_Gbl_Shm, as reached without being carried out. The public entry points either send
 * their typed arguments through AR_CALL or send only the routine id through the dispatcher. The
 * dispatcher leads to ar_not_carried_out, which writes one error message per call. It rings the
 * console bell on a routine's first call only, using a per-routine flag table that
 * KX_reset_unimplemented_bells restores.
 */
#include "actions/unimplemented.h"

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "support/util/msg.h"

namespace {

constexpr int kFirst = AR_Store_ZUL_Value;
// Assumes the ids of the range are contiguous, so that id minus kFirst indexes flag; the test
// checks the count against its 23 rows.
constexpr int kCount = AR_Remove_Gbl_Shm - AR_Store_ZUL_Value + 1;

// Per routine, 1 until its first call has rung the bell.
struct first_calls {
  int16_t flag[kCount];
  // Every flag starts at 1, so assigning a freshly built object re-arms every bell at once.
  constexpr first_calls() : flag{} {
    for (int16_t& f : flag) f = 1;
  }
};
first_calls first_call;

// The ones that would need other processes sharing the prototype.
bool needs_processes(int id) {
  // Exactly these five ids get the single-process message; every other id gets the unimplemented
  // one.
  return id == AR_Set_AR_Call_Lock || id == AR_Set_AR_Call_Limit || id == AR_Channel_Shmem_Lock ||
         id == AR_Set_Xapp_Mode || id == AR_Set_Warehouse;
}

// Sends only the id, with no argument block, so whatever the variadic caller passed is never read.
int reached(ar_id id) { return static_cast<int>(KX_call_ar(id, nullptr)); }

}  // namespace

intptr_t ar_not_carried_out(ar_call& c) {
  const ar_row& row = *c.row;
  if (needs_processes(row.id)) {
    KX_MSG_ERROR(48, 2, "The AR %s is not applicable to single process YRT.\n", row.name);
  } else {
    KX_MSG_ERROR(48, 1, "Unimplemented AR %s is accessed\n", row.name);
  }
  // For example, an id three past kFirst uses slot 3; an id outside the range still gets its
  // message but never a bell.
  const int slot = row.id - kFirst;
  if (slot >= 0 && slot < kCount && first_call.flag[slot]) {
    // The bell comes after the message, which is the order the tests expect in the error stream.
    KX_PRINT_ERROR("\a");
    first_call.flag[slot] = 0;
  }
  // Every routine handled here yields 0, whichever message it wrote.
  return 0;
}

void KX_reset_unimplemented_bells() { first_call = first_calls{}; }

// The variadic routines ignore their arguments, so generated code may pass any number of them of
// any type.
int Store_ZUL_Value(...) { return reached(AR_Store_ZUL_Value); }
int Retrieve_ZUL_Value(...) { return reached(AR_Retrieve_ZUL_Value); }
int Increment_ZUL_Value(...) { return reached(AR_Increment_ZUL_Value); }
int Set_Channel_Transfer_Threshold(...) { return reached(AR_Set_Channel_Transfer_Threshold); }
int Channel_Shmem_Lock(...) { return reached(AR_Channel_Shmem_Lock); }
int Store_Integer_Sim(...) { return reached(AR_Store_Integer_Sim); }
int Retrieve_Integer_Sim(...) { return reached(AR_Retrieve_Integer_Sim); }
int Increment_Integer_Sim(...) { return reached(AR_Increment_Integer_Sim); }
int Store_Float_Sim(...) { return reached(AR_Store_Float_Sim); }
int Retrieve_Float_Sim(...) { return reached(AR_Retrieve_Float_Sim); }
int Increment_Float_Sim(...) { return reached(AR_Increment_Float_Sim); }
int Store_String_Sim(...) { return reached(AR_Store_String_Sim); }
int Retrieve_String_Sim(...) { return reached(AR_Retrieve_String_Sim); }
int Append_String_Sim(...) { return reached(AR_Append_String_Sim); }
int Mark_Message_Updated(...) { return reached(AR_Mark_Message_Updated); }
int Set_Xapp_Mode(...) { return reached(AR_Set_Xapp_Mode); }
int Remove_Gbl_Shm(...) { return reached(AR_Remove_Gbl_Shm); }

// These routines pass typed arguments through AR_CALL, so their rows receive real argument values
// rather than just an id.
int Drive_XY_Object(const char* frame, const char* object, int32_t x, int16_t mode, int32_t y, int32_t z,
                    int16_t state, int32_t spare) {
  return AR_CALL(Drive_XY_Object, frame, object, x, mode, y, z, state, spare);
}

int Flash_Color(const char* name, int16_t period) { return AR_CALL(Flash_Color, name, period); }

int Save_Screen(const char* frame, const char* name) { return AR_CALL(Save_Screen, frame, name); }

int Set_AR_Call_Lock(const char* name, int32_t lock) { return AR_CALL(Set_AR_Call_Lock, name, lock); }

int Set_AR_Call_Limit(const char* name, int32_t limit) { return AR_CALL(Set_AR_Call_Limit, name, limit); }

int Set_Warehouse(const char* name) { return AR_CALL(Set_Warehouse, name); }
