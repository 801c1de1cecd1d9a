// Which cells a unit reaches and whom it may act on: offset patterns placed
// on the floor and filtered by terrain, the side relation of two units with
// the meddling exceptions, the reach test with the corridor line rule, first
// targets in the world's unit map, and small cell and direction tests. Every
// function is a pure query, except the meddling scopes the turn code pushes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/range/range_table.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"
#include "data/xorshift.h"

namespace ostrel::stratum {
class implement_t;
}
namespace ostrel::info {
struct skillinf_t;
}
namespace ostrel::battle::unit {
struct basic_attack_t;
}

namespace ostrel::battle::logic {

// ---- cells and directions ----

// A corridor cell: its kind is not wall and it belongs to no room. Cells
// outside the grid (or without a floor) read as walls.
bool is_open_cell(const stratum::implement_t* floor, stratum::point_t cell);
// The eight-way direction (0 north, clockwise) of an offset; -1 for (0, 0).
std::int32_t dir8_of_offset(float x, float y);
// Half-open overlap of the unit's area and the rectangle.
bool area_overlaps(const unit::unit_t& unit, const stratum::rect_t& r);
// The rectangle's cells, sorted by (y, x).
offset_list_t rect_cells(const stratum::rect_t& area);
// The cells' numbers on the grid, sorted (cells outside the grid left out).
std::vector<stratum::grid_no> to_grid_nos(const offset_list_t& cells);

// ---- placement and reach cells ----

// The unit holds another unit and is not itself held.
bool hold_flag(const unit::unit_t& unit);
// Inserts the top-left cell of the unit this unit holds at its sorted place,
// unless it is there.
void add_held_unit_cell(const unit::unit_t& unit, offset_list_t& cells);
// The offsets placed at the area's top-left cell and filtered by the entry's
// terrain flags; a = 1 keeps a first cell inside the area through the
// connection rules, b = 1 adds the held unit's cell for a holding unit.
offset_list_t place_offsets(const offset_list_t& offsets, const rangeinf_t* entry, const system_t* world,
                            const unit::unit_t* unit, const stratum::rect_t& area, bool hold, std::int32_t a,
                            std::int32_t b);
// The unit's plain-strike range key: its attack code and passive-86 rows.
range_key_t range_key_of(const unit::unit_t& unit);
// The mode of the unit's plain strike.
std::int32_t strike_mode_of(const unit::unit_t& unit);
offset_list_t reach_cells_for(const range_key_t& key, const unit::unit_t& unit, std::int32_t mode,
                              std::int32_t direction, std::int32_t a, std::int32_t b);
// The plain-strike cells toward one direction, and in every direction.
offset_list_t facing_reach_cells(const unit::unit_t& unit, std::int32_t direction);
offset_list_t reach_cells_of(const unit::unit_t& unit);
// The same cells when one of them can lie in the box (half-open), else
// possibly none: the offsets' bounds are asked first, and the cells placed
// only when those meet the box. `attack` is the unit's level_variant() as the
// caller has just read it, so that it is not read again.
offset_list_t reach_cells_meeting(const unit::unit_t& unit, const unit::basic_attack_t& attack,
                                  const stratum::rect_t& box);

// ---- relations ----

namespace IS_MEDDLING_UNIT {
enum TREATMENT : std::int32_t { NONE = 0, LISTED_CELLS = 1, ALL_MEDDLING = 2, NORMAL = 3 };
}
struct meddling_record_t {
  IS_MEDDLING_UNIT::TREATMENT treatment = IS_MEDDLING_UNIT::NONE;
  std::vector<stratum::grid_no> cells;
};
// The caller keeps the record alive for the scope.
std::shared_ptr<meddling_record_t> push_meddling_normal();
std::shared_ptr<meddling_record_t> push_meddling_cells(const std::vector<stratum::grid_no>& cells);
// The innermost live record, or a record of treatment none.
std::shared_ptr<const meddling_record_t> current_meddling();

bool relation_allows(const unit::unit_t& user, const unit::unit_t& target, std::int32_t mode, bool meddling);
bool relation_test(const unit::unit_t& user, const unit::unit_t& target, std::int32_t mode);
// relation_test against one target for many users, the target's own part
// (concealed, marked as meddling) read once: for a walk over the users in
// which nothing changes the target.
class relation_to_t {
 public:
  explicit relation_to_t(const unit::unit_t& target);
  bool allows(const unit::unit_t& user, std::int32_t mode) const;

