#include "platform/dde/dde.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/os/byte_order.h"
#include "platform/os/repeat_reports.h"

namespace {

enum frame_kind : uint8_t {
  kConnect = 1,
  kRequest = 2,
  kPoke = 3,
  kAdvStart = 4,
  kAdvStop = 5,
  kAdvData = 6,
  kDisconnect = 7,
  kAnswer = 8,
};

constexpr size_t kMaxBody = 1 + 4 + 3 * 4 + 2 * DDE_MAX_NAME + DDE_MAX_DATA;
constexpr int kConnectTimeoutMs = 1000;
// A queue emptied keeps this much room for the next answers and gives back
// what a burst made it take beyond.
constexpr size_t kKeptQueueRoom = 64 * 1024;
constexpr int64_t kRepeatPeriodMs = 1000;

thread_local int32_t last_error = DDE_OK;

bool fail(int32_t code) {
  last_error = code;
  return false;
}

// Keyed by the whole line; lines are made of the layer's own reasons and
// service names, and quiet ones are forgotten, so there are few.
os_repeat_reports<std::string> said(kRepeatPeriodMs);

int64_t now_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void say(const std::string& text) {
  if (kx_dde_reports) kx_dde_reports->report(text.c_str());
}

// Another program can make the same line again and again: it is said once,
// and its repeats within the next second are counted, not said.
void report(const char* what, const std::string& detail) {
  const std::string text = what + detail;
  if (said.first(text, now_ms())) say(text + "\n");
}

// Says how often each line came again, once its second has passed (every
// line when all).
void report_repeats(bool all) {
  said.due(now_ms(), all, [](const std::string& text, long count) {
    say(text + " (" + std::to_string(count) + " more times)\n");
  });
}

struct frame {
  uint8_t kind = 0;
  uint32_t id = 0;
  std::string fields[3];
  int count = 0;
};

struct answer {
  bool status = false;
  std::vector<uint8_t> data;
};

}  // namespace

struct dde_conv {
  dde_instance* instance = nullptr;
  int fd = -1;
  bool server_side = false;
  bool accepted = false;  // server side: the topic was taken
  bool dead = false;
  bool owes_disconnect = false;  // ended; its callback hears it at the next serve
  bool serving = false;          // its frames are being served
  std::string topic;
  std::vector<uint8_t> in;
  std::vector<uint8_t> out;  // frames queued; out_head bytes of them sent
  size_t out_head = 0;
  std::set<std::string> advised;  // server side: items with an advise loop
  std::map<uint32_t, answer> answers;  // client side: answers not yet taken
  uint32_t next_id = 1;
};

struct dde_instance {
  dde_callback callback = nullptr;
  int listen_fd = -1;
  std::string service, path;
  std::vector<dde_conv*> conversations;
  bool refusing = false;  // the refusal was reported since the service was last below its cap
};

namespace {

std::vector<dde_instance*>& instances() {
  static std::vector<dde_instance*> list;
  return list;
}

// Conversations are freed only outside every serve, so that a callback may
// end a conversation that an outer loop still walks.
int serving_depth = 0;

bool same_user(int fd) {
  ucred cred{};
  socklen_t n = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &n) == 0 && cred.uid == getuid();
}

void set_nonblocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

void append_frame(std::vector<uint8_t>& out, uint8_t kind, uint32_t id,
                  std::initializer_list<std::string_view> fields) {
  size_t body = 1 + 4;
  for (std::string_view f : fields) body += 4 + f.size();
  append_be32(out, static_cast<uint32_t>(body));
  out.push_back(kind);
  append_be32(out, id);
  for (std::string_view f : fields) {
    append_be32(out, static_cast<uint32_t>(f.size()));
    out.insert(out.end(), f.begin(), f.end());
  }
}

size_t unsent(const dde_conv* c) { return c->out.size() - c->out_head; }

// Writes what the socket takes without waiting; false when the other
// program is gone.
bool flush(dde_conv* c) {
  while (unsent(c) > 0) {
    const ssize_t n = send(c->fd, c->out.data() + c->out_head, unsent(c), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) {
      c->out_head += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      break;
    } else {
      return false;
    }
  }
  if (unsent(c) == 0) {
    c->out.clear();
    c->out_head = 0;
    if (c->out.capacity() > kKeptQueueRoom) std::vector<uint8_t>().swap(c->out);
  } else if (c->out_head >= c->out.size() / 2) {
    c->out.erase(c->out.begin(), c->out.begin() + static_cast<std::ptrdiff_t>(c->out_head));
    c->out_head = 0;
  }
  return true;
}

