/*
 * Keeps a tree of named entries in which each entry that has children owns an array of
 * KX_NAME_HASH_BUCKETS chain heads, and a path is resolved one part at a time from the table's
 * current entry by hashing each part into its parent's array. An entry is a single block, header
 * followed by a copy of its name, so freeing it needs the name length again. Each linked entry
 * records in back_link the word that points at it, so unlinking needs no search. Removal only
 * detaches; hash_tbl_free_chain and hash_tbl_destroy free children before their parents, calling
 * back for each entry.
 */
#include "support/util/hash_tbl.h"

#include <cstring>

#include "support/util/mem.h"
#include "support/util/name_hash.h"

namespace {

// Used for both allocating and freeing a bucket array, so the two sizes agree.
constexpr size_t bucket_bytes = sizeof(hash_entry*) * KX_NAME_HASH_BUCKETS;

// Recomputes the size hash_tbl_insert allocated: the header plus the name and its terminator, e.g.
// the header plus 5 bytes for "proc".
size_t entry_bytes(const hash_entry* e) {
  return sizeof(hash_entry) + (e->name ? strlen(e->name) + 1 : 0);
}

// Makes the array only once; false means the allocation failed, and an array already there is
// kept.
bool ensure_children(hash_entry* parent) {
  if (!parent->children) parent->children = static_cast<hash_entry**>(mem_alloc(bucket_bytes));
  return parent->children != nullptr;
}

// The word that points at the child of that name (the bucket slot or the
// next word of the entry before it), or null when there is no such child.
hash_entry** find_child(const hash_entry* parent, const char* name, size_t length) {
  // A zero length never matches, which is how empty path parts fail, and the hash is only taken of
  // a non-empty part.
  if (!parent->children || length == 0) return nullptr;
  hash_entry** link = &parent->children[KX_name_hash_n(name, length)];
  for (hash_entry* e = *link; e; e = e->next) {
    // The terminator check stops a prefix from matching: part "pro" of length 3 agrees with "proc"
    // for three bytes but then meets 'c' instead of the end.
    if (strncmp(e->name, name, length) == 0 && e->name[length] == '\0') return link;
    link = &e->next;
  }
  return nullptr;
}

// Pushes the entry at the head of its bucket, so chains run newest first; the old head's back_link
// moves to the new entry's next word. The parent must already have its bucket array.
void link_first(hash_entry* parent, hash_entry* entry) {
  hash_entry** slot = &parent->children[hash_tbl_hash(entry->name)];
  entry->next = *slot;
  if (*slot) (*slot)->back_link = &entry->next;
  entry->back_link = slot;
  *slot = entry;
}

// Walks the path part by part from the current entry. Empty parts (two
// separators in a row) never match, since no entry has an empty name.
hash_entry* resolve(const hash_tbl* table, const char* path, hash_entry*** link_out) {
  hash_entry* at = table->current;
  hash_entry** link = nullptr;
  const char* part = path;
  for (;;) {
    // For separator 0 strchr would find the terminator and part would then step past the end of
    // the path, so the guard makes the whole rest one part.
    const char* end = table->separator ? strchr(part, table->separator) : nullptr;
    const size_t length = end ? static_cast<size_t>(end - part) : strlen(part);
    link = find_child(at, part, length);
    if (!link) return nullptr;
    at = *link;
    // No separator followed this part, so it was the last one.
    if (!end) break;
    part = end + 1;
  }
  // link is the word holding the final entry, which hash_tbl_find hands back.
  if (link_out) *link_out = link;
  return at;
}

hash_entry* resolve_parent(const hash_tbl* table, const char* path) {
  // Null or empty means the current entry itself, which insert, set and link accept but find does
  // not.
  if (!path || !*path) return table->current;
  return resolve(table, path, nullptr);
}

// Depth-first search for wanted among top and all its descendants; linking uses it to refuse a
// parent inside the entry being linked.
bool subtree_holds(const hash_entry* top, const hash_entry* wanted) {
  if (top == wanted) return true;
  if (!top->children) return false;
  for (int b = 0; b < KX_NAME_HASH_BUCKETS; ++b) {
    for (const hash_entry* e = top->children[b]; e; e = e->next) {
      if (subtree_holds(e, wanted)) return true;
    }
  }
  return false;
}

void free_children(hash_entry* parent, hash_tbl_fn callback) {
  if (!parent->children) return;
  for (int b = 0; b < KX_NAME_HASH_BUCKETS; ++b) {
    if (parent->children[b]) hash_tbl_free_chain(parent->children[b], callback);
  }
  mem_free(parent->children, bucket_bytes);
  // Later calls then see no children instead of the freed array.
  parent->children = nullptr;
}

// Post-order: an entry's own buckets are visited before the entry is reported.
void visit_chain(hash_entry* entry, hash_tbl_fn callback) {
  for (; entry; entry = entry->next) {
    if (entry->children) {
      for (int b = 0; b < KX_NAME_HASH_BUCKETS; ++b) visit_chain(entry->children[b], callback);
    }
    callback(entry->name, &entry->data);
  }
}

}  // namespace

