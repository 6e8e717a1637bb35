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
  AR_Set_Transparency,
  AR_Modify_Palette,
  AR_Modify_Color,
  AR_Reset_Palette,
  AR_Dim_Colors,
  AR_Set_Current_Layer,
  AR_Create_Layer,
  AR_Modify_Layer,
  AR_Remove_Layer,
  AR_Remove_Layers,
  AR_Appear_Layer,
  AR_Hide_Layer,
  AR_Set_Layer_Priority,
  AR_Set_Frame_Layer,

  // Flashing.

  // Unimplemented and single-process routines.

  // Instrument drives.

  // CRT views.

  // Frame placement and stacking.

  // Plug connections.

  // Fields and keyboards.

  // Channel members.

  // The window system.
  AR_Set_XCursor,
  AR_Update_Colormap,

  AR_COUNT
};

extern const ar_row KX_ar_table[AR_COUNT];

inline const ar_row& KX_ar_row(ar_id id) { return KX_ar_table[id]; }
// The row of that name, or null.
const ar_row* KX_find_ar_row(const char* name);
