// A straight antialiased line between two points, drawn through the device's
// line object. The line object follows device loss and reset through the
// device record's reset notifications.
#pragma once

#include <vector>

#include "base/smart_ptr.h"
#include "core/nodes.h"
#include "host/gpu/x/d3dx_math.h"
#include "ui/widget/widget_base.h"

class ID3DXLine;

namespace ostrel::widget {

class aa_line_drawer_t {
 public:
  aa_line_drawer_t();
  ~aa_line_drawer_t();
  aa_line_drawer_t(const aa_line_drawer_t&) = delete;
  aa_line_drawer_t& operator=(const aa_line_drawer_t&) = delete;

  // The points (through the state's transform, snapped when it asks) as one
  // strip of the width in the colour faded by alpha.
  void draw(const draw::state_t& state, const D3DXVECTOR2* points, std::size_t count, float width, D3DCOLOR color,
            double alpha);
  ID3DXLine* line() const { return line_; }

 private:
  static void on_reset(int phase, int success, void* user);

  com_ptr<ID3DXLine> line_;
  std::vector<D3DXVECTOR2> points_;  // of the last draw; keeps its capacity
};

class line_segment_t final : public draw::node_t,
                             public aa_line_drawer_t,
                             public writable_color_t<line_segment_t>,
                             public writable_width_t<line_segment_t> {
 public:
  line_segment_t(const D3DXVECTOR2& a, const D3DXVECTOR2& b, D3DCOLOR color, float width, double alpha);
  void draw(draw::state_t& state) override;
  const D3DXVECTOR2& point_a() const { return a_; }
  const D3DXVECTOR2& point_b() const { return b_; }

 private:
  D3DXVECTOR2 a_;
  D3DXVECTOR2 b_;
};

}  // namespace ostrel::widget
