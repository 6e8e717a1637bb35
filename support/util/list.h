// A doubly linked list of data words (pointers, or integers cast to them)
// between a head and a tail sentinel, so linking and unlinking never
// special-case the ends. The list never owns its data: callers pass a free
// callback where data must be released.
#pragma once

struct list_node {
  void* data;
  list_node* next;
  list_node* previous;
};

// A list is a node whose next is the head sentinel and whose previous is the
// tail sentinel.
using list_rec = list_node;

using list_free_fn = void (*)(void* data);             // never called for null data
using list_compare_fn = bool (*)(const void* key, void* data);
using list_test_fn = bool (*)(void* data);
using list_visit_fn = void (*)(void* data);
using list_visit_arg_fn = void (*)(void* data, void* arg);
using list_visit_2args_fn = void (*)(void* data, void* a, void* b);

list_rec* list_create();
list_node* list_new_node(void* data);
void list_free_node(list_node* node, list_free_fn free_data);

// Null for a null node, a sentinel, the list record or a node not linked.
list_node* list_unlink_node(list_node* node);
// -1 when an argument is null or the position is not linked (nor the head).
int list_link_node_after(list_rec* list, list_node* node, list_node* position);
int list_link_node_first(list_rec* list, list_node* node);

list_node* list_prepend(list_rec* list, void* data);
// After the node, or at the end when node is null.
list_node* list_insert_after(list_rec* list, void* data, list_node* node);
// Before the node, or at the front when node is null.
list_node* list_insert_before(list_rec* list, void* data, list_node* node);

// True when the node was linked (and is now freed); false frees nothing.
bool list_remove_node(list_node* node, list_free_fn free_data);
void list_destroy(list_rec* list, list_free_fn free_data);

list_node* list_first(const list_rec* list);  // null when empty
list_node* list_find(const list_rec* list, const void* key, list_compare_fn compare);

void list_for_each(const list_rec* list, list_visit_fn visit);
void list_for_each_2args(const list_rec* list, list_visit_2args_fn visit, void* a, void* b);
// These two take each successor before the call, so the callback may remove
// its own node.
void list_for_each_safe(const list_rec* list, list_visit_fn visit);
void list_for_each_safe_arg(const list_rec* list, list_visit_arg_fn visit, void* arg);
void list_remove_if(list_rec* list, list_test_fn test, list_free_fn free_data);