int hash_tbl_hash(const char* name) { return KX_name_hash(name); }

hash_tbl* hash_tbl_create(char separator) {
  auto* table = mem_new<hash_tbl>();
  auto* root = mem_new<hash_entry>();
  // Whatever was made is released; free_children returns at once when the root got no array.
  if (!table || !root || !ensure_children(root)) {
    if (root) free_children(root, nullptr);
    mem_delete(root);
    mem_delete(table);
    return nullptr;
  }
  table->root = table->current = root;
  table->separator = separator;
  return table;
}

void hash_tbl_destroy(hash_tbl* table, hash_tbl_fn callback) {
  if (!table) return;
  // The callback runs for descendants only; the root is freed without one.
  free_children(table->root, callback);
  mem_delete(table->root);
  mem_delete(table);
}

void** hash_tbl_find(hash_tbl* table, const char* path, hash_entry*** link, hash_entry** entry) {
  // Unlike insert's parent path, an empty path here finds nothing.
  if (!table || !path || !*path) return nullptr;
  hash_entry** found_link = nullptr;
  hash_entry* found = resolve(table, path, &found_link);
  if (!found) return nullptr;
  if (link) *link = found_link;
  if (entry) *entry = found;
  return &found->data;
}

hash_entry* hash_tbl_insert(hash_tbl* table, const char* parent_path, const char* name,
                            void* const* data) {
  if (!table || !name || !*name || !data) return nullptr;
  hash_entry* parent = resolve_parent(table, parent_path);
  if (!parent || !ensure_children(parent)) return nullptr;
  const size_t length = strlen(name);
  // The duplicate check comes after ensure_children, so a refused insert may leave the parent with
  // a new empty array.
  if (find_child(parent, name, length)) return nullptr;
  auto* entry = static_cast<hash_entry*>(mem_alloc(sizeof(hash_entry) + length + 1));
  if (!entry) return nullptr;
  // entry + 1 is the first byte after the header, where the name copy lives; entry_bytes
  // recomputes this size when freeing.
  entry->name = reinterpret_cast<char*>(entry + 1);
  memcpy(entry->name, name, length + 1);
  entry->data = *data;
  link_first(parent, entry);
  return entry;
}

int hash_tbl_set(hash_tbl* table, const char* parent_path, const char* name, void* const* data) {
  // A null parent path is refused here although insert takes it as the current entry; an empty one
  // still means the current entry.
  if (!table || !parent_path || !name || !*name || !data) return -1;
  hash_entry* parent = resolve_parent(table, parent_path);
  if (!parent) return -1;
  if (hash_entry** link = find_child(parent, name, strlen(name))) {
    (*link)->data = *data;
    return 0;
  }
  // Insert resolves the parent again and repeats the duplicate check.
  return hash_tbl_insert(table, parent_path, name, data) ? 0 : -1;
}

int hash_tbl_set_current_entry(hash_tbl* table, hash_entry* entry) {
  if (!table) return -1;
  table->current = entry ? entry : table->root;
  return 0;
}

