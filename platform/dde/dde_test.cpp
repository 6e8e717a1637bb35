// The local exchange between instances of one process and between real
// processes: topics, requests, pokes, advise loops, conversations that end,
// service names that are taken or left stale, and peers that send what no
// frame can be.
#include "platform/dde/dde.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/os/flood_test_support.h"

namespace {

// The service's side: topic "Engine" only; item "rpm" answers "42"; "mode"
// takes pokes and is advised.
struct service_state {
  std::string mode = "0";
  std::vector<std::string> log;
  int advise_starts = 0;  // ADVSTARTs the callback was asked
  std::vector<dde_conv*> conversations;  // the service's sides, as they connected
};
service_state service;

intptr_t serve(int32_t type, int32_t, dde_conv* conversation, const char* topic, const char* item, const uint8_t* data,
               size_t size, dde_reply* reply) {
  const std::string it = item ? item : "";
  switch (type) {
    case DDE_XTYP_CONNECT:
      service.log.push_back(std::string("connect ") + topic);
      service.conversations.push_back(conversation);
      return std::string(topic) == "Engine";
    case DDE_XTYP_REQUEST:
    case DDE_XTYP_ADVREQ: {
      const std::string value = it == "rpm" ? "42" : it == "mode" ? service.mode : "";
      if (value.empty()) return 0;
      dde_reply_set(reply, value.data(), value.size());
      return 1;
    }
    case DDE_XTYP_POKE:
      if (it != "mode") return 0;
      service.mode.assign(reinterpret_cast<const char*>(data), size);
      return DDE_FACK;
    case DDE_XTYP_ADVSTART:
      ++service.advise_starts;
      return it == "mode" || it.starts_with("loop");
    case DDE_XTYP_ADVSTOP:
      service.log.push_back("advstop " + it);
      return 1;
    case DDE_XTYP_DISCONNECT:
      service.log.push_back(std::string("disconnect ") + topic);
      return 0;
    default:
      return 0;
  }
}

std::vector<std::string> advised;
std::vector<dde_conv*> advised_on;
intptr_t client(int32_t type, int32_t, dde_conv* conversation, const char*, const char* item, const uint8_t* data,
                size_t size, dde_reply*) {
  if (type == DDE_XTYP_ADVDATA) {
    advised.push_back(std::string(item) + "=" + std::string(data, data + size));
    advised_on.push_back(conversation);
  }
  return DDE_FACK;
}

std::vector<std::string> reports;
void record_report(const char* text) { reports.emplace_back(text); }
constexpr kx_dde_reports_service recorded = {.report = record_report};

size_t reports_of(const std::string& text) {
  return static_cast<size_t>(std::count(reports.begin(), reports.end(), text));
}

// A frame as a client sends it.
std::vector<uint8_t> frame_of(uint8_t kind, uint32_t id, std::initializer_list<std::string> fields) {
  std::vector<uint8_t> out;
  auto be32 = [&](size_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
  };
  size_t body = 5;
  for (const std::string& f : fields) body += 4 + f.size();
  be32(body);
  out.push_back(kind);
  be32(id);
  for (const std::string& f : fields) {
    be32(f.size());
    out.insert(out.end(), f.begin(), f.end());
  }
  return out;
}

constexpr uint8_t kConnectFrame = 1, kRequestFrame = 2;

std::string text_of(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The service's answer to a request of "rpm", "refused" when there is none.
std::string request_rpm(dde_conv* c) {
  std::vector<uint8_t> value;
  return dde_client_transaction(c, DDE_XTYP_REQUEST, "rpm", nullptr, 0, 2000, &value) ? text_of(value) : "refused";
}

class LocalExchange : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dde_test_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    service = service_state{};
    advised.clear();
    advised_on.clear();
    reports.clear();
    kx_dde_reports = &recorded;
    server = dde_initialize(serve);
    ASSERT_TRUE(dde_name_service(server, "beta"));
    user = dde_initialize(client);
  }
  void TearDown() override {
    dde_uninitialize(user);
    dde_uninitialize(server);
    kx_dde_reports = nullptr;
    unsetenv("XDG_RUNTIME_DIR");
    std::filesystem::remove_all(root);
  }
  // Serves until the condition holds, at most a second unless told.
  bool serve_until(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(1)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      dde_serve(server);
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }
  // A raw connection to the service, for frames the layer never sends.
  int raw_connect(int flags = 0) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | flags, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    snprintf(a.sun_path, sizeof a.sun_path, "%s/kivo-dde/beta", root.c_str());
    EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    return fd;
  }
  std::string root;
  dde_instance* server = nullptr;
  dde_instance* user = nullptr;
};

