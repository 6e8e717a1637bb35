// An override stack of the graphics interface layer: 100 entries deep.
// Pushes beyond that are refused with a message but still counted, so that
// the pops that balance them take nothing off the entries below.
#pragma once

#include <cstdint>

#include "support/util/msg.h"

struct gil_stack {
  static constexpr int16_t capacity = 100;

  int16_t depth = -1;  // index of the top entry; -1 when empty
  uint16_t entries[capacity] = {};
  int32_t refused = 0;  // pushes beyond the capacity not yet popped

  bool empty() const { return depth < 0; }
  uint16_t top() const { return entries[depth]; }

  // False when the value was refused.
  bool push(const char* what, uint16_t value) {
    if (refused > 0 || depth + 1 >= capacity) {
      if (refused++ == 0) KX_MSG_ERROR(21, 19, "Too many %s overrides: more than 100 pushed\n", what);
      return false;
    }
    entries[++depth] = value;
    return true;
  }

  // True when an entry remains on the stack after the pop (the new top is
  // to be applied); false when it is empty now. A pop that balances a
  // refused push leaves the stack as it is and reports its top as well.
  bool pop() {
    if (refused > 0) {
      refused--;
      return !empty();
    }
    if (depth >= 0) depth--;
    return !empty();
  }
};
