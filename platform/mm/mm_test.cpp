/*
 * Tests the RIFF reader and writer on hand-built byte images in memory and in a temporary file,
 * plus the device count and the clock. Bytes assembles images. sample_file lays out an odd-sized
 * chunk, a LIST hiding a decoy "data", and a chunk past the RIFF's end, so that parent limits, pad
 * skipping and LIST skipping are each exercised. The writing test builds nested chunks and
 * compares the resulting file byte for byte.
 */
#include "platform/mm/mm.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/sound/sound.h"

namespace {

// Little-endian RIFF bytes put together by hand.
struct Bytes {
  std::vector<uint8_t> v;
  Bytes& id(const char* s) {
    v.insert(v.end(), s, s + 4);
    return *this;
  }
  // Appends the least significant byte first, as RIFF sizes are stored.
  Bytes& u32(uint32_t x) {
    for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
    return *this;
  }
  Bytes& fill(size_t n, uint8_t b) {
    v.insert(v.end(), n, b);
    return *this;
  }
};

// RIFF WAVE { "odd " (3 bytes + pad), LIST INFO { "ISFT" }, "data" (4) },
// then a "tail" chunk outside the RIFF.
std::vector<uint8_t> sample_file() {
  Bytes b;
  // The size is 48: form 4, "odd " 8 + 3 + 1 pad, LIST 8 + 4 + an 8-byte empty header, and "data"
  // 8 + 4. The whole image is 8 + 48 + 10 = 66 bytes.
  b.id("RIFF").u32(4 + 12 + 20 + 12).id("WAVE");
  b.id("odd ").u32(3).fill(3, 0xAA).fill(1, 0);
  b.id("LIST").u32(12).id("INFO").id("data").u32(0);  // a "data" inside the LIST must not be found
  b.id("data").u32(4).fill(4, 0x55);
  b.id("tail").u32(2).fill(2, 1);
  return b.v;
}

TEST(MmRiff, FindsChunksInTheirParentSkippingPadsAndLists) {
  auto bytes = sample_file();
  mm_file* f = mm_open_memory(bytes.data(), bytes.size());
  ASSERT_NE(f, nullptr);
  mm_chunk riff{};
  riff.form_type = mm_fourcc('W', 'A', 'V', 'E');
  ASSERT_EQ(mm_descend(f, &riff, nullptr, MM_FIND_RIFF), 0);
  // The offset is 8, just after the size field, while the position is 12, past the form type.
  EXPECT_EQ(riff.data_offset, 8u);
  EXPECT_EQ(mm_seek(f, 0, SEEK_CUR), 12);
  mm_chunk data{};
  data.id = mm_fourcc('d', 'a', 't', 'a');
  ASSERT_EQ(mm_descend(f, &data, &riff, MM_FIND_CHUNK), 0);
  EXPECT_EQ(data.size, 4u);
  // The tail starts at 66 − 10 = 56, so the "data" contents are at 52: 12 + 12 + 20 for the
  // headers and chunks before it, plus 8.
  EXPECT_EQ(data.data_offset, static_cast<uint32_t>(bytes.size() - 10 - 4));
  uint8_t got[8] = {};
  EXPECT_EQ(mm_read(f, got, 8), 8);  // reading is not bounded by the chunk
  EXPECT_EQ(got[0], 0x55);
  EXPECT_EQ(mm_ascend(f, &data), 0);
  // Ascending lands at 56, after the 4 bytes of contents, even though the read moved on into the
  // tail.
  EXPECT_EQ(mm_seek(f, 0, SEEK_CUR), static_cast<int64_t>(bytes.size() - 10));

  // Chunks past the parent's end are not its own.
  mm_seek(f, riff.data_offset + 4, SEEK_SET);
  mm_chunk tail{};
  tail.id = mm_fourcc('t', 'a', 'i', 'l');
  // The tail's header at 56 needs 64 ≤ 8 + 48, which fails, so the tail lies outside the RIFF.
  EXPECT_EQ(mm_descend(f, &tail, &riff, MM_FIND_CHUNK), MM_ERR_CHUNK_NOT_FOUND);
  mm_seek(f, riff.data_offset + 4, SEEK_SET);
  EXPECT_EQ(mm_descend(f, &tail, nullptr, MM_FIND_CHUNK), 0);

  // A LIST is found by its form type, and its own chunks inside it.
  mm_seek(f, riff.data_offset + 4, SEEK_SET);
  mm_chunk list{};
  list.form_type = mm_fourcc('I', 'N', 'F', 'O');
  ASSERT_EQ(mm_descend(f, &list, &riff, MM_FIND_LIST), 0);
  mm_chunk inner{};
  inner.id = mm_fourcc('d', 'a', 't', 'a');
  // The LIST's contents start at 32 with size 12, giving a limit of 44. The inner header at 36
  // just fits.
  ASSERT_EQ(mm_descend(f, &inner, &list, MM_FIND_CHUNK), 0);
  EXPECT_EQ(inner.size, 0u);
  EXPECT_EQ(mm_close(f), 0);
}

TEST(MmRiff, LyingAndTruncatedChunksAreNotFound) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"half a header", Bytes().id("RIFF").v},
      {"size beyond the file", Bytes().id("RIFF").u32(100).id("WAVE").id("fmt ").u32(0xFFFFFFF0).id("data").u32(0).v},
      {"size wrapping the offset", Bytes().id("RIFF").u32(0xFFFFFFFF).id("WAVE").id("junk").u32(0xFFFFFFFF).v},
      {"not RIFF", Bytes().id("RIFX").u32(12).id("WAVE").id("data").u32(0).v},
  };
  for (const Case& c : cases) {
    mm_file* f = mm_open_memory(c.bytes.data(), c.bytes.size());
    ASSERT_NE(f, nullptr);
    mm_chunk riff{};
    riff.form_type = mm_fourcc('W', 'A', 'V', 'E');
    if (mm_descend(f, &riff, nullptr, MM_FIND_RIFF) == 0) {
      mm_chunk data{};
      data.id = mm_fourcc('d', 'a', 't', 'a');
      EXPECT_EQ(mm_descend(f, &data, &riff, MM_FIND_CHUNK), MM_ERR_CHUNK_NOT_FOUND) << c.what;
    } else {
      // Only the "size beyond the file" case must find its RIFF; the huge inner size then jumps
      // past the RIFF's limit of 108. The other cases fail on a short header read or, for "RIFX",
      // find no RIFF at all.
      EXPECT_TRUE(std::string(c.what) != "size beyond the file") << c.what;
    }
    mm_close(f);
  }
}

