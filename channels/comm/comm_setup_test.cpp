// The runtime's channels through the communication table: the search path,
// the size rule, channels made from their files, and a runtime channel that
// follows a peer's writes.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "channels/comm/chan_msg.h"
#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/comm_peer_test_support.h"
#include "channels/comm/comm_setup.h"
#include "channels/comm/ncom.h"
#include "channels/comm/net_layer.h"
#include "channels/comm/shm_attach.h"
#include "channels/comm/shm_catalogue.h"
#include "channels/table/chan_test_support.h"
#include "kernel/main/runtime_flags.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/sim_util/shmem.h"
#include "support/util/msg_capture.h"

namespace {

using namespace peer_test;

std::vector<std::string> events;
void record_named_event(uint32_t priority, int32_t count, const char* kind, ...) {
  (void)priority;
  (void)kind;
  va_list args;
  va_start(args, kind);
  if (count > 0) events.emplace_back(va_arg(args, const char*));
  va_end(args);
}

class CommSetupTest : public chan_test::ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    events.clear();
    engine.post_event = record_named_event;
    KX_comm_reset_for_tests();
    saved_data = getenv("KIVO_DATA") ? getenv("KIVO_DATA") : "";
    setenv("KIVO_DATA", dir.path().c_str(), 1);
    setenv("KIVO_NETWORK", "net", 1);
    unsetenv("DONT_CARE_YRT_CHAN_SIZE");
    alpha_port = ports[0].port;
    write("net", "alpha 1 127.0.0.1 TCP_" + std::to_string(alpha_port) + "\npeer 2 127.0.0.1 TCP_" +
                     std::to_string(ports[1].port) + "\n");
    write("Engine.CHA", "SCOPE SESSION\nCONSUMERS alpha\nPRODUCER peer\nTYPE FAST\nrpm 1 F\nflow [2][3] S\n");
    netl_set_retry_seconds(1);
  }
  void TearDown() override {
    // A segment a failing test left would outlive the run.
    if (sim_shmem_attached()) KX_shmem_close(1);
    KX_comm_close();
    KX_comm_reset_for_tests();
    comm_set_error_output(0, nullptr);
    netl_set_retry_seconds(4);
    if (saved_data.empty()) {
      unsetenv("KIVO_DATA");
    } else {
      setenv("KIVO_DATA", saved_data.c_str(), 1);
    }
    unsetenv("KIVO_NETWORK");
    ChannelTest::TearDown();
  }
  // Ship's compiled record is larger than its file's: the size rule is
  // waived while it registers.
  void register_ship_waiving_sizes() {
    setenv("DONT_CARE_YRT_CHAN_SIZE", "1", 1);
    Ship()->comm_handle = KX_chan_register(Ship(), nullptr, nullptr);
    unsetenv("DONT_CARE_YRT_CHAN_SIZE");
  }
  void write(const char* name, const std::string& text) { dir.write(name, text); }
  // The peer connects and is answered while the runtime receives.
  bool admitted(raw_peer& p) {
    if (!p.connect_tcp(alpha_port)) return false;
    p.send_tcp(frame(61, 1, 2, 1, connect_body("peer", "127.0.0.1", p.udp_port)));
    message m;
    return until([&] {
      KX_comm_receive();
      return p.read_tcp(&m) && m.type() == 62;
    });
  }
  // Everything the peer sent is in the runtime's socket (acknowledged), so
  // the next receive finds it there.
  static bool arrived(raw_peer& p) {
    return until([&] {
      int unacknowledged = -1;
      return ioctl(p.tcp, TIOCOUTQ, &unacknowledged) == 0 && unacknowledged == 0;
    });
  }
  temp_dir_for_tests dir{"comm_setup"};
  std::string saved_data;
  held_port ports[2];
  int alpha_port = 0;
};

TEST_F(CommSetupTest, FileSizesAgreeWhenTheyRoundUpToTheCompiledSize) {
  const struct {
    int file, compiled;
    bool agree;
  } cases[] = {
      {12, 12, true}, {10, 12, true}, {9, 12, true}, {8, 12, false}, {13, 12, false},
      {7, 8, true},   {1, 8, true},   {3, 4, true},  {0, 2, false},  {1, 2, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KX_chan_sizes_agree(c.file, c.compiled), c.agree) << c.file << " " << c.compiled;
  }
  setenv("DONT_CARE_YRT_CHAN_SIZE", "", 1);
  EXPECT_TRUE(KX_chan_sizes_agree(8, 12));
  unsetenv("DONT_CARE_YRT_CHAN_SIZE");
}

