/*
 * Reads and writes three font file kinds in either byte order: stroke fonts, stroke fonts with
 * per-character metrics, and bitmap glyph fonts. font_io_open_header reads the fixed header and
 * detects the byte order from the magic number. The readers then take the index and data through
 * bounds-checked reads, build glyph chains into a Glyph_Store arena and return them through
 * Font_Descriptor::index, with the header upgraded to version 2. The writers put the glyph data
 * first, the index at offset 128 and the header at offset 0. A failure leaves a code in the
 * file-wide io_error, which font_io_report and io_error_text turn into text.
 */
#include "graphics/fnt/font_io.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "support/osi/osi.h"
#include "support/util/mem.h"
#include "support/util/msg.h"
#include "support/util/start_file.h"

namespace {

// The error codes the font files set.
enum : int32_t {
  // Each value is also its text's position in error_texts, so the two must stay in step; texts
  // from 8 on have no name here.
  IO_OK = 0,
  IO_CREATE = 1,
  IO_WRITE = 2,
  IO_SEEK = 3,
  IO_CLOSE = 4,
  IO_OPEN = 5,
  IO_READ = 6,
  IO_MAGIC = 7,
};

// Entry 0 is the text for IO_OK.
const char* const error_texts[] = {
    "",
    "Can not create a file.",
    "Can not do a write to the file.",
    "Can not seek to the requested position.",
    "Can not close the file.",
    "Can not open the file.",
    "Can not read the requested information.",
    "Magic number for the opened file is incorrect.",
    "Invalid file type found.",
    "An unrecoverable problem occured.",
    "Invalid minor or major revision id.",
    "File protection problem.",
    "File does not exist.",
    "Can not rename the temporary file.",
    "No more memory can be found.",
};

// Set by fail and a few direct stores; nothing here clears it on success, so it holds the last
// failure until another one replaces it.
int32_t io_error = IO_OK;
// When true, every field a writer emits is byte-swapped; raw bytes passed to put are not.
bool write_swapped = false;

// Records the code and returns 1, so callers can write `return fail(...)` or `result = fail(...)`.
int fail(int32_t code) {
  io_error = code;
  return 1;
}

// Marks an absent glyph or the end of a chain wherever an offset is stored.
constexpr uint32_t NONE = 0xFFFFFFFFu;
constexpr uint32_t HEADER_SIZE = 116;
constexpr uint32_t INDEX_OFFSET = 128;
// Three words (data offset, data size, default glyph offset), then one glyph offset per code;
// version 1 stroke files held only 128 codes.
constexpr uint32_t INDEX_SIZE = 12 + 4 * FONT_CHAR_CODES;  // 1036
constexpr uint32_t INDEX_SIZE_V1 = 12 + 4 * 128;           // 524
constexpr uint32_t METRIC_RECORD_SIZE = 24;
constexpr uint32_t METRICS_SIZE = METRIC_RECORD_SIZE * FONT_CHAR_CODES;  // 6144
// Both offsets lie past the index: 128 + 1036 = 1164 fits below 1280, and 1164 + 6144 metric bytes
// = 7308 fits below 7424.
constexpr uint32_t STROKE_DATA_OFFSET = 1280;
constexpr uint32_t STROKE_METRIC_DATA_OFFSET = 7424;
// A chain record is kind, payload offset and next offset; a bitmap record is a u16 offset, four
// bytes and an i16 advance.
constexpr uint32_t GLYPH_RECORD_SIZE = 12;
constexpr uint32_t CHAR_RECORD_SIZE = 8;

// ---- Byte order -------------------------------------------------------

// Reads fields out of bytes in the file's order.
struct reader {
  // No bounds check here: callers read only fixed-size buffers or offsets that
  // chain_reader::inside has passed.
  const uint8_t* bytes;
  bool swapped;
  uint32_t u32(size_t at) const {
    uint32_t v;
    // memcpy lets a field at any byte offset be read without alignment concerns.
    memcpy(&v, bytes + at, 4);
    return swapped ? font_io_swap_u32(v) : v;
  }
  uint16_t u16(size_t at) const {
    uint16_t v;
    memcpy(&v, bytes + at, 2);
    return swapped ? font_io_swap_u16(v) : v;
  }
  float f32(size_t at) const {
    // The swap is applied to the integer bits before they are reinterpreted as a float.
    uint32_t bits = u32(at);
    float v;
    memcpy(&v, &bits, 4);
    return v;
  }
};

// Collects fields in the order the writer was asked for.
struct writer {
  std::vector<uint8_t> bytes;
  // Each field is swapped as it is added, so the same calls produce either byte order.
  void u32(uint32_t v) {
    if (write_swapped) v = font_io_swap_u32(v);
    put(&v, 4);
  }
  void u16(uint16_t v) {
    if (write_swapped) v = font_io_swap_u16(v);
    put(&v, 2);
  }
  void f32(float v) {
    uint32_t bits;
    memcpy(&bits, &v, 4);
    u32(bits);
  }
  void put(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
};

// ---- Glyph storage ----------------------------------------------------

struct store_block {
  // The header sits in front of each allocation, and size includes the header, so mem_free gets
  // back the size that mem_alloc was given.
  store_block* next;
  size_t size;
};

}  // namespace

struct Glyph_Store {
  // The newest block comes first; blocks are never freed one at a time, only together.
  store_block* blocks;
};

namespace {

Glyph_Store* store_new() { return mem_new<Glyph_Store>(); }

// Pushes a new block onto the list and returns the memory just past its header.
void* store_alloc(Glyph_Store* store, size_t size) {
  size_t total = sizeof(store_block) + size;
  auto* block = static_cast<store_block*>(mem_alloc(total));
  if (!block) return nullptr;
  block->next = store->blocks;
  block->size = total;
  store->blocks = block;
  return block + 1;
}

}  // namespace

void glyph_store_free(Glyph_Store* store) {
  if (!store) return;
  // next is read before the block is freed.
  for (store_block* block = store->blocks; block;) {
    store_block* next = block->next;
    mem_free(block, block->size);
    block = next;
  }
  mem_delete(store);
}

// GCC/Clang builtins that reverse the byte order.
uint32_t font_io_swap_u32(uint32_t value) { return __builtin_bswap32(value); }
uint16_t font_io_swap_u16(uint16_t value) { return __builtin_bswap16(value); }

const char* io_error_text() {
  // Codes outside the table give null; for example, a negative code set through the test hook.
  if (io_error < 0 || io_error >= int32_t(sizeof error_texts / sizeof error_texts[0])) return nullptr;
  return error_texts[io_error];
}

int32_t font_io_error_code() { return io_error; }

// Codes 8 and above belong to the shared table; a file that is there and of
// its kind but unusable is a read that got no usable information.
void font_io_set_damaged() { io_error = IO_READ; }

void font_io_report(const char* path) {
  // Open and bad-magic failures are not printed; every other code is printed with its text.
  if (io_error == IO_OPEN || io_error == IO_MAGIC) return;
  const char* reason = io_error_text();
  KX_PRINT_ERROR("Font file %s cannot be read: %s\n", path ? path : "", reason ? reason : "");
}
void font_io_set_error_for_tests(int32_t code) { io_error = code; }
void font_io_write_swapped_for_tests(bool swapped) { write_swapped = swapped; }

namespace {

// ---- Header -----------------------------------------------------------

FILE* open_font_file(const char* path) {
  // A null return is turned into IO_OPEN by the callers.
  return kx_open_regular_stream(path, kx_file_rules{.outcome = "the font is not loaded"});
}

// Fields sit at fixed header offsets: magic 0, version 4, integer_metrics 8, stamps 28 and 32,
// user names 36 and 52, and the 48-byte descriptor at 68, which ends at 116 = HEADER_SIZE. Bytes
// 12 to 27 are not read.
struct file_header {
  uint32_t magic, version, integer_metrics;
  uint32_t stamp1, stamp2;
  char user1[16], user2[16];
  Font_Descriptor descriptor;  // index holds the file's index offset
  uint32_t index_offset;
  bool swapped;
};

// reserved_40 is copied without swapping, and header_bytes writes it the same way, so it
// round-trips. index is nulled because the reader fills it in later; the file's index offset goes
// out separately.
void parse_descriptor(const reader& in, size_t at, Font_Descriptor* d, uint32_t* index_offset) {
  d->kind = in.u32(at + 0);
  d->char_count = in.u32(at + 4);
  d->height = in.f32(at + 8);
  d->width = in.f32(at + 12);
  d->x_offset = in.f32(at + 16);
  d->y_offset = in.f32(at + 20);
  d->horizontal_gap = in.f32(at + 24);
  d->line_gap = in.f32(at + 28);
  d->pitch = in.f32(at + 32);
  d->reserved_36 = in.u16(at + 36);
  d->reserved_38 = in.u16(at + 38);
  memcpy(&d->reserved_40, in.bytes + at + 40, 4);
  d->index = nullptr;
  *index_offset = in.u32(at + 44);
}

// Opens a font file and reads its header in the file's byte order. The magic
// must be `magic` either way round; the file stays open on success.
int font_io_open_header(const char* path, uint32_t magic, FILE** file, file_header* header) {
  // Leaves the stream open only on success; every failure path closes it first.
  FILE* f = open_font_file(path);
  if (!f) return fail(IO_OPEN);
  uint8_t raw[HEADER_SIZE];
  if (fread(raw, 1, HEADER_SIZE, f) != HEADER_SIZE) {
    fclose(f);
    return fail(IO_READ);
  }
  uint32_t word;
  memcpy(&word, raw, 4);
  bool swapped = false;
  // A file written in the other byte order shows its magic reversed; if only the reversed word
  // matches, every later field is swapped too.
  if (word != magic) {
    swapped = font_io_swap_u32(word) == magic;
    if (!swapped) {
      io_error = IO_MAGIC;
      // A failed close replaces IO_MAGIC as the reported code.
      if (fclose(f) != 0) io_error = IO_CLOSE;
      return 1;
    }
  }
  reader in{raw, swapped};
  header->magic = magic;
  header->version = in.u32(4);
  header->integer_metrics = in.u32(8);
  header->stamp1 = in.u32(28);
  header->stamp2 = in.u32(32);
  memcpy(header->user1, raw + 36, 16);
  memcpy(header->user2, raw + 52, 16);
  parse_descriptor(in, 68, &header->descriptor, &header->index_offset);
  header->swapped = swapped;
  *file = f;
  return 0;
}

// Version 1 with integer metrics: the six metric words were integers.
void font_io_upgrade_header(file_header* header) {
  // The six metric words are reinterpreted as int32 and converted; pitch is left as it was read.
  if (header->version == 1 && header->integer_metrics == 0) {
    float* metrics[] = {&header->descriptor.height,   &header->descriptor.width,
                        &header->descriptor.x_offset, &header->descriptor.y_offset,
                        &header->descriptor.horizontal_gap, &header->descriptor.line_gap};
    for (float* m : metrics) {
      int32_t as_int;
      memcpy(&as_int, m, 4);
      *m = float(as_int);
    }
  }
  // Every header leaves as version 2, so callers must read version-dependent data before calling
  // this, as read_stroke does.
  header->version = 2;
  header->integer_metrics = 0;
}

int close_file(FILE* f) { return fclose(f) != 0 ? fail(IO_CLOSE) : 0; }

// Reads `size` bytes at `offset`; sizes beyond the file's end are refused
// before anything is allocated for them.
int read_at(FILE* f, uint32_t offset, uint32_t size, std::vector<uint8_t>* out) {
  out->clear();
  if (size == 0) return 0;
  if (fseek(f, 0, SEEK_END) != 0) return fail(IO_SEEK);
  long end = ftell(f);
  if (end < 0) return fail(IO_SEEK);
  if (fseek(f, long(offset), SEEK_SET) != 0) return fail(IO_SEEK);
  if (uint64_t(offset) + size > uint64_t(end)) return fail(IO_READ);
  out->resize(size);
  if (size && fread(out->data(), 1, size, f) != size) return fail(IO_READ);
  return 0;
}

// ---- Reading glyph chains ---------------------------------------------

struct chain_reader {
  reader in;
  uint32_t size;
  Glyph_Store* store;
  // Records already read, by offset: chains that share a tail share it in
  // memory too, and a file of cycles cannot make the reader loop or grow.
  std::unordered_map<uint32_t, Glyph_Record*> done;

