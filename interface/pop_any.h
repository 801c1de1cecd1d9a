// The marks that rise over a floor cell for a moment: a picture (an item, a
// kotodama, a youkon) or a unit's animated sprite (a capture) rises, grows
// and fades along fixed curves; the exclamation mark bounces. Each one then
// removes itself.
#pragma once

#include <memory>

#include "core/nodes.h"
#include "core/suicider.h"
#include "host/gpu/x/d3dx_math.h"

class ISprite;

namespace ostrel::core {
class core_t;
}
namespace ostrel::widget {
class image_box_t;
}

namespace ostrel::Interface {

struct actorinf_t;

namespace POP_ANY {

// The timing and motion of a pop-up (seconds, layout pixels).
struct param_t {
  double fade_in_end;  // fully opaque from here
  double hold_end;     // fades out from here
  double life;         // ends here
  double rise_time;
  float base_offset;  // added to the projected y
  float rise_height;  // reached at the end of the rise
  double scale_time;
  float scale_start;
  float scale_end;
};

inline constexpr param_t image_param{0.5, 2.17, 2.5, 1.4, -75.0f, -75.0f, 0.6, 0.25f, 1.0f};
inline constexpr param_t sprite_param{0.5, 2.17, 2.5, 1.4, -75.0f, -100.0f, 0.6, 0.25f, 1.0f};
inline constexpr param_t item_param{0.5, 0.92, 1.25, 0.9, -75.0f, -75.0f, 0.6, 0.25f, 1.0f};
inline constexpr param_t short_item_param{0.0, 0.37, 0.7, 0.4, -75.0f, -75.0f, 0.6, 0.66f, 0.66f};

// Where a pop-up stands at time t: its offset from the projected anchor, its
// scale (only when the record grows) and its opacity.
struct frame_t {
  float offset;
  bool grows;
  float scale;
  double alpha;
};
frame_t frame_at(const param_t& param, double t);

// What a pop-up moves.
class shape_t {
 public:
  virtual ~shape_t() = default;
  virtual void set_position(float x, float y) = 0;
  virtual void set_scale(float s) = 0;
  virtual void set_alpha(double a) = 0;
};

// A picture of the image table in the core's draw container (which holds it
// weakly: it leaves the screen with its shape).
class image_shape_t final : public shape_t {
 public:
  image_shape_t(core::core_t& core, std::int32_t image_id);
  ~image_shape_t() override;
  void set_position(float x, float y) override;
  void set_scale(float s) override;
  void set_alpha(double a) override;
  const std::shared_ptr<widget::image_box_t>& picture() const { return picture_; }

 private:
  std::shared_ptr<widget::image_box_t> picture_;
};

// A unit's animated sprite drawn in screen space. Its alpha is kept as the
// sprite colour's alpha byte; a clear sprite is not drawn.
class sprite_shape_t final : public draw::node_t, public shape_t {
 public:
  // Takes the sprite (null: a shape that draws nothing).
  sprite_shape_t(ISprite* sprite, float base_scale);
  ~sprite_shape_t() override;
  void set_position(float x, float y) override;
  void set_scale(float s) override;
  void set_alpha(double a) override;
  void draw(draw::state_t& state) override;
  ISprite* sprite() const { return sprite_.get(); }
  float base_scale() const { return base_scale_; }

 private:
  struct sprite_deleter_t {
    void operator()(ISprite* sprite) const;
  };
  std::unique_ptr<ISprite, sprite_deleter_t> sprite_;
  float base_scale_;
};

// The unit sprite of the actor record, standing, in the core's draw container.
std::shared_ptr<sprite_shape_t> make_sprite_shape(core::core_t& core, const actorinf_t& record);

// A pop-up over a world point (a NaN coordinate projects nowhere): it lives
// in the core's self-removal registry for its record's life.
class pop_any_t final : public advancer::node_t, public suicider::node_t {
 public:
  pop_any_t(const D3DXVECTOR3& anchor, const param_t& param, std::shared_ptr<shape_t> shape);
  void advance(inputter::state_t& state) override;
  // Places the shape as at time t.
  void update(double t);
  double elapsed() const { return elapsed_; }
  const shape_t& shape() const { return *shape_; }

 private:
  D3DXVECTOR3 anchor_;
  param_t param_;
  std::shared_ptr<shape_t> shape_;
  double elapsed_ = 0.0;
};

// A pop-up of the shape over the anchor with image_param, the caller's
// record, or sprite_param; null without a shape.
std::shared_ptr<pop_any_t> pop_image(core::core_t& core, const D3DXVECTOR3& anchor,
                                     std::unique_ptr<image_shape_t> shape);
std::shared_ptr<pop_any_t> pop_image_with(core::core_t& core, const D3DXVECTOR3& anchor, const param_t& param,
                                          std::shared_ptr<shape_t> shape);
std::shared_ptr<pop_any_t> pop_sprite(core::core_t& core, const D3DXVECTOR3& anchor,
                                      std::shared_ptr<sprite_shape_t> shape);

}  // namespace POP_ANY

// The bouncing "!" over a cell: its opacity and vertical stretch at time t
// of its one second.
struct exclamation_frame_t {
  double alpha;
  float stretch;
};
exclamation_frame_t exclamation_at(double t);
// Shows it over the anchor with its sound; the core's registry keeps it.
void make_exclamation(core::core_t& core, const D3DXVECTOR3& anchor);

}  // namespace ostrel::Interface
