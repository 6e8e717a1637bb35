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
  AR_Set_Current_Color,
  AR_Set_Current_Linestyle,
  AR_Set_Current_Texture,
  AR_Add_Color,
  AR_Add_Linestyle,
  AR_Add_Linestylethick,
  AR_Add_Texture,
  AR_Create_Default_Linestyles,
  AR_Create_Default_Textures,
  AR_Create_Default_Colors,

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
  AR_Flash_Object,
  AR_Unflash_Object,
  AR_Start_Flash,
  AR_Stop_Flash,
  AR_Set_Flash_Period,
  AR_Set_Flash_Duty_Cycle,

  // Unimplemented and single-process routines.
  AR_Store_ZUL_Value,
  AR_Retrieve_ZUL_Value,
  AR_Increment_ZUL_Value,
  AR_Drive_XY_Object,
  AR_Flash_Color,
  AR_Save_Screen,
  AR_Set_AR_Call_Lock,
  AR_Set_AR_Call_Limit,
  AR_Set_Channel_Transfer_Threshold,
  AR_Channel_Shmem_Lock,
  AR_Store_Integer_Sim,
  AR_Retrieve_Integer_Sim,
  AR_Increment_Integer_Sim,
  AR_Store_Float_Sim,
  AR_Retrieve_Float_Sim,
  AR_Increment_Float_Sim,
  AR_Store_String_Sim,
  AR_Retrieve_String_Sim,
  AR_Append_String_Sim,
  AR_Mark_Message_Updated,
  AR_Set_Xapp_Mode,
  AR_Set_Warehouse,
  AR_Remove_Gbl_Shm,

  // Instrument drives.
  AR_Drive_Menu,
  AR_Drive_Rotor,
  AR_Drive_Scale,
  AR_Reset_Scale,
  AR_Drive_Pot,
  AR_Drive_Dial,
  AR_Reset_Dial,
  AR_Drive_Knob,
  AR_Drive_Light,
  AR_Drive_Button,
  AR_Drive_Switch,
  AR_Drive_Barchart,
  AR_Drive_Adi,
  AR_Drive_Tape,
  AR_Move_Object,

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
  AR_Connect_Plug,
  AR_Connect_Plug1,
  AR_Connect_Plug2,
  AR_Connect_Plug3,
  AR_Disconnect_Plug,
  AR_Set_Plug_Connection,
  AR_Turn_Object,

  // Fields and keyboards.
  AR_Write_Field,
  AR_Write_Field_Float,
  AR_Write_Field_Int,
  AR_Recall_Field,
  AR_Clear_Field,
  AR_Read_Field,
  AR_Read_Field_Pos,
  AR_Get_Field,
  AR_Validate_Field,
  AR_Hilite_Field,
  AR_Set_Edit_Mode,
  AR_Color_Of_Scratchpad,
  AR_Clear_Scratchpad,
  AR_Write_In_Scratchpad,
  AR_Update_Scratchpad,
  AR_Write_Key_String,
  AR_Write_Key_Value,
  AR_Connect_Keyboard,
  AR_Disconnect_Keyboard,
  AR_Set_I_Field_Cursor,

  // Channel members.
  AR_Channel_Member_Get_Buffer,
  AR_Channel_Member_Get_Buffer1,
  AR_Channel_Member_Get_Buffer2,
  AR_Channel_Member_Get_Buffer3,
  AR_Channel_Member_Put_Buffer,
  AR_Channel_Member_Put_Buffer1,
  AR_Channel_Member_Put_Buffer2,
  AR_Channel_Member_Put_Buffer3,
  AR_Channel_Member_Get_Address,
  AR_Channel_Member_Get_Address1,
  AR_Channel_Member_Get_Address2,
  AR_Channel_Member_Get_Address3,
  AR_KX_get_chan_member_raw,
  AR_KX_chan_member_address,
  AR_Channel_Put_Whole_Buffer,
  AR_Channel_Set_Updated,

  // The window system.
  AR_Set_XCursor,
  AR_Update_Colormap,

  // The geographic conversion.
  AR_Ogdi_Geo_To_Pixel,

  // Cursor routines.
  AR_Drive_Cursor_Vertical_Azimuth,
  AR_Drive_Cursor_Range,
  AR_Drive_Cursor_X_Range,
  AR_Drive_Cursor_Y_Range,
  AR_Drive_Cursor_Ref_Value,
  AR_Drive_Cursor_Trigger,
  AR_Set_Cursor_Selection_Rep,
  AR_Set_Cursor_Deselection_Rep,
  AR_Move_Cursor,

  // Locator routines.
  AR_Drive_LD_X_Range,
  AR_Drive_LD_Y_Range,
  AR_Drive_LD_Range,
  AR_Drive_LD_Ref_Value,
  AR_Drive_LD_Vertical_Azimuth,
  AR_Drive_Locator,
  AR_Scale_Loc_Moving_Part,
  AR_Align_Locators,

  // PPI routines.
  AR_Set_Target_Intensity,
  AR_Drive_Ppi_Pos,
  AR_Drive_Ppi_Range,
  AR_Drive_Ppi_X_Range,
  AR_Drive_Ppi_Y_Range,
  AR_Drive_Ppi_Azi,
  AR_Drive_Ppi_Sweep_Rate,
  AR_Drive_Ppi_Transmit_Range,

  // GDI routines.
  AR_Drive_Gdi,
  // Text field routines.
  AR_TF_Set_Values,
  AR_TF_Get_Values,
  AR_TF_Get_String_Value,
  AR_TF_Set_Focus,
  AR_TF_Insert_Text,
  AR_TF_Replace_Text,
  AR_TF_Set_Display_Mask,
  AR_TF_Set_Generate_Event_Mask,
  AR_TF_Set_Key_Bindings,

  AR_COUNT
};

extern const ar_row KX_ar_table[AR_COUNT];

inline const ar_row& KX_ar_row(ar_id id) { return KX_ar_table[id]; }
// The row of that name, or null.
const ar_row* KX_find_ar_row(const char* name);
