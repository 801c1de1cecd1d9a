/*
 * Runs the auras an actor wears, one slot per kind. set_aura() fills or empties a slot, and
 * make_aura() looks the kind up in a table to build a pulse aura that spawns bursts at intervals,
 * a resident aura that owns one lasting effect, or a mark. Pulse and resident auras ask locate()
 * where the figure is drawn and stop when the actor is gone. Those with a role flag also enter a
 * weakly held registry, through which preroll_auras() steps them together with the effects.
 */
#include "interface/auras.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/installed.h"
#include "base/log_print.h"
#include "core/core.h"
#include "core/graphic.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_fade.h"
#include "effect/effect_request.h"
#include "effect/kit/aura_particles.h"
#include "interface/actor_holders.h"
#include "interface/actor_table.h"
#include "interface/effect_group.h"
#include "interface/effect_tables.h"
#include "interface/status_icons.h"
#include "puppet/puppet.h"

namespace ostrel::Interface {

namespace {

// Subtracting a step from infinity leaves infinity, so a pulse aura given this countdown does not
// fire again.
constexpr double aura_never = std::numeric_limits<double>::infinity();
const std::vector<std::int32_t> anger_images = {1019, 1020};

using E = aura_engine_t;
using S = aura_spawn_t;
// Indexed by kind; the empty row 0 also answers for any kind outside 1 to 12.
const aura_kind_t kinds[13] = {
    {},
    {E::pulse, 33, 0.1, S::smoke, 0.7f, 0},
    {E::pulse, 36, 0.1, S::watery, 1.2f, 0},
    {E::pulse, 37, 0.1, S::smoke_shifted, 0.7f, 0},
    {E::resident, 38, 0.0, S::none, 0.0f, 0},
    {E::pulse, 90, 0.075, S::red, 1.2f, 0},
    {E::pulse, 91, 0.3, S::pulse, 0.0f, 4},
    {E::pulse, 92, 0.3, S::pulse, 0.0f, 1},
    {E::mark, 0, 0.5, S::none, 0.0f, 0},
    {E::pulse, 93, 0.3, S::pulse, 0.0f, 3},
    {E::pulse, 94, 0.3, S::pulse, 0.0f, 2},
    {E::pulse, 95, 0.3, S::pulse, 0.0f, 6},
    {E::pulse, 96, 0.3, S::pulse, 0.0f, 7},
};

int opacity_byte(double opacity) {
  const double v = opacity * 255.0;
  if (!(v > 0.0)) return 0;
  return v >= 255.0 ? 255 : static_cast<int>(v);
}

// Role auras join the registry that the pre-roll reads.
void join_registry(const std::shared_ptr<aura_i>& aura) {
  auto& list = aura_registry();
  std::erase_if(list, [](const std::weak_ptr<aura_i>& w) { return w.expired(); });
  list.push_back(aura);
}

template <class T>
std::shared_ptr<T> join_advancers(actor_t& actor, std::shared_ptr<T> aura) {
  if (core::core_t* core = actor.scene().core) {
    core->advance_nodes().push(std::static_pointer_cast<advancer::node_t>(aura));
  }
  return aura;
}

}  // namespace

std::vector<std::weak_ptr<aura_i>>& aura_registry() {
  static std::vector<std::weak_ptr<aura_i>> list;
  static const bool registered = (on_restore([] { list.clear(); }), true);
  (void)registered;
  return list;
}

const aura_kind_t& aura_kind(std::int32_t kind) { return kinds[kind >= 1 && kind <= 12 ? kind : 0]; }

std::shared_ptr<aura_t> make_aura(actor_t& actor, std::int32_t kind, float scale) {
  const aura_kind_t& row = aura_kind(kind);
  switch (row.engine) {
    case aura_engine_t::pulse: {
      auto aura = join_advancers(actor, std::make_shared<pulse_aura_t>(actor, row, scale));
      if (aura->role_flag) join_registry(aura);
      return aura;
    }
    case aura_engine_t::resident: {
      auto aura = std::make_shared<resident_aura_t>(actor, row, scale);
      // An aura that got no effect has nothing to advance. It may still join the registry, where
      // its update() returns at once.
      if (aura->effect()) join_advancers(actor, aura);
      if (aura->role_flag) join_registry(aura);
      return aura;
    }
    case aura_engine_t::mark:
      return std::make_shared<mark_aura_t>(actor, scale);
    case aura_engine_t::none:
      break;
  }
  return nullptr;
}

float actor_t::aura_radius() const {
  // The fallback of 5 ignores the figure's scales. Otherwise a width of 2 with scale_x 1.5 and
  // scale_ratio 1 gives 15.
  if (!definition || std::isnan(definition->width) || !puppet) return 5.0f;
  return definition->width * 5.0f * (*puppet)->scale_x * scale_ratio;
}

aura_extent_t aura_extent(std::int32_t record, const actor_t& actor) {
  const singlyinf_t* row = record != 0 ? singlyinf_t::find(record) : nullptr;
  if (!row) return {actor.aura_radius(), 0.0f};
  // NaN in scale_ratio makes the row's scale an absolute size; otherwise a ratio of 0.5 on an
  // actor radius of 10 gives 5.
  const float size = std::isnan(row->scale_ratio) ? row->scale : row->scale_ratio * actor.aura_radius();
  return {size, row->aura_value};
}

void actor_t::set_aura(aura_request_t request, bool on) {
  const auto [kind, scale] = request;
  if (kind < 0 || kind >= aura_slots) {
    print_log("actor_t::set_aura: kind %d of unit %u is not 0 to 12; ignored", kind, unit_id);
    return;
  }
  // Kind 0 builds no aura, but switching it on still stores the scale in aura_param.
  if (on) aura_param = scale;
  std::shared_ptr<aura_t>& slot = auras[static_cast<std::size_t>(kind)];
  if (on && kind >= 1) {
    slot = make_aura(*this, kind, aura_param);
  } else {
    slot.reset();
  }
}

// ---- the shared state ----------------------------------------------------------------------

base_aura_t::base_aura_t(actor_t& a, aura_extent_t extent)
    : actor(a.weak_from_this()), size(extent.size), lift(extent.lift), role_flag(a.role_flag) {}

// Callers go by found: 0 means the actor is gone, -1 that it lives but has no figure or is at most
// a quarter opaque, and 1 that position and size can be used. Opacity is filled in even for a
// figure too faint to place, so a resident effect can fade along with it.
base_aura_t::location_t base_aura_t::locate() const {
  location_t at;
  std::shared_ptr<actor_t> a = actor.lock();
  if (!a) return at;
  at.found = -1;
  if (!a->puppet) return at;
  const puppet::implement_t& figure = **a->puppet;
  at.opacity = figure.alpha;
  if (at.opacity <= 0.25) return at;
  at.position = figure.base_position;
  at.size = figure.drawn_scale_x * size / 1.75f;
  graphic::pull_to_camera(at.position, at.size, figure.depth + lift);
  at.found = 1;
  return at;
}

// Only auras with a role flag can pause; the last entry in the actor's invert holder after prune()
// decides.
bool base_aura_t::is_paused() const {
  if (!role_flag) return false;
  std::shared_ptr<actor_t> a = actor.lock();
  if (!a) return false;
  std::shared_ptr<actor_t::invert_color_t> holder = a->invert_color.lock();
  if (!holder) return false;
  holder->prune();
  if (holder->items.empty()) return false;
  return std::get<1>(holder->items.back().second);
}

// ---- pulses -------------------------------------------------------------------------------------

pulse_aura_t::pulse_aura_t(actor_t& a, const aura_kind_t& row, float scale)
    : base_aura_t(a, aura_extent(row.record, a)), advancer::node_t(0), row_(row) {
  scale_ = scale;
}

// gcc 12 reports the located point as possibly dangling once the burst's
// scoped spawn flag is inlined here; nothing keeps its address.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void pulse_aura_t::update(double dt) {
  countdown -= dt;
  if (countdown > 0.0) return;
  const location_t at = locate();
  if (at.found == 0) {
    countdown = aura_never;
    return;
  }
  if (at.found > 0) emit(at.position, at.size * scale_);
  // The full period starts again and any excess is dropped: with a period of 0.3, a step of 0.5
  // gives one burst, not two. An actor that is alive but cannot be placed skips its burst and is
  // tried again a period later.
  countdown = row_.period;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

void pulse_aura_t::advance(inputter::state_t& state) {
  if (state.process_enabled && !is_paused()) update(state.dt);
}

void pulse_aura_t::emit(const D3DXVECTOR3& position, float radius) {
  ++bursts;
  battle_group_scope_t group(!role_flag);
  switch (row_.spawn) {
    case aura_spawn_t::smoke: SpawnAuraSmoke(position, radius, row_.particle_size); break;
    case aura_spawn_t::smoke_shifted:
      SpawnAuraSmoke(position + D3DXVECTOR3(0, 0, -1), radius, row_.particle_size);
      break;
    case aura_spawn_t::watery: SpawnAuraWatery(position, radius, row_.particle_size); break;
    case aura_spawn_t::red: SpawnAuraRed(position, radius, row_.particle_size); break;
    case aura_spawn_t::pulse: SpawnAuraPulse(position, radius, radius, row_.preset); break;
    case aura_spawn_t::none: break;
  }
}

// ---- the resident effect ---------------------------------------------------------------------

resident_aura_t::resident_aura_t(actor_t& a, const aura_kind_t& row, float scale)
    : base_aura_t(a, aura_extent(row.record, a)), advancer::node_t(0) {
  scale_ = scale;
  const singlyinf_t* record = singlyinf_t::find(row.record);
  if (!record) return;
  const location_t at = locate();
  // A result of -1 still goes on: the effect is created now, and update() moves it into place once
  // the figure can be located.
  if (at.found == 0) return;
  EffectRequest request;
  request.id = record->effect;
  request.position = at.position;
  request.scale = at.size * scale_;
  {
    battle_group_scope_t group(!role_flag);
    effect_ = CreateEffectById(request);
  }
  if (!effect_) return;
  registered_ = (effect_->m_flags & CEffect::kRegistered) != 0;
  // The table hands a finished effect back instead of deleting it.
  if (registered_) effect_->m_flags |= CEffect::kKeep;
  effect_->SetAlpha(opacity_byte(at.opacity));
}

resident_aura_t::~resident_aura_t() { drop_effect(); }

void resident_aura_t::drop_effect() {
  if (!effect_) return;
  // Unregistering comes first so that the effect table is not left pointing at a deleted effect.
  // Clearing effect_ afterwards makes later calls, the destructor's included, do nothing.
  UnregisterEffect(effect_);
  delete effect_;
  effect_ = nullptr;
}

void resident_aura_t::update(double dt) {
  if (!effect_) return;
  // A registered effect that has left the table is finished; kKeep left the object to this aura,
  // which deletes it here.
  if (registered_ && !IsEffectRegistered(effect_)) {
    drop_effect();
    return;
  }
  location_t at = locate();
  if (at.found == 0) {
    drop_effect();
    return;
  }
  effect_->SetAlpha(opacity_byte(at.opacity));
  if (at.found > 0) {
    effect_->SetPosition(&at.position);
    effect_->SetScale(at.size * scale_);
  }
  // An effect outside the table gets its clock and its Update() call from here, and a false result
  // ends it.
  if (!registered_) {
    effect_->m_time += dt;
    if (!effect_->Update(dt)) drop_effect();
  }
}

void resident_aura_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  // A paused aura with an unregistered effect still updates, with a zero step, so the effect keeps
  // following the figure while its own time stands still. For a registered effect update() does
  // not use the step.
  update(!registered_ && is_paused() ? 0.0 : state.dt);
}

