// The stream record, its ring of pictures and their display order; the
// headers and the decoding loop; block reconstruction and motion
// compensation.
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>

#include "plugins/mpgplayer/mpeg_output.h"
#include "plugins/mpgplayer/mpeg_stream.h"

int mpeg_max_width = 4095;
int mpeg_max_height = 4095;
int hide_b_pictures = 0;
int skip_p_pictures = 0;

namespace {
std::atomic<int64_t> max_picture_pixels{kMpegMaxPixels};
}

void mpeg_set_max_picture_pixels(int64_t pixels) {
  max_picture_pixels.store(std::clamp<int64_t>(pixels, 1, kMpegMaxPixels));
}

void SetHideB(int value) { hide_b_pictures = value; }
void SetSkipP(int value) { skip_p_pictures = value; }

void mpeg_clock(int* seconds, int* microseconds) {
  timeval tv;
  gettimeofday(&tv, nullptr);
  *seconds = static_cast<int>(tv.tv_sec % 60);
  *microseconds = static_cast<int>(tv.tv_usec / 1000) * 1000;
}

double mpeg_now() {
  int sec, usec;
  mpeg_clock(&sec, &usec);
  return sec + usec / 1000000.0;
}

int mpeg_yield(int value) {
  std::this_thread::yield();
  return value;
}

void PrintTimeSummary(MpegStream*) {}

namespace {

bool tables_ready = false;

void free_header_data(uint8_t*& p) {
  free(p);
  p = nullptr;
}

}  // namespace

// ---- Stream record and ring

MpegStream* NewMpegStream(int buffer_bytes) {
  if (buffer_bytes < 4) return nullptr;
  if (!tables_ready) {
    InitDecodeTables();
    InitCropTable();
    tables_ready = true;
  }
  auto* s = static_cast<MpegStream*>(calloc(1, sizeof(MpegStream)));
  if (!s) return nullptr;
  memcpy(s->intra_matrix, default_intra_matrix, 64);
  memset(s->non_intra_matrix, 16, 64);
  int words = (buffer_bytes + 3) / 4;
  s->buffer_start = mpeg_alloc_buffer(words);
  if (!s->buffer_start) {
    free(s);
    return nullptr;
  }
  s->buffer_words_max = words - 1;
  s->word_ptr = s->buffer_start;
  s->system_layer = -1;
  s->ppm_width = s->ppm_height = s->ppm_interval = -1;
  s->depth = 24;
  s->output_type = 7;
  s->max_pixels = max_picture_pixels.load();
  return s;
}

void ResetMpegStream(MpegStream* s) {
  s->older_ref = s->newer_ref = s->current_pic = nullptr;
  for (auto* p : s->ring) {
    if (p) p->locked = 0;
  }
  s->words_left = 0;
  s->bit_offset = 0;
  s->word_ptr = s->buffer_start;
  s->cur_bits = 0;
  s->film_ended = 0;
  s->start_time = mpeg_now();
  s->frame_count = 0;
  s->at_eof = 0;
  s->picture_open = 0;
  s->end_met = 0;
}

void FreeMpegPicture(MpegPicture* p, MpegDisplay*) {
  if (!p) return;
  free(p->luminance);
  free(p->cr);
  free(p->cb);
  free(p->display);
  free(p);
}

namespace {

void free_ring(MpegStream* s, MpegDisplay* d) {
  for (auto*& p : s->ring) {
    FreeMpegPicture(p, d);
    p = nullptr;
  }
  s->older_ref = s->newer_ref = s->current_pic = nullptr;
  s->picture_open = 0;
  s->ring_mb_width = s->ring_mb_height = 0;
}

}  // namespace

