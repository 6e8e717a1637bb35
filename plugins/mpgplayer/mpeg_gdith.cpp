// The display set-up and the colour map of the dithered outputs; which form
// each output type gives; and the frame output, which counts each shown
// picture, applies the frame range, and hands the converted picture on as a
// device-independent bitmap in the movie's ring of five, or as an image file.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plugins/mpgplayer/mpeg_output.h"
#include "support/util/msg.h"
#include "support/util/start_file.h"

int frame_range_on = 0;
int first_shown_frame = -1;
int last_shown_frame = -1;

int lum_range = 8, cr_range = 4, cb_range = 4;
int32_t *lum_levels, *cr_levels, *cb_levels;
int no_display = 0;
uint8_t colour_index[256];
uint8_t colour_map_palette[256][4];
int colour_map_size = 0;

const uint8_t dither_matrix[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

const int picture_rates[16] = {30, 24, 24, 25, 30, 30, 50, 60, 60, 15, 30, 30, 30, 30, 30, 30};
int frame_rate = -1;
int frame_period = 0;

namespace {

// The level conversion of the colour map: the luminance level's value, and
// the colour terms of the chroma levels. The map's colours use the factors
// 1 and 0 (red from Cr, blue from Cb), not those of full colour.
double* lum_values = nullptr;
double* cr_red = nullptr;
double* cr_green = nullptr;
double* cb_green = nullptr;
double* cb_blue = nullptr;
int level_tables_size[3] = {0, 0, 0};  // the ranges the tables were made for

// Whether the colour map (levels, their colours, the palette) and each
// output type's tables, all derived from the level tables, are current.
// Level tables made again hold no levels yet, and the player's set-up makes
// them again for every new table of movies: what was derived from the old
// ones must then be derived again before the next film is converted.
bool colour_map_ready = false;
bool type_tables_built[16] = {};

void forget_colour_map() {
  colour_map_ready = false;
  for (bool& built : type_tables_built) built = false;
}

bool ranges_valid() {
  return lum_range > 0 && cr_range > 0 && cb_range > 0 && lum_range <= 256 && cr_range <= 256 &&
         cb_range <= 256 && lum_range * cr_range * cb_range <= 256;
}

template <typename T>
bool remake(T*& table, int count) {
  free(table);
  table = static_cast<T*>(mpeg_table_alloc(sizeof(T) * size_t(count)));
  return table != nullptr;
}

// Pacing: the time of the last displayed frame.
int clock_seconds = 0, clock_micros = 0;

char image_base[300];
bool image_base_set = false;

void put32(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }
void put16(uint8_t* p, uint16_t v) { memcpy(p, &v, 2); }

int form_bits(mpeg_pixel_form f) {
  switch (f) {
    case MPEG_FORM_MAP8:
    case MPEG_FORM_GREY8:
      return 8;
    case MPEG_FORM_MONO1:
      return 1;
    case MPEG_FORM_RGB16:
      return 16;
    case MPEG_FORM_RGB32:
      return 24;
    default:
      return 0;
  }
}

int form_colours(mpeg_pixel_form f) {
  switch (f) {
    case MPEG_FORM_MAP8:
      return colour_map_size;
    case MPEG_FORM_GREY8:
      return 256;
    case MPEG_FORM_MONO1:
      return 2;
    default:
      return 0;
  }
}

int dib_stride(int width, int bits) { return ((width * bits + 31) / 32) * 4; }

// The display buffer's pixels as a bitmap of their own form, rows bottom-up.
uint8_t* make_dib(const MpegStream* s, mpeg_output_form form) {
  const int w = s->mb_width * 16 * form.zoom, h = s->mb_height * 16 * form.zoom;
  const int bits = form_bits(form.form), colours = form_colours(form.form);
  auto* dib = static_cast<uint8_t*>(calloc(1, MpegDibBytes(form, s->mb_width * 16, s->mb_height * 16)));
  if (!dib) return nullptr;
  put32(dib, kMpegDibHeader);
  put32(dib + 4, static_cast<uint32_t>(w));
  put32(dib + 8, static_cast<uint32_t>(h));
  put16(dib + 12, 1);
  put16(dib + 14, static_cast<uint16_t>(bits));
  put32(dib + 24, 2925);
  put32(dib + 28, 2925);
  put32(dib + 32, static_cast<uint32_t>(colours));
  uint8_t* pal = dib + kMpegDibHeader;
  if (form.form == MPEG_FORM_MAP8) {
    memcpy(pal, colour_map_palette, size_t(colours) * 4);
  } else if (form.form == MPEG_FORM_GREY8) {
    for (int i = 0; i < 256; i++) pal[4 * i] = pal[4 * i + 1] = pal[4 * i + 2] = static_cast<uint8_t>(i);
  } else if (form.form == MPEG_FORM_MONO1) {
    pal[4] = pal[5] = pal[6] = 255;
  }
  uint8_t* pixels = pal + size_t(colours) * 4;
  const uint8_t* src = s->current_pic->display;
  const size_t stride = size_t(dib_stride(w, bits));
  for (int r = 0; r < h; r++) {
    uint8_t* d = pixels + size_t(r) * stride;
    const size_t line = size_t(h - 1 - r);
    switch (form.form) {
      case MPEG_FORM_RGB32: {
        const auto* p = reinterpret_cast<const uint32_t*>(src) + line * w;
        for (int x = 0; x < w; x++, d += 3) {
          d[0] = static_cast<uint8_t>(p[x] >> 16);
          d[1] = static_cast<uint8_t>(p[x] >> 8);
          d[2] = static_cast<uint8_t>(p[x]);
        }
        break;
      }
      case MPEG_FORM_RGB16:
        memcpy(d, src + line * w * 2, size_t(w) * 2);
        break;
      case MPEG_FORM_MAP8:
      case MPEG_FORM_GREY8:
        memcpy(d, src + line * w, size_t(w));
        break;
      case MPEG_FORM_MONO1: {
        // The display holds the leftmost pixel in the lowest bit, a bitmap in
        // the highest.
        const uint8_t* p = src + line * (w / 8);
        for (int x = 0; x < w / 8; x++) {
          uint8_t v = p[x], m = 0;
          for (int b = 0; b < 8; b++) m |= static_cast<uint8_t>(((v >> b) & 1) << (7 - b));
          d[x] = m;
        }
        break;
      }
      default:
        break;
    }
  }
  return dib;
}

void pace(const MpegStream* s) {
  if (frame_rate == -1) {
    frame_rate = picture_rates[s->rate_code & 15];
    frame_period = 1000000 / frame_rate;
    mpeg_clock(&clock_seconds, &clock_micros);
    return;
  }
  int sec, usec;
  mpeg_clock(&sec, &usec);
  int ds = sec - clock_seconds, du = usec - clock_micros;
  if (du < 0) {
    du += 1000000;
    ds -= 1;
  }
  if (ds >= 0 && du > 0) {
    mpeg_yield(0);
    mpeg_clock(&clock_seconds, &clock_micros);
  }
}

}  // namespace

// ---- Colour map

int DitherLevel(int x, int k, const int32_t* v, int n) {
  if (n <= 0 || x < v[0]) return 0;
  if (x >= v[n - 1]) return n - 1;
  int j = 0;
  while (j + 1 < n && x >= v[j + 1]) j++;
  return x <= v[j] + (k * (v[j + 1] - v[j])) / 16 ? j : j + 1;
}

bool AllocColourLevels() {
  forget_colour_map();
  if (!ranges_valid()) return false;
  // Every table is made, whichever fails.
  const int made = remake(lum_levels, lum_range) + remake(cr_levels, cr_range) + remake(cb_levels, cb_range);
  const bool ok = made == 3;
  // The conversion tables are made again with them.
  free(lum_values);
  lum_values = nullptr;
  return ok;
}

bool InitColor() {
  forget_colour_map();
  if (!ranges_valid()) {
    fputs("Could not alloc memory in InitColor\n", stderr);
    return false;
  }
  if (!lum_levels || !lum_values || level_tables_size[0] != lum_range || level_tables_size[1] != cr_range ||
      level_tables_size[2] != cb_range) {
    const int made = remake(lum_levels, lum_range) + remake(cr_levels, cr_range) + remake(cb_levels, cb_range) +
                     remake(lum_values, lum_range) + remake(cr_red, cr_range) + remake(cr_green, cr_range) +
                     remake(cb_green, cb_range) + remake(cb_blue, cb_range);
    if (made != 8) {
      level_tables_size[0] = level_tables_size[1] = level_tables_size[2] = 0;
      free(lum_values);
      lum_values = nullptr;
      fputs("Could not alloc memory in InitColor\n", stderr);
      return false;
    }
    level_tables_size[0] = lum_range, level_tables_size[1] = cr_range, level_tables_size[2] = cb_range;
  }
  for (int i = 0; i < lum_range; i++) {
    lum_levels[i] = (256 * i) / lum_range + 256 / (2 * lum_range);
    lum_values[i] = lum_levels[i];
  }
  for (int i = 0; i < cr_range; i++) {
    cr_levels[i] = (256 * i) / cr_range + 256 / (2 * cr_range);
    cr_red[i] = 1.0 * (cr_levels[i] - 128);
    cr_green[i] = 0.0 * (cr_levels[i] - 128);
  }
  for (int i = 0; i < cb_range; i++) {
    cb_levels[i] = (256 * i) / cb_range + 256 / (2 * cb_range);
    cb_green[i] = 0.0 * (cb_levels[i] - 128);
    cb_blue[i] = 1.0 * (cb_levels[i] - 128);
  }
  return true;
}

void LevelsToRgb(int l, int c, int b, uint8_t* red, uint8_t* green, uint8_t* blue) {
  auto limit = [](double v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); };
  if (!lum_values || l < 0 || c < 0 || b < 0 || l >= level_tables_size[0] || c >= level_tables_size[1] ||
      b >= level_tables_size[2]) {
    *red = *green = *blue = 0;
    return;
  }
  double lv = lum_values[l];
  *red = limit(lv + cr_red[c]);
  *green = limit(lv + cr_green[c] + cb_green[b]);
  *blue = limit(lv + cb_blue[b]);
}

