/*
 * Exercises the segment layer from several sides. It runs the allocator on formatted images in
 * process memory, including corrupted headers and free lists, and checks how errors are formatted.
 * It tests semaphores and segments made from a key file in a temporary directory, and pairs of key
 * files whose keys are forced to coincide through unix_set_key_derivation_for_tests. Forked
 * children hold locks, leave segments or are killed, and the parent checks what the kernel then
 * holds. The arrival tests share state with their children through an anonymous shared mapping,
 * and use the arrival hook to hold an attaching process just before it judges a segment.
 */
#include "support/sim_util/shmem.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/osi/temp_dir_test_support.h"
#include "support/sim_util/unix_ipc.h"
#include "support/util/msg_capture.h"

namespace {

// ---- the allocator on images in process memory -------------------------------

struct Image {
  // Backs the image with 64-bit words so its 32-bit words are aligned; sizes are given in
  // multiples of 8.
  std::vector<uint64_t> words;
  shmem_obj* object = nullptr;
  // Formats a fresh segment over the words (format 1) with a 16-byte owner's header, and makes it
  // current so the shmem_malloc family works on it.
  explicit Image(uint32_t size, int header = 16) : words(size / 8) {
    object = shmem_open_image(words.data(), size, header, 1);
    shmem_set_current(object);
  }
  // Closing also clears the current segment when it is this one, so a later test cannot allocate
  // into freed words.
  ~Image() { shmem_close_image(object); }
  uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.data()); }
  void set_word(uint32_t offset, uint32_t value) { memcpy(bytes() + offset, &value, 4); }
  uint32_t word(uint32_t offset) { uint32_t v; memcpy(&v, bytes() + offset, 4); return v; }
};

// 12 rounds to 16, giving 16 + 16 + 16384. An image of 16 + 16 + 1024 bytes gets data 1024 and
// (1024 - 32) / 16 = 62 free units.
TEST(ShmemHeap, SizesRoundAndANewHeapIsOneFreeBlock) {
  EXPECT_EQ(shmem_round_header(12), 16);
  EXPECT_EQ(shmem_round_data(0), 32);
  EXPECT_EQ(shmem_round_data(31), 32);
  EXPECT_EQ(shmem_round_data(33), 48);
  EXPECT_EQ(shmem_total_size(12, 16384), 16u + 16u + 16384u);
  Image image(16 + 16 + 1024);
  ASSERT_NE(image.object, nullptr);
  EXPECT_EQ(image.word(0), 1024u);
  EXPECT_EQ(image.word(4), 16u);
  EXPECT_EQ(shmem_free_units(image.object), (1024 - 32) / 16);
}

// Data 32 leaves the single free block with 0 units, and even 1 byte needs 2.
TEST(ShmemHeap, ADataAreaOfZeroGivesNothing) {
  Image image(16 + 16 + 32);
  ASSERT_NE(image.object, nullptr);
  EXPECT_EQ(shmem_free_units(image.object), 0);
  EXPECT_EQ(shmem_malloc(1), nullptr);
}

TEST(ShmemHeap, ABlockTakesItsBytesInUnitsAndOneMore) {
  // Units are ceil(bytes / 16) + 1: 17 bytes need 2 + 1 = 3, 0 bytes need only the header unit,
  // and 100 bytes need 7 + 1 = 8.
  struct Case { size_t bytes; int64_t units; } cases[] = {{1, 2}, {16, 2}, {17, 3}, {0, 1}, {100, 8}};
  for (const Case& c : cases) {
    Image image(16 + 16 + 1024);
    const int64_t before = shmem_free_units(image.object);
    void* p = shmem_malloc(c.bytes);
    ASSERT_NE(p, nullptr) << c.bytes;
    EXPECT_EQ(before - shmem_free_units(image.object), c.units) << c.bytes;
    EXPECT_EQ(shmem_block_capacity(image.object, p), (c.units - 1) * 16) << c.bytes;
    shmem_free(p);
    // Freeing merges the block back, restoring the count.
    EXPECT_EQ(shmem_free_units(image.object), before) << c.bytes;
  }
}

// Blocks are cut from the top of the free block, so c lies lowest, next to the remainder. Freeing
// a and b in either order, then c, must leave one block.
TEST(ShmemHeap, NeighboursFreedInEitherOrderMergeBackIntoOneBlock) {
  for (int order = 0; order < 2; ++order) {
    Image image(16 + 16 + 2048);
    const int64_t all = shmem_free_units(image.object);
    void* a = shmem_malloc(100);
    void* b = shmem_malloc(100);
    void* c = shmem_malloc(100);
    ASSERT_TRUE(a && b && c);
    shmem_free(order ? a : b);
    shmem_free(order ? b : a);
    shmem_free(c);
    EXPECT_TRUE(shmem_check(image.object));
    EXPECT_EQ(shmem_free_units(image.object), all);
    // One block again: the whole heap can be taken at once.
    void* whole = shmem_malloc(static_cast<size_t>(all - 1) * 16);
    EXPECT_NE(whole, nullptr) << order;
  }
}

TEST(ShmemHeap, ReallocKeepsTheContentsAndCallocClears) {
  Image image(16 + 16 + 2048);
  auto* p = static_cast<uint8_t*>(shmem_malloc(40));
  memset(p, 0xee, 40);
  // Growing from 4 units to 14 must copy the 40 bytes set so far.
  auto* q = static_cast<uint8_t*>(shmem_realloc(p, 200));
  ASSERT_NE(q, nullptr);
  for (int i = 0; i < 40; ++i) ASSERT_EQ(q[i], 0xee);
  // Fills the block before freeing it, so the calloc below shows that reused memory is cleared.
  memset(q, 0xee, 200);
  shmem_free(q);
  auto* z = static_cast<uint8_t*>(shmem_calloc(10, 20));
  ASSERT_NE(z, nullptr);
  for (int i = 0; i < 200; ++i) ASSERT_EQ(z[i], 0) << i;
  // The product overflows size_t and is refused.
  EXPECT_EQ(shmem_calloc(SIZE_MAX / 2, 4), nullptr);
}