// ---- the comic mark ----------------------------------------------------------------------------

mark_aura_t::mark_aura_t(actor_t& a, float scale) {
  scale_ = scale;
  mark_ = manpu_t::make(a.scene().core, a.shared_from_this(), anger_images, scale);
}

void mark_aura_t::set_scale(float scale) {
  if (scale == scale_) return;
  scale_ = scale;
  if (mark_) mark_->size = scale;
}

// ---- the pre-roll ------------------------------------------------------------------------------

void preroll_auras() {
  // Thirty passes of this step make one second.
  constexpr double step = 1.0 / 30.0;
  const std::uint32_t saved_mask = EffectUpdateMask;
  auto& registry = aura_registry();
  for (int pass = 0; pass < 30; ++pass) {
    // Re-read the size each time: an aura added during the pass waits for
    // the next one, and a dead one is erased in place.
    const std::size_t count = registry.size();
    for (std::size_t i = 0; i < count && i < registry.size();) {
      std::shared_ptr<aura_i> live = registry[i].lock();
      if (!live) {
        registry.erase(registry.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      // Calls update() directly, so neither process_enabled nor is_paused() holds the pre-roll
      // back.
      live->update(step);
      ++i;
    }
    // Every bit but bit 1 is set for the effect calls below; the saved mask returns after the last
    // pass.
    EffectUpdateMask = 0xFFFFFFFDu;
    UpdateEffectCamera();
    ApplyEffectLights();
    UpdateEffects(step);
    ClearEffectCameraChanged();
  }
  EffectUpdateMask = saved_mask;
}

}  // namespace ostrel::Interface
