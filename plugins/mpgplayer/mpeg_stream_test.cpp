// Whole files through the decoder: order at the edges of a film, and broken
// or hostile files, which give their messages and end their film.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>

#include "plugins/mpgplayer/mpeg_lowlevel.h"
#include "plugins/mpgplayer/mpeg_test_support.h"

using namespace mpeg_test;

namespace {

// Small streams made once per run by the ffmpeg tool.
const std::vector<uint8_t>& media(const std::string& name) {
  // Each film is made once per name and kept in this static map for the rest of the run, so later
  // tests reuse the same bytes; the returned reference stays valid because std::map never moves
  // its nodes.
  static std::map<std::string, std::vector<uint8_t>> made;
  auto it = made.find(name);
  if (it != made.end()) return it->second;
  // The ffmpeg arguments for each name; the entries ending in -f mpeg produce multiplexed system
  // streams, and the others produce bare video streams.
  static const std::map<std::string, std::string> recipes = {
      {"ipb", "-f lavfi -i testsrc2=size=64x48:rate=25 -frames 14 -c:v mpeg1video -g 6 -bf 2"},
      {"ip", "-f lavfi -i testsrc2=size=64x48:rate=25 -frames 8 -c:v mpeg1video -g 8 -bf 0"},
      {"i", "-f lavfi -i testsrc2=size=64x48:rate=25 -frames 6 -c:v mpeg1video -g 1"},
      {"cif", "-f lavfi -i testsrc2=size=176x144:rate=25 -frames 5 -c:v mpeg1video -g 6 -bf 2"},
      {"ipb_zero", "-f lavfi -i testsrc2=size=64x48:rate=25 -frames 14 -c:v mpeg1video -g 6 -bf 2 "
                   "-motion_est zero"},
      {"system", "-f lavfi -i testsrc2=size=64x48:rate=25 -f lavfi -i sine -t 0.6 -c:v mpeg1video "
                 "-g 6 -bf 2 -c:a mp2 -f mpeg"},
      {"two_videos", "-f lavfi -i testsrc2=size=64x48:rate=25 -f lavfi -i color=c=red:size=64x48:rate=25 "
                     "-map 0 -map 1 -t 0.4 -c:v mpeg1video -g 6 -bf 2 -f mpeg"},
      {"first_video", "-f lavfi -i testsrc2=size=64x48:rate=25 -t 0.4 -c:v mpeg1video -g 6 -bf 2 "
                      "-f mpeg"},
      {"second_video", "-f lavfi -i color=c=red:size=64x48:rate=25 -t 0.4 -c:v mpeg1video -g 6 "
                       "-bf 2 -f mpeg"},
  };
  // Picks the file extension from the name alone: "system", "first_video" and "two_videos" become
  // .mpg, while "ipb" or "cif" become .m1v; a new recipe needs a name that follows this rule.
  const bool system = name == "system" || name.ends_with("video") || name.ends_with("videos");
  std::string path = media_dir() + "/" + name + (system ? ".mpg" : ".m1v");
  // The output path is appended as the last argument of the command; the file's bytes are then
  // read back and stored under the name.
  ffmpeg(recipes.at(name) + " " + path);
  return made[name] = file_bytes(path);
}

// Returns the offset of every 00 00 01 prefix whose next byte is code, or of every prefix when
// code is negative; the i + 3 bound keeps the code byte inside the vector, so a prefix in the last
// three bytes is not counted.
std::vector<size_t> start_codes(const std::vector<uint8_t>& b, int code) {
  std::vector<size_t> at;
  for (size_t i = 0; i + 3 < b.size(); i++) {
    if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1 && (code < 0 || b[i + 3] == code)) {
      at.push_back(i);
    }
  }
  return at;
}

