#include "platform/avi/avi_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/avi/avi_test_support.h"
#include "platform/os/file_bytes_test_support.h"
#include "platform/os/hostile_files_test_support.h"

namespace {

class AviFile : public avi_tool_test {};

struct opened {
  avi_file* file = nullptr;
  int video = -1, audio = -1;
  ~opened() { avi_close(file); }
};

void open_streams(const std::string& path, opened* o) {
  ASSERT_EQ(avi_open(path.c_str(), &o->file), AVI_OK) << path;
  for (int i = 0; i < avi_stream_count(o->file); ++i) {
    avi_stream_info info{};
    ASSERT_EQ(avi_stream_info_of(o->file, i, &info), AVI_OK);
    if (info.type == AVI_STREAM_VIDEO) o->video = i;
    if (info.type == AVI_STREAM_AUDIO) o->audio = i;
  }
}

// Each codec's three-second test file, made and opened before the case.
class AviFileOfCodec : public AviFile, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    AviFile::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    path_ = dir_ + "/" + GetParam() + ".avi";
    ASSERT_TRUE(avi_make_test_avi(path_, GetParam(), 10, 3.0));
    open_streams(path_, &o_);
  }
  std::string path_;
  opened o_;
};
INSTANTIATE_TEST_SUITE_P(Codecs, AviFileOfCodec, ::testing::Values("rawvideo", "mpeg4"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Every frame, in order and then out of order, against ffmpeg's own
// decoding to bgr24. The coded picture is decoded by the same decoder and
// converted by the same scaler, so even the coded file matches exactly.
TEST_P(AviFileOfCodec, FramesAreWhatTheToolDecodes) {
  const std::vector<uint8_t> ref = avi_reference_frames(path_);
  ASSERT_GE(o_.video, 0);
  avi_stream_info info{};
  avi_stream_info_of(o_.file, o_.video, &info);
  EXPECT_EQ(info.width, 96);
  EXPECT_EQ(info.height, 64);
  EXPECT_EQ(info.start, 0);
  EXPECT_EQ(info.length, 30);
  const size_t frame_bytes = 96 * 64 * 3;
  ASSERT_EQ(ref.size(), frame_bytes * 30);
  avi_frames* frames = nullptr;
  ASSERT_EQ(avi_frames_open(o_.file, o_.video, &frames), AVI_OK);
  const int order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19,
                       20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 17, 3, 3, 29, 0, 25, 13, 12, 1};
  for (int n : order) {
    size_t size = 0;
    const uint8_t* dib = avi_frames_get(frames, n, &size);
    ASSERT_NE(dib, nullptr) << n;
    uint32_t header = 0, bits = 0;
    int32_t height = 0;
    memcpy(&header, dib, 4);
    memcpy(&height, dib + 8, 4);
    memcpy(&bits, dib + 14, 2);
    EXPECT_EQ(header, 40u);
    EXPECT_EQ(height, 64);  // positive: bottom-up
    EXPECT_EQ(bits & 0xFFFF, 24u);
    EXPECT_EQ(avi_dib_difference(dib, size, ref.data() + frame_bytes * size_t(n), 96, 64), 0) << "frame " << n;
  }
  // Past the last frame the last one stays.
  size_t size = 0;
  const uint8_t* last = avi_frames_get(frames, 30, &size);
  EXPECT_EQ(avi_dib_difference(last, size, ref.data() + frame_bytes * 29, 96, 64), 0);
  EXPECT_EQ(avi_frames_get(frames, -1, &size), nullptr);
  avi_frames_close(frames);

  // A decoder bounded below the codec's own picture size makes no frame:
  // it is refused at once or at its first picture.
  avi_set_max_decoded_pixels(96 * 64 - 1);
  frames = nullptr;
  if (avi_frames_open(o_.file, o_.video, &frames) == AVI_OK) {
    EXPECT_EQ(avi_frames_get(frames, 0, &size), nullptr);
    avi_frames_close(frames);
  }
  avi_set_max_decoded_pixels(int64_t(1) << 40);
}

TEST_P(AviFileOfCodec, SoundIsTheToolsPcmReadInPiecesAndAfterSeeks) {
  const std::vector<uint8_t> ref = avi_reference_sound(path_);
  ASSERT_GE(o_.audio, 0);
  avi_stream_info info{};
  avi_stream_info_of(o_.file, o_.audio, &info);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.samples_per_second, 22050);
  EXPECT_EQ(info.block_align, 4);
  EXPECT_EQ(info.bytes_per_second, 88200);
  EXPECT_EQ(info.length, 3 * 22050);
  ASSERT_EQ(ref.size(), size_t(info.length) * 4);
  avi_sound* sound = nullptr;
  ASSERT_EQ(avi_sound_open(o_.file, o_.audio, &sound), AVI_OK);
  // In pieces of odd sizes, the whole sound and nothing after it.
  std::vector<uint8_t> all;
  std::vector<uint8_t> buf(7001 * 4);
  int64_t at = 0;
  for (;;) {
    int64_t got = 0;
    size_t bytes = 0;
    ASSERT_EQ(avi_sound_read(sound, at, 7001, buf.data(), buf.size(), &got, &bytes), AVI_OK);
    EXPECT_EQ(bytes, size_t(got) * 4);
    if (got == 0) break;
    all.insert(all.end(), buf.begin(), buf.begin() + std::ptrdiff_t(bytes));
    at += got;
  }
  EXPECT_EQ(all, ref);
  // Seeks to any sample, back and forth, start exactly there.
  for (int64_t first : {int64_t(44100), int64_t(12345), int64_t(0), int64_t(66149), int64_t(30000), int64_t(30001)}) {
    int64_t got = 0;
    size_t bytes = 0;
    ASSERT_EQ(avi_sound_read(sound, first, 1000, buf.data(), buf.size(), &got, &bytes), AVI_OK);
    const int64_t expected = std::min<int64_t>(1000, info.length - first);
    ASSERT_EQ(got, expected) << first;
    EXPECT_EQ(memcmp(buf.data(), ref.data() + size_t(first) * 4, bytes), 0) << "from sample " << first;
  }
  // The capacity limits the count to whole sample frames.
  int64_t got = 0;
  size_t bytes = 0;
  ASSERT_EQ(avi_sound_read(sound, 0, 1000, buf.data(), 10, &got, &bytes), AVI_OK);
  EXPECT_EQ(got, 2);
  EXPECT_EQ(bytes, 8u);
  avi_sound_close(sound);
}

