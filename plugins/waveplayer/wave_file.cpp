// RIFF WAVE file routines over the RIFF layer.
#include "plugins/waveplayer/wave_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/os/byte_order.h"
#include "support/util/msg.h"
#include "support/util/start_file.h"

namespace {

// Four-character chunk codes in the form mm_fourcc builds.
constexpr uint32_t kWave = mm_fourcc('W', 'A', 'V', 'E');
constexpr uint32_t kFmt = mm_fourcc('f', 'm', 't', ' ');
constexpr uint32_t kData = mm_fourcc('d', 'a', 't', 'a');
constexpr uint32_t kFact = mm_fourcc('f', 'a', 'c', 't');

// PCM fields that agree with each other: whole bytes per sample, a block of
// one sample per channel, and as many bytes a second as blocks at the rate.
// Anything else would have the player divide by zero or step off blocks.
bool pcm_consistent(const wave_format& f) {
  if (f.channels == 0 || f.samples_per_sec == 0 || f.bits_per_sample == 0 || f.bits_per_sample % 8 != 0)
    return false;
  if (f.block_align != static_cast<uint32_t>(f.channels) * (f.bits_per_sample / 8)) return false;
  // Example: 2 channels of 16 bits need block_align 4, and at 44100 samples a second
  // avg_bytes_per_sec 176400.
  return f.avg_bytes_per_sec == static_cast<uint64_t>(f.samples_per_sec) * f.block_align;
}

}  // namespace

// Releases a format made by wave_open_read_file.
void wave_free_format(wave_format* format) { delete format; }

// Takes ownership of opened: each failure closes it, and success hands it to *file. Both outputs
// are nulled first, so on failure the caller sees null. On success the format is new'd and must go
// back through wave_free_format or wave_close_read.
int32_t wave_open_read_file(mm_file* opened, mm_file** file, wave_format** format, mm_chunk* riff) {
  if (file != nullptr) *file = nullptr;
  if (format != nullptr) *format = nullptr;
  if (opened == nullptr) return WAVE_ERR_CANNOT_OPEN;
  if (file == nullptr || format == nullptr || riff == nullptr) {
    mm_close(opened);
    return WAVE_ERR_CANNOT_OPEN;
  }
  auto fail = [&](int32_t code) {
    mm_close(opened);
    return code;
  };
  // A file too short for a chunk header has no RIFF header either.
  if (mm_descend(opened, riff, nullptr, 0) != 0) return fail(WAVE_ERR_NOT_WAVE);
  // The outer chunk must be RIFF with a form type of WAVE.
  if (riff->id != MM_ID_RIFF || riff->form_type != kWave) return fail(WAVE_ERR_NOT_WAVE);
  mm_chunk fmt{};
  fmt.id = kFmt;
  int32_t code = mm_descend(opened, &fmt, riff, MM_FIND_CHUNK);
  if (code != 0) return fail(code);
  // Only the first 16 bytes of fmt are read; a longer fmt is accepted and the rest skipped when
  // the chunk is left.
  if (fmt.size < 16) return fail(WAVE_ERR_NOT_WAVE);
  uint8_t raw[16];
  if (mm_read(opened, raw, 16) != 16) return fail(WAVE_ERR_READ);
  // Little-endian fields in file order: tag, channels, rate, bytes a second, block align, bits a
  // sample; extra_size is set to 0.
  wave_format f{get_le16(raw),      get_le16(raw + 2),  get_le32(raw + 4), get_le32(raw + 8),
                get_le16(raw + 12), get_le16(raw + 14), 0};
  // Non-PCM and inconsistent PCM both give the read error, not the not-WAVE error.
  if (f.format_tag != WAVE_FORMAT_PCM || !pcm_consistent(f)) return fail(WAVE_ERR_READ);
  auto* kept = new (std::nothrow) wave_format(f);
  if (kept == nullptr) return fail(WAVE_ERR_NO_MEMORY);
  // The fmt chunk is left before the file is handed over; a failure here also frees the copied
  // format.
  code = mm_ascend(opened, &fmt);
  if (code != 0) {
    delete kept;
    return fail(code);
  }
  *file = opened;
  *format = kept;
  return 0;
}

int32_t wave_open_read(const char* file_name, mm_file** file, wave_format** format, mm_chunk* riff) {
  const char* refused = nullptr;
  mm_file* opened = mm_open(file_name, MM_READ, &refused);
  kx_report_refused_file(file_name, refused, "it is not played");
  // A null file from mm_open becomes WAVE_ERR_CANNOT_OPEN in wave_open_read_file.
  return wave_open_read_file(opened, file, format, riff);
}

