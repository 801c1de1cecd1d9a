/*
 * Exchanges the user with its target, and rearranges the valets around the player. The exchange
 * takes its cells from swap_cells and moves both units at once. For the rearrangement, planner_t
 * tries an arrangement on the live grid: companions are listed, lifted, placed by one of three
 * methods and read out with collect before the planner's destructor puts them back, so that a plan
 * leaves just a placements_t. repos_valet_t makes this plan before the targets are computed,
 * applies a target's entry in compute and marks the placement as done afterwards. collect_cells
 * runs the same plan to tell which cells it would fill.
 */
#include "battle/logic/effects/moves/swap_actions.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/condition_changes.h"
#include "battle/logic/effect_common.h"
#include "battle/logic/effects/moves/movement_actions.h"
#include "battle/logic/placement.h"
#include "battle/logic/range/range_effect_area.h"
#include "battle/logic/range/range_effect_cells.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/hug.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "data/dungeon_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {

using stratum::point_t;
using stratum::rect_t;

constexpr std::int32_t sw_hold_condition = 0x24000007;



using effect_common::cell_step;


// ---- the planner ----

struct repos_companion_t {
  std::shared_ptr<unit::valet_unit_t> unit;
  std::int32_t dir_before = 0;
  point_t corner_before{0, 0};
  // True while the companion is lifted and has no cell yet. The placement steps skip it once this
  // is false, and collect leaves it out while it is true.
  bool to_place = false;
  // Tied to another unit by a hug, on either side of it; such a companion stays where it stands.
  bool held = false;
};

class planner_t {
 public:
  // The player's cell is copied here and the facing brought into 0 to 7, so the plan counts on the
  // player staying put while it runs.
  planner_t(system_t& world, unit::unit_t& player, std::int32_t facing)
      : world_(world), p_(player.cell()), f_(effect_common::wrap8(facing)) {}
  // Every companion the plan touched goes back, however the plan ends.
  ~planner_t() {
    // These are copies taken in lift, so later changes to the companions list do not touch the
    // corner and facing to go back to.
    for (repos_companion_t& c : touched_) {
      c.unit->move_to(c.corner_before);
      c.unit->dir = c.dir_before;
    }
  }
  planner_t(const planner_t&) = delete;
  planner_t& operator=(const planner_t&) = delete;

  // The living valets of the world, in unit-list order.
  void list_companions() {
    for (const auto& [key, object] : world_.units) {
      auto v = std::dynamic_pointer_cast<unit::valet_unit_t>(object);
      if (!v || !has_party_bit_1(*v) || v->hp() < 1.0) continue;
      repos_companion_t c;
      c.unit = v;
      c.dir_before = v->dir;
      c.corner_before = v->cell();
      c.held = v->hug.hug != nullptr || v->hug.lock() != nullptr;
      companions.push_back(c);
    }
  }
  // Takes the first `count` companions into the plan, lifting the ones
  // that nobody holds.
  void lift(std::size_t count) {
    // The count must not exceed the number of companions; the callers pass the full size or a
    // minimum with it.
    for (std::size_t i = 0; i < count; ++i) {
      repos_companion_t& c = companions[i];
      touched_.push_back(c);
      if (c.held) continue;
      // Away from its cell, the companion no longer blocks it, so free() can offer the old cells
      // of the lifted companions to any of them.
      c.unit->move_to(stratum::none_point);
      c.to_place = true;
    }
  }

