/*
 * Lays traps around a unit or across the rooms before its use is computed. Each hook gathers cells
 * that are floor and hold no object, narrows them with random draws, and puts one trap per chosen
 * cell through lay_trap. Only then does it hand the shared token to the order; this moves the
 * token away, so all laying must be finished first. The two room-wide effects share
 * collect_free_room_cells, while the ring effect scans outward from its user.
 */
#include "battle/logic/effects/floor/trap_actions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>

#include "base/float_cast.h"
#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/effect_common.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/sides.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "data/btConfig.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "data/param_document.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

using effect_common::param;
using trap_list_t = std::vector<Xorshift::weighted_entry_t<const info::unitinf_t*>>;
using cells_t = std::vector<stratum::grid_no>;

// The constant table of type 59: trap ids at 195, 197, ... with their weight
// in the next entry; the walk ends at the first id 0 (and, for a table that
// never ends, after this many entries).
constexpr std::uint32_t first_trap_constant = 195;
constexpr std::uint32_t trap_constant_limit = 512;
// The floor word's first flag bit: no dormant traps on this floor.
constexpr std::uint32_t no_dormant_floor_bit = 0x01000000u;

// A row of another kind is refused just like a missing id. This guards the single-row effect only;
// the weighted tables take whatever row they find.
const info::unitinf_t* trap_row(std::int32_t id) {
  const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(id);
  return row && row->kind >= 3 && row->kind <= 5 ? row : nullptr;
}

bool free_of_objects(system_t& world, stratum::grid_no cell) {
  world.cell_index.refresh();
  return world.cell_index.equal_range(cell).empty();
}

// The bounds are tested before the cell number is made because the ring scan can leave the map: a
// user at x 2 is scanned from x -2.
bool floor_cell(const stratum::implement_t& floor, stratum::point_t p) {
  if (p.x < 0 || p.y < 0 || p.x >= floor.width() || p.y >= floor.height()) return false;
  const stratum::grid_no n = stratum::to_grid_no(p);
  const auto tiles = floor.tiles();
  return n >= 0 && static_cast<std::size_t>(n) < tiles.size() && tiles[static_cast<std::size_t>(n)].floor != 0;
}

// One trap of the row on the cell: dormant traps may show themselves as the
// row allows, ignited ones lie hidden; every trap holds the use's token.
void lay_trap(system_t& world, const info::unitinf_t& row, stratum::grid_no cell, bool ignited,
              const std::shared_ptr<std::int32_t>& token) {
  auto object = put_lower(world, &row, stratum::from_grid_no(cell), 0, ignited ? 1 : 0, {});
  if (object) object->hide_token = token;
}

void trap_line(act::action_t& order, std::int32_t id, const unit::unit_t& user) {
  if (id == 0) return;
  effect_common::add_line<5>(order, effect_common::named_line(id, user));
}

// Halves round away from zero, so 20 cells at 0.125 give 2.5 and then 3 traps. NaN, which has no
// integer value, counts as no traps.
std::int32_t rounded_share(std::int32_t count, float share) {
  if (std::isnan(share)) return 0;
  return saturate_to_int32(static_cast<double>(std::round(static_cast<float>(count) * share)));
}

trap_list_t constant_trap_table(double& total) {
  trap_list_t list;
  total = 0.0;
  data::config_t& config = data::config_t::instance();
  for (std::uint32_t k = first_trap_constant; k < first_trap_constant + trap_constant_limit; k += 2) {
    const std::int32_t id = config.get_int(k, 0);
    if (id == 0) break;
    const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(id);
    // An unknown id is skipped together with its weight, so the total stays the sum of the listed
    // weights, as the weighted pick is given both.
    if (!row) continue;
    const double weight = config.get_double(k + 1, 0.0);
    list.push_back({weight, row});
    total += weight;
  }
  return list;
}

}  // namespace

