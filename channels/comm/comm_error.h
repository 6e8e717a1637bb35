// The communication library's one error reporter: a numbered text table, the
// last code and message for callers that ask, and optional output.
#pragma once

#include <cstdint>

constexpr int COMM_ERROR_COUNT = 83;

using comm_error_hook_fn = void (*)(const char* message);

void comm_error(const char* reporter, int code, const char* argument);
void comm_set_error_output(int on, comm_error_hook_fn hook);
int32_t comm_last_error();
const char* comm_last_message();
void comm_clear_message();
// The table text of a code; a code outside the table (a peer's report can
// carry any byte) gets a neutral text.
const char* comm_error_text(int code);