// Runs one decode with stderr captured and returns the decoder's messages as text; the size tests
// pass keep_planes as false.
std::string decode_messages(const std::vector<uint8_t>& bytes, decoded* out,
                            bool keep_planes = true) {
  testing::internal::CaptureStderr();
  *out = decode_bytes(bytes, 10000, keep_planes);
  return testing::internal::GetCapturedStderr();
}

size_t count_of(const std::string& text, const std::string& part) {
  size_t n = 0;
  // Searching again from at + 1 means overlapping matches are counted too.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
  return n;
}

// A clean 14-frame film shows 14 frames and no messages, and it reports its end even though it has
// no sequence end code.
TEST(MpegFilm, ShowsEveryPictureOnceAndEndsWithoutAnEndCode) {
  const auto& clean = media("ipb");
  ASSERT_FALSE(clean.empty());
  decoded d;
  std::string err = decode_messages(clean, &d);
  EXPECT_EQ(err, "");
  EXPECT_TRUE(d.ended);
  EXPECT_EQ(d.frames.size(), 14u);
}

// Appends a sequence end code (0xB7) and steps 17 times: after the 14 pictures, each further step
// shows the last picture again.
TEST(MpegFilm, TheEndCodeShowsTheLastPictureAgainAtEveryStep) {
  std::vector<uint8_t> bytes = media("ipb");
  bytes.insert(bytes.end(), {0, 0, 1, 0xB7});
  std::vector<uint8_t> copy = bytes;
  // fmemopen reads from copy in place, so copy must outlive f, which is closed at the end of the
  // test.
  FILE* f = fmemopen(copy.data(), copy.size(), "rb");
  std::vector<frame> frames;
  MpegStream* s = NewMpegStream(80000);
  s->file = f;
  // A lambda without captures converts to the plain function pointer MpegFrameHook; it keeps only
  // the luminance plane, y_stride * height bytes, of each shown frame.
  s->frame_hook = [](MpegStream*, MpegDisplay*, const MpegFramePlanes& p, void* data) {
    frame fr;
    fr.y.assign(p.y, p.y + p.y_stride * p.height);
    static_cast<std::vector<frame>*>(data)->push_back(fr);
  };
  s->hook_data = &frames;
  // The stream is reassigned because MpegOpenStream may hand back a different pointer, or nullptr
  // on failure.
  s = MpegOpenStream(s, nullptr);
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 17; i++) EXPECT_TRUE(MpegStepStream(s, nullptr)) << i;
  EXPECT_TRUE(s->film_ended);
  ASSERT_EQ(frames.size(), 17u);
  // Frames 14 to 16 come from the end code, so each equals frame 13, and frame 13 must differ from
  // frame 12 so that the check means something.
  EXPECT_TRUE(frames[13] == frames[14]);
  EXPECT_TRUE(frames[13] == frames[16]);
  EXPECT_FALSE(frames[12] == frames[13]);
  FreeMpegStream(s, nullptr);
  fclose(f);
}

// 300 bytes of 0x55 with a start code of 0xB2 at offset 17 come before the film; the decode must
// give exactly one message and then the same frames as the clean film.
TEST(MpegFilm, JunkBeforeTheFirstHeaderPlaysAfterOneMessage) {
  std::vector<uint8_t> bytes(300, 0x55);
  bytes[17] = 0;
  bytes[18] = 0;
  bytes[19] = 1;  // a start code of no use in the junk
  bytes[20] = 0xB2;
  const auto& clean = media("ipb");
  bytes.insert(bytes.end(), clean.begin(), clean.end());
  decoded junk, plain;
  std::string err = decode_messages(bytes, &junk);
  plain = decode_bytes(clean);
  EXPECT_EQ(err, "Junk at start of stream, searching for start code\n");
  EXPECT_TRUE(junk.frames == plain.frames);
}

