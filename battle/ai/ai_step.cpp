/*
 * Moves a unit by one cell for the AI or the player's step command. A list of steps is walked
 * until the floor allows one; passives 26 and 43 may then turn it, the unit's area and facing
 * change at once, and a move order carries the result into the turn's list. For a player's unit
 * the old and new areas also decide whether a continuous move stops, with the last noticed hostile
 * remembered between steps. Random turns draw from the dungeon record's step engines, while the
 * shuffled list draws from the unit's own memory.
 */
#include "battle/ai/ai_step.h"

#include <cmath>
#include <limits>

#include "battle/act/orders.h"
#include "battle/ai/ai_cells.h"
#include "battle/ai/ai_operations.h"
#include "battle/board/main_queries.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/area_geometry.h"
#include "battle/logic/context_stack.h"
#include "battle/logic/placement.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_cast.h"
#include "battle/options.h"
#include "battle/stratum/grid.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/btConfig.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/random_draws.h"

namespace ostrel::battle::logic {

namespace {

using stratum::point_t;
using stratum::rect_t;

// Byte offset of a unit row's move duration (in 1/30 s).
constexpr std::size_t move_duration_offset = 0x3C;

bool continuous_move(system_t* world) { return world && has_main_continuation(*world); }

// The front of a step: orthogonal, the new area grown one cell forward and
// one to each side (so it keeps the new area's own cells and those beside
// them); diagonal, the area moved once more; else the area.
rect_t front_of(const rect_t& area, std::int32_t dir) {
  if (dir < 0 || dir > 7) return area;
  if ((dir & 1) != 0) return moved_area(area, dir);
  const point_t forward = stratum::dir_offset(dir);
  rect_t r = area;
  // The far edges x1 and y1 are exclusive, so growing a side means lowering x0 or raising x1. A
  // one-cell area at (5, 5) stepping towards +x becomes x 5 to 6 and y 4 to 6.
  if (forward.x < 0) r.x0 -= 1;
  if (forward.x > 0) r.x1 += 1;
  if (forward.y < 0) r.y0 -= 1;
  if (forward.y > 0) r.y1 += 1;
  if (forward.x == 0) {
    r.x0 -= 1;
    r.x1 += 1;
  } else {
    r.y0 -= 1;
    r.y1 += 1;
  }
  return r;
}

// Expects unit.area to hold the new position already and old_area the one before the step. Objects
// are looked for around the new area only, hostile units around both.
bool stop_test(system_t& world, unit::unit_t& unit, const rect_t& old_area, std::int32_t dir) {
  if (options::skip_enable != 0) return false;
  if (world.cell_index.any_in(unit.area, [](const std::shared_ptr<unit::object_t>&) { return true; })) return true;
  // An ltrap_t with ext set does not stop the move when it lies ahead; the test above still stops
  // on it once the unit stands on it.
  if (world.cell_index.any_in(front_of(unit.area, dir), [](const std::shared_ptr<unit::object_t>& object) {
        const auto* trap = dynamic_cast<const unit::ltrap_t*>(object.get());
        return !(trap && trap->ext);
      }))
    return true;
  const rect_t before = grown_area(old_area, 1);
  const rect_t after = grown_area(unit.area, 1);
  // The unit remembered from an earlier stop is tried first, which saves the walk over all units
  // while it is still alive and close.
  if (const auto seen = noticed_unit().lock()) {
    if (seen->hp() >= 1.0 && (overlaps(seen->area, before) || overlaps(seen->area, after))) return true;
  }
  for (const unit_map_t::entry_t& listed : world.units.list()) {
    // The aliasing constructor shares ownership through the listed object while pointing at its
    // unit part, so the result can be kept in noticed_unit().
    auto other = listed.unit ? std::shared_ptr<unit::unit_t>(*listed.object, listed.unit) : nullptr;
    if (!other || other.get() == &unit || !is_hostile(*other) || other->hp() < 1.0) continue;
    if (overlaps(other->area, before) || overlaps(other->area, after)) {
      noticed_unit() = other;
      return true;
    }
  }
  return false;
}

bool step_draw(Xorshift::xorshift_t<32>& engine, double p) { return data::chance_below(engine, p); }

}  // namespace

step_t make_step(const rect_t& area, std::int32_t dir) {
  const point_t o = stratum::dir_offset(dir);
  step_t s;
  s.dir = dir;
  s.x = area.x0 + o.x;
  s.y = area.y0 + o.y;
  s.grid_no = static_cast<std::int32_t>(stratum::to_grid_no({s.x, s.y}));
  return s;
}

bool avoid_marked(system_t* world, std::int32_t avoid) {
  return avoid == 1 && world && !world->marked_cells().empty();
}

bool ai_step(orders_t& orders, unit::unit_t& unit, std::int32_t kind, std::int32_t avoid, std::int32_t dir,
             bool no_deviation) {
  system_t* world = unit.system;
  const bool player_side = is_player(unit);
  bool p26_applied = false;
  // Set before any draw, so passive 43 is skipped for this step even when the draws below leave
  // the direction alone.
  if (unit.has_passive(26) && !no_deviation && !(player_side && continuous_move(world))) {
    p26_applied = true;
    auto& record = data::dungeon_section().get_for_update();
    auto& config = data::config_t::instance();
    if (step_draw(record.ai_step_rng(0), config.get_double(32, 0.5))) {
      // A swallowed step still returns true, but the unit keeps its area and no order is added.
      if (step_draw(record.ai_step_rng(1), config.get_double(33, 0.5))) return true;
      const auto r = static_cast<std::int32_t>(Xorshift::uniform_index32(record.ai_step_rng(1), 8));
      // Scans all eight directions from a random start, so r = 6 tries 6, 7, 0, 1 and so on. The
      // unit's present facing is passed over, and if nothing fits the requested direction stays.
      for (std::int32_t k = 0; k < 8; ++k) {
        const std::int32_t d = (r + k) % 8;
        if (d != unit.dir && can_step_dir(unit, d, 0)) {
          dir = d;
          break;
        }
      }
    }
  }
  if ((!p26_applied || no_deviation) && unit.has_passive(43) && kind != 2) {
    auto& record = data::dungeon_section().get_for_update();
    // Kind 0 deviates half the time and other kinds whenever a neighbour fits; the first engine is
    // not drawn from for those.
    if (kind != 0 || step_draw(record.ai_step_rng(0), 0.5)) {
      const std::int32_t s = step_draw(record.ai_step_rng(1), 0.5) ? -1 : 1;
      const auto player = world ? world->active_player() : nullptr;
      const bool marks = avoid_marked(world, avoid);
      // Tries the two neighbouring directions, the drawn side first. Adding 8 keeps the remainder
      // from going negative: dir 0 with s = -1 gives 7, then 1.
      for (const std::int32_t d : {(dir + s + 8) % 8, (dir - s + 8) % 8}) {
        if (!can_step_dir(unit, d, 0)) continue;
        const rect_t m = moved_area(unit.area, d);
        // A unit with party bit 1 may only deviate to a place that still touches the active
        // player.
        if (has_party_bit_1(unit) && player && !is_adjacent_area(m, player->area)) continue;
        if (marks && world->any_cell_marked(m)) continue;
        dir = d;
        break;
      }
    }
  }
  const rect_t old_area = unit.area;
  if (dir >= 0 && dir <= 7) unit.dir = dir;
  unit.area = moved_area(unit.area, dir);
  bool stop = player_side && world && stop_test(*world, unit, old_area, dir);
  std::int32_t move_kind = 0;
  if (player_side) {
    // The stop test has already run and may have updated the noticed unit; a continuous move only
    // discards its answer.
    if (continuous_move(world)) {
      move_kind = 2;
      stop = false;
    }
  } else {
    move_kind = kind != 0 ? 1 : 0;
  }
  auto order = std::make_shared<act::move_t>();
  order->serial = unit.serial;
  order->x = unit.area.x0;
  order->y = unit.area.y0;
  order->dir = dir;
  const auto frames = row_field<std::int32_t>(unit.data, move_duration_offset);
  // A duration of 0 frames is passed on as NaN, which keeps it apart from a real length; 45 frames
  // give 1.5 seconds.
  order->duration = frames == 0 ? std::numeric_limits<double>::quiet_NaN() : frames / 30.0;
  order->is_player = player_side;
  order->is_valet = has_party_bit_1(unit);
  order->busy_token = stop;
  order->speed_mode = move_kind;
  order->focus = player_side ? unit.serial : 0;
  orders.push_back(std::move(order));
  return true;
}

std::int32_t try_steps(orders_t& orders, unit::unit_t& unit, std::int32_t kind, std::int32_t avoid,
                       const std::vector<step_t>& steps, std::int32_t option) {
  // The floor test is for the listed direction, while ai_step may still turn or swallow the step.
  // A result of 1 therefore means a step was spent, not that the unit moved that way.
  for (const step_t& s : steps) {
    if (s.dir == -1) return -1;
    if (can_step_dir(unit, s.dir, option)) {
      ai_step(orders, unit, kind, avoid, s.dir, false);
      return 1;
    }
  }
  return 0;
}

bool try_steps_bool(orders_t& orders, unit::unit_t& unit, std::int32_t kind, const std::vector<step_t>& steps) {
  // A staying step gives -1 and so counts as success here, just like a step made.
  return try_steps(orders, unit, kind, 0, steps, step_option(kind)) != 0;
}

std::vector<step_t> shuffled_steps(unit::unit_t& unit) {
  std::vector<step_t> steps;
  steps.reserve(8);
  for (std::int32_t d = 0; d < 8; ++d) steps.push_back(make_step(unit.area, d));
  // A unit without an AI memory gets the steps in plain order 0 to 7.
  if (ai_t* ai = ai_memory(unit)) shuffle_from_second(ai->move_rng, std::span<step_t>(steps));
  return steps;
}

}  // namespace ostrel::battle::logic
