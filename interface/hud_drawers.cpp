/*
 * Places drawers by one translation and glides the movable ones. move_to records the target and
 * starts or redirects a glide; each enabled step then runs glide_step, which ends the glide, and
 * on request the drawer, within one pixel of the target. During a glide position_ already holds
 * the target, while glide_ holds the place reached.
 */
#include "interface/hud_drawers.h"

#include <algorithm>
#include <cmath>

#include "core/graphic.h"

namespace ostrel::Interface {

void widgets_drawer_t::translate(float x, float y) { transform = graphic::make_translation(x, y); }

movable_widgets_drawer_t::movable_widgets_drawer_t(D3DXVECTOR2 position)
    : widgets_drawer_t(drawer_priority), advancer::node_t(0), position_(position) {
  translate(position.x, position.y);
}

void movable_widgets_drawer_t::move_to(D3DXVECTOR2 target, bool immediate, bool remove_on_arrival) {
  if (immediate) {
    position_ = target;
    translate(target.x, target.y);
    if (remove_on_arrival)
      glide_ = std::make_unique<glide_t>(glide_t{target.x, target.y, target.x, target.y, true});
    else
      glide_.reset();
    return;
  }
  if (target == position_ && !remove_on_arrival) return;
  if (glide_) {
    glide_->to_x = target.x;
    glide_->to_y = target.y;
    glide_->remove_on_arrival = remove_on_arrival;
  } else {
    // With no glide running, position_ is also where the drawer stands, so it is the right
    // starting point.
    glide_ = std::make_unique<glide_t>(glide_t{position_.x, position_.y, target.x, target.y, remove_on_arrival});
  }
  position_ = target;
}

void movable_widgets_drawer_t::advance(inputter::state_t& state) {
  if (state.process_enabled) glide_step(state.dt);
}

void movable_widgets_drawer_t::glide_step(double dt) {
  if (!glide_) return;
  const double dx = glide_->to_x - glide_->x;
  const double dy = glide_->to_y - glide_->y;
  if (std::sqrt(dx * dx + dy * dy) <= 1.0) {
    translate(static_cast<float>(glide_->to_x), static_cast<float>(glide_->to_y));
    const bool remove = glide_->remove_on_arrival;
    glide_.reset();
    if (remove && registered()) suicide();
    return;
  }
  const double before_x = std::trunc(glide_->x);
  const double before_y = std::trunc(glide_->y);
  auto move = [dt](double& at, double d) {
    // The axes move apart, each slowing as it nears: 100 pixels away with dt 0.02 the step is 10 *
    // 0.02 * 50 = 10 pixels. The cap at the remaining distance prevents overshooting.
    const double step = std::sqrt(std::fabs(d)) * dt * 50.0;
    const double by = std::min(std::fabs(d), step);
    at += d < 0.0 ? -by : by;
  };
  move(glide_->x, dx);
  move(glide_->y, dy);
  // The transform changes only with the whole-pixel position.
  if (std::trunc(glide_->x) != before_x || std::trunc(glide_->y) != before_y)
    translate(static_cast<float>(glide_->x), static_cast<float>(glide_->y));
}

}  // namespace ostrel::Interface