int32_t wave_start_data_read(mm_file* file, mm_chunk* data, const mm_chunk* riff) {
  if (file == nullptr || data == nullptr || riff == nullptr) return WAVE_ERR_READ;
  // Seeking just past the form type restarts the search at the first subchunk, whatever position
  // earlier reads left.
  int64_t start = static_cast<int64_t>(riff->data_offset) + 4;
  if (mm_seek(file, start, SEEK_SET) != start) return MM_ERR_CANNOT_SEEK;
  data->id = kData;
  int32_t code = mm_descend(file, data, riff, MM_FIND_CHUNK);
  if (code != 0) return code;
  // A chunk that claims more than the file holds has the bytes present.
  int64_t size = mm_size(file);
  if (size < 0) return MM_ERR_CANNOT_SEEK;
  // Example: a 1000-byte file with data at 44 claiming 2000 bytes keeps size 956.
  int64_t present = size - data->data_offset;
  if (present < 0) present = 0;
  if (present < data->size) data->size = static_cast<uint32_t>(present);
  return 0;
}

// data->size counts the bytes still unread and is lowered by each read; count is always set, 0 on
// any error.
int32_t wave_read(mm_file* file, uint32_t size, void* destination, mm_chunk* data, uint32_t* count) {
  if (count != nullptr) *count = 0;
  if (file == nullptr || data == nullptr || count == nullptr || (destination == nullptr && size > 0))
    return WAVE_ERR_READ;
  if (size > data->size) size = data->size;
  // mm_read takes an int32 length, so larger requests are cut to INT32_MAX.
  if (size > INT32_MAX) size = INT32_MAX;
  int32_t n = mm_read(file, destination, static_cast<int32_t>(size));
  if (n < 0) return MM_ERR_CANNOT_READ;
  // A short read means the file ended (or was cut) early: nothing remains.
  data->size = static_cast<uint32_t>(n) < size ? 0 : data->size - static_cast<uint32_t>(n);
  *count = static_cast<uint32_t>(n);
  return 0;
}

// position is counted from the chunk's data start and clamped to the remaining size, which then
// drops by position. Example: 500 remaining and position 200 leaves 300.
int64_t wave_seek_data(mm_file* file, mm_chunk* data, uint32_t position) {
  if (file == nullptr || data == nullptr) return -1;
  if (position > data->size) position = data->size;
  int64_t at = mm_seek(file, static_cast<int64_t>(data->data_offset) + position, SEEK_SET);
  if (at < 0) return -1;
  data->size -= position;
  return at;
}

// Each pointer is nulled after its release, so a second call does nothing.
int32_t wave_close_read(mm_file** file, wave_format** format) {
  if (format != nullptr && *format != nullptr) {
    delete *format;
    *format = nullptr;
  }
  if (file != nullptr && *file != nullptr) {
    mm_close(*file);
    *file = nullptr;
  }
  return 0;
}

