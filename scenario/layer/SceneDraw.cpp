/*
 * Paints one frame of the stage into the back buffer, back to front, so the order of the sorted
 * list decides which layer covers which. The pass clears the buffer, draws a scene or the stage
 * colour, then sends each entry through one routine that sets up its rule transition, draws it and
 * undoes the setup for the next entry. A mosaic reads back what the buffer already holds, so it
 * depends on the entries before it. Effects and the curtain come last. Without a device, the
 * models, the release list and the overlays are still stepped.
 */
#include "scenario/layer/SceneDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "base/float_cast.h"
#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "core/has_3d_services.h"
#include "core/process.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_effect.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/OperationGuideOverlays.h"
#include "scenario/layer/Layers.h"
#include "scenario/live2d/CL2DModel.h"
#include "ui/screen_metrics.h"

namespace Script {

namespace {

constexpr float kLogicalWidth = 1280.0f;
constexpr float kLogicalHeight = 720.0f;
constexpr float kWideRatio = 1.7777778f;

// The scene under the story: the first visible process from the bottom that
// is neither a "Script" process nor the system menu.
bool DrawSceneUnder() {
  for (CProcess* p : ProcessVector) {
    if (!p->visible || p->is_named("Script") || p->is_named("SystemMenu")) continue;
    p->Draw();
    return true;
  }
  // False tells the caller that it has to fill the stage with its colour itself.
  return false;
}

void SetTwoDStates(IDirect3DDevice9* d) {
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  // With depth off, a later layer simply covers an earlier one. These states are set after the
  // scene under the story has drawn, as that scene may leave its own behind.
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_FOGENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
}

// The second coordinate pair maps the rule picture over the quad, widened
// so that it keeps its proportions on a screen that is not 16:9.
void MapRulePicture(CLayer& l, const D3DTexture& rule) {
  // Cleared before anything can fail: a failed mapping stays at 0, so the rule picture uses the
  // first coordinate pair and the work is not tried again each frame. Only success sets -1.
  l.ruleMappingDirty = 0;
  if (FAILED(l.RemakeVB_TVertex2())) return;
  if (l.fvf != D3DPlane::kFvf2 || l.vertexCount != 4 || !l.vertices || !rule.surfaceWidth || !rule.surfaceHeight)
    return;
  // The picture may fill only part of its surface: 1280 texels of content on a 2048 surface end at
  // u = 0.625.
  const float ur = static_cast<float>(rule.contentWidth) / static_cast<float>(rule.surfaceWidth);
  const float vr = static_cast<float>(rule.contentHeight) / static_cast<float>(rule.surfaceHeight);
  float u0 = 0, u1 = ur, v0 = 0, v1 = vr;
  // The logical screen's ratio: the picture area keeps 16:9 inside any back
  // buffer, so only a logical screen of another shape widens the mapping.
  const float r = kLogicalWidth / kLogicalHeight;
  if (l.mosaicDivisor < 2 && r != kWideRatio) {
    if (r > kWideRatio) {
      const float widen = (r / kWideRatio - 1) * 0.5f;
      u0 -= widen, u1 += widen;
    } else {
      const float widen = ((1 - r / kWideRatio) * 0.5f) / r;
      v0 -= widen, v1 += widen;
    }
  }
  const float pairs[4][2] = {{u0, v0}, {u1, v0}, {u0, v1}, {u1, v1}};
  for (int i = 0; i < 4; ++i) {
    TVertex2 v;
    // Each vertex is copied out and back whole, so position, colour and the first pair survive and
    // only u2 and v2 change.
    std::memcpy(&v, l.vertices + static_cast<std::size_t>(i) * sizeof v, sizeof v);
    v.u2 = pairs[i][0];
    v.v2 = pairs[i][1];
    std::memcpy(l.vertices + static_cast<std::size_t>(i) * sizeof v, &v, sizeof v);
  }
  l.Transform(true);
  l.ruleMappingDirty = -1;
}

// A mosaic picture's small texture: the stage under it at 1/n resolution.
void MakeMosaicTexture(CLayer& l) {
  const double scale = ui::ScreenMetrics().screen_scale;
  const double cell = l.mosaicDivisor * scale;
  // A 1280 by 720 layer with divisor 8 at screen scale 1 gets 160 by 90 texels. The lower bound of
  // 1 keeps a divisor larger than the layer from asking for an empty texture.
  const UINT w = static_cast<UINT>(std::max(1, ostrel::saturate_to_int32(std::trunc(l.baseWidth / cell))));
  const UINT h = static_cast<UINT>(std::max(1, ostrel::saturate_to_int32(std::trunc(l.baseHeight / cell))));
  if (FAILED(l.CreateTexture(w, h, D3DFMT_X8R8G8B8))) {
    // With no texture the next frame tries again, and this frame's DrawMosaic takes its fill path.
    l.texture = nullptr;
    return;
  }
  // Makes up for the smaller texture, by 8 in the example above. It multiplies the present scale,
  // so running this twice without resetting the scale would enlarge the layer twice.
  l.scaleX *= l.baseWidth / static_cast<float>(w);
  l.scaleY *= l.baseHeight / static_cast<float>(h);
  l.flags |= D3DPlane::kPositionDirty | D3DPlane::kColorDirty;
}

void DrawMosaic(IDirect3DDevice9* d, CLayer& l) {
  // A picture a script moved past every integer keeps its rectangle at their ends.
  using ostrel::saturate_to_int32;
  const RECT rect{saturate_to_int32(l.x), saturate_to_int32(l.y), saturate_to_int32(l.x + l.baseWidth),
                  saturate_to_int32(l.y + l.baseHeight)};
  // Starts as a failure so that a missing texture also ends in the fill below.
  HRESULT hr = E_FAIL;
  IDirect3DTexture9* texture = l.texture ? l.texture->Texture2D() : nullptr;
  if (texture) {
    com_ptr<IDirect3DSurface9> from, to;
    hr = d->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, from.put());
    if (SUCCEEDED(hr)) hr = texture->GetSurfaceLevel(0, to.put());
    // Point sampling here and in the draw keeps the cells hard-edged instead of blurring them
    // together.
    if (SUCCEEDED(hr)) hr = d->StretchRect(from.get(), &rect, to.get(), nullptr, D3DTEXF_POINT);
    if (SUCCEEDED(hr)) {
      l.filter = D3DTEXF_POINT;
      hr = l.Draw(true);
    }
  }
  // If a step failed, the area is covered in opaque white, so the picture beneath is not shown
  // unmasked.
  if (FAILED(hr) && g_D3DApplication) g_D3DApplication->ColorFillI(&rect, 0xFFFFFFFF);
}

void DrawEntry(IDirect3DDevice9* d, LayerEntry& e) {
  if (e.sprite && !(e.sprite->flags & ISprite::kAutoDraw)) return;
  CLayer* picture = e.picture.get();
  // Kept because a wipe overwrites the colour for the draw; the old value is put back afterwards.
  const D3DCOLOR remembered = picture ? picture->color : (e.sprite ? e.sprite->color : 0xFFFFFFFF);
  const std::int32_t alpha =
      e.model ? ostrel::saturate_to_int32(std::trunc(e.model->GetOpacity() * 255.0))
              : static_cast<std::int32_t>(remembered >> 24);
  bool ownBlend = true;
  bool hidden = false;
  // A mosaic needs its small texture whether or not a transition runs.
  if (picture && picture->mosaicDivisor >= 2 && !picture->texture) MakeMosaicTexture(*picture);

  D3DEffect* effect = nullptr;
  const bool transition = e.ruleTexture != nullptr;
  if (transition) {
    if (picture && picture->ruleMappingDirty >= 1) MapRulePicture(*picture, *e.ruleTexture);
    // Both 1 and -1 select the second pair; 0 means there is none, and the rule picture shares the
    // layer's own coordinates.
    const bool second = picture && picture->ruleMappingDirty != 0;
    d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, second ? 1 : 0);
    // Without a loaded effect or a technique the transition falls back to the fixed texture
    // stages.
    effect = e.transitionEffect && e.transitionEffect->effect && e.transitionTechnique ? e.transitionEffect.get()
                                                                                       : nullptr;
    if (!effect) {
      if (e.transitionSmooth < 0) {
        // A mask: the layer shows as much as the rule picture lets through.
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
        d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
      } else {
        // A wipe: the layer's alpha is the threshold the rule picture must reach.
        const std::int32_t reference = ostrel::saturate_to_int32(std::trunc((1.0 - alpha / 255.0) * 256.0));
        // Alpha 255 gives reference 0 and everything passes; alpha 128 gives 127, so texels of 127
        // and up are shown. The tested value is the rule picture's alpha times the layer's own.
        d->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
        // At alpha 0 the reference is 256, past every texel: the layer is
        // not shown at all (the device would read 256 as 0 and show it whole).
        hidden = reference > 255;
        d->SetRenderState(D3DRS_ALPHAREF, static_cast<DWORD>(std::clamp(reference, 0, 255)));
        d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        // Pixels that pass replace the target outright, which gives the wipe a hard edge.
        d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
        d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
        d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_CURRENT);
        d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
        d->SetTextureStageState(1, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
        d->SetTextureStageState(1, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
        // The layer's alpha already serves as the threshold. Left in the colour it would also
        // scale the tested value: at alpha 128 no texel could exceed 128.
        if (picture) {
          picture->color = remembered | 0xFF000000;
          picture->flags |= D3DPlane::kAlphaDirty;
        } else if (e.sprite) {
          e.sprite->color = remembered | 0xFF000000;
        }
        ownBlend = false;
      }
    } else {
      ID3DXEffect* fx = effect->effect.get();
      fx->SetTechnique(e.transitionTechnique);
      effect->Begin();
      fx->BeginPass(0);
      // The pass has already begun, so the new value reaches the device only through
      // CommitChanges.
      fx->SetFloat(fx->GetParameterByName(nullptr, "Smooth"), e.transitionSmooth);
      fx->CommitChanges();
    }
    IDirect3DTexture9* rule = e.ruleTexture->Texture2D();
    const HRESULT hr = d->SetTexture(1, rule);
    if (FAILED(hr)) print_log("%s: %s", "D3D_SetTexture", HResultToText(hr));
  }

  // Only the drawing is skipped; the states and the colour below must still be put back.
  if (hidden) {
  } else if (picture) {
    if (picture->mosaicDivisor >= 2)
      DrawMosaic(d, *picture);
    else
      picture->Draw(ownBlend);
  } else if (e.sprite) {
    e.sprite->Draw(ownBlend);
  } else if (e.model) {
    DrawLive2DModel(e.model);
  }

  if (transition) {
    if (!effect) {
      // Stage 1 and the alpha test would otherwise carry over to the next entry, which may have no
      // transition.
      d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
      d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
      d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
      d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
      if (picture) {
        // The next frame reads its threshold from this colour; left opaque, the wipe would jump to
        // its end.
        picture->color = remembered;
        picture->flags |= D3DPlane::kAlphaDirty;
      } else if (e.sprite) {
        e.sprite->color = remembered;
      }
    } else {
      std::lock_guard<std::recursive_mutex> lock(g_TextureLock);
      effect->effect->EndPass();
      effect->End();
    }
    // Unbinds the rule picture, as the device holds a reference to a bound texture.
    d->SetTexture(1, nullptr);
  }
}

}  // namespace

