/*
 * Raises short-lived marks over a world point and takes them away when their time is up. Creating
 * a mark puts its drawable among the core's draw nodes, and the mark itself among the advance
 * nodes and in the self-removal registry. Each advance adds the frame's dt to the elapsed time,
 * and the pure functions frame_at and exclamation_at turn that time into offset, scale and
 * opacity. Pop-ups apply the result through shape_t, so pictures and sprites share one path. An
 * update at time 0 poses a mark before its first advance.
 */
#include "interface/pop_any.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "base/float_cast.h"
#include "core/core.h"
#include "core/sound/sound.h"
#include "interface/actor_table.h"
#include "interface/screen_point.h"
#include "scenario/sprites/ISprite.h"
#include "ui/screen_metrics.h"
#include "ui/widget/image_box.h"

namespace ostrel::Interface::POP_ANY {

namespace {

constexpr std::int32_t pop_priority = 0x7FFF8005;
// Playing and looping from the start.
constexpr DWORD stand_flags = ISprite::kPlaying | ISprite::kLoop;

// t over a span, 1 when the span is empty, within 0..1.
double share(double t, double span) { return span == 0.0 ? 1.0 : std::clamp(t / span, 0.0, 1.0); }

}  // namespace

frame_t frame_at(const param_t& p, double t) {
  frame_t f{};
  // The fifth root makes the rise fast at first and slow at the end. With image_param at t = 0.7
  // the share is 0.5, its root about 0.87, and the offset about -75 - 65.3 = -140.3; it settles at
  // -150.
  f.offset = p.base_offset + static_cast<float>(std::pow(share(t, p.rise_time), 0.2)) * p.rise_height;
  f.grows = p.scale_start != p.scale_end;
  if (f.grows) {
    // n is not limited to 1 here; the clamp on s below stops the growth once scale_time has
    // passed.
    const double n = p.scale_time == 0.0 ? 1.0 : t / p.scale_time;
    const float s = static_cast<float>(p.scale_start + n * (static_cast<double>(p.scale_end) - p.scale_start));
    // minmax sorts the two scales, so the clamp also works for a record that shrinks. It returns
    // references, which stay valid because they point into p.
    const auto [low, high] = std::minmax(p.scale_start, p.scale_end);
    // The root is taken of the scale itself, not of the progress: a scale_start of 0.25 gives
    // about 0.76 at t = 0, rising to 1.
    f.scale = static_cast<float>(std::pow(std::clamp(s, low, high), 0.2f));
  } else {
    f.scale = p.scale_start;
  }
  // A fade_in_end of 0 skips this branch for any t from 0 up, which avoids a division by zero and
  // shows the mark opaque at once, as with short_item_param.
  if (t < p.fade_in_end) {
    f.alpha = std::pow(t / p.fade_in_end, 0.2);
  } else if (t < p.hold_end) {
    f.alpha = 1.0;
  } else {
    // Equal hold_end and life would divide by zero, so that case is simply clear. With
    // image_param, t = 2.335 gives 1 - 0.165 / 0.33 = 0.5.
    f.alpha = p.life == p.hold_end ? 0.0 : 1.0 - (t - p.hold_end) / (p.life - p.hold_end);
  }
  return f;
}

// ---- shapes ---------------------------------------------------------------------------------

image_shape_t::image_shape_t(core::core_t& core, std::int32_t image_id)
    : picture_(std::make_shared<widget::image_box_t>(image_id, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f)) {
  picture_->set_order(pop_priority, 1.0f);
  picture_->set_round(false);
  core.draw_nodes().push(std::static_pointer_cast<draw::node_t>(picture_));
}

image_shape_t::~image_shape_t() = default;

void image_shape_t::set_position(float x, float y) { picture_->set_position(x, y); }
void image_shape_t::set_scale(float s) { picture_->set_scale(s, s); }
void image_shape_t::set_alpha(double a) { picture_->set_alpha(a); }

// Defined here because the header only forward-declares ISprite; delete needs the complete type to
// run its destructor.
void sprite_shape_t::sprite_deleter_t::operator()(ISprite* sprite) const { delete sprite; }

sprite_shape_t::sprite_shape_t(ISprite* sprite, float base_scale)
    : draw::node_t(pop_priority, 1.0f), sprite_(sprite), base_scale_(base_scale) {}

sprite_shape_t::~sprite_shape_t() = default;

void sprite_shape_t::set_position(float x, float y) {
  if (!sprite_) return;
  const ui::screen_metrics_t& metrics = ui::ScreenMetrics();
  const float scale = ui_scale();
  // Layout coordinates are scaled first and then shifted by the screen rectangle's corner, which
  // is already in screen units.
  sprite_->x = static_cast<float>(metrics.screen_rect.left) + scale * x;
  sprite_->y = static_cast<float>(metrics.screen_rect.top) + scale * y;
  sprite_->z = 0.0f;
}

void sprite_shape_t::set_scale(float s) {
  if (!sprite_) return;
  sprite_->scaleX = s * base_scale_;
  sprite_->scaleY = s * base_scale_;
}

void sprite_shape_t::set_alpha(double a) {
  if (!sprite_) return;
  // Rounds to the nearest byte, so 0.5 becomes 128. The saturation comes before the clamp so that
  // a huge value cannot overflow the integer conversion.
  const auto byte = static_cast<std::uint32_t>(std::clamp(saturate_to_int32(std::trunc(a * 255.0 + 0.5)), 0, 255));
  sprite_->color = (sprite_->color & 0x00FFFFFFu) | (byte << 24);
}

void sprite_shape_t::draw(draw::state_t&) {
  if (!sprite_ || (sprite_->color >> 24) == 0) return;
  // The flag is set only around Draw and cleared again, so it does not stay on between frames.
  sprite_->flags |= ISprite::kAutoDraw;
  sprite_->Draw(true);
  sprite_->flags &= ~ISprite::kAutoDraw;
}

std::shared_ptr<sprite_shape_t> make_sprite_shape(core::core_t& core, const actorinf_t& record) {
  char name[32];
  std::snprintf(name, sizeof name, "unit\\ch%03d", record.number);
  ISprite* sprite = ISprite::Create(name, 3);
  if (sprite) {
    // Tries the names in order and stops at the first that SetAnimation accepts.
    for (const char* animation : {"STAND_1", "RUN_1", "BASIC_1"}) {
      if (sprite->SetAnimation(animation, 0.0, stand_flags)) break;
    }
  }
  // ui_scale() is read once here for the size, while set_position reads it anew on each call. A
  // null sprite still gets a shape.
  auto shape = std::make_shared<sprite_shape_t>(sprite, ui_scale() * record.scale * 0.5f);
  core.draw_nodes().push(std::static_pointer_cast<draw::node_t>(shape));
  return shape;
}

// ---- the pop-up -----------------------------------------------------------------------------

pop_any_t::pop_any_t(const D3DXVECTOR3& anchor, const param_t& param, std::shared_ptr<shape_t> shape)
    : advancer::node_t(0), anchor_(anchor), param_(param), shape_(std::move(shape)) {
  // A record that never grows shows its one scale as it stands.
  if (param_.scale_start == param_.scale_end) shape_->set_scale(param_.scale_start);
}

void pop_any_t::update(double t) {
  const frame_t f = frame_at(param_, t);
  D3DXVECTOR3 screen;
  // If the anchor cannot be projected, the shape keeps its last position, while scale and opacity
  // go on changing.
  if (project_to_screen(anchor_, screen)) shape_->set_position(virtual_x(screen.x), virtual_y(screen.y) + f.offset);
  if (f.grows) shape_->set_scale(f.scale);
  shape_->set_alpha(f.alpha);
}

void pop_any_t::advance(inputter::state_t& state) {
  // Written as a negated comparison so that a NaN dt is refused along with zero and negative ones.
  if (!state.process_enabled || !(state.dt > 0.0)) return;
  elapsed_ += state.dt;
  if (elapsed_ < param_.life) {
    update(elapsed_);
  } else {
    suicide();
  }
}

std::shared_ptr<pop_any_t> pop_image_with(core::core_t& core, const D3DXVECTOR3& anchor, const param_t& param,
                                          std::shared_ptr<shape_t> shape) {
  if (!shape) return nullptr;
  auto pop = std::make_shared<pop_any_t>(anchor, param, std::move(shape));
  core.advance_nodes().push(std::static_pointer_cast<advancer::node_t>(pop));
  pop->suicider::node_t::attach(core.registry(), pop);
  pop->update(0.0);
  return pop;
}

std::shared_ptr<pop_any_t> pop_image(core::core_t& core, const D3DXVECTOR3& anchor,
                                     std::unique_ptr<image_shape_t> shape) {
  return pop_image_with(core, anchor, image_param, std::move(shape));
}

std::shared_ptr<pop_any_t> pop_sprite(core::core_t& core, const D3DXVECTOR3& anchor,
                                      std::shared_ptr<sprite_shape_t> shape) {
  return pop_image_with(core, anchor, sprite_param, std::move(shape));
}

}  // namespace ostrel::Interface::POP_ANY

