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
uint32_t generation = 0;  // of the tables, for the rows atn_global_ref keeps

// The first operation of any kind sets all three tables up at once.
void ensure_tables() {
  if (tables_ready) return;
  memset(&store, 0, sizeof store);
  tables_ready = true;
  ++generation;
}

// Names sit zero-padded in their 20-byte fields, so comparing the padded
// key with memcmp is the comparison of at most 20 characters, in a few word
// compares.
template <typename Value>
global_row<Value>* find(global_table<Value>& table, const char* name) {
  ensure_tables();
  char key[kNameBytes] = {};
  memcpy(key, name, strnlen(name, kNameBytes));
  const int32_t rows = table.full ? kRows : table.count;
  for (int32_t i = 0; i < rows; ++i)
    if (memcmp(table.rows[i].name, key, kNameBytes) == 0) return &table.rows[i];
  return nullptr;
}

void warn_long_name(const char* name) {
  if (strnlen(name, kNameBytes) >= kNameBytes) KX_MSG_ERROR(68, 4, "Warning:Global Variable Name too long ( max 19).\n");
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

void text_overflow() { KX_MSG_ERROR(68, 1, "Warning:String Table Overflow.\n"); }
void float_overflow() { KX_MSG_ERROR(68, 2, "Warning:Float Table Overflow.\n"); }
void integer_overflow() { KX_MSG_ERROR(68, 3, "Warning:Integer Table Overflow.\n"); }

// length: strnlen(value, kTextBytes), as the caller measured it.
void copy_8bit(char* field, const char* value, size_t length) {
  const size_t n = length < kTextBytes - 1 ? length : kTextBytes - 1;
  memcpy(field, value, n);
  field[n] = '\0';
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

// Stores a text in the row found for its name, or in a new row when none
// was found.
global_row<text_value>* put_text(global_row<text_value>* row, const char* name, const char* value) {
  const bool wide = row && atn_is_16bit_text(value);
  const size_t length = wide ? 0 : strnlen(value, kTextBytes);
  if (wide ? atn_text_bytes(value) > kTextBytes : length >= kTextBytes) warn_long_text();
  if (!row) row = add(store.texts, name, text_overflow);
  if (wide) {
    copy_16bit(row->value, value);
  } else {
    copy_8bit(row->value, value, length);
  }
  return row;
}

template <typename Value>
global_row<Value>* find_or_add(global_table<Value>& table, const char* name, void (*overflow)()) {
  global_row<Value>* row = find(table, name);
  return row ? row : add(table, name, overflow);
}

template <typename Value>
Value* store_number(global_table<Value>& table, const char* name, Value value, void (*overflow)()) {
  warn_long_name(name);
  global_row<Value>* row = find_or_add(table, name, overflow);
  row->value = value;
  return &row->value;
}

template <typename Value>
Value retrieve_number(global_table<Value>& table, const char* name, Value absent) {
  const global_row<Value>* row = find(table, name);
  return row ? row->value : absent;
}

// The row a reference keeps, while the tables are those it was found in.
// The last row of a table changes hands, so it is never kept.
template <typename Value>
global_row<Value>* kept_row(const atn_global_ref* ref) {
  return tables_ready && ref->generation == generation ? static_cast<global_row<Value>*>(ref->row) : nullptr;
}

template <typename Value>
void keep_row(atn_global_ref* ref, global_table<Value>& table, global_row<Value>* row) {
  ref->row = row != &table.rows[kRows - 1] ? row : nullptr;
  ref->generation = generation;
}

}  // namespace

void atn_store_text_ref(atn_global_ref* ref, const char* value) {
  global_row<text_value>* row = kept_row<text_value>(ref);
  row = put_text(row ? row : find(store.texts, ref->name), ref->name, value);
  keep_row(ref, store.texts, row);
}

void atn_store_float_ref(atn_global_ref* ref, float value) {
  global_row<float>* row = kept_row<float>(ref);
  if (!row) row = find_or_add(store.floats, ref->name, float_overflow);
  row->value = value;
  keep_row(ref, store.floats, row);
}

void atn_store_integer_ref(atn_global_ref* ref, int32_t value) {
  global_row<int32_t>* row = kept_row<int32_t>(ref);
  if (!row) row = find_or_add(store.integers, ref->name, integer_overflow);
  row->value = value;
  keep_row(ref, store.integers, row);
}

char* Store_String_Global(const char* name, const char* value) {
  name = atn_or_empty(name);
  value = atn_or_empty(value);
  ATN_TRACED(KX_PRINT_TRACE("Store_String_Global( \"%s\", \"%s\" )\n", name, value));
  warn_long_name(name);
  return put_text(find(store.texts, name), name, value)->value;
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
  return store_number(store.floats, name, value, float_overflow);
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
  return store_number(store.integers, name, value, integer_overflow);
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