  bool inside(uint32_t offset, uint64_t length) const { return uint64_t(offset) + length <= size; }

  // The pair holds a count and the offset of count (x, y) float pairs. The whole run is checked
  // against the block before anything is allocated, so a huge count fails instead of allocating.
  const void* read_points(uint32_t pair_offset, bool* ok) {
    if (!inside(pair_offset, 8)) return *ok = false, nullptr;
    uint32_t count = in.u32(pair_offset);
    uint32_t points_offset = in.u32(pair_offset + 4);
    if (!inside(points_offset, uint64_t(count) * 8)) return *ok = false, nullptr;
    auto* list = static_cast<Glyph_Point_List*>(store_alloc(store, sizeof(Glyph_Point_List)));
    auto* points = static_cast<Glyph_Point*>(store_alloc(store, sizeof(Glyph_Point) * count + 1));
    if (!list || !points) return *ok = false, nullptr;
    for (uint32_t i = 0; i < count; i++) {
      points[i].x = in.f32(points_offset + 8 * i);
      points[i].y = in.f32(points_offset + 8 * i + 4);
    }
    list->count = count;
    list->points = points;
    return list;
  }

  // MOVE and LINE carry 2 floats and SEGMENT carries 4. OUTLINE to POLYLINE carry a point list,
  // and NOTHING carries null. Any other kind keeps the raw offset word as its data pointer, which
  // chain_writer::payload writes back unchanged.
  const void* read_payload(uint32_t kind, uint32_t offset, bool* ok) {
    uint32_t floats = kind == GLYPH_MOVE || kind == GLYPH_LINE ? 2 : kind == GLYPH_SEGMENT ? 4 : 0;
    if (floats) {
      if (!inside(offset, 4 * floats)) return *ok = false, nullptr;
      auto* points = static_cast<float*>(store_alloc(store, 4 * floats));
      if (!points) return *ok = false, nullptr;
      for (uint32_t i = 0; i < floats; i++) points[i] = in.f32(offset + 4 * i);
      return points;
    }
    if (kind >= GLYPH_OUTLINE && kind <= GLYPH_POLYLINE) return read_points(offset, ok);
    if (kind == GLYPH_NOTHING) return nullptr;
    return reinterpret_cast<const void*>(uintptr_t(offset));
  }