// One local program opening 3,000 conversations, each naming its topic.
TEST_F(LocalExchange, ConversationsPastTheCapAreRefusedAndTheServiceServesOn) {
  constexpr int kFlood = 3000;
  if (!raise_descriptor_limit(kFlood + 512)) GTEST_SKIP() << "the descriptor limit is too low for the flood";

  dde_conv* early = dde_connect(user, "beta", "Engine");
  ASSERT_NE(early, nullptr);
  const std::vector<uint8_t> topic = frame_of(kConnectFrame, 1, {"Engine"});
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  snprintf(a.sun_path, sizeof a.sun_path, "%s/kivo-dde/beta", root.c_str());
  std::vector<int> flood;
  while (flood.size() < kFlood) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      // The service's backlog is full: it takes some, then the program goes on.
      ASSERT_EQ(errno, EAGAIN);
      close(fd);
      dde_serve(server);
      continue;
    }
    ASSERT_EQ(send(fd, topic.data(), topic.size(), MSG_NOSIGNAL), static_cast<ssize_t>(topic.size()));
    flood.push_back(fd);
  }
  // Refused conversations end; taken ones are answered and stay.
  auto ended = [](int fd) {
    uint8_t buffer[256];
    for (;;) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return true;
      if (n < 0) return errno != EAGAIN;
    }
  };
  std::vector<bool> gone(kFlood, false);
  size_t refused = 0;
  const size_t expected = kFlood - (DDE_MAX_CONVERSATIONS - 1);  // the early one counts
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (refused < expected && std::chrono::steady_clock::now() < end) {
    dde_serve(server);
    for (size_t i = 0; i < flood.size(); ++i) {
      if (!gone[i] && ended(flood[i])) {
        gone[i] = true;
        ++refused;
      }
    }
  }
  EXPECT_EQ(refused, expected);
  EXPECT_EQ(request_rpm(early), "42") << "the service serves on";
  size_t said = 0;
  for (const std::string& r : reports) said += r.find("too many conversations") != std::string::npos;
  EXPECT_EQ(said, 1u);
  // When the program goes, the service takes new conversations again.
  for (int fd : flood) close(fd);
  dde_conv* later = nullptr;
  const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!later && std::chrono::steady_clock::now() < again) {
    dde_serve(server);
    later = dde_connect(user, "beta", "Engine");
  }
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(request_rpm(later), "42");
  dde_disconnect(later);
  dde_disconnect(early);
}

