// The registry: its rows, lookups, and add-reference / release with the
// loading and unloading of libraries in configuration-file mode.
#include "support/mosk/mosk.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/os/library.h"

namespace {

// The process's single registry: mode, row count and row array, which in static mode is the
// application's table and in file mode is what mosk_read_config returned.
struct registry {
  int mode;
  int count;
  Mosk_List* rows;
};

registry reg;

// Holds the last answer to a version query; each version query returns the same pointer and
// overwrites the pair the previous one returned.
int version_pair[2];

// Either field marks the registry as set up, so a static table with no rows still counts as
// initialised.
bool initialised() { return reg.count != 0 || reg.rows != nullptr; }

// Only a pointer to the start of one of the registry's rows is a row; a
// pointer into the middle of one would read its fields misaligned.
bool is_row(const Mosk_List* row) {
  if (reg.rows == nullptr || row == nullptr) return false;
  const auto at = reinterpret_cast<uintptr_t>(row);
  const auto first = reinterpret_cast<uintptr_t>(reg.rows);
  if (at < first) return false;
  const uintptr_t offset = at - first;
  // Dividing by the row size counts whole rows from the start: an offset of 3 rows is row 3 when
  // the count exceeds 3, while an offset of half a row leaves a remainder and is rejected.
  return offset / sizeof(Mosk_List) < static_cast<uintptr_t>(reg.count) && offset % sizeof(Mosk_List) == 0;
}

// Rows without a library name never match, so they are never taken to share a module.
bool same_library(const Mosk_List& a, const Mosk_List& b) {
  return a.library != nullptr && b.library != nullptr && strcmp(a.library, b.library) == 0;
}

// A row matches only on the exact type string and both version numbers; a null type never matches.
bool matches(const Mosk_List& row, const char* type, int major, int minor) {
  return row.type != nullptr && strcmp(row.type, type) == 0 && row.major == major && row.minor == minor;
}

}  // namespace

// Any code without text, success codes included, gives null.
const char* mosk_error_text(int code) {
  switch (code) {
    case MOSK_ERR_NO_CONFIG: return "configuration file not found ";
    case MOSK_ERR_NO_SERVICE: return "service doesn't exist ";
    case MOSK_ERR_EMPTY: return "service empty ";
    case MOSK_ERR_NO_LIBRARY: return "dll doesn't exist ";
    case MOSK_ERR_NOT_LOADED: return "dll is not loaded please do addref(). ";
    case MOSK_ERR_STILL_USED: return "cannot unload the dll it is still referenced ! ";
    case MOSK_ERR_UNLOADED: return "the dll/so was already unloaded ! ";
    case MOSK_ERR_INVALID: return "invalid parameters  ! ";
    default: return nullptr;
  }
}

int mosk_initialize(const void* table_or_file, int mode) {
  // A second initialise is refused until mosk_terminate resets the registry.
  if (initialised()) return MOSK_ERR_INITIALISED;
  if (mode == MOSK_ENUM_STATIC_CFG) {
    if (table_or_file == nullptr) return MOSK_ERR_INVALID;
    // The application's table is used in place; the registry keeps its use
    // counts in it.
    auto* table = static_cast<Mosk_List*>(const_cast<void*>(table_or_file));
    // The table ends at its first row with a null type, and that row is not counted.
    int count = 0;
    while (table[count].type != nullptr) ++count;
    reg = registry{MOSK_ENUM_STATIC_CFG, count, table};
    return count;
  }
  if (mode != MOSK_ENUM_FILE_CFG || table_or_file == nullptr) return MOSK_ERR_INVALID;
  Mosk_List* rows = nullptr;
  int count = 0;
  // mosk_read_config allocates the rows; a negative result is an error code passed back unchanged.
  const int result = mosk_read_config(static_cast<const char*>(table_or_file), &rows, &count);
  if (result < 0) return result;
  reg = registry{MOSK_ENUM_FILE_CFG, count, rows};
  return count;
}

int mosk_offer_services_file() {
  const char* data = getenv("KIVO_DATA");
  if (data == nullptr || data[0] == '\0') return MOSK_ERR_NO_CONFIG;
  std::string path(data);
  // The slash is added only when missing, so "/data" and "/data/" both give
  // "/data/Extensions/Services.txt".
  if (path.back() != '/') path += '/';
  path += "Extensions/Services.txt";
  return mosk_initialize(path.c_str(), MOSK_ENUM_FILE_CFG);
}

int mosk_terminate(int) {
  // Only file-mode rows are freed here, since a static table belongs to the application; resetting
  // reg afterwards lets initialise run again.
  if (reg.mode == MOSK_ENUM_FILE_CFG && reg.rows != nullptr) mosk_free_rows(reg.rows, reg.count);
  reg = registry{};
  return 0;
}

