// The floor's tile grid drawn in 3D over the walkable tiles: one shared
// segment list per floor, and a line primitive drawn in two passes, depth
// tested early in the draw order and see-through late, so lines hidden
// behind walls still show faintly. Projection and screen culling are redone
// only when the view moves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/stratum/grid_types.h"
#include "core/nodes.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::stratum {

class implement_t;

// Two points per segment, at height 0.2 along the edges of walkable tiles:
// every tile's east and south edges, its west and north edges only where
// the neighbour there is not walkable. Row 0 and the first tile of row 1 are
// never visited. A floor without walkable tiles gives one segment of none
// points (NaN), which never reaches the screen.
std::vector<D3DXVECTOR3> grid_segments(const implement_t& floor);

// A polyline primitive of N points per polyline over a point list it shares.
class grid_line_t : public draw::node_t, public std::enable_shared_from_this<grid_line_t> {
 public:
  class drawer_t : public draw::node_t {
   public:
    drawer_t(std::int32_t priority, D3DCOLOR color, bool depth_test, grid_line_t* owner)
        : draw::node_t(priority, 1.0f), color_(color), depth_test_(depth_test), owner_(owner) {}
    void draw(draw::state_t& state) override;
    D3DCOLOR color() const { return color_; }

   private:
    D3DCOLOR color_;
    bool depth_test_;
    grid_line_t* owner_;
  };

  // layer 0 for the grid, 1 for rays; colours of the passes take 191/255
  // and 64/255 of the given alpha.
  grid_line_t(std::shared_ptr<const std::vector<D3DXVECTOR3>> points, std::int32_t per_line, D3DCOLOR color,
              std::int32_t layer);
  virtual ~grid_line_t() = default;
  // Joins the draw container with its two drawers (after construction, as
  // the container keeps weak references).
  void join(draw::container_t* drawers);

  void prepare(draw::state_t& state) override;
  void draw(draw::state_t&) override {}

  const std::vector<D3DXVECTOR3>& visible() const { return visible_; }
  const drawer_t& drawer(int pass) const { return *drawers_[pass]; }
  std::int32_t view_snapshot() const { return view_snapshot_; }

 private:
  std::shared_ptr<const std::vector<D3DXVECTOR3>> points_;
  std::int32_t per_line_;
  std::int32_t view_snapshot_ = 0;
  std::vector<D3DXVECTOR3> projected_;
  std::vector<D3DXVECTOR3> visible_;
  std::shared_ptr<drawer_t> drawers_[2];
  D3DXMATRIX view_projection_{};
  D3DCOLOR color_;
};

// Filled quads on a list of cells (0.175 above the floor, 2 units from each
// centre), drawn in two passes whose alpha pulses with |cos(2t)|.
class raw_grid_box_t : public draw::node_t, public std::enable_shared_from_this<raw_grid_box_t> {
 public:
  class drawer_t : public draw::node_t, public advancer::node_t {
   public:
    drawer_t(std::int32_t priority, int color_index, bool depth_test, raw_grid_box_t* owner)
        : draw::node_t(priority, 1.0f), color_index_(color_index), depth_test_(depth_test), owner_(owner) {}
    void draw(draw::state_t& state) override;
    void advance(inputter::state_t& state) override;
    double alpha_factor() const { return alpha_factor_; }
    // The drawer's colour with its alpha times the pulse, rounded.
    D3DCOLOR pulsed_color() const;

   private:
    int color_index_;
    bool depth_test_;
    double phase_ = 0.0;
    double alpha_factor_ = 1.0;
    raw_grid_box_t* owner_;
  };

  raw_grid_box_t(std::vector<point_t> cells, D3DCOLOR color);
  void join(draw::container_t* drawers, advancer::container_t* advancers);
  bool matches(const std::vector<point_t>& cells, D3DCOLOR color) const { return cells == cells_ && color == color_key_; }

  void prepare(draw::state_t& state) override;
  void draw(draw::state_t&) override {}

  struct vertex_t {
    float x, y, z, rhw;
    D3DCOLOR diffuse;
  };
  const std::vector<vertex_t>& vertices() const { return vertices_; }
  const std::vector<std::uint16_t>& indices() const { return indices_; }
  D3DCOLOR color(int index) const { return colors_[index]; }
  const drawer_t& drawer(int pass) const { return *drawers_[pass]; }
  drawer_t& drawer(int pass) { return *drawers_[pass]; }

 private:
  std::vector<point_t> cells_;
  D3DCOLOR color_key_;
  std::vector<D3DXVECTOR3> corners_;
  std::int32_t view_snapshot_ = 0;
  std::vector<D3DXVECTOR3> projected_;
  D3DCOLOR colors_[2];
  std::vector<vertex_t> vertices_;
  std::vector<std::uint16_t> indices_;
  std::shared_ptr<drawer_t> drawers_[2];
};

// Outlines of cells: a closed square of 5 points, 2 units from each cell's
// centre, at height 0.2. An empty list gives one square of none points.
std::vector<D3DXVECTOR3> cell_squares(const std::vector<point_t>& cells);
// The outlines of the cells a ray passes from start (not included) in a
// direction until it leaves the grid or meets a tile that is not walkable;
// a direction outside 0-7 or a ray of no cell gives one none square.
std::vector<D3DXVECTOR3> ray_squares(const implement_t& floor, point_t start, std::int32_t direction);

// Outlines of a list of cells in one colour.
class raw_grid_pts_t : public grid_line_t {
 public:
  raw_grid_pts_t(std::vector<point_t> cells, D3DCOLOR color);
  bool matches(const std::vector<point_t>& cells, D3DCOLOR color) const { return cells == cells_ && color == color_key_; }

 private:
  std::vector<point_t> cells_;
  D3DCOLOR color_key_;
};

// Outlines of the cells of one ray.
class raw_grid_dir_t : public grid_line_t {
 public:
  raw_grid_dir_t(const implement_t& floor, point_t start, std::int32_t direction, D3DCOLOR color);
  bool matches(point_t start, std::int32_t direction, D3DCOLOR color) const {
    return start == start_ && direction == direction_ && color == color_key_;
  }

 private:
  point_t start_;
  std::int32_t direction_;
  D3DCOLOR color_key_;
};

// The rays running from one side (or corner) of a rectangle in a direction.
struct grid_dir_t {
  std::int32_t direction;
  rect_t rect;
  std::vector<std::shared_ptr<raw_grid_dir_t>> rays;
};

// The four diagonal rays from the corners of a rectangle.
struct grid_oblique_t {
  rect_t rect;
  std::shared_ptr<raw_grid_dir_t> rays[4];
};

// The start cells of the rays of a rectangle (upper edges exclusive) in a
// direction, in drawing order; none for directions outside 0-7.
std::vector<point_t> ray_starts(const rect_t& rect, std::int32_t direction);

}  // namespace ostrel::stratum
