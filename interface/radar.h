// The radar: the floor's minimap in the bottom-right corner (or the whole
// map in the middle of the screen) with a symbol for every actor shown on it
// and the rings that some kinds of actor send out once a second. The map
// itself belongs to the floor, which the battle reaches through
// minimap_link_t; the radar places its symbols on the grid the map was
// drawn on.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "core/draw_nodes.h"
#include "core/nodes.h"
#include "host/gpu/d3d9.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::graphic {
class file_texture_t;
}

namespace ostrel::Interface {

class actor_t;
class battle_screen_t;

// Where the floor's map went on screen: the size of one cell in pixels, the
// drawn width and height, and whether it was centred (the full map) rather
// than put in the bottom-right corner. drawn is false when there was no map.
struct minimap_placement_t {
  bool drawn = false;
  float cell = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  bool full = false;
};

// What the radar asks of the current floor; the battle fills every function
// when it makes the battle screen. An empty table (a screen without a floor)
// draws nothing and changes nothing.
struct minimap_link_t {
  // Draws the map at `size` design pixels per cell, centred when full.
  std::function<minimap_placement_t(float size, bool full)> draw;
  // Paints the explored mask again from the cells' memory.
  std::function<void()> redraw;
  // Marks the floor's cells (grid numbers; -1 entries are skipped) visited.
  std::function<void(const std::vector<std::int32_t>& cells)> touch_cells;
  // The grid's width and height in cells.
  std::function<std::pair<std::int32_t, std::int32_t>()> grid_size;
  // A world position's cell coordinates (x from world x, y from world z).
  std::function<D3DXVECTOR2(float x, float z)> world_to_cell;
};

class radar_t : public draw::node_t, public advancer::node_t {
 public:
  static constexpr std::int32_t draw_priority = 0x7FFF8008;
  static constexpr std::int32_t kinds = 14;
  static constexpr std::int32_t no_limit = 0x7FFFFFFF;
  // Pre-transformed, coloured and textured (XYZRHW | DIFFUSE | TEX1).
  static constexpr DWORD vertex_format = 0x144;

  struct vertex_t {
    float x, y, z, rhw;
    D3DCOLOR colour;
    float u, v;
  };
  // A quarter of the radar picture: u, v of the top-left and bottom-right.
  struct quarter_t {
    float u0, v0, u1, v1;
  };
  struct symbol_style_t {
    D3DCOLOR colour = 0;
    float size = 0.0f;  // in cells
    std::int32_t ping_limit = 0;
    quarter_t picture{0, 0, 0, 0};
    bool blink = false;
  };
  struct ping_t {
    std::weak_ptr<actor_t> actor;
    double age = 0.0;
    D3DXVECTOR3 position{0, 0, 0};
    const symbol_style_t* style = nullptr;
  };

  // The screen's actors are read through `screen` (null: none).
  radar_t(const battle_screen_t* screen, minimap_link_t link);
  ~radar_t() override;

  // 1 off, 2 the small map, 3 the full map; 0 counts as 2, other values are
  // ignored. A new mode sets the scale; leaving mode 1 repaints the mask.
  void set_mode(std::int32_t mode);
  std::int32_t mode() const { return mode_; }
  float scale() const { return scale_; }
  // Lets actors of the kind (0 to 13) ping again up to their limit.
  void reset_pings(std::int32_t kind);
  std::int32_t ping_count(std::int32_t kind) const;
  const std::deque<ping_t>& pings() const { return pings_; }
  // The battle screen's actor set is going away.
  void forget_screen() { screen_ = nullptr; }
  // The floor's functions (the battle screen hands them over).
  const minimap_link_t& link() const { return link_; }

  void advance(inputter::state_t& state) override;
  void draw(draw::state_t& state) override;

  // Builds this frame's symbols and rings for a map whose top-left corner is
  // at the origin and whose cells are `cell` pixels wide (what draw does
  // after the map is drawn); counts a ping frame as draw does.
  void build(float origin_x, float origin_y, float cell, bool full);
  const std::vector<vertex_t>& vertices() const { return vertices_; }
  const std::vector<std::uint16_t>& indices() const { return indices_; }

 private:
  void refresh_actor_list();
  void add_quad(float x0, float y0, float x1, float y1, D3DCOLOR colour, const quarter_t& picture);
  void render_batch();

  const battle_screen_t* screen_;
  minimap_link_t link_;
  std::int32_t mode_ = 1;
  float scale_ = 0.0f;
  double ping_clock_ = 10.0;
  double blink_clock_ = 0.0;
  float small_scale_;
  float full_cap_;
  float full_fraction_;
  std::array<std::int32_t, kinds> ping_counts_{};
  std::shared_ptr<graphic::file_texture_t> picture_;
  std::uint32_t generation_ = 0xFFFFFFFFu;
  std::vector<std::weak_ptr<actor_t>> actors_;
  std::deque<ping_t> pings_;
  std::vector<vertex_t> vertices_;
  std::vector<std::uint16_t> indices_;
};

// The style of a radar kind (kinds outside 0 to 13 draw nothing).
const radar_t::symbol_style_t& radar_symbol_style(std::int32_t kind);

// The full map's pixels per cell on a grid: the largest that fits the screen
// fraction in both directions, at most the cap, rounded half to even.
float radar_full_scale(std::int32_t grid_width, std::int32_t grid_height, float fraction, float cap);

}  // namespace ostrel::Interface