TEST_F(CommSetupTest, SearchPathTakesWholeListsOnly) {
  const std::string a = dir.path() + "/a", b = dir.path() + "/b";
  mkdir(a.c_str(), 0755);
  mkdir(b.c_str(), 0755);
  write("b/Gear.CHA", "SCOPE SESSION\nTYPE FAST\nx 1 L\n");
  msg_capture capture(msg_error_hook);
  KX_def_chan_path((dir.path() + "/missing:" + a + "," + b).c_str());
  EXPECT_NE(capture.text().find("does not exist"), std::string::npos);
  EXPECT_EQ(KX_find_chan_file("Gear"), nullptr);
  KX_def_chan_path((a + ":" + b).c_str());
  ASSERT_NE(KX_find_chan_file("Gear"), nullptr);
  EXPECT_EQ(std::string(KX_find_chan_file("Gear")), b);
  setenv("COMM_TEST_DIR", a.c_str(), 1);
  KX_def_chan_path("$COMM_TEST_UNDEFINED_X");
  EXPECT_NE(capture.text().find("Could not expand"), std::string::npos);
}

TEST_F(CommSetupTest, ChannelFilesMakeRuntimeChannelsThatFollowAPeer) {
  ASSERT_EQ(KX_comm_init("alpha"), 1);
  EXPECT_EQ(KX_comm_initialised(), 1);
  Chan_Record* engine = KX_find_chan("Engine", nullptr);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(engine->member_count, 2);
  EXPECT_EQ(KX_chan_data_size(engine), 16);
  const Chan_Member_Row* flow = KX_find_chan_member(engine, "flow");
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->dimensions, 2);
  EXPECT_EQ(flow->size[0], 2);
  EXPECT_EQ(flow->size[1], 3);
  EXPECT_EQ(flow->offset, 4);

  engine->plug_readers = 1;
  engine->comm_handle = KX_chan_register(engine, nullptr, nullptr);
  ASSERT_NE(engine->comm_handle, nullptr);
  auto* handle = static_cast<Comm_Chan*>(engine->comm_handle);
  EXPECT_EQ(engine->data, chan_getaddr(handle, 0));  // the runtime reads the library's block

  raw_peer p;
  ASSERT_TRUE(p.connect_tcp(alpha_port));
  p.send_tcp(frame(61, 1, 2, 1, connect_body("peer", "127.0.0.1", p.udp_port)));
  message m;
  // The new peer hears what we read: BR with no id yet.
  bool answered = false, asked = false;
  ASSERT_TRUE(until([&] {
    KX_comm_receive();
    while (p.read_tcp(&m)) {
      if (m.type() == 62) {
        answered = true;
        p.connect_udp(atoi(field(m.body, 2).c_str() + 4));
      }
      if (m.type() == 0 && m.body.size() > 3 && m.body[2] == 0) asked = true;
    }
    return answered && asked;
  }));
  EXPECT_NE(std::find(events.begin(), events.end(), "LEVEL_CHANGE_002_001"), events.end());
  // Our BW with id 5, then data: the runtime channel shows it.
  std::vector<uint8_t> bw = {0, 1, 1, 'E', 'n', 'g', 'i', 'n', 'e', 0, 0, 0, 5, 0, 0};
  p.send_tcp(frame(0, 1, 2, 1, bw));
  std::vector<uint8_t> data = {0, 5, 0, 16};
  const float rpm = 1234.5f;
  uint8_t raw[4];
  memcpy(raw, &rpm, 4);
  data.insert(data.end(), {raw[3], raw[2], raw[1], raw[0]});
  for (int i = 0; i < 6; ++i) data.insert(data.end(), {0, static_cast<uint8_t>(i)});
  const int32_t before = engine->write_stamp;
  NextIteration();
  ASSERT_TRUE(until([&] {
    p.send_udp(frame(1, 1, 2, 1, data, false));
    KX_comm_receive();
    float now = 0;
    memcpy(&now, engine->data, 4);
    return now == rpm;
  }));
  EXPECT_NE(engine->write_stamp, before);
  int16_t last = 0;
  memcpy(&last, engine->data + 4 + 10, 2);
  EXPECT_EQ(last, 5);
  engine->plug_readers = 0;
  KX_free_chan_table();  // the loaded record goes with the table
}

int messages_taken = 0;
int count_message(int, const uint8_t*, uint8_t*, int) { return ++messages_taken; }

