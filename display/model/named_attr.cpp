/*
 * Keeps four global hash tables, one for each named_kind, each holding 64 singly linked chains of
 * heap-allocated named_attr entries. Kinds outside 1 to 4 map to no table, so calls with them do
 * nothing or return null. A lookup by name hashes to one bucket; a lookup by value scans every
 * bucket.
 */
#include "display/model/named_attr.h"

#include <cstring>

#include "support/util/mem.h"
#include "support/util/name_hash.h"

namespace {

named_attr* tables[4][NAMED_BUCKETS];

// Masking with 63 keeps the index inside the 64 buckets.
int bucket_of(const char* name) { return KX_name_hash(name) & (NAMED_BUCKETS - 1); }

}  // namespace

named_attr** KX_named_table(int kind) { return kind >= 1 && kind <= 4 ? tables[kind - 1] : nullptr; }

named_attr* KX_named_table_find(const char* name, int kind) {
  named_attr** table = KX_named_table(kind);
  if (!table || !name) return nullptr;
  for (named_attr* e = table[bucket_of(name)]; e; e = e->next)
    if (std::strcmp(e->name, name) == 0) return e;
  return nullptr;
}

void KX_named_table_add(const char* name, int16_t value, int kind) {
  named_attr** table = KX_named_table(kind);
  if (!table || !name) return;
  // An existing name is rebound in place, so each name appears at most once in a table.
  if (named_attr* e = KX_named_table_find(name, kind)) {
    e->value = value;
    return;
  }
  size_t length = std::strlen(name);
  auto* e = static_cast<named_attr*>(mem_alloc(sizeof(named_attr)));
  e->name = static_cast<char*>(mem_alloc(length + 1));
  std::memcpy(e->name, name, length + 1);
  e->value = value;
  named_attr** head = &table[bucket_of(name)];
  e->next = *head;
  *head = e;
}

named_attr* KX_named_table_find_value(named_attr* const* table, int16_t value) {
  if (!table) return nullptr;
  for (int b = 0; b < NAMED_BUCKETS; ++b)
    for (named_attr* e = table[b]; e; e = e->next)
      if (e->value == value) return e;
  return nullptr;
}

void KX_named_tables_reset_for_tests() {
  for (auto& table : tables) {
    for (named_attr*& head : table) {
      while (head) {
        named_attr* e = head;
        head = e->next;
        // The sizes match the allocations: the name's length plus its terminator, then the entry.
        mem_free(e->name, std::strlen(e->name) + 1);
        mem_free(e, sizeof(named_attr));
      }
    }
  }
}
