/*
 * Puts new units on the floor when a skill takes effect, and gives the AI its answers about such
 * skills. A compute checks its target, chooses unit rows and cells (or leaves that to
 * spawn_units), creates the units and hands them to appear_called_units, which turns them into
 * sub-orders of the running order and reports whether there is anything to log. Random draws come
 * from engines held by the user and from a stream in the dungeon record. That record also holds a
 * count and a flag which the ring call writes and its AI check reads.
 */
#include "battle/logic/effects/arrivals/call_actions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <span>
#include <tuple>

#include "base/float_cast.h"
#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/context_stack.h"
#include "battle/logic/effect_common.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/placement.h"
#include "battle/logic/range/range_sight.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_conditions.h"
#include "battle/logic/use_context.h"
#include "battle/populate/enemies.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/dropped.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_tables.h"
#include "data/param_document.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

using effect_common::param;
using units_t = std::vector<std::shared_ptr<unit::unit_t>>;
using engine64_t = Xorshift::xorshift_t<64>;

constexpr std::int32_t called_text = 114;
constexpr std::int32_t bombs_text = 205;
constexpr std::int32_t none_word = static_cast<std::int32_t>(0x80000000u);
// The dungeon record's stream that the bombs and the call placements share.
constexpr int placement_stream = 29;

using effect_common::standing;

const info::unitinf_t* unit_row(std::int32_t id) { return fld_t<info::unitinf_t>::instance().find(id); }

// A row with zero or a negative size still counts as one cell wide, so the areas built from it are
// not empty.
std::int32_t row_size(const info::unitinf_t& row) { return std::max(1, row_field<std::int32_t>(&row, 16)); }

placement_t unit_request(system_t& world, const info::unitinf_t& row) {
  placement_t request;
  request.kind = 1;
  request.size = row_size(row);
  request.id = row.id;
  request.battle = &world;
  return request;
}

// The user's own engine: a copy, while the stored one moves on a step.
engine64_t take_own_engine(unit::unit_t& u) {
  // An NPC acts from action_rng and checks from spare_rng, so its AI checks do not shift the draws
  // of its actions. Other units use the one engine for both.
  if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&u)) return Xorshift::copy_then_step(npc->get_ai().action_rng);
  return Xorshift::copy_then_step(u.engine);
}

// The engine the AI's checks draw from: the unit's spare engine.
engine64_t& check_engine(unit::unit_t& u) {
  if (auto* npc = dynamic_cast<unit::npc_unit_t*>(&u)) return npc->get_ai().spare_rng;
  return u.engine;
}

// How many cells the floor has: no count of things laid on it can exceed it.
std::int64_t floor_cell_count(const system_t& world) {
  const stratum::implement_t* floor = world.stratum.model;
  return floor ? floor->walkable_count() : 0;
}

// Bounds the loops that skip failed draws, so a list of unknown ids cannot keep them running.
// Three wanted units allow 16 tries.
std::int64_t tries_for(std::int64_t wanted) {
  // 2·wanted + 10, computed wide and saturated.
  return std::min<std::int64_t>(2 * wanted + 10, std::numeric_limits<std::int32_t>::max());
}

// Objects that are not units, and units below 1 HP, are left out. The result shares ownership, so
// its units stay alive while the caller creates others.
units_t standing_units(const system_t& world) {
  units_t out;
  for (const auto& [key, object] : world.units)
    if (auto u = std::dynamic_pointer_cast<unit::unit_t>(object); u && standing(*u)) out.push_back(u);
  return out;
}

// Fixes the arguments that the e, y and z summons have in common. The bombs go to
// create_enemy_unit directly, with level_none for the level.
spawned_t create_called(system_t& world, const info::unitinf_t& row, stratum::point_t cell, std::int32_t dir,
                        std::int32_t level) {
  return create_enemy_unit(world, row, cell, dir, 0, level, false, false, true, {}, false, nullptr);
}

// The line is written only if something appeared and the text is not empty. Callers pass the
// result of appear_called_units straight in, so that call also runs before the line is added.
void log_if(act::action_t& order, bool appeared, const text_args_t& text) {
  if (appeared && !text.message().empty()) effect_common::add_line<4>(order, text);
}

// The uniform draw of the checks: a chance with one draw from the engine.
bool check_chance(unit::unit_t& u, double c) {
  // A chance of 0 or less, or of 1 or more, is settled without a draw and leaves the engine where
  // it was.
  if (c <= 0.0) return false;
  if (c >= 1.0) return true;
  return Xorshift::chance(check_engine(u), c);
}

}  // namespace

// Both references point into the stored dungeon section, so assigning through them changes what
// y_summon_ai_check reads as value_g and flag_f.
std::int32_t& ring_summon_count() { return data::dungeon_section().get_for_update().value_g; }
bool& random_summon_done() { return data::dungeon_section().get_for_update().flag_f; }

