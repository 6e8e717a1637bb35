/*
 * Wraps IPv4 POSIX sockets for the network layer and tracks readiness through two shared lists.
 * The watched list holds up to 64 sockets, filled by get_handle and comm_accept. comm_select polls
 * every watched socket and rebuilds the ready list. comm_accept and comm_recv act only on sockets
 * in the ready list and take them out of it, so each socket is read once per select unless
 * comm_recv_rest or comm_poll_one puts it back. An end point gets its socket from get_handle, is
 * then set up by comm_init_recv or comm_init_send (finished by comm_connect_done), and leaves both
 * lists in comm_close. The buffer size and extra descriptors set here apply only to sockets made
 * afterwards.
 */
#include "channels/comm/comm_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "channels/comm/comm_error.h"
#include "channels/comm/net_layer.h"

namespace {

// Once 64 handles are watched, further ones are ignored by watch and never polled.
constexpr int max_watched = 64;
std::vector<int> watched;
// Rebuilt from scratch by comm_select; a handle here has input, a hangup or an error pending.
std::vector<int> ready;
// Set by comm_set_extra_fds and added to the watched list on each successful socket() in
// get_handle.
std::vector<int> extra_fds;
// Zero leaves the system's default socket buffers in place.
int buffer_size = 0;
// The next port comm_bind_local tries when asked for any port; it wraps from 65535 back to 8000.
int next_port = 8000;

// Repeats a system call interrupted by a signal (EINTR), at most 100 times in all, and returns the
// last result with errno as that call left it.
template <typename F>
auto retry(F call) {
  decltype(call()) result;
  int tries = 0;
  do {
    result = call();
  } while (result < 0 && errno == EINTR && ++tries < 100);
  return result;
}

// Ignores negative and already watched handles, so watching twice adds one entry.
void watch(int handle) {
  if (handle < 0) return;
  if (std::find(watched.begin(), watched.end(), handle) != watched.end()) return;
  if (static_cast<int>(watched.size()) < max_watched) watched.push_back(handle);
}

// Also drops the handle from the ready list, so a closed descriptor is never seen as readable.
void unwatch(int handle) {
  watched.erase(std::remove(watched.begin(), watched.end(), handle), watched.end());
  ready.erase(std::remove(ready.begin(), ready.end(), handle), ready.end());
}

// A decimal port after a prefix: 1..65535 only, digits only.
int port_number(const char* text) {
  if (!text || !*text) return 0;
  long value = 0;
  for (const char* p = text; *p; ++p) {
    if (*p < '0' || *p > '9') return 0;
    // The check after each digit stops before value can overflow; for example "70000" fails at its
    // fifth digit, and "0" gives 0, which callers reject.
    value = value * 10 + (*p - '0');
    if (value > 65535) return 0;
  }
  return static_cast<int>(value);
}

// At trace level 5 every send and receive shows its bytes, 16 to a line.
void trace_bytes_now(int line, const Net_Endpoint* ep, const uint8_t* bytes, int length) {
  if (!bytes || length < 0) return;
  netl_trace(5, "%s[%d]: handle = %d, len = %d, buf:\n", "comm_socket", line, ep->socket, length);
  // Room for 16 entries of three characters, a newline and the terminator.
  char text[16 * 3 + 2];
  for (int at = 0; at < length; at += 16) {
    int used = 0;
    // Each snprintf writes a space and two hex digits, plus a terminator that the next entry
    // overwrites.
    for (int i = at; i < length && i < at + 16; ++i) used += snprintf(text + used, 4, " %02x", bytes[i]);
    snprintf(text + used, 2, "\n");
    netl_trace(5, "%s", text);
  }
}

// Tested here so that the path of every message pays no call for it.
inline void trace_bytes(int line, const Net_Endpoint* ep, const uint8_t* bytes, int length) {
  if (netl_trace_level() >= 5) trace_bytes_now(line, ep, bytes, length);
}

}  // namespace

bool is_udp_service(const char* name) { return name && strncmp(name, "UDP_", 4) == 0; }

void comm_watch(int handle) { watch(handle); }

