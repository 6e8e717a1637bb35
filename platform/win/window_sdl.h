// The SDL window behind one of our windows, for the other platform layers
// (drawing surfaces, OpenGL contexts) only.
#pragma once

struct SDL_Window;
struct win_window;

SDL_Window* win_sdl_window(win_window* window);
