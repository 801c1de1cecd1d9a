// The 3D side of a scene core: it renders its models between the two layers
// of the core's draw nodes and draws the overlay last.
#pragma once

#include <functional>

namespace ostrel::core {

class core_t;

class has_3d_t {
 public:
  virtual ~has_3d_t() = default;
  // Called by the core's start.
  virtual void attach(core_t& core) = 0;
  // layer(0) and layer(1) draw the core's 2D nodes below and above the models;
  // overlay() draws them over the finished picture.
  virtual void render(const std::function<void(int layer)>& layer, const std::function<void()>& overlay) = 0;
};

}  // namespace ostrel::core
