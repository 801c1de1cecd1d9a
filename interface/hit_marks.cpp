/*
 * Places and plays the effects that hits leave on units: marks near the targets, a full-screen
 * white flash, an item flying along an arc and a burst of smoke. hit_command() looks up a
 * singlyinf_t row, works out the marks at once through place_hit_marks() and leaves the playing to
 * the command's callback. play_marks() then chooses between the flash and the effect player by the
 * row's effect number. The scatter of the marks draws from one shared random engine, so the order
 * of the draws decides what a given seed produces.
 */
#include "interface/hit_marks.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/installed.h"
#include "core/core.h"
#include "core/sound/sound.h"
#include "core/util/helpers.h"
#include "data/random_draws.h"
#include "data/xorshift.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/effect_fade.h"
#include "effect/effect_request.h"
#include "effect/skills/white_smoke.h"
#include "interface/actor_table.h"
#include "interface/battle_screen.h"
#include "interface/describe.h"
#include "interface/effect_group.h"
#include "interface/effect_tables.h"
#include "puppet/puppet.h"
#include "ui/widget/solid_box.h"

namespace ostrel {

// This is (0, 0, d) turned by pitch and then by yaw, written out. Yaw 0 points along +z, and a
// positive pitch with positive d points down.
D3DXVECTOR3 rotation_offset(float yaw, float pitch, float d) {
  return {d * std::cos(pitch) * std::sin(yaw), -d * std::sin(pitch), d * std::cos(pitch) * std::cos(yaw)};
}

}  // namespace ostrel

namespace ostrel::Interface {

namespace {

constexpr float default_width = 2.5f;
constexpr float default_height = 7.5f;
constexpr float jitter_turn = 1.6580628f;

// ---- the white flash ----

class white_t : public suicider::node_t, public advancer::node_t {
 public:
  // The box starts clear. It fades in, holds, fades out and then ends itself: 0.1 + 0.3 + 0.8 =
  // 1.2 in all when strong, else 0.1 + 0.1 + 0.3 = 0.5.
  white_t(core::core_t& core, bool strong) : advancer::node_t(0), strong_(strong) {
    box_ = std::make_shared<widget::solid_box_t>(widget::rect_t{0.0f, 0.0f, 1280.0f, 720.0f}, 0xFFFFFFFFu, 0.0);
    box_->set_order(0x7FFFFFFC, 1.0f);
    core.draw_nodes().push(std::static_pointer_cast<draw::node_t>(box_));
  }
  void advance(inputter::state_t& state) override {
    if (!state.process_enabled) return;
    elapsed_ += state.dt;
    switch (state_) {
      case 0:
        state_ = 1;
        // The first step only starts the clock. Its dt is thrown away, so a long first frame
        // cannot skip part of the fade.
        elapsed_ = 0.0;
        duration_ = 0.1;
        return;
      case 1:
        set_alpha(elapsed_ / duration_);
        if (elapsed_ < duration_) return;
        // Time beyond the end of a phase is dropped, not carried over, so coarse steps make the
        // flash a little longer.
        elapsed_ = 0.0;
        duration_ = strong_ ? 0.3 : 0.1;
        state_ = 2;
        return;
      case 2:
        if (elapsed_ < duration_) return;
        elapsed_ = 0.0;
        duration_ = strong_ ? 0.8 : 0.3;
        state_ = 3;
        // The elapsed time was just reset, so falling through sets the alpha to 1 and the fade-out
        // starts from full white.
        [[fallthrough]];
      case 3:
        set_alpha(1.0 - elapsed_ / duration_);
        if (elapsed_ < duration_) return;
        state_ = 4;
        elapsed_ = 0.0;
        [[fallthrough]];
      default:
        suicide();
    }
  }
  double alpha() const { return alpha_; }

