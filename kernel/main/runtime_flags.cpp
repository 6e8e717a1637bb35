/*
 * Defines the trace switches, zero until set, and the three interface tables, null until
 * installed.
 */
#include "kernel/main/runtime_flags.h"

int32_t KX_trace_logic = 0;
int32_t KX_trace_logic_full = 0;
int32_t KX_trace_colors = 0;

const Remote_Ar_Table* KX_remote_ar_table = nullptr;
const Comm_Table* KX_comm_table = nullptr;
const KX_Obl_Table* KX_oblog_table = nullptr;