void end_conversation(dde_conv* c, bool tell_peer) {
  if (c->dead) return;
  if (tell_peer) append_frame(c->out, kDisconnect, 0, {});
  // Whatever the socket takes at once; the rest is lost with the
  // conversation.
  if (c->fd >= 0) flush(c);
  c->dead = true;
  if (c->fd >= 0) close(c->fd);
  c->fd = -1;
  std::vector<uint8_t>().swap(c->out);
  c->out_head = 0;
}

// Ends the conversation; a callback that knew of it hears DISCONNECT at the
// next serve, so that nothing ends under a caller that walks its records.
void end_owing(dde_conv* c, bool tell_peer) {
  if (c->dead) return;
  const bool was_accepted = !c->server_side || c->accepted;
  end_conversation(c, tell_peer);
  c->owes_disconnect = was_accepted;
}

void peer_gone(dde_conv* c) { end_owing(c, false); }

void write_out(dde_conv* c) {
  if (!c->dead && c->fd >= 0 && !flush(c)) peer_gone(c);
}

// Queues a frame. A program that leaves more than DDE_MAX_QUEUED unread
// is dropped rather than waited for, so that no one program holds up the
// others or grows the queue without end.
bool send_frame(dde_conv* c, uint8_t kind, uint32_t id, std::initializer_list<std::string_view> fields) {
  if (!c || c->dead || c->fd < 0) return false;
  append_frame(c->out, kind, id, fields);
  if (unsent(c) <= DDE_MAX_QUEUED) return true;
  write_out(c);
  if (c->dead) return false;
  if (unsent(c) <= DDE_MAX_QUEUED) return true;
  report("DDE: conversation ended: ", "the other program does not read what it is sent");
  end_owing(c, false);
  return false;
}

void free_dead_server_sides() {
  if (serving_depth > 0) return;
  for (dde_instance* inst : instances()) {
    auto& list = inst->conversations;
    for (auto it = list.begin(); it != list.end();) {
      if ((*it)->dead && (*it)->server_side && !(*it)->owes_disconnect) {
        delete *it;
        it = list.erase(it);
      } else {
        ++it;
      }
    }
  }
}

// The next whole frame of the buffer from at on, at moved past it; false
// when none is complete yet. broken: the buffer holds what no frame can be.
bool take_frame(const std::vector<uint8_t>& in, size_t& at, frame& f, bool& broken) {
  broken = false;
  if (in.size() - at < 4) return false;
  const uint32_t length = get_be32(in.data() + at);
  if (length < 5 || length > kMaxBody) {
    broken = true;
    return false;
  }
  if (in.size() - at < 4 + size_t{length}) return false;
  const uint8_t* p = in.data() + at + 4;
  const uint8_t* end = p + length;
  f = frame{};
  f.kind = *p++;
  f.id = get_be32(p);
  p += 4;
  while (p < end) {
    if (f.count == 3 || end - p < 4) {
      broken = true;
      return false;
    }
    const uint32_t n = get_be32(p);
    p += 4;
    if (n > static_cast<size_t>(end - p)) {
      broken = true;
      return false;
    }
    f.fields[f.count++].assign(reinterpret_cast<const char*>(p), n);
    p += n;
  }
  at += 4 + size_t{length};
  return true;
}

// A topic or an item: bounded, and no zero byte inside, so that the
// callback's C text is the whole of it.
bool fits_name(const std::string& s) { return s.size() <= DDE_MAX_NAME && s.find('\0') == std::string::npos; }

intptr_t call(dde_conv* c, int32_t type, const std::string& item, const std::string& data, dde_reply* reply) {
  dde_instance* inst = c->instance;
  if (!inst || !inst->callback) return 0;
  return inst->callback(type, DDE_CF_TEXT, c, c->topic.c_str(), item.c_str(),
                        reinterpret_cast<const uint8_t*>(data.data()), data.size(), reply);
}

void answer_frame(dde_conv* c, uint32_t id, bool status, const std::vector<uint8_t>* data = nullptr) {
  const char s = status ? 1 : 0;
  if (data) {
    send_frame(c, kAnswer, id,
               {std::string_view(&s, 1), std::string_view(reinterpret_cast<const char*>(data->data()), data->size())});
  } else {
    send_frame(c, kAnswer, id, {std::string_view(&s, 1)});
  }
}

