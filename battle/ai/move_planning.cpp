/*
 * Chooses a unit's next one-cell step by listing candidate directions, scoring them, shuffling
 * them and sorting them stably, so the shuffle decides between equal scores. step_toward_area is
 * the base that the moves toward a cell, an exit or a corridor end in, while approach_target first
 * tries a ranking of its own that counts the units able to strike each place. The unit's AI memory
 * carries the state: the move engine feeds the shuffles, the trail and the exit memory steer it
 * away from visited cells. The rankings drop the goal cell, so the two group movers write it back
 * after their step.
 */
#include "battle/ai/move_planning.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <span>

#include "battle/ai/ai_cells.h"
#include "battle/ai/ai_operations.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/placement.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_cast.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"

namespace ostrel::battle::logic {

namespace {

using stratum::float_point_t;
using stratum::point_t;
using stratum::rect_t;

// A unit without a floor gets the same -1 as a cell outside every room, so callers then use the
// corridor rules.
std::int32_t room_of_cell(const unit::unit_t& unit, point_t p) {
  const auto* floor = floor_of_unit(unit);
  return floor ? floor->room_of(stratum::to_grid_no(p)) : -1;
}

// Straight-line distance, worked out in double and narrowed at the end; it serves as the last
// tie-break between directions.
float centre_gap(float_point_t a, float_point_t b) {
  return static_cast<float>(std::hypot(static_cast<double>(a.x) - b.x, static_cast<double>(a.y) - b.y));
}

// A goal kept from an earlier group move must not outlive a move made for another reason, so each
// ranking calls this before it steps.
void clear_goal(unit::unit_t& unit) {
  if (ai_t* ai = ai_memory(unit)) ai->goal_cell = -1;
}

// Shuffles the entries from index `from` on and leaves those before it in place. With staying at
// index 0 and from = 1, the directions are mixed while staying keeps its lead in a later stable
// sort. Without AI memory, or with fewer than two entries to mix, the list keeps its order and
// nothing is drawn from the engine.
template <class T>
void shuffle_tail(unit::unit_t& unit, std::vector<T>& list, std::size_t from) {
  ai_t* ai = ai_memory(unit);
  if (!ai || list.size() <= from + 1) return;
  shuffle_from_second(ai->move_rng, std::span<T>(list.data() + from, list.size() - from));
}

// The unit's strikers: for each other unit that can strike (not held away
// from the turn, with a plain strike whose relation admits the unit), its
// reach cells and the row's flag. Only a unit whose reach can meet the box
// (where the unit's candidate areas lie) is listed: another's cells could
// not count against any of them.
struct striker_t {
  const unit::unit_t* unit = nullptr;
  offset_list_t cells;
  bool flag = false;
};

std::vector<striker_t> strikers_of(unit::unit_t& unit, const rect_t& box) {
  std::vector<striker_t> out;
  if (!unit.system) return out;
  // Nothing changes the unit during the walk: its side of the relation is
  // read once.
  const relation_to_t relation(unit);
  for (const unit_map_t::entry_t& listed : unit.system->units.list()) {
    const unit::unit_t* other = listed.unit;
    if (!other || other == &unit || other->hp() < 1.0) continue;
    const auto& variant = other->level_variant();
    if (!variant.row) continue;
    const auto flags = variant.row->flags84;
    // Both branches amount to bits 0x30 shifted down by four: flags 0x30 give mode 3, 0x20 give 2,
    // 0x10 give 1 and neither bit gives 0.
    const std::int32_t mode = (flags & 0x20u) != 0 ? static_cast<std::int32_t>(((flags & 0x10u) | 0x20u) >> 4)
                                                   : static_cast<std::int32_t>((flags & 0x10u) >> 4);
    // The relation turns most units away, so it is asked before the passive.
    if (!relation.allows(*other, mode) || other->has_passive(131)) continue;
    // The reach is computed once per striker and kept, since approach_target tests the same cells
    // against every candidate place.
    offset_list_t cells = reach_cells_meeting(*other, variant, box);
    if (cells.empty()) continue;
    out.push_back({other, std::move(cells), (flags & 0x40u) != 0});
  }
  return out;
}

}  // namespace

// Ranks staying (unless no_stay) and the directions by their distance to the target, then hands
// the whole order to try_steps, so a refused direction gives way to the next best.
std::int32_t step_toward_area(orders_t& orders, unit::unit_t& unit, std::int32_t kind, bool no_stay,
                              std::int32_t avoid, const rect_t& target) {
  const float_point_t tc = stratum::rect_centre(target);
  const float_point_t uc = stratum::rect_centre(unit.area);
  const std::int32_t room = room_of_cell(unit, {unit.area.x0, unit.area.y0});
  std::vector<direction_rank_t> ranks;
  ranks.reserve(9);
  if (!no_stay) {
    direction_rank_t stay;
    // The mark of staying is left at 0 and is not looked up, so with marks in force a step onto
    // marked cells ranks behind staying even when it leads nearer.
    stay.centre_distance = centre_gap(tc, uc);
    stay.sum_distance = area_sum_distance(target, unit.area);
    stay.near_distance = room != -1 ? area_distance(target, unit.area) : stay.sum_distance;
    ranks.push_back(stay);
  }
  const std::size_t first = ranks.size();
  const bool marks = room != -1 && avoid_marked(unit.system, avoid);
  for (std::int32_t d = 0; d < 8; ++d) {
    // Outside rooms the odd directions are not candidates, and the near distance below is the sum
    // distance, so both keys then measure the same thing.
    if (room == -1 && (d & 1) != 0) continue;
    const rect_t m = moved_area(unit.area, d);
    direction_rank_t r;
    r.dir = d;
    r.sum_distance = area_sum_distance(target, m);
    r.near_distance = room == -1 ? r.sum_distance : area_distance(target, m);
    if (marks) r.marked = unit.system->any_cell_marked(m) ? 1 : 0;
    const point_t o = stratum::dir_offset(d);
    r.centre_distance = centre_gap(tc, {uc.x + static_cast<float>(o.x), uc.y + static_cast<float>(o.y)});
    ranks.push_back(r);
  }
  // Must come before the sort: the stable sort keeps this random order among equal directions, and
  // staying, which sits before `first`, still wins a full tie.
  shuffle_tail(unit, ranks, first);
  // Each key counts only when the ones before it are equal. Of two unmarked steps with near
  // distance 2 and sums 3 and 4, the one with sum 3 goes first, whatever their centre distances
  // are.
  stable_sort_few(ranks, [](const direction_rank_t& a, const direction_rank_t& b) {
    if (a.marked != b.marked) return a.marked < b.marked;
    if (a.near_distance != b.near_distance) return a.near_distance < b.near_distance;
    if (a.sum_distance != b.sum_distance) return a.sum_distance < b.sum_distance;
    return a.centre_distance < b.centre_distance;
  });
  // Callers that want to keep a goal have to store it again after this function returns.
  clear_goal(unit);
  std::vector<step_t> steps;
  steps.reserve(ranks.size());
  for (const auto& r : ranks) steps.push_back(make_step(unit.area, r.dir));
  return try_steps(orders, unit, kind, avoid, steps, step_option(kind));
}

// True covers staying as well as stepping, since both -1 and 1 are non-zero; a cell without
// coordinates gives false before anything is ranked.
bool step_toward_cell(orders_t& orders, unit::unit_t& unit, std::int32_t kind, bool no_stay, std::int32_t avoid,
                      std::int32_t cell) {
  const point_t p = point_of_cell(cell);
  if (p.x == stratum::none || p.y == stratum::none) return false;
  return step_toward_area(orders, unit, kind, no_stay, avoid, cell_area(p)) != 0;
}

// Works in up to three stages: the ranked step when `ranked` is set, then a way through the
// corridor cells between here and the goal, then the plain step toward the target. A later stage
// runs when the earlier ones gave 0, and no_fallback leaves out the last one.
std::int32_t approach_target(orders_t& orders, unit::unit_t& unit, std::int32_t kind, bool no_stay,
                             bool no_fallback, bool ranked, std::int32_t room, const rect_t& target,
                             bool* corridor_blocked) {
  if (corridor_blocked) *corridor_blocked = false;
  const std::int32_t option = step_option(kind);
  const stratum::grid_no goal = stratum::to_grid_no({target.x0, target.y0});
  if (ranked) {
    std::vector<approach_rank_t> ranks;
    ranks.reserve(9);
    // Serves as the score of staying and, in a corridor, as the bar a step has to get under when
    // the way is blocked.
    const std::int32_t here_sum = area_sum_distance(target, unit.area);
    if (!no_stay) {
      approach_rank_t stay;
      stay.sum_distance = here_sum;
      stay.near_distance = room != -1 ? area_distance(target, unit.area) : here_sum;
      stay.x = unit.area.x0;
      stay.y = unit.area.y0;
      ranks.push_back(stay);
    }
    const std::size_t first = ranks.size();
    const auto add = [&](std::int32_t d, const rect_t& m, bool room_measure) {
      approach_rank_t r;
      r.dir = d;
      r.x = m.x0;
      r.y = m.y0;
      r.sum_distance = area_sum_distance(target, m);
      r.near_distance = room_measure ? area_distance(target, m) : r.sum_distance;
      ranks.push_back(r);
    };
    // Every step's area (the unit's size from a cell next to its top-left
    // cell) lies within its area so sized and grown by one cell: the units
    // meeting that are the only ones a step's free test can find.
    const rect_t around = grown_area({unit.area.x0, unit.area.y0, std::max(unit.area.x1, unit.area.x0 + unit.size),
                                      std::max(unit.area.y1, unit.area.y0 + unit.size)},
                                     1);
    const std::vector<const unit::unit_t*> near = units_meeting(unit, around);
    const auto free_at = [&](const rect_t& m) {
      return is_area_free_among(unit, option, {m.x0, m.y0, m.x0 + unit.size, m.y0 + unit.size}, near);
    };
    if (room != -1) {
      for (std::int32_t d = 0; d < 8; ++d) {
        const rect_t m = moved_area(unit.area, d);
        if (free_at(m)) add(d, m, true);
      }
    } else {
      // The look for a blocking unit is made when the caller forbids both staying and the
      // fallback, and the unit has a level row to strike with.
      const bool strike_check = no_stay && no_fallback && unit.level_variant().row != nullptr;
      bool blocked = false;
      for (std::int32_t d = 0; d < 8; d += 2) {
        const rect_t m = moved_area(unit.area, d);
        if (free_at(m)) {
          add(d, m, false);
        } else if (strike_check && rect_is_floor(floor_of_unit(unit), m) && unit.system) {
          for (const unit_map_t::entry_t& listed : unit.system->units.list()) {
            const auto* other = listed.unit;
            if (!other || other == &unit) continue;
            const auto& a = other->area;
            // The areas are half-open: a unit with x0 = 4 and x1 = 5 covers column 4 but not
            // column 5. The test asks whether the other unit covers the top-left cell of the
            // refused place.
            if (a.x0 <= m.x0 && m.x0 < a.x1 && a.y0 <= m.y0 && m.y0 < a.y1 &&
                can_reach_target_facing(unit, *unit.level_variant().row, *other, d)) {
              blocked = true;
              break;
            }
          }
        }
      }
      if (blocked) {
        // With a unit that can be struck in the way, steps that do not lead nearer are dropped, so
        // the unit does not turn back from it. At a distance of 4 a step to 5 or to 4 goes and a
        // step to 3 stays. Outside rooms the near distance is the sum, so both sides use one
        // measure.
        std::erase_if(ranks, [here_sum](const approach_rank_t& r) { return r.near_distance >= here_sum; });
        if (corridor_blocked) *corridor_blocked = true;
      }
    }
    // With a single candidate the threat could not change the order, so the walk over all units is
    // spared.
    if (ranks.size() >= 2) {
      // Encloses every candidate place, so that strikers_of can leave out units whose reach
      // touches none of them.
      rect_t box{ranks.front().x, ranks.front().y, ranks.front().x, ranks.front().y};
      for (const auto& r : ranks) {
        box.x0 = std::min(box.x0, r.x);
        box.y0 = std::min(box.y0, r.y);
        box.x1 = std::max(box.x1, r.x + unit.size);
        box.y1 = std::max(box.y1, r.y + unit.size);
      }
      const auto strikers = strikers_of(unit, box);
      if (!strikers.empty()) {
        const rect_t home = unit.area;
        for (auto& r : ranks) {
          // The unit is put on the candidate place for the test. Its own area has to come back
          // after the loop, before any step is checked or made, so the loop must not be left
          // early.
          unit.area = {r.x, r.y, r.x + unit.size, r.y + unit.size};
          for (const auto& s : strikers)
            if (target_in_reach(*s.unit, unit.area, s.flag, s.cells)) ++r.threat;
        }
        unit.area = home;
      }
    }
    shuffle_tail(unit, ranks, first);
    const bool friendly = is_party(unit);
    // Party units put the threat before the sum distance, the others after it. With equal near
    // distances, a place with sum 3 and two strikers against one with sum 4 and none: a party unit
    // takes the second, any other unit the first.
    stable_sort_few(ranks, [friendly](const approach_rank_t& a, const approach_rank_t& b) {
      if (a.near_distance != b.near_distance) return a.near_distance < b.near_distance;
      if (friendly) {
        if (a.threat != b.threat) return a.threat < b.threat;
        return a.sum_distance < b.sum_distance;
      }
      if (a.sum_distance != b.sum_distance) return a.sum_distance < b.sum_distance;
      return a.threat < b.threat;
    });
    clear_goal(unit);
    for (const auto& r : ranks) {
      // Reaching staying ends the approach with -1: the directions ranked behind it are not tried,
      // nor are the later stages.
      if (r.dir == -1) return -1;
      // The list was filtered by free area (and by option); the step itself still has to be
      // allowed, and a refusal moves on to the next rank.
      if (can_step_dir(unit, r.dir, option)) {
        ai_step(orders, unit, kind, 0, r.dir, false);
        return 1;
      }
    }
  }
  const auto* floor = floor_of_unit(unit);
  const stratum::grid_no here = stratum::to_grid_no({unit.area.x0, unit.area.y0});
  if (floor && here != stratum::no_cell && goal != stratum::no_cell) {
    if (room != -1 && floor->room_of(goal) != room) {
      // The goal lies outside the unit's room, so the unit makes for the first cell of the route
      // that belongs to no room, which is where the route leaves the rooms. Later cells are not
      // tried: if no step toward that one is made, the corridor span below gets its turn.
      for (const stratum::grid_no cell : floor->find_route(here, goal, {})) {
        if (cell == here) continue;
        if (floor->room_of(cell) != -1) continue;
        if (const std::int32_t c = step_toward_area(orders, unit, kind, no_stay, 0,
                                                    cell_area(point_of_cell(cell)));
            c != 0)
          return c;
        break;
      }
    }
    // The corridor's cells between the unit and the goal run from `lower`
    // (next to the earlier of the two in the corridor's walking order) to
    // `upper` (next to the later), and a span that is not empty holds at
    // least two: the unit heads for the one next to itself, `lower` when it
    // comes first and `upper` when the goal does. Should that cell be the
    // unit's own or the goal (a corridor that passes a cell twice), the one
    // after it inside the span is taken.
    const stratum::corridor_span_t span = floor->corridor_between(here, goal, {});
    if (span.found && span.upper != span.lower) {
      stratum::grid_no cell = stratum::no_cell;
      if (!span.reversed) {
        cell = *span.lower;
        if (cell == here || cell == goal) cell = *std::next(span.lower);
      } else {
        cell = *span.upper;
        if (cell == here || cell == goal) cell = *std::prev(span.upper);
      }
      if (cell != stratum::no_cell) {
        if (const std::int32_t c = step_toward_area(orders, unit, kind, no_stay, 0,
                                                    cell_area(point_of_cell(cell)));
            c != 0)
          return c;
      }
    }
  }
  // The 0 tells the caller that neither the ranking nor the corridor gave a step, so it can try
  // something else.
  if (no_fallback) return 0;
  return step_toward_area(orders, unit, kind, no_stay, 0, target);
}

// Staying is not among the candidates, and without points there is nothing to rank, hence false.
bool step_away_from_points(orders_t& orders, unit::unit_t& unit, std::int32_t kind,
                           const std::vector<float_point_t>& points) {
  if (points.empty()) return false;
  const bool in_room = room_of_cell(unit, {unit.area.x0, unit.area.y0}) != -1;
  const float_point_t uc = stratum::rect_centre(unit.area);
  struct scored_t {
    std::int32_t dir;
    float score;
  };
  std::vector<scored_t> list;
  list.reserve(8);
  for (std::int32_t d = 0; d < 8; ++d) {
    const point_t o = stratum::dir_offset(d);
    const float cx = uc.x + static_cast<float>(o.x);
    const float cy = uc.y + static_cast<float>(o.y);
    float score = -std::numeric_limits<float>::infinity();
    for (const auto& p : points) {
      const float ax = std::fabs(cx - p.x);
      const float ay = std::fabs(cy - p.y);
      // The gap follows the way of walking: the larger axis gap in a room, the sum of both
      // outside. Gaps of 2 and 1 make 2 in a room and 3 in a corridor.
      score = std::max(score, in_room ? std::max(ax, ay) : ax + ay);
    }
    list.push_back({d, score});
  }
  shuffle_tail(unit, list, 0);
  stable_sort_few(list, [](const scored_t& a, const scored_t& b) { return a.score > b.score; });
  clear_goal(unit);
  std::vector<step_t> steps;
  steps.reserve(8);
  for (const auto& s : list) steps.push_back(make_step(unit.area, s.dir));
  return try_steps(orders, unit, kind, 0, steps, step_option(kind)) != 0;
}

bool step_away_from(orders_t& orders, unit::unit_t& unit, std::int32_t kind, const rect_t& area) {
  std::vector<float_point_t> points;
  points.reserve(8);
  points.push_back(stratum::rect_centre(area));
  if (unit.system) unit_centres(*unit.system, points);
  return step_away_from_points(orders, unit, kind, points);
}

// Sorts the shuffled steps by where their cell stands in the unit's trail, the latest position
// first. The three results let a caller tell a unit without a trail (0) from one whose steps were
// all refused (-1).
std::int32_t random_step(orders_t& orders, unit::unit_t& unit, std::int32_t kind) {
  ai_t* ai = ai_memory(unit);
  if (!ai || ai->trail.empty()) return 0;
  ai->goal_cell = -1;
  std::vector<step_t> steps = shuffled_steps(unit);
  const auto position = [ai](const step_t& s) {
    const auto it = std::find(ai->trail.begin(), ai->trail.end(), s.grid_no);
    // A cell missing from the trail gets the trail's length, the highest value there is. With a
    // trail of five cells it scores 5 and the front cell 0, so new cells are tried first and the
    // front cell last.
    return static_cast<std::size_t>(it - ai->trail.begin());
  };
  std::stable_sort(steps.begin(), steps.end(),
                   [&position](const step_t& a, const step_t& b) { return position(a) > position(b); });
  return try_steps(orders, unit, kind, 0, steps, step_option(kind)) != 0 ? 1 : -1;
}

// Keeps heading for one cell of the group over several calls: the stored goal is drawn anew when
// it is unset or belongs to another group.
bool step_toward_group_cell(orders_t& orders, unit::unit_t& unit, std::int32_t kind, std::int32_t group) {
  const auto* floor = floor_of_unit(unit);
  ai_t* ai = ai_memory(unit);
  if (!floor || !ai) return false;
  std::vector<stratum::grid_no> cells = floor->group_at(group);
  if (cells.empty()) return false;
  if (ai->goal_cell == -1 || std::find(cells.begin(), cells.end(), ai->goal_cell) == cells.end()) {
    ai->goal_cell = -1;
    if (!ai->exit_memory.empty()) {
      // Mixing the cells first makes the choice random among equals, because a later cell has to
      // beat the best position strictly.
      shuffle_from_second(ai->move_rng, std::span<stratum::grid_no>(cells));
      std::size_t best_at = 0;
      stratum::grid_no best = cells.front();
      for (const stratum::grid_no c : cells) {
        const auto it = std::find(ai->exit_memory.begin(), ai->exit_memory.end(), c);
        // As with the trail, a cell not in the memory scores its length. With a memory of A, B and
        // the group A, B, C the positions are 0, 1 and 2, so C becomes the goal.
        const auto at = static_cast<std::size_t>(it - ai->exit_memory.begin());
        if (c == cells.front() || at > best_at) {
          if (c != cells.front() && at <= best_at) continue;
          best_at = at;
          best = c;
        }
      }
      ai->goal_cell = best;
    } else {
      ai->goal_cell = cells[Xorshift::uniform_index64(ai->move_rng, static_cast<std::uint32_t>(cells.size()))];
    }
  }
  const auto goal = static_cast<stratum::grid_no>(ai->goal_cell);
  const std::int32_t c = step_toward_area(orders, unit, kind, false, 1, cell_area(point_of_cell(goal)));
  // step_toward_area has cleared the goal by now; without this line a new one would be drawn on
  // every call.
  ai->goal_cell = goal;
  return c != 0;
}

// Picks the group's cell nearest to the unit among those it is strictly nearer to than `other` is.
// The choice is made afresh on each call, and without such a cell the result is false and the
// stored goal stays as it was.
bool step_toward_near_group_cell(orders_t& orders, unit::unit_t& unit, std::int32_t kind, std::int32_t group,
                                 const unit::unit_t& other) {
  const auto* floor = floor_of_unit(unit);
  if (!floor) return false;
  const float_point_t uc = stratum::rect_centre(unit.area);
  const float_point_t oc = stratum::rect_centre(other.area);
  const auto sq = [](float_point_t a, float_point_t b) {
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    return dx * dx + dy * dy;
  };
  stratum::grid_no chosen = stratum::no_cell;
  double best = std::numeric_limits<double>::infinity();
  for (const stratum::grid_no cell : floor->group_at(group)) {
    const float_point_t p = stratum::to_float_point(point_of_cell(cell));
    const double mine = sq(p, uc);
    // Squared distances are enough for comparing. A cell at 4 from the unit and 9 from the other
    // qualifies, one at 9 and 9 does not; of two equally near cells the first listed stays.
    if (!(mine < sq(p, oc)) || !(mine < best)) continue;
    best = mine;
    chosen = cell;
  }
  if (chosen == stratum::no_cell) return false;
  const std::int32_t c = step_toward_area(orders, unit, kind, false, 0, cell_area(point_of_cell(chosen)));
  // Stored after the step, which clears it, so that step_toward_group_cell can go on toward the
  // same cell.
  if (ai_t* ai = ai_memory(unit)) ai->goal_cell = chosen;
  return c != 0;
}

}  // namespace ostrel::battle::logic