bool comm_is_ready(int handle) {
  return std::find(ready.begin(), ready.end(), handle) != ready.end();
}

void comm_set_next_port(int port) { next_port = port; }

// Makes the socket for ep's kind, watches it and sets its options; any failure closes it again, so
// ep->socket is set only on success.
bool get_handle(Net_Endpoint* ep) {
  const int handle = retry([&] {
    return socket(AF_INET, (ep->kind == EP_TCP ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
  });
  if (handle < 0) {
    comm_error("get_handle", 9, nullptr);
    return false;
  }
  watch(handle);
  // Extra descriptors are added on every call; watch skips those already present.
  for (int fd : extra_fds) watch(fd);
  if (ep->kind == EP_TCP) {
    // A zero linger time is not enabled, so close returns at once and the stack sends what is
    // still queued.
    linger off{0, 0};
    if (retry([&] { return setsockopt(handle, SOL_SOCKET, SO_LINGER, &off, sizeof off); }) < 0) {
      comm_error("get_handle", 48, nullptr);
      unwatch(handle);
      close(handle);
      return false;
    }
  }
  if (buffer_size > 0) {
    for (int option : {SO_RCVBUF, SO_SNDBUF}) {
      if (setsockopt(handle, SOL_SOCKET, option, &buffer_size, sizeof buffer_size) < 0) {
        fprintf(stderr, "910926: Local Modification (socket %s).\nerror -%s\n",
                option == SO_RCVBUF ? "RCV" : "SND", strerror(errno));
        unwatch(handle);
        close(handle);
        return false;
      }
    }
    // Recorded so that comm_grow_rcvbuf only ever raises the size.
    ep->rcvbuf_size = buffer_size;
  }
  if (ep->kind == EP_TCP) {
    const int on = 1;
    // Lets a listener bind its port again while older connections on it linger in TIME_WAIT.
    if (retry([&] { return setsockopt(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on); }) < 0) {
      comm_error("get_handle", 50, nullptr);
      unwatch(handle);
      close(handle);
      return false;
    }
  }
  ep->socket = handle;
  ep->empty_reads = 0;
  return true;
}

// Resolves the host in this order: empty gives any address, "localhost" gives loopback, then a
// dotted address, and only then up to three name lookups, taking the first IPv4 result.
bool get_addr(sockaddr_in* address, const char* host, const char* service) {
  memset(address, 0, sizeof *address);
  address->sin_family = AF_INET;
  if (!host || !*host) {
    address->sin_addr.s_addr = htonl(INADDR_ANY);
  } else if (strcmp(host, "localhost") == 0) {
    address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  } else if (inet_pton(AF_INET, host, &address->sin_addr) != 1) {
    bool found = false;
    for (int attempt = 0; attempt < 3 && !found; ++attempt) {
      addrinfo hints{};
      hints.ai_family = AF_INET;
      addrinfo* list = nullptr;
      if (getaddrinfo(host, nullptr, &hints, &list) == 0 && list) {
        address->sin_addr = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr;
        found = true;
      }
      if (list) freeaddrinfo(list);
    }
    if (!found) {
      comm_error("get_addr", 13, host);
      return false;
    }
  }
  int port = 0;
  // "UDP_5000" gives port 5000; any other name is looked up as a tcp service first and only then
  // read as "TCP_" followed by digits.
  if (is_udp_service(service)) {
    port = port_number(service + 4);
  } else if (service) {
    if (servent* entry = getservbyname(service, "tcp")) {
      port = ntohs(static_cast<uint16_t>(entry->s_port));
    } else if (strlen(service) >= 5 && strncmp(service, "TCP_", 4) == 0) {
      port = port_number(service + 4);
    }
  }
  // An unknown name, a bad number and port 0 all end here.
  if (port <= 0) {
    char detail[300];
    // The detail reads as the service, a backslash and "tcp"; the service is cut to 250 characters
    // so the text fits.
    snprintf(detail, sizeof detail, "%.250s%c%s", service ? service : "", '\\', "tcp");
    comm_error("get_addr", 14, detail);
    return false;
  }
  address->sin_port = htons(static_cast<uint16_t>(port));
  return true;
}

bool comm_set_blocking(Net_Endpoint* ep, bool blocking) {
  const int flags = fcntl(ep->socket, F_GETFL, 0);
  if (flags < 0) {
    comm_error("comm_set_blocking", 11, nullptr);
    return false;
  }
  const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  if (fcntl(ep->socket, F_SETFL, wanted) < 0) {
    comm_error("comm_set_blocking", 11, nullptr);
    return false;
  }
  return true;
}

// Needs ep->kind set beforehand; the socket stays blocking while binding and is non-blocking on
// success.
bool comm_init_recv(Net_Endpoint* ep, const char* host, const char* service, int backlog) {
  if (!get_handle(ep)) return false;
  sockaddr_in address;
  if (!comm_set_blocking(ep, true) || !get_addr(&address, host, service)) {
    comm_close(ep);
    return false;
  }
  // A TCP listener asked for no host or for "localhost" accepts on every interface.
  if (ep->kind == EP_TCP && (!host || strcmp(host, "localhost") == 0)) {
    address.sin_addr.s_addr = htonl(INADDR_ANY);
  }
  if (retry([&] { return bind(ep->socket, reinterpret_cast<sockaddr*>(&address), sizeof address); }) < 0) {
    const int error = errno;
    comm_close(ep);
    // A refused bind is closed without a report; other failures are reported with the service
    // name.
    if (error != ECONNREFUSED) comm_error("comm_init_recv", 40, service);
    return false;
  }
  if (ep->kind == EP_TCP && listen(ep->socket, backlog) < 0) comm_error("comm_init_recv", 41, service);
  // Leaves the socket non-blocking, as comm_select, comm_accept and comm_recv use it.
  if (!comm_set_blocking(ep, false)) {
    comm_close(ep);
    return false;
  }
  return true;
}

// Returns the bound port, or 0 when no socket could be made or bound.
int comm_bind_local(Net_Endpoint* ep, int port) {
  if (!get_handle(ep)) return 0;
  // A negative port only makes the socket: it stays unbound, blocking mode is not touched, and 1
  // reports success.
  if (port < 0) return 1;
  comm_set_blocking(ep, true);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  int bound = port;
  if (port > 0) {
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (bind(ep->socket, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0) {
      const int error = errno;
      comm_close(ep);
      if (error != ECONNREFUSED) comm_error("comm_bind_local", 40, nullptr);
      return 0;
    }
  } else {
    // Up to 201 ports are tried; for example, with next_port 8000 and 8000 taken, the socket gets
    // 8001 and next_port becomes 8002.
    bool done = false;
    for (int tries = 0; tries <= 200 && !done; ++tries) {
      if (next_port > 65535) next_port = 8000;
      bound = next_port++;
      address.sin_port = htons(static_cast<uint16_t>(bound));
      if (bind(ep->socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        done = true;
      } else if (errno != EADDRINUSE && errno != EACCES) {
        break;
      }
    }
    if (!done) {
      comm_close(ep);
      comm_error("comm_bind_local", 40, " comm_init_recv");
      return 0;
    }
  }
  comm_set_blocking(ep, false);
  return bound;
}

// Uses the socket get_handle already put in ep; an address that cannot be resolved closes ep.
bool comm_init_send(Net_Endpoint* ep, const char* host, const char* service) {
  netl_trace(5, "connect : %s %s\n", host ? host : "", service ? service : "");
  sockaddr_in address;
  if (!get_addr(&address, host, service)) {
    comm_close(ep);
    return false;
  }
  // Never blocks: a TCP connection completes in later polls.
  comm_set_blocking(ep, false);
  // Stored before connecting, so ep->peer holds the target even while the connection is still
  // under way.
  ep->peer = address.sin_addr;
  const int result = retry([&] {
    return connect(ep->socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  });
  if (result == 0) {
    ep->connecting = false;
    return true;
  }
  // A TCP connect on a non-blocking socket reports it has started; comm_connect_done finishes it.
  if (errno == EINPROGRESS || errno == EAGAIN) {
    ep->connecting = true;
    return true;
  }
  // A refused connection returns false without a report.
  if (errno != ECONNREFUSED) comm_error("comm_init_send", 42, service);
  return false;
}

// A failed connection stays marked as connecting, so later calls keep polling and keep returning
// -1.
int comm_connect_done(Net_Endpoint* ep) {
  if (!ep->connecting) return 1;
  pollfd p{ep->socket, POLLOUT, 0};
  const int n = retry([&] { return poll(&p, 1, 0); });
  if (n < 0) return -1;
  if (n == 0) return 0;
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR gives the outcome of the non-blocking connect once the socket is writable.
  if (getsockopt(ep->socket, SOL_SOCKET, SO_ERROR, &error, &length) < 0 || error != 0) return -1;
  ep->connecting = false;
  return 1;
}

// Accepts only after comm_select has marked the listener ready; the new socket is non-blocking and
// is watched for the next select.
bool comm_accept(Net_Endpoint* listener, int* handle, in_addr* from) {
  if (listener->socket < 0 || !comm_is_ready(listener->socket)) return false;
  sockaddr_in address{};
  socklen_t length = sizeof address;
  const int h = retry([&] {
    return accept4(listener->socket, reinterpret_cast<sockaddr*>(&address), &length,
                   SOCK_NONBLOCK | SOCK_CLOEXEC);
  });
  // A failure that lasts (no descriptors left) would otherwise be reported
  // on every pass: each kind is reported once until an accept succeeds.
  static int reported_errno = 0;
  if (h < 0) {
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != reported_errno) {
      reported_errno = errno;
      comm_error("comm_accept", 15, nullptr);
    }
    // Drops the listener from the ready list, so a failed accept is not retried until the next
    // select marks it again.
    ready.erase(std::remove(ready.begin(), ready.end(), listener->socket), ready.end());
    return false;
  }
  reported_errno = 0;
  *handle = h;
  if (from) *from = address.sin_addr;
  watch(h);
  return true;
}

// Returns the bytes the stack took, which may be fewer than length; 0 for nothing to send or a
// full socket; -2 when the peer is gone; -1 for other errors.
int comm_send(Net_Endpoint* ep, const uint8_t* bytes, int length) {
  if (length <= 0 || ep->socket < 0) return 0;
  // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE signal.
  const ssize_t n = retry([&] { return send(ep->socket, bytes, static_cast<size_t>(length), MSG_NOSIGNAL); });
  if (n >= 0) {
    trace_bytes(__LINE__, ep, bytes, static_cast<int>(n));
    return static_cast<int>(n);
  }
  if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
  const int error = errno;
  comm_error("comm_send", 16, nullptr);
  if (error == ECONNREFUSED || error == EPIPE || error == ECONNRESET || error == ENOTCONN) return -2;
  return -1;
}

// Returns the byte count, 0 when nothing was read, -2 when the peer is taken as gone, or 68 for a
// datagram longer than length.
int comm_recv(Net_Endpoint* ep, uint8_t* buffer, int length, int flags) {
  if (ep->socket < 0 || !comm_is_ready(ep->socket)) return 0;
  // Returns 1 without reading and leaves the socket in the ready list.
  if (!buffer || length <= 0) return 1;
  // Taken out of the ready list before reading, so a second call without a new select returns 0.
  ready.erase(std::remove(ready.begin(), ready.end(), ep->socket), ready.end());
  const ssize_t n = retry([&] {
    // For UDP, MSG_TRUNC makes recv return the full datagram length even though only length bytes
    // are copied.
    return recv(ep->socket, buffer, static_cast<size_t>(length),
                flags | (ep->kind == EP_UDP ? MSG_TRUNC : 0));
  });
  if (n < 0) {
    if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == ECONNRESET ||
        errno == ECONNREFUSED) {
      // A reset peer is gone: count it as an empty read.
      if (errno == ECONNRESET && ep->kind == EP_TCP && ++ep->empty_reads > 3) {
        ep->empty_reads = 0;
        return -2;
      }
      return 0;
    }
    comm_error("comm_recv", 17, nullptr);
    return 0;
  }
  // The first length bytes of the datagram are kept in buffer; the rest of it is lost.
  if (ep->kind == EP_UDP && n > length) {
    trace_bytes(__LINE__, ep, buffer, length);
    return 68;
  }
  if (n > 0) {
    trace_bytes(__LINE__, ep, buffer, static_cast<int>(n));
    ep->empty_reads = 0;
    return static_cast<int>(n);
  }
  if (ep->kind == EP_UDP) return 0;  // an empty datagram
  // A TCP read of 0 bytes means end of stream; the first three return 0, and the fourth in a row
  // returns -2 and resets the count.
  if (++ep->empty_reads > 3) {
    ep->empty_reads = 0;
    return -2;
  }
  return 0;
}

// Puts the socket back in the ready list so comm_recv reads without waiting for a select; the
// socket is non-blocking, so an empty one gives 0.
int comm_recv_rest(Net_Endpoint* ep, uint8_t* buffer, int length, int flags) {
  if (ep->socket >= 0 && !comm_is_ready(ep->socket)) ready.push_back(ep->socket);
  return comm_recv(ep, buffer, length, flags);
}

// Calling it on an end point with no socket only resets the fields.
void comm_close(Net_Endpoint* ep) {
  if (ep->socket >= 0) {
    unwatch(ep->socket);
    if (retry([&] { return close(ep->socket); }) < 0) comm_error("comm_close", 10, nullptr);
  }
  ep->socket = -1;
  ep->state = EP_NONE;
  ep->empty_reads = 0;
  ep->connecting = false;
}

// Returns poll's result: 1 writable, 0 after one second without room, negative on error or with no
// socket.
int comm_wait_writable(Net_Endpoint* ep) {
  if (ep->socket < 0) return -1;
  pollfd p{ep->socket, POLLOUT, 0};
  // Bounded: a peer that stops reading never freezes the run.
  return retry([&] { return poll(&p, 1, 1000); });
}

// With wait false it returns at once; with wait true it blocks until some watched socket has
// input, a hangup or an error.
bool comm_select(bool wait) {
  ready.clear();
  if (watched.empty()) return false;
  // Kept between calls: a pass that flushes a full socket polls again and
  // again, and need not allocate each time.
  static std::vector<pollfd> fds;
  fds.clear();
  for (int h : watched) fds.push_back(pollfd{h, POLLIN, 0});
  const int n = retry([&] { return poll(fds.data(), fds.size(), wait ? -1 : 0); });
  if (n < 0) {
    comm_error("comm_select", 19, nullptr);
    return false;
  }
  for (const pollfd& p : fds) {
    // Hangups and errors count as ready, so the next read sees the closed or failed socket.
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) ready.push_back(p.fd);
  }
  return !ready.empty();
}

// Uses a zero timeout and adds the socket to the ready list only when poll reports it.
bool comm_poll_one(Net_Endpoint* ep) {
  if (ep->socket < 0) return false;
  pollfd p{ep->socket, POLLIN, 0};
  if (retry([&] { return poll(&p, 1, 0); }) <= 0 || !(p.revents & (POLLIN | POLLHUP | POLLERR))) return false;
  if (!comm_is_ready(ep->socket)) ready.push_back(ep->socket);
  return true;
}

// Only grows the buffer: sizes at or below the recorded one, and failed setsockopt calls, leave
// rcvbuf_size unchanged.
void comm_grow_rcvbuf(Net_Endpoint* ep, int size) {
  if (ep->socket < 0 || size <= ep->rcvbuf_size) return;
  if (setsockopt(ep->socket, SOL_SOCKET, SO_RCVBUF, &size, sizeof size) == 0) ep->rcvbuf_size = size;
}

// Keeps at most the first 10 descriptors and drops negative ones; they are watched at the next
// get_handle.
void comm_set_extra_fds(int count, const int* descriptors) {
  extra_fds.clear();
  for (int i = 0; i < std::min(count, 10); ++i) {
    if (descriptors && descriptors[i] >= 0) extra_fds.push_back(descriptors[i]);
  }
}

// Zero or a negative size restores the default buffers for sockets made afterwards.
void comm_set_bufsize(int size) { buffer_size = size > 0 ? size : 0; }
