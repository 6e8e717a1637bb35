// The channel-level front end between two real processes on loopback: the
// set-up meets the peer and waits for consumers, members and elements go
// out with a write of all channels and arrive with a read; and alone, the
// set-up returns at once and a read with no peer finds nothing.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_peer_test_support.h"
#include "channels/comm/comx.h"
#include "channels/comm/net_config.h"
#include "channels/comm/net_layer.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/data_type.h"

namespace {


int read_hook_calls = 0;
void count_read_hook() { ++read_hook_calls; }

class ComxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("KIVO_DATA", dir.path().c_str(), 1);
    setenv("KIVO_NETWORK", "net", 1);
    unsetenv("KIVO_COMM_SWAP");
    unsetenv("KIVO_PROTO");
    read_hook_calls = 0;
    netl_set_retry_seconds(1);
    netl_set_handshake_seconds(1);
  }
  void TearDown() override {
    ComxSetHooks(nullptr, nullptr);
    ComxSetReadHook(nullptr);
    ComxClose();
    netl_set_retry_seconds(4);
    netl_set_handshake_seconds(10);
    ncfg_set_hostname_for_tests(nullptr);
    unsetenv("KIVO_NETWORK");
    unsetenv("KIVO_DATA");
  }
  void write(const char* name, const std::string& text) { dir.write(name, text); }
  temp_dir_for_tests dir{"comx"};
  peer_test::held_port ports[2];
};

TEST_F(ComxTest, AloneTheSetUpReturnsAtOnceAndAReadFindsNothing) {
  write("net", "solo 0 127.0.0.1 TCP_" + std::to_string(ports[0].port) + "\n");
  write("Own.CHA", "SCOPE SESSION\nCONSUMERS solo\nPRODUCER solo\nTYPE FAST\nv 1 F\n");
  char name[32] = "solo";
  int nickname = -1;
  Comx_Chan_Row table[] = {{dir.path().c_str(), "Own", COMX_BY_DEFINITION, nullptr, nullptr}, {}};
  ASSERT_TRUE(ComxSetUp(name, sizeof name, &nickname, table));
  EXPECT_EQ(nickname, 0);
  ASSERT_NE(table[0].channel, nullptr);
  ComxSetReadHook(count_read_hook);
  EXPECT_FALSE(ComxReadAll());
  EXPECT_EQ(read_hook_calls, 0);
}

TEST_F(ComxTest, AProcessUnderAnotherNameTakesTheOneRowOfItsHost) {
  // The host's name as the network file gives it.
  ncfg_set_hostname_for_tests("127.0.0.1");
  write("net", "solo 0 127.0.0.1 TCP_" + std::to_string(ports[0].port) + "\n");
  char name[32] = "renamed";
  int nickname = -1;
  Comx_Chan_Row table[] = {{}};
  ASSERT_TRUE(ComxSetUp(name, sizeof name, &nickname, table));
  EXPECT_STREQ(name, "solo");
  EXPECT_EQ(nickname, 0);
}

TEST_F(ComxTest, ChannelsThatCannotBeMadeFailTheSetUp) {
  write("net", "solo 0 127.0.0.1 TCP_" + std::to_string(ports[0].port) + "\n");
  char name[32] = "solo";
  Comx_Chan_Row table[] = {{dir.path().c_str(), "Missing", COMX_READ, nullptr, nullptr}, {}};
  EXPECT_FALSE(ComxSetUp(name, sizeof name, nullptr, table));
  EXPECT_EQ(table[0].channel, nullptr);
}

// beta (a forked process) echoes alpha's rpm and a grid element back,
// doubled, on its own channel, then stays until alpha leaves; its exit code
// says what it saw.
int run_beta(const std::string& directory) {
  alarm(20);  // a hung exchange ends the child instead of the test run
  char name[32] = "beta";
  Comx_Chan_Row table[] = {{directory.c_str(), "Speed", COMX_BY_DEFINITION, nullptr, nullptr},
                           {directory.c_str(), "Gauge", COMX_BY_DEFINITION, nullptr, nullptr},
                           {}};
  if (!ComxSetUp(name, sizeof name, nullptr, table)) return 2;
  Comm_Chan* speed = table[0].channel;
  Comm_Chan* gauge = table[1].channel;
  for (;;) {
    if (!ComxReadAll()) continue;
    float rpm = 0;
    int32_t cell = 0;
    const int32_t at[] = {1, 2};
    if (ComxGetMember(speed, "rpm", DT_F, &rpm) != 1) return 3;
    if (ComxGetElement(speed, "grid", at, DT_L, &cell) != 1) return 4;
    if (rpm == 0) continue;
    const double twice = 2.0 * rpm;
    const int32_t twice_cell = 2 * cell;
    ComxPutMember(gauge, "v", DT_D, &twice);
    ComxPutMember(gauge, "n", DT_L, &twice_cell);
    ComxWriteAll();
    // alpha closes once it has read the echo, and its closing notice is what
    // ends the stay: a close of ours before it arrives could cut the echo off
    // on a machine slow to let alpha read it.
    const bool alpha_left = peer_test::until([] {
      ComxReadAll();
      return netl_peer_connected(0) == 0;
    });
    ComxClose();
    return alpha_left ? 0 : 5;
  }
}