intptr_t mosk_query(Mosk_List* row, int field) {
  const auto code = reinterpret_cast<intptr_t>(row);
  // A row argument in the error-code range is taken as a code, so error text can be asked for
  // through the same call; this check has to come before is_row, which would reject it.
  if (field == MOSK_FIELD_ERROR_TEXT && code >= MOSK_ERR_INVALID && code <= MOSK_ERR_NO_CONFIG) {
    return reinterpret_cast<intptr_t>(mosk_error_text(static_cast<int>(code)));
  }
  if (!is_row(row)) return MOSK_ERR_NO_SERVICE;
  switch (field) {
    case MOSK_FIELD_DESCRIPTION: return reinterpret_cast<intptr_t>(row->description);
    case MOSK_FIELD_EXTENSION: return reinterpret_cast<intptr_t>(row->extension);
    case MOSK_FIELD_ENTRY:
      // The entry is handed out only while the row is referenced; an unreferenced row gives 0.
      return row->use_count > 0 ? reinterpret_cast<intptr_t>(row->entry) : 0;
    case MOSK_FIELD_ENTRY_NAME: return reinterpret_cast<intptr_t>(row->entry_name);
    case MOSK_FIELD_LIBRARY: return reinterpret_cast<intptr_t>(row->library);
    case MOSK_FIELD_VERSION:
      version_pair[0] = row->major;
      version_pair[1] = row->minor;
      return reinterpret_cast<intptr_t>(version_pair);
    case MOSK_FIELD_LOADED: return row->use_count > 0 ? 1 : 0;
    case MOSK_FIELD_MODULE: return reinterpret_cast<intptr_t>(row->module);
    case MOSK_FIELD_SPARE: return row->spare;
    default: return MOSK_ERR_INVALID;
  }
}

int mosk_all_rows(Mosk_List** rows) {
  *rows = reg.rows;
  return reg.count;
}

int mosk_count(const char* type, int major, int minor) {
  if (type == nullptr) return MOSK_ERR_INVALID;
  int n = 0;
  for (int i = 0; i < reg.count; ++i) n += matches(reg.rows[i], type, major, minor) ? 1 : 0;
  // No match gives NO_SERVICE instead of 0.
  return n > 0 ? n : MOSK_ERR_NO_SERVICE;
}

int mosk_list(const char* type, int major, int minor, Mosk_List*** rows) {
  if (type == nullptr || rows == nullptr) return MOSK_ERR_INVALID;
  // With a null *rows the array is allocated to the exact match count and becomes the caller's to
  // free; an array passed in must already hold at least that many entries.
  if (*rows == nullptr) {
    const int n = mosk_count(type, major, minor);
    if (n < 0) return n;
    *rows = static_cast<Mosk_List**>(calloc(static_cast<size_t>(n), sizeof(Mosk_List*)));
    if (*rows == nullptr) return MOSK_ERR_INVALID;
  }
  int stored = 0;
  for (int i = 0; i < reg.count; ++i) {
    if (matches(reg.rows[i], type, major, minor)) (*rows)[stored++] = &reg.rows[i];
  }
  return stored > 0 ? stored : MOSK_ERR_NO_SERVICE;
}

int mosk_addref(Mosk_List* row, int strict) {
  if (!is_row(row)) return MOSK_ERR_INVALID;
  // The count rises first; loading happens only on the step to 1 in file mode for a row with
  // neither module nor entry, so static rows and loaded ones just return the new count.
  row->use_count++;
  if (row->use_count != 1 || row->module != nullptr || reg.mode != MOSK_ENUM_FILE_CFG || row->entry != nullptr) {
    return row->use_count;
  }
  // A library that another row of it holds already is shared, not loaded
  // again, so that release can tell when its last user is gone.
  os_library* module = nullptr;
  bool shared = false;
  for (int i = 0; i < reg.count; ++i) {
    const Mosk_List& other = reg.rows[i];
    if (&other != row && other.use_count > 0 && other.module != nullptr && same_library(other, *row)) {
      module = other.module;
      shared = true;
      break;
    }
  }
  if (module == nullptr) module = os_library_open(row->library);
  // On failure the count goes back to 0, so a failed first reference leaves the row unloaded and
  // unreferenced.
  if (module == nullptr) {
    row->use_count = 0;
    return MOSK_ERR_NO_LIBRARY;
  }
  // The symbol is a function of the library by contract.
  auto entry = reinterpret_cast<mosk_entry>(os_library_symbol(module, row->entry_name));
  // Without strict, a missing symbol still leaves the module attached with a null entry; with
  // strict, the library is closed only if this row opened it, so a row it was shared from keeps
  // its module.
  if (entry == nullptr && strict == 1) {
    row->use_count = 0;
    if (!shared) os_library_close(module);
    return MOSK_ERR_NOT_LOADED;
  }
  row->entry = entry;
  row->module = module;
  return row->use_count;
}

int mosk_release(Mosk_List* row, int all) {
  if (!is_row(row)) return MOSK_ERR_INVALID;
  // An unreferenced row is left alone and its count returned.
  if (row->use_count <= 0) return row->use_count;
  // An all of 1 drops every reference at once; any other value drops one.
  row->use_count = all == 1 ? 0 : row->use_count - 1;
  if (row->use_count == 0 && reg.mode == MOSK_ENUM_FILE_CFG) {
    bool still_used = false;
    // The library is closed only when no other row naming it is still referenced; this row's
    // module and entry are cleared either way, so the next addref looks the library up again.
    for (int i = 0; i < reg.count; ++i) {
      const Mosk_List& other = reg.rows[i];
      if (&other != row && other.use_count > 0 && same_library(other, *row)) still_used = true;
    }
    if (!still_used && row->module != nullptr) os_library_close(row->module);
    row->module = nullptr;
    row->entry = nullptr;
  }
  return row->use_count;
}