// The pointer is tested before the unit is read, so computes may dereference target.unit once this
// has returned true.
bool base_call_t::takes_call(const act::subject_t& subject, const unit_status_t& target) {
  return subject.hits >= hit_hit && target.unit && standing(*target.unit) &&
         !effect_common::unaffected(*target.unit);
}

// Works in two passes. The first collects the sight changes of the whole group and pushes their
// orders; the second adds one actor sub-order per unit, so the sight orders stand ahead of the
// arrivals. Returns false, with nothing pushed, for an empty group or without an order or system.
bool base_call_t::appear_called_units(const units_t& units, bool keep_calm, std::int32_t arrival_kind,
                                      bool arrival_flag, const std::shared_ptr<void>& out) {
  if (units.empty() || !order || !system) return false;
  std::map<std::uint32_t, bool> unseen;
  if (const auto player = system->active_player()) {
    sight_changes_t batch;
    batch.marker_state = &player->get_pc();
    const auto pass = player->pass_limit();
    for (const auto& u : units) {
      if (!u) continue;
      collect_sight_change(batch, *system, *player, pass.first, *u, 0);
      // Read after the unit's sight change has been collected, and kept by serial for the second
      // pass. Without an active player the map stays empty and every unit arrives with the
      // caller's arrival kind.
      unseen[u->serial] = u->hide_token != nullptr;
    }
    push_sight_orders(*order, batch, false, pass.second ? 2 : 1, false);
  }
  for (const auto& u : units) {
    if (!u) continue;
    if (auto* npc = dynamic_cast<unit::npc_unit_t*>(u.get())) {
      ai_t& ai = npc->get_ai();
      ai.newcomer = true;
      // Unless the caller asks for calm, a new NPC starts with these four flags set; newcomer is
      // set either way.
      if (!keep_calm) ai.acted = ai.turn_used = ai.held = ai.joined = true;
    }
    const double max = u->max_hp();
    // The HP shown is capped at the maximum, and a unit below 1 HP is shown with 0 rather than a
    // fraction.
    const double hp = standing(*u) ? std::min(u->hp(), max) : 0.0;
    const bool hidden = unseen.contains(u->serial) && unseen[u->serial];
    // A hidden unit ignores the caller's arrival kind and uses 4, and its sub-order also carries
    // the unit's hide token. The condition ids are read here, so conditions have to be on the unit
    // before this method runs.
    auto so = make_add_actor(u, hp, u->serial, max, effect_common::condition_ids_of(*u), {}, hidden ? 4 : arrival_kind,
                             arrival_flag, out, nullptr);
    if (hidden) so->hidden_token = u->hide_token;
    order->suborders.push_back(std::move(so));
    units_added().push_back(u);
  }
  return true;
}

// ---- call ----

bool call_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (!takes_call(subject, target) || !system) return false;
  unit::unit_t& t = *target.unit;
  const float ratio = effect_common::real(*record, 0, 0.0f);
  // A negative count becomes 0, and without a floor model the upper limit is 0 too, so nothing is
  // requested.
  const std::int32_t count =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(param(*record, 0), 0, floor_cell_count(*system)));
  const units_t spawned = spawn_units(*system, {t.area.x0, t.area.y0}, t.dir, count, 0, true, ratio);
  const text_args_t text(called_text, 0);
  // Only the log line depends on whether units came. The compute returns true even when
  // spawn_units gives back an empty list.
  log_if(*order, appear_called_units(spawned, param(*record, 1) != 0, 1, true, {}), text);
  if (use && use->aux2 != 0) subject.voices.push_back(13);
  return true;
}

// ---- units around the floor's units ----

