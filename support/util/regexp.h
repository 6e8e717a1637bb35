// Regular expressions: a pattern is compiled into a byte program of linked
// nodes and matched by a backtracking interpreter; regsub builds text from
// the parts of a match.
//
// Syntax: branches separated by '|'; a piece is an atom followed by at most
// one of '*', '+', '?'; atoms are '^', '$', '.', a bracket set ("[a-z]",
// "[^...]"), a parenthesised expression (at most 9), '\' with any character,
// or a run of ordinary characters.
//
// Errors go to the fatal print hook and make the operation fail. One
// compilation or match runs at a time (GUI thread only).
#pragma once

#include <cstddef>

constexpr int REGEXP_NSUBEXP = 10;

struct regexp {
  // Sub-match 0 is the whole match, 1 to 9 the groups in the order of their
  // '('; null for a group that did not take part. Point into the subject.
  const char* startp[REGEXP_NSUBEXP];
  const char* endp[REGEXP_NSUBEXP];
  const char* must;  // a text every match contains, inside program; or null
  int must_length;
  char start_char;  // every match starts with it; 0 when unknown
  char anchored;    // matches only at the subject's start
  unsigned char program[1];  // magic byte, then the nodes
};

// A new expression, released with free(); null after an error.
regexp* regexp_compile(const char* pattern);
// 1 when the expression matches somewhere in subject (startp/endp then say
// where), else 0. A match that needs more backtracking than a sane pattern
// ever does is abandoned with a message on the error hook and gives 0.
int regexp_execute(regexp* prog, const char* subject);
// Copies source to dest (dest_size bytes, always terminated), with '&' and
// "\0" standing for the whole match and "\1".."\9" for the groups; "\\" and
// "\&" give '\' and '&'. 0, or -1 after an error or when the text was cut.
int regsub(const regexp* prog, const char* source, char* dest, size_t dest_size);
// Reports message on the fatal hook as "regexp(3): <message>".
void regexp_error(const char* message);