TEST(ShmemHeap, TheProcessHeapStandsInWhenItIsCurrent) {
  // With the process heap current, calls go to the C library, and realloc must accept what calloc
  // returned.
  shmem_set_current(&shmem_heap_object);
  void* p = shmem_calloc(4, 4);
  ASSERT_NE(p, nullptr);
  p = shmem_realloc(p, 64);
  shmem_free(p);
  EXPECT_TRUE(shmem_rmv(&shmem_heap_object, 0));
  // With no current segment, allocation reports and returns null.
  shmem_set_current(nullptr);
  EXPECT_EQ(shmem_malloc(8), nullptr);
}

TEST(ShmemHeap, ADoubleOrForeignFreeIsRefusedAndChangesNothing) {
  Image image(16 + 16 + 1024);
  void* a = shmem_malloc(50);
  void* b = shmem_malloc(50);
  shmem_free(a);
  const int64_t units = shmem_free_units(image.object);
  // a is already part of the free list, so freeing it again overlaps a free block and is reported
  // as damage.
  shmem_free(a);
  EXPECT_EQ(ipc_last_error(), IPC_ERR_DAMAGED);
  int local = 0;
  // An address outside the image is refused by the address check.
  shmem_free(&local);
  // An address off a unit boundary is not a block header.
  shmem_free(static_cast<uint8_t*>(b) + 8);
  EXPECT_EQ(shmem_free_units(image.object), units);
  EXPECT_TRUE(shmem_check(image.object));
}

// Images another process (or a crash) may have left: every one is refused
// or worked on inside its bounds.
TEST(ShmemHeap, DamagedImagesAreRefusedNotFollowed) {
  // Each case writes one word into a freshly formatted image; opens tells whether the header still
  // passes when the image is reopened.
  struct Case {
    const char* what;
    uint32_t offset, value;
    bool opens;
  } cases[] = {
      {"data size past the end", 0, 0x7ffffff0, false},
      {"data size not in units", 0, 1000, false},
      {"header size not in words", 4, 13, false},
      {"rover outside", 8, 0xfffffff0, true},
      {"rover off a unit", 8, 33, true},
      {"anchor's next outside", 32, 0x10000000, true},
      {"first block too long", 56, 0x1000000, true},
      {"free list loops on itself", 48, 48, true},
  };
  // With a 16-byte owner's header, the anchor is at 32 and the first free block at 48, so 32 holds
  // the anchor's link, 48 the first block's link and 56 its size.
  for (const Case& c : cases) {
    std::vector<uint64_t> words((16 + 16 + 1024) / 8);
    shmem_obj* fresh = shmem_open_image(words.data(), 16 + 16 + 1024, 16, 1);
    // Closing frees only the object, not the words; the damage is then written before reopening
    // without formatting.
    shmem_close_image(fresh);
    memcpy(reinterpret_cast<uint8_t*>(words.data()) + c.offset, &c.value, 4);
    shmem_obj* object = shmem_open_image(words.data(), 16 + 16 + 1024, 16, 0);
    EXPECT_EQ(object != nullptr, c.opens) << c.what;
    if (!object) continue;
    shmem_set_current(object);
    EXPECT_FALSE(shmem_check(object)) << c.what;
    // Whatever the allocator makes of the damage, any block it returns must lie wholly inside the
    // image.
    void* p = shmem_malloc(64);
    if (p) {
      EXPECT_GE(static_cast<uint8_t*>(p), reinterpret_cast<uint8_t*>(words.data())) << c.what;
      EXPECT_LE(static_cast<uint8_t*>(p) + 64, reinterpret_cast<uint8_t*>(words.data()) + words.size() * 8) << c.what;
      shmem_free(p);
    }
    shmem_close_image(object);
  }
}

TEST(ShmemHeap, OffsetsAndTextsStayInsideTheSegment) {
  // 256 bytes with a 16-byte owner's header.
  Image image(256);
  EXPECT_EQ(shmem_address(image.object, 0, 4), nullptr);
  // 252 + 4 ends exactly at the end of the image; 253 would run one byte past it.
  EXPECT_EQ(shmem_address(image.object, 252, 4), image.bytes() + 252);
  EXPECT_EQ(shmem_address(image.object, 253, 4), nullptr);
  EXPECT_EQ(shmem_address(image.object, 0xffffffff, 4), nullptr);
  memset(image.bytes() + 200, 'x', 56);
  // Bytes 200..255 hold no terminator, so the text is refused until byte 255 is zeroed.
  EXPECT_EQ(shmem_text(image.object, 200), nullptr);
  image.bytes()[255] = 0;
  EXPECT_NE(shmem_text(image.object, 200), nullptr);
  EXPECT_EQ(shmem_offset(image.object, image.bytes() + 300), 0u);
}

TEST(IpcReport, FormatsTheTableTextAndPrintsOnlyWhenAsked) {
  static std::string printed;
  // Printing is switched on, with a hook that keeps the last text printed.
  ipc_set_report(1, [](const char* text) { printed = text; });
  EXPECT_EQ(ipc_report("shmem_create", IPC_ERR_SIZE, nullptr), 0);
  // The text is the function name, a colon and the table text, with the detail in parentheses when
  // one is given.
  EXPECT_STREQ(ipc_error_text(), "shmem_create: Existing Shared Memory Segment is wrong size");
  EXPECT_EQ(printed, ipc_error_text());
  ipc_report("sem_create", IPC_ERR_FILE, "/no/such");
  EXPECT_STREQ(ipc_error_text(), "sem_create: Cannot Access File (/no/such)");
  EXPECT_EQ(ipc_last_error(), IPC_ERR_FILE);
  ipc_set_report(0, nullptr);
  printed.clear();
  // With printing off, nothing reaches the hook, and a 400-character detail is cut so that the
  // whole text is 255 characters.
  ipc_report("x", IPC_ERR_ARGUMENT, std::string(400, 'y').c_str());
  EXPECT_TRUE(printed.empty());
  EXPECT_EQ(strlen(ipc_error_text()), 255u);
}