 private:
  void set_alpha(double a) {
    alpha_ = std::clamp(a, 0.0, 1.0);
    box_->set_alpha(alpha_);
  }
  bool strong_;
  int state_ = 0;
  double elapsed_ = 0.0;
  double duration_ = 0.0;
  double alpha_ = 0.0;
  std::shared_ptr<widget::solid_box_t> box_;
};

std::weak_ptr<white_t>& newest_flash() {
  static std::weak_ptr<white_t> newest;
  return newest;
}

// ---- the scatter engine ----

std::unique_ptr<Xorshift::xorshift_t<32>>& jitter_slot() {
  static std::unique_ptr<Xorshift::xorshift_t<32>> slot;
  static const bool registered = (on_restore([] { slot.reset(); }), true);
  (void)registered;
  return slot;
}

Xorshift::xorshift_t<32>& jitter_engine() {
  auto& slot = jitter_slot();
  if (!slot) {
    std::uint32_t words[4] = {};
    data::fresh_uid(words);
    slot = std::make_unique<Xorshift::xorshift_t<32>>();
    // An xorshift whose state is all zero stays at zero, so a zero word is replaced by 1.
    slot->x = words[0] != 0 ? words[0] : 1u;
  }
  return *slot;
}

void play_marks(core::core_t* core, std::int32_t effect, const std::vector<placed_effect_t>& marks, bool scaled) {
  for (const placed_effect_t& m : marks) {
    // The flash ignores the mark's position, and one is started for each mark. A flying item is
    // not played here.
    if (effect == effectinf_t::bomb_flash) {
      if (core) playBombRemove(*core, false);
    } else if (effect != effectinf_t::flying_item) {
      const D3DXVECTOR3 at(m.x, m.y, m.z);
      battle_group_scope_t group;
      // A mark keeps nothing: an object the number hands back unregistered
      // would never run nor be freed.
      EffectRequest request;
      request.id = effect;
      request.position = at;
      // A mark that throws or strikes aims at the figure it lands on.
      request.target = at;
      // When unscaled, the request keeps its own default and m.w is not used.
      if (scaled) request.scale = m.w;
      PlayEffectDropped(request);
    }
  }
}

}  // namespace

void playBombRemove(core::core_t& core, bool strong) {
  auto white = std::make_shared<white_t>(core, strong);
  core.add_advancer(white);
  // Only the newest flash is remembered. An earlier one that is still running plays on, but
  // bomb_flash_alpha() no longer reports it.
  newest_flash() = white;
}

double bomb_flash_alpha() {
  std::shared_ptr<white_t> live = newest_flash().lock();
  // -1 means that no flash lives; a live one reports 0 to 1.
  return live ? live->alpha() : -1.0;
}

// ---- the flying item ----

fly_appearance_t::curve_t fly_appearance_t::curve_t::through(float y0, float y1, float y2) {
  // y = a t^2 + b t + c with c = y0; at 0.5 and 1 the other two.
  curve_t c;
  // For 0, 3, 2 this gives c = 0, a = 2 * (2 - 6 + 0) = -8 and b = 2 - 0 + 8 = 10. The curve is
  // then 3 at 0.5 and 2 at 1.
  c.c = y0;
  c.a = 2.0f * (y2 - 2.0f * y1 + y0);
  c.b = y2 - y0 - c.a;
  return c;
}

fly_appearance_t::fly_appearance_t(core::core_t& core, const EffectRequest& request, const char* motion)
    : advancer::node_t(0),
      start(request.position),
      end(request.target),
      angle(request.direction.x),
      duration(std::max<double>(request.param1.f, std::numeric_limits<float>::min())) {
  // std::max lets a NaN first argument through, as the comparison is false, so it is caught here.
  // The duration has to stay above zero for the division in advance().
  if (std::isnan(request.param1.f)) duration = std::numeric_limits<float>::min();
  const float mid = start.y == end.y ? start.y : start.y + (end.y - start.y) * 0.5f;
  // param2 lifts the middle above the straight line: from height 0 to 4 with param2 = 3, the curve
  // passes 5 half way.
  height_curve = curve_t::through(start.y, mid + request.param2.f, end.y);
  stretch_curve = curve_t::through(1.0f, 1.25f, 1.0f);
  core::has_3d_t* holder = core.holder_3d();
  puppet = puppet::puppet_t::make(&core, holder && holder->impl ? holder->impl.get() : nullptr, 'S', request.scale,
                                  basic_string_t("BATTLE\\ITEM"), true);
  shown = start;
  stretch = stretch_curve(0.0f);
  // Without a puppet the flight still runs for its full time and ends itself, with nothing to
  // move.
  if (puppet) {
    motion_handle = (*puppet)->request_motion(basic_string_t(motion), {}, 0, false);
    (*puppet)->base_position = start;
    (*puppet)->scale_x = (*puppet)->scale_y = stretch;
  }
}

std::shared_ptr<fly_appearance_t> fly_appearance_t::create(core::core_t& core, const EffectRequest& request,
                                                           const char* motion) {
  auto made = std::make_shared<fly_appearance_t>(core, request, motion);
  core.add_advancer(made);
  return made;
}

void fly_appearance_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  elapsed += state.dt;
  if (duration > elapsed) {
    const float t = static_cast<float>(elapsed / duration);
    shown = start + (end - start) * t;
    // x and z run straight from start to end; only the height is replaced by the curve.
    shown.y = height_curve(t);
    stretch = stretch_curve(t);
  } else {
    // A step past the end lands exactly on the target instead of following the curve beyond it.
    shown = end;
    stretch = stretch_curve(1.0f);
  }
  if (puppet) {
    (*puppet)->base_position = shown;
    (*puppet)->scale_x = (*puppet)->scale_y = stretch;
  }
  if (!(duration > elapsed)) {
    puppet.reset();
    motion_handle.reset();
    suicide();
  }
}

