// A hierarchical name table: each entry has a name, a data word and, once it
// has children, 64 buckets of its own (KX_name_hash). Entries are addressed by
// paths whose parts are joined by the table's separator character; a table
// made with separator 0 takes every path as one name.
//
// The data word is pointer-sized: callers keep record pointers and small codes
// in it alike. Paths are only read, never written.
#pragma once

#include <cstddef>

struct hash_entry {
  char* name;               // the copy behind this header; null for the root
  void* data;
  hash_entry* next;         // next entry of the same bucket chain
  hash_entry** back_link;   // the word that points at this entry; null when unlinked
  hash_entry** children;    // 64 bucket heads, null until the first child
};

struct hash_tbl {
  hash_entry* root;
  hash_entry* current;      // where paths start
  char separator;
};

// Called with the entry's name and the address of its data word.
using hash_tbl_fn = void (*)(const char* name, void** data);

int hash_tbl_hash(const char* name);

hash_tbl* hash_tbl_create(char separator);
void hash_tbl_destroy(hash_tbl* table, hash_tbl_fn callback);

// Address of the entry's data word, or null; the word that points at the
// entry and the entry itself go to the out arguments that are given.
void** hash_tbl_find(hash_tbl* table, const char* path, hash_entry*** link, hash_entry** entry);

// Under the entry of parent_path (null or empty: the current entry). Copies
// the word at *data. Null when the name is empty, the parent does not
// resolve or the name exists there already.
hash_entry* hash_tbl_insert(hash_tbl* table, const char* parent_path, const char* name,
                            void* const* data);
// Like insert, but overwrites the data of an existing name. 0 or -1.
int hash_tbl_set(hash_tbl* table, const char* parent_path, const char* name, void* const* data);

int hash_tbl_set_current_entry(hash_tbl* table, hash_entry* entry);
int hash_tbl_set_current(hash_tbl* table, const char* path);

// Takes the entry out of its chain, children kept, and returns it unfreed.
hash_entry* hash_tbl_remove(hash_tbl* table, const char* path);
hash_entry* hash_tbl_unlink_entry(hash_entry* entry);
// Links an unlinked entry under the entry of parent_path (null or empty: the
// current entry). -1 when the parent does not resolve, the entry is still
// linked or its name is taken there.
int hash_tbl_link_entry(hash_tbl* table, const char* parent_path, hash_entry* entry);

// Frees the entry, the entries behind it in its chain and all their
// descendants, children before parents, calling back for each.
void hash_tbl_free_chain(hash_entry* entry, hash_tbl_fn callback);
// Every entry below the root: children before their parent, buckets in
// index order, newest entry of a chain first.
void hash_tbl_for_each(hash_tbl* table, hash_tbl_fn callback);

// Joins two path parts; into buffer when given (null when it does not fit),
// else into a new block of strlen(result) + 1 bytes from mem_alloc.
char* hash_tbl_join_path(const char* first, const char* second, char separator, bool leading,
                         char* buffer, size_t size);
