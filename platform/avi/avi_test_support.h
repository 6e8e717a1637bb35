// AVI files made at test time by the ffmpeg tool, and its own decoding of
// them, for the tests of the AVI glue and the AVI player.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

inline bool avi_tool_present() {
  return std::system("ffmpeg -hide_banner -version >/dev/null 2>&1") == 0;
}

// A folder of its own under the temporary folder, removed by nobody: the
// files are small and a failed test leaves them to look at.
inline std::string avi_test_dir() {
  const char* tmp = getenv("TMPDIR");
  std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/kivo_avi_XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// A test of files the ffmpeg tool makes in dir_, a folder of the test's own;
// skipped where the tool is missing.
class avi_tool_test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!avi_tool_present()) GTEST_SKIP() << "the ffmpeg tool is not installed";
    dir_ = avi_test_dir();
    ASSERT_FALSE(dir_.empty());
  }
  std::string dir_;
};

// Runs a program from its argument vector, its output thrown away; true
// when it exits with 0.
inline bool avi_spawn(std::vector<std::string> args) {
  extern char** environ;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int spawned = posix_spawnp(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return false;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool avi_run(const std::string& command) {
  const std::string line = "ffmpeg -hide_banner -loglevel error -nostdin -y " + command + " >/dev/null 2>&1";
  return std::system(line.c_str()) == 0;
}

// Every byte left in a stream.
inline std::vector<uint8_t> avi_read_all(FILE* f) {
  std::vector<uint8_t> out;
  uint8_t buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
  return out;
}

// The standard output of an ffmpeg command.
inline std::vector<uint8_t> avi_tool_output(const std::string& command) {
  const std::string line = "ffmpeg -hide_banner -loglevel error -nostdin " + command + " 2>/dev/null";
  FILE* p = popen(line.c_str(), "r");
  if (p == nullptr) return {};
  std::vector<uint8_t> out = avi_read_all(p);
  pclose(p);
  return out;
}

// Colour of frame n of the files avi_make_colour_avi makes.
struct avi_rgb {
  int r, g, b;
};
inline avi_rgb avi_frame_colour(int n) { return {(n * 10) % 256, (255 - n * 10 % 256 + 256) % 256, (n * 37) % 256}; }

// A file whose frame n is all colour n (rawvideo: exact colours), at `fps`,
// with `seconds` of stereo 16-bit sound at 22050 Hz (none when 0).
inline bool avi_make_colour_avi(const std::string& path, int width, int height, int fps, int frames, double seconds) {
  std::string cmd = "-f lavfi -i \"color=c=black:s=" + std::to_string(width) + "x" + std::to_string(height) +
                    ":r=" + std::to_string(fps) + ",format=rgb24,geq=r='mod(N*10\\,256)':g='mod(255-mod(N*10\\,256)+256\\,256)':b='mod(N*37\\,256)'\"";
  if (seconds > 0) cmd += " -f lavfi -i \"sine=f=440:r=22050:d=" + std::to_string(seconds) + "\" -ac 2 -c:a pcm_s16le";
  cmd += " -frames:v " + std::to_string(frames) + " -c:v rawvideo -pix_fmt bgr24 " + path;
  return avi_run(cmd);
}

// The picture test source at `fps` for `seconds`, coded by `codec`
// ("rawvideo" or "mpeg4"), with stereo PCM sound of two tones at `rate`.
inline bool avi_make_test_avi(const std::string& path, const std::string& codec, int fps, double seconds,
                              bool sound = true, int rate = 22050) {
  const std::string d = std::to_string(seconds);
  const std::string r = std::to_string(rate);
  std::string cmd = "-f lavfi -i testsrc=s=96x64:r=" + std::to_string(fps) + ":d=" + d;
  if (sound) {
    cmd += " -f lavfi -i \"sine=f=440:r=" + r + ":d=" + d + "\" -f lavfi -i \"sine=f=660:r=" + r + ":d=" + d +
           "\" -filter_complex \"[1:a][2:a]amerge=inputs=2[a]\" -map 0:v -map \"[a]\" -c:a pcm_s16le";
  }
  cmd += " -c:v " + codec + (codec == "rawvideo" ? " -pix_fmt bgr24" : " -g 12 -q:v 4") + " " + path;
  return avi_run(cmd);
}

// ffmpeg's decoding of every frame as bottom-up-less bgr24 rows (top row first).
inline std::vector<uint8_t> avi_reference_frames(const std::string& path) {
  return avi_tool_output("-i " + path + " -map 0:v -f rawvideo -pix_fmt bgr24 -");
}
// ffmpeg's sound as interleaved 16-bit samples, its own channel count.
inline std::vector<uint8_t> avi_reference_sound(const std::string& path) {
  return avi_tool_output("-i " + path + " -map 0:a -f s16le -acodec pcm_s16le -");
}

// The largest difference of one byte between a DIB's pixels (40-byte
// header, bottom-up padded rows) and top-down packed bgr24 rows; -1 when
// the sizes do not match.
inline int avi_dib_difference(const uint8_t* dib, size_t dib_size, const uint8_t* rows, int width, int height) {
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  if (dib == nullptr || dib_size != 40 + stride * size_t(height)) return -1;
  int worst = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* a = dib + 40 + stride * size_t(height - 1 - y);
    const uint8_t* b = rows + size_t(y) * size_t(width) * 3;
    for (int i = 0; i < width * 3; ++i) worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
  }
  return worst;
}
