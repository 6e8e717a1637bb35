// Two run-times on the local exchange, each a process of its own with the
// compiled channel "Engine": "alpha" links its members to beta's items as
// "KIVO.INI" says, "beta" serves its channel. Beta is this test program
// started again; alpha drives it through a pipe of commands so that every
// check happens at a known point of beta's passes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actions/channel_members.h"
#include "actions/core/actions_install.h"
#include "actions/core/hook_texts_test_support.h"
#include "actions/dde_test_support.h"
#include "channels/dde/dde_link.h"
#include "channels/table/chan_test_support.h"
#include "kernel/main/body.h"
#include "kernel/main/options.h"
#include "platform/dde/dde.h"

namespace {

const Chan_Member_Row engine_members[] = {
    {"rpm", KX_CHAN_FLOAT, 0, 6, 1, {6, 0, 0}},
    {"temps", KX_CHAN_DOUBLE, 24, 3, 1, {3, 0, 0}},
    {"mode", KX_CHAN_INT, 48, 1, 1, {1, 0, 0}},
    {"grid", KX_CHAN_INT, 52, 6, 2, {2, 3, 0}},
    {"a", KX_CHAN_FLOAT, 76, 4, 1, {4, 0, 0}},
};
constexpr int32_t engine_size = 96;

// One element of Engine and its value.
struct element {
  const char* member;
  int32_t index;
  double value;
};

// Beta's end of the pipes, where its command loop finds them.
constexpr int kCommandFd = 3;
constexpr int kReplyFd = 4;

// A run-time with the channel Engine and the option dde under a service
// name.
class EngineRuntime : public chan_test::ChannelTest {
 protected:
  void SetUp() override {
    ChannelTest::SetUp();
    hooks.emplace();
    actions_install();
  }
  void TearDown() override {
    dcdde_reset_for_tests();
    KX_free_chan_blocks(&engine.head);
    hooks.reset();
    ChannelTest::TearDown();
  }
  // As the option does, then the channel table as it is built: the links
  // are made for the compiled channel.
  void start(const char* service) {
    KX_options.dde = 1;
    ASSERT_TRUE(dcdde_initialize(0));
    dcdde_register_service(service);
    Chan_Record* records[] = {&engine.head, nullptr};
    KX_init_chan_table(records);
  }
  // One element of Engine as a double, read from the channel's data.
  double value(const std::string& member, int32_t index) {
    for (const Chan_Member_Row& m : engine_members) {
      if (member != m.name || index < 0 || index >= m.element_count) continue;
      const uint8_t* at = engine.head.data + m.offset;
      switch (m.type) {
        case KX_CHAN_FLOAT: {
          float f;
          memcpy(&f, at + 4 * index, sizeof f);
          return f;
        }
        case KX_CHAN_DOUBLE: {
          double d;
          memcpy(&d, at + 8 * index, sizeof d);
          return d;
        }
        default: {
          int32_t i;
          memcpy(&i, at + 4 * index, sizeof i);
          return i;
        }
      }
    }
    return -1e9;
  }
  void pass() {
    KX_pass_input();
    KX_iteration_output();
  }
  std::string Errors() { return std::exchange(hook_texts::errors(), ""); }