void broken_peer(dde_conv* c, const char* what) {
  report("DDE: conversation ended: ", what);
  end_owing(c, true);
}

// Sends the item's values to a conversation that advises it.
void post_to(dde_conv* c, const std::string& item) {
  dde_reply reply;
  if (call(c, DDE_XTYP_ADVREQ, item, "", &reply) && reply.given) {
    send_frame(c, kAdvData, 0,
               {item, std::string_view(reinterpret_cast<const char*>(reply.bytes.data()), reply.bytes.size())});
  }
}

void serve_frame(dde_conv* c, const frame& f) {
  const bool has_item = f.count >= 1 && fits_name(f.fields[0]);
  if (!c->server_side) {
    if (f.kind == kAnswer && f.count >= 1 && f.fields[0].size() == 1) {
      answer& a = c->answers[f.id];
      a.status = f.fields[0][0] == 1;
      if (f.count >= 2) a.data.assign(f.fields[1].begin(), f.fields[1].end());
    } else if (f.kind == kAdvData && has_item && f.count == 2) {
      call(c, DDE_XTYP_ADVDATA, f.fields[0], f.fields[1], nullptr);
    } else if (f.kind == kDisconnect) {
      peer_gone(c);
    } else {
      broken_peer(c, "unexpected frame from a service");
    }
    return;
  }
  if (!c->accepted) {
    if (f.kind != kConnect || f.count != 1 || !fits_name(f.fields[0])) {
      broken_peer(c, "no topic");
      return;
    }
    c->topic = f.fields[0];
    c->accepted = call(c, DDE_XTYP_CONNECT, "", "", nullptr) != 0;
    answer_frame(c, f.id, c->accepted);
    if (!c->accepted) end_conversation(c, false);
    return;
  }
  switch (f.kind) {
    case kRequest: {
      if (!has_item || f.count != 1) break;
      dde_reply reply;
      const bool ok = call(c, DDE_XTYP_REQUEST, f.fields[0], "", &reply) != 0 && reply.given;
      answer_frame(c, f.id, ok, ok ? &reply.bytes : nullptr);
      return;
    }
    case kPoke: {
      if (!has_item || f.count != 2) break;
      const bool ok = call(c, DDE_XTYP_POKE, f.fields[0], f.fields[1], nullptr) == DDE_FACK;
      if (f.id != 0) answer_frame(c, f.id, ok);
      return;
    }
    case kAdvStart: {
      if (!has_item || f.count != 1) break;
      // A loop started again is the same loop: one record, one post per
      // change.
      bool ok = c->advised.count(f.fields[0]) != 0;
      if (!ok && c->advised.size() < DDE_MAX_ADVISE_LOOPS) {
        ok = call(c, DDE_XTYP_ADVSTART, f.fields[0], "", nullptr) != 0;
        if (ok) c->advised.insert(f.fields[0]);
      }
      answer_frame(c, f.id, ok);
      return;
    }
    case kAdvStop: {
      if (!has_item || f.count != 1) break;
      if (c->advised.erase(f.fields[0])) call(c, DDE_XTYP_ADVSTOP, f.fields[0], "", nullptr);
      answer_frame(c, f.id, true);
      return;
    }
    case kDisconnect:
      peer_gone(c);
      return;
    default:
      break;
  }
  broken_peer(c, "broken transaction");
}

// Serves each whole frame that has arrived; true when what is left can
// still become one.
bool serve_frames(dde_conv* c) {
  frame f;
  bool broken = false;
  size_t at = 0;
  while (!c->dead && take_frame(c->in, at, f, broken)) serve_frame(c, f);
  if (!c->dead) c->in.erase(c->in.begin(), c->in.begin() + static_cast<std::ptrdiff_t>(at));
  return !broken;
}

