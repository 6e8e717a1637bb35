/*
 * Records the latest IPC failure as a code and a message, and prints it when asked. Each report
 * overwrites the single process-wide code and text, builds "function: description (detail)", and,
 * if printing is on, hands the text to the installed printer or writes it to stderr. Getters
 * return only the most recent report.
 */
#include <cstdio>
#include <string>

#include "support/sim_util/shmem.h"
#include "support/sim_util/shmem_internal.h"
#include "support/util/text_util.h"

namespace {

constexpr const char* error_table[IPC_ERROR_COUNT] = {
    "No error",
    "Cannot Access File",
    "Cannot get shared memory segment",
    "Cannot get semaphore",
    "Cannot get shared memory lock",
    "Cannot get break value",
    "Cannot attach shared memory",
    "Cannot remove shared memory",
    "Cannot detach shared memory",
    "Cannot remove semaphore",
    "Reinitialization Error",
    "Semaphore operation failure",
    "Illegal Access Type specified",
    "Illegal Access specified",
    "Existing Shared Memory Segment is wrong size",
    "Shared Memory control operation failure",
    "Invalid argument value",
    "Unbalanced Semaphore un/lock operations",
    "Shared Memory Segment is damaged",
};

int last_code = 0;
char error_text[256] = "";
int print_flag = 0;
void (*print_function)(const char*) = nullptr;

}  // namespace

const char* ipc_error_table_text(int code) {
  // A code outside the table, negative or too large, reads as "Unknown error" rather than indexing
  // past the array.
  return code >= 0 && code < IPC_ERROR_COUNT ? error_table[code] : "Unknown error";
}

int ipc_report(const char* function, int code, const char* detail) {
  last_code = code;
  if (!function) function = "";
  if (detail) {
    // Details carry key file paths from the environment: printed escaped.
    snprintf(error_text, sizeof error_text, "%s: %s (%s)", function, ipc_error_table_text(code),
             str_escape_controls(detail).c_str());
  } else {
    // snprintf cuts longer messages to 255 characters plus the terminator.
    snprintf(error_text, sizeof error_text, "%s: %s", function, ipc_error_table_text(code));
  }
  if (print_flag) {
    if (print_function) {
      print_function(error_text);
    } else {
      fprintf(stderr, "%s\n", error_text);
    }
  }
  // Returning 0 lets bool callers write `return ipc_report(...)` and get false.
  return 0;
}

int ipc_report_foreign(const char* function, int code, const char* kind, const char* key_file) {
  // For kind "semaphore" and key file "k" the detail reads "its key is taken by another key file's
  // semaphore; k".
  const std::string detail = std::string("its key is taken by another key file's ") + kind + "; " + key_file;
  return ipc_report(function, code, detail.c_str());
}

void ipc_set_report(int print, void (*function)(const char* text)) {
  print_flag = print;
  print_function = function;
}

int ipc_last_error() { return last_code; }

const char* ipc_error_text() { return error_text; }
