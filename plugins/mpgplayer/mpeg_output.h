// The decoder's output forms: full colour, the colour map and its dithers,
// grey and monochrome; the display set-up; and the frame output that turns a
// converted picture into a device-independent bitmap in the movie's ring.
#pragma once

#include <cstddef>
#include <cstdint>

#include "plugins/mpgplayer/mpeg_stream.h"

// Every converter: (luminance, Cr, Cb, output, rows, columns), rows and
// columns the picture's macroblock size in pixels.
using mpeg_converter = void (*)(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out,
                                int rows, int cols);

// ---- Tables shared by the output forms.
// Allocates every table of the outputs; tests replace it to see a failed
// allocation answered by a message.
extern void* (*mpeg_table_alloc)(size_t bytes);
// The index of the chroma sample of pixel (y, x) in a picture cols wide: one
// sample covers two by two pixels.
inline int mpeg_chroma_at(int y, int x, int cols) { return (y >> 1) * (cols >> 1) + (x >> 1); }
template <typename T>
T* mpeg_table(size_t count) {
  return static_cast<T*>(mpeg_table_alloc(sizeof(T) * count));
}
extern uint32_t pixel_value[256];
extern uint8_t colour_index[256];
extern int lum_range, cr_range, cb_range;
extern int32_t *lum_levels, *cr_levels, *cb_levels;
extern int no_display;

// ---- Full colour.
extern int32_t *lum_tab, *cr_to_r, *cr_to_g, *cb_to_g, *cb_to_b;
extern int32_t *r_pixel, *g_pixel, *b_pixel;  // through entry 256: index -256..511
// Builds the tables for the masks in pixel_value[0..2]; thirty_two = 0 makes
// 16-bit values repeated in both halves of the word. False when memory ran
// out (a message says so).
bool InitColorDither(int thirty_two);
// What the tables were last built for: 32 (the 24-bit masks, 32-bit values),
// 16 (the 5-5-5 masks, 16-bit values), 0 not built, -1 other masks.
extern int full_colour_tables;
int CountMaskBits(uint32_t mask);
int MaskShift(uint32_t mask);
int PrepareDisplay(const char* name, MpegDisplay* display);
void SetUpFullColourDisplay(const char* name, MpegDisplay* display);
void ResizeOutput(int width, int height, MpegDisplay* display);
void ConvertFullColour32(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                         int cols);
void ConvertFullColour16(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                         int cols);
void ConvertFullColour32x2(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                           int cols);
void ConvertFullColour16x2(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                           int cols);
// The masks of 16-bit outputs: five bits each, red highest, the form a
// 16-bit bitmap without bit fields has.
constexpr uint32_t kMask16Red = 0x7C00, kMask16Green = 0x03E0, kMask16Blue = 0x001F;

// ---- Colour map.
// The three level arrays for the current ranges (the player's set-up makes
// them; InitColor fills them).
bool AllocColourLevels();
bool InitColor();
void LevelsToRgb(int l, int c, int b, uint8_t* red, uint8_t* green, uint8_t* blue);
void SetUpColourMapDisplay(const char* name, MpegDisplay* display);
// The colours of the map's entries, blue, green, red, 0 as in a bitmap's
// palette; filled by SetUpColourMapDisplay.
extern uint8_t colour_map_palette[256][4];
extern int colour_map_size;
// The matrix of dither levels, row y mod 4, column x mod 4.
extern const uint8_t dither_matrix[4][4];
// The level of value x among n ascending level values at dither level k.
int DitherLevel(int x, int k, const int32_t* values, int n);