// Reads what has arrived and serves each whole frame, in order: a
// conversation is never served again from inside its own serving.
void serve_conversation(dde_conv* c) {
  if (c->dead || c->serving) return;
  c->serving = true;
  uint8_t buffer[16384];
  bool ended = false;
  for (;;) {
    const ssize_t n = recv(c->fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      c->in.insert(c->in.end(), buffer, buffer + n);
      if (c->in.size() > 4 + kMaxBody) break;  // a frame is whole by now, or broken
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    ended = !(n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
    break;
  }
  // Frames that came before the end are still served.
  const bool whole = serve_frames(c);
  if (ended) {
    peer_gone(c);
  } else if (!whole && !c->dead) {
    broken_peer(c, "broken frame");
  }
  c->serving = false;
}

// More conversations would let one client use up the process's
// descriptors, and with them every other peer's.
size_t live_served(const dde_instance* inst) {
  return static_cast<size_t>(std::count_if(inst->conversations.begin(), inst->conversations.end(),
                                           [](const dde_conv* c) { return c->server_side && !c->dead; }));
}

// Tells a client past the cap that it is refused, without waiting on it.
void refuse_over_cap(dde_instance* inst, int fd) {
  std::vector<uint8_t> out;
  append_frame(out, kDisconnect, 0, {});
  (void)!send(fd, out.data(), out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  close(fd);
  if (!inst->refusing) {
    report("DDE: too many conversations, new ones are refused on ", inst->service);
    inst->refusing = true;
  }
}

void accept_new(dde_instance* inst) {
  if (inst->listen_fd < 0) return;
  size_t live = live_served(inst);
  if (live < DDE_MAX_CONVERSATIONS) inst->refusing = false;
  for (;;) {
    const int fd = accept4(inst->listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    if (!same_user(fd)) {
      report("DDE: refused a program of another user on ", inst->service);
      close(fd);
      continue;
    }
    if (live >= DDE_MAX_CONVERSATIONS) {
      refuse_over_cap(inst, fd);
      continue;
    }
    ++live;
    auto* c = new dde_conv;
    c->instance = inst;
    c->fd = fd;
    c->server_side = true;
    inst->conversations.push_back(c);
  }
}

bool is_live(const dde_instance* inst) {
  return std::find(instances().begin(), instances().end(), inst) != instances().end();
}

// Writes the queues of the instance's conversations whose sockets can take
// bytes now, with one poll for all of them.
void write_queued(dde_instance* inst) {
  std::vector<pollfd> ready;
  std::vector<dde_conv*> queued;
  for (dde_conv* c : inst->conversations) {
    if (c->dead || c->fd < 0 || unsent(c) == 0) continue;
    ready.push_back(pollfd{c->fd, POLLOUT, 0});
    queued.push_back(c);
  }
  if (ready.empty() || poll(ready.data(), ready.size(), 0) <= 0) return;
  for (size_t i = 0; i < ready.size(); ++i) {
    if (ready[i].revents != 0) write_out(queued[i]);
  }
}

// The callbacks hear of the conversations that ended since.
void tell_disconnects() {
  const std::vector<dde_instance*> all = instances();
  for (dde_instance* inst : all) {
    // By index: a callback may end a conversation of its own.
    for (size_t i = 0; is_live(inst) && i < inst->conversations.size(); ++i) {
      dde_conv* c = inst->conversations[i];
      if (!c->owes_disconnect) continue;
      c->owes_disconnect = false;
      call(c, DDE_XTYP_DISCONNECT, "", "", nullptr);
    }
  }
}

void serve_all() {
  ++serving_depth;
  // Copies: callbacks may add instances or conversations.
  const std::vector<dde_instance*> all = instances();
  for (dde_instance* inst : all) {
    if (!is_live(inst)) continue;
    accept_new(inst);
    const std::vector<dde_conv*> convs = inst->conversations;
    for (dde_conv* c : convs) serve_conversation(c);
    if (is_live(inst)) write_queued(inst);
  }
  tell_disconnects();
  report_repeats(false);
  --serving_depth;
  free_dead_server_sides();
}

// Waits for the answer to the transaction, serving everything meanwhile.
bool wait_answer(dde_conv* c, uint32_t id, int timeout_ms, answer* out) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    // Served before any wait: the service may be an instance of this
    // process, which answers only when served.
    serve_all();
    auto it = c->answers.find(id);
    if (it != c->answers.end()) {
      if (out) *out = std::move(it->second);
      c->answers.erase(it);
      return true;
    }
    if (c->dead) return fail(DDE_ERR_REFUSED);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail(DDE_ERR_TIMEOUT);
    pollfd p{c->fd, POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 5)));
  }
}

bool valid_service_name(const char* name) {
  if (!name || !*name || strlen(name) > 64 || name[0] == '.') return false;
  for (const char* p = name; *p; ++p) {
    const unsigned char ch = static_cast<unsigned char>(*p);
    if (!(isalnum(ch) || ch == '_' || ch == '-' || ch == '.')) return false;
  }
  return true;
}

