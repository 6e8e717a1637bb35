// Shared between the two halves of the triangulation only.
#pragma once

// Record i of a table whose records run from `first` up to, not including,
// `end`. Outside, a blank spare, with `failed` set: a build given hostile
// input fails rather than reading or writing outside the table.
template <typename T>
T& tri_record(T* table, int i, int first, int end, bool& failed, T& spare) {
  if (i < first || i >= end) {
    failed = true;
    spare = T{};
    return spare;
  }
  return table[i];
}

// True when the last build met a reference outside its tables.
bool tri_failed();
