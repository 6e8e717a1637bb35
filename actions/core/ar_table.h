// The one table of action-routine rows (kernel/main/ar_row.h) and the
// names of its rows. Each area of routines has one block here and the
// matching block of rows in ar_table.cpp, in the same order: the table is
// indexed by these ids, which the build checks.
#pragma once

#include <cstddef>

#include "kernel/main/ar_row.h"

enum ar_id : int16_t {
  // Collections and the plainest routine.
  AR_Add_To_Collection,
  AR_Delete_From_Collection,
  AR_Update_Object,

  // Routines of the display and the kernel that take their own steps.
  AR_Get_Frame,
  AR_Remove_Frame,
  AR_Set_Path,
  AR_Set_Object_Draw_Rate,
  AR_Cancel_Object_Draw_Rate,
  AR_Set_Iteration_Msecs,
  AR_KX_enable_crt_update,
  AR_Appear_Window,
  AR_Destroy_Window,
  AR_Set_Root_Crt,
  AR_Contains_Root_Crt,
  AR_Exit_Re,
  AR_Define_Mouse_Button,
  AR_Reset_Mouse_Buttons,
  AR_Define_Class_Input_Behaviour,
  AR_KX_set_graphic_mask_mode,
  AR_KX_set_raster_retention,
  AR_KX_clear_raster_retention,

  // Object appearance.
  AR_Hide_Object,
  AR_Appear_Object,
  AR_Change_Color,
  AR_Change_Fill_Color,
  AR_Change_Pen_Color,
  AR_Change_Haloing_Color,
  AR_Change_Linestyle,
  AR_Change_Pen_Linestyle,
  AR_Change_Haloing_Linestyle,
  AR_Change_Texture,
  AR_Decrement_Color_Usage,
  AR_Set_Color,
  AR_Set_Fill_Color,
  AR_Set_Pen_Color,
  AR_Set_Haloing_Color,
  AR_Set_Linestyle,
  AR_Set_Pen_Linestyle,
  AR_Set_Haloing_Linestyle,
  AR_Set_Texture,
  AR_Set_Font,
  AR_Get_Object_Color,
  AR_Get_Fill_Color,
  AR_Get_Pen_Color,
  AR_Get_Haloing_Color,
  AR_Get_Object_Linestyle,
  AR_Get_Pen_Linestyle,
  AR_Get_Haloing_Linestyle,
  AR_Get_Object_Texture,
  AR_Get_Object_Font,
  AR_Transform_Object,

  // Named attribute tables and current attributes.

  // Transparency, palette and layers.

  // Flashing.

  // Unimplemented and single-process routines.

  // Instrument drives.

  // CRT views.

  // Frame placement and stacking.

  // Plug connections.

  // Fields and keyboards.

  // Channel members.

  // The window system.

  AR_COUNT
};

extern const ar_row KX_ar_table[AR_COUNT];

inline const ar_row& KX_ar_row(ar_id id) { return KX_ar_table[id]; }
// The row of that name, or null.
const ar_row* KX_find_ar_row(const char* name);
