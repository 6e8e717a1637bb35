// Typed values of channel members: the ten type codes and the one converter
// through which every typed value moves, with assignment or arithmetic.
//
// Codes 0..4 ("C" "S" "L" "F" "D") are signed 8/16/32-bit integers and
// single/double floats; codes 5..9 ("VC" .. "VD") are raw data of the same
// widths, copied (S and L byte-reversed) and never combined arithmetically.
#pragma once

enum data_type_code_t {
  DT_C = 0, DT_S, DT_L, DT_F, DT_D,
  DT_VC, DT_VS, DT_VL, DT_VF, DT_VD,
};

// destination = destination op source
enum data_type_op { DT_ASSIGN = 0, DT_ADD, DT_SUB, DT_MUL, DT_DIV };

int data_type_size(int code);          // -1 outside 0..9
const char* data_type_name(int code);  // null outside 0..9
int data_type_code(const char* name);  // exact, case-sensitive; -1 when none

void data_type_convert(int src_code, const void* src, int dst_code, void* dst, int op);
// Element by element for the smaller count; returns that count.
int data_type_convert_array(int src_code, const void* src, int src_count, int dst_code, void* dst,
                            int dst_count, int op);
// result[i] = a[i] op b[i] for the smallest count; returns that count.
int data_type_combine_arrays(int a_code, const void* a, int a_count, int b_code, const void* b,
                             int b_count, int result_code, void* result, int result_count, int op);
// The first element that equals the value once converted to its type, or null.
const void* data_type_find_value(int value_code, const void* value, int array_code,
                                 const void* array, int count);

// "first:second", or the one name given, in a static 256-byte text that the
// next call overwrites.
const char* error_context_text(const char* first, const char* second);
