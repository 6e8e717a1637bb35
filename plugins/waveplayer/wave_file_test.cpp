/*
 * Checks the WAVE routines by what they return and what they leave behind. Files are built in
 * memory by wave_bytes, with chosen faults, and opened through the memory file. Reads and seeks
 * are traced against a known byte pattern. A save and load round trip also checks the written
 * layout byte by byte. Chunk copying and the refusal of paths that are not regular files come
 * last.
 */
#include "plugins/waveplayer/wave_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "plugins/waveplayer/wave_test_support.h"
#include "support/osi/temp_dir_test_support.h"
#include "support/util/hostile_files_test_support.h"
#include "support/util/msg_capture.h"

namespace {

// Byte i is i*7+1 cut to 8 bits, for example 1, 8, 15 and at i=37 the value 260 becomes 4. Since 7
// is odd, any 256 neighbouring indices give distinct bytes, so a read from the wrong offset fails
// memcmp.
std::vector<uint8_t> counting(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 1);
  return v;
}

// One input file and the exact code wave_open_read_file must return for it.
struct OpenCase {
  const char* what;
  std::vector<uint8_t> bytes;
  int32_t code;
};

TEST(WaveFile, OpenReadGivesTheFormatOrItsCodeAndLeavesNothingOpenOnFailure) {
  wave_format pcm16 = wave_pcm(2, 44100, 16);
  auto data = counting(64);
  wave_format ieee = pcm16;
  ieee.format_tag = 3;
  wave_format lying_block = pcm16;
  lying_block.block_align = 3;
  wave_format lying_rate = pcm16;
  lying_rate.avg_bytes_per_sec = 1000;
  wave_format zero_rate = wave_pcm(1, 0, 8);
  wave_format no_channels = wave_pcm(0, 8000, 8);
  wave_format odd_bits = wave_pcm(1, 8000, 12);
  // The opener must step over the three bytes and their pad to reach "fmt "; the case expects
  // success.
  std::vector<uint8_t> junk = {'j', 'u', 'n', 'k', 3, 0, 0, 0, 1, 2, 3, 0};  // odd size and its pad
  std::vector<uint8_t> text(100, 'x');
  std::vector<uint8_t> cut = wave_bytes(pcm16, data);
  // The RIFF header in the first 12 bytes survives, so the expected code is a read error rather
  // than WAVE_ERR_NOT_WAVE.
  cut.resize(30);
  OpenCase cases[] = {
      {"plain PCM", wave_bytes(pcm16, data), 0},
      {"an odd chunk before fmt", wave_bytes(pcm16, data, {.before_fmt = junk}), 0},
      {"fmt of 18 bytes", wave_bytes(pcm16, data, {.fmt_size = 18}), 0},
      {"fmt of 14 bytes", wave_bytes(pcm16, data, {.fmt_size = 14}), WAVE_ERR_NOT_WAVE},
      {"IEEE float", wave_bytes(ieee, data), WAVE_ERR_READ},
      {"block contradicting channels", wave_bytes(lying_block, data), WAVE_ERR_READ},
      {"bytes a second contradicting the rate", wave_bytes(lying_rate, data), WAVE_ERR_READ},
      {"zero rate", wave_bytes(zero_rate, data), WAVE_ERR_READ},
      {"no channels", wave_bytes(no_channels, data), WAVE_ERR_READ},
      {"12-bit samples", wave_bytes(odd_bits, data), WAVE_ERR_READ},
      {"text", text, WAVE_ERR_NOT_WAVE},
      {"empty", {}, WAVE_ERR_NOT_WAVE},
      {"fmt cut short", cut, WAVE_ERR_READ},
  };
  for (const OpenCase& c : cases) {
    // Both outputs start as a non-null value, so the null checks after the call prove that a
    // failure writes null rather than leaving the old value.
    mm_file* file = reinterpret_cast<mm_file*>(1);
    wave_format* format = reinterpret_cast<wave_format*>(1);
    mm_chunk riff{};
    // The memory file is handed over; the header says it is closed on failure, so nothing is
    // released here.
    int32_t code = wave_open_read_file(mm_open_memory(c.bytes.data(), c.bytes.size()), &file, &format, &riff);
    EXPECT_EQ(code, c.code) << c.what;
    if (code == 0) {
      // All three success cases are built from pcm16, and even the 18-byte fmt must report no
      // extra size.
      EXPECT_EQ(format->channels, 2) << c.what;
      EXPECT_EQ(format->extra_size, 0) << c.what;
      wave_close_read(&file, &format);
    }
    EXPECT_EQ(file, nullptr) << c.what;
    EXPECT_EQ(format, nullptr) << c.what;
  }
  mm_file* file = nullptr;
  wave_format* format = nullptr;
  mm_chunk riff{};
  // A missing path and a null name both give the same code.
  EXPECT_EQ(wave_open_read("/nonexistent/missing.wav", &file, &format, &riff), WAVE_ERR_CANNOT_OPEN);
  EXPECT_EQ(wave_open_read(nullptr, &file, &format, &riff), WAVE_ERR_CANNOT_OPEN);
}