  bool free(point_t p) const {
    if (p.x == stratum::none || static_cast<std::uint32_t>(p.x) >= stratum::grid_width ||
        static_cast<std::uint32_t>(p.y) >= stratum::grid_height)
      return false;
    const stratum::implement_t* floor = world_.stratum.model;
    // Besides lying on the grid, the cell needs a floor value other than 0. The overlap test below
    // then also rules out cells covered by a part of a larger unit.
    if (!floor || floor->cell_at(p).floor == 0) return false;
    const rect_t cell{p.x, p.y, p.x + 1, p.y + 1};
    for (const auto& [key, object] : world_.units)
      if (const auto* u = dynamic_cast<const unit::unit_t*>(object.get()); u && overlaps(u->area, cell)) return false;
    return true;
  }
  void place(repos_companion_t& c, point_t p, std::int32_t dir) {
    c.unit->move_to(p);
    c.unit->dir = dir;
    c.to_place = false;
  }
  // The first free cell of the search order around the centre.
  bool place_near(repos_companion_t& c, point_t centre, std::int32_t search_dir, std::int32_t dir) {
    // The search gives up after 99 cells and leaves the companion unplaced, for the caller to try
    // something else.
    for (std::uint32_t n = 1; n <= 99; ++n) {
      const point_t q = spiral_point(centre, n, static_cast<std::uint32_t>(effect_common::wrap8(search_dir)));
      if (free(q)) {
        place(c, q, dir);
        return true;
      }
    }
    return false;
  }
  // The free cell of the nearest ring around the centre that lies nearest
  // to the point (Manhattan; the first on ties).
  bool ring(repos_companion_t& c, point_t centre, point_t toward) {
    // The nearest ring with a free cell settles the search, even if a farther ring has a cell
    // closer to the given point. After radius 7 the companion stays unplaced.
    for (std::int32_t r = 1; r <= 7; ++r) {
      bool found = false;
      point_t best{0, 0};
      std::int64_t best_d = 0;
      for (std::int32_t y = centre.y - r; y <= centre.y + r; ++y)
        for (std::int32_t x = centre.x - r; x <= centre.x + r; ++x) {
          // Keeps the border of the square, since the inner cells belong to smaller rings: at
          // radius 2 that is 16 of 25 cells.
          if (std::max(std::abs(x - centre.x), std::abs(y - centre.y)) != r || !free({x, y})) continue;
          const std::int64_t d = std::abs(static_cast<std::int64_t>(x) - toward.x) +
                                 std::abs(static_cast<std::int64_t>(y) - toward.y);
          if (!found || d < best_d) {
            found = true;
            best = {x, y};
            best_d = d;
          }
        }
      if (found) {
        place(c, best, f_);
        return true;
      }
    }
    return false;
  }

  void restore_mode() {
    lift(companions.size());
    const auto& saved = data::dungeon_section().get().placement_map();
    const auto saved_of = [&saved](const repos_companion_t& c) {
      const auto it = saved.find(c.unit->valet_id);
      return it == saved.end() ? nullptr : &it->second;
    };
    // Exact saved cells are filled first, so that a companion looking for a substitute below
    // cannot take a cell saved for another one.
    for (repos_companion_t& c : companions)
      if (const data::keyed_pair_t* s = c.to_place ? saved_of(c) : nullptr) {
        const point_t p = stratum::from_grid_no(static_cast<stratum::grid_no>(s->first));
        if (p.x != stratum::none && free(p)) place(c, p, s->second);
      }
    // Those whose saved cell was taken look around it, starting in their saved facing.
    for (repos_companion_t& c : companions)
      if (const data::keyed_pair_t* s = c.to_place ? saved_of(c) : nullptr) {
        const point_t p = stratum::from_grid_no(static_cast<stratum::grid_no>(s->first));
        if (p.x != stratum::none) place_near(c, p, s->second, s->second);
      }
    // The rest, with no usable saved cell or no room near it, gather around the player.
    for (repos_companion_t& c : companions)
      if (c.to_place) place_near(c, p_, f_, f_);
  }

