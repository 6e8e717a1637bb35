// The panel program with shared memory: its segment's size from
// -shmem_size, a prepared segment deleted by -clean_shmem, a crashed run's
// segment reported and renewed, and everything only for this user and gone
// when the panel ends. Each test keeps its keys in a KIVO_DATA of its own.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "channels/comm/shm_catalogue.h"
#include "platform/os/file_bytes_test_support.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/sim_util/shmem.h"
#include "support/sim_util/unix_ipc.h"

// start() reads the parent's environment through this, to copy it to the spawned panel minus the
// variables it sets itself.
extern char** environ;

namespace {

// Each test gets its own temporary data folder. The key file inside it is what ftok turns into the
// segment's key (id 0) and the lock's key (id 1).
class PanelShmem : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir.path().empty());
    // The return value is not checked; a failure shows later, when the key file cannot be made.
    mkdir((dir.path() + "/filekeys").c_str(), 0700);
    key_file = dir.path() + "/filekeys/shmem";
    log = dir.path() + "/panel.err";
  }
  void TearDown() override {
    stop();
    // The key only exists while the key file does, so the delete runs only then. This keeps a
    // failed test from leaving its segment behind for the next one.
    if (!key_file.empty() && access(key_file.c_str(), F_OK) == 0) shmem_delete(key_file.c_str(), 0);
  }

  // An empty 0600 file is enough: ftok needs only the file to exist. Tests that build a segment
  // before the panel starts need it first.
  void make_key_file() {
    const int fd = open(key_file.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    close(fd);
  }

  // stderr goes to a truncated log, so errors() shows only this run's output. stdin and stdout go
  // to /dev/null.
  void start(std::vector<std::string> options) {
    // As the other tests of the whole program run it: offscreen, with the
    // leak checker's list of the libraries' own blocks.
    std::vector<std::string> env = {"KIVO_DATA=" + dir.path(), "SDL_VIDEODRIVER=offscreen",
                                    std::string("LSAN_OPTIONS=suppressions=") + KIVO_SOURCE_DIR +
                                        "/tools/lsan-suppressions.txt"};
    for (char** e = environ; *e; ++e) {
      // Each prefix length counts the '=': KIVO_DATA= is 10. The three variables set above are
      // dropped so the given values win, and DISPLAY is dropped altogether.
      if (strncmp(*e, "KIVO_DATA=", 10) != 0 && strncmp(*e, "DISPLAY=", 8) != 0 &&
          strncmp(*e, "SDL_VIDEODRIVER=", 16) != 0 && strncmp(*e, "LSAN_OPTIONS=", 13) != 0) {
        env.push_back(*e);
      }
    }
    const std::string program = std::string(KIVO_BINARY_DIR) + "/app/panel";
    options.insert(options.begin(), program);
    std::vector<char*> argv, envp;
    // The pointers point into options and env, which outlive posix_spawn.
    for (std::string& s : options) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (std::string& s : env) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ASSERT_EQ(rc, 0) << program;
  }

  // Ends the panel as a user's SIGTERM does; its exit status, -1 when it
  // had to be killed.
  int stop() {
    if (pid <= 0) return -1;
    kill(pid, SIGTERM);
    int status = 0;
    // 1200 polls of 50 ms allow up to 60 s for a clean exit before SIGKILL. An exit by a signal
    // also gives -1.
    for (int i = 0; i < 1200; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
    return -1;
  }

  int segment_id() const {
    // shmget with size 0 and no flags only looks up an existing segment. A removed segment or key
    // file therefore gives -1.
    const key_t key = unix_ftok(key_file.c_str(), 0);
    return key == -1 ? -1 : unix_shmget(key, 0, 0);
  }

  // Waits (bounded) for a segment other than old whose catalogue is made.
  int wait_for_segment(int old = -1) {
    // Uses the same 60 s bound as stop(). A segment counts as ready only once the int32 at
    // SHM_CAT_ARRAY is nonzero; one seen earlier may still be being set up. If the panel exits
    // first, this returns -1 at once, so the assertion shows its log instead of waiting.
    for (int i = 0; i < 1200; ++i) {
      const int id = segment_id();
      if (id >= 0 && id != old) {
        if (void* base = unix_shmat(id)) {
          int32_t array = 0;
          // memcpy reads the field without assuming the offset is aligned.
          memcpy(&array, static_cast<uint8_t*>(base) + SHM_CAT_ARRAY, 4);
          unix_shmdt(base);
          if (array != 0) return id;
        }
      }
      int status = 0;
      if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        return -1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
  }

  std::string errors() const { return os_test::file_bytes<std::string>(log); }

  temp_dir_for_tests dir{"kivo_panel_shmem"};
  std::string key_file, log;
  pid_t pid = -1;
};

// -shmem_size 16 must give 16384 data bytes. That is the value the segment's first four bytes
// hold, and the header size is added on top. The segment, the lock and the key file must each have
// mode 0600.
TEST_F(PanelShmem, ShmemSizeGivesTheDataSizeAndOnlyThisUserReachesIt) {
  start({"-shmem_size", "16"});
  const int id = wait_for_segment();
  ASSERT_GE(id, 0) << errors();
  shmid_ds s{};
  ASSERT_EQ(unix_shmctl(id, UNIX_IPC_STAT, &s), 0);
  EXPECT_EQ(s.shm_segsz, shmem_total_size(SHM_CAT_HEADER_SIZE, 16384));
  EXPECT_EQ(s.shm_perm.mode & 0777, 0600u);
  void* base = unix_shmat(id);
  ASSERT_NE(base, nullptr);
  uint32_t data = 0;
  memcpy(&data, base, 4);
  unix_shmdt(base);
  EXPECT_EQ(data, 16384u);
  const int lock = unix_semget(unix_ftok(key_file.c_str(), 1), 1, 0);
  ASSERT_GE(lock, 0);
  semid_ds t{};
  ASSERT_EQ(unix_sem_stat(lock, &t), 0);
  EXPECT_EQ(t.sem_perm.mode & 0777, 0600u);
  struct stat k{};
  ASSERT_EQ(stat(key_file.c_str(), &k), 0);
  EXPECT_EQ(k.st_mode & 0777, 0600u);

  EXPECT_EQ(stop(), 0) << errors();
  // The last one out takes segment and lock with it.
  EXPECT_NE(unix_shmctl(id, UNIX_IPC_STAT, &s), 0);
  // After a clean stop, neither the segment nor the lock (ftok id 1) can be found.
  EXPECT_LT(segment_id(), 0);
  EXPECT_LT(unix_semget(unix_ftok(key_file.c_str(), 1), 1, 0), 0);
}

TEST_F(PanelShmem, CleanShmemDeletesAPreparedSegment) {
  make_key_file();
  // Held by this process, so it is not taken for a crash's.
  shmem_obj* prepared = shmem_attach(key_file.c_str(), 0, SHM_CAT_HEADER_SIZE, 4096, 64, SEM_FLAG_UNDO);
  ASSERT_NE(prepared, nullptr);
  const int old = prepared->id;
  start({"-clean_shmem"});
  const int id = wait_for_segment(old);
  ASSERT_GE(id, 0) << errors();
  shmid_ds s{};
  // The old segment is still attached here, so it may only be marked for destruction (SHM_DEST)
  // rather than gone.
  const bool old_gone = unix_shmctl(old, UNIX_IPC_STAT, &s) != 0 || (s.shm_perm.mode & SHM_DEST);
  EXPECT_TRUE(old_gone);
  EXPECT_EQ(errors().find("started afresh"), std::string::npos) << errors();
  ASSERT_EQ(unix_shmctl(id, UNIX_IPC_STAT, &s), 0);
  // With no -shmem_size, the new segment holds 65536 data bytes, not the 4096 the prepared one
  // had.
  EXPECT_EQ(s.shm_segsz, shmem_total_size(SHM_CAT_HEADER_SIZE, 65536));
  EXPECT_EQ(stop(), 0) << errors();
  shmem_rmv(prepared, 1);
}

TEST_F(PanelShmem, CleanShmemLeavesAnotherDataDirectorysSegment) {
  temp_dir_for_tests other{"panel_shmem_other"};
  mkdir((other.path() + "/filekeys").c_str(), 0700);
  const std::string other_key = other.path() + "/filekeys/shmem";
  const int fd = open(other_key.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  close(fd);
  shmem_obj* theirs = shmem_attach(other_key.c_str(), 0, SHM_CAT_HEADER_SIZE, 4096, 64, SEM_FLAG_UNDO);
  ASSERT_NE(theirs, nullptr);
  make_key_file();
  start({"-clean_shmem"});
  const int ours = wait_for_segment(-1);
  ASSERT_GE(ours, 0) << errors();
  EXPECT_NE(ours, theirs->id);
  shmid_ds s{};
  ASSERT_EQ(unix_shmctl(theirs->id, UNIX_IPC_STAT, &s), 0);
  // A segment under another data folder's key file is not marked for destruction, and its lock
  // survives.
  EXPECT_EQ(s.shm_perm.mode & SHM_DEST, 0u);
  EXPECT_GE(unix_semget(unix_ftok(other_key.c_str(), 1), 1, 0), 0);
  EXPECT_EQ(stop(), 0) << errors();
  EXPECT_TRUE(shmem_rmv(theirs, 2));
}

TEST_F(PanelShmem, ACrashsSegmentIsReportedAndRenewed) {
  make_key_file();
  chan_storage* left = chan_create_shmid(key_file.c_str(), 0, 65536, 64, 0);
  ASSERT_NE(left, nullptr);
  auto* segment = static_cast<shmem_obj*>(left->object);
  const int old = segment->id;
  // Left attached to nobody, as a killed panel leaves it.
  ASSERT_TRUE(shmem_rmv(segment, 1));
  delete left;
  start({"-shmem"});
  const int id = wait_for_segment(old);
  ASSERT_GE(id, 0) << errors();
  EXPECT_NE(errors().find("started afresh"), std::string::npos) << errors();
  shmid_ds s{};
  EXPECT_NE(unix_shmctl(old, UNIX_IPC_STAT, &s), 0);
  EXPECT_EQ(stop(), 0) << errors();
  EXPECT_LT(segment_id(), 0);
}

}  // namespace
