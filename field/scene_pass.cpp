/*
 * Draws one pass of the field into the current target, blend group by blend group. Run marks the
 * clip areas in the stencil, calls OpaqueLoop once or, with shadows, three times, and then draws
 * the step, blended, additive and subtractive groups. The shared FieldRenderState supplies the
 * feature flags, and its passFlags tell the subset callbacks which round is being drawn. The order
 * matters, because a group often relies on states that the one before it left.
 */
#include "field/scene_pass.h"

#include <algorithm>

#include "field/blend_draw.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "field/render_state.h"
#include "field/shadow_map.h"
#include "platform/d3d/d3d_application.h"

namespace {

// 9 is 1 + 8, so a draw that gives no mask asks for opaque and translucent subsets but not for
// pocket (2) or clip (4) ones, which need a call of their own.
constexpr std::uint32_t kMaskAll = 9, kMaskOpaque = 1, kMaskTrans = 8, kMaskPoket = 2, kMaskClip = 4;

class ScenePass {
 public:
  ScenePass(IDirect3DDevice9* device, void* user) : d_(device), user_(user), state_(GetFieldRenderState()) {}

  int Run();

 private:
  void Rs(D3DRENDERSTATETYPE s, DWORD v) { d_->SetRenderState(s, v); }
  void Blend(DWORD source, DWORD destination) {
    Rs(D3DRS_SRCBLEND, source);
    Rs(D3DRS_DESTBLEND, destination);
  }
  void Draw(std::int32_t blend, std::uint32_t mask = kMaskAll) { DrawBlendGroup(blend, kEveryLayer, mask, user_); }
  void Sorted(std::int32_t blend, std::uint32_t mask = kMaskAll) {
    DrawBlendGroupSorted(blend, kEveryLayer, mask, user_);
  }
  // False when the owner's callback ends the pass.
  bool Stage(int k) {
    return !state_.stageCallback || state_.stageCallback(k, state_.passFlags, static_cast<CFieldMap*>(user_)) != 0;
  }
  void ClampedFilters() {
    // Lowers anisotropic filtering (3) to linear (2) and leaves point (1) as it is.
    SetSamplerFilters(0, 1, std::min<DWORD>(min_, D3DTEXF_LINEAR), std::min<DWORD>(mag_, D3DTEXF_LINEAR), 0);
  }
  void SavedFilters() { SetSamplerFilters(0, 1, min_, mag_, anisotropy_); }
  // The shadow map takes part outside the reflection and under-water passes.
  bool UsesShadows() const {
    return state_.shadowMap && (state_.featureFlags & (kFieldPassShadowMap | kFieldPassShadowReceive)) &&
           !(state_.passFlags & (kFieldPassReflect | kFieldPassUnder));
  }
  // False when the owner's callback ended the pass at stage 1.
  bool OpaqueLoop(int i);

