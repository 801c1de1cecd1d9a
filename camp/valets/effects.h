// The camp's own short-lived 3D effects layer and the power-up effect that
// starts it: after a valet has been changed the screen flashes and two rising
// auras climb in the lower right corner. The camp has no battle screen, so
// the layer steps and draws the effect system itself (through the scene
// cores' effect services) while it lives, and leaves once its time is over
// and no effect is left. Inside a dungeon only the flash and the three
// chimes play.
#pragma once

#include <functional>
#include <memory>

#include "core/nodes.h"
#include "core/suicider.h"

namespace ostrel::camp {

class system_t;

class effects_t : public advancer::node_t, public draw::node_t, public suicider::node_t {
 public:
  static constexpr draw::priority_id kDrawPriority = 0x7fff8013;

  // Joins the scene's advancer and draw containers and its registry.
  effects_t(const std::shared_ptr<effects_t>& self, system_t& scene);

  // Counts its time down in running steps; past it, one more second while
  // any effect lives, else it leaves. While it lives it steps the effects.
  void advance(inputter::state_t& state) override;
  // The effect layers in the effects camera: the opaque one, then the
  // subtractive, alpha-blended and additive ones.
  void draw(draw::state_t& state) override;

  // Seconds the layer lives at least.
  double remaining = 0.0;
};

// The one layer (made now when there is none, or it left), living at least
// `seconds` from now.
std::shared_ptr<effects_t> keep_effects_layer(system_t& scene, double seconds);
// The layer now, or null.
std::shared_ptr<effects_t> current_effects_layer();

// Runs the function with the effects camera set on the device (a fixed view
// of the field camera's point from above, computed once per run), then puts
// the viewport and the transforms back. An empty function does nothing.
void run_in_effects_camera(const std::function<void()>& function);

// The flash, then inside a dungeon the three chimes; in the camp the layer
// for 10 s and two rising auras in the lower right corner.
void play_buildup_effect(system_t& scene);

}  // namespace ostrel::camp