void FreeMpegStream(MpegStream* s, MpegDisplay* d) {
  if (!s) return;
  free_header_data(s->seq_ext_data);
  free_header_data(s->seq_user_data);
  free_header_data(s->gop_ext_data);
  free_header_data(s->gop_user_data);
  free_header_data(s->pic_extra);
  free_header_data(s->pic_ext_data);
  free_header_data(s->pic_user_data);
  free_header_data(s->slice_extra);
  mpeg_free_buffer(s->buffer_start);
  free_ring(s, d);
  free(s->mb_flags);
  free(s);
  // The frames shown from the stream go with it: a display without a
  // player keeps no other owner of them.
  if (d) {
    for (auto*& dib : d->frame_ring) {
      free(dib);
      dib = nullptr;
    }
    d->frame_ready = 0;
    d->ring_index = 0;
  }
}

MpegPicture* NewMpegPicture(MpegStream* s, MpegDisplay*) {
  size_t w = size_t(s->mb_width) * 16, h = size_t(s->mb_height) * 16;
  // A depth outside 1 to 32 bits (none the player sets) is taken as its
  // nearest; the size never wraps.
  int depth_bytes = s->depth / 8;
  if (depth_bytes <= 0) depth_bytes = 1;
  if (depth_bytes >= 3) depth_bytes = 4;
  size_t p = size_t(depth_bytes);
  size_t z = (s->output_type == 5 || (s->output_type >= 16 && s->output_type <= 18)) ? 2 : 1;
  auto* pic = static_cast<MpegPicture*>(calloc(1, sizeof(MpegPicture)));
  if (!pic) return nullptr;
  // Zeroed pages cost nothing until a picture is decoded into them. The
  // output may need more than its depth says (16-bit full colour at depth 8,
  // 32-bit image files at any depth).
  size_t bytes = w * h * z * z * p;
  if (MpegDisplayBytes(s) > bytes) bytes = MpegDisplayBytes(s);
  pic->display = static_cast<uint8_t*>(calloc(bytes, 1));
  pic->display_bytes = bytes;
  pic->luminance = static_cast<uint8_t*>(calloc(w, h));
  pic->cr = static_cast<uint8_t*>(calloc(w * h / 4, 1));
  pic->cb = static_cast<uint8_t*>(calloc(w * h / 4, 1));
  if (!pic->display || !pic->luminance || !pic->cr || !pic->cb) {
    FreeMpegPicture(pic, nullptr);
    return nullptr;
  }
  return pic;
}

void ShowDecodedPicture(MpegStream* s, MpegDisplay* d) {
  s->picture_open = 0;
  if (!s->current_pic) return;
  if (hide_b_pictures && s->picture_type == 3) return;
  ConvertPicture(s);
  if (s->picture_type == 1 || s->picture_type == 2) {
    if (!s->newer_ref) {
      s->newer_ref = s->current_pic;
      s->newer_ref->locked |= 4;
      return;
    }
    if (s->older_ref) s->older_ref->locked &= ~2u;
    s->older_ref = s->newer_ref;
    s->older_ref->locked &= ~4u;
    s->older_ref->locked |= 2;
    s->newer_ref = s->current_pic;
    s->newer_ref->locked |= 4;
    s->current_pic = s->older_ref;
    DisplayFrame(s, d);
    return;
  }
  DisplayFrame(s, d);
}

// ---- Headers

namespace {

// Reads the extension and user data that may follow a header, each
// replacing the array of the header before.
void read_ext_and_user(MpegStream* s, uint8_t*& ext, uint8_t*& user) {
  SeekStartCode(s);
  if (mpeg_show32(s) == 0x1B5) {
    mpeg_flush32(s);
    free_header_data(ext);
    ext = ReadHeaderData(s);
    SeekStartCode(s);
  }
  if (mpeg_show32(s) == 0x1B2) {
    mpeg_flush32(s);
    free_header_data(user);
    user = ReadHeaderData(s);
    SeekStartCode(s);
  }
}

void load_matrix(MpegStream* s, uint8_t* matrix) {
  for (int i = 0; i < 64; i++) matrix[zigzag_scan[i]] = static_cast<uint8_t>(mpeg_get(s, 8));
}

// The ring slot the next picture goes to: a made picture no reference
// holds, else one not made yet; null when every slot is held.
MpegPicture** free_slot(MpegStream* s) {
  for (auto*& p : s->ring) {
    if (p && p->locked == 0) return &p;
  }
  for (auto*& p : s->ring) {
    if (!p) return &p;
  }
  return nullptr;
}

}  // namespace

