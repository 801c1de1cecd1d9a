/*
 * Plays one turn share of a valet: it makes way for units on its cell, follows the one ahead of
 * it, acts, keeps close to its leader and closes up when it has fallen behind. valet_think_t::run
 * tries these in a fixed order, and the first step or action ends the call with a non-zero result,
 * so what was measured at the start stays true for the later stages. What has to last between
 * calls (the acknowledged calls, the rest phase, the cell seen, the use queue) sits in the AI
 * memory; the object itself lives for one call.
 */
#include "battle/ai/valet_think.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <set>
#include <span>

#include "battle/ai/action_choice.h"
#include "battle/ai/ai_cells.h"
#include "battle/ai/ai_operations.h"
#include "battle/ai/move_planning.h"
#include "battle/ai/warpable.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/ai_memory.h"
#include "battle/logic/area_geometry.h"
#include "battle/logic/placement.h"
#include "battle/logic/range/range_reach.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_cast.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_chain.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "data/dung2_record.h"
#include "data/game_sections.h"

namespace ostrel::battle::logic {

namespace {

using stratum::point_t;
using stratum::rect_t;
using unit_ptr = std::shared_ptr<unit::unit_t>;

constexpr std::int32_t still_use_id = 0x10000082;

// The two measures differ on diagonals: from (0,0) to (2,3) this one gives 3, the Manhattan one
// below 5.
std::int32_t cell_chebyshev(point_t a, point_t b) { return std::max(std::abs(a.x - b.x), std::abs(a.y - b.y)); }
std::int32_t cell_manhattan(point_t a, point_t b) { return std::abs(a.x - b.x) + std::abs(a.y - b.y); }
std::int32_t grid_of(point_t p) { return static_cast<std::int32_t>(stratum::to_grid_no(p)); }

// Null stays null; any other unit must already be owned by a shared_ptr, or shared_from_this has
// nothing to share.
unit_ptr shared(unit::unit_t* u) {
  return u ? std::dynamic_pointer_cast<unit::unit_t>(u->shared_from_this()) : nullptr;
}

// Null for a unit that has no chain, which ends the walk in trail_walk.
unit_ptr chain_next_of(unit::unit_t& u) {
  unit_ptr out;
  if (auto* chain = dynamic_cast<unit::has_unit_chain_t*>(&u)) chain->chain_next(out, true);
  return out;
}

// Holds references to the arguments, the valet and its AI memory, so it must not outlive the think
// call that made it.
class valet_think_t {
 public:
  // The AI memory is dereferenced unchecked: think_valet has to rule out a valet without one
  // first.
  explicit valet_think_t(const think_args_t& a) : a_(a), v_(a.unit), m_(*ai_memory(a.unit)) {}
  std::int32_t run();

 private:
  std::int32_t option() const { return a_.kind == 2 ? 3 : 2; }
  bool in_room() const { return room_at(v_, unit_cell(v_)) != -1; }
  unit_ptr ahead(bool alive) const { return v_.system ? v_.system->previous_acting_unit(v_, alive) : nullptr; }
  bool target_in_reach() const;
  std::int32_t follow_footsteps(unit::unit_t& u, bool stacked);
  std::int32_t approach_leader(bool act_if_blocked);
  std::int32_t choose(warpable_t& context, bool fresh_scope);
  bool step_to_safest(std::vector<std::int32_t> dirs);
  std::int32_t step_off();
  // The trail walk of "staying by the leader": -1 after a step.
  std::int32_t trail_walk(bool danger);
  std::int32_t keep_close(bool from_follow_kind2);

