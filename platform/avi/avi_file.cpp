// The AVI file glue over FFmpeg's demultiplexer, decoders, scaler and
// resampler. Every reader opens the file again, with every stream but its
// own discarded, so that readers never share a demultiplexer's position.
#include "platform/avi/av_api.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/avi/avi_file.h"
#include "platform/os/os.h"

namespace {

// Pictures larger than this are refused: a lying header must not make the
// player claim gigabytes.
constexpr int kMaxSide = 8192;
constexpr int64_t kMaxPixels = int64_t(4096) * 4096;
// What a decoder may make of one picture: the codec's own size can differ
// from the header's, so it is bounded apart.
std::atomic<int64_t> max_decoded_pixels{kMaxPixels};
// Forward decoding of more frames than this is replaced by a seek, when the
// index has a key frame nearer.
constexpr int64_t kMaxForwardDecode = 48;

struct memory_source {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

int memory_read(void* opaque, uint8_t* buf, int size) {
  auto* m = static_cast<memory_source*>(opaque);
  if (m->pos >= m->size) return AVERROR_EOF;
  const size_t n = std::min(size_t(size), m->size - m->pos);
  memcpy(buf, m->data + m->pos, n);
  m->pos += n;
  return int(n);
}

int64_t memory_seek(void* opaque, int64_t offset, int whence) {
  auto* m = static_cast<memory_source*>(opaque);
  whence &= ~AVSEEK_FORCE;
  if (whence == AVSEEK_SIZE) return int64_t(m->size);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = int64_t(m->pos);
  if (whence == SEEK_END) base = int64_t(m->size);
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
  const int64_t to = base + offset;
  m->pos = size_t(std::min<int64_t>(to, int64_t(m->size)));
  return to;
}

// One opened demultiplexer: over the file's path, or over its bytes.
struct demuxer {
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  memory_source memory{};