TEST_F(LocalExchange, RequestsPokesAndAnAdviseLoop) {
  EXPECT_EQ(dde_connect(user, "beta", "Other"), nullptr) << "the service refuses the topic";
  EXPECT_EQ(dde_last_error(), DDE_ERR_REFUSED);
  EXPECT_EQ(dde_connect(user, "gamma", "Engine"), nullptr);
  EXPECT_EQ(dde_last_error(), DDE_ERR_NO_SERVICE);

  dde_conv* c = dde_connect(user, "beta", "Engine");
  ASSERT_NE(c, nullptr);
  std::vector<uint8_t> value;
  ASSERT_TRUE(dde_client_transaction(c, DDE_XTYP_REQUEST, "rpm", nullptr, 0, 2000, &value));
  EXPECT_EQ(text_of(value), "42");
  EXPECT_FALSE(dde_client_transaction(c, DDE_XTYP_REQUEST, "fuel", nullptr, 0, 2000, &value));
  EXPECT_EQ(dde_last_error(), DDE_ERR_REFUSED);

  EXPECT_TRUE(dde_client_transaction(c, DDE_XTYP_POKE, "mode", "7", 1, 2000, nullptr));
  EXPECT_EQ(service.mode, "7");
  EXPECT_FALSE(dde_client_transaction(c, DDE_XTYP_POKE, "rpm", "7", 1, 2000, nullptr)) << "not taken";
  // An asynchronous poke returns at once and lands when the service serves.
  EXPECT_TRUE(dde_client_transaction(c, DDE_XTYP_POKE, "mode", "8", 1, DDE_TIMEOUT_ASYNC, nullptr));
  EXPECT_TRUE(serve_until([] { return service.mode == "8"; }));

  EXPECT_FALSE(dde_client_transaction(c, DDE_XTYP_ADVSTART, "rpm", nullptr, 0, 1000, nullptr));
  ASSERT_TRUE(dde_client_transaction(c, DDE_XTYP_ADVSTART, "mode", nullptr, 0, 1000, nullptr));
  service.mode = "9";
  EXPECT_TRUE(dde_post_advise(server, "Engine", "mode"));
  EXPECT_TRUE(dde_post_advise(server, "Engine", "rpm")) << "no loop on it: nothing sent";
  EXPECT_TRUE(serve_until([] { return !advised.empty(); }));
  EXPECT_EQ(advised, std::vector<std::string>{"mode=9"});
  ASSERT_TRUE(dde_client_transaction(c, DDE_XTYP_ADVSTOP, "mode", nullptr, 0, 1000, nullptr));
  dde_post_advise(server, "Engine", "mode");
  dde_serve(user);
  EXPECT_EQ(advised.size(), 1u);
  dde_disconnect(c);
  EXPECT_TRUE(serve_until([] { return service.log.back() == "disconnect Engine"; }));
  EXPECT_EQ(service.log, (std::vector<std::string>{"connect Other", "connect Engine", "advstop mode",
                                                   "disconnect Engine"}));
}

TEST_F(LocalExchange, OneConversationLeavingLeavesTheOtherOnItsTopic) {
  dde_conv* first = dde_connect(user, "beta", "Engine");
  dde_conv* second = dde_connect(user, "beta", "Engine");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  dde_disconnect(first);
  EXPECT_EQ(request_rpm(second), "42");
  dde_disconnect(second);
}

TEST_F(LocalExchange, ALiveNameIsRefusedAndAStaleOneReplaced) {
  dde_instance* other = dde_initialize(serve);
  EXPECT_FALSE(dde_name_service(other, "beta"));
  EXPECT_EQ(dde_last_error(), DDE_ERR_IN_USE);
  for (const char* bad : {"", "../x", "a/b", ".hidden", "name with blank"}) {
    EXPECT_FALSE(dde_name_service(other, bad)) << bad;
    EXPECT_EQ(dde_last_error(), DDE_ERR_NAME) << bad;
  }
  // A socket whose program is gone.
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  snprintf(a.sun_path, sizeof a.sun_path, "%s/kivo-dde/gamma", root.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
  close(fd);
  EXPECT_TRUE(dde_name_service(other, "gamma"));
  dde_conv* c = dde_connect(user, "gamma", "Engine");
  EXPECT_NE(c, nullptr);
  dde_disconnect(c);
  dde_uninitialize(other);
  struct stat s{};
  EXPECT_NE(lstat(a.sun_path, &s), 0) << "the service's socket goes with it";
  // A name is taken by renaming a socket that listens already; neither a
  // refused nor a granted name leaves that socket's own name behind.
  DIR* d = opendir((root + "/kivo-dde").c_str());
  ASSERT_NE(d, nullptr);
  std::vector<std::string> left;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] == '.' && strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) left.push_back(e->d_name);
  }
  closedir(d);
  EXPECT_TRUE(left.empty()) << left.front();
}

