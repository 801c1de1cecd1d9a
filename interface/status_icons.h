// The flip books over an actor: the icons of its status conditions and the
// comic marks (the anger mark). Several images take turns, half a second
// each; they sit over the figure's head at a size that follows the camera.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/draw_nodes.h"
#include "core/nodes.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::core {
class core_t;
}
namespace ostrel::widget {
class image_box_t;
}

namespace ostrel::Interface {

class actor_t;

class patapata_images_t : public advancer::node_t, public draw::has_children_t {
 public:
  patapata_images_t(core::core_t* core, const std::shared_ptr<actor_t>& actor, std::vector<std::int32_t> ids);
  void advance(inputter::state_t& state) override;
  void draw(draw::state_t& state) override;
  // The scale of the images for the on-screen width of five world units.
  virtual float pixel_scale(float width) = 0;
  virtual D3DXVECTOR2 offset(float scale, float height) = 0;
  // Shows the next image (the first after `current`, wrapping).
  void flip();
  // Takes a new list; flips at once when a single image was shown or the
  // shown one left the list.
  void set_ids(std::vector<std::int32_t> ids);

  const std::vector<std::int32_t>& ids() const { return ids_; }
  std::int32_t current() const { return current_; }
  double countdown() const { return countdown_; }
  const std::shared_ptr<widget::image_box_t>& image() const { return image_; }

 protected:
  // Registers with the core's advance and draw containers (they hold it
  // weakly) and shows the first image.
  void start();

 private:
  std::weak_ptr<actor_t> actor_;
  double countdown_;
  std::shared_ptr<widget::image_box_t> image_;
  std::int32_t last_x_ = 0;
  std::int32_t last_y_ = 0;
  float last_scale_ = 0.0f;
  float last_height_ = 0.0f;
  core::core_t* core_;
  std::vector<std::int32_t> ids_;
  std::int32_t current_ = 0;
};

// The status icons of one actor.
class conditions_t final : public patapata_images_t {
 public:
  static std::shared_ptr<conditions_t> make(core::core_t* core, const std::shared_ptr<actor_t>& actor,
                                            std::vector<std::int32_t> ids);
  conditions_t(core::core_t* core, const std::shared_ptr<actor_t>& actor, std::vector<std::int32_t> ids);
  float pixel_scale(float width) override;
  D3DXVECTOR2 offset(float scale, float height) override;
};

// A comic mark of a given size (the anger aura's).
class manpu_t final : public patapata_images_t {
 public:
  static std::shared_ptr<manpu_t> make(core::core_t* core, const std::shared_ptr<actor_t>& actor,
                                       std::vector<std::int32_t> ids, float size);
  manpu_t(core::core_t* core, const std::shared_ptr<actor_t>& actor, std::vector<std::int32_t> ids, float size);
  float pixel_scale(float width) override;
  D3DXVECTOR2 offset(float scale, float height) override;
  float size = 1.0f;

 private:
  float unit_ = 1.0f / 80.0f;
};

}  // namespace ostrel::Interface