TEST_F(AviFile, TimesAndSamplesConvertIn64Bits) {
  const std::string path = dir_ + "/t.avi";
  ASSERT_TRUE(avi_make_test_avi(path, "rawvideo", 25, 1.0));
  opened o;
  open_streams(path, &o);
  EXPECT_EQ(avi_sample_to_time(o.file, o.video, 25), 1000);
  EXPECT_EQ(avi_sample_to_time(o.file, o.video, 3), 120);
  EXPECT_EQ(avi_time_to_sample(o.file, o.video, 119), 2);
  EXPECT_EQ(avi_time_to_sample(o.file, o.video, 120), 3);
  // A day of 22050 Hz sound: the product with 1000 is past 32 bits.
  EXPECT_EQ(avi_sample_to_time(o.file, o.audio, int64_t(22050) * 86400), int64_t(86400) * 1000);
  EXPECT_EQ(avi_time_to_sample(o.file, o.audio, int64_t(86400) * 1000), int64_t(22050) * 86400);
  EXPECT_EQ(avi_sample_to_time(o.file, 99, 5), 0);
}

// What is no plain file is refused before the demultiplexer, which would
// block on a pipe and read a device for ever.
TEST_F(AviFile, WhatIsNoPlainFileIsNotOpened) {
  const std::string dir = dir_ + "/hostile/";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  ASSERT_TRUE(make_hostile_files(dir));
  for (const hostile_file& h : kx_hostile_files) {
    SCOPED_TRACE(h.name);
    avi_file* f = nullptr;
    // The sparse huge file is a regular file of no AVI.
    EXPECT_EQ(avi_open((dir + h.name).c_str(), &f),
              std::string(h.name) == "huge" ? AVI_ERR_BAD_FORMAT : AVI_ERR_FILE_OPEN);
    EXPECT_EQ(f, nullptr);
  }
}

