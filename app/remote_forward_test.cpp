// A call whose frame names another process runs in that process: this test
// is the process "alpha" of a network file and the panel program, started
// as "beta", runs the call.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <cstdlib>
#include <fstream>
#include <string>

#include "actions/actions.h"
#include "actions/core/actions_install.h"
#include "actions/core/hook_texts_test_support.h"
#include "channels/comm/comm_peer_test_support.h"
#include "channels/comm/comm_setup.h"
#include "channels/comm/ncom.h"
#include "channels/comm/net_layer.h"
#include "platform/os/file_bytes_test_support.h"
#include "support/osi/temp_dir_test_support.h"

extern char** environ;

namespace {

// The panel program, started as "beta", and this test, the process "alpha"
// of a network file, once the two have met.
class RemoteForwarding : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string panel = std::string(KIVO_BINARY_DIR) + "/app/panel";
    if (access(panel.c_str(), X_OK) != 0) GTEST_SKIP() << "the panel program is not built";
    ASSERT_FALSE(dir_.path().empty());
    const std::string beta = dir_.path() + "/beta";
    // The process is named after its program: a hard link, not a symbolic one.
    if (link(panel.c_str(), beta.c_str()) != 0) GTEST_SKIP() << "no hard link of the panel here";
    {
      std::ofstream net(dir_.path() + "/net");
      net << "alpha 1 127.0.0.1 TCP_" << alpha_port_.port << "\nbeta 2 127.0.0.1 TCP_" << beta_port_.port << "\n";
    }
    const char* old_data = getenv("KIVO_DATA");
    had_data_ = old_data != nullptr;
    saved_data_ = old_data ? old_data : "";
    setenv("KIVO_DATA", dir_.path().c_str(), 1);
    setenv("KIVO_NETWORK", "net", 1);
    actions_install();
    ASSERT_TRUE(KX_comm_init("alpha"));
    comm_started_ = true;

    log_ = dir_.path() + "/beta.err";
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    std::string data = "KIVO_DATA=" + dir_.path();
    std::string video = "SDL_VIDEODRIVER=offscreen";
    std::string network = "KIVO_NETWORK=net";
    std::vector<char*> env = {data.data(), video.data(), network.data()};
    for (char** e = environ; *e; ++e)
      if (strncmp(*e, "DISPLAY=", 8) != 0 && strncmp(*e, "KIVO_", 5) != 0 && strncmp(*e, "SDL_", 4) != 0)
        env.push_back(*e);
    env.push_back(nullptr);
    char a0[] = "beta", a1[] = "-ethernet", a2[] = "-trace_logic";
    char* argv[] = {a0, a1, a2, nullptr};
    ASSERT_EQ(posix_spawn(&pid_, beta.c_str(), &files, nullptr, argv, env.data()), 0);
    posix_spawn_file_actions_destroy(&files);

    const bool met = peer_test::until(
        [] {
          ncom_poll();
          return netl_peer_connected(2) == 1;
        },
        30);
    ASSERT_TRUE(met) << log();
  }

  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      for (int i = 0; i < 300 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(100000);
      if (waitpid(pid_, &status, WNOHANG) == 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
      }
    }
    if (comm_started_) {
      KX_comm_close();
      KX_comm_reset_for_tests();
      unsetenv("KIVO_NETWORK");
      if (had_data_) {
        setenv("KIVO_DATA", saved_data_.c_str(), 1);
      } else {
        unsetenv("KIVO_DATA");
      }
    }
  }

  std::string log() const { return os_test::file_bytes<std::string>(log_); }
  // Whether beta printed text within a generous time.
  bool logged(const std::string& text) const {
    return peer_test::until(
        [&] {
          ncom_poll();
          return log().find(text) != std::string::npos;
        },
        30);
  }

  temp_dir_for_tests dir_{"remote_forward"};
  // Held until the test ends, so that nothing else takes them before the two
  // processes bind them.
  const peer_test::held_port alpha_port_, beta_port_;
  hook_texts hooks_;
  std::string log_;
  pid_t pid_ = 0;
  bool comm_started_ = false;
  bool had_data_ = false;
  std::string saved_data_;
};

TEST_F(RemoteForwarding, ACallOnBetasFrameRunsInThePanelNamedBeta) {
  Hide_Object("beta!MAIN", "air_spd_dl1");
  ncom_flush();
  EXPECT_TRUE(logged("Hide_Object(\"MAIN\", \"air_spd_dl1\")")) << log();
  EXPECT_EQ(hook_texts::errors(), "") << "alpha ran nothing itself";

  Hide_Object("nosuch!MAIN", "air_spd_dl1");
  EXPECT_NE(hook_texts::errors().find("Invalid KIVO Process Name [nosuch!MAIN]"), std::string::npos);
  Set_Fill_Color("beta!MAIN.air_spd_dl1", "red");
  EXPECT_NE(hook_texts::errors().find("AR class 260, LU = , NAME = MAIN.air_spd_dl1"), std::string::npos)
      << hook_texts::errors();
}

// A peer's text that would set the terminal's title, clear the screen and
// overwrite the line reaches beta's console escaped in every kind of
// message it can reach: the routine trace, the object lookup's message and
// the channel table's; ordinary text, UTF-8 and the backslash as they are.
TEST_F(RemoteForwarding, APeersTextIsPrintedEscapedInEveryMessageItReaches) {
  const char* hostile = "\x1b]0;PWNED\x07\x1b[2J\rFAKE\nForged line";
  const std::string shown = "\\x1b]0;PWNED\\x07\\x1b[2J\\rFAKE\\nForged line";
  // The plug's dial must exist for its channel to be looked up.
  ASSERT_TRUE(logged("Get_Frame(\"\", \"MAIN\", 0, FOREGROUND_FRAME)")) << log();
  Hide_Object("beta!MAIN", hostile);
  Connect_Plug1("beta!MAIN", "air_spd_dl1", 0, hostile, "member", 0);
  Hide_Object("beta!MAIN", "Z\xc3\xbcrich\\dir");
  ncom_flush();
  ASSERT_TRUE(logged("Cannot find object [MAIN.Z\xc3\xbcrich\\dir]")) << log();
  const std::string text = log();
  EXPECT_NE(text.find("Hide_Object(\"MAIN\", \"" + shown + "\")\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Run error : Cannot find object [MAIN." + shown + "]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Connect_Plug1( \"MAIN\", \"air_spd_dl1\", 0, \"" + shown + "\", \"member\", ... )\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Connect_Plug1: Cannot locate channel [" + shown + "].\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Hide_Object(\"MAIN\", \"Z\xc3\xbcrich\\dir\")\n"), std::string::npos) << text;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    ASSERT_FALSE((byte < 0x20 && byte != '\n') || byte == 0x7f) << "raw control byte " << int(byte) << " in\n"
                                                                  << text;
  }
  EXPECT_EQ(text.find("\nForged line"), std::string::npos) << text;
}

}  // namespace
