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

  // Named attribute tables and current attributes.

  // Transparency, palette and layers.

  // Flashing.

  // Unimplemented and single-process routines.

  // Instrument drives.

  // CRT views.
  AR_Drive_Crt_Azi,
  AR_Drive_Crt_Pos,
  AR_Drive_Crt_Range,
  AR_Drive_Crt_X_Range,
  AR_Drive_Crt_Y_Range,
  AR_Remove_Frames,
  AR_Replace_Frame,
  AR_Get_Ortho,
  AR_Set_Crt_Unit,
  AR_Get_Crt_Unit,
  AR_Set_Crt_Display,
  AR_Pan_Root_Crt,
  AR_Zoom_Root_Crt,
  AR_Reset_Pan_Zoom_Root_Crt,
  AR_Toggle_Real_Size_On_Root_Crt,

  // Frame placement and stacking.
  AR_Scale_Frame,
  AR_Rotate_Frame,
  AR_Rotate_Frame_Float,
  AR_Set_Frame_VPL,
  AR_Pop_Frame,
  AR_Push_Frame,
  AR_Pop_Foreground,
  AR_Push_Foreground,
  AR_Rotate_VPL,
  AR_Scale_VPL,
  AR_Move_VPL,
  AR_Swap_Frame,
  AR_Swap_Object,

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
