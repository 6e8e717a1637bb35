/*
 * Resolves dotted object names against the name tables of the node tree, and builds names back
 * from objects. KX_find_object joins a frame name and an object name, then walks name tables from
 * the root CRT, from the path node set by Set_Path, or through the root CRT's frame lists newest
 * first; each step of KX_walk_path looks up one part in the gcontainer it has reached. The path
 * node and its text are shared state: KX_get_relative_name strips the path text, and
 * KX_forget_path_into must run before a subtree holding the path node is freed. Full names are
 * built once per object and cached in full_name.
 */
#include "display/model/lookup.h"

#include <cstring>
#include <initializer_list>

#include "display/model/class_record.h"
#include "display/model/display_watch.h"
#include "display/model/crt_record.h"
#include "kernel/events/events.h"
#include "display/model/frame_instance.h"
#include "display/model/node_tree.h"
#include "display/model/object_services.h"
#include "kernel/main/runtime_flags.h"
#include "support/util/mem.h"
#include "support/util/msg.h"

namespace {

// Longest dotted name KX_walk_path accepts; its part buffer holds this many characters plus the
// terminator.
constexpr size_t kMaxDottedName = 255;

// A text buffer reused by every call, grown to the exact size needed.
struct text_buffer {
  char* text = nullptr;
  size_t size = 0;

  // A larger request frees the old text without copying it, so a pointer from an earlier call is
  // good only until the next call that grows the buffer.
  char* reserve(size_t n) {
    if (n > size) {
      if (text) mem_free(text, size);
      text = static_cast<char*>(mem_alloc(n));
      size = n;
    }
    return text;
  }
};

// lookup_buffer holds the joined name of KX_find_object; split_buffer holds the frame part handed
// out by KX_split_object_name, which the next split overwrites.
text_buffer lookup_buffer;
text_buffer split_buffer;

// The current path: the node Set_Path resolved and the text it is reported as, both null when
// unset; path_text is owned here.
gnode* path_node = nullptr;
char* path_text = nullptr;

// A trailing "." or "#0" names the same thing as the plain name.
size_t trimmed_length(const char* s) {
  // Only one suffix is dropped, and a trailing '.' is checked first: "PANEL." and "PANEL#0" give
  // 5, "PANEL#10" keeps all 8, and "x#0." gives 3.
  size_t n = strlen(s);
  if (n > 0 && s[n - 1] == '.') return n - 1;
  if (n > 1 && s[n - 2] == '#' && s[n - 1] == '0') return n - 2;
  return n;
}

bool has_name_table(const gnode* n) {
  // Only objects whose class has KX_CLASS_HOLDS_NAMES have the gcontainer layout, so KX_walk_path
  // checks this before it casts.
  return KX_is_object(n) && (static_cast<const gobject*>(n)->cls->flags & KX_CLASS_HOLDS_NAMES);
}

gobject* walk_frames_newest_first(const char* name) {
  // Tries the foreground, icon and map lists in that order, each from its tail, walking the name
  // relative to each frame; within a list the last-linked frame answers first.
  crt_record* root = KX_root_crt;
  if (!root) return nullptr;
  for (frame_list* list : {&root->foreground, &root->icons, &root->maps}) {
    for (frame_instance* f = list->tail; f; f = f->previous) {
      if (gobject* found = KX_walk_path(f, name)) return found;
    }
  }
  return nullptr;
}

void forget_path() {
  path_node = nullptr;
  if (path_text) KX_free_string(path_text);
  path_text = nullptr;
}

}  // namespace

void KX_forget_path_into(gnode* node) {
  // The path is dropped when the node is the path node itself or one of its ancestors, because in
  // both cases the path node goes with the subtree.
  if (path_node && (path_node == node || KX_is_ancestor(node, path_node))) forget_path();
}

gobject* KX_find_in_table(name_hash* table, const char* name) {
  if (!table || !name) return nullptr;
  // Chains are searched from the head and KX_add_to_table inserts at the head, so when names
  // repeat the most recently added object is found.
  for (gobject* o = table->bucket[KX_name_hash(name)]; o; o = o->next_hashed) {
    if (o->name && strcmp(o->name, name) == 0) {
      // When an object-log table with an add hook is installed, each lookup of a non-frame object
      // is reported with its frame's name (null if the frame is not an object).
      if (KX_oblog_table && KX_oblog_table->add && !(o->cls->flags & KX_CLASS_IS_FRAME)) {
        const auto* frame = KX_as_object(o->frame);
        KX_oblog_table->add(frame ? frame->name : nullptr, o->name, 1);
      }
      return o;
    }
  }
  return nullptr;
}

