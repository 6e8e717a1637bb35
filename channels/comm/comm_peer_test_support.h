// A peer process written byte for byte from the wire format, with raw
// sockets: it shares no code with the library, so a fault made the same way
// on both sides of the library still shows.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "channels/comm/ncom.h"

namespace peer_test {

inline uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

inline sockaddr_in loopback(int port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  return a;
}

// Binds fd to a port of the kernel's choice on loopback; that port.
inline int bind_loopback(int fd) {
  sockaddr_in a = loopback(0);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

// A free port on loopback (the kernel's choice, released again).
inline int free_port(int type = SOCK_STREAM) {
  const int fd = socket(AF_INET, type, 0);
  const int port = bind_loopback(fd);
  close(fd);
  return port;
}

// A port of the kernel's choice on loopback, held while this lives by a
// socket bound to it that does not listen. The library's listener sets
// SO_REUSEADDR as this socket does, so it binds the port beside it, while
// the kernel gives the port to no other socket: a port merely found free
// could be taken, between the choice and the library's bind, by another
// test's outgoing connection or free port on a busy machine.
struct held_port {
  int fd = -1;
  int port = 0;
  held_port() {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    port = bind_loopback(fd);
  }
  ~held_port() { close(fd); }
  held_port(const held_port&) = delete;
  held_port& operator=(const held_port&) = delete;
};

// Runs step until it answers true, for at most the bound (a hung library
// fails the test instead of hanging it).
inline bool until(const std::function<bool()>& step, int seconds = 10) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (step()) return true;
    usleep(1000);
  }
  return false;
}

// Lets the library work until done holds; false only at the bound.
inline bool polled_until(const std::function<bool()>& done) {
  return until([&] {
    ncom_poll();
    return done();
  });
}

struct message {
  uint8_t header[8];
  std::vector<uint8_t> body;
  int type() const { return header[0]; }
};

inline std::vector<uint8_t> frame(uint8_t type, uint8_t revision, uint8_t source, uint8_t destination,
                                  const std::vector<uint8_t>& body, bool tcp = true) {
  std::vector<uint8_t> out = {type, revision, source, destination, 0, 0,
                              static_cast<uint8_t>(body.size() >> 8), static_cast<uint8_t>(body.size())};
  out.insert(out.end(), body.begin(), body.end());
  if (tcp && out.size() < 68) out.resize(68, 0xEE);  // filler the receiver ignores
  return out;
}

inline std::vector<uint8_t> connect_body(const std::string& name, const std::string& host, int udp_port) {
  std::vector<uint8_t> body(768, 0);
  memcpy(body.data(), name.c_str(), name.size());
  memcpy(body.data() + 256, host.c_str(), host.size());
  const std::string service = "UDP_" + std::to_string(udp_port);
  memcpy(body.data() + 512, service.c_str(), service.size());
  return body;
}

inline std::string field(const std::vector<uint8_t>& body, int index) {
  if (body.size() < 768) return "";
  return std::string(reinterpret_cast<const char*>(body.data() + 256 * index));
}

// One raw peer end: a TCP stream and a UDP socket.
struct raw_peer {
  int tcp = -1;
  int udp = -1;
  int udp_port = 0;
  std::vector<uint8_t> pending;  // TCP bytes of an incomplete message

  raw_peer() {
    udp = socket(AF_INET, SOCK_DGRAM, 0);
    udp_port = bind_loopback(udp);
    fcntl(udp, F_SETFL, O_NONBLOCK);
  }
  ~raw_peer() {
    if (tcp >= 0) close(tcp);
    if (udp >= 0) close(udp);
  }
  raw_peer(const raw_peer&) = delete;
  raw_peer& operator=(const raw_peer&) = delete;

  bool connect_tcp(int port) {
    tcp = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(port);
    if (connect(tcp, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return false;
    fcntl(tcp, F_SETFL, O_NONBLOCK);
    return true;
  }
  void connect_udp(int port) {
    sockaddr_in a = loopback(port);
    connect(udp, reinterpret_cast<sockaddr*>(&a), sizeof a);
  }
  void send_tcp(const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    until([&] {
      const ssize_t n = send(tcp, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n > 0) done += static_cast<size_t>(n);
      return done >= bytes.size() || (n < 0 && errno != EAGAIN);
    });
  }
  void send_udp(const std::vector<uint8_t>& bytes) { send(udp, bytes.data(), bytes.size(), 0); }

  // One framed TCP message when complete (at least 68 bytes, then the rest).
  bool read_tcp(message* out) {
    uint8_t chunk[4096];
    for (;;) {
      const ssize_t n = recv(tcp, chunk, sizeof chunk, MSG_DONTWAIT);
      if (n <= 0) break;
      pending.insert(pending.end(), chunk, chunk + n);
    }
    if (pending.size() < 68) return false;
    const size_t length = be16(pending.data() + 6);
    const size_t total = std::max<size_t>(68, 8 + length);
    if (pending.size() < total) return false;
    memcpy(out->header, pending.data(), 8);
    out->body.assign(pending.begin() + 8, pending.begin() + 8 + static_cast<long>(length));
    pending.erase(pending.begin(), pending.begin() + static_cast<long>(total));
    return true;
  }
  // One datagram; its size in raw_size.
  bool read_udp(message* out, size_t* raw_size = nullptr) {
    uint8_t buffer[70000];
    const ssize_t n = recv(udp, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n < 8) return false;
    memcpy(out->header, buffer, 8);
    out->body.assign(buffer + 8, buffer + n);
    if (raw_size) *raw_size = static_cast<size_t>(n);
    return true;
  }
  bool tcp_closed() {
    uint8_t b;
    const ssize_t n = recv(tcp, &b, 1, MSG_DONTWAIT | MSG_PEEK);
    return n == 0;
  }
};

// A listening TCP socket for a peer the library connects to.
struct raw_listener {
  int fd = -1;
  explicit raw_listener(int port) {
    fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = loopback(port);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(fd, 5);
    fcntl(fd, F_SETFL, O_NONBLOCK);
  }
  ~raw_listener() { close(fd); }
  int accept_one() {
    const int h = accept(fd, nullptr, nullptr);
    if (h >= 0) fcntl(h, F_SETFL, O_NONBLOCK);
    return h;
  }
};

}  // namespace peer_test