// ---- semaphores and segments of the system ----------------------------------

class ShmemSystem : public ::testing::Test {
 protected:
  // An empty key file in a fresh temporary directory; every key of the test derives from it.
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    key_file = dir.path() + "/key";
    const int fd = open(key_file.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
  }
  // Removes segment 0 and semaphore set 5, whatever a failed test left behind, and clears the
  // current segment, whose object may be gone.
  void TearDown() override {
    shmem_delete(key_file.c_str(), 0);
    sem_delete(key_file.c_str(), 5);
    shmem_set_current(nullptr);
  }
  // Looks up without creating (flags 0), so the result is negative once the segment under key id
  // 0, or the lock under key id 1, is gone.
  int segment_id() { return unix_shmget(unix_ftok(key_file.c_str(), 0), 0, 0); }
  int lock_id() { return unix_semget(unix_ftok(key_file.c_str(), 1), 1, 0); }

  temp_dir_for_tests dir{"kivo_shmem"};
  std::string key_file;
};

// A missing file or a null path gives -1; sem_create then reports IPC_ERR_FILE, and shmem_delete
// fails.
TEST_F(ShmemSystem, KeysComeFromTheFileAndTheId) {
  EXPECT_NE(unix_ftok(key_file.c_str(), 0), -1);
  EXPECT_NE(unix_ftok(key_file.c_str(), 0), unix_ftok(key_file.c_str(), 1));
  EXPECT_EQ(unix_ftok((dir.path() + "/none").c_str(), 0), -1);
  EXPECT_EQ(unix_ftok(nullptr, 0), -1);
  EXPECT_EQ(sem_create((dir.path() + "/none").c_str(), 5, 4, 0), nullptr);
  EXPECT_EQ(ipc_last_error(), IPC_ERR_FILE);
  EXPECT_FALSE(shmem_delete((dir.path() + "/none").c_str(), 0));
}

// Key files whose device and inode agree in the bits a 16-bit inode key
// keeps: each pair names two data directories that must not share a segment.
TEST(ShmemKeys, KeyFilesAlikeInTheirLowBitsGetDistinctKeysAndIdentities) {
  // Each pair differs only above the low 16 bits of the inode, or only in the device.
  struct { uint64_t device_a, inode_a, device_b, inode_b; } cases[] = {
      {0x803, 0x10005, 0x803, 0x20005},
      {0x803, 0x12345, 0x903, 0x12345},
      {0x1, 0xffff0001, 0x1, 0x0001},
      {0x1, 0x100000007, 0x1, 0x7},
      {0x100000001, 0x7, 0x1, 0x7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inode_a);
    for (int id : {0, 1, 255}) {
      EXPECT_NE(unix_ipc_key(c.device_a, c.inode_a, id), unix_ipc_key(c.device_b, c.inode_b, id));
      // Every process of one deployment makes the same key.
      EXPECT_EQ(unix_ipc_key(c.device_a, c.inode_a, id), unix_ipc_key(c.device_a, c.inode_a, id));
      // IPC_PRIVATE would make a new private object on every get instead of naming one that
      // processes share.
      EXPECT_NE(unix_ipc_key(c.device_a, c.inode_a, id), IPC_PRIVATE);
    }
    EXPECT_NE(unix_key_identity(c.device_a, c.inode_a), unix_key_identity(c.device_b, c.inode_b));
  }
}

// Two deployments, each a data directory with its own key file.
class TwoDeployments : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two empty key files, a and b, in one temporary directory.
    for (std::string* file : {&key_a, &key_b}) {
      *file = dir.path() + (file == &key_a ? "/a" : "/b");
      const int fd = open(file->c_str(), O_CREAT | O_WRONLY, 0600);
      ASSERT_GE(fd, 0);
      close(fd);
    }
  }
  void TearDown() override {
    // The normal key derivation comes back before deleting, so the deletes reach the segments
    // under their real keys.
    unix_set_key_derivation_for_tests(nullptr);
    shmem_delete(key_a.c_str(), 0);
    shmem_delete(key_b.c_str(), 0);
    shmem_set_current(nullptr);
  }
  static shmem_obj* attach(const std::string& file) {
    // Header 12, data 4096 and 64 lock units, with undo and recursive locks.
    return shmem_attach(file.c_str(), 0, 12, 4096, 64, SEM_FLAG_UNDO | SEM_FLAG_RECURSIVE);
  }
  static int segment_of(const std::string& file) { return unix_shmget(unix_ftok(file.c_str(), 0), 0, 0); }
  static int lock_of(const std::string& file) { return unix_semget(unix_ftok(file.c_str(), 1), 1, 0); }

  temp_dir_for_tests dir{"kivo_shmem_two"};
  std::string key_a, key_b;
};

