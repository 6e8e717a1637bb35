// Kept pictures on WinGDI surfaces (graphics/kxgl/picture.h).
#pragma once

struct Kxgl_Picture_Ops;

const Kxgl_Picture_Ops* dc_picture_ops_get();
