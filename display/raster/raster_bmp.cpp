// The BMP reader of the raster cache: from a file, else from the program's
// bitmap resources, else the reserved bitmap. The file is read whole and
// decoded from memory, so that files and resources share one decoder and no
// length in a header is used before it has been checked against the bytes
// there are.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "display/raster/raster.h"
#include "graphics/kxgl/bmp.h"
#include "graphics/kxgl/flat_api.h"
#include "platform/os/resources.h"
#include "support/util/mem.h"
#include "support/util/msg.h"
#include "support/util/start_file.h"

namespace {

constexpr const char* reserved_bitmap = "yrt_reserved.BMP";
// Larger files cannot hold a picture the reader would take.
constexpr long max_file_size = 256L << 20;

enum read_status { read_ok, read_refused };

const os_resource_module* resource_module() {
  kxgl_setting module = kxgl_get_setting(KXGL_KEY_MODULE_HANDLE);
  if (module == 0 || module == -1) return nullptr;
  return reinterpret_cast<const os_resource_module*>(module);
}

const char* base_name(const char* path) {
  const char* slash = strrchr(path, '/');
  return slash ? slash + 1 : path;
}

bool is_bmp_extension(const char* ext) { return ext && strcasecmp(ext, ".bmp") == 0; }

// The name as given, then with its ".bmp" spelt the other ways (or added,
// for a name without extension): Linux file names keep their case.
// *refused is set once a name is there but cannot be read (said already).
FILE* open_picture(const std::string& name, bool* refused) {
  if (*refused) return nullptr;
  FILE* f = kx_open_regular_stream(name.c_str(), kx_file_rules{.outcome = "the picture is not read"});
  if (!f && errno != ENOENT && errno != ENOTDIR) *refused = true;
  return f;
}

FILE* open_spellings(const std::string& name, bool* refused) {
  if (FILE* f = open_picture(name, refused)) return f;
  const char* dot = strrchr(base_name(name.c_str()), '.');
  std::string stem = dot && is_bmp_extension(dot) ? name.substr(0, name.size() - 4) : name;
  if (dot && !is_bmp_extension(dot)) return nullptr;
  for (const char* ext : {".bmp", ".BMP"}) {
    std::string other = stem + ext;
    if (other == name) continue;
    if (FILE* f = open_picture(other, refused)) return f;
  }
  return nullptr;
}

void release_palette(raster_image* image) {
  if (image->palette) mem_free(image->palette, sizeof(KX_Palette_Entry) * static_cast<size_t>(image->palette_count));
  image->palette = nullptr;
}

// Decodes the bits of a picture whose headers and colour table were read.
// `bits` holds the `size` bytes from the start of the pixel data to the end
// of the file or resource.
read_status decode_bits(const char* name, const Kxgl_Bmp_Info_Header& ih, const uint8_t* bits, size_t size,
                        raster_image* image, int32_t mode) {
  const int32_t bpp = ih.bits_per_pixel;
  const int64_t width = ih.width;
  const int64_t height = ih.height < 0 ? -static_cast<int64_t>(ih.height) : ih.height;
  const bool rle8 = ih.compression == KXGL_BMP_RLE8, rle4 = ih.compression == KXGL_BMP_RLE4;
  bool valid_coding = ih.compression == KXGL_BMP_RGB || (rle8 && bpp == 8) || (rle4 && bpp == 4) ||
                      (ih.compression == KXGL_BMP_BITFIELDS && bpp == 32);
  if (!valid_coding) {
    KX_MSG_ERROR(43, 2, "Invalid header for the  bitmap : %s \n", name);
    return read_refused;
  }
  if (width > KX_RASTER_MAX_SIDE || height > KX_RASTER_MAX_SIDE || width * height > KX_RASTER_MAX_PIXELS) {
    KX_MSG_ERROR(43, 5, "Cannot allocate memory for %s \n", name);
    return read_refused;
  }
  const int32_t w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
  const size_t stride = kxgl_bmp_stride(w, bpp);
  const size_t pixel_count = static_cast<size_t>(width * height);
  const bool bottom_up = ih.height > 0;

  if (bpp >= 24) {
    if (stride * static_cast<size_t>(h) > size) {
      KX_MSG_ERROR(43, 6, "Cannot read within %s \n", name);
      return read_refused;
    }
    uint8_t* rgba = kxgl_bmp_to_rgba(bits, w, h, bpp);
    if (!rgba) return read_refused;
    if (bottom_up) kxgl_bmp_flip_rows(rgba, static_cast<uint32_t>(w) * 4, h);
    if (mode == KX_RASTER_TRANSPARENT) KX_apply_raster_transparency(rgba, pixel_count * 4);
    image->pixels = rgba;
    return read_ok;
  }

  // Palette pictures: rows of stride bytes (RLE4: stride * 2 one-byte
  // pixels) become rows of width indexes.
  const uint8_t* rows = bits;
  size_t row_size = stride;
  uint8_t* decoded = nullptr;
  size_t decoded_size = 0;
  if (rle8 || rle4) {
    row_size = rle4 ? stride * 2 : stride;
    decoded_size = row_size * static_cast<size_t>(h);
    decoded = static_cast<uint8_t*>(mem_alloc(decoded_size));
    bool ok = rle8 ? kxgl_bmp_decode_rle8(decoded, static_cast<int32_t>(row_size), h, bits, size)
                   : kxgl_bmp_decode_rle4(decoded, static_cast<int32_t>(row_size), h, bits, size);
    if (!ok) {
      mem_free(decoded, decoded_size);
      KX_MSG_ERROR(43, 6, "Cannot read within %s \n", name);
      return read_refused;
    }
    rows = decoded;
  } else if (stride * static_cast<size_t>(h) > size) {
    KX_MSG_ERROR(43, 6, "Cannot read within %s \n", name);
    return read_refused;
  }

  auto* pixels = static_cast<uint8_t*>(mem_alloc(pixel_count));
  const int per_byte = 8 / bpp;
  const uint8_t mask = static_cast<uint8_t>((1 << bpp) - 1);
  const bool unpacked = rle8 || rle4 || bpp == 8;
  for (int32_t y = 0; y < h; y++) {
    // Decoded RLE rows are already top row first.
    int32_t source_row = bottom_up && !decoded ? h - 1 - y : y;
    const uint8_t* src = rows + static_cast<size_t>(source_row) * row_size;
    uint8_t* out = pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
    for (int32_t x = 0; x < w; x++) {
      uint8_t v = unpacked ? src[x] : static_cast<uint8_t>(src[x / per_byte] >> (8 - bpp * (x % per_byte + 1)) & mask);
      // An index beyond the used colours shows the first colour.
      out[x] = v < image->palette_count ? v : 0;
    }
  }
  if (decoded) mem_free(decoded, decoded_size);
  image->pixels = pixels;
  return read_ok;
}

// Checks the information header, reads the colour table from `table`
// (`table_size` bytes available) and decodes the bits.
read_status read_picture(const char* name, const Kxgl_Bmp_Info_Header& ih, const uint8_t* table, size_t table_size,
                         const uint8_t* bits, size_t bits_size, raster_image* image, int32_t mode) {
  const int32_t bpp = ih.bits_per_pixel;
  if ((bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) || ih.width <= 0 || ih.height == 0 ||
      ih.height == INT32_MIN) {
    KX_MSG_ERROR(43, 2, "Invalid header for the  bitmap : %s \n", name);
    return read_refused;
  }
  uint32_t colours = ih.colors_used ? ih.colors_used : bpp <= 8 ? 1u << bpp : 0;
  uint32_t entries = bpp >= 24 ? 0 : colours;
  if (entries > 256) {
    KX_MSG_ERROR(43, 2, "Invalid header for the  bitmap : %s \n", name);
    return read_refused;
  }
  image->width = ih.width;
  image->height = ih.height < 0 ? -ih.height : ih.height;
  image->format[KX_RASTER_FORMAT_BITS_PER_PIXEL] = bpp;
  image->palette_count = static_cast<int32_t>(entries);
  if (entries) {
    if (table_size < entries * 4) {
      KX_MSG_ERROR(43, 3, "Can't read color in file <%s>", name);
      return read_refused;
    }
    image->palette = mem_new<KX_Palette_Entry>(entries);
    for (uint32_t i = 0; i < entries; i++) {
      const uint8_t* c = table + i * 4;
      image->palette[i].red = c[2];
      image->palette[i].green = c[1];
      image->palette[i].blue = c[0];
    }
  }
  if (decode_bits(name, ih, bits, bits_size, image, mode) != read_ok) {
    release_palette(image);
    return read_refused;
  }
  return read_ok;
}

read_status read_file(FILE* file, const char* name, raster_image* image, int32_t mode) {
  Kxgl_Bmp_File_Header fh{};
  Kxgl_Bmp_Info_Header ih{};
  long file_size = -1;
  if (!kxgl_bmp_read_headers(file, &fh, &ih, name) || ih.size < KXGL_BMP_INFO_HEADER_SIZE) {
    fclose(file);
    KX_MSG_ERROR(43, 2, "Invalid header for the  bitmap : %s \n", name);
    return read_refused;
  }
  if (fseek(file, 0, SEEK_END) != 0 || (file_size = ftell(file)) < 0) {
    fclose(file);
    KX_MSG_ERROR(43, 4, "Cannot seek within %s \n", name);
    return read_refused;
  }
  if (static_cast<uint64_t>(file_size) < fh.bits_offset) {
    fclose(file);
    KX_MSG_ERROR(43, 2, "Invalid header for the  bitmap : %s \n", name);
    return read_refused;
  }
  if (file_size > max_file_size) {
    fclose(file);
    KX_MSG_ERROR(43, 5, "Cannot allocate memory for %s \n", name);
    return read_refused;
  }
  if (fseek(file, 0, SEEK_SET) != 0) {
    fclose(file);
    KX_MSG_ERROR(43, 4, "Cannot seek within %s \n", name);
    return read_refused;
  }
  size_t size = static_cast<size_t>(file_size);
  auto* data = static_cast<uint8_t*>(mem_alloc(size));
  bool read = fread(data, 1, size, file) == size;
  fclose(file);
  if (!read) {
    mem_free(data, size);
    KX_MSG_ERROR(43, 6, "Cannot read within %s \n", name);
    return read_refused;
  }
  // The colour table follows the information header, whatever its version;
  // it ends where the bits begin or the file ends.
  size_t table = KXGL_BMP_FILE_HEADER_SIZE + static_cast<size_t>(ih.size);
  if (table > size) table = size;
  size_t table_end = fh.bits_offset > table ? fh.bits_offset : size;
  read_status status = read_picture(name, ih, data + table, table_end - table, data + fh.bits_offset,
                                    size - fh.bits_offset, image, mode);
  mem_free(data, size);
  return status;
}

// Looks the picture up as a file, then in the current directory, then among
// the resources; -1 when none has it.
int32_t read_from_anywhere(const char* name, raster_image* image, int32_t mode, bool* found) {
  *found = true;
  std::string path = name;
  bool refused = false;
  FILE* file = open_spellings(path, &refused);
  if (!file) file = open_spellings(base_name(path.c_str()), &refused);
  if (file) return read_file(file, name, image, mode) == read_ok ? 0 : -1;
  if (refused) return -1;

  std::string resource = base_name(path.c_str());
  const uint8_t* data = nullptr;
  uint32_t size = 0;
  if (KX_find_bitmap_resource(resource_module(), resource.data(), &data, &size) == 0)
    return KX_read_packed_bmp(name, data, size, image, mode);
  *found = false;
  return -1;
}

}  // namespace

