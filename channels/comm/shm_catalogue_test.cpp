/*
 * Tests the shared catalogue in two settings. In one process, Segment lays an image over a vector
 * and the tests drive chan_buf_alloc, chan_buf_free and the lookups against it, reading header
 * words and entries back directly to check capacity, last index, use counts and the refusal of
 * damaged words. Across processes, ShmProcesses attaches a real segment under a temporary
 * KIVO_DATA, and Peer spawns this same test binary, which PeerRole turns into peer_main when
 * KIVO_SHM_PEER is set. Test and peer then exchange line commands to check shared writes, growth,
 * the lock after a killed holder, and removal by the last user.
 */
#include "channels/comm/shm_catalogue.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "channels/comm/comm_error.h"
#include "channels/comm/shm_attach.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/sim_util/shmem.h"
#include "support/sim_util/unix_ipc.h"

// Passed to posix_spawn so the child inherits KIVO_DATA and KIVO_SHM_PEER.
extern char** environ;

namespace {

// ---- the catalogue in one process, on an image --------------------------------

struct Segment {
  // uint64_t words keep the image 8-byte aligned; 8192 bytes give 1024 words.
  std::vector<uint64_t> words;
  shmem_obj* object = nullptr;
  chan_storage handle{};
  explicit Segment(uint32_t size) : words(size / 8) {
    // Every Segment starts with an empty catalogue of SHM_CAT_GROWTH entries, and its handle has
    // locking on.
    object = shmem_open_image(words.data(), size, SHM_CAT_HEADER_SIZE, 1);
    shm_catalogue_create(object);
    handle = chan_storage{object, 1};
  }
  ~Segment() { shmem_close_image(object); }
  // Reads header words straight from the image, apart from the catalogue code.
  int32_t word(uint32_t offset) const {
    int32_t v;
    memcpy(&v, reinterpret_cast<const uint8_t*>(words.data()) + offset, 4);
    return v;
  }
  void set_word(uint32_t offset, int32_t v) { memcpy(reinterpret_cast<uint8_t*>(words.data()) + offset, &v, 4); }
  // Follows the header's array offset on each call, so after growth it reaches the moved array.
  Shm_Chan_Entry* entry(int i) {
    return reinterpret_cast<Shm_Chan_Entry*>(reinterpret_cast<uint8_t*>(words.data()) + word(SHM_CAT_ARRAY)) + i;
  }
  int capacity() const { return word(SHM_CAT_CAPACITY); }
  int last() const { return word(SHM_CAT_LAST); }
};

// scope is set to LOCAL only when local is given; otherwise it keeps what the Comm_Chan
// constructor sets.
std::unique_ptr<Comm_Chan> fast(const char* name, uint16_t length, const char* local = nullptr) {
  auto channel = std::make_unique<Comm_Chan>();
  channel->name = name;
  channel->type = CHAN_FAST;
  channel->block_length = length;
  if (local) {
    channel->scope = CHAN_LOCAL;
    channel->local_name = local;
  }
  return channel;
}

TEST(ShmCatalogue, ANewSegmentHasAnEmptyCatalogueOf64) {
  Segment s(8192);
  EXPECT_EQ(s.capacity(), 64);
  EXPECT_EQ(s.last(), -1);
  EXPECT_NE(s.word(SHM_CAT_ARRAY), 0);
  EXPECT_TRUE(shm_catalogue_check(s.object));
}

TEST(ShmCatalogue, SameNamedChannelsShareOneEntryAndTheirWrites) {
  Segment s(8192);
  // Length 12 rounds to 16-byte blocks; both channels take entry 0.
  auto a = fast("SPEED", 12), b = fast("SPEED", 12);
  ASSERT_TRUE(chan_buf_alloc(a.get(), s.object));
  ASSERT_TRUE(chan_buf_alloc(b.get(), s.object));
  EXPECT_EQ(s.last(), 0);
  EXPECT_EQ(s.entry(0)->use_count, 2);
  EXPECT_EQ(a->live, b->live);
  const int32_t value = 4711;
  // The write through a is seen by b because both point at the same live block.
  ASSERT_EQ(chan_putbuf(a.get(), &value, 4, CHAN_PUT_COMPLETE), 4);
  EXPECT_TRUE(chan_has_new(b.get()));
  ASSERT_TRUE(chan_advance(b.get()));
  int32_t seen = 0;
  ASSERT_EQ(chan_getbuf(b.get(), &seen, 4, 1), 4);
  EXPECT_EQ(seen, value);
  // The returned address skips the live block's 8-byte header.
  EXPECT_EQ(chan_name_to_addr(&s.handle, "SPEED", "", 0), a->live + 8);
  ASSERT_TRUE(chan_buf_free(a.get()));
  EXPECT_EQ(s.entry(0)->use_count, 1);
  ASSERT_TRUE(chan_buf_free(b.get()));
  // The last user's release clears entry 0 and drops last from 0 to -1, so the name is no longer
  // found.
  EXPECT_EQ(s.last(), -1);
  EXPECT_EQ(s.entry(0)->name, 0u);
  EXPECT_EQ(chan_name_to_cat(&s.handle, "SPEED", nullptr), nullptr);
}

TEST(ShmCatalogue, LocalChannelsOfOtherFramesGetEntriesOfTheirOwn) {
  Segment s(8192);
  // c repeats a's local name and joins entry 0; b gets entry 1.
  auto a = fast("DIAL", 8, "F1.I"), b = fast("DIAL", 8, "F2.I"), c = fast("DIAL", 8, "F1.I");
  ASSERT_TRUE(chan_buf_alloc(a.get(), s.object));
  ASSERT_TRUE(chan_buf_alloc(b.get(), s.object));
  ASSERT_TRUE(chan_buf_alloc(c.get(), s.object));
  EXPECT_EQ(s.last(), 1);
  EXPECT_NE(a->live, b->live);
  EXPECT_EQ(a->live, c->live);
  // Without a local name the first entry of the name answers.
  EXPECT_EQ(chan_name_to_cat(&s.handle, "DIAL", ""), s.entry(0));
  EXPECT_EQ(chan_name_to_cat(&s.handle, "DIAL", "F2.I"), s.entry(1));
  EXPECT_EQ(chan_name_to_cat(&s.handle, "DIAL", "F3.I"), nullptr);
  for (auto* ch : {a.get(), b.get(), c.get()}) chan_buf_free(ch);
}

TEST(ShmCatalogue, The65thChannelGrowsTheCatalogueAndOldOffsetsHold) {
  // Room for 65 entries with their texts and 16-byte blocks, plus the grown 128-entry array.
  Segment s(65536);
  std::vector<std::unique_ptr<Comm_Chan>> channels;
  for (int i = 0; i < 65; ++i) {
    channels.push_back(fast(("C" + std::to_string(i)).c_str(), 16));
    ASSERT_TRUE(chan_buf_alloc(channels.back().get(), s.object)) << i;
    // Channel 63 is the 64th and still fits; the 65th forces growth.
    if (i == 63) {
      EXPECT_EQ(s.capacity(), 64);
    }
  }
  // A copy taken after growth, compared against the moved array's entry 0.
  const Shm_Chan_Entry first = *s.entry(0);
  EXPECT_EQ(s.capacity(), 128);
  EXPECT_EQ(s.last(), 64);
  EXPECT_EQ(s.entry(0)->live, first.live);
  EXPECT_EQ(s.entry(0)->name, first.name);
  EXPECT_EQ(chan_name_to_cat(&s.handle, "C0", nullptr), s.entry(0));
  EXPECT_EQ(chan_name_to_cat(&s.handle, "C64", nullptr), s.entry(64));
  EXPECT_TRUE(shm_catalogue_check(s.object));

  // The last entry's release lowers the index and the next channel takes it.
  ASSERT_TRUE(chan_buf_free(channels[64].get()));
  // Entry 64 is now past last, so the next allocation takes it and last returns to 64.
  EXPECT_EQ(s.last(), 63);
  auto again = fast("NEW", 4);
  ASSERT_TRUE(chan_buf_alloc(again.get(), s.object));
  EXPECT_EQ(s.last(), 64);
  EXPECT_EQ(chan_name_to_cat(&s.handle, "NEW", nullptr), s.entry(64));
  for (auto& ch : channels) chan_buf_free(ch.get());
  chan_buf_free(again.get());
  EXPECT_TRUE(shmem_check(s.object));
}

TEST(ShmCatalogue, FailuresAreReportedAndLeaveTheEntryFree) {
  // 2048 bytes cannot hold 4000-byte blocks, so fill_entry gives back what it took and entry 0
  // stays free.
  Segment s(2048);
  // Records code 0 so comm_last_error starts from a known value.
  comm_error("", 0, nullptr);
  auto big = fast("BIG", 4000);
  EXPECT_FALSE(chan_buf_alloc(big.get(), s.object));
  EXPECT_EQ(comm_last_error(), 63);
  EXPECT_EQ(s.last(), -1);
  EXPECT_EQ(s.entry(0)->name, 0u);
  EXPECT_EQ(big->live, nullptr);

  auto queued = fast("Q", 8);
  // Not FAST: chan_is_type refuses both alloc and free with code 56.
  queued->type = CHAN_QUEUED;
  EXPECT_FALSE(chan_buf_alloc(queued.get(), s.object));
  EXPECT_EQ(comm_last_error(), 56);
  EXPECT_FALSE(chan_buf_free(queued.get()));

  auto stray = fast("STRAY", 8);
  stray->storage.object = s.object;
  // A pointer into the segment whose name has no entry, so the free reports code 62.
  stray->live = reinterpret_cast<uint8_t*>(s.words.data()) + 512;
  EXPECT_FALSE(chan_buf_free(stray.get()));
  EXPECT_EQ(comm_last_error(), 62);

  // A zero handle names no segment: code 60, the same code as a which other than 0.
  chan_storage process{};
  EXPECT_EQ(chan_name_to_cat(&process, "X", nullptr), nullptr);
  EXPECT_EQ(comm_last_error(), 60);
  EXPECT_EQ(chan_name_to_addr(&s.handle, "X", nullptr, 1), nullptr);
  EXPECT_EQ(comm_last_error(), 60);
  EXPECT_FALSE(chan_set_gbl_shmid(nullptr));
}

// A shorter definition of the same name made the entry: a longer channel
// must not take blocks it would write past.
TEST(ShmCatalogue, AnEntryTooSmallForTheChannelIsRefused) {
  Segment s(8192);
  // 8 rounds to 8-byte blocks while 200 needs 200, so the larger channel is refused with 23 and
  // the use count stays 1.
  auto small = fast("SPEED", 8), large = fast("SPEED", 200);
  ASSERT_TRUE(chan_buf_alloc(small.get(), s.object));
  EXPECT_FALSE(chan_buf_alloc(large.get(), s.object));
  EXPECT_EQ(comm_last_error(), 23);
  EXPECT_EQ(s.entry(0)->use_count, 1);
  chan_buf_free(small.get());
}

TEST(ShmCatalogue, DamagedCataloguesAreRefusedNotFollowed) {
  struct Case {
    const char* what;
    void (*damage)(Segment&);
  } cases[] = {
      {"array outside", [](Segment& s) { s.set_word(SHM_CAT_ARRAY, 0x7ffffff0); }},
      {"capacity past the end", [](Segment& s) { s.set_word(SHM_CAT_CAPACITY, 100000); }},
      {"last used beyond capacity", [](Segment& s) { s.set_word(SHM_CAT_LAST, 64); }},
      {"name outside", [](Segment& s) { s.entry(0)->name = 0xfffffff0; }},
      {"live block outside", [](Segment& s) { s.entry(0)->live = 8190; }},
      {"name without an end", [](Segment& s) { s.entry(0)->name = 8192 - 4; memset(reinterpret_cast<uint8_t*>(s.words.data()) + 8188, 'x', 4); }},
  };
  // Each case allocates one good channel, corrupts a header word or entry 0, then expects the
  // check to fail.
  for (const Case& c : cases) {
    Segment s(8192);
    auto a = fast("SPEED", 8);
    ASSERT_TRUE(chan_buf_alloc(a.get(), s.object));
    c.damage(s);
    EXPECT_FALSE(shm_catalogue_check(s.object)) << c.what;
    auto b = fast("SPEED", 8);
    // Allocation may still succeed, e.g. a name outside makes entry 0 no match and a new entry is
    // filled; its block must then lie in the 8192 bytes.
    if (chan_buf_alloc(b.get(), s.object)) {
      uint8_t* base = reinterpret_cast<uint8_t*>(s.words.data());
      EXPECT_GE(b->live, base) << c.what;
      EXPECT_LE(b->live + 16, base + 8192) << c.what;
    }
    // Lookups on the damaged image must return without reaching outside it.
    chan_name_to_cat(&s.handle, "SPEED", "F");
    chan_name_to_addr(&s.handle, "SPEED", nullptr, 0);
  }
}

TEST(ShmCatalogue, ProcessMemoryIsTheDefaultStorage) {
  // Before any attach, the global handle is process memory with no object.
  chan_storage* global = chan_get_gbl_shmid();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->object, nullptr);
  auto a = fast("P", 10);
  ASSERT_TRUE(chan_buf_alloc(a.get(), nullptr));
  EXPECT_FALSE(chan_storage_shared(a.get()));
  // The process-memory live block is block_length + 8 = 18 bytes.
  memset(a->live, 1, 18);
  EXPECT_TRUE(chan_buf_free(a.get()));
  EXPECT_EQ(a->live, nullptr);
  // Deleting the process-memory handle reports true and leaves it in place.
  EXPECT_TRUE(chan_delete_shmid(global, true));
}

