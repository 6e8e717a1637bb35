/*
 * Provides the decoder's test fixtures. decode_bytes feeds a byte string to the decoder's
 * open-and-step loop through an in-memory file, and a frame hook collects each shown picture into
 * the result. reference_frames gets ffmpeg's own decoding of a file as raw 4:2:0 planes, which
 * compare then measures against. field and bytes_of_bits build streams bit by bit for
 * declared_film. bit_stream and picture_stream give parsers and reconstruction routines a stream
 * set up by hand, with no file opened.
 */
#include "plugins/mpgplayer/mpeg_test_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "plugins/mpgplayer/mpeg_lowlevel.h"

namespace mpeg_test {

namespace {

// Keeps only the size, leaving the planes empty, so frames from this hook compare equal on width
// and height alone.
void collect_size(MpegStream*, MpegDisplay*, const MpegFramePlanes& p, void* data) {
  frame f;
  f.width = p.width;
  f.height = p.height;
  static_cast<std::vector<frame>*>(data)->push_back(std::move(f));
}

void collect(MpegStream*, MpegDisplay*, const MpegFramePlanes& p, void* data) {
  auto* out = static_cast<std::vector<frame>*>(data);
  frame f;
  f.width = p.width;
  f.height = p.height;
  // Chroma sizes round up, so a width of 5 gives cw 3; rows are copied without their stride
  // padding.
  int cw = (p.width + 1) / 2, ch = (p.height + 1) / 2;
  for (int y = 0; y < p.height; y++) f.y.insert(f.y.end(), p.y + y * p.y_stride, p.y + y * p.y_stride + p.width);
  for (int y = 0; y < ch; y++) f.cb.insert(f.cb.end(), p.cb + y * p.c_stride, p.cb + y * p.c_stride + cw);
  for (int y = 0; y < ch; y++) f.cr.insert(f.cr.end(), p.cr + y * p.c_stride, p.cr + y * p.c_stride + cw);
  out->push_back(std::move(f));
}

// The value's low bits, highest first, as bytes_of_bits reads them.
std::string field(uint32_t value, int bits) {
  std::string out;
  for (int i = bits - 1; i >= 0; i--) out += ((value >> i) & 1) ? '1' : '0';
  return out;
}

}  // namespace

decoded decode_bytes(const std::vector<uint8_t>& bytes, int max_steps, bool keep_planes) {
  decoded result;
  // fmemopen takes a non-const buffer, so the bytes are copied.
  std::vector<uint8_t> copy = bytes;
  if (copy.empty()) copy.push_back(0);  // fmemopen refuses a size of 0
  // Empty input is opened as the single zero byte pushed above.
  FILE* f = fmemopen(copy.data(), bytes.size() ? bytes.size() : 1, "rb");
  if (!f) return result;
  MpegDisplay display{};
  display.depth = 24;
  display.output_type = 7;
  MpegStream* s = NewMpegStream(80000);
  s->file = f;
  s->frame_hook = keep_planes ? collect : collect_size;
  s->hook_data = &result.frames;
  // The opened stream replaces s; null means it could not be opened, and only the file is closed.
  s = MpegOpenStream(s, &display);
  if (s) {
    result.opened = true;
    for (int i = 0; i < max_steps && !s->end_met; i++) {
      // A step that shows nothing once the data has ended stops the loop early.
      if (!MpegStepStream(s, &display) && s->film_ended) break;
    }
    result.ended = s->end_met != 0;
    // Ring slots are made only when a picture's first slice opens it, so non-null slots count the
    // pictures made.
    for (const MpegPicture* p : s->ring) result.pictures_made += p != nullptr;
    FreeMpegStream(s, &display);
  }
  fclose(f);
  return result;
}

std::string media_dir() {
  // The process id and a per-process counter give each call its own directory, even with test
  // processes running side by side.
  static int n = 0;
  std::string dir = std::string(KIVO_BINARY_DIR) + "/test_media/mpeg_" +
                    std::to_string(getpid()) + "_" + std::to_string(n++);
  std::filesystem::create_directories(dir);
  return dir;
}

bool ffmpeg(const std::string& args) {
  std::string cmd = "ffmpeg -nostdin -v error -y " + args;
  return system(cmd.c_str()) == 0;
}

std::vector<frame> reference_frames(const std::string& path, int width, int height) {
  std::string raw = path + ".ref.yuv";
  std::vector<frame> frames;
  if (!ffmpeg("-idct int -i " + path + " -f rawvideo -pix_fmt yuv420p -fps_mode passthrough " +
              raw)) {
    return frames;
  }
  std::vector<uint8_t> bytes = file_bytes(raw);
  size_t cw = (width + 1) / 2, ch = (height + 1) / 2;
  size_t ysize = size_t(width) * height, csize = cw * ch, fsize = ysize + 2 * csize;
  // A trailing partial frame is dropped; at 16 x 16 each frame takes 256 + 2 * 64 = 384 bytes.
  for (size_t at = 0; at + fsize <= bytes.size(); at += fsize) {
    frame f;
    f.width = width;
    f.height = height;
    f.y.assign(bytes.begin() + at, bytes.begin() + at + ysize);
    f.cb.assign(bytes.begin() + at + ysize, bytes.begin() + at + ysize + csize);
    f.cr.assign(bytes.begin() + at + ysize + csize, bytes.begin() + at + fsize);
    frames.push_back(std::move(f));
  }
  return frames;
}

plane_stats compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  plane_stats st{0, 0, 0};
  // Planes of different sizes, or empty ones, give all-zero stats.
  if (a.size() != b.size() || a.empty()) return st;
  double se = 0;
  size_t same = 0;
  for (size_t i = 0; i < a.size(); i++) {
    int d = int(a[i]) - int(b[i]);
    se += d * d;
    st.max_diff = std::max(st.max_diff, std::abs(d));
    same += d == 0;
  }
  // If every sample is off by 1, the squared error equals the sample count and psnr is 10
  // log10(65025), about 48.1.
  st.psnr = se == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * a.size() / se);
  st.exact_share = double(same) / a.size();
  return st;
}

