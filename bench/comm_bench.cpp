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
    fprintf(f, "alpha 1 127.0.0.1 TCP_%d\npeer 2 127.0.0.1 TCP_%d\n", alpha_port, free_port());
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
  }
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

}  // namespace
