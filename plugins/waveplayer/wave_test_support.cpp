/*
 * Test support that builds RIFF WAVE files in memory from a format and sample bytes, with options
 * to break them on purpose. It writes them to temporary paths unique to the process, has the
 * ffmpeg program generate reference files in a child process, and reads samples back through
 * wave_load or from raw 16-bit output files.
 */
#include "plugins/waveplayer/wave_test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os/byte_order.h"

namespace {

void put(std::vector<uint8_t>& v, const char* id) { v.insert(v.end(), id, id + 4); }

}  // namespace

wave_format wave_pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
  // For example, 2 channels of 16 bits give 4 bytes a frame, and 44100 Hz then gives 176400 bytes
  // a second.
  uint16_t align = static_cast<uint16_t>(channels * bits / 8);
  return wave_format{WAVE_FORMAT_PCM, channels, rate, rate * align, align, bits, 0};
}

std::vector<uint8_t> wave_bytes(const wave_format& f, const std::vector<uint8_t>& data,
                                const wave_bytes_options& o) {
  // The body is built first, so the RIFF size field can be its exact length.
  std::vector<uint8_t> body;
  put(body, "WAVE");
  body.insert(body.end(), o.before_fmt.begin(), o.before_fmt.end());
  put(body, "fmt ");
  append_le32(body, o.fmt_size);
  std::vector<uint8_t> fmt;
  append_le16(fmt, f.format_tag);
  append_le16(fmt, f.channels);
  append_le32(fmt, f.samples_per_sec);
  append_le32(fmt, f.avg_bytes_per_sec);
  append_le16(fmt, f.block_align);
  append_le16(fmt, f.bits_per_sample);
  // A fmt_size under 16 cuts the format short (14 drops the bits field). A larger size pads it
  // with zeros.
  fmt.resize(o.fmt_size, 0);
  body.insert(body.end(), fmt.begin(), fmt.end());
  // RIFF chunks start on even offsets, so an odd chunk gets a pad byte that its size field does
  // not count.
  if (o.fmt_size & 1) body.push_back(0);
  if (!o.no_data_chunk) {
    put(body, "data");
    // A data_size other than ~0u can make the header claim more or fewer bytes than follow.
    append_le32(body, o.data_size == ~0u ? static_cast<uint32_t>(data.size()) : o.data_size);
    body.insert(body.end(), data.begin(), data.end());
  }
  std::vector<uint8_t> file;
  put(file, "RIFF");
  append_le32(file, static_cast<uint32_t>(body.size()));
  file.insert(file.end(), body.begin(), body.end());
  return file;
}

std::string wave_temp_path(const std::string& name) {
  // The process id keeps test processes running at once from sharing files.
  return ::testing::TempDir() + "wave_" + std::to_string(getpid()) + "_" + name;
}

std::string wave_write_temp(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = wave_temp_path(name);
  FILE* f = std::fopen(path.c_str(), "wb");
  // The path is returned even when it could not be created, so opening it later fails.
  if (f == nullptr) return path;
  // Empty contents give a file of zero bytes without passing an empty buffer to fwrite.
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

bool wave_ffmpeg(const std::string& path, const std::string& expression, uint32_t rate, double seconds) {
  std::string source = "aevalsrc=exprs=" + expression + ":s=" + std::to_string(rate) +
                       ":d=" + std::to_string(seconds);
  pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    // The child replaces itself with ffmpeg, found on the PATH. "-y" overwrites the path, and
    // "-nostdin" keeps it off the test's input.
    execlp("ffmpeg", "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i", source.c_str(),
           "-c:a", "pcm_s16le", path.c_str(), static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit leaves the parent's atexit handlers and stdio buffers
    // alone.
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  // Only a normal exit with status 0 counts as success.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<int16_t> wave_samples16(const std::string& path) {
  uint32_t size = 0;
  wave_format* format = nullptr;
  uint8_t* data = nullptr;
  std::vector<int16_t> out;
  if (wave_load(path.c_str(), &size, nullptr, &format, &data) != 0) return out;
  // The data size in bytes gives size/2 samples. An odd trailing byte is dropped.
  out.resize(size / 2);
  std::memcpy(out.data(), data, out.size() * 2);
  std::free(data);
  wave_free_format(format);
  return out;
}

std::vector<int16_t> wave_read_raw16(const std::string& path) {
  std::vector<int16_t> out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return out;
  int16_t s[1024];
  size_t n;
  while ((n = std::fread(s, sizeof(int16_t), 1024, f)) > 0) out.insert(out.end(), s, s + n);
  std::fclose(f);
  return out;
}
