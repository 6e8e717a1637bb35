// Message catalogues and print hooks.
//
// Every user-visible text is fetched by (set, number) with its English text
// written at the call as the default, then printed through one of three hooks.
// The catalogue rows are generated at build time from the calls below, so a
// call must name its set and number as integer literals and its text as one
// or more adjacent string literals.
#pragma once

#include <cstdarg>

#define KX_PRINTF_FMT(a, b) __attribute__((format(printf, a, b)))

using msg_fatal_fn = void (*)(const char* format, ...);
using msg_print_fn = int (*)(const char* format, ...);

extern msg_fatal_fn msg_fatal_hook;
extern msg_print_fn msg_error_hook;
extern msg_print_fn msg_trace_hook;

void msg_default_fatal(const char* format, ...) KX_PRINTF_FMT(1, 2);
int msg_default_error(const char* format, ...) KX_PRINTF_FMT(1, 2);
int msg_default_trace(const char* format, ...) KX_PRINTF_FMT(1, 2);

// The runtime catalogue (87 sets) and the support catalogue (24 sets).
const char* kx_msg_lookup(int set, int number, const char* default_text);
void kx_msg_set_language(int language);
const char* msg_lookup(int set, int number, const char* default_text);
void msg_set_language(int language);

// Only here so the compiler checks each call's arguments against its English
// text; never called.
inline void kx_msg_format_check(const char*, ...) KX_PRINTF_FMT(1, 2);
inline void kx_msg_format_check(const char*, ...) {}

// The usual call: "if the hook is set, call it with the looked-up text".
#define KX_MSG_(hook, lookup, set, number, text, ...)                                   \
  do {                                                                                  \
    if (false) kx_msg_format_check(text __VA_OPT__(, ) __VA_ARGS__);                    \
    if (hook) hook(lookup(set, number, text) __VA_OPT__(, ) __VA_ARGS__);               \
  } while (0)

// Runtime catalogue.
#define KX_MSG_FATAL(set, number, text, ...) KX_MSG_(msg_fatal_hook, kx_msg_lookup, set, number, text __VA_OPT__(, ) __VA_ARGS__)
#define KX_MSG_ERROR(set, number, text, ...) KX_MSG_(msg_error_hook, kx_msg_lookup, set, number, text __VA_OPT__(, ) __VA_ARGS__)
#define KX_MSG_TRACE(set, number, text, ...) KX_MSG_(msg_trace_hook, kx_msg_lookup, set, number, text __VA_OPT__(, ) __VA_ARGS__)
// Support catalogue.
#define MSG_FATAL(set, number, text, ...) KX_MSG_(msg_fatal_hook, msg_lookup, set, number, text __VA_OPT__(, ) __VA_ARGS__)
#define MSG_ERROR(set, number, text, ...) KX_MSG_(msg_error_hook, msg_lookup, set, number, text __VA_OPT__(, ) __VA_ARGS__)
#define MSG_TRACE(set, number, text, ...) KX_MSG_(msg_trace_hook, msg_lookup, set, number, text __VA_OPT__(, ) __VA_ARGS__)

// Texts that a module prints as they stand, without a catalogue.
#define KX_PRINT_(hook, text, ...)                                       \
  do {                                                                   \
    if (false) kx_msg_format_check(text __VA_OPT__(, ) __VA_ARGS__);     \
    if (hook) hook(text __VA_OPT__(, ) __VA_ARGS__);                     \
  } while (0)
#define KX_PRINT_ERROR(text, ...) KX_PRINT_(msg_error_hook, text __VA_OPT__(, ) __VA_ARGS__)
#define KX_PRINT_TRACE(text, ...) KX_PRINT_(msg_trace_hook, text __VA_OPT__(, ) __VA_ARGS__)
#define KX_PRINT_FATAL(text, ...) KX_PRINT_(msg_fatal_hook, text __VA_OPT__(, ) __VA_ARGS__)

// Generated data (see tools/gen_msg_catalogue.py).
struct msg_row {
  const char* slot[4];  // English, French, a third language, English again
};
struct msg_catalogue {
  int set_count;
  const int* row_count;        // indexed by set, [0] unused
  const msg_row* const* rows;  // first row of each set, [0] unused
};
extern const msg_catalogue kx_runtime_catalogue;
extern const msg_catalogue kx_support_catalogue;