TEST_F(TwoDeployments, EachGetsItsOwnSegmentAndDeletingOneLeavesTheOther) {
  shmem_obj* a = attach(key_a);
  ASSERT_NE(a, nullptr);
  shmem_obj* b = attach(key_b);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a->id, b->id);
  // A byte written through a's mapping must not show in b's.
  a->base[100] = 0x5a;
  EXPECT_NE(b->base[100], 0x5a);
  // Mode 1 leaves b detached. Deleting through b's file then removes b's segment and lock, while a
  // keeps its segment, lock and data.
  ASSERT_TRUE(shmem_rmv(b, 1));
  EXPECT_TRUE(shmem_delete(key_b.c_str(), 0));
  EXPECT_LT(segment_of(key_b), 0);
  EXPECT_EQ(segment_of(key_a), a->id);
  EXPECT_GE(lock_of(key_a), 0);
  EXPECT_EQ(a->base[100], 0x5a);
  EXPECT_TRUE(shmem_rmv(a, 2));
}

// Set per test from the process id, so parallel test runs do not share keys.
int colliding_key_base = 0;
// Both files' keys come out the same, as two inodes once did.
key_t same_key_for_every_file(uint64_t, uint64_t, int id) { return colliding_key_base + id; }
// Only the segments' keys (id 0) coincide; the locks' keys differ.
key_t same_segment_key(uint64_t device, uint64_t inode, int id) {
  return id == 0 ? colliding_key_base : unix_ipc_key(device, inode, id);
}
// Only the locks' keys (id 1) coincide; each file has its own segment key.
key_t same_lock_key(uint64_t device, uint64_t inode, int id) {
  return id == 1 ? colliding_key_base + 1 : unix_ipc_key(device, inode, id);
}