void SetUpColourMapDisplay(const char* name, MpegDisplay* d) {
  if (d && d->output_type != 8 && d->output_type != 15 && !no_display) PrepareDisplay(name, d);
  if (!lum_values) return;
  // Each entry's byte is the entry itself and the bitmap's palette gives its
  // colour: the byte alone could not hold red, green and blue.
  const int n = lum_range * cr_range * cb_range;
  for (int m = 0; m < n; m++) {
    int l = (m / (cr_range * cb_range)) % lum_range, c = (m / cb_range) % cr_range, b = m % cb_range;
    uint8_t r, g, bl;
    LevelsToRgb(l, c, b, &r, &g, &bl);
    colour_index[m] = static_cast<uint8_t>(m);
    pixel_value[m] = colour_index[m];
    colour_map_palette[m][0] = bl;
    colour_map_palette[m][1] = g;
    colour_map_palette[m][2] = r;
    colour_map_palette[m][3] = 0;
  }
  colour_map_size = n;
}

// ---- Display set-up

int PrepareDisplay(const char*, MpegDisplay* d) {
  if (!d || d->output_type == 8 || d->output_type == 15) return 0;
  if (d->size_w == 0) d->size_w = d->size_h = 150;
  d->status = 0;
  return 1;
}

void SetUpFullColourDisplay(const char* name, MpegDisplay* d) {
  if (!d || d->output_type == 8 || d->output_type == 15 || no_display) return;
  PrepareDisplay(name, d);
  pixel_value[0] = 0x000000FF;
  pixel_value[1] = 0x0000FF00;
  pixel_value[2] = 0x00FF0000;
}

