#include "plugins/gif2bmp/gif2bmp.h"

#include <array>
#include <cstring>
#include <vector>

// The converter reports only through its result: the reader's complaints
// about a file are not passed on, so nothing here prints.

namespace {

constexpr int MAX_CODES = 4096;
constexpr int STACK_SIZE = 8192;

struct input {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  int byte() { return at < size ? data[at++] : -1; }
  bool read(uint8_t* out, size_t n) {
    if (size - at < n) {
      at = size;
      return false;
    }
    memcpy(out, data + at, n);
    at += n;
    return true;
  }
};

// Three arrays of 256 bytes: red, green and blue.
struct color_map {
  uint8_t rgb[3][256] = {};
};

// An entry that cannot be read repeats the one before it.
void read_color_map(input& in, int entries, color_map& map) {
  for (int i = 0; i < entries && i < 256; i++) {
    uint8_t e[3];
    if (in.read(e, 3)) {
      for (int c = 0; c < 3; c++) map.rgb[c][i] = e[c];
    } else if (i > 0) {
      for (int c = 0; c < 3; c++) map.rgb[c][i] = map.rgb[c][i - 1];
    }
  }
}

// One data sub-block into `out`; its length, 0 for the terminator, -1 when
// the data ends inside it.
int data_block(input& in, uint8_t* out, bool& zero_block) {
  const int count = in.byte();
  if (count < 0) return -1;
  zero_block = count == 0;
  if (count > 0 && !in.read(out, static_cast<size_t>(count))) return -1;
  return count;
}

void skip_blocks(input& in) {
  uint8_t scratch[256];
  bool zero = false;
  while (data_block(in, scratch, zero) > 0) {
  }
}

// Variable-length codes, least significant bit first, across sub-blocks.
class lzw_decoder {
 public:
  lzw_decoder(input& in, int min_code_size) : in_(in), min_size_(min_code_size) {
    clear_ = 1 << min_size_;
    end_ = clear_ + 1;
    reset_table();
  }

  // The next pixel value; negative at the end of the data (-2 at the end
  // code, -1 when the data ran out or broke).
  int next() {
    if (fresh_) {
      fresh_ = false;
      int code;
      do code = code_();
      while (code == clear_);
      if (code < 0 || code == end_) return code < 0 ? -1 : -2;
      first_ = old_ = code;
      return code;
    }
    if (sp_ > 0) return stack_[--sp_];

    int code = code_();
    if (code < 0) return -1;
    if (code == clear_) {
      reset_table();
      fresh_ = false;
      do code = code_();
      while (code == clear_);
      if (code < 0 || code == end_) return code < 0 ? -1 : -2;
      first_ = old_ = code;
      return code;
    }
    if (code == end_) {
      if (!zero_block_) skip_blocks(in_);
      return -2;
    }

    const int incoming = code;
    if (code >= next_) {
      if (!push(first_)) return -1;
      code = old_;
    }
    // A table whose entry leads back to itself would loop for ever: the
    // stack's bound ends the image instead.
    while (code >= clear_) {
      if (!push(suffix_[code])) return -1;
      code = prefix_[code];
    }
    first_ = suffix_[code];
    if (!push(first_)) return -1;
    if (next_ < MAX_CODES) {
      prefix_[next_] = static_cast<uint16_t>(old_);
      suffix_[next_] = static_cast<uint8_t>(first_);
      next_++;
      if (next_ >= limit_ && limit_ < MAX_CODES) {
        limit_ *= 2;
        code_size_++;
      }
    }
    old_ = incoming;
    return stack_[--sp_];
  }

 private:
  void reset_table() {
    code_size_ = min_size_ + 1;
    limit_ = 2 * clear_;
    next_ = clear_ + 2;
    for (int i = 0; i < MAX_CODES; i++) {
      prefix_[i] = 0;
      suffix_[i] = static_cast<uint8_t>(i < clear_ ? i : 0);
    }
    sp_ = 0;
  }

  bool push(int value) {
    if (sp_ >= STACK_SIZE) return false;
    stack_[sp_++] = static_cast<uint8_t>(value);
    return true;
  }

