// Streams made by the ffmpeg tool, decoded here and by ffmpeg: as many
// pictures in the same order always, and samples as close as this decoder's
// cheaper predictions allow.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "plugins/mpgplayer/mpeg_test_support.h"

using namespace mpeg_test;

namespace {

// Each kind chooses the bound that the comparison loop applies to every plane of every frame: a
// largest difference of one, a PSNR of at least 45 dB, or a PSNR of at least 25 dB.
enum class floor_kind {
  within_one,   // intra only: the same transform, rounding apart
  zero_motion,  // no vectors: the averaging shortcuts do not move samples
  full_search,  // half-pel vectors: the two-sample diagonal and full-pel B
};

// One generated stream. The name is used three ways: as the file name under media_dir (name plus
// ".m1v"), as the suffix of the test instance, and as the switch that adds the loaded matrices.
// Every decoded frame must match width and height exactly.
struct conformance_case {
  const char* name;
  const char* source;  // lavfi input
  int width, height;
  const char* options;  // encoder options
  floor_kind kind;
};

// The default intra matrix, row by row.
const int kMatrix[64] = {
    8, 16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37,
    19, 22, 26, 27, 29, 34, 34, 38, 22, 22, 26, 27, 29, 34, 37, 40,
    22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32, 35, 40, 48, 58,
    26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

// Builds two comma-separated lists of 64 entries each. Entry 0 of the intra list stays 8, and
// every other entry is the default times 3/2 in integer arithmetic: 16 becomes 24 and 19 becomes
// 28. The inter list is 16 plus the column plus twice the row, so it runs from 16 at entry 0 to 16
// + 7 + 14 = 37 at entry 63.
std::string matrix_options() {
  // A loaded intra matrix scaled off the default, and a sloped non-intra one.
  std::string intra, inter;
  for (int i = 0; i < 64; i++) {
    intra += (i ? "," : "") + std::to_string(i == 0 ? 8 : kMatrix[i] * 3 / 2);
    inter += (i ? "," : "") + std::to_string(16 + (i % 8) + (i / 8) * 2);
  }
  return "-intra_matrix " + intra + " -inter_matrix " + inter;
}

// Every case encodes 31 frames. The sizes 174x142 and 350x238 are not multiples of 16 in either
// direction. "still_scene" draws the source at one picture a second, and the fps filter then
// repeats each of those pictures to fill 25 a second.
const conformance_case kCases[] = {
    {"i_only", "testsrc2=size=176x144:rate=25", 176, 144, "-g 1", floor_kind::within_one},
    {"ip_gop6", "testsrc2=size=176x144:rate=25", 176, 144, "-g 6 -bf 0 -motion_est zero",
     floor_kind::zero_motion},
    {"ipb_gop6", "testsrc2=size=176x144:rate=25", 176, 144, "-g 6 -bf 2 -motion_est zero",
     floor_kind::zero_motion},
    {"ipb_gop15", "testsrc2=size=176x144:rate=25", 176, 144, "-g 15 -bf 2 -motion_est zero",
     floor_kind::zero_motion},
    {"ipb_gop30", "testsrc2=size=176x144:rate=25", 176, 144, "-g 30 -bf 2 -motion_est zero",
     floor_kind::zero_motion},
    {"size_174x142", "testsrc2=size=174x142:rate=25", 174, 142, "-g 6 -bf 2 -motion_est zero",
     floor_kind::zero_motion},
    {"size_350x238", "testsrc2=size=350x238:rate=25", 350, 238, "-g 6 -bf 2 -motion_est zero",
     floor_kind::zero_motion},
    {"q2", "testsrc2=size=176x144:rate=25", 176, 144, "-g 6 -bf 2 -motion_est zero -q:v 2",
     floor_kind::zero_motion},
    {"q8", "testsrc2=size=176x144:rate=25", 176, 144, "-g 6 -bf 2 -motion_est zero -q:v 8",
     floor_kind::zero_motion},
    {"q31", "testsrc2=size=176x144:rate=25", 176, 144, "-g 6 -bf 2 -motion_est zero -q:v 31",
     floor_kind::zero_motion},
    {"still_scene", "testsrc2=size=176x144:rate=1", 176, 144,
     "-vf fps=25 -g 15 -bf 2 -motion_est zero", floor_kind::zero_motion},
    {"full_search_ipb", "testsrc2=size=176x144:rate=25", 176, 144, "-g 15 -bf 2",
     floor_kind::full_search},
    {"full_search_ip", "testsrc2=size=176x144:rate=25", 176, 144, "-g 6 -bf 0",
     floor_kind::full_search},
    {"full_search_350x238", "testsrc2=size=350x238:rate=25", 350, 238, "-g 6 -bf 2",
     floor_kind::full_search},
};

class MpegConformance : public testing::TestWithParam<conformance_case> {};

TEST_P(MpegConformance, ShowsFfmpegsPicturesInItsOrder) {
  const conformance_case& c = GetParam();
  std::string dir = media_dir();
  std::string file = dir + "/" + c.name + ".m1v";
  std::string options = c.options;
  // Only "q8" carries the loaded matrices. Its name still passes through the q8 branch of the
  // encoder options.
  if (std::string(c.name) == "q8") options += " " + matrix_options();
  ASSERT_TRUE(ffmpeg("-f lavfi -i " + std::string(c.source) + " -frames 31 -c:v mpeg1video " +
                     options + " " + file));
  // ffmpeg's own decode of the same file is the reference. The frame counts must match before any
  // sample is compared, so that index i is the same picture on both sides.
  std::vector<frame> ref = reference_frames(file, c.width, c.height);
  ASSERT_FALSE(ref.empty());
  decoded got = decode_bytes(file_bytes(file));
  ASSERT_TRUE(got.opened);
  EXPECT_TRUE(got.ended);
  ASSERT_EQ(got.frames.size(), ref.size());

  // worst starts above any PSNR this comparison gives, so the first plane replaces it. Each plane
  // adds exact_share / (3 × frames) to exact, which makes exact the mean share over every plane of
  // every frame.
  double worst = 99, exact = 0;
  int worst_diff = 0;
  for (size_t i = 0; i < ref.size(); i++) {
    const frame& a = got.frames[i];
    ASSERT_EQ(a.width, c.width);
    ASSERT_EQ(a.height, c.height);
    // Both arrays list the planes as Y, Cb, Cr, so the same p names the same plane on each side.
    const std::vector<uint8_t>* ours[] = {&a.y, &a.cb, &a.cr};
    const std::vector<uint8_t>* theirs[] = {&ref[i].y, &ref[i].cb, &ref[i].cr};
    for (int p = 0; p < 3; p++) {
      plane_stats st = compare(*ours[p], *theirs[p]);
      worst = std::min(worst, st.psnr);
      worst_diff = std::max(worst_diff, st.max_diff);
      exact += st.exact_share / (3.0 * ref.size());
      switch (c.kind) {
        case floor_kind::within_one:
          EXPECT_LE(st.max_diff, 1) << "frame " << i << " plane " << p;
          break;
        case floor_kind::zero_motion:
          EXPECT_GE(st.psnr, 45.0) << "frame " << i << " plane " << p;
          break;
        case floor_kind::full_search:
          EXPECT_GE(st.psnr, 25.0) << "frame " << i << " plane " << p;
          break;
      }
    }
  }
  // The printed figures are for reading only; only the EXPECTs above decide whether the test
  // passes.
  printf("[ figures  ] %s: %zu frames, lowest PSNR %.1f dB, largest difference %d, "
         "bit-exact share %.3f\n",
         c.name, ref.size(), worst, worst_diff, exact);
}

// Each instance is named after its case, so a failure reads as, for example,
// Streams/MpegConformance.ShowsFfmpegsPicturesInItsOrder/q8.
INSTANTIATE_TEST_SUITE_P(Streams, MpegConformance, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MpegConformanceSystem, SystemStreamDecodesAsItsVideoStreamByteForByte) {
  std::string dir = media_dir();
  std::string mpg = dir + "/av.mpg", m1v = dir + "/av.m1v";
  // A one-second program stream holds the 25 fps video and mp2 audio, so its video has 25
  // pictures. The .m1v copies that video out without encoding it again.
  ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=size=176x144:rate=25 -f lavfi -i sine=frequency=440 "
                     "-t 1 -c:v mpeg1video -g 6 -bf 2 -c:a mp2 " + mpg));
  ASSERT_TRUE(ffmpeg("-i " + mpg + " -c:v copy -an -f mpeg1video " + m1v));
  // Only the system stream's decode falls inside the capture, so the message check sees that
  // decode's output alone.
  testing::internal::CaptureStderr();
  decoded from_system = decode_bytes(file_bytes(mpg));
  std::string err = testing::internal::GetCapturedStderr();
  decoded video = decode_bytes(file_bytes(m1v));
  EXPECT_NE(err.find("This is an MPEG System Layer Stream.  Audio is not played.\n"),
            std::string::npos);
  ASSERT_EQ(video.frames.size(), 25u);
  // The two decodes must give equal frames, plane for plane, in the same order.
  EXPECT_TRUE(from_system.frames == video.frames);

  // The command-line tool writes the same pictures.
  std::string out = dir + "/av.yuv";
  // The tool's stderr is thrown away, and its exit status must be 0. Its output file must equal
  // each frame's Y, Cb and Cr planes laid end to end, frame after frame, with nothing between
  // them.
  std::string cmd = std::string(KIVO_BINARY_DIR) + "/tools/mpgdecode " + mpg + " " + out +
                    " 2>/dev/null";
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::vector<uint8_t> written = file_bytes(out);
  std::vector<uint8_t> expected;
  for (const frame& f : video.frames) {
    expected.insert(expected.end(), f.y.begin(), f.y.end());
    expected.insert(expected.end(), f.cb.begin(), f.cb.end());
    expected.insert(expected.end(), f.cr.begin(), f.cr.end());
  }
  EXPECT_TRUE(written == expected);
}

}  // namespace
