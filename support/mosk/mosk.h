// The service registry: which plug-in services exist (raster converters,
// input method editors, audio and video players, font loaders, the
// compressor) and their entry functions.
//
// Static-table mode: the rows are a table compiled into the application,
// entry functions included, used in place. Configuration-file mode: the rows
// are read from a text file and each service's shared library is loaded at
// its first use. The first successful mosk_initialize chooses the mode for
// the rest of the run.
//
// Users: mosk_list (or mosk_count) for a type and version, mosk_query field 2
// to pick a row by extension, mosk_addref, mosk_query field 3 for the entry
// function, call it, mosk_release when done.
#pragma once

#include <cstdint>

struct os_library;

// Entry functions differ per service type; callers cast to the type's own.
using mosk_entry = void (*)();

struct Mosk_List {
  const char* type;  // null ends a table
  const char* entry_name;
  mosk_entry entry;  // null until loaded in configuration-file mode
  const char* extension;
  const char* description;
  int major;
  int minor;
  const char* library;  // base name in a static table, full path when read from a file
  int use_count;        // 1 in a generated static table, 0 after reading a file
  os_library* module;
  intptr_t spare;
};

enum {
  MOSK_ENUM_FILE_CFG = 0,
  MOSK_ENUM_STATIC_CFG = 1,
};

enum {
  MOSK_ERR_NO_CONFIG = -10000,
  MOSK_ERR_NO_SERVICE = -10001,
  MOSK_ERR_EMPTY = -10002,
  MOSK_ERR_NO_LIBRARY = -10003,
  MOSK_ERR_UNUSED = -10004,
  MOSK_ERR_NOT_LOADED = -10005,
  MOSK_ERR_STILL_USED = -10006,
  MOSK_ERR_UNLOADED = -10007,
  MOSK_ERR_INVALID = -10008,
  MOSK_ERR_INITIALISED = -10009,
};

// Fields of mosk_query.
enum {
  MOSK_FIELD_ERROR_TEXT = 0,  // with an error code in place of the row
  MOSK_FIELD_DESCRIPTION = 1,
  MOSK_FIELD_EXTENSION = 2,
  MOSK_FIELD_ENTRY = 3,  // null while the use count is 0
  MOSK_FIELD_ENTRY_NAME = 4,
  MOSK_FIELD_LIBRARY = 5,
  MOSK_FIELD_VERSION = 6,  // address of a static {major, minor}
  MOSK_FIELD_LOADED = 7,
  MOSK_FIELD_MODULE = 8,
  MOSK_FIELD_SPARE = 9,
};

// table_or_file: the static table (mode MOSK_ENUM_STATIC_CFG) or the path of
// the configuration file (mode MOSK_ENUM_FILE_CFG). The row count, or
// MOSK_ERR_INITIALISED, MOSK_ERR_INVALID, or an error of the file reader.
int mosk_initialize(const void* table_or_file, int mode);
// Offers "$KIVO_DATA/Extensions/Services.txt" (mosk_initialize, file mode).
int mosk_offer_services_file();
// Forgets the registry so that it may be initialised again; rows read from a
// file are freed. Loaded libraries stay loaded. 0.
int mosk_terminate(int unused);

// A field of a row as a pointer-wide word (texts, functions and addresses as
// their address), or MOSK_ERR_NO_SERVICE for a row not in the registry,
// MOSK_ERR_INVALID for a field outside 1..9. With field 0 and a code from
// -10008 to -10000 in place of row: that code's text.
intptr_t mosk_query(Mosk_List* row, int field);
const char* mosk_error_text(int code);

// Every registered row: the count, with *rows set to the row array.
int mosk_all_rows(Mosk_List** rows);
// Rows whose type equals type and whose versions are major.minor; or
// MOSK_ERR_NO_SERVICE when there is none.
int mosk_count(const char* type, int major, int minor);
// Stores a pointer to each such row, in table order, in *rows; when *rows is
// null it is first allocated (calloc; the caller frees it). The number
// stored, or MOSK_ERR_NO_SERVICE.
int mosk_list(const char* type, int major, int minor, Mosk_List*** rows);

// One more use of row: the new use count. In file mode the first use loads
// the row's library (shared with other rows of the same library in use) and
// its entry function. MOSK_ERR_NO_LIBRARY when the library cannot be loaded;
// with strict 1, MOSK_ERR_NOT_LOADED when it lacks the entry function.
int mosk_addref(Mosk_List* row, int strict);
// One use less (all with all = 1): the new use count. In file mode the
// library is unloaded after the last use of it.
int mosk_release(Mosk_List* row, int all);

// Reads a configuration file into a new row array (*rows, *count); the rows'
// texts and the array are malloc'ed. The row count or MOSK_ERR_NO_CONFIG.
// Lines it cannot use are reported on the error hook and skipped.
int mosk_read_config(const char* file, Mosk_List** rows, int* count);
// Frees rows made by mosk_read_config, texts and array.
void mosk_free_rows(Mosk_List* rows, int count);

// Writes the C++ source of a static table from the configuration file to
// output_file when the configuration is newer; rows whose type is in
// excluded (ended by null or "") are left out. The registry ends up holding
// the file's rows. Returns the registry's row count.
int mosk_generate_static_table(const char* config_file, const char* output_file, const char* const* excluded);
