/*
 * Gtest cases for the hierarchical name table: nested path lookup, insert against set, the current
 * entry as starting point, unlinking and relinking within one bucket chain, refusing cycles,
 * callback order when visiting and freeing, thousands of names, a zero separator and path joining.
 * The fixture makes a '/' table per test and compares mem_current_usage before and after, so every
 * entry a test removes must also be freed. Callbacks write into the global seen list, whose order
 * the tests compare.
 */
#include "support/util/hash_tbl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/util/mem.h"
#include "support/util/name_hash.h"

namespace {

// word packs an integer into a data word; value turns a null find result into -999, a value no
// test inserts, so a missing path compares as a number.
void* word(intptr_t v) { return reinterpret_cast<void*>(v); }
intptr_t value(void** p) { return p ? reinterpret_cast<intptr_t>(*p) : -999; }

// Global because hash_tbl_fn carries no context argument; each call appends "name=value" in call
// order.
std::vector<std::string> seen;
void record(const char* name, void** data) {
  seen.push_back(std::string(name) + "=" + std::to_string(reinterpret_cast<intptr_t>(*data)));
}

// Two different names of one bucket, so that chains can be tested.
std::pair<std::string, std::string> same_bucket_names() {
  // Tries two-letter names and keeps the first seen per bucket; with 64 buckets and 676 names a
  // second name for some bucket turns up by the 65th try.
  std::vector<std::string> first(KX_NAME_HASH_BUCKETS);
  for (char a = 'a'; a <= 'z'; ++a) {
    for (char b = 'a'; b <= 'z'; ++b) {
      const std::string n{a, b};
      std::string& f = first[KX_name_hash(n.c_str())];
      if (f.empty()) f = n;
      else return {f, n};
    }
  }
  return {};
}

class HashTblTest : public ::testing::Test {
 protected:
  void SetUp() override {
    seen.clear();
    // Taken before the table is made, so the destroy in TearDown must return the table's own
    // blocks too.
    usage_before_ = mem_current_usage();
    table_ = hash_tbl_create('/');
    ASSERT_NE(table_, nullptr);
  }
  void TearDown() override {
    // Null callback: the data words here are plain numbers with nothing to free.
    hash_tbl_destroy(table_, nullptr);
    EXPECT_EQ(mem_current_usage(), usage_before_) << "entries leaked or freed with a wrong size";
  }
  hash_entry* insert(const char* parent, const char* name, intptr_t v) {
    // hash_tbl_insert copies the word at &w, so the local may go out of scope after the call.
    void* w = word(v);
    return hash_tbl_insert(table_, parent, name, &w);
  }
  intptr_t find(const char* path) { return value(hash_tbl_find(table_, path, nullptr, nullptr)); }