TEST(MpegFilm, AFileWithoutSequenceHeaderIsNoVideoStream) {
  // A group start code (0xB8) with no sequence header before it must not open; the empty input
  // below must not open either.
  std::vector<uint8_t> bytes = {0, 0, 1, 0xB8, 0x12, 0x34, 0x56, 0x78, 0, 0, 1, 0};
  decoded d;
  std::string err = decode_messages(bytes, &d);
  EXPECT_FALSE(d.opened);
  EXPECT_NE(err.find("This is not an MPEG video stream. ("), std::string::npos) << err;
  err = decode_messages({}, &d);
  EXPECT_FALSE(d.opened);
}

TEST(MpegFilm, ASequenceHeaderWithoutPicturesEndsEachStepEmpty) {
  const auto& clean = media("ipb");
  // Cutting at the first group start code leaves only the sequence header.
  std::vector<uint8_t> bytes(clean.begin(), clean.begin() + start_codes(clean, 0xB8)[0]);
  decoded d;
  std::string err = decode_messages(bytes, &d);
  EXPECT_TRUE(d.opened);
  EXPECT_TRUE(d.frames.empty());
  EXPECT_EQ(err, "");
}

TEST(MpegFilm, LeadingBPicturesOfAnOpenGroupArePassedOver) {
  const auto& clean = media("ipb_zero");
  auto groups = start_codes(clean, 0xB8);
  ASSERT_GE(groups.size(), 2u);
  // The sequence header, then the film from its second group on.
  std::vector<uint8_t> bytes(clean.begin(), clean.begin() + groups[0]);
  bytes.insert(bytes.end(), clean.begin() + groups[1], clean.end());
  decoded cut = decode_bytes(bytes);
  decoded whole = decode_bytes(clean);
  ASSERT_EQ(whole.frames.size(), 14u);
  // Pictures 4 and 5 are coded after picture 6 and lean on picture 3.
  ASSERT_EQ(cut.frames.size(), 14u - 6u);
  EXPECT_TRUE(cut.frames[0] == whole.frames[6]);
  EXPECT_TRUE(cut.frames.back() == whole.frames.back());
}

TEST(MpegFilm, ASequenceOfAnotherSizeMakesThePicturesAnew) {
  std::vector<uint8_t> bytes = media("ipb");
  const auto& big = media("cif");
  // A 176x144 film follows the 64x48 one: frames 0–13 keep the old size, frames 14–18 take the new
  // one, and frame 13 must match a decode of the first film alone.
  bytes.insert(bytes.end(), big.begin(), big.end());
  decoded d = decode_bytes(bytes);
  ASSERT_EQ(d.frames.size(), 14u + 5u);
  EXPECT_EQ(d.frames[13].width, 64);
  EXPECT_EQ(d.frames[14].width, 176);
  EXPECT_EQ(d.frames[18].height, 144);
  EXPECT_TRUE(d.frames[13] == decode_bytes(media("ipb")).frames[13]);
}

// ---- Broken pictures

// Sets the coding type of the n-th picture header.
void set_picture_type(std::vector<uint8_t>& b, size_t n, int type) {
  // In the picture header, the 10-bit temporal reference is followed by the 3-bit coding type; the
  // type sits in bits 5..3 of the second byte after the start code, hence the 0x38 mask (type 4 →
  // 0x20).
  size_t at = start_codes(b, 0x00)[n] + 4;
  b[at + 1] = static_cast<uint8_t>((b[at + 1] & ~0x38) | (type << 3));
}

