// The texts the local exchange carries for channel members: items naming a
// member's elements, and their values as text.
//
// Item: a member name, then up to three indices each as a decimal number in
// square brackets, then optionally ':' and an element count (1 when left
// out). No index means one dimension at index 0.
//
// Value text: the elements separated by one tab; short as "%d", int as
// "%ld", float as "%f", double as "%lf"; a char member's elements are its
// bytes themselves, followed by a 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t DCDDE_NAME_SIZE = 60;  // a member name holds at most 59 characters
constexpr size_t DCDDE_VALUE_ROOM = 50;  // bytes of text an element may take

struct dcdde_item {
  char member[DCDDE_NAME_SIZE];
  int32_t indices[3];  // outermost first
  int32_t dimensions;  // 1 to 3
  int32_t count;       // 1 or more
};

// false for an item that starts with '[' or breaks the form above, a name of
// 60 characters or more, an index or count that is negative or past int32.
bool dcdde_parse_item(const char* text, dcdde_item* item);

// The value text of count elements of a channel member type at values, into
// out; false (out empty) when an element would take more than
// DCDDE_VALUE_ROOM bytes, or for an unknown type.
bool dcdde_format_values(const void* values, int32_t count, int32_t type, std::string* out);

// Reads up to max values of the type from the text (size bytes, a 0 ends it
// earlier) into out; stops at the first field that does not convert. The
// number of values stored.
int32_t dcdde_read_values(const char* text, size_t size, int32_t type, void* out, int32_t max);