void ResizeOutput(int, int, MpegDisplay*) {}

// ---- Output forms

mpeg_output_form MpegOutputForm(int type, int depth) {
  auto grey = [depth](int zoom) -> mpeg_output_form {
    if (depth == 8) return {MPEG_FORM_GREY8, zoom};
    if (depth == 16) return {MPEG_FORM_RGB16, zoom};
    if (depth == 24 || depth == 32) return {MPEG_FORM_RGB32, zoom};
    return {MPEG_FORM_NONE, 1};
  };
  switch (type) {
    case 0: case 1: case 2: case 3: case 4: case 9: case 12: case 13:
      return {MPEG_FORM_MAP8, 1};
    case 5:
      return {MPEG_FORM_MAP8, 2};
    case 6: case 14:
      return grey(1);
    case 7:
      return {depth < 24 ? MPEG_FORM_RGB16 : MPEG_FORM_RGB32, 1};
    case 10: case 11:
      return {MPEG_FORM_MONO1, 1};
    case 15:
      return {MPEG_FORM_RGB32, 1};
    case 16:
      return {depth == 32 ? MPEG_FORM_RGB32 : MPEG_FORM_RGB16, 2};
    case 17: case 18:
      return grey(2);
    default:
      return {MPEG_FORM_NONE, 1};
  }
}

