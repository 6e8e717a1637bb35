// FAST channel updates sent through the communication library over TCP on
// loopback, against a raw socket sending the same framed messages, both to
// one reader process that drains them.
#include <benchmark/benchmark.h>

#include <sys/wait.h>

#include <chrono>
#include <vector>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "channels/comm/chan_msg.h"
#include "channels/comm/comm_chan.h"
#include "channels/comm/comm_error.h"
#include "channels/comm/comm_peer_test_support.h"
#include "channels/comm/env_watch.h"
#include "channels/comm/ncom.h"
#include "channels/comm/net_layer.h"

namespace {

using namespace peer_test;

constexpr int block_length = 64;

struct bench_setup {
  std::string dir;
  pid_t reader = -1;
  Comm_Chan* channel = nullptr;
  int raw = -1;  // our raw stream to the reader

  bench_setup() {
    char pattern[] = "/tmp/comm_bench_XXXXXX";
    dir = mkdtemp(pattern);
    const int alpha_port = free_port(), raw_port = free_port();
    FILE* f = fopen((dir + "/net").c_str(), "w");
    fprintf(f, "alpha 1 127.0.0.1 TCP_%d\npeer 2 127.0.0.1 TCP_%d\nfeeder 3 127.0.0.1 TCP_%d\n", alpha_port,
            free_port(), free_port());
    fclose(f);
    f = fopen((dir + "/Data.CHA").c_str(), "w");
    fprintf(f, "SCOPE SESSION\nCONSUMERS peer\nPRODUCER alpha\nTYPE FAST\nv %d F\n", block_length / 4);
    fclose(f);
    setenv("KIVO_PROTO", "TCP", 1);
    ncom_init(dir.c_str(), "net", "alpha");
    ncom_set_options(false, 7);
    ncom_connect_all();
    reader = fork();
    if (reader == 0) {
      // The reader: a peer written from the wire format that reads and
      // drops everything, on the library's stream and on a raw one.
      raw_listener listener(raw_port);
      raw_peer p;
      if (!p.connect_tcp(alpha_port)) _exit(1);
      p.send_tcp(frame(61, 1, 2, 1, connect_body("peer", "127.0.0.1", p.udp_port)));
      int other = -1;
      until([&] { return (other = listener.accept_one()) >= 0; }, 30);
      uint8_t buffer[65536];
      // Each stream is read until its end or an error; a closed stream is
      // left out of the poll, so a stream reset by the writer cannot keep
      // the reader spinning.
      pollfd fds[2] = {{p.tcp, POLLIN, 0}, {other, POLLIN, 0}};
      while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (poll(fds, 2, 1000) < 0 && errno != EINTR) break;
        for (pollfd& pf : fds) {
          if (pf.fd < 0) continue;
          const ssize_t n = recv(pf.fd, buffer, sizeof buffer, MSG_DONTWAIT);
          if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) pf.fd = -1;
        }
      }
      _exit(0);
    }
    until([&] {
      ncom_poll();
      return netl_peer_connected(2) != 0;
    }, 30);
    raw = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(raw_port));
    until([&] { return connect(raw, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0; }, 30);
    channel = chan_create_from_file(dir.c_str(), "Data", nullptr);
    chan_tbl_register(nullptr, channel, 0);
    this->alpha_port = alpha_port;
  }
  int alpha_port = 0;
  ~bench_setup() {
    close(raw);
    ncom_close();
    chan_tbl_destroy(nullptr);
    if (reader > 0) waitpid(reader, nullptr, 0);
    std::string command = "rm -rf " + dir;
    if (system(command.c_str()) != 0) {
    }
  }
};

bench_setup& setup() {
  static bench_setup s;
  return s;
}

// One FAST update through the library: write, send, advance.
__attribute__((noinline)) void library_update(bench_setup& s, float* values) {
  values[0] += 1.0f;
  chan_putbuf(s.channel, values, block_length, CHAN_PUT_COMPLETE);
  int result = chan_send_all(s.channel);
  // A full socket buffer leaves the message partly sent: the polls go on
  // with it, as the run's passes do.
  while (result == 1 || result == 0) {
    ncom_flush();
    result = netl_send_to(2, 0);
  }
  chan_advance(s.channel);
  benchmark::DoNotOptimize(result);
}

// The same message written by hand: header, id, length and the values high
// byte first, filled up to the stream's minimum, in one buffer made once.
struct raw_sender {
  std::vector<uint8_t> bytes = frame(1, 1, 1, 2, std::vector<uint8_t>(4 + block_length, 0));
  raw_sender() { bytes[8 + 3] = block_length; }
  __attribute__((noinline)) void update(bench_setup& s, float* values) {
    values[0] += 1.0f;
    uint8_t* data = bytes.data() + 8 + 4;
    for (int i = 0; i < block_length / 4; ++i) {
      uint32_t v;
      memcpy(&v, &values[i], 4);
      v = htonl(v);
      memcpy(data + 4 * i, &v, 4);
    }
    size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = send(s.raw, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      if (n > 0) done += static_cast<size_t>(n);
      if (n < 0) break;
    }
  }
};

