/*
 * Holds what every raster converter shares. It sizes a picture in memory, names and writes the
 * bottom-up BMP file, and reads a source file whole. raster_convert chains these steps: it reads
 * the file, hands the bytes to a format's reader, and passes the filled picture to
 * raster_bmp_write.
 */
#include "plugins/raster_bmp/raster_bmp.h"

#include "platform/os/byte_order.h"
#include "support/util/start_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Both resolution fields: 2925 pixels per metre, about 74 dots per inch.
constexpr uint32_t RESOLUTION = 2925;

}  // namespace

bool raster_picture_alloc(raster_picture& image, int64_t width, int64_t height, uint16_t bits, uint64_t max_pixels) {
  // The picture is emptied first, so any refusal below leaves it empty rather than half-sized.
  image.pixels.clear();
  image.width = image.height = 0;
  image.row_bytes = 0;
  if (width <= 0 || height <= 0 || bits == 0 || bits > 32) return false;
  // The pixel count is checked in 64 bits before anything is allocated, so a header's sizes are
  // refused without asking for memory.
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > max_pixels) return false;
  // Rows are packed to whole bytes: 3 pixels of 1 bit give (3 + 7) / 8 = 1 byte.
  const uint64_t row = (static_cast<uint64_t>(width) * bits + 7) / 8;
  try {
    image.pixels.assign(static_cast<size_t>(row * static_cast<uint64_t>(height)), 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.bits = bits;
  image.row_bytes = static_cast<uint32_t>(row);
  return true;
}

char* raster_bmp_name(const char* source) {
  const char* slash = strrchr(source, '/');
  // The '.' is looked for only after the last '/', so "dir.v2/scan" gets ".BMP" appended instead
  // of cut.
  const char* dot = strrchr(slash ? slash : source, '.');
  const size_t stem = dot ? static_cast<size_t>(dot - source) : strlen(source);
  // Five extra bytes hold ".BMP" and its terminator.
  char* name = static_cast<char*>(malloc(stem + 5));
  if (!name) return nullptr;
  memcpy(name, source, stem);
  memcpy(name + stem, ".BMP", 5);
  return name;
}

char* raster_bmp_write(const char* source, const raster_picture& image) {
  if (image.width <= 0 || image.height <= 0 || image.palette.size() % 4 != 0 ||
      image.pixels.size() != static_cast<size_t>(image.row_bytes) * static_cast<size_t>(image.height))
    return nullptr;
  // BMP rows are padded to a multiple of 4 bytes: a 9-byte row is stored as 12.
  const uint64_t row_size = (uint64_t{image.row_bytes} + 3) / 4 * 4;
  const uint64_t entries = image.palette.size() / 4;
  // 54 is the 14-byte file header plus the 40-byte info header. 256 palette entries make the
  // offset 1078.
  const uint64_t data_offset = 54 + 4 * entries;
  const uint64_t file_size = data_offset + row_size * static_cast<uint64_t>(image.height);
  if (file_size > UINT32_MAX) return nullptr;

  char* name = raster_bmp_name(source);
  if (!name) return nullptr;
  FILE* out = kx_open_output_stream(name, "w");
  if (!out) {
    free(name);
    return nullptr;
  }

  // Every field not set below stays zero, including the compression field, which marks the pixels
  // as uncompressed.
  uint8_t header[54] = {'B', 'M'};
  put_le32(header + 2, static_cast<uint32_t>(file_size));
  put_le32(header + 10, static_cast<uint32_t>(data_offset));
  put_le32(header + 14, 40);
  put_le32(header + 18, static_cast<uint32_t>(image.width));
  // A positive height makes the rows bottom-up, which is why the loop below writes the last row
  // first.
  put_le32(header + 22, static_cast<uint32_t>(image.height));
  put_le16(header + 26, 1);
  put_le16(header + 28, image.bits);
  put_le32(header + 34, image.image_size);
  put_le32(header + 38, RESOLUTION);
  put_le32(header + 42, RESOLUTION);
  put_le32(header + 46, image.colors_used);
  put_le32(header + 50, image.colors_important);

  bool ok = fwrite(header, 1, 14, out) == 14 && fwrite(header + 14, 1, 40, out) == 40;
  if (ok && !image.palette.empty())
    ok = fwrite(image.palette.data(), 1, image.palette.size(), out) == image.palette.size();
  // Only the first row_bytes of this buffer are overwritten, so its padding stays zero for every
  // row.
  std::vector<uint8_t> row(static_cast<size_t>(row_size), 0);
  for (int32_t y = image.height - 1; ok && y >= 0; y--) {
    memcpy(row.data(), image.pixels.data() + static_cast<size_t>(y) * image.row_bytes, image.row_bytes);
    ok = fwrite(row.data(), 1, row.size(), out) == row.size();
  }
  // A failing fclose also fails the write, since buffered data may only be flushed there.
  if (fclose(out) != 0) ok = false;
  if (!ok) {
    // A failed write removes the partial file, so no BMP is left behind.
    remove(name);
    free(name);
    return nullptr;
  }
  return name;
}

bool raster_read_file(const char* name, std::vector<uint8_t>& out, size_t max_bytes) {
  out.clear();
  if (!name) return false;
  FILE* in = kx_open_regular_stream(name, kx_file_rules{.max_bytes = max_bytes, .outcome = "it is not converted"});
  if (!in) return false;
  bool ok = fseek(in, 0, SEEK_END) == 0;
  const long size = ok ? ftell(in) : -1;
  // The size measured by ftell is checked against max_bytes before the buffer is sized.
  ok = ok && size >= 0 && static_cast<unsigned long>(size) <= max_bytes && fseek(in, 0, SEEK_SET) == 0;
  if (ok) {
    try {
      out.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
      ok = false;
    }
  }
  // An empty file skips the read and succeeds with no bytes.
  if (ok && size > 0) ok = fread(out.data(), 1, out.size(), in) == out.size();
  fclose(in);
  if (!ok) out.clear();
  return ok;
}

bool raster_picture_is_whole(const raster_picture& picture) {
  if (picture.width <= 0 || picture.height <= 0 || picture.bits == 0 || picture.palette.size() % 4 != 0) return false;
  const uint64_t row = (uint64_t(picture.width) * picture.bits + 7) / 8;
  return picture.row_bytes == row && picture.pixels.size() == row * uint64_t(picture.height);
}

char* raster_convert(const char* name, raster_reader_fn read) {
  std::vector<uint8_t> file;
  raster_picture picture;
  // The file is read under raster_read_file's default byte limit, and the picture under
  // RASTER_MAX_PIXELS.
  if (!raster_read_file(name, file) || !read(file.data(), file.size(), picture, RASTER_MAX_PIXELS)) return nullptr;
  return raster_bmp_write(name, picture);
}