namespace {

// The members' order is the sort order: x, then y, then facing. Equality covers all three, so one
// cell with two different facings counts as two positions.
struct position_t {
  std::int32_t x = 0, y = 0, facing = 0;
  friend auto operator<=>(const position_t&, const position_t&) = default;
};

// Draws with repeats, so the same kind may come several times. An id without a unit row costs a
// try, and the result can therefore be shorter than wanted.
std::vector<const info::unitinf_t*> floor_kind_draws(system_t& world, std::int64_t wanted) {
  std::vector<const info::unitinf_t*> rows;
  const std::int64_t tries = tries_for(wanted);
  for (std::int64_t i = 0; i < tries && static_cast<std::int64_t>(rows.size()) < wanted; ++i) {
    const std::int32_t id = race_distributer(world).pick(0);
    if (const info::unitinf_t* row = unit_row(id)) rows.push_back(row);
  }
  return rows;
}

// Draws from a deliverable list of the btParam set: one element of the
// list per try, uniformly.
std::vector<const info::unitinf_t*> deliverable_draws(unit::unit_t& user, const odlNode& set, std::int64_t wanted,
                                                      std::int32_t first_index, bool list_per_try) {
  std::vector<const info::unitinf_t*> rows;
  std::int32_t lists = 1;
  // Both early returns come before the user's engine is taken, so a set with nothing to draw from
  // does not advance it.
  if (list_per_try) {
    const odlNode::Map* map = set.GetMap();
    const odlNode* value = map ? map->Find("deliverable") : nullptr;
    const odlNode::Array* array = value ? value->GetArray() : nullptr;
    if (!array || array->empty()) return rows;
    lists = static_cast<std::int32_t>(std::min<std::size_t>(array->size(), 0x7FFFFFFF));
  }
  const info::weighted_ids_t fixed = info::param_deliverables(set, first_index);
  if (!list_per_try && fixed.entries.empty()) return rows;
  engine64_t engine = take_own_engine(user);
  const std::int64_t tries = tries_for(wanted);
  for (std::int64_t i = 0; i < tries && static_cast<std::int64_t>(rows.size()) < wanted; ++i) {
    // With a list per try, try i reads list i and the last list serves the remaining tries: three
    // lists and five tries read 0, 1, 2, 2, 2. Otherwise the list at first_index serves every try.
    const info::weighted_ids_t list =
        list_per_try ? info::param_deliverables(set, static_cast<std::int32_t>(std::min<std::int64_t>(i, lists - 1)))
                     : fixed;
    // An empty list uses up its try without a draw.
    if (list.entries.empty()) continue;
    const std::uint32_t at =
        Xorshift::uniform_index64(engine, static_cast<std::uint32_t>(std::min<std::size_t>(list.entries.size(), 0xFFFFFFFFu)));
    if (const info::unitinf_t* row = unit_row(list.entries[at].value)) rows.push_back(row);
  }
  return rows;
}

}  // namespace

