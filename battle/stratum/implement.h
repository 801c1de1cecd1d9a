// The floor model of a dungeon run: the generated map and its tile grid, each
// room's rectangle and exits, the corridors found between rooms and the graph
// of distances between exits that units route over, the stage's field record
// and the player's exploration memory. Everything but the map is derived, so
// a floor restored from its seed rebuilds all of it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "battle/stratum/grid.h"
#include "battle/stratum/grid_cells.h"
#include "battle/stratum/rogue_map.h"
#include "battle/stratum/room_tables.h"

namespace ostrel::advancer {
class container_t;
}
namespace ostrel::draw {
class container_t;
}

namespace ostrel::core {
struct field_work_t;
}

namespace ostrel::stratum {

class grid_line_t;
class raw_grid_pts_t;
class raw_grid_dir_t;
class raw_grid_box_t;
struct grid_dir_t;
struct grid_oblique_t;
class grid_enclosed_t;

// One corridor between two rooms (or from a room to a dead end, room b -1).
// cell a is the end at room a; cells runs from cell a to cell b.
struct corridor_t {
  std::int32_t room_a = -1;
  std::int32_t room_b = -1;
  grid_no cell_a = no_cell;
  grid_no cell_b = no_cell;
  std::vector<grid_no> cells;
  std::vector<grid_no> sorted;
};

// Room b, room a, cell b, cell a as unsigned values (a dead end's -1 sorts
// last), then the sorted cells element by element; the same corridor found
// from both of its rooms compares equal and is kept once.
struct corridor_less {
  bool operator()(const corridor_t& a, const corridor_t& b) const;
};

using corridor_table_t = std::set<corridor_t, corridor_less>;

// A distance between two exits: through a corridor (its sorted cells) or
// across a room (no cells).
struct edge_t {
  std::int32_t length = 0;
  const std::vector<grid_no>* corridor = nullptr;
};

using exit_graph_t = std::map<grid_no, std::map<grid_no, edge_t>>;

// The stretch of one corridor between two of its cells (see corridor_between).
struct corridor_span_t {
  bool reversed = false;
  std::vector<grid_no>::const_iterator upper{};
  std::vector<grid_no>::const_iterator lower{};
  bool found = false;
};

using map_filler_t = std::function<void(ROGUE::CRogueMap&)>;

class implement_t {
 public:
  implement_t(advancer::container_t* advancers, draw::container_t* drawers);
  ~implement_t();
  implement_t(const implement_t&) = delete;
  implement_t& operator=(const implement_t&) = delete;

  // Fills the map and derives the rest; exceptions of the filler leave here.
  void build(const map_filler_t& fill);