// MPEG-1 defines types 1 to 3 for I, P and B pictures and type 4 for D pictures; 0 and 5–7 are
// undefined.
TEST(MpegBroken, PicturesOfNoUsableTypeArePassedOverWithTheirMessage) {
  struct type_case {
    int type;
    const char* message;
  } cases[] = {
      {4, "ERROR:  MPEG-1 Streams with D-frames are not supported\n"},
      {0, "Error!!!!\n"},
      {5, "Error!!!!\n"},
      {6, "Error!!!!\n"},
      {7, "Error!!!!\n"},
  };
  const auto& clean = media("i");
  decoded plain = decode_bytes(clean);
  ASSERT_EQ(plain.frames.size(), 6u);
  // The third picture of the all-I film is broken, so 5 frames remain and the frame after the gap
  // equals the clean film's fourth.
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = clean;
    set_picture_type(bytes, 2, c.type);
    decoded d;
    std::string err = decode_messages(bytes, &d);
    EXPECT_EQ(err, c.message) << c.type;
    ASSERT_EQ(d.frames.size(), 5u) << c.type;
    EXPECT_TRUE(d.frames[1] == plain.frames[1]);
    EXPECT_TRUE(d.frames[2] == plain.frames[3]);
    EXPECT_TRUE(d.ended);
  }
}

TEST(MpegBroken, AnFCodeOfZeroPassesThePictureOver) {
  std::vector<uint8_t> bytes = media("ip");
  // After the temporal reference (10 bits), the type (3) and vbv_delay (16) comes full_pel_forward
  // at bit 29; the forward f-code fills bits 30–32, which are the low two bits of byte 3 and the
  // top bit of byte 4.
  size_t at = start_codes(bytes, 0x00)[1] + 4;  // the first P picture
  // Bits 30 to 32 of the header: the forward f-code.
  bytes[at + 3] &= ~0x03;
  bytes[at + 4] &= ~0x80;
  decoded d;
  std::string err = decode_messages(bytes, &d);
  EXPECT_EQ(count_of(err, "Error!!!!\n"), 1u) << err;
  EXPECT_EQ(d.frames.size(), 7u);
  EXPECT_TRUE(d.ended);
}

// Keeps the third picture's header but cuts from its first slice (code 0x01) up to the fourth
// picture's header, leaving a picture without slices; five frames must still come out.
TEST(MpegBroken, APictureWithoutSlicesWritesNothingOutsideIt) {
  const auto& clean = media("i");
  auto pictures = start_codes(clean, 0x00);
  auto slices = start_codes(clean, 0x01);
  size_t first_slice = 0;
  for (size_t s : slices) {
    if (s > pictures[2]) {
      first_slice = s;
      break;
    }
  }
  std::vector<uint8_t> bytes(clean.begin(), clean.begin() + first_slice);
  bytes.insert(bytes.end(), clean.begin() + pictures[3], clean.end());
  decoded d;
  decode_messages(bytes, &d);
  EXPECT_EQ(d.frames.size(), 5u);
  EXPECT_TRUE(d.ended);
}

// The 17x1 case checks a size that is not a multiple of 16; the 4095x4095 case is decoded with
// keep_planes off.
TEST(MpegBroken, SizesOfZeroAreRefusedAndTheLargestAreDecoded) {
  struct size_case {
    int width, height;
    const char* message;
    size_t frames;
  } cases[] = {
      {0, 0, "Picture size 0 x 0 not supported\n", 0},
      {0, 48, "Picture size 0 x 48 not supported\n", 0},
      {64, 0, "Picture size 64 x 0 not supported\n", 0},
      {4095, 4095, nullptr, 6},
      {17, 1, nullptr, 6},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = media("i");
    for (size_t at : start_codes(bytes, 0xB3)) {
      // The sequence header stores a 12-bit width and then a 12-bit height in the three bytes
      // after its start code; 4095 x 4095 writes FF FF FF, and 64 x 0 writes 04 00 00.
      bytes[at + 4] = static_cast<uint8_t>(c.width >> 4);
      bytes[at + 5] = static_cast<uint8_t>(((c.width & 15) << 4) | (c.height >> 8));
      bytes[at + 6] = static_cast<uint8_t>(c.height & 255);
    }
    decoded d;
    std::string err = decode_messages(bytes, &d, false);
    EXPECT_TRUE(d.opened);
    EXPECT_EQ(d.frames.size(), c.frames) << c.width << "x" << c.height;
    if (c.message) {
      // Once for each sequence header, every one refused.
      EXPECT_EQ(count_of(err, c.message), start_codes(bytes, 0xB3).size()) << err;
    }
    for (const auto& f : d.frames) {
      EXPECT_EQ(f.width, c.width);
      EXPECT_EQ(f.height, c.height);
    }
  }
}

