// The OpenGL back-end's record for the graphics system's start-up.
#pragma once

#include "graphics/kxgl/backend.h"

extern const Kxgl_Backend ogl_backend;
