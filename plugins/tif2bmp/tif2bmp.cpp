/*
 * Converts TIFF pictures to BMP form by reading the file's bytes from memory through libtiff.
 * tiff_read wraps the buffer in a memory_file and gives libtiff the mem_* callbacks, which serve
 * reads, seeks and the size from that buffer and refuse writes and mapping. read then checks the
 * tags, bounds the picture's size, sets the raster_picture's palette and counts, and copies each
 * scan line through each_line. Only three forms are taken: 1-bit bilevel, 8-bit palette, and 8-bit
 * RGB with three or four samples; every other form gives false. tif2bmp filters by name and passes
 * tiff_read to raster_convert as its reader.
 */
#include "plugins/tif2bmp/tif2bmp.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <tiffio.h>

namespace {

// libtiff's complaints about a file are not the run's business.
void silent(const char*, const char*, va_list) {}

// Sets the handlers for the whole process, not for one file, so each call repeats the same
// setting.
void silence_library() {
  TIFFSetErrorHandler(silent);
  TIFFSetWarningHandler(silent);
}

// libtiff reads the file through these, from the bytes held in memory.
struct memory_file {
  // The caller's bytes; never written or freed here.
  const uint8_t* data;
  toff_t size;
  // Read position; it may pass size after a seek, and mem_read then returns 0.
  toff_t at;
};

// Copies at most what is left after the position and advances it. Example: size 100, at 90, n 20
// gives 10 bytes and leaves at 100.
tsize_t mem_read(thandle_t h, tdata_t out, tsize_t n) {
  auto* f = static_cast<memory_file*>(h);
  if (n <= 0 || f->at >= f->size) return 0;
  const toff_t count = std::min<toff_t>(static_cast<toff_t>(n), f->size - f->at);
  memcpy(out, f->data + f->at, count);
  f->at += count;
  return static_cast<tsize_t>(count);
}

tsize_t mem_write(thandle_t, tdata_t, tsize_t) { return 0; }

// Any whence other than SEEK_CUR or SEEK_END is taken as SEEK_SET, measured from the buffer's
// start.
toff_t mem_seek(thandle_t h, toff_t offset, int whence) {
  auto* f = static_cast<memory_file*>(h);
  toff_t base = whence == SEEK_CUR ? f->at : whence == SEEK_END ? f->size : 0;
  // A seek past the end is allowed; reads there give nothing.
  f->at = base + offset;
  return f->at;
}

int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<memory_file*>(h)->size; }
// Returning 0 refuses mapping, so libtiff gets every byte through mem_read.
int mem_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void mem_unmap(thandle_t, tdata_t, toff_t) {}

// Reads every scan line in order into `line`, handing each to `store`.
template <typename F>
bool each_line(TIFF* tif, uint32_t height, std::vector<uint8_t>& line, F store) {
  // Rows are read top to bottom into the one shared line buffer; store must copy the row out
  // before the next read overwrites it. A negative read result stops with false, and rows already
  // stored stay in the picture.
  for (uint32_t y = 0; y < height; y++) {
    if (TIFFReadScanline(tif, line.data(), y, 0) < 0) return false;
    store(y);
  }
  return true;
}

