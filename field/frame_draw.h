// The field's frame: advancing every animated model by the field clock, and
// drawing every model of `ModelList` into a target (the back buffer when
// none) under a field definition, with the passes the render state's
// targets ask for and the frame owner's stage callback between the groups.
#pragma once

#include <vector>

#include "host/gpu/d3d9_types.h"
#include "host/gpu/x/d3dx_math.h"

class CFieldMap;
struct D3DTexture;
struct SFieldSetting;

// Advances the field clock and every animated model by the step; the map
// (the first of `FieldMapList` when null) is the models' user data. 0.
int AdvanceFieldMap(CFieldMap* map, double step);
// Draws one frame; a null rectangle is the whole target, a null map the
// first of `FieldMapList`. 0.
int DrawFieldMap(D3DTexture* target, const SFieldSetting* setting, const RECT* rectangle, CFieldMap* map);
// The clear colour of a definition: its background colour, else the fog
// colour while fog is on, else opaque black; every channel times the light
// scale.
D3DCOLOR FieldClearColor(const SFieldSetting& setting, bool fogOn, D3DCOLOR fogColor);

// One additive draw of the glare target: where (left, top, right, bottom)
// and its grey level.
struct GlareQuad {
  float rect[4];
  D3DCOLOR color;
};
// The glare draws of a definition over the rectangle on a back buffer of
// w × h: a halo of count-2 rings below 2 directions, else count-1
// directions of count-2 steps. Each count is at most 64.
std::vector<GlareQuad> FieldGlareQuads(const SFieldSetting& setting, const RECT& rect, UINT width, UINT height);

// The camera mirrored in a water plane through `base` with the normal: eye
// and look-at reflected, the up vector (0, 1, 0) turned about the axis
// between it and the normal by twice their angle. False for a zero normal.
struct MirroredCamera {
  D3DXVECTOR3 eye, lookAt, up;
  D3DXVECTOR3 axis;  // the water's turn from level: about this axis by `angle`
  float angle = 0.0f;
};
bool MirrorCameraInWater(const D3DXVECTOR3& eye, const D3DXVECTOR3& lookAt, const D3DXVECTOR3& base,
                         const D3DXVECTOR3& normal, MirroredCamera& out);