// ---- Ordered dithers.
bool BuildOrderedTables();
bool BuildNestedOrderedTables();
bool BuildMbOrderedTables();
bool BuildHybridTables();
bool Build2x2Patterns();
void Map2x2Patterns();
void DitherOrdered(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
void DitherOrderedNested(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                         int cols);
void DitherMbOrdered(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols,
                     const uint8_t* mb_flags);
void DitherHybrid(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
void Dither2x2(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
void CopyMbOrderedOutput(MpegStream* stream, int address, int forward, int right_forward, int down_forward,
                         int backward, int right_backward, int down_backward, const uint8_t* past,
                         const uint8_t* future);
// The per-macroblock ordered dither's marks (mb_flags, a byte per
// macroblock): 1 = the conversion makes the macroblock's output, 0 = the
// macroblock layer copied it from a reference picture's output. Every mark
// is 1 when a picture begins, so a macroblock the picture never reached is
// converted from what its samples hold rather than showing an older
// picture's output.
void MpegMarkAllConverted(MpegStream* stream);
// Copies the macroblock's output from the reference pictures' outputs with
// the given directions and vectors (in a P picture the forward direction is
// the newer reference) and marks it copied. False, the mark left at 1, when
// the stream keeps no marks or a reference the copy needs is missing: the
// macroblock is then reconstructed and converted.
bool MpegCopyMacroblockOutput(MpegStream* stream, int address, int forward, int right_forward, int down_forward,
                              int backward, int right_backward, int down_backward);
extern uint8_t* pattern_2x2;
extern int32_t lum_offset_2x2[262], cr_offset_2x2[262], cb_offset_2x2[262];

// ---- Error diffusion, grey and monochrome.
bool BuildFs4Tables();
bool BuildFs2Tables();
bool BuildFs2FastTables();
bool BuildHybridErrorTables();
void DitherFs4(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
void DitherFs2(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
void DitherFs2Fast(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
void DitherHybridError(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                       int cols);
void DitherMono(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
void DitherMonoThreshold(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows,
                         int cols);
void GreyImage8(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
void GreyImage16(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
void GreyImage32(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
void GreyImage8x2(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
void GreyImage16x2(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
void GreyImage32x2(const uint8_t* lum, const uint8_t* cr, const uint8_t* cb, uint8_t* out, int rows, int cols);
// The grey ramp: kept apart from the colour map and from the full-colour
// masks, so a grey output never disturbs them. Index Y of an 8-bit grey
// output is Y itself (its bitmap carries a grey palette); the 16- and 32-bit
// values are Y in every colour of the 16- or 32-bit pixel form.
extern uint32_t grey_value16[256];
extern uint32_t grey_value32[256];

// ---- What one output type at one depth produces.
enum mpeg_pixel_form : uint8_t {
  MPEG_FORM_NONE,     // no conversion
  MPEG_FORM_MAP8,     // a byte per pixel indexing the colour map
  MPEG_FORM_GREY8,    // a byte per pixel, the grey level
  MPEG_FORM_MONO1,    // a bit per pixel, least significant bit first, 1 white
  MPEG_FORM_RGB16,    // 16-bit pixels of the 5-5-5 masks
  MPEG_FORM_RGB32,    // 32-bit pixels, red in the low byte
};
struct mpeg_output_form {
  mpeg_pixel_form form;
  int zoom;  // 2 for the doubling outputs
};
mpeg_output_form MpegOutputForm(int output_type, int depth);
// Display buffer bytes the output needs for a picture of the stream's size.
size_t MpegDisplayBytes(const MpegStream* stream);
// Builds what the stream's output type and depth need before their first
// frame (the colour map and the type's own tables, the masks of its pixel
// size); false when they cannot be had.
bool MpegPrepareOutput(int output_type, int depth);

// ---- Frame output.
constexpr int kMpegDibHeader = 44;
// Header, palette and pixels of the frame DIB of a w x h picture in the
// given form (the picture's size before any doubling).
size_t MpegDibBytes(mpeg_output_form form, int width, int height);
// Forgets the image files' base name, so the next written frame fixes it.
void ResetFrameImageName();
void WriteFrameImageFile(MpegStream* stream);
extern int frame_rate;
extern int frame_period;
extern const int picture_rates[16];