bool read(TIFF* tif, raster_picture& image, uint64_t max_pixels) {
  // Starting values used when a tag is absent and libtiff has no default for it.
  uint16_t bits = 1, samples = 1, planar = 1, photometric = 0;
  uint16_t extra_count = 0;
  uint16_t* extra_kinds = nullptr;
  uint32_t width = 0, height = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &extra_count, &extra_kinds);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  // A file without a photometric tag is read as zero-is-white, which only the bilevel palette
  // checks.
  if (!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISWHITE;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
  // Only pixels stored interleaved in one plane are taken, since every copy below walks one line
  // buffer.
  if (width == 0 || height == 0 || planar != PLANARCONFIG_CONTIG) return false;
  // The picture's bound before anything is sized from the file: a lying
  // width would otherwise ask for gigabytes for one scan line.
  if (uint64_t{width} * height > max_pixels) return false;

  const tmsize_t scanline = TIFFScanlineSize(tif);
  // At most 16 bytes a pixel: four samples of 32 bits.
  if (scanline <= 0 || static_cast<uint64_t>(scanline) > uint64_t{width} * 16 + 16) return false;
  std::vector<uint8_t> line(static_cast<size_t>(scanline));

  if (bits == 1 && samples == 1) {
    if (!raster_picture_alloc(image, width, height, 1, max_pixels)) return false;
    // The copy below takes row_bytes from the line buffer, so a scan line shorter than a row is
    // refused before any read.
    if (static_cast<uint64_t>(scanline) < image.row_bytes) return false;
    // Index 0 is what the file calls 0: white unless the file says its
    // zeros are black.
    const bool zero_is_black = photometric == PHOTOMETRIC_MINISBLACK;
    // Palette entries are four bytes each, blue, green, red, then a zero.
    image.palette = {255, 255, 255, 0, 0, 0, 0, 0};
    if (zero_is_black) image.palette = {0, 0, 0, 0, 255, 255, 255, 0};
    image.image_size = width * height;
    image.colors_used = 2;
    image.colors_important = 1;
    return each_line(tif, height, line, [&](uint32_t y) {
      memcpy(image.pixels.data() + size_t{y} * image.row_bytes, line.data(), image.row_bytes);
    });
  }

  if (bits == 8 && samples == 1 && photometric == PHOTOMETRIC_PALETTE) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    // The colormap must be present with all three channels.
    if (!TIFFGetField(tif, TIFFTAG_COLORMAP, &red, &green, &blue) || !red || !green || !blue) return false;
    if (!raster_picture_alloc(image, width, height, 8, max_pixels)) return false;
    // Each row copies width bytes, one index a pixel, so the scan line must hold at least that
    // many.
    if (static_cast<uint64_t>(scanline) < width) return false;
    // All 256 entries are set, whatever the file's colormap would use.
    image.palette.assign(256 * 4, 0);
    for (size_t i = 0; i < 256; i++) {
      // The 16-bit channels scale down to 8 bits, truncated. Example: 65535 gives 255, 32768 gives
      // 127. Blue goes first, as BMP entries store it.
      image.palette[4 * i] = static_cast<uint8_t>(blue[i] * 255.0 / 65535.0);
      image.palette[4 * i + 1] = static_cast<uint8_t>(green[i] * 255.0 / 65535.0);
      image.palette[4 * i + 2] = static_cast<uint8_t>(red[i] * 255.0 / 65535.0);
    }
    image.image_size = width * height;
    image.colors_used = image.colors_important = 256;
    return each_line(tif, height, line, [&](uint32_t y) {
      memcpy(image.pixels.data() + size_t{y} * width, line.data(), width);
    });
  }

  if (bits == 8 && (samples == 3 || samples == 4) && photometric == PHOTOMETRIC_RGB) {
    if (!raster_picture_alloc(image, width, height, 24, max_pixels)) return false;
    // Pixels step by the file's own sample count, whatever its extra sample
    // means.
    if (static_cast<uint64_t>(scanline) < uint64_t{width} * samples) return false;
    // A 24-bit picture has no palette, so the palette and color counts are cleared.
    image.palette.clear();
    image.image_size = 0;
    image.colors_used = image.colors_important = 0;
    return each_line(tif, height, line, [&](uint32_t y) {
      uint8_t* to = image.pixels.data() + size_t{y} * image.row_bytes;
      const uint8_t* from = line.data();
      // Example: a pixel R,G,B,A becomes B,G,R; from steps 4 and to steps 3, so the fourth sample
      // is skipped.
      for (uint32_t x = 0; x < width; x++, to += 3, from += samples) {
        to[0] = from[2];
        to[1] = from[1];
        to[2] = from[0];
      }
    });
  }
  return false;
}

}  // namespace

// Needs a non-null buffer; the memory_file lives on this stack frame, which is why the TIFF is
// closed before returning.
bool tiff_read(const uint8_t* data, size_t size, raster_picture& image, uint64_t max_pixels) {
  if (!data) return false;
  silence_library();
  memory_file file{data, size, 0};
  // In libtiff's mode string, "r" opens for reading and "m" turns off mapping.
  TIFF* tif = TIFFClientOpen("memory", "rm", &file, mem_read, mem_write, mem_seek, mem_close, mem_size, mem_map,
                             mem_unmap);
  if (!tif) return false;
  const bool ok = read(tif, image, max_pixels);
  // The handle is closed on both success and failure, after read has finished with it.
  TIFFClose(tif);
  return ok;
}

char* tif2bmp(const char* name) {
  // strstr matches anywhere in the name, so "scan.tiff" is taken, while "scan.Tif" matches neither
  // spelling.
  if (!name || (!strstr(name, ".tif") && !strstr(name, ".TIF"))) return nullptr;
  return raster_convert(name, tiff_read);
}