size_t MpegDisplayBytes(const MpegStream* s) {
  mpeg_output_form f = MpegOutputForm(s->output_type, s->depth);
  size_t pixels = size_t(s->mb_width) * 16 * f.zoom * size_t(s->mb_height) * 16 * f.zoom;
  switch (f.form) {
    case MPEG_FORM_RGB32:
      return pixels * 4;
    case MPEG_FORM_RGB16:
      return pixels * 2;
    case MPEG_FORM_MAP8:
    case MPEG_FORM_GREY8:
      return pixels;
    case MPEG_FORM_MONO1:
      return pixels / 8;
    default:
      return 0;
  }
}

size_t MpegDibBytes(mpeg_output_form f, int width, int height) {
  const int w = width * f.zoom, h = height * f.zoom;
  return kMpegDibHeader + size_t(form_colours(f.form)) * 4 + size_t(dib_stride(w, form_bits(f.form))) * h;
}

// Grey ramp, built once: the same level in every colour of each pixel form.
static bool grey_ready = false;
uint32_t grey_value16[256];
uint32_t grey_value32[256];

static void build_grey_ramp() {
  for (uint32_t y = 0; y < 256; y++) {
    uint32_t five = y >> 3;
    uint32_t v16 = (five << 10) | (five << 5) | five;
    grey_value16[y] = v16 | (v16 << 16);
    grey_value32[y] = y | (y << 8) | (y << 16);
  }
  grey_ready = true;
}

bool MpegPrepareOutput(int type, int depth) {
  mpeg_output_form f = MpegOutputForm(type, depth);
  if (f.form == MPEG_FORM_NONE) return false;
  if (f.form == MPEG_FORM_MONO1) return true;
  const bool grey_type = type == 6 || type == 14 || type == 17 || type == 18;
  if (grey_type) {
    if (!grey_ready) build_grey_ramp();
    return true;
  }
  if (f.form == MPEG_FORM_RGB32 || f.form == MPEG_FORM_RGB16) {
    const int want = f.form == MPEG_FORM_RGB32 ? 32 : 16;
    if (full_colour_tables != want || !r_pixel) {
      uint32_t keep[3] = {pixel_value[0], pixel_value[1], pixel_value[2]};
      if (want == 32) {
        pixel_value[0] = 0x000000FF, pixel_value[1] = 0x0000FF00, pixel_value[2] = 0x00FF0000;
      } else {
        pixel_value[0] = kMask16Red, pixel_value[1] = kMask16Green, pixel_value[2] = kMask16Blue;
      }
      InitColorDither(want == 32);
      // The map's entries 0 to 2 share these words; they go back as they were.
      memcpy(pixel_value, keep, sizeof keep);
    }
    return r_pixel != nullptr;
  }
  // The colour map first, then the type's own tables, each once per map.
  if (!colour_map_ready) {
    if (!InitColor()) return false;
    SetUpColourMapDisplay(nullptr, nullptr);
    colour_map_ready = true;
  }
  if (type_tables_built[type]) return true;
  bool ok = false;
  switch (type) {
    case 0: ok = BuildHybridTables(); break;
    case 1: ok = BuildHybridErrorTables(); break;
    case 2: ok = BuildFs4Tables(); break;
    case 3: ok = BuildFs2Tables(); break;
    case 4: ok = BuildFs2FastTables(); break;
    case 5:
      ok = Build2x2Patterns();
      if (ok) Map2x2Patterns();
      break;
    case 9: ok = BuildOrderedTables(); break;
    case 12: ok = BuildNestedOrderedTables(); break;
    case 13: ok = BuildMbOrderedTables(); break;
    default: break;
  }
  type_tables_built[type] = ok;
  return ok;
}

