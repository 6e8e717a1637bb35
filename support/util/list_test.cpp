/*
 * Gtest cases for the doubly linked list: an empty list, where each insert call places its node,
 * unlinking and relinking, which nodes can be unlinked or used as positions, and callbacks that
 * remove nodes during a walk. The fixture makes a list per test and compares mem_current_usage
 * before and after, so every node a test detaches must be freed again. Data words are small
 * integers cast to pointers; zero is the null word.
 */
#include "support/util/list.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/util/mem.h"

namespace {

void* word(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t value(const void* p) { return reinterpret_cast<intptr_t>(p); }

// Collects the data in list order, passing the vector as the first extra argument because a
// captureless lambda must convert to a function pointer.
std::vector<intptr_t> contents(const list_rec* list) {
  std::vector<intptr_t> out;
  list_for_each_2args(
      list, [](void* d, void* v, void*) { static_cast<std::vector<intptr_t>*>(v)->push_back(value(d)); },
      &out, nullptr);
  return out;
}

// Global because list_free_fn carries no context argument.
std::vector<intptr_t> freed;
void record_free(void* d) { freed.push_back(value(d)); }

// Compares the two words as integers.
bool equal_key(const void* key, void* data) { return value(key) == value(data); }

class ListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    freed.clear();
    usage_before_ = mem_current_usage();
    list_ = list_create();
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    // Null free callback: the data words are plain numbers.
    list_destroy(list_, nullptr);
    EXPECT_EQ(mem_current_usage(), usage_before_) << "nodes leaked or freed with a wrong size";
  }
  int32_t usage_before_ = 0;
  list_rec* list_ = nullptr;
};

TEST_F(ListTest, EmptyListFindsAndVisitsNothing) {
  EXPECT_EQ(list_first(list_), nullptr);
  EXPECT_EQ(list_find(list_, word(1), equal_key), nullptr);
  int calls = 0;
  list_for_each_safe_arg(list_, [](void*, void* n) { ++*static_cast<int*>(n); }, &calls);
  list_remove_if(list_, [](void*) { return true; }, nullptr);
  EXPECT_EQ(calls, 0);
  EXPECT_TRUE(contents(list_).empty());
}

TEST_F(ListTest, InsertionsPlaceNodesWhereAsked) {
  // With the list empty the position is the head sentinel, the tail's previous.
  list_node* three = list_insert_after(list_, word(3), nullptr);  // end of an empty list
  list_node* one = list_prepend(list_, word(1));
  list_insert_after(list_, word(5), nullptr);                      // end
  list_insert_after(list_, word(4), three);                        // middle
  list_insert_before(list_, word(2), three);
  // Before the first node means after the head sentinel.
  list_insert_before(list_, word(0), one);                         // before the first = front
  list_insert_before(list_, word(-1), nullptr);                    // front
  EXPECT_EQ(contents(list_), (std::vector<intptr_t>{-1, 0, 1, 2, 3, 4, 5}));

  list_node* found = list_find(list_, word(4), equal_key);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(value(found->data), 4);
  EXPECT_EQ(list_find(list_, word(9), equal_key), nullptr);
  // A null compare finds nothing.
  EXPECT_EQ(list_find(list_, word(4), nullptr), nullptr);
}

TEST_F(ListTest, RemovingTwiceFreesOnceAndNullDataIsNeverFreed) {
  list_node* a = list_prepend(list_, word(7));
  // Word 0 is null data, which is never handed to a free callback.
  list_prepend(list_, word(0));
  list_prepend(list_, word(8));
  list_node* detached = list_unlink_node(a);
  ASSERT_EQ(detached, a);
  EXPECT_EQ(a->next, nullptr);
  EXPECT_EQ(a->previous, nullptr);
  // Already unlinked, so false and no free call.
  EXPECT_FALSE(list_remove_node(a, record_free));  // not linked any more: nothing freed
  EXPECT_TRUE(freed.empty());
  // A detached node can be linked again.
  EXPECT_EQ(list_link_node_first(list_, a), 0);
  EXPECT_TRUE(list_remove_node(a, record_free));
  EXPECT_EQ(freed, (std::vector<intptr_t>{7}));

  list_rec* other = list_create();
  list_prepend(other, word(0));
  list_prepend(other, word(6));
  list_destroy(other, record_free);
  EXPECT_EQ(freed, (std::vector<intptr_t>{7, 6}));  // the zero word is never handed over
}

TEST_F(ListTest, SentinelsAndTheListItselfCannotBeUnlinkedOrUsedAsPositions) {
  list_node* head = list_->next;
  list_node* tail = list_->previous;
  EXPECT_EQ(list_unlink_node(nullptr), nullptr);
  EXPECT_EQ(list_unlink_node(head), nullptr);
  EXPECT_EQ(list_unlink_node(tail), nullptr);
  EXPECT_EQ(list_unlink_node(list_), nullptr);
  list_node* loose = list_new_node(word(1));
  // The tail has no successor, and the record itself is refused outright.
  EXPECT_EQ(list_link_node_after(list_, loose, tail), -1);
  EXPECT_EQ(list_link_node_after(list_, loose, list_), -1);
  list_node* unlinked = list_new_node(word(2));
  // A node never linked has null links and is not a valid position.
  EXPECT_EQ(list_link_node_after(list_, loose, unlinked), -1);
  EXPECT_EQ(list_insert_after(list_, word(3), unlinked), nullptr);
  EXPECT_EQ(list_insert_before(list_, word(3), unlinked), nullptr);
  EXPECT_EQ(list_link_node_after(nullptr, loose, head), -1);
  EXPECT_EQ(list_prepend(nullptr, word(3)), nullptr);
  // The head sentinel as position puts the node first; loose is then freed with the list.
  EXPECT_EQ(list_link_node_after(list_, loose, head), 0);
  EXPECT_EQ(contents(list_), (std::vector<intptr_t>{1}));
  // Never linked, so it must be freed here.
  list_free_node(unlinked, nullptr);
}

TEST_F(ListTest, SafeWalksLetTheCallbackRemoveItsOwnNode) {
  for (intptr_t i = 5; i >= 1; --i) list_prepend(list_, word(i));
  // The callback removes the node it is given, found by its data.
  static list_rec* current;
  // Static because the captureless callback cannot capture list_.
  current = list_;
  list_for_each_safe(list_, [](void* d) {
    // Removes the node it is given, located through its data; the walk already holds the
    // successor.
    if (value(d) % 2 == 0) list_remove_node(list_find(current, d, equal_key), nullptr);
  });
  EXPECT_EQ(contents(list_), (std::vector<intptr_t>{1, 3, 5}));

  list_remove_if(list_, [](void* d) { return value(d) == 3; }, record_free);
  EXPECT_EQ(contents(list_), (std::vector<intptr_t>{1, 5}));
  list_remove_if(list_, [](void*) { return true; }, record_free);  // the last node too
  EXPECT_TRUE(contents(list_).empty());
  // Freed in list order: 3 first, then 1 and 5.
  EXPECT_EQ(freed, (std::vector<intptr_t>{3, 1, 5}));
  EXPECT_NE(list_prepend(list_, word(9)), nullptr);  // still usable after emptying
  EXPECT_EQ(contents(list_), (std::vector<intptr_t>{9}));
}

}  // namespace
