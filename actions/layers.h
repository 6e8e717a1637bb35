// Transparency of objects, the display palette and the layers on which
// frames are drawn in colour-index mode.
#pragma once

#include <cstdint>

// Layer id of no layer, as the layer routines answer and trace it.
constexpr int32_t BL_NO_LAYER = 1024;

void Set_Transparency(const char* frame, const char* object, int16_t value);

// colours: count colours of 4 bytes each (red, green, blue, unused).
int32_t Modify_Palette(const uint8_t* colours, int32_t first, int32_t count);
// colour: 4 bytes (red, green, blue, unused).
int32_t Modify_Color(const uint8_t* colour, int32_t index);
void Reset_Palette();
// dimming in percent, 0 to 100.
int32_t Dim_Colors(int32_t first, int32_t last, float dimming);

// Makes id the default layer of the frames loaded next; the animation
// default that was in force before.
int32_t Set_Current_Layer(int32_t id);
// The new layer's id, BL_NO_LAYER when no layer was made; the four values
// after the priority are not used.
int32_t Create_Layer(int32_t priority, int32_t a, int32_t b, int32_t c, int32_t d);
int32_t Modify_Layer(int32_t id, int32_t a, int32_t b, int32_t c);
void Remove_Layer(int32_t id);
// Removes the layers Create_Layer made, lowest id first.
void Remove_Layers();
void Appear_Layer(int32_t id);
void Hide_Layer(int32_t id);
void Set_Layer_Priority(int32_t id, int32_t priority);
void Set_Frame_Layer(const char* crt, const char* frame, int32_t id);

// Tests only: no layers made and the first Create_Layer still to come.
void KX_layers_reset_for_tests();
