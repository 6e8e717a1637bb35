// Routines of buffers and data sets: made, filled and deleted on behalf of
// ATN actions, and shown by plots they are attached and linked to.
#pragma once

#include <cstdint>

#include "channels/comm/ar_row.h"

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

// The rows' bodies (actions/core/ar_table.cpp).
intptr_t ar_create_buffer(ar_call& call);
const char* ar_buffer_type_word(int index, const ar_value* args, char* buffer);
intptr_t ar_delete_buffer(ar_call& call);
intptr_t ar_create_data_set(ar_call& call);
intptr_t ar_delete_data_set(ar_call& call);
intptr_t ar_attach_data_set(ar_call& call);
intptr_t ar_get_nbr_data_set_points(ar_call& call);
intptr_t ar_reset_nbr_data_set_points(ar_call& call);
intptr_t ar_drive_data_set_add_data(ar_call& call);
intptr_t ar_link_data_sets(ar_call& call);
const char* ar_link_style_word(int index, const ar_value* args, char* buffer);
