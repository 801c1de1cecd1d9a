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
// The receivers' box: widens the record's box by the vertices of the model's
// opaque receivers.
void ShadowReceiverBox(ShadowMapRecord& record, CModel& model);

// The light view and the warped light projection (light space perspective
// shadow maps) for a camera at `eye` looking along `viewDirection` with the
// view-projection `viewProjection`, light travelling along
// `lightDirection`, over the receivers' box: the part of the box the camera
// sees, and what lies between it and the light, fills the map, with more
// texels near the eye. A light parallel to the view, an empty focus body or
// a body without depth gives an orthographic projection over the box (false
// then).
bool ComputeLightProjection(const D3DXVECTOR3& eye, const D3DXVECTOR3& viewDirection,
                            const D3DXVECTOR3& lightDirection, const D3DXMATRIX& viewProjection,
                            const D3DXVECTOR3& boxMin, const D3DXVECTOR3& boxMax, D3DXMATRIX& lightView,
                            D3DXMATRIX& lightProjection);

// The shadow passes of a scene pass, in this order: RenderShadowScene,
// BeginShadowMapPass … EndShadowMapPass, BeginShadowReceivePass …
// EndShadowPass, EndShadowRender. They work on the field render state's
// record; without one they fail with E_FAIL.
//
// Saves the states the passes change, computes the light's matrices for
// the current camera and begins the "ShadowMap" effect.
HRESULT RenderShadowScene();
// Draws into the shadow map (its own depth surface, cleared to the far end)
// from the light; the casters' draws follow.
HRESULT BeginShadowMapPass();
// Puts back the target, depth surface and viewport the map pass found.
void EndShadowMapPass();
// Multiplies the frame by the light that reaches each receiver's pixel.
HRESULT BeginShadowReceivePass();
void EndShadowPass();
// Puts back the states RenderShadowScene saved and ends the effect.
void EndShadowRender();
// A subset's matrices: "mLVP" (world × light view × light projection) when
// `light`; "mWVP" (world × pass view-projection) when `wvp`, else "mWV"
// (world × pass view); "mTex0" the stage-0 texture transform when it is on.
void SetShadowMatrices(ShadowMapRecord& record, bool wvp, bool light);