void KX_add_to_table(name_hash* table, gobject* object) {
  if (!table || !object || !object->name) return;
  // No check for an existing entry of the same name is made, so duplicates sit side by side, the
  // newest first.
  gobject** head = &table->bucket[KX_name_hash(object->name)];
  object->next_hashed = *head;
  *head = object;
}

gobject* KX_remove_from_table(name_hash* table, const char* name) {
  if (!table || !name) return nullptr;
  // Walking a pointer to the link lets the head and an inner entry be unlinked by the same
  // assignment; only the first (newest) match is removed.
  for (gobject** link = &table->bucket[KX_name_hash(name)]; *link; link = &(*link)->next_hashed) {
    gobject* o = *link;
    if (o->name && strcmp(o->name, name) == 0) {
      *link = o->next_hashed;
      o->next_hashed = nullptr;
      return o;
    }
  }
  return nullptr;
}

void KX_remove_object_from_table(name_hash* table, gobject* object) {
  if (!table || !object || !object->name) return;
  // Matches by identity, so of several objects that share a name only this one leaves the chain;
  // an object not in the chain changes nothing.
  for (gobject** link = &table->bucket[KX_name_hash(object->name)]; *link; link = &(*link)->next_hashed) {
    if (*link == object) {
      *link = object->next_hashed;
      object->next_hashed = nullptr;
      return;
    }
  }
}

gobject* KX_walk_path(gnode* start, const char* dotted_name) {
  // A null or empty name gives the start node itself; a name over 255 characters fails before any
  // lookup, and the caller reports it.
  if (!start || !dotted_name || !dotted_name[0]) return static_cast<gobject*>(start);
  if (strlen(dotted_name) > kMaxDottedName) return nullptr;
  gnode* current = start;
  char part[kMaxDottedName + 1];
  // Empty parts are skipped, so a leading dot, a trailing dot and "a..b" resolve like "a.b".
  // Example: "PANEL.needle.deeper" finds PANEL in the root table and needle in PANEL's table, then
  // fails at deeper.
  for (const char* p = dotted_name; *p;) {
    const char* dot = strchr(p, '.');
    const size_t n = dot ? static_cast<size_t>(dot - p) : strlen(p);
    if (n > 0) {
      if (!has_name_table(current)) return nullptr;
      memcpy(part, p, n);
      part[n] = '\0';
      current = KX_find_in_table(&static_cast<gcontainer*>(current)->names, part);
      if (!current) return nullptr;
    }
    p += n;
    if (*p == '.') ++p;
  }
  return static_cast<gobject*>(current);
}

gobject* KX_find_object(const char* frame, const char* object, class_code wanted_class) {
  if (!frame) frame = "";
  if (!object) object = "";
  const size_t fn = trimmed_length(frame), on = trimmed_length(object);
  // Both parts are trimmed before joining: ("PANEL#0", "needle.") gives "PANEL.needle". An empty
  // frame part adds no dot; the +2 leaves room for the dot and the terminator.
  char* name = lookup_buffer.reserve(fn + on + 2);
  memcpy(name, frame, fn);
  size_t n = fn;
  if (fn > 0) name[n++] = '.';
  memcpy(name + n, object, on);
  name[n + on] = '\0';

  gnode* root = KX_root_crt;
  gobject* found = nullptr;
  if (!name[0]) {
    // The empty name is the root CRT, which must still be of the class the
    // caller wants: a caller writes through the class it asked for.
    if (!KX_root_crt) return nullptr;
    found = KX_root_crt;
  } else if (name[0] == '.') {
    found = KX_walk_path(root, name + 1);
  } else if (path_node && path_node == root) {
    found = KX_walk_path(root, name);
  } else if (!path_node) {
    // Without a path, a caller that wants any class or a frame class tries the root table first,
    // so "PANEL" names the frame. Next every frame is searched newest first, so (null, "needle")
    // finds the needle of the latest PANEL instance, and for other classes the root comes last.
    const class_record* wanted = KX_find_class(wanted_class);
    if (wanted_class == KX_CLASS_ANY || (wanted && (wanted->flags & KX_CLASS_IS_FRAME))) {
      found = KX_walk_path(root, name);
    }
    if (!found) found = walk_frames_newest_first(name);
    if (!found) found = KX_walk_path(root, name);
  } else {
    // With a path below the root, the name is resolved relative to the path node alone.
    found = KX_walk_path(path_node, name);
  }
  if (!found) {
    KX_MSG_ERROR(36, 1, "Run error : Cannot find object [%s]\n", name);
    return nullptr;
  }
  // An object of the wrong class counts as not found: the message names the wanted class, and null
  // is returned.
  if (!KX_class_answers_for(found->cls, wanted_class)) {
    KX_report_wrong_class(name, wanted_class);
    return nullptr;
  }
  return found;
}

