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

TEST(RemoteForwarding, ACallOnBetasFrameRunsInThePanelNamedBeta) {
  const std::string panel = std::string(KIVO_BINARY_DIR) + "/app/panel";
  if (access(panel.c_str(), X_OK) != 0) GTEST_SKIP() << "the panel program is not built";
  temp_dir_for_tests dir("remote_forward");
  ASSERT_FALSE(dir.path().empty());
  const std::string beta = dir.path() + "/beta";
  // The process is named after its program: a hard link, not a symbolic one.
  if (link(panel.c_str(), beta.c_str()) != 0) GTEST_SKIP() << "no hard link of the panel here";
  // Held until the test ends, so that nothing else takes them before the two
  // processes bind them.
  const peer_test::held_port alpha_port, beta_port;
  {
    std::ofstream net(dir.path() + "/net");
    net << "alpha 1 127.0.0.1 TCP_" << alpha_port.port << "\nbeta 2 127.0.0.1 TCP_" << beta_port.port << "\n";
  }
  const char* old_data = getenv("KIVO_DATA");
  const std::string saved_data = old_data ? old_data : "";
  setenv("KIVO_DATA", dir.path().c_str(), 1);
  setenv("KIVO_NETWORK", "net", 1);
  actions_install();
  hook_texts hooks;
  ASSERT_TRUE(KX_comm_init("alpha"));

  const std::string log = dir.path() + "/beta.err";
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
  std::string data = "KIVO_DATA=" + dir.path();
  std::string video = "SDL_VIDEODRIVER=offscreen";
  std::string network = "KIVO_NETWORK=net";
  std::vector<char*> env = {data.data(), video.data(), network.data()};
  for (char** e = environ; *e; ++e)
    if (strncmp(*e, "DISPLAY=", 8) != 0 && strncmp(*e, "KIVO_", 5) != 0 && strncmp(*e, "SDL_", 4) != 0)
      env.push_back(*e);
  env.push_back(nullptr);
  char a0[] = "beta", a1[] = "-ethernet", a2[] = "-trace_logic";
  char* argv[] = {a0, a1, a2, nullptr};
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, beta.c_str(), &files, nullptr, argv, env.data()), 0);
  posix_spawn_file_actions_destroy(&files);

  const bool met = peer_test::until(
      [] {
        ncom_poll();
        return netl_peer_connected(2) == 1;
      },
      30);
  EXPECT_TRUE(met) << os_test::file_bytes<std::string>(log);
  if (met) {
    Hide_Object("beta!MAIN", "air_spd_dl1");
    ncom_flush();
    const bool ran = peer_test::until(
        [&] {
          ncom_poll();
          return os_test::file_bytes<std::string>(log).find("Hide_Object(\"MAIN\", \"air_spd_dl1\")") != std::string::npos;
        },
        30);
    EXPECT_TRUE(ran) << os_test::file_bytes<std::string>(log);
    EXPECT_EQ(hook_texts::errors(), "") << "alpha ran nothing itself";

    Hide_Object("nosuch!MAIN", "air_spd_dl1");
    EXPECT_NE(hook_texts::errors().find("Invalid KIVO Process Name [nosuch!MAIN]"), std::string::npos);
    Set_Fill_Color("beta!MAIN.air_spd_dl1", "red");
    EXPECT_NE(hook_texts::errors().find("AR class 260, LU = , NAME = MAIN.air_spd_dl1"), std::string::npos)
        << hook_texts::errors();
  }
  kill(pid, SIGTERM);
  int status = 0;
  for (int i = 0; i < 300 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(100000);
  if (waitpid(pid, &status, WNOHANG) == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  KX_comm_close();
  KX_comm_reset_for_tests();
  unsetenv("KIVO_NETWORK");
  if (old_data) setenv("KIVO_DATA", saved_data.c_str(), 1);
}

}  // namespace