TEST_F(LocalExchange, ADirectoryOthersMayEnterIsNotUsed) {
  ASSERT_EQ(chmod((root + "/kivo-dde").c_str(), 0755), 0);
  EXPECT_EQ(dde_directory(), nullptr);
  EXPECT_EQ(dde_connect(user, "beta", "Engine"), nullptr);
  EXPECT_EQ(dde_last_error(), DDE_ERR_DIRECTORY);
  ASSERT_EQ(chmod((root + "/kivo-dde").c_str(), 0700), 0);
  EXPECT_NE(dde_directory(), nullptr);
}

TEST_F(LocalExchange, BrokenFramesEndTheirConversationOnly) {
  dde_conv* good = dde_connect(user, "beta", "Engine");
  ASSERT_NE(good, nullptr);
  const std::vector<std::vector<uint8_t>> hostile = {
      {0xFF, 0xFF, 0xFF, 0xFF, 1},                       // a length past every bound
      {0, 0, 0, 2, 1, 0},                                // shorter than kind and id
      {0, 0, 0, 9, 1, 0, 0, 0, 1, 0, 0, 0, 9},           // a field longer than the frame
      {0, 0, 0, 5, 2, 0, 0, 0, 1},                       // a request before any topic
      {0, 0, 0, 10, 1, 0, 0, 0, 1, 0, 0, 0, 1, 'E'},     // a topic the service refuses
  };
  for (const auto& bytes : hostile) {
    reports.clear();
    const int fd = raw_connect();
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    EXPECT_TRUE(serve_until([&] {
      char b;
      return recv(fd, &b, 1, MSG_DONTWAIT) == 0 || !reports.empty();
    })) << bytes.size();
    close(fd);
  }
  EXPECT_EQ(request_rpm(good), "42");
  dde_disconnect(good);
}

const std::string kUnread = "DDE: conversation ended: the other program does not read what it is sent\n";

// A program asks and asks and reads none of the answers: the service never
// waits on it, so the program beside it is answered at once throughout,
// and the one that reads nothing is dropped once its answers pass the
// bound, and that is said once.
TEST_F(LocalExchange, AProgramThatReadsNothingIsDroppedAndTheOneBesideItAnsweredThroughout) {
  dde_conv* reader = dde_connect(user, "beta", "Engine");
  ASSERT_NE(reader, nullptr);
  const int silent = raw_connect(SOCK_NONBLOCK);
  const std::vector<uint8_t> topic = frame_of(kConnectFrame, 1, {"Engine"});
  ASSERT_EQ(send(silent, topic.data(), topic.size(), MSG_NOSIGNAL), static_cast<ssize_t>(topic.size()));
  ASSERT_TRUE(serve_until([] { return service.log.size() == 2; }, std::chrono::seconds(30)));

  // Small bites, so that a service that waits on the silent one shows it
  // in the reader's next answer rather than after thousands of them.
  constexpr int kBite = 64;
  std::vector<uint8_t> bite;
  for (int i = 0; i < kBite; ++i) {
    const std::vector<uint8_t> ask = frame_of(kRequestFrame, 2 + i, {"rpm"});
    bite.insert(bite.end(), ask.begin(), ask.end());
  }
  size_t asked = 0, sent_of_bite = 0;
  bool dropped = false;
  auto slowest = std::chrono::steady_clock::duration::zero();
  // Far more answers than the socket and the queue hold together.
  while (!dropped && asked < 400000) {
    const ssize_t n = send(silent, bite.data() + sent_of_bite, bite.size() - sent_of_bite, MSG_NOSIGNAL);
    if (n > 0) {
      sent_of_bite = (sent_of_bite + static_cast<size_t>(n)) % bite.size();
      if (sent_of_bite == 0) asked += kBite;
    } else if (errno != EAGAIN) {
      dropped = true;  // the service closed it
    }
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(request_rpm(reader), "42") << "after " << asked << " unread requests";
    slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
    ASSERT_LT(slowest, std::chrono::seconds(1)) << "after " << asked << " unread requests";
    dropped = dropped || reports_of(kUnread) > 0;
  }
  ASSERT_TRUE(dropped) << asked << " requests and still queued";
  EXPECT_GT(asked, (DDE_MAX_QUEUED) / 20) << "dropped before its queue was full";
  EXPECT_EQ(reports_of(kUnread), 1u);
  EXPECT_TRUE(serve_until([] { return service.log.back() == "disconnect Engine"; }));
  // What the silent one is left to read ends.
  std::vector<uint8_t> rest(1 << 16);
  ssize_t n = 0;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while ((n = recv(silent, rest.data(), rest.size(), 0)) > 0 || (n < 0 && errno == EAGAIN)) {
    ASSERT_LT(std::chrono::steady_clock::now(), end);
  }
  EXPECT_TRUE(n == 0 || errno == ECONNRESET);
  close(silent);
  EXPECT_EQ(request_rpm(reader), "42");
  dde_disconnect(reader);
}

