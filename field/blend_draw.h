// Drawing the models by blend mode and layer: one blend mode at a time over
// every drawn model of `ModelList`, layer 0 of every model before layer 1,
// or, for the translucent modes, every matching subset of every model sorted
// by view depth and drawn from far to near.
#pragma once

#include <cstdint>

#include "host/gpu/d3d9_types.h"

class CModel;

// Every layer of a blend mode.
constexpr std::int32_t kEveryLayer = 2147483647;

// What holds while one model draws, collects or advances: the blend mode and
// layer being drawn, the flag mask a subset must meet and the user data the
// callbacks and hooks receive.
struct ModelDrawContext {
  std::int32_t blend = 0;
  std::int32_t layer = 0;
  std::uint32_t mask = 0;
  void* user = nullptr;
};
ModelDrawContext& CurrentModelDraw();

// The subsets of the blend mode of every drawn model, layer by layer.
int DrawBlendGroup(std::int32_t blend, std::int32_t layer, std::uint32_t mask, void* user);
// The same subsets sorted by view depth, farthest first; 0, or the first
// failing subset draw's result.
HRESULT DrawBlendGroupSorted(std::int32_t blend, std::int32_t layer, std::uint32_t mask, void* user);
