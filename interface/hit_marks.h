// The effects played over actors outside the aura and icon nodes: the
// screen's white flash, an item picture flying on an arc, the smoke burst of
// an erased unit, and the single effects (hit marks, unit flashes) placed on
// each target of an order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/nodes.h"
#include "core/suicider.h"
#include "host/gpu/x/d3dx_math.h"
#include "interface/facade_types.h"
#include "interface/implement.h"

struct EffectRequest;

namespace ostrel::core {
class core_t;
}
namespace ostrel::puppet {
class puppet_t;
}
namespace ostrel::widget {
class solid_box_t;
}

namespace ostrel {
// The offset of a point at distance d turned by pitch, then yaw.
D3DXVECTOR3 rotation_offset(float yaw, float pitch, float d);
}  // namespace ostrel

namespace ostrel::Interface {

// The whole screen fades to white and back: 0.1 s in, then 0.1 s (0.3 s
// strong) white, then 0.3 s (0.8 s strong) out.
void playBombRemove(core::core_t& core, bool strong);

// The flash's state, for the tests: the alpha of the newest flash (-1 when
// none lives).
double bomb_flash_alpha();

// An item picture that flies on an arc from the request's position to its
// target, stretching at mid-flight, and vanishes on arrival.
class fly_appearance_t : public suicider::node_t, public advancer::node_t {
 public:
  // `motion` names the puppet motion to play ("ITEM005").
  static std::shared_ptr<fly_appearance_t> create(core::core_t& core, const EffectRequest& request, const char* motion);
  fly_appearance_t(core::core_t& core, const EffectRequest& request, const char* motion);
  void advance(inputter::state_t& state) override;

  // A parabola through (0, y0), (0.5, y1), (1, y2).
  struct curve_t {
    float a = 0, b = 0, c = 0;
    float operator()(float t) const { return (a * t + b) * t + c; }
    static curve_t through(float y0, float y1, float y2);
  };
  D3DXVECTOR3 start, end;
  float angle;
  double duration;
  double elapsed = 0.0;
  curve_t height_curve, stretch_curve;
  std::shared_ptr<puppet::puppet_t> puppet;
  std::shared_ptr<void> motion_handle;
  // Where the flight put its picture last (also without a puppet).
  D3DXVECTOR3 shown{0, 0, 0};
  float stretch = 1.0f;
};

// Eight white smoke puffs in two rings at the point, and the sound "sc113".
void erase_burst(const D3DXVECTOR3& position, std::int32_t size);

// A hit mark's place and scale.
struct placed_effect_t {
  float x, y, z, w;
};

// Where the marks of a single-effect row land on the targets: a height from
// the row's ratio or height (else scattered on the side facing the source),
// a scale from its ratio or scale (else none, w = 1). `world` gives an
// area's centre on the ground.
struct singlyinf_t;
using area_world_t = std::function<D3DXVECTOR3(const rect_t& area)>;
std::vector<placed_effect_t> place_hit_marks(const singlyinf_t& row, const rect_t& source,
                                             std::span<const hit_target_t> targets,
                                             const implement_t::size_function_t& size, const area_world_t& world);

// The engine of the marks' scatter, seeded from a fresh id on first use.
void seed_hit_jitter(std::uint32_t seed);
float hit_jitter(float lo, float hi);

}  // namespace ostrel::Interface