int hash_tbl_set_current(hash_tbl* table, const char* path) {
  if (!table) return -1;
  if (!path || !*path) {
    table->current = table->root;
    return 0;
  }
  hash_entry* entry = resolve(table, path, nullptr);
  // On failure the current entry is left as it was.
  if (!entry) return -1;
  table->current = entry;
  return 0;
}

hash_entry* hash_tbl_remove(hash_tbl* table, const char* path) {
  hash_entry* entry = nullptr;
  // Only detached: the entry keeps its children and the caller must free it.
  if (!hash_tbl_find(table, path, nullptr, &entry)) return nullptr;
  return hash_tbl_unlink_entry(entry);
}

hash_entry* hash_tbl_unlink_entry(hash_entry* entry) {
  if (!entry) return nullptr;
  // An entry that is not linked is left alone, so unlinking twice is harmless.
  if (entry->back_link) {
    *entry->back_link = entry->next;
    // The next entry now hangs from the word that held the removed one.
    if (entry->next) entry->next->back_link = entry->back_link;
  }
  entry->next = nullptr;
  entry->back_link = nullptr;
  return entry;
}

int hash_tbl_link_entry(hash_tbl* table, const char* parent_path, hash_entry* entry) {
  // A linked entry or the root would leave two chains sharing an entry.
  if (!table || !entry || !entry->name || entry->back_link) return -1;
  hash_entry* parent = resolve_parent(table, parent_path);
  // Linking under the entry itself or any of its descendants would make a cycle.
  if (!parent || subtree_holds(entry, parent)) return -1;
  if (find_child(parent, entry->name, strlen(entry->name))) return -1;
  if (!ensure_children(parent)) return -1;
  link_first(parent, entry);
  return 0;
}

void hash_tbl_free_chain(hash_entry* entry, hash_tbl_fn callback) {
  // Cut the chain where it starts so the table never points at freed entries.
  if (entry && entry->back_link) *entry->back_link = nullptr;
  // next is read before freeing; free_children runs first so children are reported before their
  // parent, and entry_bytes is evaluated before the block is released.
  while (entry) {
    hash_entry* next = entry->next;
    free_children(entry, callback);
    if (callback) callback(entry->name, &entry->data);
    mem_free(entry, entry_bytes(entry));
    entry = next;
  }
}

void hash_tbl_for_each(hash_tbl* table, hash_tbl_fn callback) {
  if (!table || !callback) return;
  // hash_tbl_create gives the root its bucket array, so it is indexed without a check.
  for (int b = 0; b < KX_NAME_HASH_BUCKETS; ++b) visit_chain(table->root->children[b], callback);
}

char* hash_tbl_join_path(const char* first, const char* second, char separator, bool leading,
                         char* buffer, size_t size) {
  const size_t a = first ? strlen(first) : 0;
  const size_t b = second ? strlen(second) : 0;
  // A terminator cannot separate anything inside a text, so separator 0 joins
  // the parts as they stand.
  const bool sep_between =
      separator != '\0' && a > 0 && b > 0 && !(a == 1 && first[0] == separator);
  const bool sep_leading = separator != '\0' && leading;
  // Each flag adds one byte: "a", "b", '/', leading gives 1 + 1 + 1 + 1 = 4 for "/a/b". A first
  // part that is just the separator adds none between, so "/" and "b" make "/b".
  const size_t length = a + b + sep_between + sep_leading;
  char* out = buffer;
  if (buffer) {
    // The terminator needs a byte too: "a/bc" has length 4 and so needs a buffer of 5.
    if (length >= size) return nullptr;
  } else {
    out = static_cast<char*>(mem_alloc(length + 1));
    if (!out) return nullptr;
  }
  char* p = out;
  if (sep_leading) *p++ = separator;
  if (a) memcpy(p, first, a), p += a;
  if (sep_between) *p++ = separator;
  if (b) memcpy(p, second, b), p += b;
  *p = '\0';
  return out;
}
