// A textured frame standing around a rectangle of cells: a dark plate on the
// floor and a raised band, drawn depth tested early in the draw order and
// the band once more, faintly and see-through, late.
#pragma once

#include <cstdint>
#include <memory>

#include "battle/stratum/grid_types.h"
#include "core/graphic.h"
#include "core/nodes.h"
#include "host/gpu/d3d9.h"

namespace ostrel::stratum {

class grid_enclosed_t {
 public:
  struct vertex_t {
    float x, y, z;
    D3DCOLOR diffuse;
    float u, v;
  };
  class drawer_t : public draw::node_t {
   public:
    drawer_t(std::int32_t priority, grid_enclosed_t* owner) : draw::node_t(priority, 1.0f), owner_(owner) {}

   protected:
    grid_enclosed_t* owner_;
  };
  class lo_t : public drawer_t {
   public:
    using drawer_t::drawer_t;
    void draw(draw::state_t& state) override;
  };
  class hi_t : public drawer_t {
   public:
    using drawer_t::drawer_t;
    void draw(draw::state_t& state) override;
  };

  // rect has exclusive upper edges; the nodes join the draw container.
  grid_enclosed_t(const rect_t& rect, draw::container_t* drawers);

  const vertex_t* vertices() const { return vertices_; }
  const lo_t& lo() const { return *lo_; }
  const hi_t& hi() const { return *hi_; }

 private:
  // Binds the frame picture on stage 0 and sets the vertex format; false
  // without a device.
  bool begin_draw(IDirect3DDevice9*& device);

  std::shared_ptr<graphic::file_texture_t> texture_;
  vertex_t vertices_[12];
  std::shared_ptr<lo_t> lo_;
  std::shared_ptr<hi_t> hi_;
};

}  // namespace ostrel::stratum