  // Companion i belongs to cell i, so the order of the cells decides who goes where; n must not
  // exceed either list. Free cells are taken first, then neighbours of the blocked ones, then
  // rings.
  void row_placement(const offset_list_t& cells, std::size_t n) {
    bool met = false;
    std::vector<std::size_t> remembered;
    for (std::size_t i = 0; i < n; ++i) {
      repos_companion_t& c = companions[i];
      if (!c.to_place) continue;
      met = true;
      if (free(cells[i]))
        place(c, cells[i], f_);
      else
        remembered.push_back(i);
    }
    // Flips after a successful placement, so that displaced companions lean to alternate sides.
    // With facing 0 the directions tried are 0, 6, 2, 5, 3, 7, 1, 4, and with the sign turned 0,
    // 2, 6, 3, 5, 1, 7, 4.
    std::int32_t sign = 1;
    static constexpr std::int32_t turns[8] = {0, 6, 2, 5, 3, 7, 1, 4};
    for (std::size_t i : remembered) {
      repos_companion_t& c = companions[i];
      if (!c.to_place) continue;
      bool found = false;
      point_t best{0, 0};
      std::int32_t best_d = 0;
      for (std::int32_t k : turns) {
        const point_t q = cell_step(cells[i], stratum::dir_offset(effect_common::wrap8(f_ + sign * k)));
        if (!free(q)) continue;
        // Of the free neighbours the one nearest to the player wins; on ties the earlier entry of
        // the turns table.
        const std::int32_t d = effect_common::chebyshev(q, p_);
        if (!found || d < best_d) {
          found = true;
          best = q;
          best_d = d;
        }
      }
      if (found) {
        place(c, best, f_);
        sign = -sign;
      }
    }
    if (!met) return;
    point_t q = p_;
    for (std::size_t i = 0; i < n; ++i) {
      repos_companion_t& c = companions[i];
      // Looks around the previous companion's cell first, then around its own cell, both leaning
      // toward the player, and at last around the player, leaning toward its own cell.
      if (c.to_place && !ring(c, q, p_) && !ring(c, cells[i], p_)) ring(c, p_, cells[i]);
      // The next search starts at this companion, or at its intended cell if it found no place.
      q = c.to_place ? cells[i] : c.unit->cell();
    }
  }

  void column_placement(std::size_t n) {
    const point_t v = stratum::dir_offset(f_);
    const double length = std::sqrt(static_cast<double>(v.x * v.x + v.y * v.y));
    static constexpr std::int32_t turns[8] = {0, 7, 1, 6, 2, 5, 3, 4};
    // The column grows from one companion to the next: the anchor starts at the player and moves
    // to the cell just taken.
    point_t anchor = p_;
    for (std::size_t i = 0; i < n; ++i) {
      repos_companion_t& c = companions[i];
      bool placed = false;
      if (c.to_place) {
        double best_score = 0.0;
        point_t best{0, 0};
        for (std::int32_t k = 0; k < 8; ++k) {
          const point_t q = cell_step(anchor, stratum::dir_offset(effect_common::wrap8(f_ + turns[k])));
          if (!free(q)) continue;
          // The turns table goes outward in pairs, so k = 1 and 2 are one step to either side, 3
          // and 4 two steps, and 7 is the full turn with four.
          const double steps = static_cast<double>((k + 1) / 2);
          // The first part is the distance from the line through the player along the facing, the
          // second a growing price for turning. With offset (1, 0), the cell straight ahead on the
          // line scores 0, and a diagonal one beside it 1 + 0.25625 = 1.25625.
          const double score = std::fabs(static_cast<double>((q.y - p_.y) * v.x - v.y * (q.x - p_.x))) / length +
                               steps * steps * 0.25625;
          if (!placed || score < best_score) {
            placed = true;
            best = q;
            best_score = score;
          }
        }
        if (placed) {
          place(c, best, f_);
          anchor = best;
        }
      }
      // A held companion next to the anchor joins the column where it stands, and the next one
      // lines up behind it.
      if (!placed && effect_common::chebyshev(c.unit->cell(), anchor) <= 1) anchor = c.unit->cell();
    }
  }

  void last_resort(const offset_list_t& cells, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
      if (companions[i].to_place) place_near(companions[i], cells[i], f_, f_);
  }