int ParseSequenceHeader(MpegStream* s, MpegDisplay* d) {
  mpeg_flush32(s);
  uint32_t width = mpeg_get(s, 12);
  uint32_t height = mpeg_get(s, 12);
  s->aspect_code = static_cast<uint8_t>(mpeg_get(s, 4));
  s->rate_code = static_cast<uint8_t>(mpeg_get(s, 4));
  s->bit_rate = mpeg_get(s, 18);
  mpeg_flush(s, 1);
  s->vbv_size = mpeg_get(s, 10);
  s->constrained = mpeg_get1(s);
  if (mpeg_get1(s)) load_matrix(s, s->intra_matrix);
  if (mpeg_get1(s)) load_matrix(s, s->non_intra_matrix);
  if (width == 0 || height == 0 || int(width) > mpeg_max_width || int(height) > mpeg_max_height ||
      int64_t(width) * height > s->max_pixels) {
    fprintf(stderr, "Picture size %u x %u not supported\n", width, height);
    SeekStartCode(s);
    return 0;
  }
  s->width = width;
  s->height = height;
  s->mb_width = static_cast<int32_t>((width + 15) / 16);
  s->mb_height = static_cast<int32_t>((height + 15) / 16);
  // Pictures are made for one size; a header of another size makes them anew,
  // so no picture is ever written past the size it was made with.
  if (s->ring_mb_width && (s->ring_mb_width != s->mb_width || s->ring_mb_height != s->mb_height)) {
    // The last reference of the old size is shown first, as at an end code.
    if (s->newer_ref) {
      int keep_w = s->mb_width, keep_h = s->mb_height;
      uint32_t keep_width = s->width, keep_height = s->height;
      s->mb_width = s->ring_mb_width;
      s->mb_height = s->ring_mb_height;
      s->width = s->shown_width;
      s->height = s->shown_height;
      s->current_pic = s->newer_ref;
      DisplayFrame(s, d);
      s->mb_width = keep_w;
      s->mb_height = keep_h;
      s->width = keep_width;
      s->height = keep_height;
    }
    free_ring(s, d);
  }
  if (s->output_type == 13) {
    free(s->mb_flags);
    s->mb_flags = static_cast<uint8_t*>(calloc(size_t(s->mb_width) * s->mb_height, 1));
  }
  // The header only names the size: a picture is made when the first slice
  // of a picture arrives (OpenPicture), so a few bytes declaring a huge size
  // cost nothing until slices are there to fill it.
  s->ring_mb_width = s->mb_width;
  s->ring_mb_height = s->mb_height;
  s->shown_width = width;
  s->shown_height = height;
  read_ext_and_user(s, s->seq_ext_data, s->seq_user_data);
  return 1;
}

int ParseGroupHeader(MpegStream* s) {
  mpeg_flush32(s);
  s->drop_frame = mpeg_get1(s);
  s->tc_hours = mpeg_get(s, 5);
  s->tc_minutes = mpeg_get(s, 6);
  mpeg_flush(s, 1);
  s->tc_seconds = mpeg_get(s, 6);
  s->tc_pictures = mpeg_get(s, 6);
  s->closed_gop = mpeg_get1(s);
  s->broken_link = mpeg_get1(s);
  read_ext_and_user(s, s->gop_ext_data, s->gop_user_data);
  return 1;
}

