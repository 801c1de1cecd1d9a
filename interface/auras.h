// The auras around an actor, one engine per way they show: a pulse that
// emits a burst of particles every period, a resident effect that follows
// the figure, and a comic mark over the head. The kinds 1 to 12 are rows of
// one table.
#pragma once

#include <cstdint>
#include <memory>

#include "core/nodes.h"
#include "host/gpu/x/d3dx_math.h"
#include "interface/actor.h"
#include "interface/battle_screen.h"

class CEffect;

namespace ostrel::Interface {

class manpu_t;

// What the pre-roll ticks: an aura moved on by a step in seconds.
class aura_i {
 public:
  virtual ~aura_i() = default;
  virtual void update(double dt) = 0;
};

// The program-wide aura registry: the auras of role units in the order they
// were made, held weakly; read only by the pre-roll (the test main empties it
// after each test).
std::vector<std::weak_ptr<aura_i>>& aura_registry();

enum class aura_engine_t { none, pulse, resident, mark };
// The spawner a pulse calls (smoke_shifted: the smoke moved by (0, 0, -1)).
enum class aura_spawn_t { none, smoke, smoke_shifted, watery, red, pulse };

struct aura_kind_t {
  aura_engine_t engine = aura_engine_t::none;
  // The single-effect row that gives the aura its extent (0: none).
  std::int32_t record = 0;
  // Seconds between bursts of a pulse.
  double period = 0.0;
  aura_spawn_t spawn = aura_spawn_t::none;
  // The spawner's particle size, or its preset for a pulse of colours.
  float particle_size = 0.0f;
  std::int32_t preset = 0;
};

// The row of a kind (an empty row outside 1 to 12).
const aura_kind_t& aura_kind(std::int32_t kind);
// A new aura of the kind over the actor (null outside 1 to 12).
std::shared_ptr<aura_t> make_aura(actor_t& actor, std::int32_t kind, float scale);

// The size and lift of an aura from its single-effect row and the actor.
struct aura_extent_t {
  float size = 0.0f;
  float lift = 0.0f;
};
aura_extent_t aura_extent(std::int32_t record, const actor_t& actor);

// What the pulse and the resident auras share: their actor, read through a
// weak reference every time they act.
class base_aura_t {
 public:
  base_aura_t(actor_t& actor, aura_extent_t extent);
  // found 0: the actor is gone; -1: it is (nearly) invisible; 1: placed,
  // with the point pulled toward the eye and the size kept in proportion.
  struct location_t {
    int found = 0;
    D3DXVECTOR3 position{0, 0, 0};
    float size = 0.0f;
    double opacity = 0.0;
  };
  location_t locate() const;
  // A role unit's aura holds still while its newest colour inversion says so.
  bool is_paused() const;

  std::weak_ptr<actor_t> actor;
  float size;
  float lift;
  bool role_flag;
};

class pulse_aura_t final : public aura_t, public base_aura_t, public advancer::node_t, public aura_i {
 public:
  pulse_aura_t(actor_t& actor, const aura_kind_t& row, float scale);
  // At most one burst per update, however far the countdown fell.
  void update(double dt) override;
  void advance(inputter::state_t& state) override;

  double countdown = 0.0;
  std::int32_t bursts = 0;

 private:
  void emit(const D3DXVECTOR3& position, float size);
  const aura_kind_t& row_;
};

class resident_aura_t final : public aura_t, public base_aura_t, public advancer::node_t, public aura_i {
 public:
  resident_aura_t(actor_t& actor, const aura_kind_t& row, float scale);
  ~resident_aura_t() override;
  void update(double dt) override;
  void advance(inputter::state_t& state) override;
  CEffect* effect() const { return effect_; }

 private:
  void drop_effect();
  CEffect* effect_ = nullptr;
  bool registered_ = false;
};

class mark_aura_t final : public aura_t {
 public:
  mark_aura_t(actor_t& actor, float scale);
  void set_scale(float scale) override;
  const std::shared_ptr<manpu_t>& mark() const { return mark_; }

 private:
  std::shared_ptr<manpu_t> mark_;
};

// Every role unit's aura and the effects outside the time stop, one second
// on in 30 steps, without drawing; the effect update mask is restored.
void preroll_auras();

}  // namespace ostrel::Interface
