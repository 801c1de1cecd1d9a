// One target pass of the field's frame: every model of `ModelList` drawn
// blend mode by blend mode in a fixed order with each group's states, the
// stencil-marked clip and pocket subsets, and the frame owner's stage
// callback between the groups.
#pragma once

#include <cstdint>

#include "host/gpu/d3d9_types.h"

// Pass flags the subset callbacks read.
constexpr std::uint32_t kFieldPassReflect = 0x20;
constexpr std::uint32_t kFieldPassUnder = 0x4000000;
constexpr std::uint32_t kFieldPassShadowMap = 0x10000000;
constexpr std::uint32_t kFieldPassShadowReceive = 0x20000000;

// 1 when the pass ran to its end, 0 when the stage callback stopped it.
int DrawFieldScene(void* user);
// The minification and magnification filters and the largest anisotropy of
// every sampler from first to last.
void SetSamplerFilters(DWORD first, DWORD last, DWORD minFilter, DWORD magFilter, DWORD maxAnisotropy);