// Files that are missing, not AVI, cut short or lying: a code or fewer
// frames and samples, never a crash.
TEST_F(AviFile, BadFilesGiveCodesOrLessData) {
  avi_file* f = nullptr;
  EXPECT_EQ(avi_open((dir_ + "/missing.avi").c_str(), &f), AVI_ERR_FILE_OPEN);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(avi_open(nullptr, &f), AVI_ERR_FILE_OPEN);
  EXPECT_EQ(avi_open("", &f), AVI_ERR_FILE_OPEN);
  const std::string text = dir_ + "/text.avi";
  ASSERT_TRUE(os_test::write_bytes(text, std::vector<uint8_t>(1000, 'x')));
  EXPECT_EQ(avi_open(text.c_str(), &f), AVI_ERR_BAD_FORMAT);
  // A WAVE file is RIFF too, but not an AVI.
  const std::string wave = dir_ + "/sound.wav";
  ASSERT_TRUE(avi_run("-f lavfi -i sine=d=0.2 " + wave));
  EXPECT_EQ(avi_open(wave.c_str(), &f), AVI_ERR_BAD_FORMAT);
  EXPECT_EQ(avi_open_memory(nullptr, 0, &f), AVI_ERR_BAD_FORMAT);

  const std::string good = dir_ + "/good.avi";
  ASSERT_TRUE(avi_make_test_avi(good, "mpeg4", 10, 2.0));
  const std::vector<uint8_t> bytes = os_test::file_bytes(good);
  ASSERT_GT(bytes.size(), 4000u);
  std::vector<std::vector<uint8_t>> cases;
  for (size_t cut : {size_t(12), size_t(100), size_t(400), bytes.size() / 3, bytes.size() / 2, bytes.size() - 50}) {
    cases.emplace_back(bytes.begin(), bytes.begin() + std::ptrdiff_t(cut));
  }
  // Lying lengths, sizes and rates: every 32-bit word of the headers set
  // to a huge value in turn.
  for (size_t at = 16; at < 400; at += 4) {
    std::vector<uint8_t> lie = bytes;
    const uint32_t huge = 0x7FFFFFF0;
    memcpy(lie.data() + at, &huge, 4);
    cases.push_back(std::move(lie));
  }
  int opened_count = 0;
  for (const auto& c : cases) {
    avi_file* file = nullptr;
    if (avi_open_memory(c.data(), c.size(), &file) != AVI_OK) continue;
    ++opened_count;
    for (int i = 0; i < avi_stream_count(file); ++i) {
      avi_stream_info info{};
      avi_stream_info_of(file, i, &info);
      avi_frames* frames = nullptr;
      if (avi_frames_open(file, i, &frames) == AVI_OK) {
        size_t size = 0;
        for (int64_t n : {int64_t(0), int64_t(5), int64_t(19), int64_t(1) << 40, int64_t(2)}) {
          const uint8_t* dib = avi_frames_get(frames, n, &size);
          if (dib) {
            EXPECT_EQ(size, 40 + avi_dib_stride(info.width) * size_t(info.height));
          }
        }
        avi_frames_close(frames);
      }
      avi_sound* sound = nullptr;
      if (avi_sound_open(file, i, &sound) == AVI_OK) {
        std::vector<uint8_t> buf(4096);
        int64_t got = 0;
        size_t n = 0;
        avi_sound_read(sound, 0, 1024, buf.data(), buf.size(), &got, &n);
        EXPECT_LE(n, buf.size());
        avi_sound_read(sound, int64_t(1) << 40, 1024, buf.data(), buf.size(), &got, &n);
        EXPECT_EQ(got, 0);
        avi_sound_close(sound);
      }
    }
    avi_close(file);
  }
  EXPECT_GT(opened_count, 0);
}

}  // namespace