// ---- processes on one segment -------------------------------------------------

const char channel_file[] = "SCOPE SESSION\nTYPE FAST\nvalue 1 L\nmore 3 L\n";

// The peer: a copy of this test program that attaches the segment of
// KIVO_DATA, makes the channel SHARED from its file and answers commands on
// its standard input, one a line.
int peer_main(const char* role) {
  (void)role;
  // Line buffering sends each answer through the pipe as soon as it is printed.
  setvbuf(stdout, nullptr, _IOLBF, 0);
  // Exit codes 10 to 12 tell which setup or detach step failed.
  if (!sim_attach_shmem(65536, 0)) return 10;
  Comm_Chan* channel = chan_create_from_file(getenv("KIVO_DATA"), "SHARED", "");
  if (!channel) return 11;
  auto* handle = chan_get_gbl_shmid();
  std::vector<Comm_Chan*> more;
  char line[128];
  while (fgets(line, sizeof line, stdin)) {
    int value = 0;
    if (strncmp(line, "uses", 4) == 0) {
      // The use count of all processes on the entry.
      Shm_Chan_Entry* e = chan_name_to_cat(handle, "SHARED", nullptr);
      printf("peer: %d\n", e ? e->use_count : -1);
    } else if (sscanf(line, "write %d", &value) == 1) {
      const int32_t v = value;
      printf("peer: %d\n", chan_putbuf(channel, &v, 4, CHAN_PUT_COMPLETE));
    } else if (strncmp(line, "read", 4) == 0) {
      int32_t v = -1;
      chan_advance(channel);
      chan_getbuf(channel, &v, 4, 1);
      printf("peer: %d\n", v);
    } else if (sscanf(line, "grow %d", &value) == 1) {
      // Each G channel takes a new 4-byte entry; 70 of them on top of SHARED pass 64 and force
      // growth inside the peer.
      for (int i = 0; i < value; ++i) {
        auto* c = chan_create(("G" + std::to_string(i)).c_str());
        c->type = CHAN_FAST;
        c->block_length = 4;
        // Copies the global handle so that the lock calls follow its locking setting.
        c->storage = *handle;
        if (!chan_buf_alloc(c, handle->object)) break;
        more.push_back(c);
      }
      printf("peer: %zu\n", more.size());
    } else if (strncmp(line, "lock", 4) == 0) {
      // Takes the exclusive lock and never releases it, so the test can kill the peer while it
      // holds the lock.
      auto* segment = static_cast<shmem_obj*>(handle->object);
      printf("peer: %d\n", sem_access(segment->lock, SEM_LOCK, SEM_EXCLUSIVE) ? 1 : 0);
    } else if (strncmp(line, "quit", 4) == 0) {
      break;
    }
  }
  for (Comm_Chan* c : more) chan_free(c);
  chan_free(channel);
  // A release with 0 removes the segment only when the peer is its last user.
  return sim_detach_shmem(0) ? 0 : 12;
}