// The largest size costs nothing until slices come to fill it: headers make
// no picture, slices make only the pictures the display order holds, and a
// bound the caller sets refuses the size outright.
TEST(MpegBroken, ADeclaredSizeIsPaidForOnlyAsSlicesArrive) {
  struct size_case {
    int pictures;
    bool slices;
    int64_t bound;
    int made;
    size_t frames;
    const char* message;
  } cases[] = {
      {50, false, kMpegMaxPixels, 0, 0, nullptr},
      {4, true, kMpegMaxPixels, 3, 4, nullptr},
      {4, true, 4095 * 4095 - 1, 0, 0, "Picture size 4095 x 4095 not supported\n"},
      {4, true, 64 * 64, 0, 0, "Picture size 4095 x 4095 not supported\n"},
  };
  for (const auto& c : cases) {
    // The whole film stays under 2048 bytes while declaring about 16.7 million pixels per picture,
    // so any cost must come from the decoder's pictures and not from the input.
    std::vector<uint8_t> bytes = declared_film(4095, 4095, c.pictures, c.slices);
    ASSERT_LT(bytes.size(), 2048u);
    mpeg_set_max_picture_pixels(c.bound);
    decoded d;
    std::string err = decode_messages(bytes, &d, false);
    // Restored after each case so that the cases and tests that come later see the default bound.
    mpeg_set_max_picture_pixels(kMpegMaxPixels);
    EXPECT_TRUE(d.ended) << c.pictures << " " << c.bound;
    EXPECT_EQ(d.pictures_made, c.made) << c.pictures << " " << c.bound;
    EXPECT_EQ(d.frames.size(), c.frames) << c.pictures << " " << c.bound;
    if (c.message) {
      EXPECT_EQ(count_of(err, c.message), 1u) << err;
    }
    for (const auto& f : d.frames) EXPECT_EQ(f.width * f.height, 4095 * 4095);
  }
  // The same film at a small size shows its grey macroblock.
  decoded small = decode_bytes(declared_film(16, 16, 1, true));
  ASSERT_EQ(small.frames.size(), 1u);
  EXPECT_EQ(small.pictures_made, 1);
  EXPECT_EQ(small.frames[0].y, std::vector<uint8_t>(256, 128));
}

// Of the video streams a system header lists, the first is played, in
// whichever order their numbers come.
TEST(MpegFilm, TheFirstListedVideoStreamOfASystemStreamIsPlayed) {
  std::vector<uint8_t> listed = media("two_videos");
  std::vector<size_t> headers = start_codes(listed, 0xBB);
  ASSERT_FALSE(headers.empty());
  // The header's stream entries (3 bytes each) follow its 12 fixed bytes.
  const size_t first = headers[0] + 12;
  ASSERT_EQ(listed[first], 0xE0);
  ASSERT_EQ(listed[first + 3], 0xE1);
  std::vector<uint8_t> swapped = listed;
  // Swapping the two entries lists 0xE1 first, so the red stream, decoded alone as second_video,
  // should be played.
  std::swap_ranges(swapped.begin() + first, swapped.begin() + first + 3, swapped.begin() + first + 3);
  decoded alone_first = decode_bytes(media("first_video"));
  decoded alone_second = decode_bytes(media("second_video"));
  ASSERT_EQ(alone_first.frames.size(), 10u);
  ASSERT_EQ(alone_second.frames.size(), 10u);
  ASSERT_NE(alone_first.frames[0], alone_second.frames[0]);
  // The decoder's messages on these system streams are captured and discarded.
  testing::internal::CaptureStderr();
  decoded in_order = decode_bytes(listed);
  decoded reversed = decode_bytes(swapped);
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(in_order.frames == alone_first.frames);
  EXPECT_TRUE(reversed.frames == alone_second.frames);
}

