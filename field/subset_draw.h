// The callbacks a subset draws and updates with, chosen by the subset
// set-up from the subset's flags.
#pragma once

#include "host/gpu/d3d9_types.h"
#include "host/gpu/x/d3dx_frame.h"
#include "host/gpu/x/d3dx_math.h"

class CModel;
struct D3DTexture;
struct SSubsetInfo;

int DrawFieldSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container, SSubsetInfo* subset, void* user);
int DrawTranslucentSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container, SSubsetInfo* subset,
                          void* user);
int DrawClipSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container, SSubsetInfo* subset, void* user);
// Draws the subset's faces with its extension's depth and cull modes: the
// first of two culled draws shows the back faces; the reflection and the
// mirrored flag each turn the culling round.
void DrawSubsetWithStates(D3DXMESHCONTAINER* container, SSubsetInfo* subset, bool reflection, bool mirrored);
// Fades a "@trans" subset at 2 a second towards its lowest opacity while it
// stands between the camera and its target, back to whole otherwise.
void UpdateTranslucentSubset(CModel* model, D3DXFRAME* frame, D3DXMESHCONTAINER* container, SSubsetInfo* subset,
                             void* user, double step);

// The "NormalMap" effect's techniques by index: 0 "DefaultMap" … 7
// "WaterUnderMap"; null for an index outside 0-7.
const char* NormalMapTechniqueName(int index);
// The technique a normal-mapped subset draws with in the main pass.
int ChooseNormalMapTechnique(bool relief, bool water, bool reflect, bool cube, bool under);
// Selects the technique, makes the effect the active one and begins its
// pass; E_FAIL for an index outside 0-7 or without the effect (nothing
// changes then).
HRESULT SelectNormalMapTechnique(int index);
// Fills the effect's parameters from the device (transforms, lights in
// object space, material, fog) and the given pictures, then commits them.
void SetNormalMapParams(D3DTexture* decal, D3DTexture* second, D3DTexture* reflect, D3DTexture* cube,
                        D3DTexture* under, float water1, float water2, float normalMapValue);
HRESULT EndNormalMapEffect();
// Light i as the shaders see it in object space (`inverseWorld` the
// inverse world transform): a disabled light, or one past the device's
// active-light count, is type 2147483647 with attenuation (1, 0, 0) and
// nothing else; with lighting off a light is white and unlit (a
// directional one says so with theta 0 and phi 1).
D3DLIGHT9 ObjectSpaceLight(const D3DLIGHT9& light, bool enabled, int index, DWORD maxActive, bool lighting,
                           const D3DXMATRIX& inverseWorld);
