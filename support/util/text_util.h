// Multibyte-aware length and copy, in-place case mapping, and word splitting
// and wrapping. Characters are those of the current LC_CTYPE locale.
#pragma once

#include <cstddef>
#include <string>

// Characters up to the end or the first invalid sequence; 0 for null.
size_t mb_strlen(const char* text);
// Copies at most n whole characters and a terminator; returns the count.
// The destination must hold them (n * MB_CUR_MAX + 1 bytes at most).
size_t mb_strncpy(char* dst, const char* src, size_t n);
bool mb_has_multibyte(const char* text);

void str_map_chars(char* text, int (*map)(int));
void str_to_lower(char* text);
void str_to_upper(char* text);
// The value of a hexadecimal digit of either case; -1 for any other character.
int str_hex_digit(char c);

// Tokenises text in place at the separators into at most n slots (all n
// cleared first); returns the number of words stored.
int str_split_words(char* text, char** words, int n, const char* separators);
// "name = value" split in place; false without '=' or without both words.
bool str_split_assignment(char* text, char** name, char** value);
// New texts from mem_alloc (release with strlen + 1); null on bad arguments.
char* str_split_long_words(const char* text, int width);
char* str_wrap_lines(char* text, int width);

// Text from outside (a peer, a file, the environment) made safe to print:
// control bytes, DEL, the C1 controls and bytes that are no well-formed UTF-8
// are written as escapes ("\n", "\t", "\r", "\xNN"), so that the text can
// neither move the terminal's cursor nor forge a line of its own. Other
// UTF-8 characters and the backslash stay as they are, so names and paths
// read as they are and escaping twice changes nothing. At most max_bytes of
// the input are read; a null text gives "".
std::string str_escape_controls(const char* text, size_t max_bytes = 4096);
// The same, appended to out for length bytes of text (NUL bytes included).
void str_append_escaped(std::string& out, const char* text, size_t length);
// Whether str_append_escaped would change these bytes.
bool str_needs_escape(const char* text, size_t length);
