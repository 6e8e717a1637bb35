// Multimedia services: RIFF files read and written chunk by chunk, the
// number of sound output devices and the millisecond clock.
//
// A RIFF file is a tree of chunks: a four-character id, a 32-bit
// little-endian size and that many bytes of contents, padded to an even
// length. "RIFF" and "LIST" chunks begin their contents with a form type
// and hold further chunks.
#pragma once

#include <cstddef>
#include <cstdint>

struct mm_file;

constexpr uint32_t mm_fourcc(char a, char b, char c, char d) {
  return static_cast<uint32_t>(static_cast<uint8_t>(a)) | static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}

constexpr uint32_t MM_ID_RIFF = mm_fourcc('R', 'I', 'F', 'F');
constexpr uint32_t MM_ID_LIST = mm_fourcc('L', 'I', 'S', 'T');

struct mm_chunk {
  uint32_t id;
  uint32_t size;         // of the contents, form type included
  uint32_t form_type;    // RIFF and LIST chunks
  uint32_t data_offset;  // file offset of the contents
  uint32_t flags;        // MM_CHUNK_DIRTY while a created chunk's size is open
};

enum : uint32_t { MM_CHUNK_DIRTY = 0x10000000 };

// Open modes.
enum : uint32_t {
  MM_READ = 0,
  MM_READWRITE = 2,
  MM_CREATE = 0x1000,  // with MM_READWRITE: a new, empty file
};

// Descend flags: which chunk to find from the current position on.
enum : uint32_t {
  MM_FIND_CHUNK = 0x10,  // the chunk whose id is the chunk record's id
  MM_FIND_RIFF = 0x20,   // a "RIFF" chunk of the record's form type
  MM_FIND_LIST = 0x40,   // a "LIST" chunk of the record's form type
};
// Create flags.
enum : uint32_t {
  MM_CREATE_RIFF = 0x20,
  MM_CREATE_LIST = 0x40,
};

// Error codes.
enum : int32_t {
  MM_ERR_FILE_NOT_FOUND = 257,
  MM_ERR_OUT_OF_MEMORY = 258,
  MM_ERR_CANNOT_OPEN = 259,
  MM_ERR_CANNOT_READ = 261,
  MM_ERR_CANNOT_WRITE = 262,
  MM_ERR_CANNOT_SEEK = 263,
  MM_ERR_CHUNK_NOT_FOUND = 265,
};

// Null when the file cannot be opened (or created); only a regular file is
// opened, and *refused (when given) then says why a file there is not, or is
// null when it is simply missing.
mm_file* mm_open(const char* name, uint32_t mode, const char** refused = nullptr);
// A read-only file over bytes that outlive it.
mm_file* mm_open_memory(const void* data, size_t size);
int32_t mm_close(mm_file* file);  // 0 or MM_ERR_CANNOT_WRITE (a failed flush)

// Bytes read (fewer at the end of the file) or -1.
int32_t mm_read(mm_file* file, void* dst, int32_t bytes);
// Bytes written or -1.
int32_t mm_write(mm_file* file, const void* src, int32_t bytes);
// origin: SEEK_SET, SEEK_CUR or SEEK_END. The new position, or -1.
int64_t mm_seek(mm_file* file, int64_t offset, int origin);
int64_t mm_size(mm_file* file);

// Finds a chunk inside parent (or anywhere onwards when parent is null)
// from the current position, skipping the chunks before it whole (a "LIST"
// among them too), and leaves the position at its contents, after the form
// type for "RIFF" and "LIST". 0 or MM_ERR_CHUNK_NOT_FOUND.
int32_t mm_descend(mm_file* file, mm_chunk* chunk, const mm_chunk* parent, uint32_t flags);
// Leaves a chunk: the position moves after its contents and pad byte. A
// chunk made by mm_create_chunk gets its size and pad byte written first.
int32_t mm_ascend(mm_file* file, mm_chunk* chunk);
// Starts a chunk of chunk->id (or "RIFF"/"LIST" with chunk->form_type) and
// chunk->size at the current position.
int32_t mm_create_chunk(mm_file* file, mm_chunk* chunk, uint32_t flags);

// Sound output devices: 0 when the process cannot play sound.
int mm_wave_out_device_count();

// Milliseconds on a clock that never jumps; wraps after 49 days.
uint32_t mm_time_ms();