TEST_F(ComxTest, TwoProcessesExchangeMembersAndElements) {
  write("net", "alpha 0 127.0.0.1 TCP_" + std::to_string(ports[0].port) + "\nbeta 1 127.0.0.1 TCP_" +
                   std::to_string(ports[1].port) + "\n");
  write("Speed.CHA", "SCOPE SESSION\nCONSUMERS beta\nPRODUCER alpha\nTYPE FAST\nrpm 1 F\ngrid [2][3] L\n");
  write("Gauge.CHA", "SCOPE SESSION\nCONSUMERS alpha\nPRODUCER beta\nTYPE FAST\nv 1 F\nn 1 L\n");
  fflush(nullptr);
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) _exit(run_beta(dir.path()));

  char name[32] = "alpha";
  Comx_Chan_Row table[] = {{dir.path().c_str(), "Speed", COMX_BY_DEFINITION, nullptr, nullptr},
                           {dir.path().c_str(), "Gauge", COMX_BY_DEFINITION, nullptr, nullptr},
                           {}};
  ASSERT_TRUE(ComxSetUp(name, sizeof name, nullptr, table));
  const float rpm = 2400.5f;
  const int32_t at[] = {1, 2}, cell = 21;
  EXPECT_EQ(ComxPutMember(table[0].channel, "rpm", DT_F, &rpm), 1);
  EXPECT_EQ(ComxPutElement(table[0].channel, "grid", at, DT_L, &cell), 1);
  ComxWriteAll();
  float v = 0;
  int32_t n = 0;
  EXPECT_TRUE(peer_test::until([&] {
    if (ComxReadAll()) {
      ComxGetMember(table[1].channel, "v", DT_F, &v);
      ComxGetMember(table[1].channel, "n", DT_L, &n);
    }
    return v != 0;
  }));
  EXPECT_FLOAT_EQ(v, 4801.0f);
  EXPECT_EQ(n, 42);
  ComxClose();
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "beta ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST_F(ComxTest, ElementsOutsideTheMemberAreRefused) {
  write("net", "solo 0 127.0.0.1 TCP_" + std::to_string(ports[0].port) + "\n");
  write("Own.CHA", "SCOPE SESSION\nCONSUMERS solo\nPRODUCER solo\nTYPE FAST\ngrid [2][3] L\n");
  char name[32] = "solo";
  Comx_Chan_Row table[] = {{dir.path().c_str(), "Own", COMX_BY_DEFINITION, nullptr, nullptr}, {}};
  ASSERT_TRUE(ComxSetUp(name, sizeof name, nullptr, table));
  const int32_t value = 7;
  const int32_t inside[] = {1, 2}, outside[] = {2, 0}, negative[] = {0, -1};
  EXPECT_EQ(ComxPutElement(table[0].channel, "grid", inside, DT_L, &value), 1);
  EXPECT_EQ(ComxPutElement(table[0].channel, "grid", outside, DT_L, &value), 0);
  EXPECT_EQ(ComxPutElement(table[0].channel, "grid", negative, DT_L, &value), 0);
  EXPECT_EQ(ComxPutElement(table[0].channel, "nothing", inside, DT_L, &value), 0);
  int32_t read = 0;
  EXPECT_EQ(ComxGetElement(table[0].channel, "grid", inside, DT_L, &read), 1);
  EXPECT_EQ(read, 7);
  // The layout is innermost first: element (1, 2) of a 2 x 3 member is 5.
  int32_t block[6] = {};
  EXPECT_EQ(ComxGetBuf(table[0].channel, block), 24);
  EXPECT_EQ(block[5], 7);
}

}  // namespace