  // The planned cell and facing of every companion of the plan that is
  // placed or was never lifted.
  void collect(std::size_t count, placements_t& out) const {
    for (std::size_t i = 0; i < count; ++i) {
      const repos_companion_t& c = companions[i];
      if (c.to_place) continue;
      const point_t at = c.unit->cell();
      // Keyed by the serial as a signed number, the same conversion repos_valet_t::compute uses to
      // find it.
      out[static_cast<std::int32_t>(c.unit->serial)] = {c.unit->dir, at.x, at.y};
    }
  }

  std::vector<repos_companion_t> companions;

 private:
  system_t& world_;
  point_t p_;
  std::int32_t f_;
  std::vector<repos_companion_t> touched_;
};

// The candidate cells in the order the row placement takes them: by the
// facing, then behind the player first, round to behind-right.
void order_for_row(offset_list_t& cells, point_t p, std::int32_t f) {
  const auto by_facing = [f](const point_t& a, const point_t& b) {
    switch (f) {
      case 0: return a.x < b.x;
      case 1: return a.x != b.x ? a.x < b.x : a.y < b.y;
      case 2: return a.y < b.y;
      case 3: return a.y != b.y ? a.y < b.y : a.x > b.x;
      case 4: return a.x > b.x;
      case 5: return a.x != b.x ? a.x > b.x : a.y > b.y;
      case 6: return a.y > b.y;
      default: return a.y != b.y ? a.y > b.y : a.x < b.x;
    }
  };
  // Sorting by depth along the facing first and by sector second, both stable, leaves the cells of
  // one sector in depth order.
  std::stable_sort(cells.begin(), cells.end(), by_facing);
  const auto sector = [p, f](const point_t& c) {
    // Sector 0 lies directly behind the player: with facing 0, direction 4 gives 0, direction 5
    // gives 1 and direction 3 comes last with 7.
    return effect_common::wrap8(stratum::angle_dir(stratum::offset_angle(c.x - p.x, c.y - p.y)) - f - 4);
  };
  std::stable_sort(cells.begin(), cells.end(),
                   [&](const point_t& a, const point_t& b) { return sector(a) < sector(b); });
}

// The candidate cells in the order the column placement takes them: nearest
// first, then by the turn from the facing in steps of pi/12, the left side
// first.
void order_for_column(offset_list_t& cells, point_t p, std::int32_t f) {
  const float facing = static_cast<float>(f) * std::numbers::pi_v<float> / 4.0f;
  const auto turn = [p, facing](const point_t& c) {
    float a = stratum::offset_angle(c.x - p.x, c.y - p.y);
    // An angle that is not a number counts as no turn, because it could not be turned into the
    // integer step of the key.
    if (std::isnan(a)) return 0.0f;
    // Brings the difference into the range above -pi up to pi, so that its sign tells the side and
    // its size the shorter turn.
    a -= facing;
    while (a > std::numbers::pi_v<float>) a -= 2.0f * std::numbers::pi_v<float>;
    while (a <= -std::numbers::pi_v<float>) a += 2.0f * std::numbers::pi_v<float>;
    return a;
  };
  const auto key = [&](const point_t& c) {
    const float a = turn(c);
    // Dividing by pi/12, about 0.2618, and cutting off the rest treats nearly equal turns alike:
    // 0.3 radians fall into step 1, and the side decides within it.
    return std::make_tuple(effect_common::chebyshev(c, p), static_cast<std::int32_t>(std::fabs(a) / (std::numbers::pi_v<float> / 12.0f)),
                           a < 0.0f ? 0 : 1);
  };
  std::stable_sort(cells.begin(), cells.end(), [&](const point_t& a, const point_t& b) { return key(a) < key(b); });
}

}  // namespace

// ---- exchange ----