  const think_args_t& a_;
  unit::unit_t& v_;
  ai_t& m_;
  sight_t sight_;
  unit_ptr leader_;
  std::vector<unit_ptr> stacked_;
  // Whether the later stages may walk. run changes it between stages, while may_walk_ below keeps
  // the permission without regard to the rest phase.
  bool walk_ = false;
  bool may_walk_ = false;
  bool answer_ = false;
  // The leader still stands on the cell kept in seen_cell.
  bool seen_ = false;
  bool open_ = false;
  bool adjacent_ = false;
  bool far_ = false;
  // Set once the making-way stage is entered, even when it led to no step; an open call then no
  // longer counts as one to answer at once.
  bool made_way_ = false;
};

bool valet_think_t::target_in_reach() const {
  // The third byte of the floor word must be 3, as in 0x00030000; on other floors nothing counts
  // as in reach.
  if (!v_.system || ((v_.system->floor_record.floor_word >> 16) & 0xFFu) != 3u) return false;
  const auto& variant = v_.level_variant();
  if (!variant.row) return false;
  return find_first_target_in_reach(v_, relation_mode_of(*variant.row), true, sight_.margin, hold_flag(v_)) != nullptr;
}

// Every stage that acts goes through here, so a call is acknowledged in one place.
std::int32_t valet_think_t::choose(warpable_t& context, bool fresh_scope) {
  // A fresh scope: the follow-ups of an answered call do not wait in the
  // use queue of the valet.
  recent_t kept;
  // The queue is emptied for the call and put back afterwards, so whatever the call queued is
  // dropped with `kept`.
  if (fresh_scope) kept.swap(m_.use_queue);
  const std::int32_t r =
      choose_and_use_action(a_.orders, a_.action, v_, a_.player, a_.kind, context, sight_.blind, 2);
  if (fresh_scope) m_.use_queue.swap(kept);
  if (r != 0) {
    const auto& calls = data::dung2_section();
    // Any action taken, not just an answer, marks the present call values as dealt with; run
    // compares them and does not answer the same call twice.
    m_.ack_first = calls.fourth_value;
    m_.ack_second = calls.fifth_value;
  }
  return r;
}

// Steps onto the cell the other unit came from, which keeps the line in file. Gives -1 after a
// step and 0 when there is no trail, no fitting cell or no allowed step.
std::int32_t valet_think_t::follow_footsteps(unit::unit_t& u, bool stacked) {
  // Next to a unit that still stands where it was seen there is nothing to catch up with.
  if (seen_ && unit_cell(u) != unit_cell(v_) && is_adjacent_area(u.area, v_.area)) return 0;
  log_t& log = u.get_log();
  if (!log.moved || log.trail.empty()) return 0;
  std::int32_t h = grid_of(unit_cell(u));
  if (unit_cell(u) == unit_cell(v_)) {
    // h is the trail entry to pass over, normally the unit's own cell. When both share a cell, it
    // is passed over only if it heads a trail of two or more; otherwise -2, which equals no cell,
    // lets the front entry itself be taken.
    if (!(log.trail.size() >= 2 && log.trail.front() == h)) h = -2;
  }
  std::int32_t previous = -1;
  for (const std::int32_t cell : log.trail)
    if (cell != h) {
      previous = cell;
      break;
    }
  if (previous < 0) return 0;
  const point_t p = point_of_cell(previous);
  // One step must be enough: a previous cell farther than one cell from the valet's area is left
  // to the other stages.
  if (!near_area(v_.area, p)) return 0;
  const std::int32_t d = dir8_of_offset(static_cast<float>(p.x - v_.area.x0), static_cast<float>(p.y - v_.area.y0));
  if (d == -1) {
    // The cleared walk_ lasts until run restores the saved value, which it does from phase 2 on.
    if (is_adjacent_area(u.area, v_.area) && a_.kind == 2 && m_.held) walk_ = false;
    return 0;
  }
  if (!can_step_dir(v_, d, option())) return 0;
  const std::int32_t kind = near_area(u.area, p) && a_.kind == 1 ? 0 : a_.kind;
  // Before taking cell p, a stacked valet looks whether another valet in the line ahead would want
  // it, and if so turns aside.
  if (stacked && !open_ && v_.system) {
    // The line ahead, bounded by the registry's size.
    std::vector<unit_ptr> line;
    if (auto x0 = ahead(true)) {
      line.push_back(x0);
      const std::size_t bound = v_.system->units.size();
      // Follows the acting order forward while the last unit is a party valet. The size bound and
      // the search for repeats end the walk if the order runs in a circle.
      while (line.size() <= bound && unit_cast<unit::valet_unit_t>(line.back().get()) &&
             has_party_bit_1(*line.back())) {
        auto next = v_.system->previous_acting_unit(*line.back(), true);
        if (!next || std::find(line.begin(), line.end(), next) != line.end()) break;
        line.push_back(next);
      }
      const point_t x0_cell = unit_cell(*x0);
      unit::unit_t* w = line.back().get();
      for (auto it = line.rbegin(); it != line.rend(); ++it) {
        unit::unit_t& vv = **it;
        // Walks from the far end of the line back, `before` being the unit ahead of vv. The first
        // unit has none and is compared with itself, so it fails the distance test below and is
        // passed over.
        unit::unit_t& before = it == line.rbegin() ? vv : *w;
        w = &vv;
        if (!unit_cast<unit::valet_unit_t>(&vv) || !can_move(vv)) continue;
        // vv is taken to want p when p is within one cell of it and brings it nearer to the unit
        // ahead: with `before` at 1 from p and 2 from vv the test passes, with 2 and 2 it does
        // not.
        if (!near_points(unit_cell(vv), p) || cell_manhattan(unit_cell(before), p) >= cell_manhattan(unit_cell(before), unit_cell(vv)))
          continue;
        // Tries one, two, then three turns to either side of d, but not straight back. With d = 6
        // and k = 3 these are directions 1 and 3. The side that ends nearer to the unit just ahead
        // goes first, the minus side on a tie.
        for (std::int32_t k = 1; k <= 3; ++k) {
          const std::int32_t plus = (d + k) % 8;
          const std::int32_t minus = (d - k + 8) % 8;
          const auto dist = [&](std::int32_t dir) {
            const point_t o = stratum::dir_offset(dir);
            return cell_manhattan({v_.area.x0 + o.x, v_.area.y0 + o.y}, x0_cell);
          };
          const std::int32_t order[2] = {dist(plus) < dist(minus) ? plus : minus,
                                         dist(plus) < dist(minus) ? minus : plus};
          for (const std::int32_t dir : order) {
            if (!can_step_dir(v_, dir, option())) continue;
            ai_step(a_.orders, v_, kind, 0, dir, true);
            return -1;
          }
        }
        // One such valet settles it: if no sideways step is allowed, the valet takes p after all.
        break;
      }
    }
  }
  ai_step(a_.orders, v_, kind, 0, d, true);
  return -1;
}

// Turns every kind of success of approach_target into -1 and a failure into 0; an action made on
// the way returns its own result.
std::int32_t valet_think_t::approach_leader(bool act_if_blocked) {
  const std::int32_t room = room_at(v_, unit_cell(v_));
  const bool sees = notices(v_, *leader_, room, sight_.margin, sight_.blind);
  if (room != -1)
    return approach_target(a_.orders, v_, a_.kind, true, false, sees, room, leader_->area, nullptr) != 0 ? -1 : 0;
  bool blocked = false;
  // Staying and the fallback are both refused here, which is what makes approach_target look for a
  // unit blocking the corridor.
  if (approach_target(a_.orders, v_, a_.kind, true, true, sees, -1, leader_->area, &blocked) != 0) return -1;
  if (blocked && act_if_blocked != blocked && a_.phase >= 1 && can_act(v_)) {
    warpable_t context;
    if (const std::int32_t r = choose(context, false); r != 0) return r;
  }
  const std::int32_t c = random_step(a_.orders, v_, a_.kind);
  if (c > 0) return -1;
  // A negative result means the valet has a trail but every step was refused, so it gives up. With
  // 0 it has no trail, and a last approach is made with staying and the fallback allowed.
  if (c < 0) return 0;
  return approach_target(a_.orders, v_, a_.kind, false, false, sees, -1, leader_->area, nullptr) != 0 ? -1 : 0;
}

// Takes the direction whose cell lies farthest from its nearest living hostile unit; -1 among the
// directions stands for staying. False means that staying won or that no step was allowed.
bool valet_think_t::step_to_safest(std::vector<std::int32_t> dirs) {
  struct candidate_t {
    std::int32_t dir;
    float distance;
    point_t cell;
  };
  std::vector<candidate_t> list;
  list.reserve(dirs.size() + 1);
  for (const std::int32_t d : dirs) {
    const point_t o = stratum::dir_offset(d);
    list.push_back({d, FLT_MAX, {v_.area.x0 + o.x, v_.area.y0 + o.y}});
  }
  if (v_.system) {
    for_each_registered_unit(*v_.system, [&](const unit_ptr& u) {
      if (u->hp() < 1.0 || !is_hostile(*u)) return;
      const auto c = stratum::rect_centre(u->area);
      for (auto& k : list) {
        const float dx = static_cast<float>(k.cell.x) - c.x;
        const float dy = static_cast<float>(k.cell.y) - c.y;
        // Keeps the nearest hostile's squared distance. A cell with hostiles at 4 and 100 scores 4
        // and loses to one with 9 and 16. With no hostile all keep FLT_MAX, and the shuffle
        // decides.
        k.distance = std::min(k.distance, dx * dx + dy * dy);
      }
    });
  }
  shuffle_from_second(m_.move_rng, std::span<candidate_t>(list));
  // The first of the largest distance first; after a refused step the rest
  // by decreasing distance, in the shuffled order among equals.
  std::stable_sort(list.begin(), list.end(),
                   [](const candidate_t& a, const candidate_t& b) { return a.distance > b.distance; });
  for (const auto& k : list) {
    // The steps behind staying are no farther from the hostiles, so they are not tried.
    if (k.dir == -1) return false;
    if (!can_step_dir(v_, k.dir, 0)) continue;
    ai_step(a_.orders, v_, a_.kind, 0, k.dir, false);
    return true;
  }
  return false;
}

// Leaves a shared cell for a free neighbour, scored 0 to 3: one point each for being next to the
// player, the unit ahead and the chain's next unit.
std::int32_t valet_think_t::step_off() {
  const auto player = v_.system ? v_.system->active_player() : nullptr;
  const auto front = ahead(true);
  const auto partner = chain_next_of(v_);
  std::vector<std::pair<std::int32_t, std::int32_t>> scored;
  for (std::int32_t d = 0; d < 8; ++d) {
    if (!can_step_dir(v_, d, option())) continue;
    const point_t o = stratum::dir_offset(d);
    const point_t c{v_.area.x0 + o.x, v_.area.y0 + o.y};
    std::int32_t score = 0;
    if (player && near_points(c, unit_cell(*player))) ++score;
    if (front && near_area(front->area, c)) ++score;
    if (partner && near_area(partner->area, c)) ++score;
    scored.emplace_back(score, d);
  }
  if (scored.empty()) return 0;
  std::int32_t best = -1;
  for (const auto& [score, d] : scored) best = std::max(best, score);
  std::vector<std::int32_t> group;
  for (const auto& [score, d] : scored)
    if (score == best) group.push_back(d);
  shuffle_from_second(m_.move_rng, std::span<std::int32_t>(group));
  // Odd directions go first. When the player faces an even direction the reversal below puts the
  // even ones in front instead; if the best group has one parity only, the choice falls within it.
  std::stable_partition(group.begin(), group.end(), [](std::int32_t d) { return (d & 1) != 0; });
  if (player && (player->dir & 1) == 0) std::reverse(group.begin(), group.end());
  ai_step(a_.orders, v_, a_.kind, 0, group.front(), false);
  return -1;
}

// Looks for a place on the recent trails of the units from the leader down the chain to the valet,
// and tries the cells group by group in order of their score.
std::int32_t valet_think_t::trail_walk(bool danger) {
  struct cell_t {
    point_t p;
    std::int32_t score;
  };
  std::vector<cell_t> list_a, list_b;
  std::set<std::int32_t> taken;
  // Limits the walk to the number of units plus one, so a chain that does not lead to the valet
  // cannot keep it going.
  const std::size_t bound = v_.system ? v_.system->units.size() + 1 : 1;
  unit_ptr u = leader_;
  for (std::size_t n = 0; u && u.get() != &v_ && n < bound; ++n) {
    std::size_t count = 0;
    for (const std::int32_t cell : u->get_log().trail) {
      // Counts the entries looked at, so empty and repeated ones use up the six as well.
      if (count >= 6) break;
      ++count;
      if (cell == -1 || !taken.insert(cell).second) continue;
      const point_t p = point_of_cell(cell);
      // Two cells from the valet and one from the unit that left it make 3; low scores are near
      // both.
      const std::int32_t score = cell_chebyshev(p, unit_cell(v_)) + cell_chebyshev(p, unit_cell(*u));
      (is_player(*u) ? list_a : list_b).push_back({p, score});
    }
    u = chain_next_of(*u);
  }
  const auto by_score = [](const cell_t& a, const cell_t& b) { return a.score < b.score; };
  std::stable_sort(list_a.begin(), list_a.end(), by_score);
  std::stable_sort(list_b.begin(), list_b.end(), by_score);
  const bool room = in_room();
  // The trails of the other units are tried before the player's own.
  for (auto* list : {&list_b, &list_a}) {
    for (std::size_t i = 0; i < list->size();) {
      std::size_t j = i;
      while (j < list->size() && (*list)[j].score == (*list)[i].score) ++j;
      bool marked = false;
      for (std::size_t k = i; k < j; ++k) {
        const point_t p = (*list)[k].p;
        if (room && danger && v_.system && !can_place_at(*v_.system, p, v_.data_id(), v_.size, 1, false)) continue;
        const std::int32_t c = step_toward_area(a_.orders, v_, a_.kind, false, 0, cell_area(p));
        if (room) {
          if (c > 0) return -1;
          // Staying is already the best answer for this cell, but the other cells of the same
          // score still get a chance; after the group the walk ends with 0.
          if (c < 0) marked = true;
        } else if (c != 0) {
          return -1;
        }
      }
      if (marked) return 0;
      i = j;
    }
  }
  return 0;
}

// Works on a valet next to its leader, in two parts: first a neighbouring cell from which it can
// strike, then, for a wary or stacked valet, the cell beside the leader farthest from the
// hostiles.
std::int32_t valet_think_t::keep_close(bool from_follow_kind2) {
  const bool danger2 = v_.has_passive(52);
  const std::int32_t opt = a_.kind == 2 || answer_ ? 3 : 0;
  const bool wary = (row_field<std::uint8_t>(v_.data, 0x46) & 0x10u) != 0;
  if (!adjacent_) return 0;
  if (!danger2) {
    bool look = !from_follow_kind2;
    if (look)
      if (auto* player = unit_cast<unit::player_unit_t>(a_.player))
        look = player->get_pc().use_id != still_use_id && player->get_pc().use_record == nullptr;
    // A target already in reach makes a change of place pointless.
    if (look) look = find_first_target_in_reach(v_, 5, true, std::nullopt, hold_flag(v_)) == nullptr;
    if (look) {
      const bool room = in_room();
      std::vector<std::pair<std::int32_t, point_t>> spots;
      const rect_t home = v_.area;
      for (std::int32_t d = 0; d < 8; ++d) {
        if (!room && (d & 1) != 0) continue;
        if (!can_step_dir(v_, d, opt)) continue;
        const rect_t m = moved_area(home, d);
        if (!near_points({m.x0, m.y0}, unit_cell(*leader_))) continue;
        // The reach search is made from the candidate place, so the area is moved for it and has
        // to be put back before the next direction is tested.
        v_.area = m;
        const bool strikes = find_first_target_in_reach(v_, 5, true, std::nullopt, hold_flag(v_)) != nullptr;
        v_.area = home;
        if (strikes) spots.emplace_back(d, point_t{m.x0, m.y0});
      }
      if (!spots.empty()) {
        if (wary) {
          std::vector<std::int32_t> dirs;
          for (const auto& [d, p] : spots) dirs.push_back(d);
          // If this refuses, the same spots are still tried in random order below.
          if (step_to_safest(dirs)) return -1;
        }
        shuffle_from_second(m_.move_rng, std::span<std::pair<std::int32_t, point_t>>(spots));
        std::stable_partition(spots.begin(), spots.end(),
                              [this](const auto& s) { return near_points(s.second, unit_cell(v_)); });
        for (const auto& [d, p] : spots)
          if (step_toward_area(a_.orders, v_, a_.kind, false, 0, cell_area(p)) != 0) return -1;
      }
    }
  }
  // A valet that is neither wary nor sharing its cell has no reason to leave its place beside the
  // leader.
  if (!wary && stacked_.empty()) return 0;
  const bool room = in_room();
  const bool marks = v_.system && !v_.system->marked_cells().empty();
  std::vector<std::int32_t> dirs;
  for (std::int32_t d = 0; d < 8; ++d) {
    const rect_t m = moved_area(v_.area, d);
    if (!room) {
      if ((d & 1) != 0) continue;
      // In a corridor the new place must share the leader's column or row.
      if (m.x0 != leader_->area.x0 && m.y0 != leader_->area.y0) continue;
    }
    if (!is_adjacent_area(m, leader_->area) || (m.x0 == leader_->area.x0 && m.y0 == leader_->area.y0 &&
                                                 m.x1 == leader_->area.x1 && m.y1 == leader_->area.y1))
      continue;
    if (!can_step_dir(v_, d, opt)) continue;
    if (marks && v_.system->any_cell_marked(m)) continue;
    dirs.push_back(d);
  }
  // Staying joins the candidates, so the valet moves only when a cell is ranked ahead of its
  // present one.
  dirs.push_back(-1);
  return step_to_safest(dirs) ? -1 : 0;
}

// The stages are numbered below; each returns at once on a non-zero result. Their order matters:
// sharing a cell is resolved before acting, and acting comes before closing up.
std::int32_t valet_think_t::run() {
  system_t* world = v_.system;
  // 1. Set-up.
  const bool in_hold = in_hold_relation(v_);
  may_walk_ = a_.may_move && !in_hold && a_.phase != 1 && can_move(v_);
  // Without passive 28 a rest phase left from earlier is dropped here, before walk_ is derived
  // from it.
  if (!v_.has_passive(28)) m_.rest_phase = 0;
  walk_ = may_walk_ && m_.rest_phase == 0;
  sight_ = sight_of(v_);
  auto& calls = data::dung2_section();
  if (a_.phase == 3) {
    if (!a_.may_act || a_.force) return 0;
    unit_ptr front = ahead(true);
    if (!front && world) {
      front = world->active_player();
      if (front && front->hp() < 1.0) front = nullptr;
    }
    auto* front_valet = unit_cast<unit::valet_unit_t>(front.get());
    // Phase 3 serves to answer a valet ahead: the call value must differ from the one last
    // acknowledged, and that valet must have an entry in the section.
    if (!front_valet || calls.fifth_value == m_.ack_second || !calls.find_entry(front_valet->valet_id)) return 0;
    answer_ = true;
    // The answer is an action alone, so both walking permissions go.
    walk_ = may_walk_ = false;
  } else {
    answer_ = !a_.force && calls.flag && calls.fourth_value != m_.ack_first;
  }
  if (in_hold) answer_ = false;
  // 2. The leader.
  leader_ = ahead(false);
  if (!leader_) leader_ = shared(a_.player);
  // From here on the leader is used without a check.
  if (!leader_) return 0;
  const std::int32_t leader_cell = grid_of(unit_cell(*leader_));
  seen_ = m_.seen_cell == leader_cell;
  // The leader has left the noted cell, so the note is forgotten and does not count again should
  // it return.
  if (m_.seen_cell != -1 && !seen_) m_.seen_cell = -1;
  // 3. Where it stands.
  open_ = is_open_cell(world ? world->stratum.model : nullptr, unit_cell(v_));
  adjacent_ = is_adjacent_area(leader_->area, v_.area);
  // On an open cell two units of size 1 that touch only at a corner are not adjacent. With the
  // valet at (5,5), a leader at (6,6) differs in column and row and is refused, while one at (6,5)
  // shares the row and stays adjacent.
  if (open_ && v_.size == 1 && leader_->size == 1 && leader_->area.x0 != v_.area.x0 &&
      leader_->area.y1 != v_.area.y1)
    adjacent_ = false;
  // 4. Stacked units.
  if (world) stacked_units(*world, v_, stacked_);
  const bool saved_walk = walk_;
  bool follow_kind2 = false;
  // A valet alone on its cell with a call to answer, or one in a hold, skips the making way and
  // goes on to acting.
  if ((stacked_.empty() && answer_) || in_hold) {
    walk_ = false;
  } else {
    walk_ = may_walk_;
    // 5. Making way.
    made_way_ = true;
    for (const auto& u : stacked_)
      if (const std::int32_t r = follow_footsteps(*u, true); r != 0) return r;
    // A leader on the valet's own cell is left to the stacked units above.
    if (unit_cell(*leader_) != unit_cell(v_))
      if (const std::int32_t r = follow_footsteps(*leader_, false); r != 0) return r;
    // 6. Stepping off.
    if (!stacked_.empty())
      if (const std::int32_t r = step_off(); r != 0) return r;
    // 7. Staying by the leader.
    if (adjacent_ || a_.phase == 1) {
      const bool leader_still = stacked_.empty() && !leader_->get_log().moved;
      // Tells keep_close not to look for a cell to strike from while the leader is on the move.
      if (!leader_still && a_.kind == 2) follow_kind2 = true;
      if (!leader_still && a_.kind != 2) {
        if ((m_.rest_phase < 0 && cell_chebyshev(unit_cell(*leader_), unit_cell(v_)) > 2) || sight_.blind) {
          far_ = true;
        } else {
          const bool danger = in_room() && target_in_reach();
          // The trail walk is spared when the valet is beside the leader on a cell of its own and
          // either has a target in reach or sees the leader unmoved.
          if (!((danger || seen_) && unit_cell(v_) != unit_cell(*leader_) && adjacent_))
            if (const std::int32_t r = trail_walk(danger); r != 0) return r;
        }
      }
    }
  }
  // 8. Acting first.
  if (m_.rest_phase > 0) walk_ = false;
  // A negative rest phase ends the turn here with nothing done, after the chance to make way.
  if (m_.rest_phase < 0) return 0;
  if (far_ && walk_ && a_.phase >= 2 && !adjacent_ && !sight_.blind)
    if (const std::int32_t r = approach_leader(false); r != 0) return r;
  const bool answer_now = answer_ && !made_way_;
  bool act = true;
  const bool reach = target_in_reach();
  // Acting first needs phase 2 or later, a call to answer now, a place by the leader or a target
  // in reach. A held valet loses it when it may not act or the kind is 2, and so does phase 3
  // without an answer.
  if ((a_.phase < 2 && !answer_now && !adjacent_ && !reach) || ((!a_.may_act || a_.kind == 2) && m_.held) ||
      (a_.phase == 3 && !answer_)) {
    act = false;
  } else if (stacked_.empty() && a_.phase >= 1 && can_act(v_)) {
    std::int32_t r = 0;
    if (a_.phase == 3) {
      warpable_t context(leader_, shared(&v_));
      r = choose(context, answer_);
    } else if (a_.phase < 2 && answer_now && a_.player) {
      warpable_t context(warpable_t::first_call_t{}, shared(a_.player), shared(&v_));
      r = choose(context, answer_);
    } else {
      warpable_t context;
      r = choose(context, answer_);
    }
    if (r != 0) return r;
    // The choice was made and gave nothing, so the last stage must not ask again. A valet still
    // sharing its cell does not get here and keeps act for that stage.
    act = false;
  }
  // 9. Keeping close.
  if (!walk_ && a_.phase >= 2) walk_ = saved_walk;
  if (walk_ || (may_walk_ && !stacked_.empty())) {
    if (!sight_.blind)
      if (const std::int32_t r = keep_close(follow_kind2); r != 0) return r;
    // 10. Closing up.
    if (walk_ && a_.phase >= 2 && !adjacent_) {
      if (sight_.blind) {
        std::vector<step_t> steps = shuffled_steps(v_);
        // A blind valet cannot make for its leader: it goes on in the direction it faces if it
        // can, else in a random one.
        std::stable_partition(steps.begin(), steps.end(), [this](const step_t& s) { return s.dir == v_.dir; });
        if (try_steps_bool(a_.orders, v_, a_.kind, steps)) return -1;
      } else if (!open_) {
        if (const std::int32_t r = approach_leader(act); r != 0) return r;
      }
    }
  }
  // 11. Acting afterwards.
  if (act && a_.phase >= 1 && can_act(v_)) {
    warpable_t context;
    return choose(context, false);
  }
  return 0;
}

}  // namespace

// Lists the other units on the valet's cell in reverse order of the visit, with the active player
// put last, so that run follows the player's footsteps after those of the others.
void stacked_units(system_t& world, const unit::unit_t& valet, std::vector<unit_ptr>& list) {
  std::vector<unit_ptr> found;
  const auto player = world.active_player();
  for_each_registered_unit(world, [&](const unit_ptr& u) {
    if (u.get() != &valet && u != player && unit_cell(*u) == unit_cell(valet)) found.push_back(u);
  });
  list.assign(found.rbegin(), found.rend());
  if (player && player.get() != &valet && unit_cell(*player) == unit_cell(valet)) list.push_back(player);
}

std::int32_t think_valet(const think_args_t& args) {
  // Protects the constructor, which dereferences this memory.
  if (!ai_memory(args.unit)) return 0;
  return valet_think_t(args).run();
}

}  // namespace ostrel::battle::logic