TEST_F(TwoDeployments, ASegmentOfAnotherKeyFileUnderTheSameKeyIsNeitherUsedNorDeleted) {
  const struct {
    const char* name;
    key_t (*derive)(uint64_t, uint64_t, int);
    int refusal;  // what the second deployment's start meets first
    const char* kind;
  } cases[] = {
      {"every key", same_key_for_every_file, IPC_ERR_SEMAPHORE, "another key file's semaphore"},
      {"the segment's key", same_segment_key, IPC_ERR_SEGMENT, "another key file's segment"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    colliding_key_base = 0x4b000000 | (getpid() & 0xffff) << 8;
    unix_set_key_derivation_for_tests(c.derive);
    // Checks that the derivation took effect before relying on the collision.
    ASSERT_EQ(unix_ftok(key_a.c_str(), 0), unix_ftok(key_b.c_str(), 0));
    shmem_obj* a = attach(key_a);
    ASSERT_NE(a, nullptr);
    a->base[100] = 0x5a;
    // b's start finds a's object under its key and is refused, and the report names whose object
    // it met.
    EXPECT_EQ(attach(key_b), nullptr);
    EXPECT_EQ(ipc_last_error(), c.refusal);
    EXPECT_NE(std::string(ipc_error_text()).find(c.kind), std::string::npos) << ipc_error_text();
    // The refused start leaves no lock of its own behind.
    if (c.derive == same_segment_key) {
      EXPECT_LT(lock_of(key_b), 0);
    }
    // What the other deployment's clean start does.
    EXPECT_FALSE(shmem_delete(key_b.c_str(), 0));
    EXPECT_EQ(segment_of(key_a), a->id);
    EXPECT_EQ(lock_of(key_a), a->lock->id);
    EXPECT_EQ(a->base[100], 0x5a);
    shmid_ds status{};
    ASSERT_EQ(unix_shmctl(a->id, UNIX_IPC_STAT, &status), 0);
    // Only a is attached: the refused start did not stay attached to a's segment.
    EXPECT_EQ(status.shm_nattch, 1u);
    // Its own deployment still removes it.
    EXPECT_TRUE(shmem_rmv(a, 2));
    EXPECT_LT(segment_of(key_a), 0);
  }
}

// Two key files whose locks' keys coincide: the lock belongs to the
// deployment that made it. The other neither locks with it nor removes it,
// by a clean start or on leaving, so the first never runs without its lock.
TEST_F(TwoDeployments, ALockOfAnotherKeyFileUnderTheSameKeyIsNeitherUsedNorDeleted) {
  // A pid-based base of its own, apart from the segment cases' base.
  colliding_key_base = 0x4c000000 | (getpid() & 0xffff) << 8;
  unix_set_key_derivation_for_tests(same_lock_key);
  // The locks' keys must coincide while the segments' keys differ.
  ASSERT_EQ(unix_ftok(key_a.c_str(), 1), unix_ftok(key_b.c_str(), 1));
  ASSERT_NE(unix_ftok(key_a.c_str(), 0), unix_ftok(key_b.c_str(), 0));
  shmem_obj* a = attach(key_a);
  ASSERT_NE(a, nullptr);
  const int lock = a->lock->id;
  EXPECT_EQ(attach(key_b), nullptr);
  EXPECT_EQ(ipc_last_error(), IPC_ERR_SEMAPHORE);
  EXPECT_NE(std::string(ipc_error_text()).find("another key file's semaphore"), std::string::npos)
      << ipc_error_text();
  // b's start stopped at the lock, before making any segment.
  EXPECT_LT(segment_of(key_b), 0);
  EXPECT_EQ(sem_create(key_b.c_str(), 1, 64, 0), nullptr);
  EXPECT_FALSE(sem_created(key_b.c_str(), 0));
  EXPECT_TRUE(sem_created(key_a.c_str(), 0));
  EXPECT_FALSE(shmem_delete(key_b.c_str(), 0));
  EXPECT_FALSE(sem_delete(key_b.c_str(), 1));
  EXPECT_EQ(lock_of(key_a), lock);
  // An exclusive lock takes all 64 units, so the value reads 0.
  ASSERT_TRUE(sem_access(a->lock, SEM_LOCK, SEM_EXCLUSIVE));
  EXPECT_EQ(unix_sem_value(lock), 0);
  ASSERT_TRUE(sem_access(a->lock, SEM_UNLOCK, SEM_EXCLUSIVE));
  // Once the first has left with its lock, the second starts and leaves
  // with its own.
  EXPECT_TRUE(shmem_rmv(a, 2));
  EXPECT_LT(lock_of(key_a), 0);
  shmem_obj* b = attach(key_b);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(shmem_rmv(b, 2));
  EXPECT_LT(lock_of(key_b), 0);
}

TEST_F(ShmemSystem, RecursiveLocksNestAndRefuseSharedThenExclusive) {
  // Set 5 with 8 units: an exclusive lock takes all 8, and a shared one takes 1.
  sem_rec* r = sem_create(key_file.c_str(), 5, 8, SEM_FLAG_UNDO | SEM_FLAG_RECURSIVE);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(unix_sem_value(r->id), 8);
  ASSERT_TRUE(sem_access(r, SEM_LOCK, SEM_EXCLUSIVE));
  EXPECT_EQ(unix_sem_value(r->id), 0);
  // A shared lock inside an exclusive one only nests in the record. The value stays 0 until the
  // outer level is released.
  ASSERT_TRUE(sem_access(r, SEM_LOCK, SEM_SHARED));
  ASSERT_TRUE(sem_access(r, SEM_UNLOCK, SEM_SHARED));
  EXPECT_EQ(unix_sem_value(r->id), 0);
  ASSERT_TRUE(sem_access(r, SEM_UNLOCK, SEM_SHARED));
  EXPECT_EQ(unix_sem_value(r->id), 8);

  // Shared followed by exclusive is an upgrade, refused as an illegal access type.
  ASSERT_TRUE(sem_access(r, SEM_LOCK, SEM_SHARED));
  EXPECT_FALSE(sem_access(r, SEM_LOCK, SEM_EXCLUSIVE));
  EXPECT_STREQ(ipc_error_text(), "sem_access: Illegal Access Type specified");
  ASSERT_TRUE(sem_access(r, SEM_UNLOCK, SEM_SHARED));
  EXPECT_EQ(unix_sem_value(r->id), 8);
  // One unlock more than there were locks is refused as unbalanced.
  EXPECT_FALSE(sem_access(r, SEM_UNLOCK, SEM_SHARED));
  EXPECT_STREQ(ipc_error_text(), "sem_access: Unbalanced Semaphore un/lock operations");

  // A deferred lock lands with the next lock; release-all drops every level.
  ASSERT_TRUE(sem_access(r, SEM_DEFER, SEM_EXCLUSIVE));
  ASSERT_TRUE(sem_access(r, SEM_LOCK, SEM_SHARED));
  // The deferred exclusive lock and the shared lock make two levels, and the semaphore holds the
  // exclusive one.
  EXPECT_EQ(r->nesting, 2);
  EXPECT_EQ(unix_sem_value(r->id), 0);
  ASSERT_TRUE(sem_access(r, SEM_RELEASE_ALL, 0));
  EXPECT_EQ(unix_sem_value(r->id), 8);
  EXPECT_EQ(r->released, 1);
  EXPECT_TRUE(sem_created(key_file.c_str(), 4));
  EXPECT_TRUE(sem_rmv(r, 1));
  EXPECT_FALSE(sem_created(key_file.c_str(), 4));
}

TEST_F(ShmemSystem, BadAccessesAreReportedNotPerformed) {
  // A null record is refused before anything is read from it.
  EXPECT_FALSE(sem_access(nullptr, SEM_LOCK, SEM_SHARED));
  EXPECT_STREQ(ipc_error_text(), "sem_access: Invalid argument value (id)");
  sem_rec* r = sem_create(key_file.c_str(), 5, 4, 0);
  ASSERT_NE(r, nullptr);
  // A deferred lock on a set made without the recursive flag is refused.
  EXPECT_FALSE(sem_access(r, SEM_DEFER, SEM_SHARED));
  EXPECT_FALSE(sem_access(r, SEM_LOCK, 7));
  EXPECT_STREQ(ipc_error_text(), "sem_access: Illegal Access Type specified (7)");
  EXPECT_FALSE(sem_access(r, 9, SEM_SHARED));
  EXPECT_STREQ(ipc_error_text(), "sem_access: Illegal Access specified (9)");
  // None of the refused calls changed the semaphore.
  EXPECT_EQ(unix_sem_value(r->id), 4);
  sem_rmv(r, 1);
}

TEST_F(ShmemSystem, SegmentsCarryTheirSizesAndAttachAdoptsALargerOne) {
  shmem_obj* a = shmem_attach(key_file.c_str(), 0, 12, 4096, 64, SEM_FLAG_UNDO | SEM_FLAG_RECURSIVE);
  ASSERT_NE(a, nullptr);
  // The mapping is the rounded sizes plus 16: 16 + 16 + 4096.
  EXPECT_EQ(a->size, shmem_total_size(12, 4096));
  // A smaller request attaches to the existing segment and adopts its data size, 4096.
  shmem_obj* b = shmem_attach(key_file.c_str(), 0, 12, 1000, 64, SEM_FLAG_UNDO | SEM_FLAG_RECURSIVE);
  ASSERT_NE(b, nullptr);
  uint32_t data = 0;
  memcpy(&data, b->base, 4);
  EXPECT_EQ(data, 4096u);
  // A larger request cannot fit the existing segment, and shmem_create refuses an existing segment
  // of another size.
  EXPECT_EQ(shmem_attach(key_file.c_str(), 0, 12, 8192, 64, SEM_FLAG_UNDO), nullptr);
  EXPECT_EQ(ipc_last_error(), IPC_ERR_SIZE);
  EXPECT_EQ(shmem_create(key_file.c_str(), 0, 12, 1000, 64, 0, 0, SEM_FLAG_UNDO), nullptr);
  EXPECT_EQ(ipc_last_error(), IPC_ERR_SIZE);
  // Not the last user: the segment stays for the other.
  EXPECT_TRUE(shmem_rmv(b, 2));
  EXPECT_GE(segment_id(), 0);
  EXPECT_TRUE(shmem_rmv(a, 2));
  EXPECT_LT(segment_id(), 0);
  EXPECT_LT(lock_id(), 0);
}

TEST_F(ShmemSystem, SegmentAndLockAreOnlyForThisUser) {
  shmem_obj* a = shmem_attach(key_file.c_str(), 0, 12, 1024, 64, SEM_FLAG_UNDO);
  ASSERT_NE(a, nullptr);
  shmid_ds s{};
  // Segment and semaphore set are readable and writable by their owner only.
  ASSERT_EQ(unix_shmctl(a->id, UNIX_IPC_STAT, &s), 0);
  EXPECT_EQ(s.shm_perm.mode & 0777, 0600u);
  semid_ds t{};
  ASSERT_EQ(unix_sem_stat(a->lock->id, &t), 0);
  EXPECT_EQ(t.sem_perm.mode & 0777, 0600u);
  shmem_rmv(a, 0);
}

TEST_F(ShmemSystem, DeleteRemovesAPreparedSegmentAndItsLock) {
  shmem_obj* a = shmem_attach(key_file.c_str(), 0, 12, 1024, 64, SEM_FLAG_UNDO);
  ASSERT_NE(a, nullptr);
  // Mode 1 detaches but leaves the segment for a later start.
  EXPECT_TRUE(shmem_rmv(a, 1));
  EXPECT_GE(segment_id(), 0);
  EXPECT_TRUE(shmem_delete(key_file.c_str(), 0));
  EXPECT_LT(segment_id(), 0);
  EXPECT_LT(lock_id(), 0);
  // Deleting when nothing is there still succeeds.
  EXPECT_TRUE(shmem_delete(key_file.c_str(), 0));
}

TEST_F(ShmemSystem, ASegmentNobodyHoldsWasLeftByACrashAndIsStartedAfresh) {
  shmem_obj* a = shmem_attach(key_file.c_str(), 0, 12, 1024, 64, SEM_FLAG_UNDO);
  ASSERT_NE(a, nullptr);
  const int old_id = a->id;
  shmem_set_current(a);
  ASSERT_NE(shmem_malloc(500), nullptr);
  // Detached without removing, as a killed process leaves it.
  ASSERT_TRUE(shmem_rmv(a, 1));
  // Captures error messages so the restart message can be checked.
  msg_capture errors(msg_error_hook);
  // Nobody holds the old segment, so it is removed and a new one is made with the size this call
  // asks for: data 2048 gives (2048 - 32) / 16 = 126 free units.
  shmem_obj* b = shmem_attach(key_file.c_str(), 0, 12, 2048, 64, SEM_FLAG_UNDO);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(errors.text().find("started afresh"), std::string::npos) << errors.text();
  EXPECT_NE(b->id, old_id);
  EXPECT_EQ(b->size, shmem_total_size(12, 2048));
  EXPECT_EQ(shmem_free_units(b), (2048 - 32) / 16);
  shmid_ds s{};
  EXPECT_NE(unix_shmctl(old_id, UNIX_IPC_STAT, &s), 0);
  shmem_rmv(b, 2);
}

// ---- other processes ----------------------------------------------------------

// A child that takes the lock with the given type, says so on a pipe and
// waits to be killed.
pid_t holder(const std::string& key_file, int type) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    // The child uses the fixture's set 5. With undo, the kernel gives back its units when the
    // child is killed.
    sem_rec* r = sem_create(key_file.c_str(), 5, 8, SEM_FLAG_UNDO | SEM_FLAG_RECURSIVE);
    const char answer = r && sem_access(r, SEM_LOCK, type) ? 'y' : 'n';
    if (write(fds[1], &answer, 1) != 1) _exit(2);
    // Holds the lock until the parent kills it.
    for (;;) pause();
  }
  close(fds[1]);
  char answer = 0;
  const bool ok = read(fds[0], &answer, 1) == 1 && answer == 'y';
  close(fds[0]);
  // A child that could not lock is killed and reaped, so no process outlives the test.
  if (!ok && pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

bool try_lock(int id, short amount) {
  // Takes amount units without waiting and gives them straight back, so a probe leaves the value
  // as it found it.
  sembuf op{0, static_cast<short>(-amount), IPC_NOWAIT};
  if (unix_semop(id, &op, 1) != 0) return false;
  op.sem_op = amount;
  op.sem_flg = 0;
  unix_semop(id, &op, 1);
  return true;
}

TEST_F(ShmemSystem, AnExclusiveHolderShutsOutSharedOnesAndItsDeathFreesTheLock) {
  sem_rec* r = sem_create(key_file.c_str(), 5, 8, SEM_FLAG_UNDO | SEM_FLAG_RECURSIVE);
  ASSERT_NE(r, nullptr);
  const pid_t pid = holder(key_file, SEM_EXCLUSIVE);
  ASSERT_GT(pid, 0);
  // The child's exclusive lock took all 8 units, so neither a shared nor an exclusive probe gets
  // in.
  EXPECT_EQ(unix_sem_value(r->id), 0);
  EXPECT_FALSE(try_lock(r->id, 1));
  EXPECT_FALSE(try_lock(r->id, 8));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  // The kernel's undo returned the dead holder's units.
  EXPECT_EQ(unix_sem_value(r->id), 8);
  ASSERT_TRUE(sem_access(r, SEM_LOCK, SEM_EXCLUSIVE));
  ASSERT_TRUE(sem_access(r, SEM_UNLOCK, SEM_EXCLUSIVE));
  sem_rmv(r, 1);
}

TEST_F(ShmemSystem, SharedHoldersAdmitEachOtherButNotAnExclusiveOne) {
  sem_rec* r = sem_create(key_file.c_str(), 5, 8, SEM_FLAG_UNDO);
  ASSERT_NE(r, nullptr);
  const pid_t pid = holder(key_file, SEM_SHARED);
  ASSERT_GT(pid, 0);
  // The child holds 1 unit: a shared taker finds 7 left, but an exclusive one needs all 8.
  EXPECT_TRUE(try_lock(r->id, 1));
  EXPECT_FALSE(try_lock(r->id, 8));
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(try_lock(r->id, 8));
  sem_rmv(r, 1);
}

TEST_F(ShmemSystem, TheLastProcessOutRemovesSegmentAndLock) {
  shmem_obj* a = shmem_attach(key_file.c_str(), 0, 12, 1024, 64, SEM_FLAG_UNDO | SEM_FLAG_RECURSIVE);
  ASSERT_NE(a, nullptr);
  int go[2], ready[2];
  ASSERT_EQ(pipe(go), 0);
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    // Only the child's own attachment, released as a process leaving does.
    unix_shmdt(a->base);
    // The child attaches anew, as a separate process would.
    shmem_obj* b = shmem_attach(key_file.c_str(), 0, 12, 1024, 64, SEM_FLAG_UNDO | SEM_FLAG_RECURSIVE);
    char c = b ? 'y' : 'n';
    if (write(ready[1], &c, 1) != 1 || read(go[0], &c, 1) != 1) _exit(3);
    _exit(b && shmem_rmv(b, 2) ? 0 : 1);
  }
  close(go[0]);
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  // The parent goes first: the child still holds the segment.
  shmid_ds s{};
  const int id = a->id;
  ASSERT_EQ(unix_shmctl(id, UNIX_IPC_STAT, &s), 0);
  // With two attachments, the parent's leave in mode 2 is not the last, and the segment stays.
  EXPECT_EQ(s.shm_nattch, 2u);
  EXPECT_TRUE(shmem_rmv(a, 2));
  EXPECT_EQ(unix_shmctl(id, UNIX_IPC_STAT, &s), 0);
  ASSERT_EQ(write(go[1], "x", 1), 1);
  close(go[1]);
  close(ready[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // The child's leave was the last, and it removed both segment and lock.
  EXPECT_NE(unix_shmctl(id, UNIX_IPC_STAT, &s), 0);
  EXPECT_LT(segment_id(), 0);
  EXPECT_LT(lock_id(), 0);
}

// ---- processes coming and going at the same moment -------------------------

struct arrivals {
  // Counts the processes that have reached the arrival hook.
  std::atomic<int> in_hook{0};
  // Identifies the key file's entries in /proc/locks.
  ino_t key_inode = 0;
  int crashed_id = -1;
  int id[2] = {-1, -1};
  bool attached[2] = {};
  bool renewed[2] = {};
};
arrivals* shared = nullptr;  // mapped shared, so that children fill it in

// Whether a process waits for a whole-file lock on the key file.
bool someone_waits_for_the_key() {
  // In /proc/locks, a request still waiting for a lock is shown with "->", and each line ends its
  // device field with ":inode ".
  std::ifstream locks("/proc/locks");
  const std::string inode = ":" + std::to_string(shared->key_inode) + " ";
  for (std::string line; std::getline(locks, line);) {
    if (line.find("->") != std::string::npos && line.find(inode) != std::string::npos) return true;
  }
  return false;
}

// Holds a process that has just attached an existing segment, before it
// judges it, until a second one is there too or is seen waiting to come in
// or go: the two meet as closely as the segment layer lets them. Bounded, so
// that a layer letting neither happen still ends.
void meet_the_other() {
  shared->in_hook.fetch_add(1);
  // At most 5000 waits of a millisecond, about five seconds.
  for (int i = 0; i < 5000; ++i) {
    if (shared->in_hook.load() >= 2 || someone_waits_for_the_key()) return;
    usleep(1000);
  }
}

class ShmemArrivals : public ShmemSystem {
 protected:
  void SetUp() override {
    ShmemSystem::SetUp();
    // Shared anonymous pages stay the same pages across fork, so the parent reads what its
    // children write.
    memory_ = mmap(nullptr, sizeof(arrivals), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory_, MAP_FAILED);
    shared = new (memory_) arrivals;
    struct stat key_status{};
    ASSERT_EQ(stat(key_file.c_str(), &key_status), 0);
    shared->key_inode = key_status.st_ino;
    // From here on, each attach to an existing segment, in this process and in its children, stops
    // in meet_the_other.
    shmem_set_arrival_hook_for_tests(meet_the_other);
  }
  void TearDown() override {
    shmem_set_arrival_hook_for_tests(nullptr);
    if (memory_ != MAP_FAILED) {
      // Built with placement new, so destroyed explicitly before unmapping.
      shared->~arrivals();
      munmap(memory_, sizeof(arrivals));
    }
    shared = nullptr;
    ShmemSystem::TearDown();
  }
  // A child that attaches when start gives a byte, notes what it found as
  // arrival n, says so on ready and stays until go is closed. A segment the
  // parent holds is first let go in the child, as a new process has none.
  pid_t arrival(int n, const int start[2], const int ready[2], const int go[2], const void* inherited = nullptr) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    // fork copies attachments; dropping the inherited one makes the child count only as the
    // arrival.
    if (inherited) unix_shmdt(inherited);
    close(start[1]);
    close(go[1]);
    close(ready[0]);
    char b;
    // A start pipe closed without a byte ends the child with code 2.
    if (read(start[0], &b, 1) != 1) _exit(2);
    msg_capture errors(msg_error_hook);
    shmem_obj* object = shmem_attach(key_file.c_str(), 0, 12, 1024, 64, kFlags);
    shared->attached[n] = object != nullptr;
    shared->id[n] = object ? object->id : -1;
    // A renewal shows as the restart message among the captured errors.
    shared->renewed[n] = errors.text().find("started afresh") != std::string::npos;
    b = 'y';
    if (write(ready[1], &b, 1) != 1) _exit(2);
    // Waits until every write end of go is closed, then leaves. The exit code is 0 only if it
    // attached and left cleanly.
    while (read(go[0], &b, 1) > 0) {
    }
    _exit(object && shmem_rmv(object, 2) ? 0 : 1);
  }
  static void finish(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  static constexpr int kFlags = SEM_FLAG_UNDO | SEM_FLAG_RECURSIVE;
  void* memory_ = MAP_FAILED;
};

// Closes whichever ends are still open when it goes out of scope.
struct pipe_pair {
  int fd[2] = {-1, -1};
  pipe_pair() { EXPECT_EQ(pipe(fd), 0); }
  ~pipe_pair() {
    for (int f : fd) {
      if (f >= 0) close(f);
    }
  }
  void close_end(int end) {
    close(fd[end]);
    fd[end] = -1;
  }
};

TEST_F(ShmemArrivals, TwoArrivingOnACrashedSegmentRenewItOnceAndShareTheFreshOne) {
  // A process that attaches, takes a block and is killed.
  pipe_pair ready, start, go;
  const pid_t crashed = fork();
  if (crashed == 0) {
    // The crashed process takes a block, so its segment is no longer fresh, and is then killed
    // while attached.
    shmem_obj* a = shmem_attach(key_file.c_str(), 0, 12, 1024, 64, kFlags);
    shared->crashed_id = a ? a->id : -1;
    if (a) shmem_set_current(a);
    const char c = a && shmem_malloc(300) ? 'y' : 'n';
    if (write(ready.fd[1], &c, 1) != 1) _exit(2);
    for (;;) pause();
  }
  ASSERT_GT(crashed, 0);
  char c = 0;
  ASSERT_EQ(read(ready.fd[0], &c, 1), 1);
  EXPECT_EQ(c, 'y');
  kill(crashed, SIGKILL);
  waitpid(crashed, nullptr, 0);
  ASSERT_GE(shared->crashed_id, 0);

  // Two arrivals, let go at once.
  const pid_t pids[2] = {arrival(0, start.fd, ready.fd, go.fd), arrival(1, start.fd, ready.fd, go.fd)};
  ASSERT_GT(pids[0], 0);
  ASSERT_GT(pids[1], 0);
  // The parent keeps only go's write end and ready's read end. Closing go's write end later is
  // then the children's signal, and ready carries only their answers.
  go.close_end(0);
  ready.close_end(1);
  // One byte for each child, written at once so that both attach together.
  ASSERT_EQ(write(start.fd[1], "xx", 2), 2);
  for (int n = 0; n < 2; ++n) ASSERT_EQ(read(ready.fd[0], &c, 1), 1);

  EXPECT_TRUE(shared->attached[0] && shared->attached[1]);
  // Exactly one arrival removed the crashed segment and made the new one; the other attached to
  // it.
  EXPECT_EQ(shared->renewed[0] + shared->renewed[1], 1) << "renewed by " << shared->renewed[0] << ", "
                                                         << shared->renewed[1];
  EXPECT_EQ(shared->id[0], shared->id[1]);
  EXPECT_NE(shared->id[0], shared->crashed_id);
  shmid_ds s{};
  EXPECT_NE(unix_shmctl(shared->crashed_id, UNIX_IPC_STAT, &s), 0) << "the crashed segment is still there";
  ASSERT_EQ(unix_shmctl(shared->id[0], UNIX_IPC_STAT, &s), 0);
  // Both arrivals hold the fresh segment.
  EXPECT_EQ(s.shm_nattch, 2u);

  // Closing go lets both children leave, and the second one out removes segment and lock.
  go.close_end(1);
  for (pid_t pid : pids) finish(pid);
  // The last one out took segment and lock with it.
  EXPECT_NE(unix_shmctl(shared->id[0], UNIX_IPC_STAT, &s), 0);
  EXPECT_LT(segment_id(), 0);
  EXPECT_LT(lock_id(), 0);
}

// The last user leaving as another process arrives: the arrival finds the
// segment either still held or gone, never alone in it as after a crash.
TEST_F(ShmemArrivals, AnArrivalMeetingTheLastUserLeavingDoesNotTakeItForACrash) {
  shmem_obj* a = shmem_attach(key_file.c_str(), 0, 12, 1024, 64, kFlags);
  ASSERT_NE(a, nullptr);
  const int id = a->id;
  pipe_pair ready, start, go;
  // The child drops its inherited copy of a's attachment before it arrives.
  const pid_t pid = arrival(0, start.fd, ready.fd, go.fd, a->base);
  ASSERT_GT(pid, 0);
  go.close_end(0);
  ready.close_end(1);
  ASSERT_EQ(write(start.fd[1], "x", 1), 1);
  // Leaves once the arrival has attached and before it has judged.
  for (int i = 0; i < 5000 && shared->in_hook.load() == 0; ++i) usleep(1000);
  // The arrival is attached and held in the hook when the parent leaves, so the segment still has
  // the child as a user.
  ASSERT_EQ(shared->in_hook.load(), 1);
  EXPECT_TRUE(shmem_rmv(a, 2));
  char c = 0;
  ASSERT_EQ(read(ready.fd[0], &c, 1), 1);
  EXPECT_TRUE(shared->attached[0]);
  // Judged after the parent left, the segment was not taken for a crash: the child kept it under
  // the same id.
  EXPECT_FALSE(shared->renewed[0]);
  EXPECT_EQ(shared->id[0], id);
  go.close_end(1);
  finish(pid);
  EXPECT_LT(segment_id(), 0);
  EXPECT_LT(lock_id(), 0);
}

}  // namespace