bool swap_t::compute(act::subject_t& subject, unit_status_t& target) {
  unit::unit_t& me = *user->unit;
  unit::unit_t& other = *target.unit;
  if (!swap_allowed(me, other)) return false;
  const swap_cells_t cells = swap_corners(me, other);
  if (!cells.fits) return false;

  std::int32_t facing = me.dir;
  if (effect_common::param(*record, 0) == 0) {
    // Has to be worked out before anyone moves, since the direction turns round with the exchange.
    // If the centres coincide, the user keeps its facing.
    const std::int32_t toward = effect_common::direction_between(me.area, other.area);
    if (toward >= 0) facing = toward;
  }
  if (!(cells.user == me.cell())) {
    // For a moment the two overlap, because the target leaves its cells further down. The fit was
    // tested beforehand with both lifted.
    me.move_to(cells.user);
    me.dir = facing;
    if (order) {
      order->user.direction = facing;
      order->user.area_after = me.area;
      if (effect_common::param(*record, 1) != 0) {
        auto dash = std::make_unique<act::dash_actor_t>();
        dash->carried = static_cast<std::int32_t>(me.serial);
        dash->dir = me.dir;
        dash->x = cells.user.x;
        dash->y = cells.user.y;
        dash->follow_camera = is_player(me);
        dash->serial = me.serial;
        order->suborders.push_back(std::move(dash));
      }
    }
    follow_holder(me, [](unit::unit_t& held, const rect_t&) {
      push_changed_unit(std::static_pointer_cast<unit::unit_t>(held.shared_from_this()));
    });
    push_changed_unit(user->unit);
  }
  if (!(cells.target == other.cell())) {
    if (const auto holder = unit::lock_holder(other.hug); holder && holder->find_condition(sw_hold_condition) && order) {
      // The same ids are passed as before and after: no condition is removed, and the holder's
      // present state is merely reported with the order.
      const std::vector<std::int32_t> ids = effect_common::condition_ids_of(*holder);
      push_unit_change(*order, *holder, ids, ids);
    }
    // The target ends up facing the opposite way: a facing of 6 gives wrap8(10) = 2.
    other.dir = effect_common::wrap8(facing + 4);
    other.move_to(cells.target);
    subject.area_after = other.area;
    subject.turn_dir = other.dir;
    push_changed_unit(target.unit);
  }
  return true;
}

bool swap_t::collect_cells(const info::skillinf_t& row, std::set<stratum::grid_no>& out) {
  system_t* world = running_system();
  if (row.effect_type != 55 || !world) return false;
  const auto player = world->active_player();
  if (!player) return false;
  placements_t plan;
  // Nobody stays moved by this, as the planner puts the companions back on its way out.
  repos_valet_plan(*world, *player, row, repos_candidate_cells(*player, row), plan);
  for (const auto& [serial, p] : plan) {
    const stratum::grid_no n = stratum::to_grid_no({p.x, p.y});
    // Planned places without a grid number are left out. The set is added to, not cleared, and the
    // result tells whether the plan had entries.
    if (n != stratum::no_cell) out.insert(n);
  }
  return !plan.empty();
}

// ---- repositioning ----

