/*
 * A list record is a node whose next points at a head sentinel and whose previous points at a tail
 * sentinel, with the real nodes linked between them. A real node is recognised by both links being
 * set and its neighbours pointing back at it, and a walk stops at the tail because the tail's next
 * is null. The insert helpers make a node and link it, freeing the node again when the position is
 * refused. Walks read the successor before each callback, so a callback may remove the node it is
 * given; list_destroy frees from the head sentinel through the tail and then the record.
 */
#include "support/util/list.h"

#include "support/util/mem.h"

namespace {

// A node that list_unlink_node detached has both links null and fails the first checks.
bool is_linked(const list_node* node) {
  // The list record also has both links set, but its neighbours do not point
  // back at it; checking that keeps it from being unlinked as a node.
  return node && node->next && node->previous && node->next->previous == node &&
         node->previous->next == node;
}

// position->next is read before position->next is overwritten; position must have a successor.
void link_after(list_node* node, list_node* position) {
  node->next = position->next;
  position->next->previous = node;
  node->previous = position;
  position->next = node;
}

// Null for the last real node: its next is the tail, whose own next is null.
list_node* successor(const list_node* node) { return node->next->next ? node->next : nullptr; }

// Visits every real node; the successor is taken before the call so that the
// callback may unlink and free the node it is given.
template <typename Visit>
void walk(const list_rec* list, Visit visit) {
  // A null list is visited as empty.
  if (!list) return;
  for (list_node* node = list_first(list); node;) {
    list_node* next = successor(node);
    visit(node);
    node = next;
  }
}

}  // namespace

list_rec* list_create() {
  auto* list = mem_new<list_node>();
  auto* head = mem_new<list_node>();
  auto* tail = mem_new<list_node>();
  if (!list || !head || !tail) {
    mem_delete(list);
    mem_delete(head);
    mem_delete(tail);
    return nullptr;
  }
  // With head and tail pointing at each other and nothing between, the list starts empty.
  head->next = tail;
  tail->previous = head;
  list->next = head;
  list->previous = tail;
  return list;
}

list_node* list_new_node(void* data) {
  auto* node = mem_new<list_node>();
  if (node) node->data = data;
  return node;
}

void list_free_node(list_node* node, list_free_fn free_data) {
  if (!node) return;
  if (free_data && node->data) free_data(node->data);
  mem_delete(node);
}

list_node* list_unlink_node(list_node* node) {
  if (!is_linked(node)) return nullptr;
  node->next->previous = node->previous;
  node->previous->next = node->next;
  node->next = node->previous = nullptr;
  return node;
}

int list_link_node_after(list_rec* list, list_node* node, list_node* position) {
  if (!list || !node || !position || position == list) return -1;
  // Only a linked node or the head sentinel has a successor to link before.
  if (!position->next || (position->previous == nullptr && position != list->next)) return -1;
  link_after(node, position);
  return 0;
}

int list_link_node_first(list_rec* list, list_node* node) {
  if (!list || !node) return -1;
  // After the head sentinel, so the node becomes the first real one.
  link_after(node, list->next);
  return 0;
}

list_node* list_prepend(list_rec* list, void* data) {
  if (!list) return nullptr;
  list_node* node = list_new_node(data);
  if (node) link_after(node, list->next);
  return node;
}

namespace {

// A new node for data linked after position; null, with nothing kept, when
// it cannot be made or linked.
list_node* insert_new_after(list_rec* list, void* data, list_node* position) {
  list_node* fresh = list_new_node(data);
  if (list_link_node_after(list, fresh, position) != 0) {
    list_free_node(fresh, nullptr);
    return nullptr;
  }
  return fresh;
}

}  // namespace

list_node* list_insert_after(list_rec* list, void* data, list_node* node) {
  if (!list) return nullptr;
  // For a null node the position is the tail's previous, which is the last real node or the head
  // when empty, so the new node goes at the end.
  return insert_new_after(list, data, node ? node : list->previous->previous);
}

list_node* list_insert_before(list_rec* list, void* data, list_node* node) {
  if (!list) return nullptr;
  // A null previous, as on an unlinked node, makes list_link_node_after refuse; for the first node
  // the head sentinel is the position, giving the front.
  return insert_new_after(list, data, node ? node->previous : list->next);
}

bool list_remove_node(list_node* node, list_free_fn free_data) {
  // Unlinking first means sentinels and unlinked nodes are never freed here.
  if (!list_unlink_node(node)) return false;
  list_free_node(node, free_data);
  return true;
}

void list_destroy(list_rec* list, list_free_fn free_data) {
  if (!list) return;
  // Starts at the head sentinel and follows next until the tail's null next; free_data is not
  // called for a node with null data.
  for (list_node* node = list->next; node;) {
    list_node* next = node->next;
    list_free_node(node, free_data);
    node = next;
  }
  mem_delete(list);
}

list_node* list_first(const list_rec* list) {
  if (!list) return nullptr;
  list_node* first = list->next->next;
  // For an empty list head->next is the tail, whose next is null.
  return first->next ? first : nullptr;
}

list_node* list_find(const list_rec* list, const void* key, list_compare_fn compare) {
  if (!list || !compare) return nullptr;
  // Returns the first node for which compare(key, data) is true.
  for (list_node* node = list_first(list); node; node = successor(node)) {
    if (compare(key, node->data)) return node;
  }
  return nullptr;
}

void list_for_each(const list_rec* list, list_visit_fn visit) {
  if (visit) walk(list, [&](list_node* n) { visit(n->data); });
}

void list_for_each_2args(const list_rec* list, list_visit_2args_fn visit, void* a, void* b) {
  if (visit) walk(list, [&](list_node* n) { visit(n->data, a, b); });
}

// Same walk as list_for_each; walk takes every successor before the call.
void list_for_each_safe(const list_rec* list, list_visit_fn visit) {
  if (visit) walk(list, [&](list_node* n) { visit(n->data); });
}

void list_for_each_safe_arg(const list_rec* list, list_visit_arg_fn visit, void* arg) {
  if (visit) walk(list, [&](list_node* n) { visit(n->data, arg); });
}

void list_remove_if(list_rec* list, list_test_fn test, list_free_fn free_data) {
  if (!test) return;
  walk(list, [&](list_node* n) {
    // Removing inside the walk works because the successor was read first.
    if (test(n->data)) list_remove_node(n, free_data);
  });
}
