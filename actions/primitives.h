// Moving the points of Primitive Objects: a circle's centre and radius, a
// rectangle's corners, a line's ends, an arc's centre, radius and angles, a
// polygon's vertices and a text's start; and putting a primitive back to its
// generated shape. Points are given in the coordinates of the object's
// parent; angles in whole degrees.
#pragma once

#include <cstdint>

void Drive_Circle(const char* frame, const char* object, float x, float y, float radius);
void Drive_Circle_Radius(const char* frame, const char* object, float radius);
void Drive_Circle_Center(const char* frame, const char* object, float x, float y);
void Drive_Rect_Pt1(const char* frame, const char* object, float x, float y);
void Drive_Rect_Pt2(const char* frame, const char* object, float x, float y);
void Drive_Rect_Size(const char* frame, const char* object, float width, float height);
void Drive_Rect_Corners(const char* frame, const char* object, float x1, float y1, float x2, float y2);
void Drive_Rect_Extent(const char* frame, const char* object, float x, float y, float width, float height);
void Drive_Line_Pt1(const char* frame, const char* object, float x, float y);
void Drive_Line_Pt2(const char* frame, const char* object, float x, float y);
void Drive_Line_Polar_Extent(const char* frame, const char* object, float length, int16_t angle);
void Drive_Line_Points(const char* frame, const char* object, float x1, float y1, float x2, float y2);
void Drive_Line_Polar(const char* frame, const char* object, float x, float y, float length, int16_t angle);
void Drive_Arc_Radius(const char* frame, const char* object, float radius);
void Drive_Arc_Center(const char* frame, const char* object, float x, float y);
void Drive_Arc_Start_Ang(const char* frame, const char* object, int16_t start);
void Drive_Arc_Rel_Ang(const char* frame, const char* object, int16_t sweep);
void Drive_Arc_Abs_Ang(const char* frame, const char* object, int16_t end);
void Drive_Arc_Rel(const char* frame, const char* object, float x, float y, float radius, int16_t start,
                   int16_t sweep);
void Drive_Arc_Abs(const char* frame, const char* object, float x, float y, float radius, int16_t start,
                   int16_t end);
void Drive_Text_Start(const char* frame, const char* object, float x, float y);
// Vertex numbers run from 1 to the polygon's vertex count.
void Drive_Polygon_Vertex_Rel(const char* frame, const char* object, int32_t vertex, float dx, float dy);
void Drive_Polygon_Vertex_Abs(const char* frame, const char* object, int32_t vertex, float x, float y);
// pairs: count (x, y) pairs; the relative form's first pair is the
// position of vertex 1, each later one an offset from the vertex before.
void Drive_Polygon_All_Vtx_Rel(const char* frame, const char* object, int32_t count, const float* pairs);
void Drive_Polygon_All_Vtx_Abs(const char* frame, const char* object, int32_t count, const float* pairs);
// Back to the generated points and transformation; always redraws.
void Reset_Primobj(const char* frame, const char* object);