// A film cut anywhere shows the pictures before the cut as the whole film
// does, and ends.
TEST(MpegBroken, CutsAnywhereEndTheFilm) {
  for (const char* name : {"ipb", "system"}) {
    const auto& clean = media(name);
    decoded whole = decode_bytes(clean);
    ASSERT_FALSE(whole.frames.empty()) << name;
    std::vector<size_t> cuts;
    // Cuts fall every 61 bytes and from one byte before to four bytes after each start code; with
    // at = 0 and d = −1 the sum wraps around and fails the size test, so it is skipped.
    for (size_t at = 0; at < clean.size(); at += 61) cuts.push_back(at);
    for (size_t at : start_codes(clean, -1)) {
      for (int d = -1; d <= 4; d++) {
        if (at + d < clean.size()) cuts.push_back(at + d);
      }
    }
    for (size_t cut : cuts) {
      std::vector<uint8_t> bytes(clean.begin(), clean.begin() + cut);
      decoded d;
      decode_messages(bytes, &d);
      // A cut that leaves no sequence header never opens, and that is not a failure here.
      if (!d.opened) continue;
      EXPECT_TRUE(d.ended) << name << " cut at " << cut;
      ASSERT_LE(d.frames.size(), whole.frames.size()) << name << " cut at " << cut;
      // The last two may be a picture decoded in part and a reference shown
      // early at the end.
      for (size_t i = 0; i + 2 < d.frames.size(); i++) {
        EXPECT_TRUE(d.frames[i] == whole.frames[i]) << name << " cut at " << cut << " frame " << i;
      }
    }
  }
}

TEST(MpegBroken, GarbageBetweenStartCodesGivesMessagesNotFaults) {
  // The fixed seed keeps the 60 noisy rounds the same on every run.
  std::mt19937 random(7);
  for (const char* name : {"ipb", "system"}) {
    const auto& clean = media(name);
    auto codes = start_codes(clean, -1);
    for (int round = 0; round < 60; round++) {
      std::vector<uint8_t> bytes = clean;
      // Overwrite a stretch after a few start codes with noise.
      for (int k = 0; k < 3; k++) {
        // Noise of 1 to 40 bytes starts 4 to 11 bytes after a randomly picked start code and stops
        // at the end of the file.
        size_t at = codes[random() % codes.size()] + 4 + random() % 8;
        size_t n = 1 + random() % 40;
        for (size_t i = 0; i < n && at + i < bytes.size(); i++) {
          bytes[at + i] = static_cast<uint8_t>(random());
        }
      }
      decoded d;
      decode_messages(bytes, &d, false);
      if (d.opened) {
        // Only the films that opened must reach their end; no frame content is compared.
        EXPECT_TRUE(d.ended) << name << " round " << round;
      }
    }
  }
}

}  // namespace

namespace {

// A start-code prefix whose zero bytes a refill has moved out of the buffer
// is still found, and the reader steps back into the buffer only.
TEST(MpegBroken, AStartCodeAcrossARefillIsFound) {
  const auto& clean = media("i");
  std::vector<uint8_t> header(clean.begin(), clean.begin() + start_codes(clean, 0xB8)[0]);
  // The 0xFF padding contains no zero bytes, so the appended end code is the only prefix after the
  // header; the loop moves it across 80 consecutive offsets between 79960 and 80039.
  for (size_t at = 79960; at < 80040; at++) {
    std::vector<uint8_t> bytes = header;
    bytes.resize(at, 0xFF);
    bytes.insert(bytes.end(), {0, 0, 1, 0xB7, 0xFF, 0xFF});
    decoded d;
    decode_messages(bytes, &d);
    EXPECT_TRUE(d.opened);
    EXPECT_TRUE(d.ended) << at;
  }
}

}  // namespace