bool socket_path(const char* service, sockaddr_un& address, std::string* path) {
  const char* dir = dde_directory();
  if (!dir) return fail(DDE_ERR_DIRECTORY);
  if (!valid_service_name(service)) return fail(DDE_ERR_NAME);
  const std::string p = std::string(dir) + "/" + service;
  if (p.size() >= sizeof address.sun_path) return fail(DDE_ERR_TOO_LONG);
  address = sockaddr_un{};
  address.sun_family = AF_UNIX;
  memcpy(address.sun_path, p.c_str(), p.size() + 1);
  if (path) *path = p;
  return true;
}

void close_service(dde_instance* inst) {
  if (inst->listen_fd < 0) return;
  close(inst->listen_fd);
  inst->listen_fd = -1;
  unlink(inst->path.c_str());
  inst->service.clear();
  inst->path.clear();
}

}  // namespace

const kx_dde_reports_service* kx_dde_reports = nullptr;

int32_t dde_last_error() { return last_error; }

void dde_reply_set(dde_reply* reply, const void* bytes, size_t size) {
  if (!reply) return;
  const auto* b = static_cast<const uint8_t*>(bytes);
  reply->bytes.assign(b, b + (b ? std::min(size, DDE_MAX_DATA) : 0));
  reply->given = true;
}

const char* dde_directory() {
  static std::string dir;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  dir = runtime && *runtime ? std::string(runtime) + "/kivo-dde" : "/tmp/kivo-dde-" + std::to_string(getuid());
  if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return nullptr;
  struct stat s{};
  if (lstat(dir.c_str(), &s) != 0 || !S_ISDIR(s.st_mode) || s.st_uid != getuid() || (s.st_mode & 077) != 0) {
    return nullptr;
  }
  return dir.c_str();
}

dde_instance* dde_initialize(dde_callback callback) {
  auto* inst = new dde_instance;
  inst->callback = callback;
  instances().push_back(inst);
  last_error = DDE_OK;
  return inst;
}

void dde_uninitialize(dde_instance* inst) {
  if (!inst) return;
  for (dde_conv* c : inst->conversations) {
    end_conversation(c, true);
    c->instance = nullptr;
    // A client conversation's owner may still hold it: only server sides
    // are the layer's to free.
    if (c->server_side) delete c;
  }
  close_service(inst);
  auto& list = instances();
  list.erase(std::remove(list.begin(), list.end(), inst), list.end());
  delete inst;
  report_repeats(true);
  // With the last instance the layer starts afresh.
  if (instances().empty()) said.clear();
}

bool dde_name_service(dde_instance* inst, const char* name) {
  if (!inst) return fail(DDE_ERR_NAME);
  sockaddr_un address;
  std::string path;
  if (!socket_path(name, address, &path)) return false;
  // The socket listens under a name no service can have and only then takes
  // the service's name: a client never finds the name with no listener
  // behind it, and another program never takes a live service's socket,
  // caught between its bind and its listen, for a dead one.
  static unsigned serial = 0;
  const std::string temp = path.substr(0, path.rfind('/') + 1) + ".bind-" + std::to_string(getpid()) + "-" +
                           std::to_string(++serial);
  sockaddr_un temp_address{};
  if (temp.size() >= sizeof temp_address.sun_path) return fail(DDE_ERR_TOO_LONG);
  temp_address.sun_family = AF_UNIX;
  memcpy(temp_address.sun_path, temp.c_str(), temp.size() + 1);
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return fail(DDE_ERR_SOCKET);
  unlink(temp.c_str());
  if (bind(fd, reinterpret_cast<sockaddr*>(&temp_address), sizeof temp_address) != 0 || listen(fd, 16) != 0) {
    close(fd);
    unlink(temp.c_str());
    return fail(DDE_ERR_SOCKET);
  }
  // A socket of that name: a live service keeps it, a dead one's is ours.
  struct stat s{};
  if (lstat(path.c_str(), &s) == 0) {
    bool live = false;
    if (S_ISSOCK(s.st_mode)) {
      const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
      live = probe >= 0 && connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
      if (probe >= 0) close(probe);
    }
    if (live || !S_ISSOCK(s.st_mode)) {
      close(fd);
      unlink(temp.c_str());
      return fail(live ? DDE_ERR_IN_USE : DDE_ERR_SOCKET);
    }
  }
  if (rename(temp.c_str(), path.c_str()) != 0) {
    close(fd);
    unlink(temp.c_str());
    return fail(DDE_ERR_SOCKET);
  }
  set_nonblocking(fd);
  close_service(inst);
  inst->listen_fd = fd;
  inst->service = name;
  inst->path = path;
  last_error = DDE_OK;
  return true;
}

