/*
 * Moves one field model by handing the renderer a new world matrix at each update. Height and
 * angle are computed from the effect's age instead of being summed up, so the frame rate does not
 * alter the path.
 */
#include "effect/kit/falling_stone.h"

#include "effect/effect_random.h"
#include "effect/kit/effect_spawn_kit.h"

namespace {

// The models' folder of the path table.
constexpr int kStoneModelPath = 21;
constexpr float kStoneTwoPi = static_cast<float>(2 * kEffectPi);

// D3DX multiplies from left to right: scale, turn about the stone's own axis, then move. Moving
// before turning would swing the stone around the world origin.
D3DXMATRIX stone_matrix(const D3DXVECTOR3& scale, float angle, const D3DXVECTOR3& at) {
  D3DXMATRIX scaling, turn, move, world;
  D3DXMatrixScaling(&scaling, scale.x, scale.y, scale.z);
  D3DXMatrixRotationY(&turn, angle);
  D3DXMatrixTranslation(&move, at.x, at.y, at.z);
  D3DXMatrixMultiply(&world, &scaling, &turn);
  D3DXMatrixMultiply(&world, &world, &move);
  return world;
}

}  // namespace

namespace efEffect {

CCatasStone::CCatasStone(const char* model_name, const D3DXVECTOR3& scale, const D3DXVECTOR3& start, float fall,
                         float spin, double duration)
    : CEffect(kEffectLogicLayer, EffectSpawnGroup2 ? 2u : 1u, 1, 0.0, 5),
      m_duration(duration),
      m_start(start),
      m_point(start),
      m_scale(scale),
      m_fall(fall),
      m_startAngle(kStoneTwoPi * TurnFraction()),
      m_angle(m_startAngle),
      m_spin(spin) {
  if (LoadEffectFieldModel(m_model, model_name, kStoneModelPath, true))
    PlaceFieldModel(m_model, stone_matrix(D3DXVECTOR3(0, 0, 0), m_angle, m_point));
}

D3DXMATRIX CCatasStone::WorldMatrix() const { return stone_matrix(m_scale, m_angle, m_point); }

bool CCatasStone::Update(double dt) {
  (void)dt;
  if (!m_model.model) return false;
  const float u = static_cast<float>(m_time / m_duration);
  // NaN (a duration of 0 at time 0) ends the stone as well.
  if (!(u < 1)) return false;
  m_point = m_start;
  // With a fall of -8 the stone has dropped only 2 at half time, while the turn below is already
  // half done.
  m_point.y += u * u * m_fall;
  m_angle = m_startAngle + u * m_spin;
  PlaceFieldModel(m_model, WorldMatrix());
  return true;
}

}  // namespace efEffect