  IDirect3DDevice9* d_;
  void* user_;
  FieldRenderState& state_;
  DWORD cull_ = D3DCULL_CCW;
  DWORD min_ = D3DTEXF_LINEAR, mag_ = D3DTEXF_LINEAR, anisotropy_ = 1;
};

bool ScenePass::OpaqueLoop(int i) {
  Rs(D3DRS_CULLMODE, cull_);
  Rs(D3DRS_ALPHABLENDENABLE, FALSE);
  Rs(D3DRS_ALPHATESTENABLE, FALSE);
  Blend(D3DBLEND_ONE, D3DBLEND_ZERO);
  if (i == 1) {
    ClampedFilters();
    // RenderShadowScene saves the states and opens the effect, so it has to come before the first
    // pass begins; the effect stays open through round 2 until Run calls EndShadowRender.
    RenderShadowScene();
    BeginShadowMapPass();
    state_.passFlags |= kFieldPassShadowMap;
  } else if (i == 2) {
    BeginShadowReceivePass();
    state_.passFlags |= kFieldPassShadowReceive;
  }
  if (state_.featureFlags & kExtendPoket) {
    if (i == 1) {
      // The shadow map's D16 depth surface has no stencil bits, so pockets are drawn into it
      // untested.
      Draw(kBlendCopy, kMaskPoket);
    } else {
      // Pockets show only where a clip subset marked the stencil.
      Rs(D3DRS_STENCILENABLE, TRUE);
      Rs(D3DRS_STENCILREF, 1);
      Rs(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
      Rs(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
      // Round 2 keeps the darkening blend that BeginShadowReceivePass set; round 0 blends pockets
      // by alpha and then goes back to plain copying.
      if (i == 2) {
        Draw(kBlendCopy, kMaskPoket);
      } else {
        Rs(D3DRS_ALPHABLENDENABLE, TRUE);
        Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        Draw(kBlendCopy, kMaskPoket);
        Rs(D3DRS_ALPHABLENDENABLE, FALSE);
        Blend(D3DBLEND_ONE, D3DBLEND_ZERO);
      }
      Rs(D3DRS_STENCILENABLE, FALSE);
    }
  }
  Draw(kBlendCopy);
  Rs(D3DRS_CULLMODE, D3DCULL_NONE);
  Rs(D3DRS_ALPHATESTENABLE, TRUE);
  if (GetMaxLayer(kBlendMask) != -1) {
    // Filters are clamped and put back in round 0 alone: round 1 clamps them at its start and they
    // stay so through round 2.
    if (i == 0) ClampedFilters();
    Draw(kBlendMask);
    if (i == 0) SavedFilters();
  }
  Draw(kBlendAnti);
  Rs(D3DRS_CULLMODE, cull_);
  if (!Stage(kBlendCopy)) return false;
  // Rounds 1 and 2 must keep the blend their shadow pass set.
  if (i == 0) Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  Rs(D3DRS_ALPHABLENDENABLE, TRUE);
  Rs(D3DRS_ALPHATESTENABLE, FALSE);
  Sorted(kBlendCopyA);
  Rs(D3DRS_CULLMODE, D3DCULL_NONE);
  if (GetMaxLayer(kBlendCopyM) != -1) {
    Rs(D3DRS_ALPHATESTENABLE, TRUE);
    if (i == 0) ClampedFilters();
    Draw(kBlendCopyM);
    if (i == 0) SavedFilters();
    Rs(D3DRS_ALPHATESTENABLE, FALSE);
  }
  if (i == 1 && (state_.featureFlags & kExtendTrans)) {
    // Translucent subsets cast shadows too.
    Rs(D3DRS_CULLMODE, cull_);
    Rs(D3DRS_ALPHATESTENABLE, TRUE);
    Sorted(kBlendAlpha, kMaskTrans);
    Rs(D3DRS_ALPHATESTENABLE, FALSE);
  }
  if (i == 1) {
    // EndShadowMapPass puts the scene's own target back, while EndShadowPass closes the effect's
    // pass alone; the saved states wait for EndShadowRender.
    state_.passFlags &= ~kFieldPassShadowMap;
    EndShadowMapPass();
  } else if (i == 2) {
    state_.passFlags &= ~kFieldPassShadowReceive;
    EndShadowPass();
  }
  return true;
}

int ScenePass::Run() {
  // A mirrored view reverses the winding of triangles, so the reflection pass culls the other
  // side.
  cull_ = (state_.passFlags & kFieldPassReflect) ? D3DCULL_CW : D3DCULL_CCW;
  Rs(D3DRS_CULLMODE, cull_);
  if (!Stage(32)) return 0;
  d_->GetSamplerState(0, D3DSAMP_MINFILTER, &min_);
  d_->GetSamplerState(0, D3DSAMP_MAGFILTER, &mag_);
  d_->GetSamplerState(0, D3DSAMP_MAXANISOTROPY, &anisotropy_);
  Rs(D3DRS_ZWRITEENABLE, TRUE);
  Rs(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  Rs(D3DRS_ALPHABLENDENABLE, FALSE);
  Rs(D3DRS_ALPHATESTENABLE, FALSE);

  if (state_.featureFlags & kExtendClip) {
    DWORD shade = D3DSHADE_GOURAUD;
    d_->GetRenderState(D3DRS_SHADEMODE, &shade);
    Rs(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    Rs(D3DRS_ZENABLE, FALSE);
    Rs(D3DRS_ZWRITEENABLE, FALSE);
    Rs(D3DRS_STENCILENABLE, TRUE);
    Rs(D3DRS_STENCILREF, 0);
    Rs(D3DRS_STENCILMASK, 0xFFFFFFFF);
    Rs(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    // A pixel passes while its stencil is 0 and is then raised to 1; a second clip subset over it
    // fails and keeps the 1. The pocket draws test for that 1, so the stencil must be 0 when the
    // pass starts.
    Rs(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    Rs(D3DRS_STENCILPASS, D3DSTENCILOP_INCR);
    Rs(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
    Rs(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
    ClampedFilters();
    Blend(D3DBLEND_ZERO, D3DBLEND_ONE);
    Draw(kBlendCopy, kMaskClip);
    SavedFilters();
    Rs(D3DRS_SHADEMODE, shade);
    Rs(D3DRS_ZENABLE, TRUE);
    Rs(D3DRS_ZWRITEENABLE, TRUE);
    Rs(D3DRS_STENCILENABLE, FALSE);
  }

  // With shadows the opaque groups are drawn three times: as they are,
  // into the shadow map from the light, and darkening the receivers.
  const bool shadows = UsesShadows();
  if (shadows && g_D3DApplication) {
    d_->GetLight(0, &state_.shadowMap->light);
  }
  for (int i = 0; i < (shadows ? 3 : 1); ++i)
    if (!OpaqueLoop(i)) return 0;
  if (shadows) {
    // This brings back the states saved as round 1 began, with blending off. The lines after it
    // set what round 0 leaves, so the groups below start with the same blending with and without
    // shadows.
    EndShadowRender();
    Rs(D3DRS_CULLMODE, D3DCULL_NONE);
    Rs(D3DRS_ALPHABLENDENABLE, TRUE);
    Rs(D3DRS_ALPHATESTENABLE, FALSE);
    Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  }

  Draw(kBlendStep);
  if (!Stage(kBlendStep)) return 0;
  ClampedFilters();
  Rs(D3DRS_CULLMODE, D3DCULL_NONE);
  Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  // From here on the groups test depth without writing it, so a translucent surface does not hide
  // one drawn after it.
  Rs(D3DRS_ZWRITEENABLE, FALSE);
  Sorted(kBlendAlpha0);
  Rs(D3DRS_CULLMODE, D3DCULL_NONE);
  if (!Stage(kBlendAlpha0)) return 0;

  DWORD fog = 0, specular = 0, lighting = 0, fogColour = 0;
  d_->GetRenderState(D3DRS_FOGENABLE, &fog);
  d_->GetRenderState(D3DRS_SPECULARENABLE, &specular);
  d_->GetRenderState(D3DRS_LIGHTING, &lighting);
  d_->GetRenderState(D3DRS_FOGCOLOR, &fogColour);
  auto unlit = [this] {
    Rs(D3DRS_FOGENABLE, FALSE);
    Rs(D3DRS_SPECULARENABLE, FALSE);
    Rs(D3DRS_LIGHTING, FALSE);
  };
  auto restore = [this, fog, specular, lighting] {
    Rs(D3DRS_FOGENABLE, fog);
    Rs(D3DRS_SPECULARENABLE, specular);
    Rs(D3DRS_LIGHTING, lighting);
  };
  Rs(D3DRS_SPECULARENABLE, FALSE);
  Rs(D3DRS_LIGHTING, FALSE);
  Blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
  Draw(kBlendAdd0);
  if (!Stage(kBlendAdd0)) return 0;
  restore();
  Rs(D3DRS_CULLMODE, D3DCULL_NONE);
  Rs(D3DRS_ZWRITEENABLE, FALSE);
  Blend(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
  if (GetMaxLayer(kBlendMulti) != -1) Draw(kBlendMulti);
  if (!Stage(kBlendMulti)) return 0;
  unlit();
  // Subtraction must not take the fog colour away as well.
  if (fog) Rs(D3DRS_FOGCOLOR, 0);
  // Leaves target * (1 - source): 0.25 over 0.8 gives 0.6, and black changes nothing.
  Blend(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
  Draw(kBlendSub);
  if (!Stage(kBlendSub)) return 0;
  if (fog) Rs(D3DRS_FOGCOLOR, fogColour);
  restore();
  Rs(D3DRS_CULLMODE, D3DCULL_NONE);
  Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  Rs(D3DRS_ZWRITEENABLE, FALSE);
  // The kMaskTrans subsets of this mode are held back for the loop at the end.
  Sorted(kBlendAlpha, kMaskOpaque);
  Rs(D3DRS_CULLMODE, D3DCULL_NONE);
  if (!Stage(kBlendAlpha)) return 0;
  if (GetMaxLayer(kBlendAnti) != -1) {
    // The opaque rounds drew this group already; the reversed test now blends in the pixels whose
    // alpha lies below the reference, and the usual comparison is put back afterwards.
    Rs(D3DRS_ALPHATESTENABLE, TRUE);
    Rs(D3DRS_ALPHAFUNC, D3DCMP_LESS);
    Draw(kBlendAnti);
    Rs(D3DRS_ALPHATESTENABLE, FALSE);
    Rs(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  }
  Sorted(kBlendAlpha2);
  Rs(D3DRS_CULLMODE, D3DCULL_NONE);
  if (!Stage(kBlendAlpha2)) return 0;
  unlit();
  Blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
  Draw(kBlendAdd);
  if (!Stage(kBlendAdd)) return 0;
  restore();
  if (fog) Rs(D3DRS_FOGCOLOR, fogColour);
  Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  Sorted(kBlendAlpha3);
  Rs(D3DRS_CULLMODE, D3DCULL_NONE);
  if (!Stage(kBlendAlpha3)) return 0;
  if (state_.featureFlags & kExtendTrans) {
    for (int j = 0; j < (shadows ? 2 : 1); ++j) {
      if (j == 1) {
        // The effect was closed after the opaque rounds, so it is opened again. No new map is
        // drawn, because round 1 already put these subsets into it.
        RenderShadowScene();
        BeginShadowReceivePass();
        state_.passFlags |= kFieldPassShadowReceive;
      }
      Rs(D3DRS_CULLMODE, cull_);
      if (j == 0) Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      Sorted(kBlendAlpha, kMaskTrans);
      Rs(D3DRS_ALPHATESTENABLE, FALSE);
      if (j == 1) {
        state_.passFlags &= ~kFieldPassShadowReceive;
        EndShadowPass();
        EndShadowRender();
      }
    }
  }
  SavedFilters();
  return 1;
}

}  // namespace

void SetSamplerFilters(DWORD first, DWORD last, DWORD minFilter, DWORD magFilter, DWORD maxAnisotropy) {
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!device) return;
  for (DWORD s = first; s <= last; ++s) {
    device->SetSamplerState(s, D3DSAMP_MINFILTER, minFilter);
    device->SetSamplerState(s, D3DSAMP_MAGFILTER, magFilter);
    device->SetSamplerState(s, D3DSAMP_MAXANISOTROPY, maxAnisotropy);
  }
}

int DrawFieldScene(void* user) {
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  // Without a device nothing is drawn, yet the answer is 1, as 0 would mean that the callback
  // stopped the pass.
  if (!device) return 1;
  return ScenePass(device, user).Run();
}
