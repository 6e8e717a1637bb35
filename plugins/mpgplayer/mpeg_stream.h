// The decoding state of one MPEG-1 video stream, its pictures, and the
// decoder's operations from the bit reader up to the decoding loop.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>

struct MpegStream;
struct MpegDisplay;

// One decoded picture: planes are mb_width x 16 by mb_height x 16 luminance
// samples and half that each way for Cr and Cb.
struct MpegPicture {
  uint8_t* luminance;
  uint8_t* cr;
  uint8_t* cb;
  uint8_t* display;
  uint32_t locked;  // 2 = held as the older reference, 4 = as the newer one
  uint32_t show_time;
  // Beyond the record: the display buffer's size, which the output
  // conversion and the frame output never pass.
  size_t display_bytes;
};

// One of the player's display descriptors; the decoder hands it through to
// the frame output.
struct MpegDisplay {
  int32_t pos_x, pos_y;
  int32_t size_w, size_h;
  int32_t status;
  int32_t depth;
  const char* title;
  int32_t output_type;
  int32_t frame_ready;
  int32_t ring_index;
  uint8_t* frame_ring[5];
};

// What the frame output hands out for each shown picture: the planes cut to
// the header's size, strides in bytes.
struct MpegFramePlanes {
  const uint8_t* y;
  const uint8_t* cb;
  const uint8_t* cr;
  int y_stride;
  int c_stride;
  int width;
  int height;
  int frame;  // frame_count after this frame
};
using MpegFrameHook = void (*)(MpegStream* stream, MpegDisplay* display,
                               const MpegFramePlanes& planes, void* data);
// Called with the decoded picture (current_pic) just before its output
// conversion, in decoding order; tests watch the macroblock marks with it.
using MpegConvertHook = void (*)(MpegStream* stream, void* data);

struct MpegStream {
  uint32_t loop;
  uint32_t width, height;
  int32_t mb_height, mb_width;
  uint8_t aspect_code, rate_code;
  uint32_t bit_rate, vbv_size, constrained;
  uint8_t intra_matrix[64];
  uint8_t non_intra_matrix[64];
  uint8_t *seq_ext_data, *seq_user_data;
  uint32_t drop_frame, tc_hours, tc_minutes, tc_seconds, tc_pictures;
  uint32_t closed_gop, broken_link;
  uint8_t *gop_ext_data, *gop_user_data;
  uint32_t temporal_ref, picture_type, vbv_delay;
  uint32_t full_pel_forw, forw_r_size, forw_f;
  uint32_t full_pel_back, back_r_size, back_f;
  uint8_t *pic_extra, *pic_ext_data, *pic_user_data;
  int32_t slice_row, quant_scale;
  uint8_t* slice_extra;
  int32_t mb_address, prev_mb_address;
  int32_t h_forw_code, h_forw_r, v_forw_code, v_forw_r;
  int32_t h_back_code, h_back_r, v_back_code, v_back_r;
  int32_t cbp, mb_intra, prev_forw, prev_back, last_intra_address;
  int32_t prev_right_forw, prev_down_forw, prev_right_back, prev_down_back;
  int16_t coefficients[64];
  int16_t dc_pred_y, dc_pred_cr, dc_pred_cb;
  // Bit buffer.
  int32_t bit_offset;
  uint32_t* word_ptr;
  int32_t words_left;
  uint32_t* buffer_start;
  int32_t buffer_words_max;
  uint32_t film_ended;
  // File and system layer.
  int32_t system_layer;
  uint32_t leftover_count;
  uint32_t leftover_word;
  uint32_t at_eof;
  FILE* file;
  int32_t seek_offset;
  uint32_t swap_words, end_seen, audio_id, video_id, reserved_id;
  int32_t pred_right, pred_down, pred_right_half, pred_down_half;
  uint32_t cur_bits;
  int32_t depth;
  const char* file_name;
  int32_t output_type;
  uint8_t* mb_flags;
  int32_t frame_count;
  double start_time;
  MpegPicture *older_ref, *newer_ref, *current_pic;
  MpegPicture* ring[5];
  int32_t ppm_width, ppm_height, ppm_interval;

  // Beyond the record: the picture under decoding has not been handed to the
  // display order yet (a picture is shown once, whatever follows it), the
  // decoder stands on the end code, a block met a bad value and moved on to
  // the next start code, the size the ring was made for (in macroblocks
  // and in pixels), and
  // where shown pictures go.
  int32_t picture_open;  // 1 from its header, 2 once a slice has begun
  int32_t end_met;
  int32_t block_error;
  int32_t ring_mb_width, ring_mb_height;
  uint32_t shown_width, shown_height;
  MpegFrameHook frame_hook;
  void* hook_data;
  MpegConvertHook convert_hook;
  // The largest picture, in pixels, the stream's headers may ask for, and the time stamp of the picture
  // whose header was read, kept until its first slice makes the picture.
  int64_t max_pixels;
  uint32_t picture_time;
};


// Every size a sequence header can declare.
constexpr int64_t kMpegMaxPixels = int64_t(4095) * 4095;

