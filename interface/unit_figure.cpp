/*
 * Loads a unit's sprite and shows it as a looping figure in screen space. load_puppet looks up the
 * actor row, works out scale and position and joins the figure to the core's draw container, and
 * to the advance container only if the row floats. The caller's pointer shares ownership with the
 * object that draws and bobs, so one figure serves all these roles.
 */
#include "interface/unit_figure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/float_cast.h"
#include "core/core.h"
#include "core/graphic.h"
#include "data/gameid.h"
#include "interface/actor_table.h"
#include "scenario/sprites/ISprite.h"

namespace ostrel::Interface {

namespace {

// How far a floating figure bobs, in design pixels, and how fast its phase
// turns (one cycle every pi seconds).
constexpr double kBobPixels = 5.0;
constexpr double kBobRate = 2.0;
// Loops from the start.
constexpr DWORD kStandFlags = ISprite::kPlaying | ISprite::kLoop;

// Takes the opacity already scaled to 255 and replaces the top byte, leaving the colour bits.
// Values outside 0 to 255 are clamped.
std::uint32_t with_alpha(std::uint32_t colour, double a) {
  const std::uint32_t byte = static_cast<std::uint32_t>(std::clamp(saturate_to_int32(a), 0, 255));
  return (colour & 0x00FFFFFFu) | (byte << 24);
}

class unit_figure_t final : public draw::node_t, public advancer::node_t, public puppet_t {
 public:
  unit_figure_t(std::unique_ptr<ISprite> sprite, const D3DXVECTOR2& position, float scale, std::int32_t priority,
                double alpha)
      : draw::node_t(priority, 1.0f), advancer::node_t(0), sprite_(std::move(sprite)), position_(position) {
    // The frame's sprite pass steps the animation; the draw node draws it.
    if (!sprite_) return;
    // The first of these animations that the sprite accepts is used, so the order is the
    // preference.
    for (const char* name : {"STAND_1", "RUN_1", "BASIC_1"}) {
      if (sprite_->SetAnimation(name, 0.0, kStandFlags)) break;
    }
    sprite_->x = position.x;
    sprite_->y = position.y;
    sprite_->scaleX = scale;
    sprite_->scaleY = scale;
    sprite_->rotation = 0.0f;
    // Made at a fraction it truncates; a later fade rounds.
    sprite_->color = with_alpha(sprite_->color, std::trunc(alpha * 255.0));
  }

  void set_alpha(double alpha) override {
    // Adding a half before truncating rounds: 0.5 gives 128 here, while the constructor makes 127
    // of it.
    if (sprite_) sprite_->color = with_alpha(sprite_->color, std::trunc(alpha * 255.0 + 0.5));
  }

  void draw() override {
    if (!sprite_ || (sprite_->color >> 24) == 0) return;
    // The flag is set only around this call, so the figure is drawn from its draw node and the
    // flag does not stay on between frames.
    sprite_->flags |= ISprite::kAutoDraw;
    sprite_->Draw(true);
    sprite_->flags &= ~ISprite::kAutoDraw;
  }
  void draw(draw::state_t&) override { draw(); }

  void advance(inputter::state_t& state) override {
    if (!state.process_enabled || !sprite_ || !floats) return;
    phase_ += kBobRate * state.dt;
    sprite_->x = position_.x;
    // Computed from the stored position each time, so the bob does not drift. At a display scale
    // of 1 and a base y of 100, a quarter of the cycle, about 0.79 seconds, gives 105.
    sprite_->y = static_cast<float>(position_.y + std::sin(phase_) * kBobPixels * graphic::display_scale());
  }

  ISprite* sprite() const { return sprite_.get(); }
  bool floats = false;

 private:
  std::unique_ptr<ISprite> sprite_;
  D3DXVECTOR2 position_;
  double phase_ = 0.0;
};

}  // namespace

std::shared_ptr<puppet_t> load_puppet(core::core_t& core, gameid::RACE_ID race, const D3DXVECTOR2& position,
                                      float scale, std::int32_t priority, double alpha) {
  const actorinf_t* row = actorinf_t::find(static_cast<std::int32_t>(race));
  if (!row || row->kind != 'S') return nullptr;
  const float final_scale = scale * row->scale;
  // The camp offsets are scaled by the combined factor: scale 2 and a row scale of 0.5 give 1, so
  // an offset of 10 moves the figure by 10.
  const D3DXVECTOR2 at(position.x + final_scale * row->camp_offset_x, position.y + final_scale * row->camp_offset_y);
  char name[32];
  // The number is padded to three digits: 7 gives unit\ch007.
  std::snprintf(name, sizeof name, "unit\\ch%03d", row->number);
  auto figure = std::make_shared<unit_figure_t>(std::unique_ptr<ISprite>(ISprite::Create(name, 3)), at, final_scale,
                                                priority, alpha);
  core.draw_nodes().push(std::static_pointer_cast<draw::node_t>(figure));
  if (row->flags & actorinf_t::floats) {
    figure->floats = true;
    core.advance_nodes().push(std::static_pointer_cast<advancer::node_t>(figure));
  }
  return figure;
}

}  // namespace ostrel::Interface