TEST(MmRiff, WrittenChunksGetTheirSizesAndPadBytes) {
  std::string path = ::testing::TempDir() + "mm_riff_" + std::to_string(getpid()) + ".riff";
  mm_file* f = mm_open(path.c_str(), MM_READWRITE | MM_CREATE);
  ASSERT_NE(f, nullptr);
  mm_chunk riff{};
  riff.form_type = mm_fourcc('T', 'E', 'S', 'T');
  // riff{} has size 0, a placeholder until mm_ascend writes 26: the form type 4, "odd " 8 + 3 + 1
  // pad, and "two " 8 + 2.
  ASSERT_EQ(mm_create_chunk(f, &riff, MM_CREATE_RIFF), 0);
  mm_chunk odd{};
  odd.id = mm_fourcc('o', 'd', 'd', ' ');
  ASSERT_EQ(mm_create_chunk(f, &odd, 0), 0);
  ASSERT_EQ(mm_write(f, "abc", 3), 3);
  ASSERT_EQ(mm_ascend(f, &odd), 0);
  mm_chunk two{};
  two.id = mm_fourcc('t', 'w', 'o', ' ');
  ASSERT_EQ(mm_create_chunk(f, &two, 0), 0);
  ASSERT_EQ(mm_write(f, "xy", 2), 2);
  ASSERT_EQ(mm_ascend(f, &two), 0);
  ASSERT_EQ(mm_ascend(f, &riff), 0);
  ASSERT_EQ(mm_close(f), 0);

  std::vector<uint8_t> want = Bytes()
                                  .id("RIFF")
                                  .u32(4 + 8 + 4 + 8 + 2)
                                  .id("TEST")
                                  .id("odd ")
                                  .u32(3)
                                  .fill(1, 'a')
                                  .fill(1, 'b')
                                  .fill(1, 'c')
                                  .fill(1, 0)
                                  .id("two ")
                                  .u32(2)
                                  .fill(1, 'x')
                                  .fill(1, 'y')
                                  .v;
  // The buffer is 8 bytes larger, so any trailing bytes would make the comparison fail.
  std::vector<uint8_t> got(want.size() + 8);
  FILE* r = std::fopen(path.c_str(), "rb");
  ASSERT_NE(r, nullptr);
  got.resize(std::fread(got.data(), 1, got.size(), r));
  std::fclose(r);
  std::remove(path.c_str());
  EXPECT_EQ(got, want);
  EXPECT_EQ(mm_open("/nonexistent/dir/x.wav", MM_READ), nullptr);
  EXPECT_EQ(mm_open(nullptr, MM_READ), nullptr);
}

TEST(MmDevices, CountsTheSoundLayersDevicesAndTheClockNeverGoesBack) {
  sound_select_backend(SOUND_BACKEND_MANUAL);
  // The test expects the manual back-end to report exactly one device.
  EXPECT_EQ(mm_wave_out_device_count(), 1);
  sound_select_backend(SOUND_BACKEND_SDL);
  uint32_t a = mm_time_ms();
  uint32_t b = mm_time_ms();
  EXPECT_LE(a, b);
}

}  // namespace