// Opens (its own copy of) bytes and moves to the data.
struct Reader {
  // The memory file reads from bytes.data(), so the vector lives in the Reader and outlives the
  // file, which the destructor body closes first.
  explicit Reader(std::vector<uint8_t> file_bytes) : bytes(std::move(file_bytes)) {
    code = wave_open_read_file(mm_open_memory(bytes.data(), bytes.size()), &file, &format, &riff);
    if (code == 0) code = wave_start_data_read(file, &data, &riff);
  }
  // It runs after a failed open too, where file and format are already null.
  ~Reader() { wave_close_read(&file, &format); }
  std::vector<uint8_t> bytes;
  mm_file* file = nullptr;
  wave_format* format = nullptr;
  mm_chunk riff{}, data{};
  int32_t code = -1;
};

TEST(WaveFile, ReadsStopAtTheDataChunksEndAndSeeksCountFromItsStart) {
  auto data = counting(40);
  auto bytes = wave_bytes(wave_pcm(1, 8000, 8), data);
  // A "tail" chunk follows the data, so reads that ignored data->size would go on into its bytes.
  bytes.insert(bytes.end(), {'t', 'a', 'i', 'l', 2, 0, 0, 0, 9, 9});
  Reader r(bytes);
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.data.size, 40u);
  uint8_t got[64];
  uint32_t count = 99;
  EXPECT_EQ(wave_read(r.file, 30, got, &r.data, &count), 0);
  EXPECT_EQ(count, 30u);
  EXPECT_EQ(std::memcmp(got, data.data(), 30), 0);
  // Asking for 64 gives only the 10 left of 40; the next read gives 0 and still returns success.
  EXPECT_EQ(wave_read(r.file, 64, got, &r.data, &count), 0);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(std::memcmp(got, data.data() + 30, 10), 0);
  EXPECT_EQ(wave_read(r.file, 64, got, &r.data, &count), 0);
  EXPECT_EQ(count, 0u);

  // A seek is only valid right after wave_start_data_read, so each seek below starts the data
  // again first.
  ASSERT_EQ(wave_start_data_read(r.file, &r.data, &r.riff), 0);
  EXPECT_GE(wave_seek_data(r.file, &r.data, 0), 0);
  EXPECT_EQ(wave_read(r.file, 1, got, &r.data, &count), 0);
  EXPECT_EQ(got[0], data[0]);
  ASSERT_EQ(wave_start_data_read(r.file, &r.data, &r.riff), 0);
  EXPECT_GE(wave_seek_data(r.file, &r.data, 25), 0);
  // Seeking to 25 of 40 leaves 40 - 25 = 15 bytes to read.
  EXPECT_EQ(r.data.size, 15u);
  EXPECT_EQ(wave_read(r.file, 64, got, &r.data, &count), 0);
  EXPECT_EQ(count, 15u);
  EXPECT_EQ(got[0], data[25]);
  // Past the end: the position stops at the end.
  ASSERT_EQ(wave_start_data_read(r.file, &r.data, &r.riff), 0);
  EXPECT_GE(wave_seek_data(r.file, &r.data, 1000), 0);
  EXPECT_EQ(r.data.size, 0u);
}

// The data chunk claims 100000 bytes but only 40 follow, so data.size must shrink to 40.
TEST(WaveFile, ADataChunkPastTheFilesEndHasTheBytesPresent) {
  auto data = counting(40);
  Reader r(wave_bytes(wave_pcm(1, 8000, 8), data, {.data_size = 100000}));
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.data.size, 40u);
  uint8_t got[64];
  uint32_t count = 0;
  EXPECT_EQ(wave_read(r.file, 64, got, &r.data, &count), 0);
  EXPECT_EQ(count, 40u);
  Reader none(wave_bytes(wave_pcm(1, 8000, 8), data, {.no_data_chunk = true}));
  // Without a data chunk the code comes from the RIFF layer, not from the WAVE codes.
  EXPECT_EQ(none.code, MM_ERR_CHUNK_NOT_FOUND);
}