// ---- the erase burst ----

void erase_burst(const D3DXVECTOR3& p, std::int32_t size) {
  // With size 2 each ring has four puffs, shifted by -2 to 2 in x and y around heights 2 and 4
  // above p, each with the size argument 20. The min and max keep the range in order for a
  // negative size, and for size 0 no random number is drawn.
  const float n = static_cast<float>(size);
  const float lo = std::min(-n, n);
  const float hi = std::max(-n, n);
  auto u = [lo, hi] { return lo == hi ? lo : random_real(lo, hi); };
  {
    battle_group_scope_t group;
    for (int ring = 1; ring <= 2; ++ring) {
      const float z = ring == 1 ? -3.3f : -6.65f;
      for (int i = 0; i < 4; ++i) {
        // The two draws are separate statements because the order of evaluation within one
        // argument list is not fixed, and a swap would change the result of a seeded run.
        const float dy = u();
        const float dx = u();
        SpawnWhiteSmoke(D3DXVECTOR3(p.x + dx, p.y + ring * n + dy, p.z + z), 10.0f * n);
      }
    }
  }
  sound::play_se("sc113", 1.0f);
}

// ---- hit marks ----

void seed_hit_jitter(std::uint32_t seed) {
  // The engine is replaced whole, so the same seed gives the same sequence whatever was drawn
  // before.
  jitter_slot() = std::make_unique<Xorshift::xorshift_t<32>>();
  jitter_slot()->x = seed;
}

float hit_jitter(float lo, float hi) {
  Xorshift::xorshift_t<32>& engine = jitter_engine();
  const float u = static_cast<float>(engine()) / 2147483648.0f;
  return lo + (hi - lo) * u;
}

// Returns one mark for each target, in the same order. In the row, NaN means that a value is not
// given: height_ratio goes before height, and only when both are missing is the mark scattered at
// random.
std::vector<placed_effect_t> place_hit_marks(const singlyinf_t& row, const rect_t& source,
                                             std::span<const hit_target_t> targets,
                                             const implement_t::size_function_t& size, const area_world_t& world) {
  std::vector<placed_effect_t> out;
  out.reserve(targets.size());
  const D3DXVECTOR3 from = world(source);
  for (const hit_target_t& target : targets) {
    extent_t e{default_width, default_height};
    if (size && size(e, target.unit)) {
      if (std::isnan(e.width)) e.width = default_width;
      if (std::isnan(e.height)) e.height = default_height;
    } else {
      // A failing size function may already have written to `e`, so the defaults are set again.
      e = {default_width, default_height};
    }
    D3DXVECTOR3 at = world(target.area);
    if (!std::isnan(row.height_ratio)) {
      // With a height of 7.5 and a ratio of 0.5 the mark sits 3.75 above the target's point.
      at.y += e.height * row.height_ratio;
    } else if (!std::isnan(row.height)) {
      at.y += row.height;
    } else {
      float direction = 3.14159265f;
      if (!(source == target.area) && (from.x != at.x || from.z != at.z)) {
        // Adding half a turn points from the target back to the source, so the mark lands on the
        // side facing it. With the source at x = 0 and the target at x = 10, the mark is at x =
        // 8.25 before the random turn. Where both points coincide there is no direction, and the
        // default points along -z.
        direction = std::atan2(at.x - from.x, at.z - from.z) + 3.14159265f;
      }
      // A scattered target takes two draws, this one first, and a target with a given height takes
      // none. Changing that shifts all later marks of a seeded run.
      const float r1 = hit_jitter(-jitter_turn, jitter_turn);
      const D3DXVECTOR3 offset = rotation_offset(direction + r1, 0.0f, 1.75f);
      at.x += offset.x;
      at.z += offset.z;
      const float r2 = hit_jitter(0.1f, 0.6f);
      at.y += offset.y + 10.0f * r2;
    }
    float w = 1.0f;
    if (!std::isnan(row.scale_ratio)) {
      w = e.width * row.scale_ratio;
    } else if (!std::isnan(row.scale)) {
      w = row.scale;
    }
    out.push_back({at.x, at.y, at.z, w});
  }
  return out;
}