  int32_t usage_before_ = 0;
  hash_tbl* table_ = nullptr;
};

TEST_F(HashTblTest, PathsReachNestedEntries) {
  ASSERT_NE(insert(nullptr, "net", 1), nullptr);
  ASSERT_NE(insert("net", "proc", 2), nullptr);
  ASSERT_NE(insert("net/proc", "port", 3), nullptr);
  ASSERT_NE(insert("", "chan", 4), nullptr);
  // "net//proc", "/net" and "net/" each contain an empty part, which never matches; "" itself is
  // refused by find.
  struct { const char* path; intptr_t data; } cases[] = {
      {"net", 1}, {"net/proc", 2}, {"net/proc/port", 3}, {"chan", 4},
      {"proc", -999}, {"net/port", -999}, {"net//proc", -999}, {"/net", -999}, {"net/", -999},
      {"chan/x", -999},  // first part has no children
      {"", -999},
  };
  for (const auto& c : cases) EXPECT_EQ(find(c.path), c.data) << c.path;
  EXPECT_EQ(hash_tbl_find(table_, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(hash_tbl_find(nullptr, "net", nullptr, nullptr), nullptr);

  // A writable array, so any write into the path while splitting it would show in the check below.
  char path[] = "net/proc/nothing";
  EXPECT_EQ(hash_tbl_find(table_, path, nullptr, nullptr), nullptr);
  EXPECT_STREQ(path, "net/proc/nothing");  // the path is left as it was

  hash_entry** link = nullptr;
  hash_entry* entry = nullptr;
  // Both out arguments are filled; link is the word that points at the entry and so equals its
  // back_link.
  void** data = hash_tbl_find(table_, "net/proc", &link, &entry);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(data, &entry->data);
  EXPECT_EQ(*link, entry);
  EXPECT_EQ(entry->back_link, link);
  EXPECT_STREQ(entry->name, "proc");
}

TEST_F(HashTblTest, InsertKeepsTheFirstWordAndSetOverwrites) {
  ASSERT_NE(insert(nullptr, "a", 1), nullptr);
  // A duplicate name is refused and the first word stays.
  EXPECT_EQ(insert(nullptr, "a", 2), nullptr);
  EXPECT_EQ(find("a"), 1);
  void* w = word(3);
  EXPECT_EQ(hash_tbl_set(table_, "", "a", &w), 0);
  EXPECT_EQ(find("a"), 3);
  EXPECT_EQ(hash_tbl_set(table_, "a", "b", &w), 0);  // a new name is inserted
  EXPECT_EQ(find("a/b"), 3);

  EXPECT_EQ(hash_tbl_set(table_, "missing", "b", &w), -1);
  // Set refuses a null parent path even though insert accepts one.
  EXPECT_EQ(hash_tbl_set(table_, nullptr, "b", &w), -1);
  EXPECT_EQ(hash_tbl_set(table_, "", "", &w), -1);
  EXPECT_EQ(insert(nullptr, "", 1), nullptr);
  EXPECT_EQ(insert("missing", "x", 1), nullptr);
  EXPECT_EQ(hash_tbl_insert(nullptr, nullptr, "x", &w), nullptr);

  // The word is pointer-sized: a record's address survives the round trip.
  static int record_in_table;
  // A static object gives an address that stays valid for the whole test.
  void* p = &record_in_table;
  ASSERT_NE(hash_tbl_insert(table_, nullptr, "ptr", &p), nullptr);
  EXPECT_EQ(*hash_tbl_find(table_, "ptr", nullptr, nullptr), &record_in_table);
}

TEST_F(HashTblTest, CurrentEntryIsWherePathsStart) {
  insert(nullptr, "A", 1);
  insert("A", "B", 2);
  insert(nullptr, "B", 3);
  ASSERT_EQ(hash_tbl_set_current(table_, "A"), 0);
  EXPECT_EQ(find("B"), 2);
  // A null parent path means the current entry, A, so C lands at A/C.
  insert(nullptr, "C", 4);  // under the current entry
  EXPECT_EQ(find("C"), 4);
  EXPECT_EQ(hash_tbl_set_current(table_, "nothing"), -1);
  EXPECT_EQ(find("B"), 2);  // a failed change keeps the current entry
  ASSERT_EQ(hash_tbl_set_current(table_, ""), 0);
  // Back at the root, B resolves to the top-level entry with 3.
  EXPECT_EQ(find("B"), 3);
  EXPECT_EQ(find("A/C"), 4);
  EXPECT_EQ(hash_tbl_set_current(nullptr, ""), -1);

  hash_entry* a = nullptr;
  hash_tbl_find(table_, "A", nullptr, &a);
  EXPECT_EQ(hash_tbl_set_current_entry(table_, a), 0);
  EXPECT_EQ(find("C"), 4);
  // A null entry resets the current entry to the root.
  EXPECT_EQ(hash_tbl_set_current_entry(table_, nullptr), 0);
  EXPECT_EQ(find("B"), 3);
}

TEST_F(HashTblTest, RemovingAndUnlinkingInOneChainKeepsItConsistent) {
  const auto [older, newer] = same_bucket_names();
  ASSERT_FALSE(newer.empty());
  insert(nullptr, older.c_str(), 1);
  // link_first pushes each new entry at the chain head.
  insert(nullptr, newer.c_str(), 2);  // chain: newer -> older
  const int bucket = KX_name_hash(older.c_str());
  ASSERT_EQ(std::string(table_->root->children[bucket]->name), newer);

  hash_entry* removed = hash_tbl_remove(table_, newer.c_str());
  ASSERT_NE(removed, nullptr);
  EXPECT_EQ(removed->next, nullptr);
  EXPECT_EQ(removed->back_link, nullptr);
  hash_entry* rest = table_->root->children[bucket];
  ASSERT_NE(rest, nullptr);
  // With the head removed, the remaining entry's back_link must now be the bucket slot itself.
  EXPECT_EQ(rest->back_link, &table_->root->children[bucket]);
  EXPECT_EQ(hash_tbl_unlink_entry(rest), rest);
  EXPECT_EQ(table_->root->children[bucket], nullptr);
  // The unlinked entry is out of reach, so find and remove both miss it.
  EXPECT_EQ(find(older.c_str()), -999);
  EXPECT_EQ(hash_tbl_remove(table_, older.c_str()), nullptr);

  // Both can be linked back, under the root or under another entry.
  insert(nullptr, "p", 9);
  // Relinked once under the root and once under p.
  EXPECT_EQ(hash_tbl_link_entry(table_, "", rest), 0);
  EXPECT_EQ(hash_tbl_link_entry(table_, "p", removed), 0);
  EXPECT_EQ(find(older.c_str()), 1);
  EXPECT_EQ(find(("p/" + newer).c_str()), 2);
  // Refused because its back_link is set again.
  EXPECT_EQ(hash_tbl_link_entry(table_, "", rest), -1);  // still linked
  hash_tbl_unlink_entry(rest);
  EXPECT_EQ(insert(nullptr, older.c_str(), 5) != nullptr, true);
  EXPECT_EQ(hash_tbl_link_entry(table_, "", rest), -1);  // name taken there
  EXPECT_EQ(hash_tbl_link_entry(table_, "nothing", rest), -1);
  // rest is unlinked with next null, so only it is freed and reported.
  hash_tbl_free_chain(rest, record);
  EXPECT_EQ(seen, (std::vector<std::string>{older + "=1"}));
}

TEST_F(HashTblTest, RemovedSubtreeCannotBeLinkedUnderItself) {
  insert(nullptr, "a", 1);
  insert("a", "b", 2);
  hash_entry* a = hash_tbl_remove(table_, "a");
  ASSERT_NE(a, nullptr);
  // b sits inside the removed subtree of a; linking a under b would make a its own ancestor.
  hash_tbl_set_current_entry(table_, a->children[KX_name_hash("b")]);
  EXPECT_EQ(hash_tbl_link_entry(table_, nullptr, a), -1);  // would make a cycle
  // Reset before the free so the table does not keep pointing at the freed b.
  hash_tbl_set_current_entry(table_, nullptr);
  hash_tbl_free_chain(a, record);
  // The child is reported and freed before its parent.
  EXPECT_EQ(seen, (std::vector<std::string>{"b=2", "a=1"}));
}

TEST_F(HashTblTest, VisitAndFreeReportChildrenFirstInBucketOrder) {
  const auto [older, newer] = same_bucket_names();
  insert(nullptr, older.c_str(), 1);
  insert(nullptr, newer.c_str(), 2);
  insert(older.c_str(), "kid", 3);
  insert(nullptr, "MAIN", 4);  // bucket 53
  std::vector<std::string> expected;
  for (int b = 0; b < KX_NAME_HASH_BUCKETS; ++b) {
    // Within that bucket the newer entry comes first as chain head, then older's child before
    // older itself.
    if (b == KX_name_hash(older.c_str())) {
      expected.insert(expected.end(), {newer + "=2", "kid=3", older + "=1"});
    }
    if (b == 53) expected.push_back("MAIN=4");
  }
  hash_tbl_for_each(table_, record);
  EXPECT_EQ(seen, expected);

  seen.clear();
  hash_tbl_destroy(table_, record);  // the root is never reported
  // A fresh table gives TearDown something to destroy and keeps its usage check balanced.
  table_ = hash_tbl_create('/');
  EXPECT_EQ(seen, expected);
}

TEST_F(HashTblTest, ManyNamesAllStayReachable) {
  char name[16];
  // 5000 names over 64 buckets make chains of about 78 entries, exercising unlinking in their
  // middle.
  for (int i = 0; i < 5000; ++i) {
    snprintf(name, sizeof name, "ch%d", i);
    ASSERT_NE(insert(nullptr, name, i), nullptr);
  }
  for (int i = 0; i < 5000; i += 2) {
    snprintf(name, sizeof name, "ch%d", i);
    hash_entry* e = hash_tbl_remove(table_, name);
    ASSERT_NE(e, nullptr);
    // The removed entry has next null, so only it is freed.
    hash_tbl_free_chain(e, nullptr);
  }
  for (int i = 0; i < 5000; ++i) {
    snprintf(name, sizeof name, "ch%d", i);
    // Odd names remain with their values; even ones are gone.
    ASSERT_EQ(find(name), i % 2 ? i : -999) << name;
  }
}

TEST(HashTblSeparator, ZeroSeparatorTakesThePathAsOneName) {
  hash_tbl* table = hash_tbl_create('\0');
  void* w = word(7);
  ASSERT_NE(hash_tbl_insert(table, nullptr, "a/b.c", &w), nullptr);
  EXPECT_EQ(value(hash_tbl_find(table, "a/b.c", nullptr, nullptr)), 7);
  // With separator 0 the slash is part of the name, so "a" alone is not an entry.
  EXPECT_EQ(hash_tbl_find(table, "a", nullptr, nullptr), nullptr);
  // w is set to 8 and its address passed in the same expression.
  EXPECT_EQ(hash_tbl_set(table, "", "a/b.c", &(w = word(8))), 0);
  EXPECT_EQ(value(hash_tbl_find(table, "a/b.c", nullptr, nullptr)), 8);
  hash_tbl_destroy(table, nullptr);
}

TEST(HashTblJoin, JoinsWithSeparatorsWhereNeeded) {
  struct { const char* first; const char* second; char sep; bool leading; const char* out; } cases[] = {
      {"a", "b", '/', false, "a/b"},   {"a", "b", '/', true, "/a/b"}, {"", "b", '/', false, "b"},
      {nullptr, "b", '/', true, "/b"}, {"a", "", '/', false, "a"},    {"a", nullptr, '.', false, "a"},
      {"/", "b", '/', false, "/b"},    {"", "", '/', true, "/"},      {"ab", "cd", '\0', true, "abcd"},
  };
  for (const auto& c : cases) {
    const int32_t before = mem_current_usage();
    // A null buffer asks for a new block.
    char* joined = hash_tbl_join_path(c.first, c.second, c.sep, c.leading, nullptr, 0);
    ASSERT_NE(joined, nullptr);
    EXPECT_STREQ(joined, c.out);
    mem_free(joined, strlen(joined) + 1);
    EXPECT_EQ(mem_current_usage(), before) << c.out;  // the block is strlen + 1 bytes
  }
  char buffer[4];
  // "a/bc" needs 5 bytes with its terminator, one more than the buffer.
  EXPECT_EQ(hash_tbl_join_path("a", "bc", '/', false, buffer, sizeof buffer), nullptr);  // no room for the end
  EXPECT_EQ(hash_tbl_join_path("a", "b", '/', false, buffer, sizeof buffer), buffer);
  EXPECT_STREQ(buffer, "a/b");
}

}  // namespace