  ROGUE::CRogueMap& map() { return map_; }
  const ROGUE::CRogueMap& map() const { return map_; }
  std::span<const tile_t> tiles() const { return map_.tiles; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::uint32_t cell_count() const { return cell_count_; }
  std::uint32_t room_count() const { return room_count_; }
  // The tiles a unit may walk on: no count of things laid on the floor can
  // exceed it.
  std::int32_t walkable_count() const;
  const fieldinf_t& field() const { return field_; }
  void set_field(const fieldinf_t& field) { field_ = field; }
  const corridor_table_t& corridors() const { return corridors_; }
  const exit_graph_t& exit_graph() const { return exit_graph_; }

  // A room's exits (index from 0); a shared empty list outside the rooms.
  const std::vector<grid_no>& group_at(std::int32_t room) const;
  // A room's rectangle; (0, 0, 0, 0) outside the rooms.
  rect_t room_rect(std::int32_t room) const;

  const tile_t& cell_at(point_t p) const { return stratum::cell_at(tiles(), p); }
  std::int32_t room_of(grid_no n) const { return stratum::room_of(tiles(), n); }
  std::pair<std::int32_t, grid_no> grid_index(point_t p) const { return stratum::grid_index(tiles(), p); }

  // Waypoints from start to goal over the exits; empty when none leads there.
  std::vector<grid_no> find_route(grid_no start, grid_no goal, const std::vector<grid_no>& blocked) const;
  // blocked must be sorted ascending.
  corridor_span_t corridor_between(grid_no a, grid_no b, const std::vector<grid_no>& blocked) const;

  // Copies the stage's field record, reads its environment file and places
  // its pieces over the floor, variants drawn from a private copy of the
  // seed; version selects the variant rule. False when something needed was
  // missing or failed to load (loading goes on regardless), or when the
  // stage name would reach outside the map mesh folder.
  bool load_environment(core::field_work_t& work, const void* seed16, std::int32_t version, std::string_view stage_name,
                        bool reload);

  // The whole floor's tile grid overlay: the live one while a caller holds
  // it, else a new one over the floor's cached segment list.
  std::shared_ptr<grid_line_t> grid_lines();
  // Overlays shared while a caller holds them: an equal request returns the
  // live object. Outlines of cells, one ray of cells, the rays from a side
  // of a rectangle, and the four diagonal rays from its corners.
  std::shared_ptr<raw_grid_pts_t> acquire_grid_pts(const std::vector<point_t>& cells, std::uint32_t color);
  std::shared_ptr<raw_grid_box_t> acquire_grid_box(const std::vector<point_t>& cells);
  std::shared_ptr<raw_grid_dir_t> acquire_grid_ray(point_t start, std::int32_t direction, std::uint32_t color);
  std::shared_ptr<grid_dir_t> acquire_grid_dir(const rect_t& rect, std::int32_t direction);
  std::shared_ptr<grid_oblique_t> acquire_grid_oblique(const rect_t& rect);
  // The textured frame around a rectangle; one live frame per rectangle.
  std::shared_ptr<grid_enclosed_t> acquire_grid_enclosed(const rect_t& rect);

  // Exploration memory: tiles visited and seen, rooms entered.
  void touch(point_t p, std::int32_t radius);
  void touch_grid_no(grid_no n, std::int32_t radius);
  void touch_cells(const std::vector<grid_no>& cells);
  void enter_room(std::int32_t room);
  void forget_map();
  void reveal_all();
  // Takes back what reveal_all showed: what was visited or seen stays.
  void clear_revealed();
  // A unit's arrival on a cell: its room is entered (unless the cell lies in
  // no room) and the cell is touched with the radius.
  void arrive_at(grid_no n, std::int32_t radius);
  // The "radar" block of the battle save: re-encoded only after a change.
  const std::vector<std::uint8_t>& map_block();
  // Reads a block back onto this floor. A block that is damaged or does not
  // fit this floor's tile grid is refused (false, logged) and changes nothing.
  bool restore_map(std::span<const std::uint8_t> block);
  std::int32_t current_room() const { return current_room_; }
  bool map_changed() const { return map_changed_; }

  // The exit graph again, flat for the route queries: sources ascending by
  // cell, each with its edges ascending by target (indexes into the sources,
  // corridor index into the table's order or -1).
  struct flat_edge_t {
    std::int32_t to;
    std::int32_t length;
    std::int32_t corridor;
  };
  struct flat_hop_t {
    std::int32_t to;
    std::int32_t length;
  };

  advancer::container_t* advancers() const { return advancers_; }
  draw::container_t* drawers() const { return drawers_; }

 private:
  void derive_rooms();
  void derive_corridors();
  void derive_exit_graph();
  // The steps taken so far on the way to p: per tile, one bit for each
  // direction it was entered in, and the log of the bits set, in order, so
  // a walk can take back its own.
  struct corridor_steps_t {
    std::vector<std::uint8_t> entered;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> log;
  };
  void walk_corridor(std::int32_t room, point_t p, point_t from, std::vector<point_t>& path, corridor_steps_t& steps);

  void derive_flat_graph();

  ROGUE::CRogueMap map_;
  fieldinf_t field_{};
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::uint32_t cell_count_ = 0;
  std::uint32_t room_count_ = 0;
  std::vector<rect_t> room_rects_;
  std::vector<std::vector<grid_no>> room_exits_;
  corridor_table_t corridors_;
  exit_graph_t exit_graph_;
  std::vector<const corridor_t*> corridor_list_;
  std::vector<grid_no> flat_cells_;
  std::vector<std::uint32_t> flat_first_;
  std::vector<flat_edge_t> flat_edges_;
  std::vector<flat_hop_t> flat_hops_;  // the same edges without their corridors
  // Shortest distances over flat_hops_, one row per goal node; empty when
  // the floor has too many exits to keep them.
  std::vector<std::int32_t> flat_distances_;
  std::int32_t current_room_ = -1;
  bool map_changed_ = true;
  std::vector<std::uint8_t> map_block_;
  std::shared_ptr<const std::vector<D3DXVECTOR3>> grid_segments_;
  std::weak_ptr<grid_line_t> grid_line_;
  std::vector<std::weak_ptr<raw_grid_pts_t>> grid_pts_;
  std::vector<std::weak_ptr<raw_grid_dir_t>> grid_rays_;
  std::vector<std::weak_ptr<raw_grid_box_t>> grid_boxes_;
  std::vector<std::weak_ptr<grid_dir_t>> grid_dirs_;
  std::vector<std::weak_ptr<grid_oblique_t>> grid_obliques_;
  struct rect_less {
    bool operator()(const rect_t& a, const rect_t& b) const {
      return std::tie(a.x0, a.y0, a.x1, a.y1) < std::tie(b.x0, b.y0, b.x1, b.y1);
    }
  };
  std::map<rect_t, std::weak_ptr<grid_enclosed_t>, rect_less> grid_enclosed_;
  advancer::container_t* advancers_ = nullptr;
  draw::container_t* drawers_ = nullptr;
  bool reset_registered_ = false;
};

// The battle world's floor: the owned model and the references copied out of
// it after the build.
struct holder_t {
  std::unique_ptr<implement_t> floor;
  implement_t* model = nullptr;
  ROGUE::CRogueMap* map = nullptr;
  implement_t* model_again = nullptr;
};

// False when the holder already has a floor or the build throws.
bool build(holder_t& holder, const void* seed16, advancer::container_t* advancers, draw::container_t* drawers,
           const map_filler_t& fill);

// The floor set-up's entry: mode 0 generates, every other mode builds one
// room (mode 1 sized by the room record, mode 2 drawn from the battle
// constants). size gets the single room's size, (0, 0) for mode 0.
bool build_floor(holder_t& holder, const void* seed16, advancer::container_t* advancers, draw::container_t* drawers,
                 std::int32_t mode, std::uint32_t floor_number, std::pair<std::int32_t, std::int32_t>& size);

// One room of w x h tiles inside two wall tiles (three below); throws the
// generator's error when the tiles written do not add up, or when either
// size is below 1.
void single_room_layout(ROGUE::CRogueMap& map, std::int32_t w, std::int32_t h);

// The holder's route query, forwarded to its floor (empty without one).
std::vector<grid_no> find_route(const holder_t& holder, grid_no start, grid_no goal,
                                const std::vector<grid_no>& blocked);

}  // namespace ostrel::stratum
