// The actor's marker (whether the screen picks the unit out, which markers
// stay fixed) and its ignition (a unit that starts unlit fades in and out).
#include "interface/actor_marker.h"

#include <algorithm>

#include "base/installed.h"
#include "core/core.h"
#include "core/suicider.h"
#include "interface/battle_screen.h"

namespace ostrel::Interface {

namespace {

constexpr double ignite_speed = 2.0;

// The bit of the display word that switches a marker kind on without marking.
std::int32_t display_bit(std::int32_t kind) {
  switch (kind) {
    case 1: return 1 << 2;
    case 2: return 1 << 5;
    case 3: return 1 << 4;
    case 4: return 1 << 3;
    case 5:
    case 6: return 1 << 6;
    default: return kind >= 7 && kind <= 12 ? 1 << 1 : 0;
  }
}

void drop_expired_tail(std::vector<std::weak_ptr<void>>& list) {
  while (!list.empty() && list.back().expired()) list.pop_back();
}

// A fade of the ignition factor at two units a second; it removes itself at
// the end and lets the factor go.
class ignite_fade_t : public suicider::node_t, public suicider::has_on_suicide, public advancer::node_t {
 public:
  ignite_fade_t(std::shared_ptr<double> factor, double direction)
      : advancer::node_t(0), factor_(std::move(factor)), direction_(direction) {}
  void on_suicide(bool) override { factor_.reset(); }
  void advance(inputter::state_t& state) override {
    if (!state.process_enabled) return;
    if (factor_) {
      *factor_ += state.dt * ignite_speed * direction_;
      if (direction_ > 0 ? *factor_ < 1.0 : *factor_ > 0.0) return;
      *factor_ = direction_ > 0 ? 1.0 : 0.0;
    }
    suicide();
  }

 private:
  std::shared_ptr<double> factor_;
  double direction_;
};

}  // namespace

bool& marker_blind_switch() {
  static bool blind = false;
  static const bool registered = (on_restore([] { blind = false; }), true);
  (void)registered;
  return blind;
}

std::int32_t display_word(const implement_t* facade) {
  const auto* screen = dynamic_cast<const battle_screen_t*>(facade);
  return screen ? screen->detect_flags() : 0;
}

std::int32_t marker_display_bit(std::int32_t kind) { return display_bit(kind); }

void actor_t::refresh_marker() {
  if (footer_kind == 0) {
    marker_on = false;
    return;
  }
  if (footer_kind == 13 || final_kind) {
    marker_on = true;
    return;
  }
  if (marked && !marker_blind_switch()) {
    drop_expired_tail(marker_hiders);
    marker_on = marker_hiders.empty();
    if (marker_on) {
      if (footer_kind >= 1 && footer_kind <= 6 && !final_kind) {
        final_kind = true;
        if (facade_) facade_->markers().insert(unit_id);
      }
      return;
    }
  }
  const std::int32_t word = display_word(facade_);
  marker_on = word != 0 && (word & display_bit(footer_kind)) != 0;
}

void actor_t::reset_marker() {
  marker_on = false;
  if (footer_kind == 13) {
    final_kind = true;
    return;
  }
  if (!final_kind) return;
  final_kind = false;
  if (facade_) facade_->markers().erase(unit_id);
}

void actor_t::hide_marker(const std::weak_ptr<void>& owner) {
  if (owner.expired()) return;
  drop_expired_tail(marker_hiders);
  marker_hiders.push_back(owner);
  refresh_marker();
}

void actor_t::ignite(bool on, bool instant) {
  if (instant) reset_marker();
  core::core_t* core = scene_.core;
  if (on) {
    if (!ignite_factor) return;
    if (instant) {
      ignite_factor.reset();
      return;
    }
    // A fade-out still running would pull the same factor down as fast as
    // the fade-in lifts it, and neither would ever end.
    if (std::shared_ptr<void> running = fade.lock()) static_cast<ignite_fade_t*>(running.get())->suicide();
    auto node = std::make_shared<ignite_fade_t>(std::move(ignite_factor), 1.0);
    if (core) core->add_advancer(node);
    fade = node;
    return;
  }
  if (!flag_a) return;
  if (instant) {
    ignite_factor = add_alpha_factor(0.0);
  } else {
    std::shared_ptr<double> factor = ignite_factor ? ignite_factor : add_alpha_factor(1.0);
    if (std::shared_ptr<void> running = fade.lock()) static_cast<ignite_fade_t*>(running.get())->suicide();
    ignite_factor = factor;
    auto node = std::make_shared<ignite_fade_t>(factor, -1.0);
    if (core) core->add_advancer(node);
    fade = node;
  }
  if (ignite_factor) hide_marker(ignite_factor);
}

void actor_t::set_cell(cell_t to) {
  if (cell == to) return;
  cell = to;
  const auto* screen = dynamic_cast<const battle_screen_t*>(facade_);
  cell_index = screen ? screen->cell_index(to) : -1;
}

actor_t::shown_position_t actor_t::shown_position() {
  while (!position_publishers.empty()) {
    if (std::shared_ptr<D3DXVECTOR3> live = position_publishers.back().lock()) return {live.get(), live};
    position_publishers.pop_back();
  }
  return {&position, nullptr};
}

}  // namespace ostrel::Interface