void BM_FastUpdateThroughLibrary(benchmark::State& state) {
  bench_setup& s = setup();
  float values[block_length / 4] = {};
  for (auto _ : state) library_update(s, values);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FastUpdateThroughLibrary);

void BM_SameFramesThroughRawSocket(benchmark::State& state) {
  bench_setup& s = setup();
  float values[block_length / 4] = {};
  raw_sender raw;
  for (auto _ : state) raw.update(s, values);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SameFramesThroughRawSocket);

// The raw sender doing the one thing more that every outgoing message of
// the library must: reading the byte-order variable. What this costs is
// the least the library can cost over a raw socket.
struct raw_sender_reading_swap : raw_sender {
  env_watch swap{"KIVO_COMM_SWAP"};
  __attribute__((noinline)) void update(bench_setup& s, float* values) {
    benchmark::DoNotOptimize(swap.value());
    raw_sender::update(s, values);
  }
};

// The senders in short alternating blocks of one run, so that the other
// work on the machine weighs on them alike; each ratio is updates a second
// of one sender over the raw socket's, on wall-clock time.
void BM_LibraryAgainstRawSocket(benchmark::State& state) {
  bench_setup& s = setup();
  float values[block_length / 4] = {};
  raw_sender raw;
  raw_sender_reading_swap reading;
  constexpr int block = 5000;
  double library_seconds = 0, raw_seconds = 0, reading_seconds = 0;
  auto timed = [](auto&& send) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < block; ++i) send();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (auto _ : state) {
    library_seconds += timed([&] { library_update(s, values); });
    raw_seconds += timed([&] { raw.update(s, values); });
    reading_seconds += timed([&] { reading.update(s, values); });
  }
  const double updates = static_cast<double>(state.iterations()) * block;
  state.counters["library_per_s"] = updates / library_seconds;
  state.counters["raw_per_s"] = updates / raw_seconds;
  state.counters["ratio"] = raw_seconds / library_seconds;
  state.counters["raw_reading_swap_ratio"] = raw_seconds / reading_seconds;
}
BENCHMARK(BM_LibraryAgainstRawSocket)->Iterations(100);

// ---- intake: messages from a peer taken by the library's passes --------------

// A peer of this process sending to the library: nickname 3, "feeder".
struct feeder {
  raw_peer p;
  explicit feeder(bench_setup& s) {
    p.connect_tcp(s.alpha_port);
    p.send_tcp(frame(61, 1, 3, 1, connect_body("feeder", "127.0.0.1", p.udp_port)));
    until([&] {
      ncom_poll();
      return netl_peer_connected(3) != 0;
    }, 30);
  }
};

int taken = 0;
int take(int, const uint8_t*, uint8_t*, int) { return ++taken; }

// 1,000 messages of `size` bytes on the wire, sent as the socket takes them
// and taken by passes as the run makes them: up to 50 polls, ending at the
// first that reads nothing, then the rest of an iteration (1 ms here). The
// seconds it takes; the passes in passes_out.
double intake_seconds(int size, int* passes_out = nullptr) {
  static bench_setup& s = setup();
  static feeder f(s);
  constexpr int messages = 1000;
  std::vector<uint8_t> bytes;
  for (int i = 0; i < messages; ++i) {
    // Flagged little-endian: taken as they are.
    const std::vector<uint8_t> one = frame(4, 0x81, 3, 1, std::vector<uint8_t>(static_cast<size_t>(size - 8), 1));
    bytes.insert(bytes.end(), one.begin(), one.end());
  }
  const cmsg_recv_fn saved = cmsg_set_recv_handler(4, take);
  taken = 0;
  size_t sent = 0;
  int passes = 0;
  const auto start = std::chrono::steady_clock::now();
  while (taken < messages && passes < 100000) {
    if (sent < bytes.size()) {
      const ssize_t n = send(f.p.tcp, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) sent += static_cast<size_t>(n);
    }
    for (int i = 0; i < 50 && ncom_poll(); ++i) {
    }
    ++passes;
    usleep(1000);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  cmsg_set_recv_handler(4, saved);
  if (passes_out) *passes_out = passes;
  return seconds;
}

void BM_IntakeOf1000Messages(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  int passes = 0;
  for (auto _ : state) benchmark::DoNotOptimize(intake_seconds(size, &passes));
  state.counters["passes"] = passes;
}
BENCHMARK(BM_IntakeOf1000Messages)->Arg(68)->Arg(96)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

// Longer messages against the shortest, in alternating runs: each ratio is
// the time 1,000 messages of that length take over the time of 1,000 of 68
// bytes.
void BM_IntakeLongAgainstShort(benchmark::State& state) {
  double short_seconds = 0, medium_seconds = 0, long_seconds = 0;
  for (auto _ : state) {
    short_seconds += intake_seconds(68);
    medium_seconds += intake_seconds(96);
    long_seconds += intake_seconds(1000);
  }
  state.counters["ratio_96"] = medium_seconds / short_seconds;
  state.counters["ratio_1000"] = long_seconds / short_seconds;
}
BENCHMARK(BM_IntakeLongAgainstShort)->Iterations(5)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
