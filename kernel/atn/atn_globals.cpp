#include "kernel/atn/atn_globals.h"

#include <cstring>

#include "kernel/atn/atn_internal.h"
#include "support/util/msg.h"

namespace {

constexpr int kRows = 100;
constexpr size_t kNameBytes = 20;
constexpr size_t kTextBytes = 100;

template <typename Value>
struct global_row {
  char name[kNameBytes];
  Value value;
};
using text_value = char[kTextBytes];

template <typename Value>
struct global_table {
  global_row<Value> rows[kRows];
  int32_t count;
  // Set once the last row is taken: the count then stays at 99 so that each
  // further new name takes that row, but the row's name is still looked up.
  bool full;
};

struct {
  global_table<text_value> texts;
  global_table<float> floats;
  global_table<int32_t> integers;
} store;

bool tables_ready = false;

// The first operation of any kind sets all three tables up at once.
void ensure_tables() {
  if (tables_ready) return;
  memset(&store, 0, sizeof store);
  tables_ready = true;
}

template <typename Value>
global_row<Value>* find(global_table<Value>& table, const char* name) {
  ensure_tables();
  const int32_t rows = table.full ? kRows : table.count;
  for (int32_t i = 0; i < rows; ++i)
    if (strncmp(table.rows[i].name, name, kNameBytes) == 0) return &table.rows[i];
  return nullptr;
}

void warn_long_name(const char* name) {
  if (strlen(name) >= kNameBytes) KX_MSG_ERROR(68, 4, "Warning:Global Variable Name too long ( max 19).\n");
}

void warn_long_text() { KX_MSG_ERROR(68, 5, "Warning:Global Variable String too long ( max 99).\n"); }

// Takes the row at index count for a new name; a full table keeps handing
// out its last row.
template <typename Value>
global_row<Value>* add(global_table<Value>& table, const char* name, void (*overflow)()) {
  global_row<Value>* row = &table.rows[table.count];
  memset(row->name, 0, kNameBytes);
  strncpy(row->name, name, kNameBytes - 1);
  if (++table.count == kRows) {
    overflow();
    table.count = kRows - 1;
    table.full = true;
  }
  return row;
}

void copy_8bit(char* field, const char* value) {
  strncpy(field, value, kTextBytes - 1);
  field[kTextBytes - 1] = '\0';
}

// A 16-bit text goes in whole with its terminator when it fits; a longer one
// keeps as many whole units as leave room for the terminating unit.
void copy_16bit(char* field, const char* value) {
  size_t bytes = atn_text_bytes(value);
  if (bytes > kTextBytes) bytes = kTextBytes;
  memcpy(field, value, bytes - 2);
  field[bytes - 2] = '\0';
  field[bytes - 1] = '\0';
}

template <typename Value>
Value* store_number(global_table<Value>& table, const char* name, Value value, void (*overflow)()) {
  warn_long_name(name);
  global_row<Value>* row = find(table, name);
  if (!row) row = add(table, name, overflow);
  row->value = value;
  return &row->value;
}

template <typename Value>
Value retrieve_number(global_table<Value>& table, const char* name, Value absent) {
  const global_row<Value>* row = find(table, name);
  return row ? row->value : absent;
}

}  // namespace

char* Store_String_Global(const char* name, const char* value) {
  name = atn_or_empty(name);
  value = atn_or_empty(value);
  ATN_TRACED(KX_PRINT_TRACE("Store_String_Global( \"%s\", \"%s\" )\n", name, value));
  warn_long_name(name);
  global_row<text_value>* row = find(store.texts, name);
  const bool wide = row && atn_is_16bit_text(value);
  if (wide ? atn_text_bytes(value) > kTextBytes : strlen(value) >= kTextBytes) warn_long_text();
  if (!row) {
    row = add(store.texts, name, [] { KX_MSG_ERROR(68, 1, "Warning:String Table Overflow.\n"); });
  }
  if (wide) {
    copy_16bit(row->value, value);
  } else {
    copy_8bit(row->value, value);
  }
  return row->value;
}

const char* Retrieve_String_Global(const char* name) {
  name = atn_or_empty(name);
  ATN_TRACED(KX_PRINT_TRACE("Retrieve_String_Global( \"%s\" )\n", name));
  global_row<text_value>* row = find(store.texts, name);
  return row ? row->value : "";
}

void Append_String_Global(const char* name, const char* text) {
  name = atn_or_empty(name);
  text = atn_or_empty(text);
  ATN_TRACED(KX_PRINT_TRACE("Append_String_Global( \"%s\", \"%s\" )\n", name, text));
  global_row<text_value>* row = find(store.texts, name);
  if (!row) return;
  const size_t have = strnlen(row->value, kTextBytes - 1);
  if (have + strlen(text) >= kTextBytes) warn_long_text();
  strncat(row->value, text, kTextBytes - 1 - have);
}

float* Store_Float_Global(const char* name, float value) {
  name = atn_or_empty(name);
  ATN_TRACED(KX_PRINT_TRACE("Store_Float_Global( \"%s\", %f )\n", name, value));
  return store_number(store.floats, name, value, [] { KX_MSG_ERROR(68, 2, "Warning:Float Table Overflow.\n"); });
}

float Retrieve_Float_Global(const char* name) {
  name = atn_or_empty(name);
  ATN_TRACED(KX_PRINT_TRACE("Retrieve_Float_Global( \"%s\" )\n", name));
  return retrieve_number(store.floats, name, -1.0f);
}

void Increment_Float_Global(const char* name, float delta) {
  name = atn_or_empty(name);
  ATN_TRACED(KX_PRINT_TRACE("Increment_Float_Global( \"%s\", %f )\n", name, delta));
  if (global_row<float>* row = find(store.floats, name))
    row->value = static_cast<float>(static_cast<double>(row->value) + static_cast<double>(delta));
}

int32_t* Store_Integer_Global(const char* name, int32_t value) {
  name = atn_or_empty(name);
  ATN_TRACED(KX_PRINT_TRACE("Store_Integer_Global( \"%s\", %d )\n", name, value));
  return store_number(store.integers, name, value,
                      [] { KX_MSG_ERROR(68, 3, "Warning:Integer Table Overflow.\n"); });
}

int32_t Retrieve_Integer_Global(const char* name) {
  name = atn_or_empty(name);
  ATN_TRACED(KX_PRINT_TRACE("Retrieve_Integer_Global( \"%s\" )\n", name));
  return retrieve_number(store.integers, name, -1);
}

void Increment_Integer_Global(const char* name, int32_t delta) {
  name = atn_or_empty(name);
  ATN_TRACED(KX_PRINT_TRACE("Increment_Integer_Global( \"%s\", %d )\n", name, delta));
  global_row<int32_t>* row = find(store.integers, name);
  if (!row) {
    KX_MSG_ERROR(68, 6, "Warning: No entry present for %s.\n", name);
    return;
  }
  row->value = static_cast<int32_t>(static_cast<uint32_t>(row->value) + static_cast<uint32_t>(delta));
}

void atn_globals_reset_for_tests() { tables_ready = false; }
