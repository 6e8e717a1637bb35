// The input method editors: the three "UIME" rows make the same editor,
// which takes its text from the system's input method. While an editor is
// launched, the input method's composition stays with it, uncommitted; each
// commit is added to its text and the key that makes an input field fetch
// that text is delivered.
#pragma once

#include <cstdint>

#include "support/mosk/uime_service.h"

// The rows' entries (owner window, two unused words, setting): a new editor,
// or null while another exists. Each sets the editor mode to its own (0, 1,
// 2), also when it gives null.
Uime_Editor* UIME_wininit(void* owner, intptr_t, intptr_t, int32_t* setting);
Uime_Editor* UIME_kxinit(void* owner, intptr_t, intptr_t, int32_t* setting);
Uime_Editor* UIME_asianinit(void* owner, intptr_t, intptr_t, int32_t* setting);

// The key an input field answers by fetching the editor's text.
constexpr uint32_t UIME_TAKE_TEXT_KEY = 0xFF16;
// Units of the text a launch keeps, and of an editor's text at most.
constexpr int UIME_LAUNCH_UNITS = 128;
constexpr int UIME_MAX_UNITS = 32767;

// The editor mode: 1 before any entry is called.
int32_t uime_mode();
// The uncommitted composition of the current editor (UTF-16 units), for
// whoever shows it; null with *units 0 when there is none.
const uint16_t* uime_composition(int* units);
