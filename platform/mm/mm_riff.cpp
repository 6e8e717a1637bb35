// RIFF files over a stdio stream or a span of memory.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/mm/mm.h"
#include "platform/os/byte_order.h"
#include "platform/os/os.h"

// A file is read either through a stdio stream or, when `stream` is null, from caller-owned bytes.
// A memory file keeps its own position, which a seek may put past `memory_size`; reads there
// return 0 bytes.
struct mm_file {
  FILE* stream;  // null for a memory file
  const uint8_t* memory;
  int64_t memory_size;
  int64_t memory_pos;
};

namespace {

bool holds_chunks(uint32_t id) { return id == MM_ID_RIFF || id == MM_ID_LIST; }

// The first find flag set, checked in the order chunk, RIFF, LIST, decides the match. With no find
// flag, the first header at the position matches.
bool wanted(uint32_t flags, const mm_chunk* want, uint32_t id, uint32_t form) {
  if (flags & MM_FIND_CHUNK) return id == want->id;
  if (flags & MM_FIND_RIFF) return id == MM_ID_RIFF && form == want->form_type;
  if (flags & MM_FIND_LIST) return id == MM_ID_LIST && form == want->form_type;
  return true;
}

}  // namespace

// MM_CREATE is tested before MM_READWRITE and truncates. The fdopen mode is picked to match the
// flags the descriptor was opened with.
mm_file* mm_open(const char* name, uint32_t mode, const char** refused) {
  if (refused) *refused = nullptr;
  if (name == nullptr || name[0] == '\0') return nullptr;
  const char* how = "rb";
  int fd = -1;
  if (mode & MM_CREATE) {
    how = "w+b";
    fd = os_open_regular_output(name, O_RDWR | O_CREAT | O_TRUNC, refused);
  } else if (mode & MM_READWRITE) {
    how = "r+b";
    fd = os_open_regular_output(name, O_RDWR, refused);
  } else {
    fd = os_open_regular_file(name, 0, false, refused);
  }
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, how);
  if (f == nullptr) {
    // Until fdopen succeeds the stream does not own the descriptor, so it is closed here. After
    // that, fclose closes it.
    close(fd);
    return nullptr;
  }
  auto* file = new (std::nothrow) mm_file{f, nullptr, 0, 0};
  if (file == nullptr) std::fclose(f);
  return file;
}

mm_file* mm_open_memory(const void* data, size_t size) {
  // Null data with size 0 is accepted as an empty file.
  if (data == nullptr && size > 0) return nullptr;
  return new (std::nothrow) mm_file{nullptr, static_cast<const uint8_t*>(data), static_cast<int64_t>(size), 0};
}

int32_t mm_close(mm_file* file) {
  if (file == nullptr) return 0;
  int32_t code = 0;
  if (file->stream != nullptr && std::fclose(file->stream) != 0) code = MM_ERR_CANNOT_WRITE;
  delete file;
  return code;
}

int32_t mm_read(mm_file* file, void* dst, int32_t bytes) {
  if (file == nullptr || bytes < 0 || (dst == nullptr && bytes > 0)) return -1;
  if (file->stream == nullptr) {
    int64_t left = file->memory_size - file->memory_pos;
    // Memory reads are clipped to what is left. For example, size 10, position 8 and 4 bytes asked
    // gives n = 2. A position past the end gives 0.
    int32_t n = left < bytes ? static_cast<int32_t>(left > 0 ? left : 0) : bytes;
    if (n > 0) std::memcpy(dst, file->memory + file->memory_pos, static_cast<size_t>(n));
    file->memory_pos += n;
    return n;
  }
  size_t n = std::fread(dst, 1, static_cast<size_t>(bytes), file->stream);
  // A short read with no stream error is the end of the file and returns the count read.
  if (n < static_cast<size_t>(bytes) && std::ferror(file->stream)) return -1;
  return static_cast<int32_t>(n);
}

int32_t mm_write(mm_file* file, const void* src, int32_t bytes) {
  // Memory files are read-only, so writing to them fails.
  if (file == nullptr || file->stream == nullptr || bytes < 0 || (src == nullptr && bytes > 0)) return -1;
  size_t n = std::fwrite(src, 1, static_cast<size_t>(bytes), file->stream);
  return n == static_cast<size_t>(bytes) ? bytes : -1;
}

int64_t mm_seek(mm_file* file, int64_t offset, int origin) {
  if (file == nullptr) return -1;
  if (file->stream == nullptr) {
    int64_t base = origin == SEEK_CUR ? file->memory_pos : origin == SEEK_END ? file->memory_size : 0;
    if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END) return -1;
    // The position cannot overflow int64 or go below 0, but it may go beyond the end.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return -1;
    file->memory_pos = base + offset;
    return file->memory_pos;
  }
  if (fseeko(file->stream, static_cast<off_t>(offset), origin) != 0) return -1;
  return static_cast<int64_t>(ftello(file->stream));
}

int64_t mm_size(mm_file* file) {
  if (file == nullptr) return -1;
  if (file->stream == nullptr) return file->memory_size;
  // The size is found by seeking to the end, and the caller's position is restored before
  // returning.
  off_t here = ftello(file->stream);
  if (here < 0 || fseeko(file->stream, 0, SEEK_END) != 0) return -1;
  off_t end = ftello(file->stream);
  if (fseeko(file->stream, here, SEEK_SET) != 0) return -1;
  return static_cast<int64_t>(end);
}