// A client starting the same loop again and again holds one loop: one
// callback, one record, one post per change; and it holds no more loops
// than the bound.
TEST_F(LocalExchange, ALoopStartedAgainIsTheSameLoopAndLoopsAreBounded) {
  dde_conv* c = dde_connect(user, "beta", "Engine");
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(dde_client_transaction(c, DDE_XTYP_ADVSTART, "mode", nullptr, 0, 1000, nullptr)) << i;
  }
  EXPECT_EQ(service.advise_starts, 1);
  service.mode = "5";
  EXPECT_TRUE(dde_post_advise(server, "Engine", "mode"));
  EXPECT_TRUE(serve_until([] { return !advised.empty(); }));
  // An answer comes after every post sent before it.
  EXPECT_EQ(request_rpm(c), "42");
  EXPECT_EQ(advised, std::vector<std::string>{"mode=5"});

  int started = 1;
  for (int i = 0; i < 300; ++i) {
    const std::string item = "loop" + std::to_string(i);
    started += dde_client_transaction(c, DDE_XTYP_ADVSTART, item.c_str(), nullptr, 0, 1000, nullptr);
  }
  EXPECT_EQ(started, static_cast<int>(DDE_MAX_ADVISE_LOOPS));
  EXPECT_EQ(service.advise_starts, static_cast<int>(DDE_MAX_ADVISE_LOOPS)) << "refused past the bound unasked";
  // A loop stopped makes room for another.
  ASSERT_TRUE(dde_client_transaction(c, DDE_XTYP_ADVSTOP, "loop0", nullptr, 0, 1000, nullptr));
  EXPECT_TRUE(dde_client_transaction(c, DDE_XTYP_ADVSTART, "loop299", nullptr, 0, 1000, nullptr));
  EXPECT_FALSE(dde_client_transaction(c, DDE_XTYP_ADVSTART, "loop300", nullptr, 0, 1000, nullptr));
  dde_disconnect(c);
}

// A change posted to one conversation reaches it alone.
TEST_F(LocalExchange, APostToOneConversationReachesItAlone) {
  dde_conv* first = dde_connect(user, "beta", "Engine");
  dde_conv* second = dde_connect(user, "beta", "Engine");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  ASSERT_TRUE(dde_client_transaction(first, DDE_XTYP_ADVSTART, "mode", nullptr, 0, 1000, nullptr));
  ASSERT_TRUE(dde_client_transaction(second, DDE_XTYP_ADVSTART, "mode", nullptr, 0, 1000, nullptr));
  ASSERT_EQ(service.conversations.size(), 2u);
  EXPECT_FALSE(dde_post_advise_to(service.conversations[0], "rpm")) << "no loop on it";
  EXPECT_TRUE(dde_post_advise_to(service.conversations[0], "mode"));
  EXPECT_TRUE(serve_until([] { return !advised.empty(); }));
  EXPECT_EQ(request_rpm(first), "42");
  EXPECT_EQ(request_rpm(second), "42");
  EXPECT_EQ(advised_on, std::vector<dde_conv*>{first});
  dde_disconnect(second);
  dde_disconnect(first);
}

