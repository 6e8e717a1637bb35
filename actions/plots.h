// Routines of plots: points into the built-in trace, axis ranges, types,
// scrolling and crossings, and how axes and points are shown.
#pragma once

#include <cstdint>

// Only trace 1 stores points; any other trace only records the call. A null x numbers the points
// from 0, a null y is reported as missing, and when more points arrive than the trace holds the
// oldest are dropped first. Added points ask for a redraw of the new points only, not a full
// redraw.
void Drive_Plot_Add_Data(const char* frame, const char* plot, int16_t trace, int16_t count, const float* x,
                         const float* y, const int32_t* colors);
// Overwrites count points from index start; a negative start stores nothing, and a stored change
// asks for a full redraw.
void Drive_Plot_Modify_Data(const char* frame, const char* plot, int16_t trace, int16_t count, int16_t start,
                            const float* x, const float* y, const int32_t* colors);
// length: the bytes of the message before its end token (which may be counted).
void Drive_Plot_Protocol(const char* frame, const char* plot, const char* message, int32_t length);
// Clamps count between 0 and the points the trace can hold; a count equal to the current one asks
// for no redraw.
void Reset_Nbr_Plot_Points(const char* frame, const char* plot, int16_t trace, int16_t count);
int32_t Get_Nbr_Plot_Points(const char* frame, const char* plot, int16_t trace);
void Get_Plot_Axis(const char* frame, const char* plot, int32_t axis, float* minimum, float* range);
// Axes 0 and 1 need a range above 0, checked before the plot is looked up; an axis number past the
// pairs is reported as an invalid pair. A change sends the new minimum and range through the
// plot's plugs.
void Set_Plot_Axis(const char* frame, const char* plot, int32_t axis, float minimum, float range);
void Get_Plot_Axis_Type(const char* frame, const char* plot, int32_t axis, int32_t* type, float* base);
void Set_Plot_Axis_Type(const char* frame, const char* plot, int32_t axis, int32_t type, float base);
void Enable_Plot_Scroll_Positive(const char* frame, const char* plot, int32_t axis);
void Disable_Plot_Scroll_Positive(const char* frame, const char* plot, int32_t axis);
void Enable_Plot_Scroll_Negative(const char* frame, const char* plot, int32_t axis);
void Disable_Plot_Scroll_Negative(const char* frame, const char* plot, int32_t axis);
int16_t Get_Plot_Scroll_Positive(const char* frame, const char* plot, int32_t axis);
int16_t Get_Plot_Scroll_Negative(const char* frame, const char* plot, int32_t axis);
void Get_Plot_Axes_Intersect(const char* frame, const char* plot, float* x, float* y);
void Set_Plot_Axes_Intersect(const char* frame, const char* plot, float x, float y);
// Pairs are numbered from 1, so pair 0 is reported as an invalid pair.
void Get_Plot_Axes_Pair_Intersect(const char* frame, const char* plot, int32_t pair, float* x, float* y);
void Set_Plot_Axes_Pair_Intersect(const char* frame, const char* plot, int32_t pair, float x, float y);

// A value of 2 leaves its part unchanged; any other value asks for a full redraw, even where it
// matches what is stored.
void Set_Plot_Axis_Visibility(const char* frame, const char* plot, int32_t axis, int32_t line, int32_t grid,
                              int32_t major, int32_t minor, int32_t major_labels, int32_t minor_labels);
void Get_Plot_Axis_Visibility(const char* frame, const char* plot, int32_t axis, int32_t* line, int32_t* grid,
                              int32_t* major, int32_t* minor, int32_t* major_labels, int32_t* minor_labels);
// An interval of 0 or less is refused before the plot is looked up.
void Set_Plot_Gridlines(const char* frame, const char* plot, int32_t axis, float interval, float start);
void Get_Plot_Gridlines(const char* frame, const char* plot, int32_t axis, float* interval, float* start);
// Kind 5 addresses the minor ticks and kind 0 the major ones.
void Set_Plot_Tickmarks(const char* frame, const char* plot, int32_t axis, int32_t kind, float interval, float start);
void Get_Plot_Tickmarks(const char* frame, const char* plot, int32_t axis, int32_t kind, float* interval,
                        float* start);
// buffer: at least 64 bytes.
void Get_Plot_Tick_Label_Format(const char* frame, const char* plot, int32_t axis, int32_t kind, char* buffer);
// Entries 0 and 513 are dropped without even a trace. A larger entry grows the table to that many
// rows, new rows taking the default groups while old rows are kept; mode1 goes to the lines group
// and mode2 to the drop lines.
void Set_Plot_Attr_Tbl_Entry(const char* frame, const char* plot, int32_t entry, int32_t mode1, const char* color1,
                             const char* style1, int32_t mode2, const char* color2, const char* style2);
// Connecting a trace that is connected already asks for no redraw.
void Connect_Plot_Data_Points(const char* frame, const char* plot, int16_t trace);
void Disconnect_Plot_Data_Points(const char* frame, const char* plot, int16_t trace);
int16_t Get_Plot_Connectivity(const char* frame, const char* plot, int16_t trace);
void Disable_Plot_Optimizations(const char* frame, const char* plot);
void Enable_Plot_Optimizations(const char* frame, const char* plot);
void Enable_Optimizations_All_Plot();
// Clears the optimisation flag of every plot; Enable_Optimizations_All_Plot sets it again.
void Diable_Optimizations_All_Plot();