bool e_summon_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (!takes_call(subject, target) || !system) return false;
  unit::unit_t& u = *user->unit;
  system_t& world = *system;
  const std::int32_t p0 = param(*record, 0);
  // "p2 copies" never asks for more units than the floor has cells.
  const std::int64_t wanted = std::clamp<std::int64_t>(param(*record, 2), 0, floor_cell_count(world));
  auto* npc = dynamic_cast<unit::npc_unit_t*>(&u);
  // The cursor picks which deliverable list a p0 of -1 reads. A user that is not an NPC has no
  // cursor and reads list 0.
  const std::int32_t cursor = npc ? static_cast<std::int32_t>(std::min<std::uint32_t>(npc->get_ai().summon_cursor, 0x7FFFFFFFu)) : 0;
  std::vector<const info::unitinf_t*> candidates;
  // A positive p0 names one unit row, repeated for every copy. The values -1 and -2 draw from the
  // deliverable lists, and 0 or anything below -2 draws from the floor's kinds.
  if (p0 > 0) {
    if (const info::unitinf_t* row = unit_row(p0)) candidates.assign(static_cast<std::size_t>(wanted), row);
  } else if (p0 == -1 || p0 == -2) {
    const odlNode& set = info::find_effect_row_params(record->id);
    candidates = deliverable_draws(u, set, wanted, cursor, p0 == -2);
  } else {
    candidates = floor_kind_draws(world, wanted);
  }
  // Moves on after the draw and before the empty check, so an NPC's next use reads the next list
  // even if this one found no candidate. It stops at the maximum instead of wrapping to 0.
  if (npc && npc->get_ai().summon_cursor < std::numeric_limits<std::uint32_t>::max()) ++npc->get_ai().summon_cursor;
  if (candidates.empty()) return false;

  std::vector<position_t> positions;
  units_t anchors;
  // The player goes first because the fallback below faces the first anchor that lies in some
  // direction. If the player is also among the world's units, the duplicate positions are removed
  // later.
  if (auto player = world.active_player()) anchors.push_back(player);
  for (const auto& [key, object] : world.units)
    if (auto a = std::dynamic_pointer_cast<unit::unit_t>(object)) anchors.push_back(a);
  // Each anchor offers cells at r and r + 1 steps in the eight directions, facing back against the
  // step. With r = 2, an anchor at (10, 10) and the offset (1, 0) give (12, 10) and (13, 10). The
  // products are 64-bit, so a large r is clamped rather than overflowing.
  const std::int64_t r = param(*record, 4);
  for (const auto& a : anchors)
    for (std::int32_t d = 0; d < 8; ++d) {
      const stratum::point_t off = stratum::dir_offset(d);
      for (const std::int64_t k : {r, r + 1})
        positions.push_back({static_cast<std::int32_t>(std::clamp<std::int64_t>(a->area.x0 + k * off.x, INT32_MIN, INT32_MAX)),
                             static_cast<std::int32_t>(std::clamp<std::int64_t>(a->area.y0 + k * off.y, INT32_MIN, INT32_MAX)),
                             (d + 4) % 8});
    }
  // Sorting is needed for unique to find the duplicates. It also makes the list independent of the
  // anchors' order before it is shuffled, so the same cells and stream give the same result.
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  const info::unitinf_t& first = *candidates.front();
  // Cells are filtered by the first candidate's size only. The other candidates get their own
  // search in find_place_near when they are placed.
  std::erase_if(positions, [&](const position_t& p) {
    return !can_place_at(world, {p.x, p.y}, first.id, row_size(first), 1, false);
  });
  if (positions.empty()) {
    // No anchor leaves room: the units come on the user's own cells.
    std::int32_t facing = u.dir;
    // An anchor with the same centre as the user, such as the user itself, gives -1 and is passed
    // over. If none has a direction, the user's own facing stays.
    for (const auto& a : anchors) {
      const std::int32_t d = effect_common::direction_between(u.area, a->area);
      if (d >= 0) {
        facing = d;
        break;
      }
    }
    for (std::int32_t y = u.area.y0; y < u.area.y1; ++y)
      for (std::int32_t x = u.area.x0; x < u.area.x1; ++x) positions.push_back({x, y, facing});
    if (positions.empty()) return false;
  }
  // A reference, not a copy: these shuffles advance the stored stream itself, unlike the bombs,
  // which draw from a copy.
  Xorshift::xorshift_t<32>& placement = data::dungeon_section().get_for_update().stream(placement_stream);
  const std::vector<position_t> base = positions;
  shuffle_from_second(placement, std::span(positions));
  // Adds whole reshuffled rounds until each candidate has a position, so no position comes a
  // second time before all have come once. Three positions and seven candidates end with nine
  // entries. The base list is not empty here, so the loop ends.
  while (positions.size() < candidates.size()) {
    std::vector<position_t> more = base;
    shuffle_from_second(placement, std::span(more));
    positions.insert(positions.end(), more.begin(), more.end());
  }

  std::int64_t level = param(*record, 1);
  // A level below 1 is relative to the floor: -2 on floor level 10 gives 8, and 0 gives 10. With a
  // factor of 1.5 that 8 becomes 12, and the result is kept within 1 to 99.
  if (level < 1) level += static_cast<std::int64_t>(world.current_floor.level);
  const float scaled = static_cast<float>(level) * effect_common::real(*record, 0, 1.0f);
  const std::int32_t at_level = std::clamp(saturate_to_int32(static_cast<double>(std::round(scaled))), 1, 99);

  units_t created;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    const position_t& p = positions[i];
    const place_result_t found =
        find_place_near({p.x, p.y}, static_cast<std::uint32_t>(p.facing), unit_request(world, *candidates[i]), 0);
    // A candidate that finds no place is dropped, not retried at another position, so fewer units
    // than wanted may come.
    if (!found.second) continue;
    if (auto made = create_called(world, *candidates[i], found.first, p.facing, at_level).unit) created.push_back(made);
  }
  const text_args_t text(called_text, 0);
  log_if(*order, appear_called_units(created, false, 1, true, {}), text);
  return true;
}

// ---- a ring around the user ----