// Words kept free behind a buffer's data, so that the end words and the
// reader's look-ahead never leave the allocation.
constexpr int kMpegBufferSlack = 8;

// A bit buffer of `words` words plus the slack behind it and one word in
// front of it: a start-code prefix may begin in a word a refill has moved
// away, and the reader then steps back into that front word.
uint32_t* mpeg_alloc_buffer(long words);
void mpeg_free_buffer(uint32_t* buffer);

// ---- Picture size limits: the widest and tallest picture, and (below) the
// most pixels, a header may ask for.
extern int mpeg_max_width;
extern int mpeg_max_height;
// Bounds the pictures streams made from now on may ask for, in pixels
// (kMpegMaxPixels unless set lower), as the caller's own limit.
void mpeg_set_max_picture_pixels(int64_t pixels);

// ---- Stream record, ring and display order.
MpegStream* NewMpegStream(int buffer_bytes);
void ResetMpegStream(MpegStream* stream);
void FreeMpegStream(MpegStream* stream, MpegDisplay* display);
MpegPicture* NewMpegPicture(MpegStream* stream, MpegDisplay* display);
// Makes (or takes from the ring) the picture a slice of the open picture is
// decoded into; 0 when none can be had.
int OpenPicture(MpegStream* stream, MpegDisplay* display);
void FreeMpegPicture(MpegPicture* picture, MpegDisplay* display);
void ShowDecodedPicture(MpegStream* stream, MpegDisplay* display);
void SetHideB(int value);
void SetSkipP(int value);
void mpeg_clock(int* seconds, int* microseconds);
double mpeg_now();
int mpeg_yield(int value);
void PrintTimeSummary(MpegStream* stream);
extern int hide_b_pictures;
extern int skip_p_pictures;

// ---- Frame output: counts the frame, hands its planes to the hook and its
// converted picture to the display's ring (mpeg_output.h).
void DisplayFrame(MpegStream* stream, MpegDisplay* display);
void ConvertPicture(MpegStream* stream);
extern int frame_range_on;
extern int first_shown_frame;
extern int last_shown_frame;

// ---- Bit reader.
void RefillBits(MpegStream* stream);
int PeekBitsEqual(int n, uint32_t value, MpegStream* stream);
int SeekStartCode(MpegStream* stream);
// The reader as a stream's first unit finds it: no system layer chosen yet,
// nothing held over, at the first start code.
void mpeg_start_reading(MpegStream* stream);
uint8_t* ReadHeaderData(MpegStream* stream);
uint8_t* ReadExtraInfo(MpegStream* stream);
extern const uint32_t bit_mask[8];

inline void mpeg_check_refill(MpegStream* s) {
  if (s->words_left < 2) RefillBits(s);
}
inline uint32_t mpeg_show(MpegStream* s, int n) {
  mpeg_check_refill(s);
  if (s->bit_offset + n <= 32) return s->cur_bits >> (32 - n);
  return (s->cur_bits >> (32 - n)) | (s->word_ptr[1] >> (64 - s->bit_offset - n));
}
inline uint32_t mpeg_show32(MpegStream* s) {
  mpeg_check_refill(s);
  if (s->bit_offset == 0) return s->cur_bits;
  return s->cur_bits | (s->word_ptr[1] >> (32 - s->bit_offset));
}
inline uint32_t mpeg_get(MpegStream* s, int n) {
  mpeg_check_refill(s);
  s->bit_offset += n;
  if (s->bit_offset < 32) {
    uint32_t r = s->cur_bits >> (32 - n);
    s->cur_bits <<= n;
    return r;
  }
  s->bit_offset -= 32;
  s->word_ptr++;
  s->words_left--;
  uint32_t bits = s->cur_bits;
  if (s->bit_offset) bits |= s->word_ptr[0] >> (n - s->bit_offset);
  uint32_t r = bits >> (32 - n);
  s->cur_bits = s->bit_offset ? s->word_ptr[0] << s->bit_offset : s->word_ptr[0];
  return r;
}
inline uint32_t mpeg_get1(MpegStream* s) { return mpeg_get(s, 1); }
inline void mpeg_flush(MpegStream* s, int n) {
  if (n > 0) (void)mpeg_get(s, n);
}
inline void mpeg_flush32(MpegStream* s) {
  mpeg_check_refill(s);
  s->word_ptr++;
  s->words_left--;
  s->cur_bits = s->bit_offset ? s->word_ptr[0] << s->bit_offset : s->word_ptr[0];
}

// ---- File input and system layer.
int FillBitBuffer(MpegStream* stream);
void ResetSystemState(MpegStream* stream);
int ReadVideoWords(uint32_t* buffer, int words_max, int32_t* words_left, uint32_t** word_ptr,
                   MpegStream* stream);