namespace {

// A picture's full-pel flag and f code for one direction of its motion
// vectors; false for the code 0, which a stream may not hold.
bool read_motion_code(MpegStream* s, uint32_t* full_pel, uint32_t* r_size, uint32_t* f) {
  *full_pel = mpeg_get1(s);
  uint32_t code = mpeg_get(s, 3);
  if (code == 0) {
    fputs("Error!!!!\n", stderr);
    return false;
  }
  *r_size = code - 1;
  *f = 1u << *r_size;
  return true;
}

}  // namespace

int ParsePictureHeader(MpegStream* s, uint32_t time_stamp) {
  mpeg_flush32(s);
  s->temporal_ref = mpeg_get(s, 10);
  s->picture_type = mpeg_get(s, 3);
  s->picture_open = 0;
  if (s->picture_type == 4) {
    fputs("ERROR:  MPEG-1 Streams with D-frames are not supported\n", stderr);
    return -10;
  }
  if (s->picture_type < 1 || s->picture_type > 4) {
    fputs("Error!!!!\n", stderr);
    return -10;
  }
  if (!s->ring_mb_width) {
    // No sequence header of a usable size yet.
    return -10;
  }
  if (s->picture_type == 3 && (!s->newer_ref || (!s->older_ref && !s->closed_gop))) return -10;
  if (s->picture_type == 2 && (skip_p_pictures || !s->newer_ref)) return -10;
  s->vbv_delay = mpeg_get(s, 16);
  if (s->picture_type == 2 || s->picture_type == 3) {
    if (!read_motion_code(s, &s->full_pel_forw, &s->forw_r_size, &s->forw_f)) return -10;
  }
  if (s->picture_type == 3) {
    if (!read_motion_code(s, &s->full_pel_back, &s->back_r_size, &s->back_f)) return -10;
  }
  free_header_data(s->pic_extra);
  s->pic_extra = ReadExtraInfo(s);
  read_ext_and_user(s, s->pic_ext_data, s->pic_user_data);
  if (!free_slot(s)) {
    // Only two pictures are ever held, so this is a broken ring; it ends the
    // film, not the process.
    fprintf(stderr, "Fatal error. Ring buffer full.: %s\n", strerror(errno));
    s->film_ended = 1;
    return -10;
  }
  s->current_pic = nullptr;
  s->picture_time = time_stamp;
  s->prev_mb_address = -1;
  s->picture_open = 1;
  if (s->output_type == 13) MpegMarkAllConverted(s);
  return 1;
}

int OpenPicture(MpegStream* s, MpegDisplay* d) {
  if (s->picture_open == 2 && s->current_pic) return 1;
  MpegPicture** slot = free_slot(s);
  if (!slot) return 0;
  if (!*slot) {
    *slot = NewMpegPicture(s, d);
    if (!*slot) {
      fputs("Could not allocate the pictures\n", stderr);
      return 0;
    }
  }
  s->current_pic = *slot;
  s->current_pic->show_time = s->picture_time;
  s->picture_open = 2;
  return 1;
}

int ParseSliceHeader(MpegStream* s) {
  mpeg_flush(s, 24);
  s->slice_row = static_cast<int32_t>(mpeg_get(s, 8));
  s->quant_scale = static_cast<int32_t>(mpeg_get(s, 5));
  free_header_data(s->slice_extra);
  s->slice_extra = ReadExtraInfo(s);
  s->last_intra_address = -2;
  s->prev_right_forw = s->prev_down_forw = s->prev_right_back = s->prev_down_back = 0;
  s->mb_address = (s->slice_row - 1) * s->mb_width - 1;
  s->dc_pred_y = s->dc_pred_cr = s->dc_pred_cb = 8192;
  // A slice code outside the picture (or the code of no slice at all) gives
  // addresses no macroblock may take.
  if (s->slice_row < 1 || s->slice_row > 0xAF || s->slice_row > s->mb_height) return 0;
  return 1;
}

// ---- The decoding loop

