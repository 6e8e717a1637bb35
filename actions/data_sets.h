// Routines of buffers and data sets: made, filled and deleted on behalf of
// ATN actions, and shown by plots they are attached and linked to.
#pragma once

#include <cstdint>

int32_t Create_Buffer(int32_t mode, int32_t type, int32_t capacity);
void Delete_Buffer(int32_t buffer);
int32_t Create_Data_Set(int32_t x_hint, int32_t y_hint, int32_t color_hint, int32_t capacity);
void Delete_Data_Set(int32_t set);
void Attach_Data_Set(int32_t set, const char* frame, const char* plot);
void Detach_Data_Set(int32_t set, const char* frame, const char* plot);
int32_t Get_Nbr_Data_Set_Points(int32_t set);
void Reset_Nbr_Data_Set_Points(int32_t set, int32_t count);
void Drive_Data_Set_Add_Data(int32_t set, int32_t count, const float* x, const float* y, const int32_t* colors);
void Drive_Data_Set_Modify_Data(int32_t set, int32_t count, int32_t start, const float* x, const float* y,
                                const int32_t* colors);
void Link_Data_Sets(int32_t set, const char* frame, const char* plot, int32_t other, int32_t value_mode,
                    int32_t style);

// The words the traces print.
const char* KX_dset_buffer_type_name(int32_t mode);
const char* KX_dset_data_type_name(int32_t type);
const char* KX_dset_value_mode_name(int32_t mode);
const char* KX_dset_link_style_name(int32_t bits);
