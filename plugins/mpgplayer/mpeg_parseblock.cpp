// Block parsing: DC prediction, run/level pairs, inverse scan and inverse
// quantisation into the stream's coefficients, then the inverse DCT.
#include <cstring>

#include "plugins/mpgplayer/mpeg_stream.h"

const int32_t zigzag_scan[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const uint8_t default_intra_matrix[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

namespace {

constexpr int kEndOfBlock = 62;

// The longest block: a DC code with its bits, 64 escaped pairs and the end
// of block, well under 64 words.
constexpr int kBlockWords = 64;

// Reads a block straight from the buffer's words through a 64-bit window.
// The caller has made sure the whole block lies in the buffer, so no read
// needs a refill check; finish() hands the position back to the stream.
class window_reader {
 public:
  explicit window_reader(MpegStream* s) : s_(s), p_(s->word_ptr), off_(s->bit_offset) { load(); }
  uint32_t show32() const { return static_cast<uint32_t>(window_ >> 32); }
  void flush(int n) {
    off_ += n;
    if (off_ < 32) {
      window_ <<= n;
      return;
    }
    p_++;
    off_ -= 32;
    load();
  }
  uint32_t get(int n) {
    uint32_t r = show32() >> (32 - n);
    flush(n);
    return r;
  }
  void finish() {
    s_->words_left -= static_cast<int32_t>(p_ - s_->word_ptr);
    s_->word_ptr = p_;
    s_->bit_offset = off_;
    s_->cur_bits = p_[0] << off_;
  }

 private:
  void load() { window_ = (static_cast<uint64_t>(p_[0]) << 32 | p_[1]) << off_; }

  MpegStream* s_;
  uint32_t* p_;
  int off_;          // bits of p_[0] already read
  uint64_t window_;  // the next 64 - off_ bits at least, from the position on
};

// The stream's own reader, with its refill checks: for the last block of
// the data, where the reader may have to move on into the end words.
class stream_reader {
 public:
  explicit stream_reader(MpegStream* s) : s_(s) {}
  uint32_t show32() const { return mpeg_show32(s_); }
  void flush(int n) { mpeg_flush(s_, n); }
  uint32_t get(int n) { return mpeg_get(s_, n); }
  void finish() {}

 private:
  MpegStream* s_;
};

// A level as its magnitude and sign, the form the dequantisation works on.
struct level_of_pair {
  unsigned magnitude;
  bool negative;
};

// One run/level pair; a run of 62 or more ends the block's loop.
template <class Reader>
inline int decode_pair(Reader& r, bool first, level_of_pair* level) {
  uint32_t w = r.show32();
  uint32_t b = w >> 24;
  if (b < 4) {
    uint16_t e = b == 0   ? coeff_long_table0[(w >> 16) & 255]
                 : b == 1 ? coeff_long_table1[(w >> 20) & 15]
                 : b == 2 ? coeff_long_table2[(w >> 22) & 3]
                          : coeff_long_table3[(w >> 22) & 3];
    int n = (e & 15) + 2;
    *level = {static_cast<unsigned>((e >> 4) & 63), ((w >> (32 - n)) & 1) != 0};
    r.flush(n);
    return e >> 10;
  }
  uint16_t e = first ? coeff_first_table[b] : coeff_rest_table[b];
  int run = e >> 10;
  if (run == kEndOfBlock) return run;
  if (run == 61) {
    uint32_t x = (w >> 12) & 0x3FFF;
    run = static_cast<int>(x >> 8);
    unsigned c = x & 255;
    if (c == 0) {
      *level = {(w >> 4) & 255, false};
      r.flush(28);
    } else if (c == 128) {
      *level = {256 - ((w >> 4) & 255), true};
      r.flush(28);
    } else {
      *level = c < 128 ? level_of_pair{c, false} : level_of_pair{256 - c, true};
      r.flush(20);
    }
    return run;
  }
  int len = (e & 15) + 1;
  *level = {static_cast<unsigned>((e >> 4) & 63), ((w >> (31 - len)) & 1) != 0};
  r.flush(len + 1);
  return run;
}

template <class Reader>
inline int dc_differential(Reader& r, bool luminance) {
  uint32_t w = r.show32() >> 16;
  mpeg_vlc e;
  if (luminance) {
    e = (w >> 11) < 31 ? dc_size_lum_table[w >> 11] : dc_size_lum_ext_table[(w >> 7) - 496];
  } else {
    e = (w >> 11) < 31 ? dc_size_chrom_table[w >> 11] : dc_size_chrom_ext_table[(w >> 6) - 992];
  }
  int size = e.value, n = e.length;
  r.flush(n);
  if (size <= 0) return 0;
  int d = static_cast<int>(r.get(size));
  if (d & (1 << (size - 1))) return d;
  return d - ((1 << size) - 1);
}

template <bool Store, class Reader>
void parse_block(int k, MpegStream* s, Reader r) {
  int16_t* coef = s->coefficients;
  if (Store) memset(coef, 0, sizeof(s->coefficients));
  const int q = s->quant_scale;
  int count = 0, last = 0, p = 0;
  level_of_pair level{};
  // Intra levels scale by 2 x level, the others by 2 x level + 1.
  const uint8_t* m = s->mb_intra ? s->intra_matrix : s->non_intra_matrix;
  const int odd = s->mb_intra ? 0 : 1;
  if (s->mb_intra) {
    int diff = dc_differential(r, k < 4);
    if (Store) {
      int16_t* past = k < 4 ? &s->dc_pred_y : k == 4 ? &s->dc_pred_cb : &s->dc_pred_cr;
      int pred = *past;
      if ((k == 0 || k == 4 || k == 5) && s->mb_address - s->last_intra_address >= 2) pred = 1024;
      int dc = mpeg_saturate(pred + 8 * diff);
      *past = static_cast<int16_t>(dc);
      coef[0] = static_cast<int16_t>(dc);
      count = dc != 0;
    }
  } else {
    int run = decode_pair(r, true, &level);
    p = run > 63 ? 63 : run;
    if (Store) {
      int i = zigzag_scan[p];
      coef[i] = static_cast<int16_t>(mpeg_dequant_magnitude((2 * level.magnitude + odd) * q * m[i], level.negative));
      count = coef[i] != 0;
      last = i;
    }
  }
  for (;;) {
    int run = decode_pair(r, false, &level);
    if (run >= kEndOfBlock) break;
    p += run + 1;
    if (p > 63) break;
    if (Store) {
      int i = zigzag_scan[p];
      coef[i] = static_cast<int16_t>(mpeg_dequant_magnitude((2 * level.magnitude + odd) * q * m[i], level.negative));
      count++;
      last = i;
    }
  }
  r.flush(2);
  r.finish();
  if (Store) {
    if (count == 1) {
      IdctSparse(coef, last);
    } else {
      Idct(coef);
    }
  }
}

template <bool Store>
void parse_block(int k, MpegStream* s) {
  if (s->words_left < 100) RefillBits(s);
  if (s->words_left > kBlockWords) {
    parse_block<Store>(k, s, window_reader(s));
  } else {
    parse_block<Store>(k, s, stream_reader(s));
  }
}

}  // namespace

void ParseBlock(int block, MpegStream* s) { parse_block<true>(block, s); }
void SkipBlock(int block, MpegStream* s) { parse_block<false>(block, s); }
