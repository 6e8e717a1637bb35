// The plot data stream: a start marker, then tokens with their operands and
// blocks of point records, ended by a zero token.
#include <cstring>

#include "display/classes/plot/plot_private.h"
#include "support/util/msg.h"

namespace {

constexpr unsigned char kStart = 20;

void no_end() { KX_MSG_ERROR(37, 3, "PLOT PROTOCOL ERROR: No END_CHANNEL at end of message\n"); }

int16_t read_i16(const unsigned char* p) {
  int16_t v;
  memcpy(&v, p, 2);
  return v;
}

}  // namespace

void KX_plot_parse_protocol(plot_object* plot, const unsigned char* bytes, size_t size) {
  if (!bytes || size == 0 || bytes[0] != kStart) return;
  uint8_t mode = 1;
  int16_t start = 0, trace = 1, count = 1;
  size_t i = 1;
  for (;;) {
    // Running out of bytes before the end token: the message was cut short.
    if (i >= size) {
      no_end();
      return;
    }
    const auto token = static_cast<int8_t>(bytes[i++]);
    switch (token) {
      case 0:
        return;
      case 20:
        break;
      case 21:
        mode = 1;
        break;
      case 22:
        mode = 2;
        break;
      case 23:
      case 24:
      case 25: {
        if (size - i < 2) {
          no_end();
          return;
        }
        const int16_t v = read_i16(bytes + i);
        i += 2;
        (token == 23 ? start : token == 24 ? trace : count) = v;
        break;
      }
      case 11:
      case 12:
      case 13:
      case 14: {
        static constexpr size_t record_size[] = {4, 8, 8, 12};
        // A count of 0 or below has no records to skip.
        if (count <= 0) break;
        const size_t block = static_cast<size_t>(count) * record_size[token - 11];
        if (size - i < block) {
          no_end();
          return;
        }
        KX_plot_add_points(plot, mode, start, trace, count, nullptr, nullptr, nullptr, token, bytes + i);
        i += block;
        break;
      }
      default:
        KX_MSG_ERROR(37, 2, "PLOT PROTOCOL ERROR: Unknown token\n");
        return;
    }
  }
}
