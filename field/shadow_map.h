// The field's shadow map: a one-channel float depth image of the casters as
// light 0 sees them, and what the receive pass needs to darken the frame.
#pragma once

#include "base/smart_ptr.h"
#include "host/gpu/d3d9_types.h"
#include "host/gpu/x/d3dx_math.h"

struct D3DEffect;
struct D3DSurface;
struct D3DTexture;
class CModel;

struct ShadowMapRecord {
  ShadowMapRecord();
  ~ShadowMapRecord();
  com_ptr<D3DTexture> map;     // "SHADOWMAP"
  com_ptr<D3DSurface> depth;   // "SHADOWDEPTH"
  com_ptr<D3DEffect> effect;   // "ShadowMap"
  float strength = 0.7f;
  float bias = 0.01f;
  D3DLIGHT9 light{};
  D3DXVECTOR3 boxMin, boxMax;  // the receivers' box, widened by the eye each frame
  D3DXMATRIX lightProjection, lightView, passView, passProjection, passViewProjection;
};

// The first of R16F and R32F the adapter renders to as a texture; false
// when it takes neither.
bool ShadowMapFormat(D3DFORMAT& format);
// The shadow map and its depth surface of w × h; the check's failure when
// no float format is taken.
HRESULT CreateShadowTargets(ShadowMapRecord& record, UINT width, UINT height);
// Widens the record's box by the vertices of the model's opaque receivers.
void WidenShadowReceiverBox(ShadowMapRecord& record, CModel& model);