namespace {

inline bool is_slice(uint32_t code) { return code >= 0x101 && code <= 0x1AF; }

void resync_after_error(MpegStream* s) {
  fputs("Error!!!!\n", stderr);
  SeekStartCode(s);
}

// Passes over a start code the loop has no use for, and what follows it.
void pass_over_code(MpegStream* s) {
  if (mpeg_show(s, 24) == 0x000001) mpeg_flush32(s);
  SeekStartCode(s);
}

void decode_macroblocks(MpegStream* s, MpegDisplay* d) {
  for (int n = 0; n < 100; n++) {
    if (mpeg_show(s, 23) == 0) {
      SeekStartCode(s);
      uint32_t code = mpeg_show32(s);
      if (!is_slice(code) && code != 0x1B4) ShowDecodedPicture(s, d);
      return;
    }
    if (ParseMacroblock(s) != 1) {
      resync_after_error(s);
      return;
    }
  }
  if (mpeg_show(s, 23) == 0) {
    SeekStartCode(s);
    if (!is_slice(mpeg_show32(s))) ShowDecodedPicture(s, d);
  }
}

}  // namespace

MpegStream* DecodeNextUnit(uint32_t time_stamp, MpegStream* s, int first, MpegDisplay* d) {
  if (!s) return nullptr;
  if (first) {
    mpeg_start_reading(s);
    uint32_t code = mpeg_show32(s);
    if (code != 0x1B3) {
      fprintf(stderr, "This is not an MPEG video stream. (%x)\n", code);
      FreeMpegStream(s, d);
      return nullptr;
    }
  } else {
    s->cur_bits = s->bit_offset ? s->word_ptr[0] << s->bit_offset : s->word_ptr[0];
  }
  uint32_t code = mpeg_show32(s);
  // A picture whose slices were cut short by an error ends at the next code
  // that is not a slice, as it would after its last macroblock.
  if (s->picture_open == 2 && (code >> 8) == 1 && !is_slice(code) && code != 0x1B4) {
    ShowDecodedPicture(s, d);
    return s;
  }
  switch (code) {
    case 0x1B7:
    case 0x1B9:
      if (s->newer_ref) {
        s->current_pic = s->newer_ref;
        DisplayFrame(s, d);
      }
      PrintTimeSummary(s);
      s->film_ended = 1;
      s->end_met = 1;
      return s;
    case 0x1B3:
      if (ParseSequenceHeader(s, d) != 1) {
        resync_after_error(s);
      } else if (s->seek_offset > 0) {
        SeekToOffset(s);
      }
      return s;
    case 0x1B8:
      ParseGroupHeader(s);
      return s;
    case 0x100: {
      int r = ParsePictureHeader(s, time_stamp);
      if (r == -10) {
        SeekStartCode(s);
        for (;;) {
          uint32_t c = mpeg_show32(s);
          if (c == 0x100 || c == 0x1B8 || c == 0x1B7 || c == 0x1B9 || c == 0x1B3) break;
          mpeg_flush(s, 24);
          SeekStartCode(s);
        }
        return s;
      }
      if (r != 1) {
        resync_after_error(s);
        return s;
      }
      // A picture header followed by no slice leaves the picture open for
      // the codes that follow.
      if (!is_slice(mpeg_show32(s))) return s;
      if (ParseSliceHeader(s) != 1 || !OpenPicture(s, d)) {
        resync_after_error(s);
        return s;
      }
      break;
    }
    case 0x1B4:
      mpeg_flush32(s);
      SeekStartCode(s);
      return s;
    default:
      if (is_slice(code)) {
        if (!s->picture_open) {
          pass_over_code(s);
          return s;
        }
        if (ParseSliceHeader(s) != 1 || !OpenPicture(s, d)) {
          resync_after_error(s);
          return s;
        }
      } else if (!s->picture_open) {
        pass_over_code(s);
        return s;
      }
      break;
  }
  decode_macroblocks(s, d);
  return s;
}