// The second value also counts the player's cell and occupied ones, so a share of it does not
// shrink as the floor fills up. The shuffle lets callers take cells from the back or cut the list
// short and still get a random choice.
std::pair<cells_t, std::int32_t> collect_free_room_cells(system_t& world, Xorshift::xorshift_t<64>& engine) {
  cells_t cells;
  std::int32_t floor_cells = 0;
  const stratum::implement_t* floor = world.stratum.model;
  if (!floor) return {cells, 0};
  stratum::grid_no player_cell = stratum::no_cell;
  if (const auto player = world.active_player()) player_cell = stratum::to_grid_no({player->area.x0, player->area.y0});
  for (std::uint32_t r = 0; r < floor->room_count(); ++r) {
    const stratum::rect_t room = floor->room_rect(static_cast<std::int32_t>(r));
    for (std::int32_t y = room.y0; y < room.y1; ++y)
      for (std::int32_t x = room.x0; x < room.x1; ++x) {
        if (!floor_cell(*floor, {x, y})) continue;
        ++floor_cells;
        const stratum::grid_no cell = stratum::to_grid_no({x, y});
        if (cell != player_cell && free_of_objects(world, cell)) cells.push_back(cell);
      }
  }
  shuffle_from_second(engine, std::span(cells));
  return {cells, floor_cells};
}

bool add_trap_t::global_before_compute(status_list_t&) {
  unit::unit_t& u = *user->unit;
  auto* npc = dynamic_cast<unit::npc_unit_t*>(&u);
  if (!npc || !system || !order || !system->stratum.model) return true;
  // A copy that is never written back: the same state lays the same traps.
  Xorshift::xorshift_t<64> engine = npc->get_ai().action_rng;
  const std::int32_t counts_word = param(*record, 1);
  std::int32_t counts[4];
  // The lowest byte belongs to the innermost ring: 0x00020301 gives 1, 3, 2 and 0. Bytes from 0x80
  // up become negative, which switches a ring off just as 0 does.
  for (int r = 0; r < 4; ++r) counts[r] = static_cast<std::int8_t>((static_cast<std::uint32_t>(counts_word) >> (8 * r)) & 0xFFu);

  const stratum::rect_t a = u.area;
  cells_t rings[4];
  for (std::int32_t y = a.y0 - 4; y < a.y1 + 4; ++y)
    for (std::int32_t x = a.x0 - 4; x < a.x1 + 4; ++x) {
      if (x >= a.x0 && x < a.x1 && y >= a.y0 && y < a.y1) continue;
      for (std::int32_t r = 1; r <= 4; ++r) {
        // Each ring's square includes everything nearer, so a ring that is switched off passes its
        // cells outward: with counts 0 and 3, a cell touching the user goes to ring 2.
        if (counts[r - 1] <= 0) continue;
        if (x < a.x0 - r || x >= a.x1 + r || y < a.y0 - r || y >= a.y1 + r) continue;
        // The first ring that takes the cell keeps it, placeable or not.
        if (floor_cell(*system->stratum.model, {x, y})) {
          const stratum::grid_no cell = stratum::to_grid_no({x, y});
          if (free_of_objects(*system, cell)) rings[r - 1].push_back(cell);
        }
        break;
      }
    }

  for (int r = 0; r < 4; ++r) {
    cells_t& list = rings[r];
    if (list.empty()) continue;
    // An unset chance keeps every cell.
    const double p = effect_common::real(*record, r, 1.0f);
    // The chance is applied before the limit, so the count is a ceiling: 8 cells at 0.5 leave
    // about 4, of which a count of 3 keeps 3. At 1 or more no draw is made and the engine does not
    // advance.
    if (p < 1.0) std::erase_if(list, [&](stratum::grid_no) { return !Xorshift::chance(engine, p); });
    const std::size_t n = static_cast<std::size_t>(std::max(0, counts[r]));
    if (n < list.size()) {
      shuffle_from_second(engine, std::span(list));
      list.resize(n);
    }
  }

  double total = 0.0;
  const trap_list_t table = constant_trap_table(total);
  if (table.empty()) return true;
  auto token = std::make_shared<std::int32_t>(0);
  for (const cells_t& list : rings)
    for (const stratum::grid_no cell : list) {
      const info::unitinf_t* const* row = Xorshift::pick_weighted(engine, std::span<const trap_list_t::value_type>(table), total);
      if (row && *row) lay_trap(*system, **row, cell, false, token);
    }
  effect_common::release_token(*order, std::move(token));
  // The upper half of this word is the message id and the lower half the AI flag that
  // add_trap_usage_check reads: 0x00120001 means message 18 with the flag set.
  trap_line(*order, static_cast<std::int32_t>((static_cast<std::uint32_t>(param(*record, 0)) >> 16) & 0xFFFFu), u);
  return true;
}