 private:
  const unit::unit_t& target_;
  bool concealed_ = false;
  bool meddling_ = false;
};

// ---- reach ----

bool target_in_reach(const unit::unit_t& user, const stratum::rect_t& target_area, bool line_check,
                     const offset_list_t& sorted_cells);
bool is_target_in_cells(const unit::unit_t& user, const unit::unit_t& target, std::int32_t mode, bool line_check,
                        const offset_list_t& cells);
// The same with the cells of the entry placed at the user's facing.
bool is_target_in_range(const unit::unit_t& user, const unit::unit_t& target, std::int32_t mode, bool line_check,
                        std::int32_t offsets_mode, const rangeinf_t* entry);
// The relation mode and line check of the skill row, within the user's
// plain-strike cells in every direction, or toward one direction.
bool can_reach_target(const unit::unit_t& user, const info::skillinf_t& row, const unit::unit_t& target);
bool can_reach_target_facing(const unit::unit_t& user, const info::skillinf_t& row, const unit::unit_t& target,
                             std::int32_t direction);
bool can_strike_target(const unit::unit_t& user, const unit::unit_t& target);
// The target's area (its holder's with the hold flag, when it is held)
// overlaps the unit's area grown by r.
bool unit_near_area(const unit::unit_t& unit, const unit::unit_t& target, std::int32_t r, bool hold);

// A unit object counts by its area overlapping the unit's area grown by r,
// another floor object by its cell lying in it.
bool object_near_area(const unit::unit_t& unit, std::int32_t r, const unit::object_t& object);
struct near_rule_t {
  std::int32_t radius = 0;
  // Asks the radius even when a room is given.
  bool force = false;
};
// In the given room (a room index, -1 none) by the target's top-left cell,
// unless forced; else near by the radius rule of unit_near_area.
bool unit_in_room_or_near(const unit::unit_t& unit, const unit::unit_t& target, std::int32_t room,
                          const near_rule_t& rule);
// Some unit of the world has passive 0x83 (with `friendly_only`, also bit
// 0x2 of its friendly side).
bool any_unit_with_passive(const system_t& world, bool friendly_only);

// ---- small helpers ----

double vector_length(float x, float y);
// (angle, length) of the offset.
std::pair<double, double> polar_of(float x, float y);
// Bits 4-5 of the row's byte 84.
std::int32_t relation_mode_of(const info::skillinf_t& row);
// Equal bounds give the bound without a draw; otherwise a uniform value in
// [min, max] (a full 32-bit span takes one raw draw).
std::int32_t random_between(Xorshift::xorshift_t<64>& engine, std::int32_t a, std::int32_t b);
// Current life of at least 1.
bool is_alive(const unit::unit_t& unit);

// The first live unit of the world's unit map that passes the relation and
// reach tests (and lies near the user when a radius is given).
std::shared_ptr<unit::unit_t> find_first_target(const unit::unit_t& user, std::int32_t mode, bool line_check,
                                                const offset_list_t& cells, std::optional<std::int32_t> radius,
                                                bool hold);
std::shared_ptr<unit::unit_t> find_first_target_in_reach(const unit::unit_t& user, std::int32_t mode,
                                                         bool line_check, std::optional<std::int32_t> radius,
                                                         bool hold);
// Within the plain-strike cells of one direction, with the line check.
std::shared_ptr<unit::unit_t> find_first_target_facing(const unit::unit_t& user, std::int32_t mode,
                                                       std::int32_t direction, std::optional<std::int32_t> radius);
// The first hostile unit the plain strike reaches.
std::shared_ptr<unit::unit_t> find_strike_target(const unit::unit_t& user);
// The first unit whose area holds the cell (with hold mode 1 the rectangle
// of a hold pair) and that passes the relation and reach tests.
std::shared_ptr<unit::unit_t> find_unit_at_cell(const unit::unit_t& user, stratum::point_t cell, std::int32_t mode,
                                                bool line_check, const offset_list_t& cells,
                                                std::optional<std::int32_t> radius, std::int32_t hold_mode);

}  // namespace ostrel::battle::logic
