/*
 * Turns a PieceRecipe and a description into a live effect object. The four billboard builders
 * construct their type, set what is particular to it and pass it to finish, which registers the
 * piece first and then applies tracks, fade, depth test and start delay in that order.
 * BuildModelPiece has the caller's function make the mesh before anything else, then applies the
 * same settings itself.
 */
#include "effect/kit/effect_pieces.h"

#include <algorithm>

#include "effect/billboard.h"
#include "effect/billboard_after.h"
#include "effect/effect_resources.h"
#include "effect/kit/effect_mesh.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_texture.h"

namespace {

// A billboard's tracks or a model's: either is indexed by track number.
template <class Tracks>
void copy_tracks(Tracks& tracks, const PieceRecipe& recipe) {
  // The count includes entries skipped for a bad track number, so an eighth entry is ignored even
  // if an earlier one was out of range. Two entries for one track leave the later one's values.
  int used = 0;
  for (const PieceTrack& t : recipe.tracks) {
    if (used++ == 7) break;
    if (t.track < 0 || t.track >= 7) continue;
    BillboardTrack& out = tracks[t.track];
    out.interpolator = t.interpolator;
    out.user.curve = t.curve;
    std::copy(t.a, t.a + 4, out.a);
    std::copy(t.b, t.b + 4, out.b);
  }
}

void set_fade(BillboardTrack& alpha, const PieceRecipe& recipe) {
  if (!recipe.fade) return;
  // Resetting first drops the curve and the a and b values copied in for this slot, which is why
  // the fade has to follow copy_tracks.
  alpha = BillboardTrack{};
  alpha.interpolator = FadeInOut;
  alpha.user.curve = recipe.fade_curve;
  alpha.a[0] = recipe.fade_in;
  alpha.b[0] = recipe.fade_out;
}

// A refused billboard is the batcher's to free; nothing more is set on it.
template <typename T>
T* finish(CBillboard* b, const PieceRecipe& recipe) {
  if (!AddTexturedBillboard(recipe.texture, b)) return nullptr;
  copy_tracks(b->m_tracks, recipe);
  set_fade(b->m_tracks[kTrackAlpha], recipe);
  b->m_depthTest = recipe.depth_test ? 1 : 0;
  if (recipe.delay != 0) b->m_time = -recipe.delay;
  return static_cast<T*>(b);
}

}  // namespace

CBillboard* BuildBillboardPiece(const PieceRecipe& recipe, const BillboardDesc& desc) {
  return finish<CBillboard>(new CBillboard(recipe.duration, desc, recipe.layer), recipe);
}

CPrimitive* BuildPrimitivePiece(const PieceRecipe& recipe, const BillboardDesc& desc, std::uint8_t axis_mode,
                                const D3DXVECTOR3& facing) {
  return finish<CPrimitive>(new CPrimitive(desc, recipe.layer, axis_mode, facing, 0, recipe.duration), recipe);
}

CBBAfter* BuildAfterimagePiece(const PieceRecipe& recipe, const BillboardDesc& desc, double interval, double trail) {
  auto* b = new CBBAfter(recipe.duration, desc, recipe.layer);
  b->m_afterInterval = interval;
  b->m_afterDuration = trail;
  return finish<CBBAfter>(b, recipe);
}

CBBSprite* BuildSpritePiece(const PieceRecipe& recipe, const BillboardDesc& desc, const SpriteSheetAnim& sheet) {
  auto* b = new CBBSprite(recipe.duration, desc, recipe.layer);
  b->m_sheet = sheet;
  return finish<CBBSprite>(b, recipe);
}

CEffectModel* BuildModelPiece(const PieceRecipe& recipe, const ModelDesc& desc,
                              const std::function<bool(C3DModel&)>& build) {
  auto* model = new CEffectModel(recipe.duration, desc, recipe.layer);
  // The mesh comes first, so a missing or failing build function costs only the delete, before a
  // texture reference is taken.
  if (!build || !build(model->m_model)) {
    delete model;
    return nullptr;
  }
  if (recipe.texture) {
    D3DTexture* texture = nullptr;
    GetEffectTexture(&texture, recipe.texture);
    model->SetTexture(texture);
  }
  copy_tracks(model->m_tracks, recipe);
  set_fade(model->m_tracks[kModelTrackAlpha], recipe);
  model->m_depthTest = recipe.depth_test ? 1 : 0;
  if (recipe.delay != 0) model->m_time = -recipe.delay;
  return model;
}
