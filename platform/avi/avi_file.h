// AVI files as a set of streams read by sample: the video stream's frames
// decoded into packed device-independent bitmaps, the sound stream's samples
// as 16-bit PCM. Samples and times are 64-bit, so that no product of a
// position and a rate can overflow.
//
// A file is read through readers, one per stream in use; each reader has a
// demultiplexer and a decoder of its own, so that one thread may take frames
// while another takes sound. A reader is used by one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>

struct avi_file;
struct avi_frames;
struct avi_sound;

// Codes, as the AVI file library of the platform answers them.
enum : int32_t {
  AVI_OK = 0,
  AVI_ERR_BAD_FORMAT = static_cast<int32_t>(0x80044066),  // not an AVI file, or one that cannot be read
  AVI_ERR_MEMORY = static_cast<int32_t>(0x80044067),
  AVI_ERR_NO_DATA = static_cast<int32_t>(0x8004406F),    // no such stream, or nothing in it
  AVI_ERR_FILE_READ = static_cast<int32_t>(0x80044070),  // the stream cannot be decoded
  AVI_ERR_FILE_OPEN = static_cast<int32_t>(0x80044073),  // the file cannot be opened
  // Ours: the libraries that read AVI files cannot be loaded.
  AVI_ERR_NO_LIBRARY = static_cast<int32_t>(0x800440F0),
};

// Stream types, the four characters of the file's stream header.
constexpr uint32_t avi_fourcc(char a, char b, char c, char d) {
  return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t AVI_STREAM_VIDEO = avi_fourcc('v', 'i', 'd', 's');
constexpr uint32_t AVI_STREAM_AUDIO = avi_fourcc('a', 'u', 'd', 's');

struct avi_stream_info {
  uint32_t type;       // AVI_STREAM_VIDEO, AVI_STREAM_AUDIO, or another stream's type (0 when unknown)
  int64_t start;       // first sample
  int64_t length;      // samples: frames of video, sample frames of sound
  // Video: the frame rectangle.
  int32_t width, height;
  // Sound, as the readers give it: 16-bit PCM, interleaved.
  int32_t channels;             // 1 or 2
  int32_t samples_per_second;
  int32_t block_align;          // bytes of one sample frame (channels x 2)
  int32_t bytes_per_second;
};

// Opens an AVI file (the file must hold an AVI; other formats are refused).
// Returns AVI_OK and the file, or a code and null.
int32_t avi_open(const char* path, avi_file** out);
// The same over bytes in memory, which must outlive the file and its readers.
int32_t avi_open_memory(const void* data, size_t size, avi_file** out);
// Closes the file; its readers must be closed first.
void avi_close(avi_file* file);

int32_t avi_stream_count(const avi_file* file);
// AVI_ERR_NO_DATA for a stream that is not there.
int32_t avi_stream_info_of(const avi_file* file, int32_t stream, avi_stream_info* info);
// A stream's sample to milliseconds and back (the sample whose span holds the time).
int64_t avi_sample_to_time(const avi_file* file, int32_t stream, int64_t sample);
int64_t avi_time_to_sample(const avi_file* file, int32_t stream, int64_t ms);

// ---- Frames -------------------------------------------------------------------
// Bounds the pictures a stream's decoder may make, whatever size its codec
// announces in the data (4096 x 4096 unless set lower).
void avi_set_max_decoded_pixels(int64_t pixels);
int32_t avi_frames_open(avi_file* file, int32_t stream, avi_frames** out);
void avi_frames_close(avi_frames* frames);
// Frame n as a packed DIB: a 40-byte header (24 bits, uncompressed, 2925
// pixels per metre), then blue-green-red rows, bottom row first, each padded
// to a multiple of 4 bytes. Where the file has no frame n of its own (a
// dropped frame), the frame before it. Null when there is none, or the
// stream cannot be decoded there. The bitmap is the reader's: good until
// the next call.
const uint8_t* avi_frames_get(avi_frames* frames, int64_t n, size_t* size);

// ---- Sound --------------------------------------------------------------------
int32_t avi_sound_open(avi_file* file, int32_t stream, avi_sound** out);
void avi_sound_close(avi_sound* sound);
// Reads up to count sample frames from sample first into out (capacity
// bytes; whole sample frames only). Fewer come at the end of the stream.
// Returns AVI_OK with the counts, or a code with both counts 0.
int32_t avi_sound_read(avi_sound* sound, int64_t first, int64_t count, void* out, size_t capacity,
                       int64_t* samples_read, size_t* bytes_read);

// The bytes of a DIB row of the width, for 24-bit pixels.
inline size_t avi_dib_stride(int32_t width) { return (size_t(width) * 3 + 3) & ~size_t(3); }
constexpr size_t AVI_DIB_HEADER = 40;
