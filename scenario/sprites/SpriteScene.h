// What a sprite standing in the 3D scene reads of the scene: the copies the
// device record keeps of the camera and the screen matrices.
#pragma once

#include "host/gpu/x/d3dx_math.h"

struct D3DApplication;

struct SpriteScene {
  D3DXMATRIX worldToScreen;                // view x projection x viewport
  const D3DXMATRIX* screenToWorld = nullptr;  // null when worldToScreen has no inverse
  D3DXVECTOR3 eye{0, 0, 0};                // the camera position
  D3DXVECTOR3 forward{0, 0, 1};            // the normalised view direction
  float minZ = 0, maxZ = 1;                // the viewport's depth range
  float pixelsPerUnit = 1;                 // the projection's screen scale

  static SpriteScene Of(const D3DApplication& app);
};