dde_conv* dde_connect(dde_instance* inst, const char* service, const char* topic) {
  if (!inst || !topic || strlen(topic) > DDE_MAX_NAME) {
    fail(DDE_ERR_TOO_LONG);
    return nullptr;
  }
  sockaddr_un address;
  if (!socket_path(service, address, nullptr)) return nullptr;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    fail(DDE_ERR_SOCKET);
    return nullptr;
  }
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    fail(DDE_ERR_NO_SERVICE);
    return nullptr;
  }
  if (!same_user(fd)) {
    report("DDE: a service of another user answers as ", service);
    close(fd);
    fail(DDE_ERR_PEER);
    return nullptr;
  }
  set_nonblocking(fd);
  auto* c = new dde_conv;
  c->instance = inst;
  c->fd = fd;
  c->topic = topic;
  inst->conversations.push_back(c);
  const uint32_t id = c->next_id++;
  answer a;
  const bool sent = send_frame(c, kConnect, id, {c->topic});
  if (sent) write_out(c);
  if (!sent || c->dead || !wait_answer(c, id, kConnectTimeoutMs, &a) || !a.status) {
    if (last_error == DDE_OK || a.status == false) last_error = DDE_ERR_REFUSED;
    dde_disconnect(c);
    return nullptr;
  }
  last_error = DDE_OK;
  return c;
}

void dde_disconnect(dde_conv* c) {
  if (!c) return;
  end_conversation(c, true);
  if (c->server_side) return;  // freed by the layer once no serve walks it
  if (dde_instance* inst = c->instance) {
    auto& list = inst->conversations;
    list.erase(std::remove(list.begin(), list.end(), c), list.end());
  }
  delete c;
}

const char* dde_conv_topic(const dde_conv* c) { return c ? c->topic.c_str() : ""; }

bool dde_client_transaction(dde_conv* c, int32_t type, const char* item, const void* data, size_t size,
                            uint32_t timeout_ms, std::vector<uint8_t>* result) {
  if (!c || c->server_side || c->dead) return fail(DDE_ERR_REFUSED);
  if (!item || strlen(item) > DDE_MAX_NAME || size > DDE_MAX_DATA) return fail(DDE_ERR_TOO_LONG);
  uint8_t kind = 0;
  switch (type) {
    case DDE_XTYP_REQUEST: kind = kRequest; break;
    case DDE_XTYP_POKE: kind = kPoke; break;
    case DDE_XTYP_ADVSTART: kind = kAdvStart; break;
    case DDE_XTYP_ADVSTOP: kind = kAdvStop; break;
    default: return fail(DDE_ERR_REFUSED);
  }
  const bool async = timeout_ms == DDE_TIMEOUT_ASYNC;
  const uint32_t id = async ? 0 : c->next_id++;
  const std::string_view bytes(static_cast<const char*>(data), data ? size : 0);
  const bool sent = kind == kPoke ? send_frame(c, kind, id, {item, bytes}) : send_frame(c, kind, id, {item});
  if (sent) write_out(c);
  if (!sent || c->dead) return fail(DDE_ERR_SOCKET);
  if (async) return true;
  answer a;
  const int wait = static_cast<int>(std::min<uint32_t>(timeout_ms, 600000));
  if (!wait_answer(c, id, wait, &a)) return false;
  if (!a.status) return fail(DDE_ERR_REFUSED);
  if (result) *result = std::move(a.data);
  last_error = DDE_OK;
  return true;
}

bool dde_post_advise(dde_instance* inst, const char* topic, const char* item) {
  if (!inst || !topic || !item) return false;
  ++serving_depth;
  const std::vector<dde_conv*> convs = inst->conversations;
  for (dde_conv* c : convs) {
    if (c->server_side && !c->dead && c->topic == topic && c->advised.count(item)) post_to(c, item);
  }
  if (is_live(inst)) write_queued(inst);
  --serving_depth;
  free_dead_server_sides();
  return true;
}

bool dde_post_advise_to(dde_conv* c, const char* item) {
  if (!c || !item || !c->server_side || c->dead || !c->advised.count(item)) return false;
  ++serving_depth;
  post_to(c, item);
  write_out(c);
  --serving_depth;
  free_dead_server_sides();
  return true;
}

void dde_serve(dde_instance* inst) {
  if (!inst) return;
  serve_all();
}