int ReadSystemLayer(MpegStream* stream, uint32_t code);
int ReadSystemCode(uint32_t* code, MpegStream* stream);
int ScanStartCode(FILE* file);
int ParsePackHeader(MpegStream* stream);
int ParseSystemHeader(MpegStream* stream);
int ParsePacket(int id, MpegStream* stream);
void DecodeClockReference(const uint8_t* bytes, uint32_t* high, uint32_t* low);
int ClockToSeconds(uint32_t high, uint32_t low, double* seconds);
uint32_t DecodeMuxRate(const uint8_t* bytes);
void DecodeStdBuffer(const uint8_t* bytes, int* scale, int* size);
void SeekToOffset(MpegStream* stream);

// ---- Variable-length code tables.
struct mpeg_vlc {
  int32_t value;
  int32_t length;
};
struct mpeg_mb_type {
  int32_t quant, forward, backward, pattern, intra, length;
};
extern mpeg_vlc mb_addr_inc_table[2048];
extern mpeg_vlc motion_code_table[2048];
extern mpeg_mb_type mb_type_p_table[64];
extern mpeg_mb_type mb_type_b_table[64];
extern const std::array<mpeg_vlc, 512> cbp_table;
extern const std::array<mpeg_vlc, 32> dc_size_lum_table;
extern const std::array<mpeg_vlc, 16> dc_size_lum_ext_table;
extern const std::array<mpeg_vlc, 32> dc_size_chrom_table;
extern const std::array<mpeg_vlc, 32> dc_size_chrom_ext_table;
extern const std::array<uint16_t, 256> coeff_first_table;
extern const std::array<uint16_t, 256> coeff_rest_table;
extern const std::array<uint16_t, 256> coeff_long_table0;
extern const std::array<uint16_t, 16> coeff_long_table1;
extern const std::array<uint16_t, 4> coeff_long_table2;
extern const std::array<uint16_t, 4> coeff_long_table3;
void InitDecodeTables();
void InitAddrIncTable();
void InitPTypeTable();
void InitBTypeTable();
void InitMotionTable();

// ---- Block parsing and dequantisation.
extern const int32_t zigzag_scan[64];
extern const uint8_t default_intra_matrix[64];
void ParseBlock(int block, MpegStream* stream);
// One coefficient's inverse quantisation, saturated to -2048..2047; inline,
// being in the innermost loop of the block parser.
inline int mpeg_saturate(int v) { return v < -2048 ? -2048 : v > 2047 ? 2047 : v; }
// Both round toward zero, to odd values, and saturate, all symmetric about
// zero but for the saturation's -2048: they work on the magnitude, without
// branches (the quantiser scale and the weight are never negative).
inline int mpeg_dequant_magnitude(unsigned product, bool negative) {
  unsigned t = product >> 4;
  t = t != 0 ? (t - 1) | 1 : 0;
  unsigned limit = negative ? 2048 : 2047;
  t = t < limit ? t : limit;
  return negative ? -static_cast<int>(t) : static_cast<int>(t);
}
inline int mpeg_dequant_intra(int level, int quant_scale, int weight) {
  unsigned magnitude = static_cast<unsigned>(level < 0 ? -level : level);
  return mpeg_dequant_magnitude(2 * magnitude * quant_scale * weight, level < 0);
}
inline int mpeg_dequant_non_intra(int level, int quant_scale, int weight) {
  unsigned magnitude = static_cast<unsigned>(level < 0 ? -level : level);
  return mpeg_dequant_magnitude((2 * magnitude + 1) * quant_scale * weight, level < 0);
}
void SkipBlock(int block, MpegStream* stream);

// ---- Motion vectors.
void ReconstructForwardVector(int* right, int* down, MpegStream* stream);
void ReconstructBackwardVector(int* right, int* down, MpegStream* stream);

// ---- Inverse DCT.
void Idct(int16_t* block);
// The transform in plain C++: Idct gives the same values with SIMD where the
// machine has it, and is this where it has not.
void IdctPortable(int16_t* block);
void IdctSparse(int16_t* block, int position);

// ---- Block reconstruction.
extern uint8_t crop_table[6144];
void InitCropTable();
void ReconIntraBlock(MpegStream* stream, int block);
void ReconForwardBlock(MpegStream* stream, int block, int right, int down, int zero);
void ReconBackwardBlock(MpegStream* stream, int block, int right, int down, int zero);
void ReconBidirBlock(MpegStream* stream, int block, int forw_right, int forw_down, int back_right,
                     int back_down, int zero);
void SkipPMacroblocks(MpegStream* stream);
void SkipBMacroblocks(MpegStream* stream);
void PredictSkippedBlock(const uint8_t* reference, uint8_t* scratch, int line, int column,
                         int line_length, int right, int down, int right_half, int down_half,
                         int size);

// ---- Macroblock layer, headers and the decoding loop.
int ParseMacroblock(MpegStream* stream);
MpegStream* DecodeNextUnit(uint32_t time_stamp, MpegStream* stream, int first,
                           MpegDisplay* display);
int ParseSequenceHeader(MpegStream* stream, MpegDisplay* display);
int ParseGroupHeader(MpegStream* stream);
int ParsePictureHeader(MpegStream* stream, uint32_t time_stamp);
int ParseSliceHeader(MpegStream* stream);