handle_t battle_screen_t::hit_command(std::string line, std::int32_t singly_id, rect_t source,
                                      std::span<const hit_target_t> targets, const size_function_t& size) {
  const singlyinf_t* row = singlyinf_t::find(singly_id);
  // The caller still gets a command to work with, only with an empty action.
  if (targets.empty() || !row || !rect_to_world_) return make_command(std::move(line), {});
  auto world = [this](const rect_t& area) { return rect_to_world_(area, 0.0f); };
  // Worked out now and not in the callback: the span and the size function belong to the caller
  // and may be gone by then. The areas, sizes and random draws are therefore those of the moment
  // of the call.
  std::vector<placed_effect_t> marks = place_hit_marks(*row, source, targets, size, world);
  // The same two fields decide w in place_hit_marks(). If neither is given, w is just a filler and
  // must not override the request's own scale.
  const bool scaled = !std::isnan(row->scale_ratio) || !std::isnan(row->scale);
  const std::uint8_t sound = row->sound;
  const std::int32_t effect = row->effect;
  core::core_t* core = core_;
  return make_command(std::move(line), [marks = std::move(marks), scaled, sound, effect, core] {
    if (!(sound & (singlyinf_t::silent | singlyinf_t::half_volume))) {
      play_marks(core, effect, marks, scaled);
      return;
    }
    // Silent wins over half volume.
    sound::volume_scope_t scope((sound & singlyinf_t::silent) ? 0.0f : 0.5f);
    play_marks(core, effect, marks, scaled);
    // Runs while the volume scope is still alive, so sounds started in this update fall under the
    // same volume.
    first_effect_update();
  });
}

handle_t battle_screen_t::hit_effect(std::int32_t singly_id, rect_t source, std::span<const hit_target_t> targets,
                                     size_function_t size) {
  std::string line =
      describe("hit_effect", singly_id, source, std::vector<hit_target_t>(targets.begin(), targets.end()), size);
  return hit_command(std::move(line), singly_id, source, targets, size);
}

implement_t::size_function_t battle_screen_t::figure_size() {
  // The returned function holds `this`, so it must not be used after the screen is gone.
  return [this](extent_t& e, std::uint32_t unit) { return actor_size(e, unit); };
}

bool battle_screen_t::actor_size(extent_t& e, std::uint32_t unit) {
  const action_informer_t* view = informer(unit);
  // On false, place_hit_marks() falls back to its default size.
  if (!view) return false;
  const actorinf_t* def = view->definition_row();
  const D3DXVECTOR2* k = view->drawn_scale();
  const float scale = def ? def->scale : 1.0f;
  const float w = def && !std::isnan(def->width) ? def->width : 1.0f;
  const float h = def && !std::isnan(def->height) ? def->height : 1.0f;
  // Definition scale 2, drawn scale 1.5 and width 3 give 9. A missing definition, or a NaN width,
  // counts as 1.
  e.width = scale * k->x * w;
  e.height = scale * k->y * h;
  return true;
}

handle_t battle_screen_t::flash(std::int32_t singly_id, rect_t source, std::uint32_t serial, rect_t area) {
  // A local target is enough, because hit_command() reads the span only before it returns.
  const hit_target_t target{serial, area};
  return hit_command(describe("flash", singly_id, source, serial, area), singly_id, source, std::span(&target, 1),
                     figure_size());
}

handle_t battle_screen_t::make_flash_unit_callback(std::int32_t singly_id, std::uint32_t serial) {
  return make_command(describe("make_flash_unit_callback", singly_id, serial), [this, singly_id, serial] {
    // The row and the unit's position are looked up when the callback runs, so the mark appears
    // where the unit is by then. Unlike in flash(), nothing is scattered and no random number is
    // drawn.
    const singlyinf_t* row = singlyinf_t::find(singly_id);
    if (!row) return;
    D3DXVECTOR3 at = actor_position(serial);
    at.y += row->height;
    if (row->effect == effectinf_t::bomb_flash) {
      playBombRemove(*core_, false);
    } else if (row->effect != effectinf_t::flying_item) {
      battle_group_scope_t group;
      EffectRequest request;
      request.id = row->effect;
      request.position = at;
      request.scale = row->scale;
      PlayEffectDropped(request);
    }
  }, {}, serial);
}

handle_t battle_screen_t::erase(std::uint32_t serial, std::int32_t size) {
  // The size is captured by value, while the position is read from the actor when the action runs.
  return actor_command(describe("erase", serial, size), serial,
                       [size](actor_t& a) { erase_burst(a.base_position, size); });
}

}  // namespace ostrel::Interface
