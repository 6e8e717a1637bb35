// Starting programs. A program is always started from an argument vector,
// never through a shell, so no argument can change what is run.
#pragma once

struct os_process {
  int pid;  // 0 when no program was started
};

// Starts argv[0] (looked up in PATH when it holds no '/') with argv, which
// ends with a null pointer. With output_path the program's standard output
// and error go to that file, which must not exist yet, and its standard input
// is empty; otherwise it shares the caller's. Returns false, with out->pid 0
// and errno saying why, when the file cannot be made or the program cannot be
// started.
bool os_process_start(const char* const* argv, const char* output_path, os_process* out);

// Waits for the program to end: its exit code, 128 + the signal number when a
// signal ended it, or -1 when it is not a program we can wait for.
int os_process_wait(os_process process);

// True when the program has ended (its exit status is then collected).
bool os_process_finished(os_process process);