  // One chain from `offset`; null with *ok false when the file is damaged.
  const Glyph_Record* font_io_read_glyph(uint32_t offset, bool* ok) {
    const Glyph_Record* head = nullptr;
    Glyph_Record* last = nullptr;
    std::vector<std::pair<uint32_t, Glyph_Record*>> walk;
    std::unordered_set<uint32_t> on_walk;
    while (offset != NONE) {
      auto found = done.find(offset);
      if (found != done.end()) {
        (last ? last->next : head) = found->second;
        break;
      }
      if (!on_walk.insert(offset).second || !inside(offset, GLYPH_RECORD_SIZE)) return *ok = false, nullptr;
      auto* record = static_cast<Glyph_Record*>(store_alloc(store, sizeof(Glyph_Record)));
      if (!record) return *ok = false, nullptr;
      record->kind = in.u32(offset);
      record->data = read_payload(record->kind, in.u32(offset + 4), ok);
      if (!*ok) return nullptr;
      (last ? last->next : head) = record;
      last = record;
      walk.emplace_back(offset, record);
      offset = in.u32(offset + 8);
    }
    // Records are only published once the whole chain has been read, so a damaged chain leaves
    // nothing in the map for others to reuse.
    for (auto& [at, record] : walk) done.emplace(at, record);
    return head;
  }
};

// Slot 0 is for the plain stroke reader and slot 1 for the metric reader.
bool fix_up_looked[2];
bool fix_up_on[2];

// Each stroke reader looks the variable up once, the first time it runs.
bool fix_up(int reader_index) {
  if (!fix_up_looked[reader_index]) {
    fix_up_looked[reader_index] = true;
    fix_up_on[reader_index] = getenv("FIX_TEXT_TERS") != nullptr;
  }
  return fix_up_on[reader_index];
}

void free_stroke_index(Font_Stroke_Index* index) {
  if (!index) return;
  glyph_store_free(index->store);
  mem_delete(index);
}

// Reads in this order: header, index, metric records, then the data block located by the first two
// index words. The chains are then built, the metrics parsed, and finally the header is upgraded
// and copied into the descriptor.
int read_stroke(const char* path, uint32_t magic, Font_Descriptor* descriptor) {
  FILE* f = nullptr;
  file_header header;
  if (font_io_open_header(path, magic, &f, &header) != 0) return 1;
  bool with_metrics = magic == FONT_MAGIC_STROKE_METRIC;
  bool version_1 = header.version == 1;
  // For example, a version 1 plain stroke file gives 524 bytes and (524 − 12) / 4 = 128 codes;
  // every other stroke file gives 1036 bytes and 256 codes.
  uint32_t index_size = version_1 && !with_metrics ? INDEX_SIZE_V1 : INDEX_SIZE;
  uint32_t codes = (index_size - 12) / 4;

  std::vector<uint8_t> raw_index, raw_metrics, data;
  Font_Stroke_Index* index = nullptr;
  int result = read_at(f, header.index_offset, index_size, &raw_index);
  if (result == 0 && with_metrics) {
    // The metric records follow the index at once.
    raw_metrics.resize(METRICS_SIZE);
    if (fread(raw_metrics.data(), 1, METRICS_SIZE, f) != METRICS_SIZE) result = fail(IO_READ);
  }
  reader idx{raw_index.data(), header.swapped};
  if (result == 0) result = read_at(f, idx.u32(0), idx.u32(4), &data);
  if (result == 0) {
    index = mem_new<Font_Stroke_Index>();
    Glyph_Store* store = index ? store_new() : nullptr;
    if (!store) {
      result = fail(IO_READ);
    } else {
      index->store = store;
      chain_reader chains{{data.data(), header.swapped}, uint32_t(data.size()), store, {}};
      bool ok = true;
      uint32_t default_offset = idx.u32(8);
      // The default glyph is read first, so absent codes can point at it; codes that share records
      // share memory.
      if (default_offset != NONE) index->default_glyph = chains.font_io_read_glyph(default_offset, &ok);
      for (uint32_t code = 0; ok && code < FONT_CHAR_CODES; code++) {
        uint32_t offset = code < codes ? idx.u32(12 + 4 * code) : NONE;
        // In version 1 files, codes from 128 on always get the default glyph.
        if (version_1 && code >= 128) offset = NONE;
        index->glyphs[code] = offset == NONE ? index->default_glyph : chains.font_io_read_glyph(offset, &ok);
      }
      if (!ok) result = fail(IO_READ);
    }
  }
  if (result == 0 && with_metrics) {
    reader m{raw_metrics.data(), header.swapped};
    for (int code = 0; code < FONT_CHAR_CODES; code++) {
      size_t at = size_t(code) * METRIC_RECORD_SIZE;
      Char_Metric_Record& r = index->metrics[code];
      r.word = m.u32(at);
      r.width = m.f32(at + 4);
      r.height = m.f32(at + 8);
      r.x_offset = m.f32(at + 12);
      r.y_offset = m.f32(at + 16);
      r.advance = m.f32(at + 20);
    }
  }
  if (result != 0) {
    free_stroke_index(index);
    fclose(f);
    return 1;
  }
  // This comes after the data is read, since version_1 above depends on the version as the file
  // gave it.
  font_io_upgrade_header(&header);
  *descriptor = header.descriptor;
  descriptor->index = index;
  if (fix_up(with_metrics ? 1 : 0)) font_fix_text_ters(descriptor);
  // A failed close discards the index already built, and the descriptor is left without one.
  if (close_file(f) != 0) {
    free_stroke_index(index);
    descriptor->index = nullptr;
    return 1;
  }
  return 0;
}

}  // namespace

void font_io_reset_fix_up_for_tests() { fix_up_looked[0] = fix_up_looked[1] = false; }

int font_io_read_stroke_file(const char* path, Font_Descriptor* descriptor) {
  return read_stroke(path, FONT_MAGIC_STROKE, descriptor);
}

int font_io_read_stroke_metric_file(const char* path, Font_Descriptor* descriptor) {
  return read_stroke(path, FONT_MAGIC_STROKE_METRIC, descriptor);
}

// From the index offset, the file holds a word count, then char_count 8-byte records, then the
// 16-bit bitmap words. For example, 95 characters put the records at offset +4 (760 bytes) and the
// words at offset +764.
int font_io_read_glyph_file(const char* path, Font_Descriptor* descriptor) {
  FILE* f = nullptr;
  file_header header;
  if (font_io_open_header(path, FONT_MAGIC_GLYPH, &f, &header) != 0) return 1;
  uint32_t count = header.descriptor.char_count;
  std::vector<uint8_t> raw_count, raw_records, raw_words;
  int result = read_at(f, header.index_offset, 4, &raw_count);
  uint32_t words = result == 0 ? reader{raw_count.data(), header.swapped}.u32(0) : 0;
  // The in-memory block holds 256 records and 16384 words.
  if (result == 0 && (count > FONT_CHAR_CODES || words > FONT_GLYPH_MAX_WORDS)) result = fail(IO_READ);
  if (result == 0) result = read_at(f, header.index_offset + 4, count * CHAR_RECORD_SIZE, &raw_records);
  if (result == 0)
    result = read_at(f, header.index_offset + 4 + count * CHAR_RECORD_SIZE, words * 2, &raw_words);
  Font_Glyph_Block* block = result == 0 ? mem_new<Font_Glyph_Block>() : nullptr;
  if (result == 0 && !block) result = fail(IO_READ);
  if (result == 0) {
    reader r{raw_records.data(), header.swapped};
    block->word_count = words;
    for (uint32_t code = 0; code < count; code++) {
      size_t at = size_t(code) * CHAR_RECORD_SIZE;
      Kxgl_Char_Metric& m = block->records[code];
      m.bitmap_offset = r.u16(at);
      m.width = raw_records[at + 2];
      m.height = raw_records[at + 3];
      m.x_offset = int8_t(raw_records[at + 4]);
      m.y_offset = int8_t(raw_records[at + 5]);
      m.advance = int16_t(r.u16(at + 6));
      // A bitmap that runs past the words would be read past them when drawn.
      uint32_t size = m.width && m.height ? uint32_t(m.height) * ((m.width + 15u) / 16u) : 0;
      if (uint32_t(m.bitmap_offset) + size > words) result = fail(IO_READ);
    }
    reader w{raw_words.data(), header.swapped};
    for (uint32_t i = 0; i < words; i++) block->words[i] = w.u16(2 * i);
  }
  if (result != 0) {
    if (block) mem_delete(block);
    fclose(f);
    return 1;
  }
  font_io_upgrade_header(&header);
  *descriptor = header.descriptor;
  descriptor->index = block;
  if (close_file(f) != 0) {
    mem_delete(block);
    descriptor->index = nullptr;
    return 1;
  }
  return 0;
}

// A glyph block is deleted whole. For a stroke index with keep_glyphs, the arena is detached and
// handed to *store before the index is freed, so glyph records outlive it. The descriptor's index
// is nulled, so a second call does nothing.
void font_io_release(Font_Descriptor* descriptor, uint32_t magic, bool keep_glyphs, Glyph_Store** store) {
  if (!descriptor || !descriptor->index) return;
  if (magic == FONT_MAGIC_GLYPH) {
    mem_delete(static_cast<Font_Glyph_Block*>(descriptor->index));
  } else {
    auto* index = static_cast<Font_Stroke_Index*>(descriptor->index);
    if (keep_glyphs) {
      if (store) *store = index->store;
      index->store = nullptr;
    }
    free_stroke_index(index);
  }
  descriptor->index = nullptr;
}

// Reads only the header and returns its magic in native form, or -1. A failed close takes
// precedence over a short read.
int32_t font_io_probe(const char* path) {
  FILE* f = open_font_file(path);
  if (!f) return fail(IO_OPEN), -1;
  uint8_t raw[HEADER_SIZE];
  size_t got = fread(raw, 1, HEADER_SIZE, f);
  if (fclose(f) != 0) return fail(IO_CLOSE), -1;
  if (got != HEADER_SIZE) return fail(IO_READ), -1;
  uint32_t magic;
  memcpy(&magic, raw, 4);
  auto known = [](uint32_t m) {
    return m == FONT_MAGIC_STROKE || m == FONT_MAGIC_STROKE_METRIC || m == FONT_MAGIC_GLYPH;
  };
  if (!known(magic)) magic = font_io_swap_u32(magic);
  return known(magic) ? int32_t(magic) : -1;
}

// ---- Metric fix-up ----------------------------------------------------

void font_fix_text_ters(Font_Descriptor* descriptor) {
  if (!descriptor || !descriptor->index) return;
  auto* index = static_cast<const Font_Stroke_Index*>(descriptor->index);
  float min_x = 9999.99f, min_y = 9999.99f, max_x = -9999.99f, max_y = -9999.99f;
  auto take = [&](const Glyph_Point& p) {
    if (p.x < min_x) min_x = p.x;
    if (p.y < min_y) min_y = p.y;
    if (p.x > max_x) max_x = p.x;
    if (p.y > max_y) max_y = p.y;
  };
  for (const Glyph_Record* glyph : index->glyphs) {
    for (const Glyph_Record* r = glyph; r; r = r->next) {
      // The floats of MOVE, LINE and SEGMENT are read as points: the first for all three, and the
      // second only for SEGMENT.
      if (r->kind >= GLYPH_MOVE && r->kind <= GLYPH_SEGMENT) {
        auto* points = static_cast<const Glyph_Point*>(r->data);
        take(points[0]);
        if (r->kind == GLYPH_SEGMENT) take(points[1]);
      } else if (r->kind >= GLYPH_OUTLINE && r->kind <= GLYPH_POLYLINE) {
        auto* list = static_cast<const Glyph_Point_List*>(r->data);
        for (uint32_t i = 0; i < list->count; i++) take(list->points[i]);
      }
    }
  }
  if (descriptor->kind != 6) {
    descriptor->x_offset = std::abs(min_x);
    descriptor->y_offset = std::abs(min_y);
  } else {
    descriptor->x_offset = descriptor->y_offset = 0.0f;
  }
  descriptor->height = std::abs(max_y - min_y);
  descriptor->width = std::abs(max_x - min_x);
  descriptor->horizontal_gap = descriptor->width / 4;
  descriptor->line_gap = descriptor->height / 4;
  descriptor->pitch = descriptor->width + descriptor->width / 4;
}

// ---- Writing ----------------------------------------------------------

namespace {

// Mirrors font_io_open_header's offsets (12 + 16 + 8 + 32 + 8 + 28 + 4 + 4 + 4 = 116). The version
// is always 2, the two stamps are the current time, the user name goes in twice (at most 15 chars
// plus NUL), and the index offset is always 128.
void header_bytes(writer* out, uint32_t magic, const Font_Descriptor* d) {
  uint32_t now = uint32_t(time(nullptr));
  char user[16] = {};
  if (const char* name = osi_get_user_name()) strncpy(user, name, 15);
  out->u32(magic);
  out->u32(2);
  out->u32(0);
  uint8_t reserved[16] = {};
  out->put(reserved, 16);
  out->u32(now);
  out->u32(now);
  out->put(user, 16);
  out->put(user, 16);
  out->u32(d->kind);
  out->u32(d->char_count);
  for (float m : {d->height, d->width, d->x_offset, d->y_offset, d->horizontal_gap, d->line_gap, d->pitch})
    out->f32(m);
  out->u16(d->reserved_36);
  out->u16(d->reserved_38);
  out->put(&d->reserved_40, 4);
  out->u32(INDEX_OFFSET);
}

int write_bytes(FILE* f, const writer& out) {
  if (out.bytes.empty()) return 0;
  return fwrite(out.bytes.data(), 1, out.bytes.size(), f) == out.bytes.size() ? 0 : fail(IO_WRITE);
}

// position counts bytes from the start of the glyph data, so the offsets written match the
// reader's block-relative offsets. written lets a tail shared by several chains be written once.
struct chain_writer {
  FILE* file;
  uint32_t position = 0;  // from the start of the glyph data
  std::unordered_map<const Glyph_Record*, uint32_t> written = {};

