// RIFF WAVE files: the reading the wave player streams from, and writing,
// chunk copying and whole-file load and save beside it.
#pragma once

#include <cstdint>

#include "platform/mm/mm.h"

// The format record of a WAVE file's "fmt " chunk, with the size of what a
// non-PCM format adds after it.
struct wave_format {
  uint16_t format_tag;
  uint16_t channels;
  uint32_t samples_per_sec;
  uint32_t avg_bytes_per_sec;
  uint16_t block_align;
  uint16_t bits_per_sample;
  uint16_t extra_size;
};

enum : uint16_t { WAVE_FORMAT_PCM = 1 };

enum : int32_t {
  WAVE_ERR_NO_MEMORY = 0xE000,
  WAVE_ERR_CANNOT_OPEN = 0xE100,
  WAVE_ERR_NOT_WAVE = 0xE101,  // no RIFF/WAVE header, or a "fmt " chunk under 16 bytes
  WAVE_ERR_READ = 0xE102,      // read failure, a format other than PCM, or one contradicting itself
  WAVE_ERR_WRITE = 0xE104,
};

// Reading. On success the caller owns the file and the format (released by
// wave_close_read); on failure nothing stays open and both are null. Other
// codes than the above are the RIFF layer's.
int32_t wave_open_read(const char* file_name, mm_file** file, wave_format** format, mm_chunk* riff);
// The same over a file already opened, which it takes over (closed on failure).
int32_t wave_open_read_file(mm_file* opened, mm_file** file, wave_format** format, mm_chunk* riff);
// Finds "data" in the RIFF chunk and leaves the position at its first byte.
// data->size then counts the bytes not yet read: no more than the file
// holds after the chunk's start.
int32_t wave_start_data_read(mm_file* file, mm_chunk* data, const mm_chunk* riff);
// Reads up to size bytes of the data (no more than remain); count gets the
// bytes read.
int32_t wave_read(mm_file* file, uint32_t size, void* destination, mm_chunk* data, uint32_t* count);
// Right after wave_start_data_read: moves to byte position of the data (no
// further than its end). The new file position, or -1.
int64_t wave_seek_data(mm_file* file, mm_chunk* data, uint32_t position);
int32_t wave_close_read(mm_file** file, wave_format** format);

// Writing.
int32_t wave_create(const char* file_name, mm_file** file, const wave_format* format, mm_chunk* fmt, mm_chunk* riff);
int32_t wave_start_data_write(mm_file** file, mm_chunk* data);
int32_t wave_write(mm_file* file, uint32_t size, const void* source, mm_chunk* data, uint32_t* count);
// Closes "data" and "RIFF" and writes the sample count into "fact".
int32_t wave_close_write(mm_file** file, mm_chunk* data, mm_chunk* riff, uint32_t samples);
// Copies the "DISP" and "plst" chunks of the input's RIFF chunk to the output.
int32_t wave_copy_extra_chunks(mm_file** input, mm_chunk* chunk, mm_chunk* input_riff, mm_file** output);
// 1 when the chunk at the input's position was copied, else 0.
int wave_copy_chunk(mm_file* input, mm_file* output, mm_chunk* chunk);

// A whole file: the data (free with std::free) and its format (free with
// wave_free_format).
int32_t wave_load(const char* file_name, uint32_t* size, void* unused, wave_format** format, uint8_t** data);
int32_t wave_save(const char* file_name, uint32_t size, uint32_t samples, const wave_format* format,
                  const uint8_t* data);
void wave_free_format(wave_format* format);