// ---- Frame output

void DisplayFrame(MpegStream* s, MpegDisplay* d) {
  s->frame_count++;
  if (frame_range_on) {
    if (last_shown_frame != -1 && s->frame_count > last_shown_frame) {
      PrintTimeSummary(s);
      s->film_ended = 1;
      if (s->loop) ResetSystemState(s);
      return;
    }
    if (s->frame_count < first_shown_frame) return;
  }
  pace(s);
  MpegPicture* pic = s->current_pic;
  if (pic && s->frame_hook) {
    MpegFramePlanes planes{};
    planes.y = pic->luminance;
    planes.cb = pic->cb;
    planes.cr = pic->cr;
    planes.y_stride = s->mb_width * 16;
    planes.c_stride = s->mb_width * 8;
    planes.width = static_cast<int>(s->width);
    planes.height = static_cast<int>(s->height);
    planes.frame = s->frame_count;
    s->frame_hook(s, d, planes, s->hook_data);
  }
  if (s->output_type == 8) return;
  if (s->output_type == 15) {
    if (pic && pic->display_bytes >= MpegDisplayBytes(s)) WriteFrameImageFile(s);
    return;
  }
  if (!pic || !d) return;
  mpeg_output_form form = MpegOutputForm(s->output_type, s->depth);
  // A form without conversion, or a display buffer made for a smaller form,
  // has nothing to show.
  if (form.form == MPEG_FORM_NONE || pic->display_bytes < MpegDisplayBytes(s)) return;
  uint8_t* dib = make_dib(s, form);
  if (d->frame_ring[d->ring_index]) d->ring_index = (d->ring_index + 1) % 5;
  if (d->frame_ring[d->ring_index]) free(d->frame_ring[d->ring_index]);
  d->frame_ring[d->ring_index] = dib;
  d->frame_ready = 1;
}

void ResetFrameImageName() {
  image_base[0] = 0;
  image_base_set = false;
}

void WriteFrameImageFile(MpegStream* s) {
  if (!image_base_set) {
    const char* name = s->file_name ? s->file_name : "";
    const char* slash = strrchr(name, '/');
    const char* base = slash ? slash + 1 : name;
    size_t n = strlen(base);
    const char* dot = strrchr(base, '.');
    if (dot) n = size_t(dot - base);
    // Longer names are cut to what the buffer holds.
    if (n >= sizeof image_base) n = sizeof image_base - 1;
    memcpy(image_base, base, n);
    image_base[n] = 0;
    image_base_set = true;
  }
  if (s->ppm_width != -1 && s->ppm_height != -1 && s->ppm_interval > 0 &&
      (s->frame_count - 1) % s->ppm_interval != 0)
    return;
  char file_name[320];
  snprintf(file_name, sizeof file_name, "%s_%05d.ppm", image_base, s->frame_count);
  FILE* f = kx_open_output_stream(file_name, "w");
  if (!f) {
    // The frame is lost, not the process.
    KX_PRINT_ERROR("%s: %s\n", file_name, strerror(errno));
    return;
  }
  fprintf(f, "P6\n%d %d\n255\n", static_cast<int>(s->width), static_cast<int>(s->height));
  const auto* pixels = reinterpret_cast<const uint32_t*>(s->current_pic->display);
  const size_t row = size_t(s->mb_width) * 16;
  uint8_t* line = static_cast<uint8_t*>(malloc(size_t(s->width) * 3 + 1));
  if (line) {
    for (uint32_t y = 0; y < s->height; y++) {
      for (uint32_t x = 0; x < s->width; x++) {
        uint32_t p = pixels[y * row + x];
        line[3 * x] = static_cast<uint8_t>(p);
        line[3 * x + 1] = static_cast<uint8_t>(p >> 8);
        line[3 * x + 2] = static_cast<uint8_t>(p >> 16);
      }
      fwrite(line, 1, size_t(s->width) * 3, f);
    }
    free(line);
  }
  fclose(f);
}