namespace {

struct ring_cell_t {
  stratum::point_t cell;
  std::int32_t facing = 0;  // relative to the user's facing
};

// Lists the cells around the user's area from the one straight ahead to the one behind, with the
// negative side before the positive. For a one-cell user facing 0 the relative facings come out as
// 0, 7, 1, 6, 2, 5, 3, 4.
std::vector<ring_cell_t> ring_around(const unit::unit_t& u) {
  struct keyed_t {
    double key;
    ring_cell_t cell;
  };
  constexpr double pi = std::numbers::pi;
  std::vector<keyed_t> keyed;
  // The area's centre is in cell numbers (a one-cell area's centre is its
  // cell), so each ring cell is measured from its own number. In double
  // precision: two cells mirrored about the facing then lie at the same
  // angle, and the step below puts the one on the negative side first.
  const stratum::float_point_t c = stratum::rect_centre(u.area);
  const double own = static_cast<double>(u.dir) * (pi / 4.0);
  // Areas are half-open, so x1 and y1 already lie one cell outside and the loops include them; the
  // area's own cells are skipped below.
  for (std::int32_t y = u.area.y0 - 1; y <= u.area.y1; ++y)
    for (std::int32_t x = u.area.x0 - 1; x <= u.area.x1; ++x) {
      if (x >= u.area.x0 && x < u.area.x1 && y >= u.area.y0 && y < u.area.y1) continue;
      // The quarter turn makes angle 0 point towards smaller y, matching direction 0. For a
      // one-cell user facing 2, the cell at x + 1 gives d = 0, and the cell at y - 1 gives d =
      // -pi/2, which becomes relative facing 6.
      const double a = std::atan2(static_cast<double>(y) - c.y, static_cast<double>(x) - c.x) + pi / 2.0;
      double d = std::remainder(a - own, 2.0 * pi);
      // The remainder can be -pi as well as pi for the cell straight behind. Folding it to pi
      // keeps that cell last on the positive side.
      if (d <= -pi) d += 2.0 * pi;
      const double key = d >= 0.0 ? std::nextafter(std::fabs(d), std::numeric_limits<double>::infinity())
                                  : std::nextafter(std::fabs(d), 0.0);
      const std::int32_t rel = effect_common::wrap8(static_cast<std::int32_t>(std::lround(d / (pi / 4.0))));
      keyed.push_back({key, {{x, y}, rel}});
    }
  std::stable_sort(keyed.begin(), keyed.end(), [](const keyed_t& a, const keyed_t& b) { return a.key < b.key; });
  keyed.erase(std::unique(keyed.begin(), keyed.end(), [](const keyed_t& a, const keyed_t& b) { return a.key == b.key; }),
              keyed.end());
  std::vector<ring_cell_t> ring;
  for (const auto& k : keyed) ring.push_back(k.cell);
  return ring;
}

// Starts from the user's level and takes off a difficulty amount looked up by floor level, if a
// difficulty is set, and a configured amount for users with either 0x0C bit. The result is at
// least 1.
std::int32_t ring_level(system_t& world, const unit::unit_t& u) {
  std::int64_t level = u.level();
  if (world.difficulty) {
    std::uint32_t words[6];
    const bool boss = (hostile_byte(u) & 0x02u) != 0;
    // The two tables of six words lie next to each other: 28 + 24 = 52. They are copied out
    // because the source is addressed as raw bytes.
    std::memcpy(words, reinterpret_cast<const unsigned char*>(world.difficulty) + (boss ? 52 : 28), sizeof words);
    level -= info::threshold_lookup(static_cast<std::int32_t>(world.current_floor.level), words);
  }
  if ((hostile_byte(u) & 0x0Cu) != 0) level -= data::config_t::instance().get_int(109, 0);
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(level, 1, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

bool y_summon_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (!takes_call(subject, target) || !system) return false;
  unit::unit_t& u = *user->unit;
  system_t& world = *system;
  {
    // Counted before any kind or cell is looked for, so a use that calls nobody still raises the
    // count and clears the flag.
    std::int32_t& count = ring_summon_count();
    if (count < std::numeric_limits<std::int32_t>::max()) ++count;
    random_summon_done() = false;
  }
  std::vector<const info::unitinf_t*> kinds;
  if (world.floor_record.row) {
    // The floor's kinds, in the order of its race columns.
    const auto& races = race_distributer(world).entries;
    // Reads at most the first 16 entries and no more than the list holds. If none of them has a
    // unit row, the kinds are drawn at random below.
    const std::size_t n = static_cast<std::size_t>(std::clamp(param(*record, 1), 0, 16));
    for (std::size_t i = 0; i < std::min(n, races.size()); ++i)
      if (const info::unitinf_t* row = unit_row(races[i].value)) kinds.push_back(row);
  }
  if (kinds.empty()) kinds = floor_kind_draws(world, std::clamp<std::int64_t>(param(*record, 0), 0, floor_cell_count(world)));
  if (kinds.empty()) return false;

  const std::vector<ring_cell_t> ring = ring_around(u);
  const std::int32_t level = ring_level(world, u);
  std::vector<const info::conditioninf_t*> conditions;
  // Ids of 0 and none_word mean that no condition is set, and an id without a row is ignored.
  for (const std::int32_t id : {param(*record, 3), param(*record, 4)})
    if (id != 0 && id != none_word)
      if (const info::conditioninf_t* row = fld_t<info::conditioninf_t>::instance().find(id)) conditions.push_back(row);

  engine64_t engine = take_own_engine(u);
  // The pool works like a bag: each kind comes out once before any repeats. With three kinds and
  // eight units it is refilled twice.
  std::vector<const info::unitinf_t*> pool = kinds;
  shuffle_from_second(engine, std::span(pool));
  std::vector<ring_cell_t> cells = ring;
  std::size_t next_cell = 0;
  units_t created;
  const std::int64_t count = std::clamp<std::int64_t>(param(*record, 0), 0, floor_cell_count(world));
  for (std::int64_t i = 0; i < count && !ring.empty(); ++i) {
    if (pool.empty()) {
      pool = kinds;
      shuffle_from_second(engine, std::span(pool));
    }
    const info::unitinf_t& row = *pool.back();
    pool.pop_back();
    // Once every ring cell has been used, the next unit starts again from the cell ahead of the
    // user. Kind and cell are taken before the place is searched, so a failed search spends both.
    if (next_cell >= cells.size()) next_cell = 0;
    const ring_cell_t& at = cells[next_cell++];
    // Turns the relative facing into an absolute one: 7 for a user facing 2 gives wrap8(9) = 1.
    const std::int32_t facing = effect_common::wrap8(at.facing + u.dir);
    const place_result_t found = find_place_near(at.cell, static_cast<std::uint32_t>(facing), unit_request(world, row), 0);
    if (!found.second) continue;
    const stratum::rect_t cell_area{found.first.x, found.first.y, found.first.x + row_size(row), found.first.y + row_size(row)};
    // The unit may land away from its ring cell, so its facing towards the user is worked out from
    // the place found. If the two centres coincide, the ring facing is used.
    std::int32_t face_user = effect_common::direction_between(cell_area, u.area);
    if (face_user < 0) face_user = facing;
    auto made = create_called(world, row, found.first, face_user, level).unit;
    if (!made) continue;
    // Conditions go on before appear_called_units runs, because the actor sub-order takes its
    // condition ids from the unit there.
    for (const info::conditioninf_t* c : conditions) add_condition_to(*made, *c, param(*record, 2));
    // Each new unit also joins the order's targets as a hit.
    order->targets.emplace_back(*made).hits = hit_hit;
    created.push_back(made);
  }
  const text_args_t text(called_text, 0);
  log_if(*order, appear_called_units(created, true, 2, true, {}), text);
  return true;
}

// ---- units near the bosses ----

namespace {

// Used by both the compute and the AI check of the z summon, so they count the same units.
std::int64_t counted_special(const system_t& world) {
  std::int64_t k = 0;
  for (const auto& u : standing_units(world))
    if ((hostile_byte(*u) & 0x01u) != 0 && !effect_common::unaffected(*u)) ++k;
  return k;
}

// Takes every cell within three of each unit's area, so a one-cell unit gives 7 by 7 = 49. Cells
// off the floor are not removed here. The order by y, then x, is what the caller's binary search
// relies on.
std::vector<stratum::point_t> cells_near(const units_t& units) {
  std::vector<stratum::point_t> cells;
  cells.reserve(64);
  for (const auto& u : units)
    for (std::int32_t y = u->area.y0 - 3; y < u->area.y1 + 3; ++y)
      for (std::int32_t x = u->area.x0 - 3; x < u->area.x1 + 3; ++x) cells.push_back({x, y});
  std::sort(cells.begin(), cells.end(), [](stratum::point_t a, stratum::point_t b) {
    return std::tie(a.y, a.x) < std::tie(b.y, b.x);
  });
  cells.erase(std::unique(cells.begin(), cells.end(), [](stratum::point_t a, stratum::point_t b) {
                return a.x == b.x && a.y == b.y;
              }),
              cells.end());
  return cells;
}

}  // namespace

bool z_summon_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (!takes_call(subject, target) || !system) return false;
  unit::unit_t& u = *user->unit;
  system_t& world = *system;
  // Parameter 1 is the total to reach, not the number to add: 5 with three already standing calls
  // two. When the total is met, the compute returns false.
  const std::int64_t n64 = static_cast<std::int64_t>(param(*record, 1)) - counted_special(world);
  if (n64 < 1) return false;
  const info::unitinf_t* row = unit_row(param(*record, 0));
  if (!row) return false;
  const std::int64_t n = std::min(n64, floor_cell_count(world));

  units_t party, bosses;
  for (const auto& s : standing_units(world)) {
    if (is_party(*s)) party.push_back(s);
    if ((hostile_byte(*s) & 0x02u) != 0) bosses.push_back(s);
  }
  std::vector<stratum::point_t> a = cells_near(party);
  std::vector<stratum::point_t> b = cells_near(bosses);
  // Cells near both groups stay only in the party's list, so no cell is tried twice. This has to
  // happen before the shuffles, since the search needs list a sorted.
  std::erase_if(b, [&](stratum::point_t p) {
    return std::binary_search(a.begin(), a.end(), p, [](stratum::point_t l, stratum::point_t r) {
      return std::tie(l.y, l.x) < std::tie(r.y, r.x);
    });
  });
  engine64_t engine = take_own_engine(u);
  shuffle_from_second(engine, std::span(a));
  shuffle_from_second(engine, std::span(b));
  // Cells are taken from the back, so those near the party are tried before those near the bosses.
  std::vector<stratum::point_t> order_cells = b;
  order_cells.insert(order_cells.end(), a.begin(), a.end());
  std::vector<std::int32_t> facings;
  // Filled in rounds of eight, so each direction appears equally often before the shuffle and
  // there is a facing for every unit.
  while (static_cast<std::int64_t>(facings.size()) < n)
    for (std::int32_t f = 0; f < 8; ++f) facings.push_back(f);
  shuffle_from_second(engine, std::span(facings));

  units_t created;
  std::size_t next_facing = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    bool placed = false;
    stratum::point_t cell{};
    // Every cell is tested once and then discarded, whether it fits or not. When the list runs
    // out, no further units are called.
    while (!order_cells.empty()) {
      cell = order_cells.back();
      order_cells.pop_back();
      if (can_place_at(world, cell, row->id, row_size(*row), 1, false)) {
        placed = true;
        break;
      }
    }
    if (!placed) break;
    const std::int32_t facing = next_facing < facings.size() ? facings[next_facing++] : u.dir;
    if (auto made = create_called(world, *row, cell, facing, target.unit->level()).unit) created.push_back(made);
  }
  const text_args_t text(called_text, 0);
  log_if(*order, appear_called_units(created, true, 5, true, {}), text);
  return true;
}