bool add_trap_fr_t::global_before_compute(status_list_t&) {
  unit::unit_t& u = *user->unit;
  const info::unitinf_t* row = trap_row(param(*record, 0));
  if (!dynamic_cast<unit::npc_unit_t*>(&u) || !row || !system || !order) return false;
  Xorshift::xorshift_t<64> engine = Xorshift::copy_then_step(system->locate_random);
  auto [cells, floor_cells] = collect_free_room_cells(*system, engine);
  const bool no_dormant = (system->floor_record.floor_word & no_dormant_floor_bit) != 0;
  const float dormant = no_dormant ? 0.0f : effect_common::real(*record, 1, 0.0f);
  const float ignited = effect_common::real(*record, 0, 0.0f);
  auto token = std::make_shared<std::int32_t>(0);
  // Dormant traps take their cells first, and popping each used cell keeps two traps off one cell.
  // The counts come from all floor cells: 100 at 0.25 ask for 25, but with 20 free the loop stops
  // at 20 and nothing is left for ignited traps.
  for (const auto& [share, lit] : {std::pair{dormant, false}, std::pair{ignited, true}}) {
    for (std::int32_t n = rounded_share(floor_cells, share); n > 0 && !cells.empty(); --n) {
      lay_trap(*system, *row, cells.back(), lit, token);
      cells.pop_back();
    }
  }
  effect_common::release_token(*order, std::move(token));
  trap_line(*order, param(*record, 1), u);
  return true;
}

bool add_trap_ex_t::global_before_compute(status_list_t&) {
  unit::unit_t& u = *user->unit;
  auto* npc = dynamic_cast<unit::npc_unit_t*>(&u);
  if ((party_byte(u) & 0x01u) != 0 || !npc || !system || !order) return false;
  const odlNode& set = info::find_effect_row_params(record->id);
  ai_t& ai = npc->get_ai();
  const std::uint32_t n = ai.trap_cursor;
  // The cursor moves before the table is known, so a use that then lays nothing still advances it.
  // It stops at the maximum instead of wrapping to 0, and the clamp below keeps the signed
  // argument from turning negative.
  if (ai.trap_cursor < std::numeric_limits<std::uint32_t>::max()) ++ai.trap_cursor;
  const auto ids = info::param_deliverables(set, static_cast<std::int32_t>(std::min<std::uint32_t>(n, 0x7FFFFFFFu)));
  trap_list_t table;
  double total = 0.0;
  for (const auto& e : ids.entries)
    if (const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(e.value)) {
      table.push_back({e.weight, row});
      total += e.weight;
    }
  if (table.empty()) return false;
  Xorshift::xorshift_t<64> engine = Xorshift::copy_then_step(system->locate_random);
  const double ratio = info::param_number(set, "area-ratio", 0.25);
  auto [cells, floor_cells] = collect_free_room_cells(*system, engine);
  // This share is of the free cells, not of all floor cells: 50 free at the default 0.25 give
  // 12.5, rounded to 13. A result of 0 empties the list, and the hook returns false.
  const std::int64_t keep = saturate_to_int32(std::round(static_cast<double>(cells.size()) * ratio));
  if (keep >= 0 && static_cast<std::size_t>(keep) < cells.size()) cells.resize(static_cast<std::size_t>(keep));
  if (cells.empty()) return false;
  auto token = std::make_shared<std::int32_t>(0);
  while (!cells.empty()) {
    const info::unitinf_t* const* row = Xorshift::pick_weighted(engine, std::span<const trap_list_t::value_type>(table), total);
    if (row && *row) lay_trap(*system, **row, cells.back(), false, token);
    cells.pop_back();
  }
  effect_common::release_token(*order, std::move(token));
  return true;
}

std::int32_t add_trap_usage_check(unit::unit_t& user, unit::unit_t&, const info::skillinf_t& record, std::int32_t) {
  const bool flag = (static_cast<std::uint32_t>(param(record, 0)) & 0xFFFFu) != 0;
  bool counted = false, ignited = false;
  if (user.system)
    for (const auto& entry : user.system->cell_index.entries()) {
      const auto* trap = dynamic_cast<const unit::ltrap_t*>(entry.object.get());
      if (!trap || (row_field<std::uint8_t>(trap->data, 0x47) & 0x04u) == 0) continue;
      counted = true;
      // A trap without ext counts as ignited, and one is enough to settle the answer, so the walk
      // ends here.
      if (!trap->ext) {
        ignited = true;
        break;
      }
    }
  // With no counted trap, or no system to look in, this is false, the same as when a trap is
  // ignited; the flag then decides the answer.
  const bool all_dormant = counted && !ignited;
  if (all_dormant) return flag ? ai_usable : ai_counted;
  return flag ? ai_counted : ai_usable;
}

}  // namespace ostrel::battle::logic
