// Routines of PPIs: their view (driven as a CRT's, after which every target
// is placed anew), their sweep rate and transmit range, and the intensity at
// which a target frame lights up.
#pragma once

#include <cstdint>

// level is 1-based; 0 or one above the PPI's level count keeps the target
// hidden.
void Set_Target_Intensity(const char* ppi, const char* frame, int16_t level);
void Drive_Ppi_Pos(const char* ppi, float x, float y);
void Drive_Ppi_Range(const char* ppi, float range_x, float range_y);
void Drive_Ppi_X_Range(const char* ppi, float range_x);
void Drive_Ppi_Y_Range(const char* ppi, float range_y);
// degrees: whole degrees.
void Drive_Ppi_Azi(const char* ppi, int16_t degrees);
void Drive_Ppi_Sweep_Rate(const char* ppi, float rate);
void Drive_Ppi_Transmit_Range(const char* ppi, float range);
