// The message box behind the default print hooks. The support library knows
// no window system: until the window layer installs a real box, the text goes
// to standard error, so that nothing ever waits for a click in a test.
#pragma once

using msg_box_fn = int (*)(const char* text, const char* title);

// Installed by the window layer; null means standard error.
extern msg_box_fn msg_box_hook;

// Shows text with an OK button and returns the button's result (1, OK).
int msg_box_show(const char* text, const char* title);