void Set_Path(const char* path) {
  if (!path) path = "";
  if (KX_logic_traced()) {
    KX_print_trace_prefix();
    KX_MSG_TRACE(36, 5, "Set_Path(\"%s\")\n", path);
  }
  // The path is trimmed like lookup names, so "PANEL#0" and "PANEL." both set "PANEL"; a leading
  // '*' unsets the path.
  const size_t pn = trimmed_length(path);
  char* p = KX_strdup(path);
  p[pn] = '\0';
  if (p[0] == '*') {
    KX_free_string(p);
    forget_path();
    if (kx_display_watch) kx_display_watch->path_changed("*");
    return;
  }
  gnode* root = KX_root_crt;
  gnode* node = nullptr;
  char* text = nullptr;
  // The empty text is the root; ".X" is walked from the root and its text kept as written; a
  // relative name is appended to the current text, so ".PANEL" then "ref.INNER" gives
  // ".PANEL.ref.INNER".
  if (!p[0]) {
    node = root;
    text = KX_strdup("");
  } else if (p[0] == '.') {
    node = KX_walk_path(root, p + 1);
    text = KX_strdup(p);
  } else if (!path_node) {
    text = static_cast<char*>(mem_alloc(strlen(p) + 2));
    text[0] = '*';
    strcpy(text + 1, p);
  } else {
    node = KX_walk_path(path_node, p);
    const char* current = path_text ? path_text : "";
    text = static_cast<char*>(mem_alloc(strlen(current) + strlen(p) + 2));
    strcpy(text, current);
    strcat(text, ".");
    strcat(text, p);
  }
  KX_free_string(p);
  // On failure the previous path stays in force; only the new text is freed.
  if (!node) {
    KX_MSG_ERROR(36, 2, "Run error : Cannot Set_Path to [%s]\n", text);
    KX_free_string(text);
    return;
  }
  // The old path is released only once the new node is known.
  forget_path();
  path_node = node;
  path_text = text;
  if (kx_display_watch) kx_display_watch->path_changed(path_text);
}

gnode* KX_get_path_node() { return path_node; }
const char* KX_get_path_text() { return path_text; }

const char* KX_frame_dot_object(const char* frame, const char* object) {
  // Each call rewrites the same static buffer, so a result lasts until the next call.
  static char buffer[256];
  buffer[0] = '\0';
  if (frame && frame[0]) {
    // The frame part is capped at 254 characters, which leaves room for the dot; the object part
    // gets what remains of 255. A 300-character frame fills the buffer with 254 characters and the
    // dot, and the object is left out.
    strncat(buffer, frame, 254);
    if (object && object[0]) {
      strcat(buffer, ".");
      strncat(buffer, object, 255 - strlen(buffer));
    }
  } else if (object) {
    strncat(buffer, object, 255);
  }
  buffer[255] = '\0';
  return buffer;
}

const char* KX_get_full_name(gobject* object) {
  if (!object) return "";
  if (object->full_name) return object->full_name;
  // A frame's name hangs off the object above it, past groups (its CRT or Reference); any other
  // object's name hangs off its frame. A frame with nothing above it gets the empty name, and
  // nothing is cached.
  const bool frame = object->cls->flags & KX_CLASS_IS_FRAME;
  gobject* base = frame ? KX_as_object(KX_get_gnode_parent(object)) : KX_as_object(object->frame);
  if (frame && !base) return "";
  // With no base, the empty name is cached only for a root CRT.
  if (!base) {
    // A root CRT's name is the empty text and goes with the CRT.
    if (!object->parent && KX_is_crt(object)) object->full_name = KX_strdup("");
    return object->full_name ? object->full_name : "";
  }
  // The prefix comes from a recursive call, which caches a name in each ancestor: ".PANEL.needle"
  // is the root's "" plus ".PANEL" plus ".needle".
  const char* prefix = KX_get_full_name(base);
  const char* own = object->name ? object->name : "";
  const size_t n = strlen(prefix) + strlen(own) + 2;
  // The text lives in the object's frame memory; if allocation fails the empty name is returned
  // and nothing is cached.
  auto* full = static_cast<char*>(KX_frame_alloc(object->frame, n));
  if (!full) return "";
  strcpy(full, prefix);
  strcat(full, ".");
  strcat(full, own);
  object->full_name = full;
  return full;
}

