// The arrow that shows where something will fly: a flat ribbon along a
// parabolic arc from one point to another, facing the camera, with a barbed
// head and a darker outline, drawn over the scene.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/smart_ptr.h"
#include "core/nodes.h"
#include "host/gpu/x/d3dx_math.h"

class ID3DXLine;

namespace ostrel::core {
class has_3d_t;
}

namespace ostrel::Interface {

class arrow_t final : public render::node_t {
 public:
  struct vertex_t {
    float x, y, z;
    std::uint32_t color;
  };
  // The samples along the arc; the ribbon has one pair of edge points per
  // sample and a second, wide pair (the barbs) at the head's start.
  static constexpr int samples = 30;

  // The geometry through the current camera, in `color` (ARGB).
  arrow_t(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float arc_height, std::uint32_t color);
  ~arrow_t() override;

  void render() override {}
  void render_pass(const render::pass_t& pass) override;

  // The sample where the head begins (1 to 29), 0 for an arrow without
  // length (which draws nothing).
  int head() const { return head_; }
  const std::vector<vertex_t>& front() const { return front_; }
  const std::vector<vertex_t>& back() const { return back_; }
  const std::vector<std::uint16_t>& indices() const { return indices_; }
  const std::vector<D3DXVECTOR3>& outline() const { return outline_; }
  std::uint32_t outline_color() const { return outline_color_; }

 private:
  void build(const D3DXVECTOR3& start, const D3DXVECTOR3& end, float arc_height);
  void draw_outline();

  std::vector<vertex_t> front_;
  std::vector<vertex_t> back_;
  std::vector<std::uint16_t> indices_;
  std::vector<D3DXVECTOR3> outline_;
  std::uint32_t color_;
  std::uint32_t outline_color_;
  int head_ = 0;
  com_ptr<ID3DXLine> line_;
};

// A red arrow in the scene holder's render container, which holds it weakly:
// it is drawn while the caller keeps it.
std::shared_ptr<arrow_t> make_arrow(core::has_3d_t& holder, const D3DXVECTOR3& start, const D3DXVECTOR3& end,
                                    float arc_height);

}  // namespace ostrel::Interface