// The same fault, again and again: said once, then counted, one line a
// second at most.
TEST_F(LocalExchange, AReportThatRepeatsIsSaidOnceThenCounted) {
  const std::vector<uint8_t> broken = {0xFF, 0xFF, 0xFF, 0xFF, 1};
  const auto start = std::chrono::steady_clock::now();
  std::vector<int> fds;
  for (int i = 0; i < 20; ++i) {
    fds.push_back(raw_connect());
    ASSERT_EQ(send(fds.back(), broken.data(), broken.size(), MSG_NOSIGNAL), static_cast<ssize_t>(broken.size()));
    dde_serve(server);  // the backlog is short
  }
  const std::string first = "DDE: conversation ended: broken frame\n";
  // The conversations said, each line counting itself or its repeats.
  auto said = [&] {
    int count = 0;
    for (const std::string& r : reports) {
      int more = 0;
      if (r == first) {
        count += 1;
      } else if (sscanf(r.c_str(), "DDE: conversation ended: broken frame (%d more times)", &more) == 1) {
        count += more;
      } else {
        return -1;
      }
    }
    return count;
  };
  ASSERT_TRUE(serve_until([&] { return said() == 20; }, std::chrono::seconds(30))) << said();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start);
  EXPECT_EQ(reports.front(), first);
  EXPECT_GE(reports.size(), 2u);
  EXPECT_LE(reports.size(), static_cast<size_t>(seconds.count()) + 2) << "more than one line a second";
  for (int fd : fds) close(fd);
}

// The other process of the test below, started as a program of its own:
// service "alpha", asking "beta" fifty times, then served until beta has
// done its asking too.
TEST(LocalExchangeAlpha, AsksBetaWhileServing) {
  if (!getenv("KIVO_DDE_ALPHA")) GTEST_SKIP() << "run by TwoProcessesAskingEachOtherAreBothAnswered";
  alarm(30);
  dde_instance* alpha = dde_initialize(serve);
  ASSERT_TRUE(dde_name_service(alpha, "alpha"));
  dde_conv* c = nullptr;
  // A loaded machine may take seconds to start either process.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!c && std::chrono::steady_clock::now() < end) {
    c = dde_connect(alpha, "beta", "Engine");
    if (!c) usleep(5000);
  }
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(request_rpm(c), "42") << i;
  dde_disconnect(c);
  while (service.log.empty() || service.log.back() != "disconnect Engine") {
    dde_serve(alpha);
    usleep(1000);
  }
  dde_uninitialize(alpha);
}

// Two processes, each a service, asking each other at the same moment:
// both are answered because each keeps serving while it waits.
TEST_F(LocalExchange, TwoProcessesAskingEachOtherAreBothAnswered) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  std::string filter = "--gtest_filter=LocalExchangeAlpha.AsksBetaWhileServing";
  char* argv[] = {const_cast<char*>(self.c_str()), filter.data(), nullptr};
  std::vector<std::string> env_text;
  for (char** e = environ; *e; ++e) env_text.emplace_back(*e);
  env_text.emplace_back("KIVO_DDE_ALPHA=1");
  std::vector<char*> env;
  for (std::string& e : env_text) env.push_back(e.data());
  env.push_back(nullptr);
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, self.c_str(), nullptr, nullptr, argv, env.data()), 0);

  dde_conv* c = nullptr;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!c && std::chrono::steady_clock::now() < end) {
    c = dde_connect(user, "alpha", "Engine");
    if (!c) {
      dde_serve(server);
      usleep(5000);
    }
  }
  ASSERT_NE(c, nullptr);
  for (int i = 0; i < 50; ++i) ASSERT_EQ(request_rpm(c), "42") << i << " error " << dde_last_error();
  dde_disconnect(c);
  int status = 0;
  while (waitpid(child, &status, WNOHANG) == 0) {
    dde_serve(server);
    usleep(1000);
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