// Messages waiting in the socket are taken up to the message limit each
// pass, whatever their length: one longer than the 68 bytes read first is
// read whole in the same pass.
TEST_F(CommSetupTest, EachPassTakesMessagesOfAnyLengthUpToTheLimit) {
  setenv("KIVO_MAX_MSG", "10", 1);
  const int init = KX_comm_init("alpha");
  unsetenv("KIVO_MAX_MSG");
  ASSERT_EQ(init, 1);
  raw_peer p;
  ASSERT_TRUE(admitted(p));
  const cmsg_recv_fn saved = cmsg_set_recv_handler(4, count_message);
  for (const int size : {68, 96, 1000}) {
    SCOPED_TRACE(size);
    std::vector<uint8_t> burst;
    for (int i = 0; i < 25; ++i) {
      // Flagged little-endian: taken as they are, with no conversion.
      const std::vector<uint8_t> f = frame(4, 0x81, 2, 1, std::vector<uint8_t>(static_cast<size_t>(size - 8), 7));
      burst.insert(burst.end(), f.begin(), f.end());
    }
    p.send_tcp(burst);
    ASSERT_TRUE(arrived(p));
    messages_taken = 0;
    std::vector<int> per_pass;
    for (int pass = 0; pass < 30 && messages_taken < 25; ++pass) {
      const int before = messages_taken;
      KX_comm_receive();
      per_pass.push_back(messages_taken - before);
    }
    EXPECT_EQ(per_pass, (std::vector<int>{10, 10, 5}));
    EXPECT_EQ(KX_comm_receive(), 0);
  }
  cmsg_set_recv_handler(4, saved);
}

