// The transform of objects, state nodes, moving parts and frames.
#pragma once

#include <cstdint>

enum : int16_t {
  KX_TRANSFORM_TRANSLATE = 1,
  KX_TRANSFORM_SCALE = 2,
  KX_TRANSFORM_ROTATE = 4,
};

// Drawn as translate, then rotate, then scale; a flag is set when its value
// differs from identity.
struct node_transform {
  float x, y;
  float scale_x, scale_y;
  int16_t rotation;  // tenths of a degree
  int16_t flags;
};

constexpr node_transform KX_identity_transform = {0.0f, 0.0f, 1.0f, 1.0f, 0, 0};

// Multiplies the current primitive matrix by the transform, in its order.
void KX_apply_node_transform(const node_transform& t);