// ---- bombs ----

bool take_bomb_t::global_before_compute(status_list_t&) {
  const info::unitinf_t* row = unit_row(param(*record, 0));
  if (!row || !system || !order) return false;
  system_t& world = *system;
  unit::unit_t& u = *user->unit;
  Xorshift::xorshift_t<32> engine =
      Xorshift::copy_then_step(data::dungeon_section().get_for_update().stream(placement_stream));

  // An ordered map, so the first bucket that is not empty is the nearest.
  std::map<std::int32_t, std::vector<stratum::grid_no>> buckets;
  const stratum::implement_t* floor = world.stratum.model;
  std::int64_t floor_cells = 0;
  if (floor) {
    const auto tiles = floor->tiles();
    for (std::size_t c = 0; c < tiles.size(); ++c) {
      if (tiles[c].floor == 0) continue;
      const stratum::point_t p = stratum::from_grid_no(static_cast<stratum::grid_no>(c));
      if (p.x == stratum::none) continue;
      ++floor_cells;
      const std::int32_t d = area_distance({p.x, p.y, p.x + 1, p.y + 1}, u.area);
      // Everything closer than parameter 4 shares one bucket: with a parameter of 3, distances 0
      // to 3 are drawn together and 4 comes after them.
      buckets[std::max(d, param(*record, 4))].push_back(static_cast<stratum::grid_no>(c));
    }
  }
  for (auto& [d, cells] : buckets) std::sort(cells.begin(), cells.end());

  // Blocked cells stay in the buckets and are only avoided where possible; cells under standing
  // units are erased from the buckets altogether. An unaffected unit also blocks the ring of cells
  // around it.
  std::vector<stratum::grid_no> blocked;
  auto block_area = [&](const stratum::rect_t& area, std::int32_t grow) {
    for (std::int32_t y = area.y0 - grow; y < area.y1 + grow; ++y)
      for (std::int32_t x = area.x0 - grow; x < area.x1 + grow; ++x)
        if (const stratum::grid_no n = stratum::to_grid_no({x, y}); n >= 0) blocked.push_back(n);
  };
  for (const auto& s : standing_units(world)) {
    for (std::int32_t y = s->area.y0; y < s->area.y1; ++y)
      for (std::int32_t x = s->area.x0; x < s->area.x1; ++x)
        if (const stratum::grid_no n = stratum::to_grid_no({x, y}); n >= 0)
          for (auto& [d, cells] : buckets) std::erase(cells, n);
    block_area(s->area, effect_common::unaffected(*s) ? 1 : 0);
  }
  // The picks below search this list with binary_search, so it must be sorted again after each
  // addition.
  auto settle_blocked = [&] {
    std::sort(blocked.begin(), blocked.end());
    blocked.erase(std::unique(blocked.begin(), blocked.end()), blocked.end());
  };
  settle_blocked();

  const std::int32_t p1 = param(*record, 1), p2 = param(*record, 2);
  std::int64_t n = p2;
  // If parameter 1 is not below parameter 2, no number is drawn and parameter 2 is used as it
  // stands. The result is at least 1 and at most the number of floor cells.
  if (p1 < p2) n = Xorshift::uniform_int({p1, p2}, engine);
  n = std::clamp<std::int64_t>(n, 1, std::max<std::int64_t>(floor_cells, 1));

  // One token is shared by all bombs and passed on with their actor sub-orders; each bomb entry
  // also gets a token of its own.
  auto common = std::make_shared<std::int32_t>(0);
  units_t bombs;
  for (std::int64_t attempt = 0; attempt < n; ++attempt) {
    bool ended = false;
    while (!ended) {
      auto bucket = std::find_if(buckets.begin(), buckets.end(), [](const auto& b) { return !b.second.empty(); });
      if (bucket == buckets.end()) break;
      std::vector<stratum::grid_no>& cells = bucket->second;
      std::size_t at = 0;
      // Up to eight draws look for a cell that is not blocked. If all eight are blocked, the last
      // one is used anyway, so a crowded floor can still take bombs.
      for (int pick = 0; pick < 8; ++pick) {
        at = Xorshift::uniform_index32(engine, static_cast<std::uint32_t>(cells.size()));
        if (!std::binary_search(blocked.begin(), blocked.end(), cells[at])) break;
      }
      const stratum::grid_no picked = cells[at];
      const place_result_t found = find_place_near(stratum::from_grid_no(picked), 4, unit_request(world, *row), 0);
      // The picked cell goes whether or not a place was found, so each retry has one cell fewer
      // and the loop comes to an end.
      cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(at));
      if (!found.second) continue;
      // Set before the unit is created, so a failed creation uses up this attempt instead of
      // trying another cell.
      ended = true;
      auto own = std::make_shared<std::int32_t>(0);
      auto bomb = create_enemy_unit(world, *row, found.first, 4, 0, level_none, false, false, true, {}, false, nullptr).unit;
      if (!bomb) break;
      if (!order->bombs) {
        order->bombs = std::make_unique<act::bomb_list_t>();
        order->bombs->centre = stratum::rect_centre(u.area);
      }
      order->bombs->entries.push_back({bomb->serial, common, own, found.first, {0, 0}});
      for (std::int32_t y = bomb->area.y0; y < bomb->area.y1; ++y)
        for (std::int32_t x = bomb->area.x0; x < bomb->area.x1; ++x) std::erase(cells, stratum::to_grid_no({x, y}));
      // Later picks then prefer to leave a gap of at least one cell around this bomb.
      block_area(bomb->area, 1);
      settle_blocked();
      bombs.push_back(bomb);
    }
    if (std::all_of(buckets.begin(), buckets.end(), [](const auto& b) { return b.second.empty(); })) break;
  }

  text_args_t text(bombs_text, 0);
  unit::colored_name(text, u);
  text.add_str(data::text_t::instance().find(1, param(*record, 0)).c_str());
  log_if(*order, appear_called_units(bombs, true, 0, false, common), text);
  return true;
}