// A peer writing a channel many times a pass, in messages longer than 68
// bytes: after each pass the runtime channel holds the newest block.
TEST_F(CommSetupTest, AChannelFollowsAPeerWritingManyBlocksAPass) {
  write("Wide.CHA", "SCOPE SESSION\nCONSUMERS alpha\nPRODUCER peer\nTYPE FAST\nv 20 L\n");
  ASSERT_EQ(KX_comm_init("alpha"), 1);
  Chan_Record* wide = KX_find_chan("Wide", nullptr);
  ASSERT_NE(wide, nullptr);
  wide->plug_readers = 1;
  wide->comm_handle = KX_chan_register(wide, nullptr, nullptr);
  ASSERT_NE(wide->comm_handle, nullptr);
  raw_peer p;
  ASSERT_TRUE(admitted(p));
  p.send_tcp(frame(0, 1, 2, 1, {0, 1, 1, 'W', 'i', 'd', 'e', 0, 0, 0, 5, 0, 0}));
  ASSERT_TRUE(arrived(p));
  KX_comm_receive();
  int32_t value = 0;
  for (int pass = 0; pass < 20; ++pass) {
    // 17 blocks between two passes: 1,000 a second at 60 passes a second.
    std::vector<uint8_t> burst;
    for (int i = 0; i < 17; ++i) {
      std::vector<uint8_t> data = {0, 5, 0, 80};
      ++value;
      for (int e = 0; e < 20; ++e) {
        data.insert(data.end(), {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                                 static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
      }
      const std::vector<uint8_t> f = frame(1, 1, 2, 1, data);
      burst.insert(burst.end(), f.begin(), f.end());
    }
    p.send_tcp(burst);
    ASSERT_TRUE(arrived(p));
    NextIteration();
    KX_comm_receive();
    int32_t first = 0, last = 0;
    memcpy(&first, wide->data, 4);
    memcpy(&last, wide->data + 76, 4);
    ASSERT_EQ(first, value) << "pass " << pass;
    EXPECT_EQ(last, value);
  }
  wide->plug_readers = 0;
  KX_free_chan_table();
}

TEST_F(CommSetupTest, ShortFileBlockIsGrownForTheCompiledRecord) {
  write("Ship.CHA", "SCOPE SESSION\nTYPE FAST\nspeed 1 F\n");  // 4 bytes for a 168-byte record
  ASSERT_EQ(KX_comm_init("alpha"), 1);
  Ship()->plug_readers = 1;
  register_ship_waiving_sizes();
  ASSERT_NE(Ship()->comm_handle, nullptr);
  // Every byte of the compiled record can be written without overrunning.
  memset(Ship()->data, 0x11, KX_chan_data_size(Ship()));
  EXPECT_EQ(static_cast<Comm_Chan*>(Ship()->comm_handle)->block_length, 4);
  Ship()->plug_readers = 0;
  // Closing gives the runtime channel its own block back before the
  // library's goes.
  KX_comm_close();
  EXPECT_EQ(Ship()->comm_handle, nullptr);
  EXPECT_EQ(Ship()->data, KX_chan_inline_data(Ship()));
}

TEST_F(CommSetupTest, UnregisteringFreesTheLibraryChannel) {
  write("Ship.CHA", "SCOPE SESSION\nTYPE FAST\nspeed 1 F\n");
  ASSERT_EQ(KX_comm_init("alpha"), 1);
  register_ship_waiving_sizes();
  ASSERT_NE(chan_find_session("Ship"), nullptr);
  KX_chan_unregister(Ship());
  EXPECT_EQ(Ship()->comm_handle, nullptr);
  EXPECT_EQ(chan_find_session("Ship"), nullptr);
  Ship()->data = nullptr;
  KX_chan_attach_self(Ship());
}

TEST_F(CommSetupTest, OnlyAWrittenChannelIsSent) {
  write("Ship.CHA", "SCOPE SESSION\nCONSUMERS alpha\nTYPE FAST\nspeed 1 F\n");
  ASSERT_EQ(KX_comm_init("alpha"), 1);
  Ship()->plug_writers = 1;
  register_ship_waiving_sizes();
  ASSERT_NE(Ship()->comm_handle, nullptr);
  ASSERT_EQ(Ship()->write_stamp, -1);
  NextIteration();
  KX_send(Ship());
  EXPECT_EQ(Ship()->send_stamp, -1) << "a channel never written is not sent";
  Ship()->write_stamp = KX_iteration_counter;
  KX_send(Ship());
  EXPECT_EQ(Ship()->send_stamp, KX_iteration_counter);
  Ship()->plug_writers = 0;
}

TEST_F(CommSetupTest, WithoutTheDataDirectoryNothingStarts) {
  unsetenv("KIVO_DATA");
  msg_capture capture(msg_error_hook);
  EXPECT_EQ(KX_comm_init("alpha"), 0);
  EXPECT_NE(capture.text().find("KIVO_DATA not defined"), std::string::npos);
  EXPECT_EQ(KX_chan_register(Ship(), nullptr, nullptr), nullptr);
}

// Every pass receives and sends: before communications start, that is said
// once, and nothing is received.
TEST_F(CommSetupTest, ReceivingOrSendingBeforeTheStartIsReportedOnce) {
  msg_capture capture(msg_error_hook);
  EXPECT_EQ(KX_comm_receive(), 0);
  KX_comm_send_all();
  EXPECT_EQ(KX_comm_receive(), 0);
  EXPECT_EQ(capture.text(), "ERROR: Communications are not initialized...\n");
  KX_comm_reset_for_tests();
  capture.clear();
  KX_comm_send_all();
  EXPECT_EQ(capture.text(), "ERROR: Communications are not initialized...\n");
}

// With shared memory alone a FAST runtime channel's data is its entry's
// block in the segment, shared with every other channel of its name.
TEST_F(CommSetupTest, SharedMemoryAloneHandsChannelsTheSegmentsBlocks) {
  write("Cabin.CHA", "SCOPE LOCAL\nTYPE FAST\nlight 1 L\ntemp 1 F\n");
  write("Ship.CHA", "SCOPE SESSION\nTYPE FAST\nspeed 1 F\n");
  ASSERT_EQ(KX_shmem_init(0, 16384), 1);
  EXPECT_TRUE(sim_shmem_attached());
  EXPECT_EQ(KX_shmem_exists(), 1);
  Cabin()->comm_handle = KX_chan_register(Cabin(), nullptr, nullptr);
  auto* handle = static_cast<Comm_Chan*>(Cabin()->comm_handle);
  ASSERT_NE(handle, nullptr);
  EXPECT_TRUE(chan_storage_shared(handle));
  EXPECT_EQ(Cabin()->data, chan_getaddr(handle, 0));
  EXPECT_EQ(Cabin()->always_new, 1);
  Comm_Chan* other = chan_create_from_file(dir.path().c_str(), "Cabin", "");
  ASSERT_NE(other, nullptr);
  Shm_Chan_Entry* entry = chan_name_to_cat(chan_get_gbl_shmid(), "Cabin", nullptr);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->use_count, 2);
  const int32_t light = 3;
  memcpy(Cabin()->data, &light, 4);
  int32_t seen = 0;
  memcpy(&seen, chan_getaddr(other, 0), 4);
  EXPECT_EQ(seen, 3);

  // A compiled record longer than the shared block keeps its own data.
  msg_capture capture(msg_error_hook);
  register_ship_waiving_sizes();
  EXPECT_EQ(Ship()->data, KX_chan_inline_data(Ship()));

  // Unregistering gives the entry back and the channel its own data.
  KX_chan_unregister(Cabin());
  EXPECT_EQ(Cabin()->comm_handle, nullptr);
  EXPECT_EQ(Cabin()->data, KX_chan_inline_data(Cabin()));
  EXPECT_EQ(entry->use_count, 1);
  chan_free(other);
  EXPECT_EQ(chan_name_to_cat(chan_get_gbl_shmid(), "Cabin", nullptr), nullptr);

  const std::string key_file = dir.path() + "/filekeys/shmem";
  KX_shmem_close(0);
  EXPECT_EQ(Ship()->comm_handle, nullptr);
  EXPECT_FALSE(sim_shmem_attached());
  EXPECT_FALSE(sem_created(key_file.c_str(), 0));
  EXPECT_EQ(KX_shmem_exists(), 0);
}

std::vector<std::string> library_reports;
void keep_report(const char* text) { library_reports.emplace_back(text); }

// Requests that name a channel file that does not load (each local-exchange
// request and peer call may) read it once; a change to the file, of any
// kind, has it read once more, and once it is good it loads.
TEST_F(CommSetupTest, AChannelFileThatFailsIsReadAgainOnlyOnceItChanges) {
  ASSERT_EQ(KX_comm_init("alpha"), 1);
  library_reports.clear();
  comm_set_error_output(1, keep_report);
  const std::string path = dir.path() + "/Broken.CHA";
  // Ends before its members: its one syntax error names its last line.
  write("Broken.CHA", "SCOPE SESSION\nTYPE FAST\n");
  for (int i = 0; i < 100; ++i) EXPECT_EQ(KX_find_chan("Broken", nullptr), nullptr);
  ASSERT_EQ(library_reports.size(), 1u);
  EXPECT_NE(library_reports[0].find("Broken.CHA, line 2"), std::string::npos) << library_reports[0];

  // Writes the named file of the folder with the times Broken.CHA has, plus
  // the seconds given to its modification time.
  const auto write_dated = [&](const char* name, const std::string& text, time_t later) {
    struct stat now {};
    ASSERT_EQ(stat(path.c_str(), &now), 0);
    write(name, text);
    const timespec times[2] = {now.st_atim, {now.st_mtim.tv_sec + later, now.st_mtim.tv_nsec}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir.path() + "/" + name).c_str(), times, 0), 0);
  };
  const struct {
    const char* change;
    std::function<void()> make;
  } changes[] = {
      {"a later modification time", [&] { write_dated("Broken.CHA", "SCOPE SESSION\nTYPE FAST\n", 5); }},
      {"another file of the same size and time",
       [&] {
         write_dated("Broken.new", "SCOPE SESSION\nTYPE FAST\n", 0);
         ASSERT_EQ(rename((dir.path() + "/Broken.new").c_str(), path.c_str()), 0);
       }},
      {"another size at the same time",
       [&] { write_dated("Broken.CHA", "SCOPE SESSION\nTYPE FAST\n# members to come\n", 0); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.change);
    library_reports.clear();
    c.make();
    for (int i = 0; i < 10; ++i) EXPECT_EQ(KX_find_chan("Broken", nullptr), nullptr);
    EXPECT_EQ(library_reports.size(), 1u);
  }
  write("Broken.CHA", "SCOPE SESSION\nTYPE FAST\nrpm 1 F\n");
  Chan_Record* mended = KX_find_chan("Broken", nullptr);
  ASSERT_NE(mended, nullptr);
  EXPECT_EQ(mended->member_count, 1);
  mended->comm_handle = KX_chan_register(mended, nullptr, nullptr);
  EXPECT_NE(mended->comm_handle, nullptr);
  KX_free_chan_table();  // the loaded record goes with the table
}

TEST_F(CommSetupTest, SharedMemoryNeedsTheDataDirectory) {
  unsetenv("KIVO_DATA");
  msg_capture capture(msg_error_hook);
  EXPECT_EQ(KX_shmem_init(1, 16384), 0);
  EXPECT_NE(capture.text().find("Can't create shmem, aborting"), std::string::npos);
  EXPECT_FALSE(sim_shmem_attached());
}

}  // namespace