  int emit(const writer& out, uint32_t* at) {
    *at = position;
    if (write_bytes(file, out) != 0) return 1;
    position += uint32_t(out.bytes.size());
    return 0;
  }

  // Null data writes zero floats or an empty list. For a point list, the points go first and then
  // the (count, offset) pair, and the pair's offset is returned.
  int payload(const Glyph_Record* r, uint32_t* at) {
    writer out;
    if (r->kind >= GLYPH_MOVE && r->kind <= GLYPH_SEGMENT) {
      auto* floats = static_cast<const float*>(r->data);
      for (int i = 0; i < (r->kind == GLYPH_SEGMENT ? 4 : 2); i++) out.f32(floats ? floats[i] : 0.0f);
      return emit(out, at);
    }
    if (r->kind >= GLYPH_OUTLINE && r->kind <= GLYPH_POLYLINE) {
      auto* list = static_cast<const Glyph_Point_List*>(r->data);
      uint32_t count = list ? list->count : 0;
      for (uint32_t i = 0; i < count; i++) {
        out.f32(list->points[i].x);
        out.f32(list->points[i].y);
      }
      uint32_t points_at;
      if (emit(out, &points_at) != 0) return 1;
      writer pair;
      pair.u32(count);
      pair.u32(points_at);
      return emit(pair, at);
    }
    *at = r->kind == GLYPH_NOTHING ? NONE : uint32_t(reinterpret_cast<uintptr_t>(r->data));
    return 0;
  }

