// Any bytes as an item (up to the first line feed) and a value text (the
// rest): the item is taken or refused whole, the values read stay within
// the room given, and what is read is formatted again within its bounds.
#include <cstdlib>
#include <cstring>
#include <string>

#include "channels/dde/dde_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string all(reinterpret_cast<const char*>(data), size);
  const size_t line = all.find('\n');
  const std::string item_text = all.substr(0, line);
  const std::string values = line == std::string::npos ? std::string() : all.substr(line + 1);
  dcdde_item item;
  if (dcdde_parse_item(item_text.c_str(), &item)) {
    if (strlen(item.member) >= DCDDE_NAME_SIZE || item.count < 1 || item.dimensions < 1 || item.dimensions > 3) {
      abort();
    }
  }
  const int32_t type = size > 0 ? data[0] % 5 : 2;
  alignas(8) unsigned char room[8 * 16];
  const int32_t n = dcdde_read_values(values.data(), values.size(), type, room, 16);
  if (n < 0 || n > 16) abort();
  std::string text;
  if (dcdde_format_values(room, n, type, &text) && type != 0 && text.size() > n * (DCDDE_VALUE_ROOM + 1)) abort();
  return 0;
}
