// Effects that emit for as long as their holder keeps them: a glowing
// circle on the ground with rings, waves and rising balls; rising crosses
// that flicker; bubbles swelling above a point; a column of smoke-aura
// particles; wisps of smoke drifting in. None registers itself or ends by
// itself: the holder registers (or updates) them, feeds their setters and
// deletes them. An alpha of 0 pauses the emission (not the smoke column's).
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// What the emitters with position, scale, colour and alpha setters share.
class CHeldEmitter : public CEffect {
 public:
  CHeldEmitter(const D3DXVECTOR3& position, float scale, std::uint32_t color);
  void SetPosition(const D3DXVECTOR3* position) override;
  void SetScale(float scale) override;
  void SetColor(std::uint32_t argb) override;
  void SetAlpha(int alpha) override;

  D3DXVECTOR3 m_position;
  float m_scale;
  std::uint32_t m_color;
  std::int32_t m_alpha = 255;

 protected:
  // The step the emission clock counts: none for an update group the table
  // is not advancing.
  double Step(double dt) const;
};

class CCircleTrap : public CHeldEmitter {
 public:
  // Starts fully formed: one second of pieces is laid at once.
  CCircleTrap(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;

  EffectResources m_resources;
};

class CTwinkle : public CHeldEmitter {
 public:
  CTwinkle(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;

  EffectResources m_resources;
};

class CSmokeTest : public CHeldEmitter {
 public:
  CSmokeTest(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;

  EffectResources m_resources;
};

class CMagicBarrier : public CHeldEmitter {
 public:
  CMagicBarrier(const D3DXVECTOR3& position, float scale, std::uint32_t color);
  bool Update(double dt) override;
  // One bubble swelling above the point, `start_age` into its life.
  void EmitBubble(double start_age);
};

class CEncount : public CEffect {
 public:
  CEncount(const D3DXVECTOR3& position, float scale);
  bool Update(double dt) override;
  void SetPosition(const D3DXVECTOR3* position) override;
  void SetScale(float scale) override;
  // Stored; the smoke goes on whatever it is.
  void SetAlpha(int alpha) override;

  D3DXVECTOR3 m_position;
  float m_scale;
  std::int32_t m_alpha = 255;
};

}  // namespace efEffect

efEffect::CTwinkle* CreateTwinkle(const D3DXVECTOR3& position, float scale);
efEffect::CSmokeTest* CreateSmokeTest(const D3DXVECTOR3& position, float scale);
// The barrier of the numbers, with its bubbles of the last 18 s laid at once.
efEffect::CMagicBarrier* CreateMagicBarrier(const D3DXVECTOR3& position, float scale);

// The pieces of a circle trap due in (time - dt, time].
void SpawnCircleTrapParticles(const D3DXVECTOR3& position, std::uint32_t color, float scale, int alpha, double time,
                              double dt);
