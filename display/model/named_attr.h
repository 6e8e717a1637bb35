// The four tables that bind names to the application's colour, line-style
// and texture indexes and to font ids: 64 buckets each (KX_name_hash),
// new names at the head of their bucket, exact case-sensitive names.
#pragma once

#include <cstdint>

struct named_attr {
  char* name;
  int16_t value;
  named_attr* next;
};

enum named_kind : int { NAMED_COLORS = 1, NAMED_LINESTYLES = 2, NAMED_TEXTURES = 3, NAMED_FONTS = 4 };
constexpr int NAMED_BUCKETS = 64;

// The entry of that name, or null (also for a null name or another kind).
named_attr* KX_named_table_find(const char* name, int kind);
// Rebinds the name when it is there, else adds it with a copy of the name.
void KX_named_table_add(const char* name, int16_t value, int kind);
// The table itself (its 64 bucket heads), or null for another kind.
named_attr** KX_named_table(int kind);
// The first entry holding value, buckets 0 to 63 in order, each from its
// head; null when none.
named_attr* KX_named_table_find_value(named_attr* const* table, int16_t value);

// Tests only: the tables empty again.
void KX_named_tables_reset_for_tests();