  // Writes the chain behind a record before the record itself, so a glyph's
  // later records come first; the offset of the head goes to *at.
  int font_io_write_glyph(const Glyph_Record* head, uint32_t* at) {
    *at = NONE;
    if (!head) return 0;
    std::vector<const Glyph_Record*> walk;
    std::unordered_set<const Glyph_Record*> on_walk;
    const Glyph_Record* r = head;
    for (; r && !written.count(r); r = r->next)
      if (!on_walk.insert(r).second) return fail(IO_WRITE);  // a chain that loops
      else walk.push_back(r);
    uint32_t next = r ? written[r] : NONE;
    for (auto it = walk.rbegin(); it != walk.rend(); ++it) {
      uint32_t payload_at, record_at;
      if (payload(*it, &payload_at) != 0) return 1;
      writer out;
      out.u32((*it)->kind);
      out.u32(payload_at);
      out.u32(next);
      if (emit(out, &record_at) != 0) return 1;
      written[*it] = record_at;
      next = record_at;
    }
    *at = next;
    return 0;
  }
};

// The chains are written first from the data offset; their end position becomes the index's data
// size. Then the index (and metrics) go at 128, and the header goes at 0.
int write_stroke(const char* path, uint32_t magic, const Font_Descriptor* descriptor) {
  if (!descriptor || !descriptor->index) return fail(IO_WRITE);
  auto* index = static_cast<const Font_Stroke_Index*>(descriptor->index);
  FILE* f = kx_open_output_stream(path, "w");
  if (!f) return fail(IO_CREATE);
  uint32_t data_offset = magic == FONT_MAGIC_STROKE_METRIC ? STROKE_METRIC_DATA_OFFSET : STROKE_DATA_OFFSET;
  chain_writer chains{f};
  uint32_t default_at = NONE, glyph_at[FONT_CHAR_CODES];
  int result = fseek(f, long(data_offset), SEEK_SET) != 0 ? fail(IO_SEEK) : 0;
  if (result == 0) result = chains.font_io_write_glyph(index->default_glyph, &default_at);
  for (int code = 0; result == 0 && code < FONT_CHAR_CODES; code++)
    result = chains.font_io_write_glyph(index->glyphs[code], &glyph_at[code]);

  writer idx;
  idx.u32(data_offset);
  idx.u32(chains.position);
  idx.u32(default_at);
  for (uint32_t at : glyph_at) idx.u32(at);
  if (magic == FONT_MAGIC_STROKE_METRIC) {
    for (const Char_Metric_Record& m : index->metrics) {
      idx.u32(m.word);
      for (float v : {m.width, m.height, m.x_offset, m.y_offset, m.advance}) idx.f32(v);
    }
  }
  writer header;
  header_bytes(&header, magic, descriptor);
  if (result == 0) result = fseek(f, INDEX_OFFSET, SEEK_SET) != 0 ? fail(IO_SEEK) : 0;
  if (result == 0) result = write_bytes(f, idx);
  if (result == 0) result = fseek(f, 0, SEEK_SET) != 0 ? fail(IO_SEEK) : 0;
  if (result == 0) result = write_bytes(f, header);
  if (result != 0) {
    fclose(f);
    return 1;
  }
  return close_file(f);
}

}  // namespace

int font_io_write_stroke_file(const char* path, const Font_Descriptor* descriptor) {
  return write_stroke(path, FONT_MAGIC_STROKE, descriptor);
}

int font_io_write_stroke_metric_file(const char* path, const Font_Descriptor* descriptor) {
  return write_stroke(path, FONT_MAGIC_STROKE_METRIC, descriptor);
}

int font_io_write(const char* path, const Font_Descriptor* descriptor) {
  // Kind 6 descriptors are written with metrics; all others are written as plain stroke files.
  if (descriptor && descriptor->kind == 6) return font_io_write_stroke_metric_file(path, descriptor);
  return font_io_write_stroke_file(path, descriptor);
}

// Uses the same limits as the reader and writes the body at 128, the index offset that
// header_bytes records, in the order the reader expects.
int font_io_write_glyph_file(const char* path, const Font_Descriptor* descriptor) {
  if (!descriptor || !descriptor->index) return fail(IO_WRITE);
  auto* block = static_cast<const Font_Glyph_Block*>(descriptor->index);
  uint32_t count = descriptor->char_count, words = block->word_count;
  if (count > FONT_CHAR_CODES || words > FONT_GLYPH_MAX_WORDS) return fail(IO_WRITE);
  FILE* f = kx_open_output_stream(path, "w");
  if (!f) return fail(IO_CREATE);
  writer header;
  header_bytes(&header, FONT_MAGIC_GLYPH, descriptor);
  writer body;
  body.u32(words);
  for (uint32_t code = 0; code < count; code++) {
    const Kxgl_Char_Metric& m = block->records[code];
    body.u16(m.bitmap_offset);
    uint8_t bytes[4] = {m.width, m.height, uint8_t(m.x_offset), uint8_t(m.y_offset)};
    body.put(bytes, 4);
    body.u16(uint16_t(m.advance));
  }
  for (uint32_t i = 0; i < words; i++) body.u16(block->words[i]);
  int result = write_bytes(f, header);
  if (result == 0) result = fseek(f, INDEX_OFFSET, SEEK_SET) != 0 ? fail(IO_SEEK) : 0;
  if (result == 0) result = write_bytes(f, body);
  if (result != 0) {
    fclose(f);
    return 1;
  }
  return close_file(f);
}