// Writes a RIFF WAVE header, an fmt chunk and a fact chunk holding 0xFFFFFFFF until
// wave_close_write stores the sample count. After a failure past the open, *file is left open for
// the caller to close, as wave_save does.
int32_t wave_create(const char* file_name, mm_file** file, const wave_format* format, mm_chunk* fmt,
                    mm_chunk* riff) {
  if (file == nullptr || format == nullptr || fmt == nullptr || riff == nullptr) return WAVE_ERR_WRITE;
  const char* refused = nullptr;
  *file = mm_open(file_name, MM_READWRITE | MM_CREATE, &refused);
  if (*file == nullptr) {
    if (refused) KX_PRINT_ERROR("%s is not written (%s)\n", file_name, refused);
    return WAVE_ERR_WRITE;
  }
  riff->form_type = kWave;
  riff->size = 0;
  int32_t code = mm_create_chunk(*file, riff, MM_CREATE_RIFF);
  if (code != 0) return code;
  fmt->id = kFmt;
  fmt->size = 16;
  code = mm_create_chunk(*file, fmt, 0);
  if (code != 0) return code;
  uint8_t raw[18];
  put_le16(raw, format->format_tag);
  put_le16(raw + 2, format->channels);
  put_le32(raw + 4, format->samples_per_sec);
  put_le32(raw + 8, format->avg_bytes_per_sec);
  put_le16(raw + 12, format->block_align);
  put_le16(raw + 14, format->bits_per_sample);
  put_le16(raw + 16, format->extra_size);
  bool pcm = format->format_tag == WAVE_FORMAT_PCM;
  // PCM writes 16 bytes; any other tag writes 18, the last two being extra_size, followed by that
  // many zeros.
  int32_t n = pcm ? 16 : 18;
  if (mm_write(*file, raw, n) != n) return WAVE_ERR_WRITE;
  // The record holds no extra bytes of its own: they are written as zeros.
  if (!pcm) {
    static const uint8_t zeros[256] = {};
    for (uint32_t left = format->extra_size; left > 0;) {
      // Zeros go out in pieces of at most 256 bytes, the size of the zero buffer.
      int32_t k = static_cast<int32_t>(left < sizeof zeros ? left : sizeof zeros);
      if (mm_write(*file, zeros, k) != k) return WAVE_ERR_WRITE;
      left -= static_cast<uint32_t>(k);
    }
  }
  code = mm_ascend(*file, fmt);
  if (code != 0) return code;
  mm_chunk fact{};
  fact.id = kFact;
  fact.size = 4;
  code = mm_create_chunk(*file, &fact, 0);
  if (code != 0) return code;
  uint8_t minus_one[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  if (mm_write(*file, minus_one, 4) != 4) return WAVE_ERR_WRITE;
  return mm_ascend(*file, &fact);
}

// The data chunk starts with size 0; wave_close_write leaves it and the RIFF chunk once all
// samples are written.
int32_t wave_start_data_write(mm_file** file, mm_chunk* data) {
  if (file == nullptr || *file == nullptr || data == nullptr) return WAVE_ERR_WRITE;
  data->id = kData;
  data->size = 0;
  return mm_create_chunk(*file, data, 0);
}

int32_t wave_write(mm_file* file, uint32_t size, const void* source, mm_chunk* data, uint32_t* count) {
  if (count != nullptr) *count = 0;
  if (file == nullptr || data == nullptr || count == nullptr || (source == nullptr && size > 0))
    return WAVE_ERR_WRITE;
  const auto* p = static_cast<const uint8_t*>(source);
  while (size > 0) {
    // Pieces of at most 1048576 bytes keep each length within int32. Example: 3,000,000 bytes go
    // as 1048576, 1048576 and 902848; count grows after each piece, so a failure leaves the bytes
    // already written in it.
    int32_t k = static_cast<int32_t>(size > (1u << 20) ? (1u << 20) : size);
    if (mm_write(file, p, k) != k) return MM_ERR_CANNOT_WRITE;
    p += k;
    size -= static_cast<uint32_t>(k);
    *count += static_cast<uint32_t>(k);
  }
  return 0;
}

// Leaves data then RIFF, rewinds, finds RIFF again and writes samples into the fact chunk. The
// first nonzero code is returned, and the file is always closed and *file nulled; a null file
// returns 0.
int32_t wave_close_write(mm_file** file, mm_chunk* data, mm_chunk* riff, uint32_t samples) {
  if (file == nullptr || *file == nullptr) return 0;
  int32_t first = 0;
  // keep returns whether its code was 0, so the && stops before leaving RIFF if leaving data
  // failed.
  auto keep = [&](int32_t code) {
    if (first == 0) first = code;
    return code == 0;
  };
  if (keep(mm_ascend(*file, data)) && keep(mm_ascend(*file, riff))) {
    if (mm_seek(*file, 0, SEEK_SET) != 0) {
      keep(MM_ERR_CANNOT_SEEK);
    } else if (keep(mm_descend(*file, riff, nullptr, MM_FIND_RIFF))) {
      mm_chunk fact{};
      fact.id = kFact;
      // A file with no fact chunk is closed without the sample count, and that is not counted as
      // an error.
      if (mm_descend(*file, &fact, riff, MM_FIND_CHUNK) == 0) {
        uint8_t raw[4];
        put_le32(raw, samples);
        if (mm_write(*file, raw, 4) != 4) keep(MM_ERR_CANNOT_WRITE);
        keep(mm_ascend(*file, &fact));
      }
      keep(mm_ascend(*file, riff));
    }
  }
  keep(mm_close(*file));
  *file = nullptr;
  return first;
}

// Copies one chunk from the input's current position, which must be at the chunk's data, as a new
// chunk of the same id and size. Gives 1 on success and 0 on any failure; sizes above INT32_MAX
// are refused because mm_read takes an int32.
int wave_copy_chunk(mm_file* input, mm_file* output, mm_chunk* chunk) {
  if (input == nullptr || output == nullptr || chunk == nullptr || chunk->size > INT32_MAX) return 0;
  // At least one byte is allocated, so a zero-size chunk still gets a buffer.
  auto* bytes = static_cast<uint8_t*>(std::calloc(chunk->size ? chunk->size : 1, 1));
  if (bytes == nullptr) return 0;
  int ok = 0;
  mm_chunk out{};
  out.id = chunk->id;
  out.size = chunk->size;
  int32_t n = static_cast<int32_t>(chunk->size);
  if (mm_create_chunk(output, &out, 0) == 0 && mm_read(input, bytes, n) == n && mm_write(output, bytes, n) == n &&
      mm_ascend(output, &out) == 0)
    ok = 1;
  std::free(bytes);
  return ok;
}

int32_t wave_copy_extra_chunks(mm_file** input, mm_chunk* chunk, mm_chunk* input_riff, mm_file** output) {
  if (input == nullptr || *input == nullptr || chunk == nullptr || input_riff == nullptr || output == nullptr ||
      *output == nullptr)
    return WAVE_ERR_READ;
  // Example: data_offset 12 starts the scan at 16, past the form type, and ends it at 12 plus the
  // RIFF size.
  int64_t start = static_cast<int64_t>(input_riff->data_offset) + 4;
  if (mm_seek(*input, start, SEEK_SET) != start) return WAVE_ERR_READ;
  int64_t end = static_cast<int64_t>(input_riff->data_offset) + input_riff->size;
  while (mm_descend(*input, chunk, input_riff, 0) == 0) {
    // A chunk that runs past the RIFF end stops the scan.
    if (static_cast<int64_t>(chunk->data_offset) + chunk->size > end) break;
    if (chunk->id == mm_fourcc('D', 'I', 'S', 'P') || chunk->id == mm_fourcc('p', 'l', 's', 't'))
      wave_copy_chunk(*input, *output, chunk);
    // Copying moved the position, so it goes back to the chunk's data start before the chunk is
    // left.
    mm_seek(*input, chunk->data_offset, SEEK_SET);
    if (mm_ascend(*input, chunk) != 0) break;
  }
  // The input is rewound to the first subchunk so later searches start there; 0 is returned once
  // the scan has run, whatever each copy gave.
  mm_seek(*input, start, SEEK_SET);
  return 0;
}

// Reads the whole data chunk into a malloc'd buffer the caller frees, and returns the format the
// caller frees with wave_free_format. The untyped argument is ignored. On failure after opening,
// the buffer and format are freed and the file closed.
int32_t wave_load(const char* file_name, uint32_t* size, void*, wave_format** format, uint8_t** data) {
  if (size != nullptr) *size = 0;
  if (data != nullptr) *data = nullptr;
  if (size == nullptr || format == nullptr || data == nullptr) return WAVE_ERR_CANNOT_OPEN;
  mm_file* file = nullptr;
  mm_chunk riff{}, chunk{};
  int32_t code = wave_open_read(file_name, &file, format, &riff);
  if (code != 0) return code;
  code = wave_start_data_read(file, &chunk, &riff);
  if (code == 0) {
    *data = static_cast<uint8_t*>(std::malloc(chunk.size ? chunk.size : 1));
    if (*data == nullptr) code = WAVE_ERR_NO_MEMORY;
  }
  uint32_t count = 0;
  if (code == 0) code = wave_read(file, chunk.size, *data, &chunk, &count);
  if (code != 0) {
    std::free(*data);
    *data = nullptr;
    wave_close_read(&file, format);
    return code;
  }
  *size = count;
  // Only the file is closed on success; *format stays with the caller.
  mm_close(file);
  return 0;
}

// Runs the write sequence in its required order: create, start data, write, then close, which
// stores samples in the fact chunk. On any earlier failure an opened file is closed here and that
// step's code returned.
int32_t wave_save(const char* file_name, uint32_t size, uint32_t samples, const wave_format* format,
                  const uint8_t* data) {
  mm_file* file = nullptr;
  mm_chunk fmt{}, riff{}, chunk{};
  int32_t code = wave_create(file_name, &file, format, &fmt, &riff);
  if (code == 0) code = wave_start_data_write(&file, &chunk);
  uint32_t count = 0;
  if (code == 0) code = wave_write(file, size, data, &chunk, &count);
  if (code == 0) return wave_close_write(&file, &chunk, &riff, samples);
  if (file != nullptr) mm_close(file);
  return code;
}