int32_t mm_descend(mm_file* file, mm_chunk* chunk, const mm_chunk* parent, uint32_t flags) {
  if (file == nullptr || chunk == nullptr) return MM_ERR_CHUNK_NOT_FOUND;
  int64_t limit = INT64_MAX;
  // The parent's end is its data_offset plus its size. A chunk is looked at only if its 8-byte
  // header fits before that end.
  if (parent != nullptr) limit = static_cast<int64_t>(parent->data_offset) + parent->size;
  int64_t pos = mm_seek(file, 0, SEEK_CUR);
  while (pos >= 0 && pos + 8 <= limit) {
    uint8_t head[12];
    if (mm_read(file, head, 8) != 8) return MM_ERR_CHUNK_NOT_FOUND;
    uint32_t id = get_le32(head);
    uint32_t size = get_le32(head + 4);
    uint32_t form = 0;
    bool nested = holds_chunks(id);
    if (nested) {
      if (mm_read(file, head + 8, 4) != 4) return MM_ERR_CHUNK_NOT_FOUND;
      form = get_le32(head + 8);
    }
    // data_offset points just after the size field, before any form type, so a RIFF's size and
    // offset both count the form type.
    int64_t contents = pos + 8;
    // Offsets stay 32-bit, as the chunk record holds them.
    if (contents > UINT32_MAX) return MM_ERR_CHUNK_NOT_FOUND;
    if (wanted(flags, chunk, id, form)) {
      chunk->id = id;
      chunk->size = size;
      chunk->form_type = form;
      chunk->data_offset = static_cast<uint32_t>(contents);
      chunk->flags = 0;
      return 0;
    }
    // The next header follows the contents and a pad byte when the size is odd. For example, size
    // 3 at position 12 gives 12 + 8 + 3 + 1 = 24. The sum is done in int64, so a huge size cannot
    // wrap; past the end the next read fails.
    pos = contents + size + (size & 1u);
    if (mm_seek(file, pos, SEEK_SET) != pos) return MM_ERR_CHUNK_NOT_FOUND;
  }
  return MM_ERR_CHUNK_NOT_FOUND;
}

int32_t mm_ascend(mm_file* file, mm_chunk* chunk) {
  if (file == nullptr || chunk == nullptr) return MM_ERR_CANNOT_SEEK;
  // The size is the distance from data_offset to the current position, so whatever was written
  // since creation is counted. The size field sits 4 bytes before data_offset. For example,
  // contents at 24 with 3 bytes written give size 3, a pad byte, and a next position of 28.
  if (chunk->flags & MM_CHUNK_DIRTY) {
    int64_t end = mm_seek(file, 0, SEEK_CUR);
    if (end < chunk->data_offset) return MM_ERR_CANNOT_SEEK;
    int64_t size = end - chunk->data_offset;
    if (size > UINT32_MAX) return MM_ERR_CANNOT_WRITE;
    if (size & 1) {
      uint8_t pad = 0;
      if (mm_write(file, &pad, 1) != 1) return MM_ERR_CANNOT_WRITE;
    }
    uint8_t field[4];
    put_le32(field, static_cast<uint32_t>(size));
    if (mm_seek(file, static_cast<int64_t>(chunk->data_offset) - 4, SEEK_SET) < 0) return MM_ERR_CANNOT_SEEK;
    if (mm_write(file, field, 4) != 4) return MM_ERR_CANNOT_WRITE;
    chunk->size = static_cast<uint32_t>(size);
    chunk->flags &= ~MM_CHUNK_DIRTY;
  }
  int64_t next = static_cast<int64_t>(chunk->data_offset) + chunk->size + (chunk->size & 1u);
  if (mm_seek(file, next, SEEK_SET) != next) return MM_ERR_CANNOT_SEEK;
  return 0;
}

int32_t mm_create_chunk(mm_file* file, mm_chunk* chunk, uint32_t flags) {
  if (file == nullptr || chunk == nullptr) return MM_ERR_CANNOT_WRITE;
  int64_t pos = mm_seek(file, 0, SEEK_CUR);
  if (pos < 0) return MM_ERR_CANNOT_SEEK;
  if (pos + 8 > UINT32_MAX) return MM_ERR_CANNOT_WRITE;
  // A create flag overrides chunk->id. The header is written with the record's size as a
  // placeholder until mm_ascend.
  if (flags & MM_CREATE_RIFF) chunk->id = MM_ID_RIFF;
  if (flags & MM_CREATE_LIST) chunk->id = MM_ID_LIST;
  uint8_t head[12];
  put_le32(head, chunk->id);
  put_le32(head + 4, chunk->size);
  int32_t n = 8;
  if (holds_chunks(chunk->id)) {
    put_le32(head + 8, chunk->form_type);
    n = 12;
  }
  if (mm_write(file, head, n) != n) return MM_ERR_CANNOT_WRITE;
  chunk->data_offset = static_cast<uint32_t>(pos + 8);
  chunk->flags = MM_CHUNK_DIRTY;
  return 0;
}
