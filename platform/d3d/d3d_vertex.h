// The screen-space vertices of 2D drawing: x and y in pixels, z the depth,
// rhw 1, so the device draws them as given. Each carries its FVF.
#pragma once

#include "host/gpu/d3d9_types.h"

// A coloured vertex (fills, boxes).
struct CVertex {
  static constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
  float x, y, z, rhw;
  D3DCOLOR color;
};
static_assert(sizeof(CVertex) == 20);

// A coloured vertex with one texture coordinate pair (sprites, glyphs, planes).
struct TVertex {
  static constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};
static_assert(sizeof(TVertex) == 28);

// The same with a second pair for the second texture stage.
struct TVertex2 {
  static constexpr DWORD kFvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX2;
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v, u2, v2;
};
static_assert(sizeof(TVertex2) == 36);