  int code_() {
    if (bit_ + code_size_ > last_bit_) {
      if (done_) return -1;
      // The last two bytes stay in front of the next sub-block, so a code
      // may straddle the two.
      buffer_[0] = buffer_[last_byte_ - 2];
      buffer_[1] = buffer_[last_byte_ - 1];
      const int count = data_block(in_, buffer_.data() + 2, zero_block_);
      if (count <= 0) done_ = true;
      const int added = count > 0 ? count : 0;
      bit_ = bit_ - last_bit_ + 16;
      last_byte_ = 2 + added;
      last_bit_ = last_byte_ * 8;
      if (bit_ + code_size_ > last_bit_) return -1;
    }
    int code = 0;
    for (int i = 0; i < code_size_; i++, bit_++)
      if (buffer_[static_cast<size_t>(bit_ / 8)] & (1 << (bit_ % 8))) code |= 1 << i;
    return code;
  }

  input& in_;
  int min_size_;
  int clear_, end_;
  int code_size_ = 0, limit_ = 0, next_ = 0;
  int first_ = 0, old_ = 0;
  bool fresh_ = true;
  bool zero_block_ = false;
  std::array<uint16_t, MAX_CODES> prefix_{};
  std::array<uint8_t, MAX_CODES> suffix_{};
  std::array<uint8_t, STACK_SIZE> stack_{};
  int sp_ = 0;
  std::array<uint8_t, 2 + 255> buffer_{};
  int bit_ = 0, last_bit_ = 0, last_byte_ = 2;
  bool done_ = false;
};

uint32_t get16(const uint8_t* p) { return p[0] | uint32_t{p[1]} << 8; }

bool read_image(input& in, const uint8_t* descriptor, const color_map& map, raster_picture& image,
                uint64_t max_pixels) {
  const uint32_t width = get16(descriptor + 4), height = get16(descriptor + 6);
  const bool interlaced = descriptor[8] & 0x40;
  if (!raster_picture_alloc(image, width, height, 8, max_pixels)) return false;
  image.palette.assign(256 * 4, 0);
  for (size_t i = 0; i < 256; i++) {
    image.palette[4 * i] = map.rgb[2][i];
    image.palette[4 * i + 1] = map.rgb[1][i];
    image.palette[4 * i + 2] = map.rgb[0][i];
  }
  image.image_size = width * height;
  image.colors_used = image.colors_important = 256;

  // A minimum code size outside what 8-bit pixels need is a broken stream:
  // the image stays blank.
  const int min_code_size = in.byte();
  if (min_code_size < 1 || min_code_size > 8) return true;
  lzw_decoder lzw(in, min_code_size);
  const int clear = 1 << min_code_size;

  static constexpr uint32_t pass_start[] = {0, 4, 2, 1}, pass_step[] = {8, 8, 4, 2};
  uint32_t x = 0, y = 0;
  int pass = 0;
  for (int v; (v = lzw.next()) >= 0;) {
    if (v >= clear) break;
    image.pixels[size_t{y} * width + x] = static_cast<uint8_t>(v);
    if (++x < width) continue;
    x = 0;
    if (!interlaced) {
      if (++y >= height) break;
      continue;
    }
    y += pass_step[pass];
    while (y >= height) {
      if (++pass > 3) break;
      y = pass_start[pass];
    }
    if (pass > 3) break;
  }
  return true;
}

}  // namespace

bool gif_read(const uint8_t* data, size_t size, raster_picture& image, uint64_t max_pixels) {
  if (!data) return false;
  input in{data, size};
  uint8_t magic[6];
  if (!in.read(magic, 6) || memcmp(magic, "GIF", 3) != 0) return false;
  if (memcmp(magic + 3, "87a", 3) != 0 && memcmp(magic + 3, "89a", 3) != 0) return false;
  uint8_t screen[7];
  if (!in.read(screen, 7)) return false;
  color_map global;
  if (screen[4] & 0x80) read_color_map(in, 2 << (screen[4] & 7), global);

  for (;;) {
    const int c = in.byte();
    if (c < 0 || c == ';') return false;
    if (c == '!') {
      if (in.byte() < 0) continue;
      skip_blocks(in);
      continue;
    }
    if (c != ',') continue;
    uint8_t descriptor[9];
    if (!in.read(descriptor, 9)) return false;
    if (descriptor[8] & 0x80) {
      color_map local;
      read_color_map(in, 1 << ((descriptor[8] & 7) + 1), local);
      return read_image(in, descriptor, local, image, max_pixels);
    }
    return read_image(in, descriptor, global, image, max_pixels);
  }
}

char* gif2bmp(const char* name) {
  return raster_convert(name, gif_read);
}