offset_list_t repos_candidate_cells(unit::unit_t& player, const info::skillinf_t& row) {
  info::skillinf_t copy = row;
  // Type 55 gets a range of its own: p0 and a fixed value are written into a copy of the row at
  // byte offsets 12 and 16. This depends on the layout of skillinf_t, so a change there has to be
  // followed here.
  if (row.effect_type == 55) {
    const std::int32_t whole = 0x220000F0;
    const std::int32_t around = effect_common::param(row, 0);
    std::memcpy(reinterpret_cast<unsigned char*>(&copy) + 16, &whole, sizeof whole);
    std::memcpy(reinterpret_cast<unsigned char*>(&copy) + 12, &around, sizeof around);
  }
  const effect_cells_t found = effect_area_of(copy, player, player.dir);
  offset_list_t cells;
  for (const effect_area_t& area : found.areas) cells.insert(cells.end(), area.cells.begin(), area.cells.end());
  const auto by_row = [](const point_t& a, const point_t& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
  // Areas may share cells, and std::unique drops just neighbouring duplicates, so the list is
  // sorted first: (2, 1), (1, 1), (2, 1) ends as (1, 1), (2, 1).
  std::sort(cells.begin(), cells.end(), by_row);
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
  return cells;
}

bool repos_valet_plan(system_t& world, unit::unit_t& player, const info::skillinf_t& row, const offset_list_t& given,
                      placements_t& out) {
  planner_t plan(world, player, player.dir);
  plan.list_companions();
  // Going back to the saved places needs no candidate cells, which is why this comes before the
  // test for an empty list.
  if (effect_common::param(row, 0) == restore_placement) {
    plan.restore_mode();
    plan.collect(plan.companions.size(), out);
    return true;
  }
  if (given.empty()) return false;

  auto& saved = data::dungeon_section().get().placement_map();
  const bool saved_empty = saved.empty();
  std::map<std::int32_t, data::keyed_pair_t> fresh;
  // Taken before lift moves anyone, and just while nothing is saved, so that repeated
  // repositioning does not overwrite the places the valets first had.
  if (saved_empty)
    for (const auto& [key, object] : world.units)
      if (const auto* v = dynamic_cast<const unit::valet_unit_t*>(object.get()))
        fresh.try_emplace(v->valet_id, data::keyed_pair_t{static_cast<std::uint32_t>(stratum::to_grid_no(v->cell())),
                                                          v->dir});

  offset_list_t cells = given;
  const std::int32_t f = effect_common::wrap8(player.dir);
  const bool column = effect_common::param(row, 1) != 0;
  if (column)
    order_for_column(cells, player.cell(), f);
  else
    order_for_row(cells, player.cell(), f);
  // With five companions and three cells, the first three are planned and the others stay
  // untouched and out of the result.
  const std::size_t n = std::min(cells.size(), plan.companions.size());
  plan.lift(n);
  if (column)
    plan.column_placement(n);
  else
    plan.row_placement(cells, n);
  plan.last_resort(cells, n);

  // Written after the arrangement is worked out, from the positions noted before it.
  if (saved_empty && !fresh.empty()) data::dungeon_section().get_for_update().placement_map() = std::move(fresh);
  plan.collect(n, out);
  return true;
}

bool repos_valet_t::global_before_compute(status_list_t&) {
  // compute looks targets up here, so entries of an earlier run must not remain.
  placements.clear();
  system_t* world = user->unit->system;
  const auto player = world ? world->active_player() : nullptr;
  if (!player) return false;
  // The plan is centred on the active player, who need not be the user.
  return repos_valet_plan(*world, *player, *record, repos_candidate_cells(*player, *record), placements);
}

bool repos_valet_t::compute(act::subject_t& subject, unit_status_t& target) {
  const auto it = placements.find(static_cast<std::int32_t>(target.unit->serial));
  // A target the plan does not cover stays as it is and still counts as handled.
  if (it == placements.end()) return true;
  unit::unit_t& u = *target.unit;
  u.dir = it->second.dir;
  u.move_to({it->second.x, it->second.y});
  subject.area_after = u.area;
  subject.turn_dir = u.dir;
  subject.hits = hit_hit;
  push_changed_unit(target.unit);
  return true;
}

void repos_valet_t::global_after_compute(status_list_t&, std::int32_t) {
  system_t* world = user->unit->system;
  if (!world) return;
  // Goes over the whole world and not the targets, so units with party bit 1 get the turn number
  // whether or not they were moved.
  for (const auto& [key, object] : world->units)
    if (auto* u = dynamic_cast<unit::unit_t*>(object.get()); u && has_party_bit_1(*u))
      u->get_log().trail_turn = static_cast<std::int32_t>(world->en_turn);
  data::dungeon_section().get_for_update().placement_done() = true;
}

}  // namespace ostrel::battle::logic
