/*
 * Keeps named collections of (frame, object) members in a 64-bucket hash table and serves them to
 * the dispatcher through KX_collection_hook, which the first add installs and a reset clears. An
 * add pushes a new record at the front of its collection's list, creating the collection at its
 * bucket's head when needed. A delete unlinks one matching record and drops the collection along
 * with its last member. Each record owns the strings its entry points at, and record_of maps an
 * entry back to its record for deletion.
 */
#include "actions/core/collections.h"

#include <cstring>
#include <memory>
#include <string>

#include "actions/core/ar_wrapper.h"
#include "actions/core/dispatch.h"
#include "display/update/redraw.h"
#include "support/util/name_hash.h"

collection_member* (*KX_collection_hook)(const char* frame_dot_object) = nullptr;

namespace {

// A member owns the names its list entry points at.
struct member_record {
  collection_member entry;
  std::string frame, object;
};

struct collection {
  std::string name;
  collection_member* members = nullptr;
  collection* next = nullptr;
};

constexpr int BUCKETS = 64;
collection* buckets[BUCKETS];
bool initialised = false;

// Steps back from the entry to the record that holds it, so only entries made by
// ar_add_to_collection may be passed here.
member_record* record_of(collection_member* m) {
  return reinterpret_cast<member_record*>(reinterpret_cast<char*>(m) - offsetof(member_record, entry));
}

collection*& bucket_of(const char* name) { return buckets[KX_name_hash(name) & (BUCKETS - 1)]; }

// Returns the link pointing at the named collection, or the null link ending its chain, so a
// caller can either unlink it or read null for none.
collection** find(const char* name) {
  collection** at = &bucket_of(name);
  while (*at && (*at)->name != name) at = &(*at)->next;
  return at;
}

const char* or_empty(const char* t) { return t ? t : ""; }

}  // namespace

intptr_t ar_add_to_collection(ar_call& call) {
  const char* name = or_empty(call.args[0].text);
  // The buckets are empty before the first call and after a reset, which
  // releases every record.
  if (!initialised) {
    KX_collection_hook = KX_collection_members;
    initialised = true;
  }
  collection* c = *find(name);
  if (!c) {
    collection*& head = bucket_of(name);
    c = new collection{name, nullptr, head};
    head = c;
  }
  auto* m = new member_record{{}, or_empty(call.args[1].text), or_empty(call.args[2].text)};
  // Set only once the record exists, so the pointers go to the strings inside it; each duplicate
  // gets its own record.
  m->entry = {m->frame.c_str(), m->object.c_str(), c->members};
  c->members = &m->entry;
  return 0;
}

intptr_t ar_delete_from_collection(ar_call& call) {
  if (!initialised) return 0;
  const char* name = or_empty(call.args[0].text);
  collection** at = find(name);
  collection* c = *at;
  if (!c) return 0;
  const char* frame = or_empty(call.args[1].text);
  const char* object = or_empty(call.args[2].text);
  // Only the first match is removed: with duplicates, the last added goes and the rest stay.
  for (collection_member** m = &c->members; *m; m = &(*m)->next) {
    if (std::strcmp((*m)->frame, frame) == 0 && std::strcmp((*m)->object, object) == 0) {
      collection_member* gone = *m;
      *m = gone->next;
      delete record_of(gone);
      break;
    }
  }
  if (!c->members) {
    *at = c->next;
    delete c;
  }
  return 0;
}

intptr_t ar_update_object(ar_call& call) {
  KX_set_gnode_dirty(call.object, 16);
  return 0;
}

collection_member* KX_collection_members(const char* name) {
  if (!initialised || !name || std::strchr(name, '.')) return nullptr;
  collection* c = *find(name);
  return c ? c->members : nullptr;
}

void KX_reset_collections() {
  // A table started again would never reach the old records: they are
  // released here so that a reset does not leak.
  for (collection*& head : buckets) {
    while (head) {
      collection* c = head;
      head = c->next;
      while (c->members) {
        collection_member* m = c->members;
        c->members = m->next;
        delete record_of(m);
      }
      delete c;
    }
  }
  initialised = false;
  KX_collection_hook = nullptr;
}

void Add_To_Collection(const char* collection, const char* frame, const char* object) {
  return AR_CALL(Add_To_Collection, collection, frame, object);
}

void Delete_From_Collection(const char* collection, const char* frame, const char* object) {
  return AR_CALL(Delete_From_Collection, collection, frame, object);
}

void Update_Object(const char* frame, const char* object) { return AR_CALL(Update_Object, frame, object); }