// The role is taken once everything of the program is constructed: after
// main has started, as the test environment is set up.
class PeerRole : public ::testing::Environment {
 public:
  // Runs before any test. In the child, _exit ends the process after peer_main without gtest's run
  // or static destructors.
  void SetUp() override {
    if (const char* role = getenv("KIVO_SHM_PEER")) {
      fflush(stdout);
      _exit(peer_main(role));
    }
  }
};
[[maybe_unused]] ::testing::Environment* const peer_environment =
    ::testing::AddGlobalTestEnvironment(new PeerRole);

class Peer {
 public:
  // in carries commands to the child's stdin and out carries its stdout back; the child closes the
  // ends it does not use.
  Peer() {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // Set only around the spawn, so only the child sees it.
    setenv("KIVO_SHM_PEER", "1", 1);
    // The Linux path of the running binary respawns this same test program.
    char self[] = "/proc/self/exe";
    char* argv[] = {self, nullptr};
    if (posix_spawn(&pid_, "/proc/self/exe", &actions, nullptr, argv, environ) != 0) pid_ = -1;
    unsetenv("KIVO_SHM_PEER");
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends so that ask sees end of file when the peer exits.
    close(in[0]);
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  // Closing to_ gives the peer end of file; the kill and wait make sure it is gone.
  ~Peer() {
    if (to_) fclose(to_);
    if (from_) fclose(from_);
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool running() const { return pid_ > 0 && to_ && from_; }
  // The peer's answer to one command; "" when it ended.
  std::string ask(const char* command) {
    fprintf(to_, "%s\n", command);
    fflush(to_);
    // The test framework's own lines come first on the same stream.
    char line[512];
    while (fgets(line, sizeof line, from_)) {
      std::string answer = line;
      if (answer.rfind("peer: ", 0) != 0) continue;
      answer.erase(0, 6);
      if (!answer.empty() && answer.back() == '\n') answer.pop_back();
      return answer;
    }
    return "";
  }
  // SIGKILL gives the peer no chance to release anything; the undo flag on the lock recovers its
  // units.
  void kill_now() {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
  // The peer's exit status, or -1 when a signal ended it.
  int quit() {
    ask("quit");
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  pid_t pid_ = -1;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
};

class ShmProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    const char* old = getenv("KIVO_DATA");
    // Restored in TearDown, since every test overwrites it.
    saved_data = old ? old : "";
    setenv("KIVO_DATA", dir.path().c_str(), 1);
    ASSERT_TRUE(dir.write("SHARED.CHA", channel_file));
    // Attached here first, so the peer finds the segment and the SHARED entry already made.
    ASSERT_TRUE(sim_attach_shmem(65536, 0));
    channel = chan_create_from_file(dir.path().c_str(), "SHARED", "");
    ASSERT_NE(channel, nullptr);
  }
  void TearDown() override {
    if (channel) chan_free(channel);
    sim_detach_shmem(0);
    // Whatever a failing test left goes too.
    shmem_delete(key_file().c_str(), 0);
    setenv("KIVO_DATA", saved_data.c_str(), 1);
  }
  // The same path that sim_shmem_key_file builds from KIVO_DATA.
  std::string key_file() const { return dir.path() + "/filekeys/shmem"; }
  // Valid only while this process is attached.
  shmem_obj* segment() const { return static_cast<shmem_obj*>(chan_get_gbl_shmid()->object); }

  temp_dir_for_tests dir{"kivo_shm_peers"};
  std::string saved_data;
  Comm_Chan* channel = nullptr;
};

TEST_F(ShmProcesses, ChannelsOfOneNameShareAnEntryAndWritesAcrossProcesses) {
  EXPECT_TRUE(chan_storage_shared(channel));
  Peer peer;
  ASSERT_TRUE(peer.running());
  // 2: this process's channel plus the peer's.
  EXPECT_EQ(peer.ask("uses"), "2");
  EXPECT_EQ(peer.ask("write 1234"), "4");
  ASSERT_TRUE(chan_has_new(channel));
  chan_advance(channel);
  int32_t seen = 0;
  chan_getbuf(channel, &seen, 4, 1);
  EXPECT_EQ(seen, 1234);
  const int32_t mine = -77;
  chan_putbuf(channel, &mine, 4, CHAN_PUT_COMPLETE);
  EXPECT_EQ(peer.ask("read"), "-77");
  EXPECT_EQ(peer.quit(), 0);
  // After the peer's release, only this process's user remains.
  EXPECT_EQ(chan_name_to_cat(chan_get_gbl_shmid(), "SHARED", nullptr)->use_count, 1);
}

TEST_F(ShmProcesses, APeersNewChannelsGrowTheCatalogueAndOldOffsetsHold) {
  Shm_Chan_Entry* e = chan_name_to_cat(chan_get_gbl_shmid(), "SHARED", nullptr);
  ASSERT_NE(e, nullptr);
  const Shm_Chan_Entry before = *e;
  uint8_t* live = channel->live;
  Peer peer;
  ASSERT_TRUE(peer.running());
  // The grown array moves, and this process, reading the header again, finds its own entry's
  // offsets unchanged.
  EXPECT_EQ(peer.ask("grow 70"), "70");
  int32_t capacity = 0;
  memcpy(&capacity, segment()->base + SHM_CAT_CAPACITY, 4);
  EXPECT_EQ(capacity, 128);
  e = chan_name_to_cat(chan_get_gbl_shmid(), "SHARED", nullptr);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->live, before.live);
  EXPECT_EQ(e->name, before.name);
  EXPECT_EQ(e->use_count, 2);
  EXPECT_EQ(channel->live, live);
  EXPECT_EQ(peer.ask("write 55"), "4");
  chan_advance(channel);
  int32_t seen = 0;
  chan_getbuf(channel, &seen, 4, 1);
  EXPECT_EQ(seen, 55);
  EXPECT_EQ(peer.quit(), 0);
  EXPECT_TRUE(shmem_check(segment()));
}

TEST_F(ShmProcesses, AnExclusiveHolderShutsOthersOutAndItsDeathBlocksNobody) {
  Peer peer;
  ASSERT_TRUE(peer.running());
  ASSERT_EQ(peer.ask("lock"), "1");
  // The lock has 64 units, as sim_attach_shmem asks. The exclusive holder leaves none, so taking
  // one unit without waiting fails with EAGAIN.
  const int lock = segment()->lock->id;
  sembuf shared{0, -1, IPC_NOWAIT};
  EXPECT_NE(unix_semop(lock, &shared, 1), 0);
  EXPECT_EQ(errno, EAGAIN);
  peer.kill_now();
  // The undo flag gives back the dead peer's units, so the count is 64 again.
  EXPECT_EQ(unix_sem_value(lock), 64);
  // Every access takes the lock: none of them waits for the dead holder.
  const int32_t v = 9;
  EXPECT_EQ(chan_putbuf(channel, &v, 4, CHAN_PUT_COMPLETE), 4);
  EXPECT_TRUE(chan_has_new(channel));
}

TEST_F(ShmProcesses, TheLastOneOutRemovesSegmentAndLocks) {
  const std::string key = key_file();
  const int id = segment()->id;
  Peer peer;
  ASSERT_TRUE(peer.running());
  EXPECT_EQ(peer.ask("uses"), "2");
  EXPECT_EQ(peer.quit(), 0);
  shmid_ds s{};
  // Both segment and semaphore survive the peer's exit while this process is attached.
  ASSERT_EQ(unix_shmctl(id, UNIX_IPC_STAT, &s), 0);
  EXPECT_TRUE(sem_created(key.c_str(), 0));
  chan_free(channel);
  channel = nullptr;
  ASSERT_TRUE(sim_detach_shmem(0));
  EXPECT_FALSE(sim_shmem_attached());
  // Detaching the last user removes both, and the global handle returns to process memory.
  EXPECT_NE(unix_shmctl(id, UNIX_IPC_STAT, &s), 0);
  EXPECT_FALSE(sem_created(key.c_str(), 0));
  EXPECT_EQ(chan_get_gbl_shmid()->object, nullptr);
}

}  // namespace