namespace ostrel::Interface {

namespace {

constexpr std::int32_t exclamation_image = 1011;
// One below pop_priority, so the two kinds of mark do not share an order value.
constexpr std::int32_t exclamation_priority = 0x7FFF8004;
constexpr float exclamation_scale = 0.25f;
constexpr double exclamation_life = 1.0;

class pop_exclamation_t final : public suicider::node_t, public advancer::node_t {
 public:
  pop_exclamation_t(core::core_t& core, const D3DXVECTOR3& anchor)
      : advancer::node_t(0),
        picture_(std::make_shared<widget::image_box_t>(exclamation_image, D3DXVECTOR2(0.0f, 0.0f), 1.0,
                                                       exclamation_scale)),
        anchor_(anchor) {
    picture_->set_order(exclamation_priority, 1.0f);
    core.draw_nodes().push(std::static_pointer_cast<draw::node_t>(picture_));
    update(0.0);
  }

  void advance(inputter::state_t& state) override {
    if (!state.process_enabled || !picture_) return;
    elapsed_ += state.dt;
    if (elapsed_ < exclamation_life) {
      update(elapsed_);
      return;
    }
    // Drops the picture at once; the null test at the top of advance then makes a further call do
    // nothing.
    picture_.reset();
    suicide();
  }