TEST(WaveFile, SaveThenLoadGivesTheSameSamplesAndTheSampleCountInFact) {
  auto data = counting(1001);  // odd: the data chunk gets a pad byte
  wave_format f = wave_pcm(1, 11025, 8);
  std::string path = wave_temp_path("saved.wav");
  ASSERT_EQ(wave_save(path.c_str(), 1001, 1001, &f, data.data()), 0);
  uint32_t size = 0;
  wave_format* format = nullptr;
  uint8_t* loaded = nullptr;
  ASSERT_EQ(wave_load(path.c_str(), &size, nullptr, &format, &loaded), 0);
  EXPECT_EQ(size, 1001u);
  EXPECT_EQ(std::memcmp(loaded, data.data(), 1001), 0);
  EXPECT_EQ(format->samples_per_sec, 11025u);
  std::free(loaded);
  wave_free_format(format);

  mm_file* file = mm_open(path.c_str(), MM_READ);
  ASSERT_NE(file, nullptr);
  // The sum is the 12-byte RIFF header, fmt at 8+16, fact at 8+4, the 8-byte data header and 1001
  // bytes plus the pad.
  EXPECT_EQ(mm_size(file), 12 + 24 + 12 + 8 + 1002);
  mm_chunk riff{}, fact{};
  riff.form_type = mm_fourcc('W', 'A', 'V', 'E');
  ASSERT_EQ(mm_descend(file, &riff, nullptr, MM_FIND_RIFF), 0);
  // The RIFF size leaves out its own 8-byte header but keeps the 4-byte form type: 4+24+12+8+1002
  // = 1050.
  EXPECT_EQ(riff.size, 4u + 24 + 12 + 8 + 1002);
  fact.id = mm_fourcc('f', 'a', 'c', 't');
  ASSERT_EQ(mm_descend(file, &fact, &riff, MM_FIND_CHUNK), 0);
  uint8_t count[4];
  ASSERT_EQ(mm_read(file, count, 4), 4);
  // The count is little-endian; 1001 is 0x03E9, so byte 0 is 0xE9 and byte 1 is 0x03.
  EXPECT_EQ(count[0] | count[1] << 8, 1001);
  mm_close(file);
  std::remove(path.c_str());
  // A path in a missing directory makes saving fail with the write code.
  EXPECT_EQ(wave_save("/nonexistent/dir/x.wav", 1, 1, &f, data.data()), WAVE_ERR_WRITE);
}

TEST(WaveFile, CopiesOnlyTheDisplayAndPlaylistChunks) {
  // The odd-sized DISP chunk carries a pad byte, and the junk chunk sits between the two chunks
  // that are to be kept.
  std::vector<uint8_t> extra = {'D', 'I', 'S', 'P', 3, 0, 0, 0, 'a', 'b', 'c', 0,
                                'j', 'u', 'n', 'k', 2, 0, 0, 0, 'x', 'y',
                                'p', 'l', 's', 't', 4, 0, 0, 0, 1,   2,   3,   4};
  auto bytes = wave_bytes(wave_pcm(1, 8000, 8), counting(4), {.before_fmt = extra});
  std::string in_path = wave_write_temp("extra_in.wav", bytes);
  std::string out_path = wave_temp_path("extra_out.riff");
  mm_file* in = mm_open(in_path.c_str(), MM_READ);
  mm_file* out = mm_open(out_path.c_str(), MM_READWRITE | MM_CREATE);
  ASSERT_NE(in, nullptr);
  ASSERT_NE(out, nullptr);
  mm_chunk riff{}, chunk{};
  ASSERT_EQ(mm_descend(in, &riff, nullptr, 0), 0);
  EXPECT_EQ(wave_copy_extra_chunks(&in, &chunk, &riff, &out), 0);
  mm_close(in);
  mm_close(out);
  std::vector<uint8_t> want = {'D', 'I', 'S', 'P', 3, 0, 0, 0, 'a', 'b', 'c', 0,
                               'p', 'l', 's', 't', 4, 0, 0, 0, 1,   2,   3,   4};
  FILE* f = std::fopen(out_path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> got(64);
  // The buffer shrinks to what was read, so any extra byte written shows up as a mismatch against
  // the 24 bytes wanted.
  got.resize(std::fread(got.data(), 1, got.size(), f));
  std::fclose(f);
  EXPECT_EQ(got, want);
  std::remove(in_path.c_str());
  std::remove(out_path.c_str());
}

// A sound that is a pipe, a device, a directory or a bad link is named at
// once and not played; a recording is never written into a pipe or device.
TEST(WaveFile, WhatIsNotARegularFileIsNamedAndNotPlayedOrWritten) {
  temp_dir_for_tests dir("wave_special");
  const std::string folder = dir.path() + "/";
  ASSERT_TRUE(make_hostile_files(folder));
  // An 8-bit mono format with matching rate and block, so only the path decides whether creation
  // is refused.
  wave_format format{WAVE_FORMAT_PCM, 1, 8000, 8000, 1, 8, 0};
  for (const hostile_file& h : kx_hostile_files) {
    SCOPED_TRACE(h.name);
    const std::string path = folder + h.name;
    msg_capture errors(msg_error_hook);
    mm_file* file = nullptr;
    wave_format* read = nullptr;
    mm_chunk riff{}, fmt{};
    EXPECT_NE(wave_open_read(path.c_str(), &file, &read, &riff), 0);
    EXPECT_EQ(file, nullptr);
    // A large file is a sound file's size: it is opened and found not a sound.
    if (strcmp(h.name, "huge") == 0) continue;
    // The message must name the path and the reason given for that kind of file.
    EXPECT_NE(errors.text().find(path + " cannot be read (" + h.why + ")"), std::string::npos) << errors.text();
    errors.clear();
    EXPECT_EQ(wave_create(path.c_str(), &file, &format, &fmt, &riff), WAVE_ERR_WRITE);
    // Creation must fail with exactly one line naming the path and the reason.
    EXPECT_EQ(errors.text(), path + " is not written (" + h.why + ")\n");
  }
}

}  // namespace
