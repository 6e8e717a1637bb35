// The routines on Input and Output Fields (write, clear, recall, read, get,
// validate, highlight, the scratchpad of an Output Field) and on a display
// window's keyboard: its edit mode, keys typed into it, its connection.
#pragma once

#include <cstdint>

void Write_Field(const char* frame, const char* field, const char* text);
void Write_Field_Float(const char* frame, const char* field, float value);
void Write_Field_Int(const char* frame, const char* field, int32_t value);
void Recall_Field(const char* frame, const char* field);
void Clear_Field(const char* frame, const char* field);
void Read_Field(const char* frame, const char* field);
// position counts characters from 1.
void Read_Field_Pos(const char* frame, const char* field, int16_t position);
// The field's text, trimmed by its justification; valid until the next call.
// Never null.
const char* Get_Field(const char* frame, const char* field);
void Validate_Field(const char* frame, const char* field);
void Hilite_Field(const char* frame, const char* field, int16_t on);

// The modes Set_Edit_Mode takes (the CRT stores its own codes).
enum : int32_t { INSERT_MODE = 2, REPLACE_MODE = 1, NO_EDIT_MODE = 0 };
void Set_Edit_Mode(const char* crt, int32_t mode);

void Color_Of_Scratchpad(const char* path, int16_t color);
void Clear_Scratchpad(const char* path);
// Blanks the field, then writes text from position (0-based).
void Write_In_Scratchpad(const char* path, int16_t position, const char* text);
// Writes text from position over what the field shows.
void Update_Scratchpad(const char* path, int16_t position, const char* text);

// Keys as if typed in the CRT: an 8-bit text byte by byte, a 16-bit text
// (0xFEFF first) unit by unit up to and including its zero unit.
void Write_Key_String(const char* crt, const char* text);
void Write_Key_Value(const char* crt, int32_t key);
void Connect_Keyboard(const char* crt);
void Disconnect_Keyboard(const char* crt);

// Input Fields draw their caret by the current font's metrics while on.
void Set_I_Field_Cursor(uint8_t on);
