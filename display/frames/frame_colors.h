// The colour tables of frames. A frame starts with its template's rows,
// shared by every instance; a table is copied before its first change, and a
// raster frame gets one of its own from its image's palette.
#pragma once

#include <cstdint>

struct KX_Palette_Entry;
struct frame_instance;

void KX_set_frame_colors(frame_instance* frame, const KX_Palette_Entry* palette, int32_t count);
void KX_release_frame_color(frame_instance* frame, int32_t color_index);
void KX_copy_frame_colors(frame_instance* frame, uint8_t extra);
void KX_alloc_frame_colors(frame_instance* frame);
void KX_free_frame_colors(frame_instance* frame);
int KX_check_frame_color(frame_instance* frame, int32_t color_index);
int32_t KX_find_frame_color(frame_instance* frame, int32_t color_index);