void KX_raster_path_separators(char* path) {
  for (char* p = path; p && *p; p++)
    if (*p == '\\') *p = '/';
}

int32_t KX_find_bitmap_resource(const os_resource_module* module, char* name, const uint8_t** data, uint32_t* size) {
  if (!name || !data || !size) return 1;
  if (char* dot = strrchr(name, '.')) *dot = '\0';
  const os_resource* found = os_find_resource(module, OS_RESOURCE_BITMAP, name);
  if (!found) return 1;
  *data = found->data;
  *size = found->size;
  return 0;
}

void KX_apply_raster_transparency(uint8_t* pixels, size_t byte_count) {
  if (!pixels || byte_count < 4) return;
  const uint8_t r = pixels[0], g = pixels[1], b = pixels[2];
  for (size_t i = 0; i + 4 <= byte_count; i += 4)
    pixels[i + 3] = pixels[i] == r && pixels[i + 1] == g && pixels[i + 2] == b ? 0 : 255;
}

void KX_free_raster_pixels(raster_image* image) {
  if (!image) return;
  if (image->pixels) {
    size_t bytes = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    mem_free(image->pixels, image->palette_count ? bytes : bytes * 4);
  }
  image->pixels = nullptr;
  release_palette(image);
}

int32_t KX_read_packed_bmp(const char* name, const uint8_t* data, size_t size, raster_image* image, int32_t mode) {
  if (!image) return -1;
  Kxgl_Bmp_Info_Header ih{};
  if (!data || !kxgl_bmp_parse_info_header(data, size, &ih) || ih.size < KXGL_BMP_INFO_HEADER_SIZE ||
      ih.size > size) {
    KX_MSG_ERROR(43, 2, "Invalid header for the  bitmap : %s \n", name);
    return -1;
  }
  // The colour table of a true-colour bitmap is only the colours it names.
  uint64_t table_entries = ih.bits_per_pixel <= 8 ? (ih.colors_used ? ih.colors_used : 1u << ih.bits_per_pixel)
                                                  : ih.colors_used;
  uint64_t bits_offset = ih.size + table_entries * 4;
  if (bits_offset > size) {
    KX_MSG_ERROR(43, 3, "Can't read color in file <%s>", name);
    return -1;
  }
  return read_picture(name, ih, data + ih.size, size - ih.size, data + bits_offset, size - bits_offset, image, mode) ==
                 read_ok
             ? 0
             : -1;
}

int32_t KX_read_bmp(const char* name, raster_image* image, int32_t mode) {
  if (!image) return -1;
  if (image->pixels && (image->palette || image->palette_count == 0)) return 0;
  KX_free_raster_pixels(image);
  if (!name) return -1;
  bool found = false;
  if (read_from_anywhere(name, image, mode, &found) == 0) return 0;
  if (!found) KX_MSG_ERROR(43, 1, "Cannot find the bitmap : %s \n", base_name(name));
  // A missing or refused picture shows the reserved one in its place.
  image->palette_count = 0;
  return read_from_anywhere(reserved_bitmap, image, mode, &found);
}