void DrawCurtain() {
  const ScenarioState& s = GetScenarioState();
  // With the curtain open and no delay left there are no bars to draw.
  if (s.scriptDelay == 0 && !s.curtainClosed) return;
  D3DApplication* app = g_D3DApplication;
  IDirect3DDevice9* d = app ? app->device : nullptr;
  if (!d) return;
  // A delay of 0.25 gives t = 0.5 and 0.5 or more gives 1. A closed curtain runs the other way, so
  // at delay 0 its bars are complete.
  float t = static_cast<float>(s.scriptDelay * 2);
  if (s.curtainClosed) t = 1 - t;
  // A delay longer than the curtain's own time must not wrap the bars' alpha.
  t = std::clamp(t, 0.0f, 1.0f);
  // Only the alpha byte is filled, so the bars are black: t = 0.5 gives an alpha of 127.
  const D3DCOLOR colour = static_cast<D3DCOLOR>(ostrel::saturate_to_int32(std::trunc(t * 255.0f))) << 24;
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // The bars reach full width at t = 0.5 and from there on only darken: t = 0.25 gives half the
  // width at alpha 63.
  const float f = std::min(1.0f, 2 * t);
  const RECT& area = ui::ScreenMetrics().screen_rect;
  const float W = kLogicalWidth, H = kLogicalHeight;
  // One pair of margins is covered, the sides before top and bottom. Each bar grows inwards from
  // the outer edge: with area.right at 1120 and f at 0.5, the right one starts at 1200.
  if (area.left > 0) {
    const float left[4] = {0, 0, area.left * f, H};
    const float right[4] = {W - (W - area.right) * f, 0, W, H};
    app->ColorFill(left, colour);
    app->ColorFill(right, colour);
  } else if (area.top > 0) {
    const float top[4] = {0, 0, W, area.top * f};
    const float bottom[4] = {0, H - (H - area.bottom) * f, W, H};
    app->ColorFill(top, colour);
    app->ColorFill(bottom, colour);
  }
}