  Chan_Static<engine_size> engine = KX_chan_static<engine_size>("Engine", 0, 0, engine_members, 5);
  std::optional<hook_texts> hooks;
};

// Beta: serves Engine under "beta" and answers alpha's commands, one line
// each: "get <member> <index>" gives the element, "set <member> <index>
// <value>" writes it through the channel routine and posts the advise
// loops, "quit" ends. What arrived on the exchange before a command is
// served first, so a command sees every poke alpha sent before it.
TEST_F(EngineRuntime, BetaServesUntilAlphaQuits) {
  if (!getenv("KIVO_DDE_BETA")) GTEST_SKIP() << "started by the alpha and beta tests";
  // Should alpha hang, beta must not outlive it for ever.
  alarm(300);
  start("beta");
  ASSERT_EQ(Errors(), "") << "no links of beta's own";
  auto reply = [](const std::string& text) {
    const std::string line = text + "\n";
    ASSERT_EQ(write(kReplyFd, line.data(), line.size()), static_cast<ssize_t>(line.size()));
  };
  reply("ready");
  std::string pending;
  for (;;) {
    pollfd p{kCommandFd, POLLIN, 0};
    poll(&p, 1, 2);
    pass();
    if (!p.revents) continue;
    char buffer[256];
    const ssize_t n = read(kCommandFd, buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<size_t>(n));
    size_t end;
    bool quit = false;
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      pass();
      char verb[8] = "", member[16] = "";
      int index = 0;
      double v = 0;
      const int fields = sscanf(line.c_str(), "%7s %15s %d %lf", verb, member, &index, &v);
      if (!strcmp(verb, "quit")) {
        quit = true;
      } else if (!strcmp(verb, "get") && fields == 3) {
        char text[64];
        snprintf(text, sizeof text, "%.9g", value(member, index));
        reply(text);
      } else if (!strcmp(verb, "set") && fields == 4) {
        const int32_t written =
            Channel_Member_Put_Buffer1("Engine", "", "", member, index, 1, KX_CHAN_DOUBLE, &v, 1, KX_CHAN_WRITE_RELEASE);
        KX_iteration_output();
        reply(written == 1 ? "ok" : "refused");
      } else {
        reply("what?");
      }
    }
    if (quit) break;
  }
}

// Alpha: this process, with beta started beside it.
class AlphaAndBeta : public EngineRuntime {
 protected:
  void SetUp() override {
    EngineRuntime::SetUp();
    // A beta that died must fail the test, not end it on a write.
    old_sigpipe = signal(SIGPIPE, SIG_IGN);
    dir.emplace("dde_alpha_beta");
    ASSERT_FALSE(dir->path().empty());
    write_profile();
    spawn_beta();
  }
  void TearDown() override {
    if (beta > 0) {
      command("quit", false);
      int status = 0;
      // A beta that does not end within a minute is stopped: it hangs.
      pid_t ended = 0;
      for (int i = 0; i < 60000 && (ended = waitpid(beta, &status, WNOHANG)) == 0; ++i) usleep(1000);
      if (ended == 0) {
        kill(beta, SIGKILL);
        waitpid(beta, &status, 0);
      }
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "beta ended with status " << status;
    }
    if (to_beta >= 0) close(to_beta);
    if (from_beta >= 0) close(from_beta);
    EngineRuntime::TearDown();
    dir.reset();
    signal(SIGPIPE, old_sigpipe);
  }

  void write_profile() {
    ASSERT_TRUE(dir->write_profile(
        "; alpha's links to beta\n"
        "[alpha$DDE]\n"
        "Engine$server=beta\n"
        "Engine$topic=Engine\n"
        "Engine$nbmembers=6\n"
        "Engine$1$name=rpm\nEngine$1$item=rpm[1]\nEngine$1$linktype=poke\nEngine$1$index=1\n"
        "Engine$2$name=temps\nEngine$2$item=temps[1]\nEngine$2$linktype=REQUEST\nEngine$2$index=1\n"
        "Engine$3$name=mode\nEngine$3$item=mode\nEngine$3$linktype=Advise\nEngine$3$index=0\n"
        "Engine$4$name=a\nEngine$4$item=a[1]\nEngine$4$linktype=POKE\nEngine$4$index=1\n"
        "Engine$5$name=a\nEngine$5$item=a[3]\nEngine$5$linktype=POKE\nEngine$5$index=3\n"
        "Engine$6$name=rpm\nEngine$6$item=temps[2]\nEngine$6$linktype=POKE\n"
        "[beta$DDE]\n"));
  }

