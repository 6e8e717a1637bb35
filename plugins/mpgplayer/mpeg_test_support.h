// Fixtures of the decoder's tests: decoding files and byte strings to
// frames, making streams with the ffmpeg tool, comparing pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/os/file_bytes_test_support.h"
#include "plugins/mpgplayer/mpeg_stream.h"

namespace mpeg_test {

// One shown picture, planes cut to the header's size.
struct frame {
  int width = 0, height = 0;
  std::vector<uint8_t> y, cb, cr;
  bool operator==(const frame&) const = default;
};

struct decoded {
  bool opened = false;
  bool ended = false;  // the end code was met
  int pictures_made = 0;  // pictures of the ring made by the film's end
  std::vector<frame> frames;
};

// Opens the bytes as a movie file and steps until the end code has shown the
// last picture (or `max_steps` steps, or a step that shows nothing at the end).
// Without `keep_planes` only the frames' sizes are kept.
decoded decode_bytes(const std::vector<uint8_t>& bytes, int max_steps = 10000,
                     bool keep_planes = true);

using os_test::file_bytes;
using os_test::write_bytes;

// A fresh directory for one test's media.
std::string media_dir();

// Runs the ffmpeg tool quietly with the arguments; true on success.
bool ffmpeg(const std::string& args);

// ffmpeg's own decoding of a file, frame by frame.
std::vector<frame> reference_frames(const std::string& path, int width, int height);

struct plane_stats {
  double psnr;       // 99 for identical planes
  int max_diff;
  double exact_share;
};
plane_stats compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b);

// The bits ("1 0101 ..."; blanks ignored) as bytes, the last one filled
// with zeros.
std::vector<uint8_t> bytes_of_bits(const std::string& bits);

// A film of a few bytes that declares its size: a sequence header, a group,
// intra pictures each of one slice with one grey macroblock (or none), the
// end code.
std::vector<uint8_t> declared_film(int width, int height, int pictures, bool slices);

// A stream reading the given bits ("1 0101 ..."; blanks ignored) from memory,
// followed by the end words, as the block and macroblock parsers see it.
MpegStream* bit_stream(const std::string& bits);

// A stream with pictures of one size and nothing to read, for the
// reconstruction routines.
MpegStream* picture_stream(int width, int height);

}  // namespace mpeg_test
