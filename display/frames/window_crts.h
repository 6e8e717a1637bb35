// Window CRTs: the CRT each display window shows, kept in one list, found by
// window and widget name, fitted to the window's size; and the root CRT that
// pointer input, traces, events and root pan and zoom refer to.
#pragma once

#include <cstdint>

#include "display/model/crt_record.h"

struct Kxgl_Driver;

// The window record of a CRT not yet bound to a window: no size until the
// first resize, the given names (null widget: ""), no zoom or real-size ratio.
crt_window_info* KX_new_window_info(const char* window_name, const char* widget_name);
// A CRT for the window, its world spanning x1..x2, y1..y2; made the root.
crt_record* KX_create_window_crt(const char* window_name, const char* widget_name, void* os_window,
                                 Kxgl_Driver* driver, float x1, float x2, float y1, float y2);
// The window's pixels the CRT shows (x1..x2, y1..y2, in any order).
void KX_set_crt_viewport(crt_record* crt, float x1, float x2, float y1, float y2);
// Every layer cleared and redrawn at the next draw; full: a full update.
void KX_refresh_crt(crt_record* crt, uint8_t full);
crt_record* KX_find_window_crt(const char* window_name, const char* widget_name);
void KX_make_root_crt(crt_record* crt);

void KX_for_each_crt(void (*fn)(crt_record* crt));
void KX_remove_window_crts(const char* window_name);
void KX_show_window_crts(const char* window_name, uint8_t show);
// Null for the default window's unnamed CRT, else ".widget:" or
// "window.widget:" (a static buffer).
const char* KX_get_window_prefix(gnode* node);

// Action routines.
int Set_Root_Crt(const char* window_name, const char* widget_name);
int Contains_Root_Crt(const char* window_name);

// A CRT being released leaves the list and its input state goes.
void KX_window_crt_released(crt_record* crt);

// Frees every window CRT still listed, with its driver: a test's windows
// must not outlive the graphics system its teardown ends.
void KX_window_crts_reset_for_tests();
