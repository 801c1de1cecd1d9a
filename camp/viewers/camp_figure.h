// The animated figure of the unit a camp description is about, standing in
// the lower right corner. Whoever describes a unit asks for its race's
// figure and keeps the token: the figure lives while a token lives, one
// figure per race is shared, and it is loaded only after a short delay so
// that a cursor running over a list loads nothing on the way.
#pragma once

#include <cstdint>
#include <memory>

#include "core/nodes.h"

namespace ostrel::camp {

class system_t;

// The figure's place and look: the corner point of the 1280 x 720 layout,
// the share of the actor row's scale, and its draw order (over the balloon).
inline constexpr float kFigureX = 1184.0f;
inline constexpr float kFigureY = 684.0f;
inline constexpr float kFigureScale = 0.4f;
inline constexpr std::int32_t kFigureDrawPriority = 0x7fff8010;

// The delay before a figure loads: one key-repeat interval and 0.1 s.
double figure_delay();

// The token of the race's figure: null for race 0; the live figure of the
// same race when there is one (a figure still waiting starts its delay
// again).
std::shared_ptr<void> show_figure(system_t& scene, std::int32_t race);

namespace detail {
// The holder behind a figure token.
class figure_holder_t : public advancer::node_t {
 public:
  figure_holder_t(system_t& scene, std::int32_t race);
  // Counts the delay down in running steps; then loads the figure once and
  // leaves the scene's advancer container.
  void advance(inputter::state_t& state) override;

  std::shared_ptr<void> puppet;
  system_t* system;
  std::int32_t race;
  double delay;
};
}  // namespace detail

}  // namespace ostrel::camp