 private:
  void update(double t) {
    D3DXVECTOR3 screen;
    if (project_to_screen(anchor_, screen)) picture_->set_position(virtual_x(screen.x), virtual_y(screen.y) - 100.0f);
    const exclamation_frame_t f = exclamation_at(t);
    picture_->set_alpha(f.alpha);
    picture_->set_scale(exclamation_scale, exclamation_scale * f.stretch);
  }

  std::shared_ptr<widget::image_box_t> picture_;
  D3DXVECTOR3 anchor_;
  double elapsed_ = 0.0;
};

}  // namespace

exclamation_frame_t exclamation_at(double t) {
  exclamation_frame_t f{1.0, 1.0f};
  if (t < 0.1) f.alpha = std::min(t / 0.1, 1.0);
  else if (t > 0.9) f.alpha = std::max(1.0 - (t - 0.9) / 0.1, 0.0);
  // Up to full height, a dip to 95 %, and back.
  if (t < 0.15) {
    f.stretch = std::clamp(static_cast<float>(0.05 + 0.95 * t / 0.15), 0.05f, 1.0f);
  } else {
    // Falls from 1 at 0.15 to 0.95 at 0.25 and is back at 1 by 0.35; at 0.2 it is 0.975. Later
    // values exceed 1 and the clamp below holds them there.
    const double k = t < 0.25 ? 1.0 - 0.05 * (t - 0.15) / 0.1 : 0.95 + 0.05 * (t - 0.25) / 0.1;
    f.stretch = std::clamp(static_cast<float>(k), 0.95f, 1.0f);
  }
  return f;
}

void make_exclamation(core::core_t& core, const D3DXVECTOR3& anchor) {
  auto pop = std::make_shared<pop_exclamation_t>(core, anchor);
  sound::play_se("sc701", 1.0f);
  core.advance_nodes().push(std::static_pointer_cast<advancer::node_t>(pop));
  // attach needs the finished shared_ptr, so it cannot move into the constructor. Without it the
  // local pop would be the only owner shown here.
  pop->suicider::node_t::attach(core.registry(), pop);
}

}  // namespace ostrel::Interface