std::vector<uint8_t> bytes_of_bits(const std::string& bits) {
  std::vector<uint8_t> bytes;
  int n = 0, acc = 0;
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    acc = acc * 2 + (c == '1');
    if (++n == 8) {
      bytes.push_back(static_cast<uint8_t>(acc));
      n = acc = 0;
    }
  }
  // A partial last byte is shifted to the top, so "101" gives 0xA0.
  if (n) bytes.push_back(static_cast<uint8_t>(acc << (8 - n)));
  return bytes;
}

std::vector<uint8_t> declared_film(int width, int height, int pictures, bool slices) {
  std::vector<uint8_t> out;
  auto unit = [&out](const std::string& bits) {
    std::vector<uint8_t> b = bytes_of_bits(bits);
    out.insert(out.end(), b.begin(), b.end());
  };
  // Field order follows ParseSequenceHeader: 12-bit width and height, 4-bit aspect and rate codes,
  // an 18-bit bit rate, a marker, a 10-bit buffer size, the constrained flag, and two flags for no
  // matrices.
  unit(field(0x1B3, 32) + field(width, 12) + field(height, 12) + "0001 0011" + field(1000, 18) +
       "1" + field(20, 10) + "000");
  // The second-to-last bit sets the closed flag, so B pictures would not need an older reference.
  unit(field(0x1B8, 32) + "0 00000 000000 1 000000 000000 1 0");
  for (int n = 0; n < pictures; n++) {
    // Type 001 is an intra picture. The 10-bit field keeps only the low bits of n, and the final 0
    // means no extra information follows.
    unit(field(0x100, 32) + field(n, 10) + "001" + field(0xFFFF, 16) + "0");
    // Address increment 1, intra; four luminance and two chrominance blocks
    // of DC size 0, each ended at once.
    if (slices) unit(field(0x101, 32) + "01000 0 1 1 10010 10010 10010 10010 0010 0010");
  }
  // The sequence end code sets end_met, so decode_bytes reports the film as ended.
  unit(field(0x1B7, 32));
  return out;
}

MpegStream* bit_stream(const std::string& bits) {
  std::vector<uint8_t> bytes = bytes_of_bits(bits);
  while (bytes.size() % 4) bytes.push_back(0);
  MpegStream* s = NewMpegStream(80000);
  size_t words = bytes.size() / 4;
  for (size_t i = 0; i < words; i++) {
    s->buffer_start[i] = (uint32_t(bytes[4 * i]) << 24) | (uint32_t(bytes[4 * i + 1]) << 16) |
                         (uint32_t(bytes[4 * i + 2]) << 8) | bytes[4 * i + 3];
  }
  // The same end words keep_reader_in_buffer writes sit behind the data, so a parser that runs
  // past the bits meets an end code inside the buffer.
  s->buffer_start[words] = 0;
  s->buffer_start[words + 1] = 0x1B7;
  s->words_left = static_cast<int32_t>(words);
  s->word_ptr = s->buffer_start;
  s->cur_bits = s->buffer_start[0];
  s->system_layer = 0;
  s->at_eof = 1;
  return s;
}

MpegStream* picture_stream(int width, int height) {
  MpegStream* s = NewMpegStream(80000);
  s->width = width;
  s->height = height;
  s->mb_width = (width + 15) / 16;
  s->mb_height = (height + 15) / 16;
  // Every slot is made up front at this size, and ring_mb sizes are set to match, as a sequence
  // header would leave them.
  for (auto*& p : s->ring) p = NewMpegPicture(s, nullptr);
  s->ring_mb_width = s->mb_width;
  s->ring_mb_height = s->mb_height;
  s->system_layer = 0;
  s->at_eof = 1;
  return s;
}

}  // namespace mpeg_test