  void spawn_beta() {
    int commands[2], replies[2];
    ASSERT_EQ(pipe2(commands, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(replies, O_CLOEXEC), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, commands[0], kCommandFd);
    posix_spawn_file_actions_adddup2(&actions, replies[1], kReplyFd);
    const std::string self = std::filesystem::read_symlink("/proc/self/exe");
    std::string filter = "--gtest_filter=EngineRuntime.BetaServesUntilAlphaQuits";
    char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
    std::vector<std::string> env_text;
    for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
    env_text.emplace_back("KIVO_DDE_BETA=1");
    std::vector<char*> env;
    for (std::string& e : env_text) env.push_back(e.data());
    env.push_back(nullptr);
    const int spawned = posix_spawn(&beta, self.c_str(), &actions, nullptr, argv, env.data());
    posix_spawn_file_actions_destroy(&actions);
    close(commands[0]);
    close(replies[1]);
    to_beta = commands[1];
    from_beta = replies[0];
    ASSERT_EQ(spawned, 0);
    ASSERT_EQ(reply(), "ready");
  }

  // Beta's next line; "" when it ends or says nothing for a minute.
  std::string reply() {
    std::string line;
    for (;;) {
      pollfd p{from_beta, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0) return line;
      char c;
      if (read(from_beta, &c, 1) != 1 || c == '\n') return line;
      line.push_back(c);
    }
  }
  std::string command(const std::string& text, bool answered = true) {
    const std::string line = text + "\n";
    if (write(to_beta, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return "";
    return answered ? reply() : "";
  }
  double beta_value(const std::string& member, int32_t index) {
    return strtod(command("get " + member + " " + std::to_string(index)).c_str(), nullptr);
  }
  void beta_set(const std::string& member, int32_t index, double v) {
    char text[96];
    snprintf(text, sizeof text, "set %s %d %.9g", member.c_str(), index, v);
    ASSERT_EQ(command(text), "ok") << text;
  }
  // Alpha's channel read, which a REQUEST link answers first.
  double alpha_read(const char* member, int32_t index) {
    double v = -1;
    EXPECT_EQ(Channel_Member_Get_Buffer1("Engine", "", "", member, index, 1, KX_CHAN_DOUBLE, &v, 1, KX_CHAN_READ), 1);
    return v;
  }
  // Alpha's passes until its own element holds the value; false if it never
  // does.
  bool alpha_follows(const char* member, int32_t index, double v) {
    for (int i = 0; i < 2000; ++i) {
      pass();
      if (value(member, index) == v) return true;
      usleep(1000);
    }
    return false;
  }

  pid_t beta = 0;
  sighandler_t old_sigpipe = SIG_DFL;
  std::optional<exchange_dir_for_tests> dir;
  int to_beta = -1, from_beta = -1;
};

TEST_F(AlphaAndBeta, AlphasMembersFollowTheLinksKivoIniMakes) {
  start("alpha");
  EXPECT_EQ(Errors(), "DDE link established\nApplication = beta\nTopic = Engine\n");

  // What alpha writes, and what beta then has: a written element's first
  // POKE link is poked at once, and beta serves it before the next command.
  const struct {
    const char* why;
    const char* member;
    int32_t index;
    std::vector<double> written;
    std::vector<element> beta_has;
  } pokes[] = {
      {"\"poke\" in lower case links", "rpm", 1, {2400}, {{"rpm", 1, 2400}}},
      {"the entry without an index is skipped", "rpm", 0, {9}, {{"temps", 2, 0}, {"rpm", 0, 0}}},
      {"of two POKE links in the written range only the first is poked", "a", 0, {1, 2, 3, 4},
       {{"a", 3, 4}, {"a", 1, 0}, {"a", 0, 0}}},
  };
  for (const auto& c : pokes) {
    ASSERT_EQ(Channel_Member_Put_Buffer1("Engine", "", "", c.member, c.index, static_cast<int32_t>(c.written.size()),
                                         KX_CHAN_DOUBLE, c.written.data(), static_cast<int32_t>(c.written.size()),
                                         KX_CHAN_WRITE_RELEASE),
              static_cast<int32_t>(c.written.size()))
        << c.why;
    for (const element& e : c.beta_has) {
      EXPECT_EQ(beta_value(e.member, e.index), e.value) << c.why << ": " << e.member << "[" << e.index << "]";
    }
  }

  // REQUEST: alpha's read of temps[1] is beta's value, its own stays 0.
  beta_set("temps", 1, 21.5);
  EXPECT_EQ(alpha_read("temps", 1), 21.5);
  EXPECT_EQ(value("temps", 1), 0);
  EXPECT_EQ(alpha_read("temps", 0), 0) << "no link on that element: alpha's own";

  // ADVISE: beta writes mode, alpha's mode follows.
  beta_set("mode", 0, 3);
  EXPECT_TRUE(alpha_follows("mode", 0, 3));

  // A second conversation on the topic leaves; the links' conversation is
  // still answered and still advised.
  dde_conv* second = dcdde_connect("Engine", "beta");
  ASSERT_NE(second, nullptr);
  std::vector<uint8_t> text;
  ASSERT_TRUE(dde_client_transaction(second, DDE_XTYP_REQUEST, "temps[1]", nullptr, 0, 2000, &text));
  dde_disconnect(second);
  beta_value("mode", 0);  // beta has seen it leave
  EXPECT_EQ(alpha_read("temps", 1), 21.5);
  beta_set("mode", 0, 4);
  EXPECT_TRUE(alpha_follows("mode", 0, 4));
  EXPECT_EQ(Errors(), "");
}

TEST_F(AlphaAndBeta, BetaAnswersAndTakesItemsAsText) {
  start("alpha");
  Errors();
  for (int i = 0; i < 6; ++i) beta_set("rpm", i, 0.5 + i);
  dde_conv* c = dcdde_connect("Engine", "beta");
  ASSERT_NE(c, nullptr);

  const struct {
    const char* item;
    std::optional<std::string> answer;  // none: refused
  } requests[] = {
      {"rpm[2]:3", std::string("2.500000\t3.500000\t4.500000\0", 27)},
      {"rpm[5]", std::string("5.500000\0", 9)},
      {"grid[1][2]", std::nullopt},
      {"rpm[4]:3", std::nullopt},
      {"rpm:100000", std::nullopt},
      {"[1]", std::nullopt},
      {"fuel", std::nullopt},
  };
  for (const auto& r : requests) {
    std::vector<uint8_t> text;
    const bool answered = dde_client_transaction(c, DDE_XTYP_REQUEST, r.item, nullptr, 0, 2000, &text);
    EXPECT_EQ(answered, r.answer.has_value()) << r.item;
    if (answered && r.answer) {
      EXPECT_EQ(std::string(text.begin(), text.end()), *r.answer) << r.item;
    }
  }

  // A field that does not convert ends the values.
  const struct {
    const char* item;
    std::string text;
    bool taken;
    std::vector<element> beta_has;
  } pokes[] = {
      {"a:4", std::string("1\t2\tx\t4", 8), true, {{"a", 0, 1}, {"a", 1, 2}, {"a", 2, 0}, {"a", 3, 0}}},
      {"a[3]", "x", false, {{"a", 3, 0}}},
      {"grid[1][1]", "7", false, {}},
      {"rpm[6]", "7", false, {{"rpm", 5, 5.5}}},
  };
  for (const auto& p : pokes) {
    EXPECT_EQ(dde_client_transaction(c, DDE_XTYP_POKE, p.item, p.text.data(), p.text.size(), 2000, nullptr), p.taken)
        << p.item;
    for (const element& e : p.beta_has) {
      EXPECT_EQ(beta_value(e.member, e.index), e.value) << p.item << ": " << e.member << "[" << e.index << "]";
    }
  }
  dde_disconnect(c);
}

}  // namespace