  ~demuxer() {
    avformat_close_input(&format);
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }
};

void quiet_library() {
  static std::once_flag once;
  // The players print nothing of their own; FFmpeg's notes on a damaged
  // file would otherwise go to standard error.
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

struct avi_file {
  std::string path;
  const uint8_t* data = nullptr;
  size_t size = 0;
  bool in_memory = false;
  std::vector<avi_stream_info> streams;
  std::vector<AVRational> time_bases;
};

namespace {

int32_t open_demuxer(const avi_file* file, demuxer* d) {
  const AVInputFormat* avi = av_find_input_format("avi");
  if (avi == nullptr) return AVI_ERR_BAD_FORMAT;
  d->format = avformat_alloc_context();
  if (d->format == nullptr) return AVI_ERR_MEMORY;
  if (file->in_memory) {
    d->memory = {file->data, file->size, 0};
    auto* buffer = static_cast<uint8_t*>(av_malloc(4096));
    if (buffer == nullptr) return AVI_ERR_MEMORY;
    d->io = avio_alloc_context(buffer, 4096, 0, &d->memory, memory_read, nullptr, memory_seek);
    if (d->io == nullptr) {
      av_free(buffer);
      return AVI_ERR_MEMORY;
    }
    d->format->pb = d->io;
    d->format->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  const int r = avformat_open_input(&d->format, file->in_memory ? "" : file->path.c_str(), avi, nullptr);
  if (r < 0) {
    // avformat_open_input frees the context it fails on.
    d->format = nullptr;
    return r == AVERROR(ENOENT) || r == AVERROR(EACCES) || r == AVERROR(EISDIR) ? AVI_ERR_FILE_OPEN
                                                                                : AVI_ERR_BAD_FORMAT;
  }
  return AVI_OK;
}

// A stream's length in its own time base; 0 when the file does not say.
int64_t stream_length(const AVStream* st) {
  if (st->duration != AV_NOPTS_VALUE && st->duration > 0) return st->duration;
  return st->nb_frames > 0 ? st->nb_frames : 0;
}

bool usable_rational(AVRational r) { return r.num > 0 && r.den > 0; }

AVCodecContext* open_decoder(const AVStream* st) {
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (codec == nullptr) return nullptr;
  AVCodecContext* c = avcodec_alloc_context3(codec);
  if (c == nullptr) return nullptr;
  // One thread: the player's own threads are what runs in parallel, and
  // frame threading would hold frames back.
  c->thread_count = 1;
  c->max_pixels = max_decoded_pixels.load();
  if (avcodec_parameters_to_context(c, st->codecpar) < 0 || avcodec_open2(c, codec, nullptr) < 0) {
    avcodec_free_context(&c);
    return nullptr;
  }
  return c;
}

int32_t describe(avi_file* file) {
  demuxer d;
  const int32_t r = open_demuxer(file, &d);
  if (r != AVI_OK) return r;
  AVFormatContext* f = d.format;
  for (unsigned i = 0; i < f->nb_streams; ++i) {
    const AVStream* st = f->streams[i];
    const AVCodecParameters* p = st->codecpar;
    avi_stream_info info{};
    AVRational tb = st->time_base;
    if (!usable_rational(tb)) tb = AVRational{1, 1};
    const int64_t length = stream_length(st);
    if (p->codec_type == AVMEDIA_TYPE_VIDEO) {
      info.type = AVI_STREAM_VIDEO;
      // The demultiplexer counts video in frames: its time base is one frame.
      info.start = st->start_time != AV_NOPTS_VALUE && st->start_time > 0 ? st->start_time : 0;
      info.length = length;
      info.width = std::clamp(p->width, 0, kMaxSide);
      info.height = std::clamp(p->height, 0, kMaxSide);
    } else if (p->codec_type == AVMEDIA_TYPE_AUDIO) {
      info.type = AVI_STREAM_AUDIO;
      const int rate = p->sample_rate;
      if (rate > 0 && rate <= 1000000) {
        info.samples_per_second = rate;
        info.channels = p->ch_layout.nb_channels >= 2 ? 2 : 1;
        info.block_align = info.channels * 2;
        info.bytes_per_second = rate * info.block_align;
        // Samples from here on are sample frames of the sound as read.
        info.length = av_rescale_q(length, tb, AVRational{1, rate});
        tb = AVRational{1, rate};
      }
    } else {
      info.type = p->codec_tag;
      info.length = length;
    }
    file->streams.push_back(info);
    file->time_bases.push_back(tb);
  }
  return AVI_OK;
}

int32_t open_file(avi_file* file, avi_file** out) {
  if (!avl_load_library()) {
    delete file;
    return AVI_ERR_NO_LIBRARY;
  }
  quiet_library();
  const int32_t r = describe(file);
  if (r != AVI_OK) {
    delete file;
    return r;
  }
  *out = file;
  return AVI_OK;
}

}  // namespace

int32_t avi_open(const char* path, avi_file** out) {
  if (out == nullptr) return AVI_ERR_FILE_OPEN;
  *out = nullptr;
  if (path == nullptr || path[0] == '\0') return AVI_ERR_FILE_OPEN;
  // The demultiplexer opens the path itself, and a pipe or a device there
  // would block it or never end: only a regular file is handed on.
  const char* why = nullptr;
  const int fd = os_open_regular_file(path, 0, false, &why);
  if (fd < 0) return AVI_ERR_FILE_OPEN;
  close(fd);
  auto* file = new (std::nothrow) avi_file;
  if (file == nullptr) return AVI_ERR_MEMORY;
  file->path = path;
  return open_file(file, out);
}

int32_t avi_open_memory(const void* data, size_t size, avi_file** out) {
  if (out == nullptr) return AVI_ERR_FILE_OPEN;
  *out = nullptr;
  if (data == nullptr && size != 0) return AVI_ERR_FILE_OPEN;
  auto* file = new (std::nothrow) avi_file;
  if (file == nullptr) return AVI_ERR_MEMORY;
  file->data = static_cast<const uint8_t*>(data);
  file->size = size;
  file->in_memory = true;
  return open_file(file, out);
}

void avi_close(avi_file* file) { delete file; }

int32_t avi_stream_count(const avi_file* file) { return file ? int32_t(file->streams.size()) : 0; }

int32_t avi_stream_info_of(const avi_file* file, int32_t stream, avi_stream_info* info) {
  if (file == nullptr || info == nullptr || stream < 0 || stream >= avi_stream_count(file)) return AVI_ERR_NO_DATA;
  *info = file->streams[size_t(stream)];
  return AVI_OK;
}

int64_t avi_sample_to_time(const avi_file* file, int32_t stream, int64_t sample) {
  if (file == nullptr || stream < 0 || stream >= avi_stream_count(file)) return 0;
  return av_rescale_q_rnd(sample, file->time_bases[size_t(stream)], AVRational{1, 1000},
                          AVRounding(AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX));
}

int64_t avi_time_to_sample(const avi_file* file, int32_t stream, int64_t ms) {
  if (file == nullptr || stream < 0 || stream >= avi_stream_count(file)) return 0;
  return av_rescale_q_rnd(ms, AVRational{1, 1000}, file->time_bases[size_t(stream)],
                          AVRounding(AV_ROUND_DOWN | AV_ROUND_PASS_MINMAX));
}

// ---- Readers ------------------------------------------------------------------

namespace {

// A demultiplexer and decoder for one stream of the file.
struct stream_reader {
  demuxer d;
  int index = -1;
  AVStream* stream = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  bool input_done = false;   // the demultiplexer has nothing more
  bool drained = false;      // the decoder has given its last frame

  ~stream_reader() {
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
  }

  int32_t open(const avi_file* file, int32_t which) {
    const int32_t r = open_demuxer(file, &d);
    if (r != AVI_OK) return r;
    if (which < 0 || unsigned(which) >= d.format->nb_streams) return AVI_ERR_NO_DATA;
    for (unsigned i = 0; i < d.format->nb_streams; ++i) {
      d.format->streams[i]->discard = int(i) == which ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    }
    index = which;
    stream = d.format->streams[which];
    codec = open_decoder(stream);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (codec == nullptr) return AVI_ERR_FILE_READ;
    if (packet == nullptr || frame == nullptr) return AVI_ERR_MEMORY;
    return AVI_OK;
  }

  // The next decoded frame into `frame`; false at the end or on a fault
  // the decoder cannot pass.
  bool next() {
    for (;;) {
      const int r = avcodec_receive_frame(codec, frame);
      if (r == 0) return true;
      if (r == AVERROR_EOF) {
        drained = true;
        return false;
      }
      if (r != AVERROR(EAGAIN)) return false;
      if (input_done) return false;
      const int got = av_read_frame(d.format, packet);
      if (got < 0) {
        input_done = true;
        avcodec_send_packet(codec, nullptr);
        continue;
      }
      if (packet->stream_index == index) {
        // A damaged packet is passed over; the next key frame recovers.
        avcodec_send_packet(codec, packet);
      }
      av_packet_unref(packet);
    }
  }

  // Moves to the last key frame at or before the timestamp.
  void seek(int64_t ts) {
    av_seek_frame(d.format, index, ts, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(codec);
    input_done = false;
    drained = false;
  }

  int64_t frame_ts() const {
    const int64_t t = frame->best_effort_timestamp != AV_NOPTS_VALUE ? frame->best_effort_timestamp : frame->pts;
    return t;
  }
};

}  // namespace

struct avi_frames {
  stream_reader reader;
  int64_t start = 0;
  int32_t width = 0, height = 0;
  // The newest frame the decoder gave and its number; a frame number past
  // the one asked for waits in `ahead`.
  AVFrame* held = nullptr;
  int64_t held_number = -1;
  AVFrame* ahead = nullptr;
  int64_t ahead_number = -1;
  int64_t shown_number = -1;  // the frame whose bitmap `dib` holds
  std::vector<uint8_t> dib;  // the bitmap, then the scaler's slack
  size_t dib_size = 0;
  SwsContext* scaler = nullptr;

  ~avi_frames() {
    av_frame_free(&held);
    av_frame_free(&ahead);
    sws_freeContext(scaler);
  }
};

int32_t avi_frames_open(avi_file* file, int32_t stream, avi_frames** out) {
  if (out == nullptr) return AVI_ERR_NO_DATA;
  *out = nullptr;
  avi_stream_info info{};
  if (avi_stream_info_of(file, stream, &info) != AVI_OK || info.type != AVI_STREAM_VIDEO) return AVI_ERR_NO_DATA;
  if (info.width <= 0 || info.height <= 0 || int64_t(info.width) * info.height > kMaxPixels) {
    return AVI_ERR_FILE_READ;
  }
  auto* f = new (std::nothrow) avi_frames;
  if (f == nullptr) return AVI_ERR_MEMORY;
  int32_t r = f->reader.open(file, stream);
  f->held = av_frame_alloc();
  f->ahead = av_frame_alloc();
  if (r == AVI_OK && (f->held == nullptr || f->ahead == nullptr)) r = AVI_ERR_MEMORY;
  if (r != AVI_OK) {
    delete f;
    return r;
  }
  f->start = info.start;
  f->width = info.width;
  f->height = info.height;
  *out = f;
  return AVI_OK;
}

void avi_frames_close(avi_frames* frames) { delete frames; }

namespace {

// Whether the index holds a key frame after the frame held, at or before
// the timestamp, so that a seek saves decoding.
bool key_frame_between(AVStream* st, int64_t held_ts, int64_t ts) {
  const int i = av_index_search_timestamp(st, ts, AVSEEK_FLAG_BACKWARD);
  if (i < 0) return false;
  const AVIndexEntry* e = avformat_index_get_entry(st, i);
  return e != nullptr && e->timestamp > held_ts;
}

bool convert(avi_frames* f, const AVFrame* picture) {
  // The picture must be the stream's size; a frame that changes size midway
  // is scaled back to the size the header gave.
  if (picture->width <= 0 || picture->height <= 0 || picture->format < 0) return false;
  f->scaler = sws_getCachedContext(f->scaler, picture->width, picture->height, AVPixelFormat(picture->format),
                                   f->width, f->height, AV_PIX_FMT_BGR24, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (f->scaler == nullptr) return false;
  const size_t stride = avi_dib_stride(f->width);
  const size_t bits = stride * size_t(f->height);
  // The scaler writes whole vector words and can run past a row's end; the
  // first row it writes is the last in memory, so slack follows the bitmap.
  constexpr size_t kScalerSlack = 64;
  f->dib_size = AVI_DIB_HEADER + bits;
  f->dib.assign(f->dib_size + kScalerSlack, 0);
  uint8_t* h = f->dib.data();
  auto put32 = [h](int at, uint32_t v) { memcpy(h + at, &v, 4); };
  auto put16 = [h](int at, uint16_t v) { memcpy(h + at, &v, 2); };
  put32(0, 40);
  put32(4, uint32_t(f->width));
  put32(8, uint32_t(f->height));  // positive: bottom row first
  put16(12, 1);
  put16(14, 24);
  put32(16, 0);
  put32(20, uint32_t(bits));
  put32(24, 2925);
  put32(28, 2925);
  // Rows go bottom-up: the scaler writes from the last row with a negative stride.
  uint8_t* dst[4] = {h + AVI_DIB_HEADER + stride * size_t(f->height - 1), nullptr, nullptr, nullptr};
  int dst_stride[4] = {-int(stride), 0, 0, 0};
  const int rows = sws_scale(f->scaler, picture->data, picture->linesize, 0, picture->height, dst, dst_stride);
  return rows > 0;
}

}  // namespace

const uint8_t* avi_frames_get(avi_frames* f, int64_t n, size_t* size) {
  if (size != nullptr) *size = 0;
  if (f == nullptr || n < 0) return nullptr;
  stream_reader& r = f->reader;
  const int64_t ts = n + f->start;
  if (f->shown_number == n && !f->dib.empty()) {
    if (size) *size = f->dib_size;
    return f->dib.data();
  }
  // Back in time, or far ahead with a key frame nearer than the held one:
  // seek; else decode forward from where the decoder stands.
  const bool backwards = f->held_number > n || (f->held_number < 0 && f->ahead_number > n);
  const bool far = f->held_number < n - kMaxForwardDecode && key_frame_between(r.stream, f->held_number + f->start, ts);
  if (backwards || far || (f->held_number < 0 && f->ahead_number < 0 && (r.input_done || r.drained))) {
    r.seek(ts);
    av_frame_unref(f->held);
    av_frame_unref(f->ahead);
    f->held_number = f->ahead_number = -1;
  }
  if (f->ahead_number >= 0 && f->ahead_number <= n) {
    av_frame_unref(f->held);
    av_frame_move_ref(f->held, f->ahead);
    f->held_number = f->ahead_number;
    f->ahead_number = -1;
  }
  while (f->held_number < n && f->ahead_number < 0) {
    if (!r.next()) break;
    const int64_t t = r.frame_ts();
    const int64_t number = t == AV_NOPTS_VALUE ? f->held_number + 1 : t - f->start;
    if (number > n) {
      av_frame_unref(f->ahead);
      av_frame_move_ref(f->ahead, r.frame);
      f->ahead_number = number;
      break;
    }
    av_frame_unref(f->held);
    av_frame_move_ref(f->held, r.frame);
    f->held_number = number;
  }
  if (f->held_number < 0) return nullptr;
  if (f->shown_number != f->held_number || f->dib.empty()) {
    f->shown_number = -1;
    if (!convert(f, f->held)) return nullptr;
    f->shown_number = f->held_number;
  }
  if (size) *size = f->dib_size;
  return f->dib.data();
}

// ---- Sound ------------------------------------------------------------------------

struct avi_sound {
  stream_reader reader;
  AVRational time_base{1, 1};
  int32_t rate = 0, channels = 0, block = 0;
  SwrContext* resampler = nullptr;
  // Converted samples not yet read, the first of them sample `position`.
  std::vector<uint8_t> pending;
  size_t pending_at = 0;
  int64_t position = -1;  // -1: unknown, the next decoded frame tells
  bool at_end = false;

  ~avi_sound() { swr_free(&resampler); }
};

int32_t avi_sound_open(avi_file* file, int32_t stream, avi_sound** out) {
  if (out == nullptr) return AVI_ERR_NO_DATA;
  *out = nullptr;
  avi_stream_info info{};
  if (avi_stream_info_of(file, stream, &info) != AVI_OK || info.type != AVI_STREAM_AUDIO) return AVI_ERR_NO_DATA;
  if (info.samples_per_second <= 0) return AVI_ERR_FILE_READ;
  auto* s = new (std::nothrow) avi_sound;
  if (s == nullptr) return AVI_ERR_MEMORY;
  const int32_t r = s->reader.open(file, stream);
  if (r != AVI_OK) {
    delete s;
    return r;
  }
  s->time_base = usable_rational(s->reader.stream->time_base) ? s->reader.stream->time_base : AVRational{1, 1};
  s->rate = info.samples_per_second;
  s->channels = info.channels;
  s->block = info.block_align;
  s->position = 0;
  *out = s;
  return AVI_OK;
}

void avi_sound_close(avi_sound* sound) { delete sound; }

namespace {

// Converts the decoded frame to 16-bit interleaved samples at the end of
// `pending`; false when it cannot be.
bool take_samples(avi_sound* s, const AVFrame* in) {
  if (in->nb_samples <= 0) return true;
  if (in->sample_rate != s->rate && in->sample_rate > 0) {
    // A sound that changes rate midway is not followed: its samples would
    // not be the samples the stream's length counts.
    return false;
  }
  AVChannelLayout out_layout;
  av_channel_layout_default(&out_layout, s->channels);
  if (s->resampler == nullptr) {
    if (swr_alloc_set_opts2(&s->resampler, &out_layout, AV_SAMPLE_FMT_S16, s->rate, const_cast<AVChannelLayout*>(&in->ch_layout),
                            AVSampleFormat(in->format), s->rate, 0, nullptr) < 0 ||
        swr_init(s->resampler) < 0) {
      swr_free(&s->resampler);
      return false;
    }
  }
  const size_t old = s->pending.size();
  s->pending.resize(old + size_t(in->nb_samples) * size_t(s->block));
  uint8_t* dst = s->pending.data() + old;
  const int got = swr_convert(s->resampler, &dst, in->nb_samples, const_cast<const uint8_t**>(in->extended_data),
                              in->nb_samples);
  if (got < 0) {
    s->pending.resize(old);
    return false;
  }
  s->pending.resize(old + size_t(got) * size_t(s->block));
  return true;
}

size_t pending_samples(const avi_sound* s) { return (s->pending.size() - s->pending_at) / size_t(s->block); }

void drop_pending(avi_sound* s, size_t samples) {
  s->pending_at += samples * size_t(s->block);
  if (s->pending_at >= s->pending.size()) {
    s->pending.clear();
    s->pending_at = 0;
  }
}

// Decodes one more frame into `pending`; false at the end of the stream.
bool decode_more(avi_sound* s) {
  while (s->reader.next()) {
    const int64_t t = s->reader.frame_ts();
    if (s->position < 0) {
      // After a seek, the first frame's time says where the samples stand.
      s->position = t == AV_NOPTS_VALUE ? 0 : av_rescale_q(t, s->time_base, AVRational{1, s->rate});
    }
    const bool ok = take_samples(s, s->reader.frame);
    av_frame_unref(s->reader.frame);
    if (ok) return true;
  }
  return false;
}

}  // namespace

int32_t avi_sound_read(avi_sound* s, int64_t first, int64_t count, void* out, size_t capacity, int64_t* samples_read,
                       size_t* bytes_read) {
  if (samples_read) *samples_read = 0;
  if (bytes_read) *bytes_read = 0;
  if (s == nullptr || out == nullptr || first < 0 || count < 0) return AVI_ERR_NO_DATA;
  count = std::min<int64_t>(count, int64_t(capacity / size_t(s->block)));
  if (first != s->position) {
    const int64_t have_end = s->position + int64_t(pending_samples(s));
    if (s->position >= 0 && first > s->position && first <= have_end) {
      drop_pending(s, size_t(first - s->position));
      s->position = first;
    } else {
      s->reader.seek(av_rescale_q(first, AVRational{1, s->rate}, s->time_base));
      if (s->resampler) swr_free(&s->resampler);
      s->pending.clear();
      s->pending_at = 0;
      s->position = -1;
      s->at_end = false;
      // Decode up to the sample asked for; samples before it are dropped.
      while (s->position < 0 || s->position + int64_t(pending_samples(s)) <= first) {
        if (s->position >= 0) {
          s->position += int64_t(pending_samples(s));
          s->pending.clear();
          s->pending_at = 0;
        }
        if (!decode_more(s)) break;
      }
      if (s->position < 0 || s->position + int64_t(pending_samples(s)) <= first) {
        // Nothing there: the stream ends before the sample.
        s->pending.clear();
        s->pending_at = 0;
        s->position = first;
        s->at_end = true;
        return AVI_OK;
      }
      if (s->position > first) {
        // The stream starts after the sample: the gap is silence, of at
        // most ten seconds, so that a lying timestamp claims no gigabytes.
        const int64_t gap = std::min<int64_t>(s->position - first, int64_t(s->rate) * 10);
        s->pending.insert(s->pending.begin() + std::ptrdiff_t(s->pending_at), size_t(gap) * size_t(s->block), 0);
        s->position -= gap;
      } else {
        drop_pending(s, size_t(first - s->position));
        s->position = first;
      }
    }
  }
  auto* dst = static_cast<uint8_t*>(out);
  int64_t done = 0;
  while (done < count) {
    if (pending_samples(s) == 0) {
      if (s->at_end || !decode_more(s)) {
        s->at_end = true;
        break;
      }
      continue;
    }
    const size_t n = std::min<size_t>(pending_samples(s), size_t(count - done));
    memcpy(dst + size_t(done) * size_t(s->block), s->pending.data() + s->pending_at, n * size_t(s->block));
    drop_pending(s, n);
    done += int64_t(n);
    s->position += int64_t(n);
  }
  if (samples_read) *samples_read = done;
  if (bytes_read) *bytes_read = size_t(done) * size_t(s->block);
  return AVI_OK;
}

void avi_set_max_decoded_pixels(int64_t pixels) {
  max_decoded_pixels.store(std::clamp<int64_t>(pixels, 1, kMaxPixels));
}
