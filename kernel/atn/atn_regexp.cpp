// '^' patterns through the support library's regular expressions. The
// library reports its errors on the fatal hook; a bad pattern in the tables
// of an ATN must not end the run, so its report goes to the error hook and
// the pattern simply never matches.
#include <cstdlib>

#include "kernel/atn/atn_internal.h"
#include "support/util/regexp.h"

namespace {

// The error hook's printing without the end of the run: the ATN's warning.
class fatal_to_error {
 public:
  fatal_to_error() : saved_(msg_fatal_hook) { msg_fatal_hook = __atn_warning; }
  ~fatal_to_error() { msg_fatal_hook = saved_; }

 private:
  msg_fatal_fn saved_;
};

}  // namespace

regexp* atn_regexp_compile(const char* text) {
  fatal_to_error quiet;
  return regexp_compile(text);
}

bool atn_regexp_matches(regexp* program, const char* string) {
  fatal_to_error quiet;
  return regexp_execute(program, string) == 1;
}

void atn_regexp_free(regexp* program) { free(program); }