// ---- the AI's checks ----

std::int32_t e_summon_ai_check(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& record) {
  // Counts standing hostile units that are not unaffected. The largest integer as parameter 3
  // skips the count, as no count is above it here: with 4, five such units give ai_usable and four
  // give ai_counted.
  const std::int32_t p3 = param(record, 3);
  if (p3 == 0x7FFFFFFF || !user.system) return ai_counted;
  std::int64_t count = 0;
  for (const auto& u : standing_units(*user.system))
    if (is_hostile(*u) && !effect_common::unaffected(*u)) ++count;
  return count > p3 ? ai_usable : ai_counted;
}

// Counts only the unaffected hostile units, the opposite choice to e_summon_ai_check, and compares
// them with parameter 3 in the same way.
std::int32_t take_bomb_ai_check(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& record) {
  if (!user.system) return ai_counted;
  std::int64_t count = 0;
  for (const auto& u : standing_units(*user.system))
    if (is_hostile(*u) && effect_common::unaffected(*u)) ++count;
  return count <= param(record, 3) ? ai_counted : ai_usable;
}

std::int32_t y_summon_ai_check(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& record) {
  const data::dungeon_record_t& run = data::dungeon_section().get();
  // These answers come before any draw. After a ring call has raised value_g, the check gives
  // ai_usable for as long as the count stays at 1 or more.
  if (info::dungeon_context().dungeon_flag || run.value_g >= 1) return ai_usable;
  if (run.flag_f) return ai_counted;
  const double max = std::max(user.max_hp(), 1.0);
  const double r = std::min(user.hp(), max) / max;
  if (r >= 0.6666666666) return ai_usable;
  // From two thirds of the HP upwards no chance is tried. Real parameter 0 is the chance in the
  // middle third and 1 the chance below it: 40 of 100 HP uses 0, 20 of 100 uses 1.
  const double c = r >= 0.3333333333 ? effect_common::real(record, 0, 0.0f) : effect_common::real(record, 1, 0.0f);
  return check_chance(user, c) ? ai_counted : ai_usable;
}

std::int32_t z_summon_ai_check(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& record) {
  if (!user.system) return ai_usable;
  const std::int64_t k = counted_special(*user.system);
  const std::int64_t p2 = param(record, 2);
  if (k < 1) return ai_counted;
  if (k > p2) return ai_usable;
  const double f0 = effect_common::real(record, 0, 0.0f), f1 = effect_common::real(record, 1, 0.0f);
  // The chance moves from f0 when k equals p2 towards f1 as k falls. With p2 = 4, k = 1, f0 = 0.2
  // and f1 = 0.6, t is 0.75 and the chance 0.5.
  const double t = p2 == 0 ? 1.0 : static_cast<double>(p2 - k) / static_cast<double>(p2);
  const double c = f0 == f1 ? f0 : f0 + (f1 - f0) * t;
  return check_chance(user, c) ? ai_counted : ai_usable;
}

}  // namespace ostrel::battle::logic
