// The bases of the heads-up display's drawers: a drawer is a draw node whose
// children are its widgets (held weakly; the panel that changes a widget
// keeps it), placed by one translation. A movable drawer glides to new
// places over the following steps and can remove itself on arrival; the
// panels fade through their loss value when the HUD is hidden.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "core/core.h"
#include "core/draw_nodes.h"
#include "core/nodes.h"
#include "core/suicider.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::Interface {

// A drawer whose widgets fade with the HUD: `loss` is 1 when fully shown and
// 0 when hidden; update_loss reapplies it to the widgets.
class has_update_loss_t {
 public:
  virtual ~has_update_loss_t() = default;
  virtual void update_loss() = 0;
  double loss = 1.0;
};

class widgets_drawer_t : public draw::has_children_t {
 public:
  explicit widgets_drawer_t(std::int32_t priority) : draw::has_children_t(priority, 0.0f) {}
  // A fixed place on the screen.
  void translate(float x, float y);
};

class movable_widgets_drawer_t : public widgets_drawer_t, public advancer::node_t, public suicider::node_t {
 public:
  struct glide_t {
    double x, y;        // where the drawer is now
    double to_x, to_y;  // where it goes
    bool remove_on_arrival;
  };
  static constexpr std::int32_t drawer_priority = 0x7FFF800C;

  explicit movable_widgets_drawer_t(D3DXVECTOR2 position);

  // Immediate: jumps (and, with removal, leaves on the next step). Else it
  // glides there from wherever it is now; the position is always the latest
  // target.
  void move_to(D3DXVECTOR2 target, bool immediate, bool remove_on_arrival);
  // The glide step; drawers with more to do per step override and call it.
  void advance(inputter::state_t& state) override;

  const D3DXVECTOR2& position() const { return position_; }
  const glide_t* glide() const { return glide_.get(); }
  // Still in its core's self-removal registry.
  bool registered() const { return owner() != nullptr; }

 protected:
  void glide_step(double dt);

 private:
  std::unique_ptr<glide_t> glide_;
  D3DXVECTOR2 position_;
};

// Makes a drawer and joins it to the core: its draw container, and the
// advancers and the self-removal registry when it has those parts (the
// registry then holds it; otherwise the caller keeps it).
template <class T, class... A>
std::shared_ptr<T> make_drawer(core::core_t& core, A&&... args) {
  auto drawer = std::make_shared<T>(std::forward<A>(args)...);
  core.draw_nodes().push(std::static_pointer_cast<draw::node_t>(drawer));
  if constexpr (std::is_base_of_v<advancer::node_t, T>)
    core.advance_nodes().push(std::static_pointer_cast<advancer::node_t>(drawer));
  if constexpr (std::is_base_of_v<suicider::node_t, T>) drawer->suicider::node_t::attach(core.registry(), drawer);
  return drawer;
}

}  // namespace ostrel::Interface