const char* KX_get_relative_name(gobject* object) {
  const char* full = KX_get_full_name(object);
  // A full name that starts with the path text loses that prefix and its dot:
  // ".PANEL.ref.INNER.inner_go" under ".PANEL.ref.INNER" gives "inner_go". Other names, and every
  // name under an empty path text, stay full.
  if (path_text) {
    if (!path_text[0]) return full;
    const size_t n = strlen(path_text);
    if (strncmp(full, path_text, n) != 0) return full;
    const char* rest = full + n;
    return *rest == '.' ? rest + 1 : rest;
  }
  // With no path the first part is dropped: ".PANEL.ref.INNER.inner_go" gives
  // "ref.INNER.inner_go", and a one-part ".PANEL" comes back whole.
  const char* dot = full[0] ? strchr(full + 1, '.') : nullptr;
  return dot ? dot + 1 : full;
}

int KX_count_name_parts(const char* name) {
  if (!name || !name[0]) return 0;
  const size_t n = strlen(name);
  int parts = 1;
  // Dots in the first or last character separate nothing: ".a.b" has 2 parts and "a.b.c." has 3.
  for (size_t i = 1; i + 1 < n; ++i) {
    if (name[i] == '.') ++parts;
  }
  return parts;
}

void KX_split_object_name(gobject* object, bool relative, const char** frame_part, const char** object_part) {
  const char* name = relative ? KX_get_relative_name(object) : KX_get_full_name(object);
  // A relative name is empty when the object is the path node, so the full name is split instead.
  if (relative && KX_count_name_parts(name) == 0) name = KX_get_full_name(object);
  const int parts = KX_count_name_parts(name);
  const char* frame = "";
  const char* obj = "";
  // One or two parts stay whole as the object part. Three or more split at the second dot from the
  // end: ".PANEL.ref.INNER.inner_go" gives frame "PANEL.ref" and object "INNER.inner_go" once the
  // leading dot is dropped.
  if (parts == 1 || parts == 2) {
    obj = name;
  } else if (parts >= 3) {
    const char* split = nullptr;
    int dots = 0;
    for (const char* p = name + strlen(name); p > name;) {
      if (*--p == '.' && ++dots == 2) {
        split = p;
        break;
      }
    }
    const auto n = static_cast<size_t>(split - name);
    char* copy = split_buffer.reserve(n + 1);
    memcpy(copy, name, n);
    copy[n] = '\0';
    frame = copy;
    obj = split + 1;
  }
  // Dropping the leading dot of a full name makes two-part ".PANEL.needle" the object
  // "PANEL.needle".
  if (*frame == '.') ++frame;
  if (*obj == '.') ++obj;
  *frame_part = frame;
  *object_part = obj;
}

object_name_parts KX_event_name_parts(gobject* object) {
  object_name_parts parts;
  KX_split_object_name(object, true, &parts.frame, &parts.object);
  return parts;
}

const class_record* KX_find_class(class_code code) {
  // A linear scan in which the first record with the code wins; null when no record has it.
  for (size_t i = 0; i < KX_class_count; ++i) {
    const class_record* cls = KX_class_table[i];
    if (cls->class_code == code) return cls;
  }
  return nullptr;
}

void KX_report_wrong_class(const char* name, class_code wanted_class) {
  if (wanted_class == KX_CLASS_ANY) {
    KX_MSG_ERROR(36, 3, "Run error : Object [%s] is the wrong class\n", name);
    return;
  }
  const class_record* wanted = KX_find_class(wanted_class);
  const char* cname = wanted ? wanted->message_name : nullptr;
  // A code with no class record, or a record with no message name, prints nothing.
  if (!cname) return;
  // The article depends on whether the first letter is an upper-case vowel: "an Input Field", "a
  // Button".
  const char* article = strchr("AEIOU", cname[0]) ? "an" : "a";
  KX_MSG_ERROR(36, 4, "Run error : Object [%s] is not %s %s\n", name, article, cname);
}
