// Tests only: an X server of the test's own, and the tools found on PATH.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <vector>

// The program's path in the first directory of PATH that holds it, or "".
inline std::string test_find_program(const char* name) {
  const char* path = getenv("PATH");
  const std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    const size_t end = dirs.find(':', start);
    const std::string dir = dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
    const std::string full = (dir.empty() ? "." : dir) + "/" + name;
    if (access(full.c_str(), X_OK) == 0) return full;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "";
}

// Xvfb with one screen of the size asked for. The display number is drawn
// from a wide range, not the lowest free one: where machines share a network
// namespace, a low display's abstract socket can be another machine's server
// and the test's clients would reach that one.
class test_xvfb {
 public:
  test_xvfb() = default;
  test_xvfb(const test_xvfb&) = delete;
  test_xvfb& operator=(const test_xvfb&) = delete;
  ~test_xvfb() { stop(); }

  bool start(const std::string& program, int width, int height) {
    std::minstd_rand pick(unsigned(getpid()) * 2654435761u ^ unsigned(time(nullptr)));
    for (int attempt = 0; attempt < 40; ++attempt) {
      if (start_on(program, 400 + int(pick() % 59600), width, height)) return true;
    }
    return false;
  }
  const std::string& display() const { return display_; }

 private:
  void stop() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  // False when the server ends first: another one holds the number.
  bool start_on(const std::string& program, int number, int width, int height) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    const std::string wanted = std::to_string(number);
    // -noreset: a server that resets when its last client leaves drops a
    // client still connecting at that moment, so the program under test
    // could find no display right after the readiness check left.
    std::vector<std::string> args = {program, ":" + wanted, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                     std::to_string(width) + "x" + std::to_string(height) + "x24",
                                     "-nolisten", "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    extern char** environ;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const bool spawned = posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (!spawned) {
      pid_ = -1;
      close(fds[0]);
      return false;
    }
    // The server writes its display number once it accepts clients.
    std::string written;
    pollfd p{fds[0], POLLIN, 0};
    while (poll(&p, 1, 10000) > 0) {
      char c;
      if (read(fds[0], &c, 1) != 1 || c == '\n') break;
      written += c;
    }
    close(fds[0]);
    if (written != wanted) {
      stop();
      return false;
    }
    display_ = ":" + wanted;
    return true;
  }

  pid_t pid_ = -1;
  std::string display_;
};