void UpdateLive2D(float scale) {
  D3DApplication* app = g_D3DApplication;
  IDirect3DDevice9* d = app ? app->device : nullptr;
  if (!d) {
    // Nothing to paint, but the models still catch up, are seen and let go.
    CatchUpLive2DModels();
    SortLayers();
    for (LayerEntry& e : Layers())
      if (e.model) DrawLive2DModel(e.model);
    StepLive2DReleaseList();
    GetOperationGuideOverlays().DropExpired();
    return;
  }
  const UINT bw = app->presentParameters.BackBufferWidth, bh = app->presentParameters.BackBufferHeight;
  const D3DVIEWPORT9 whole{0, 0, bw, bh, 0.0f, 1.0f};
  // Clear without rectangles reaches only the current viewport, so the whole buffer is set first.
  // The two clears leave black with depth 1, and the margins keep that black when only the stage
  // is coloured.
  d->SetViewport(&whole);
  d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 0.0f, 0);
  d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0);

  if (!DrawSceneUnder()) {
    const RECT& area = ui::ScreenMetrics().screen_rect;
    D3DVIEWPORT9 stage{};
    // Scales the picture area to the buffer: an edge at 1280 with scale 1.5 lands on 1920.
    stage.X = static_cast<DWORD>(ostrel::saturate_to_int32(std::trunc(area.left * scale)));
    stage.Y = static_cast<DWORD>(ostrel::saturate_to_int32(std::trunc(area.top * scale)));
    stage.Width = static_cast<DWORD>(ostrel::saturate_to_int32(std::trunc((area.right - area.left) * scale)));
    stage.Height = static_cast<DWORD>(ostrel::saturate_to_int32(std::trunc((area.bottom - area.top) * scale)));
    stage.MinZ = 0.0f;
    stage.MaxZ = 1.0f;
    d->SetViewport(&stage);
    d->Clear(0, nullptr, D3DCLEAR_TARGET, GetScenarioState().stageColour, 1.0f, 0);
  }

  SetTwoDStates(d);
  CatchUpLive2DModels();
  // Sorting has to come before the loop, since drawing order is all that layers the entries.
  SortLayers();
  for (LayerEntry& e : Layers()) DrawEntry(d, e);
  StepLive2DReleaseList();

  ostrel::core::has_3d_services_t& effects = ostrel::core::has_3d_services();
  effects.UpdateEffectCamera();
  // Adds the effects' light to the layers instead of covering them.
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  effects.DrawEffectLayer(-1);
  GetOperationGuideOverlays().DropExpired();

  // Drawn last so that the bars also cover layers and effects that reach into the margins.
  DrawCurtain();
}

}  // namespace Script
