// The display's own modules as its core and its plugs reach them
// (display/model/display_hooks.h, display/plugs/system_plugs.h): installed
// from the program's table of install functions.
#pragma once

void display_links_install();
