// The bosses' special moves: the world's end (light gathering into pillars,
// imploding rings, a blinding burst and a screen fade), the iceberg (an ice
// mountain raised out of the floor and shattered), the catastrophe (the
// floor erupting in rocks and explosions), the tempest (a tornado with
// lightning and rocks sucked up) and the magma pool a holder keeps. The
// iceberg, the catastrophe and the tempest hold the effect camera path while
// they live and fade the field back to full brightness when they end.
#pragma once

#include <cstdint>

#include "effect/effect.h"
#include "effect/effect_resources.h"
#include "effect/kit/effect_field_model.h"
#include "host/gpu/x/d3dx_math.h"

namespace efEffect {

// Runs its own clock at twice the frame time; ends at 6.5 of that clock.
class CWorldEnd : public CEffect {
 public:
  // Registers itself; the colours are RGB, each use supplies its alpha.
  CWorldEnd(const D3DXVECTOR3& position, float scale, std::uint32_t main_color, std::uint32_t sub_color);
  bool Update(double dt) override;

  std::int32_t m_phase = 0;  // 0 gathering, 1 pillars
  D3DXVECTOR3 m_position;
  float m_scale;
  std::uint32_t m_mainColor;
  std::uint32_t m_subColor;
};

class CIceberg : public CEffect {
 public:
  // Registers itself and loads "ice04" afresh; without the model it ends at
  // its first update.
  CIceberg(const D3DXVECTOR3& position, const D3DXVECTOR3& model_scale, float scale);
  ~CIceberg() override;
  bool Update(double dt) override;

  EffectFieldModel m_model;
  D3DXVECTOR3 m_position;
  float m_scale;
  float m_spreadX;  // model x scale × 70
  float m_spreadY;  // model y scale × 60: the height of the ice
  bool m_stopped = false;

 private:
  void EmitChips(double previous, std::uint64_t ticks);
  void Shatter();
  void EmitRisingSparks(double previous, std::uint64_t ticks);
};

class CCatastrophe : public CEffect {
 public:
  // Registers itself and keeps "explo_16" loaded while it lives.
  CCatastrophe(D3DXVECTOR3 position, float scale);
  ~CCatastrophe() override;
  bool Update(double dt) override;

  EffectResources m_resources;
  D3DXVECTOR3 m_position;
  float m_scale;
  D3DXPLANE m_ground;
  std::uint32_t m_blastCount = 0;
};

class CTempest : public CEffect {
 public:
  // Registers itself and loads "eftest_tornad" afresh, invisible at first;
  // without the model it ends at its first update.
  CTempest(const D3DXVECTOR3& position, float scale);
  ~CTempest() override;
  bool Update(double dt) override;

  EffectFieldModel m_model;
  D3DXVECTOR3 m_position;
  float m_scale;
  float m_radius = 0;  // half the model's horizontal diagonal × scale
  float m_height = 0;  // the model's height × scale
  D3DXPLANE m_ground;
};

// A pool of lava spitting drops every 0.1 s for as long as its holder keeps
// it; it never ends by itself.
class CMagma : public CEffect {
 public:
  // Unregistered: the requester registers, moves and deletes it.
  CMagma(const D3DXVECTOR3& position, float scale);
  void SetPosition(const D3DXVECTOR3* position) override;
  bool Update(double dt) override;

  D3DXVECTOR3 m_position;
  float m_scale;
};

}  // namespace efEffect

// The field models' names.
inline constexpr const char* kIcebergModel = "ice04";
inline constexpr const char* kTempestModel = "eftest_tornad";
