// The reader of the network file and of channel files: one scanner over the
// definition reader's logical lines and one recursive-descent parser whose
// first token, injected here, selects the file kind.
#pragma once

#include <cstdio>

struct Comm_Chan;

enum : int { PARS_CHANNEL_FILE = 258, PARS_NETWORK_FILE = 259 };

// Opens the path and prepares a read; target is the channel record for a
// channel file (the process table is the network file's target).
bool pars_begin(int kind, const char* path, Comm_Chan* target);
// 0 accepted, 1 syntax error, 2 nesting beyond its bound.
int cmyc_yyparse();
bool pars_had_error();
// The open file, or null once the scanner reached its end and closed it.
FILE* cmls_file();
void cmls_close();
const char* cmls_file_name();
void pars_set_misalign_tolerant(bool on);
void pars_set_channel(Comm_Chan* channel);

// begin, parse, error flag: true when the file is accepted. Closes the file.
bool pars_read_file(int kind, const char* path, Comm_Chan* target);
