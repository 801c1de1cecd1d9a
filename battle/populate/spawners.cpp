/*
 * Puts single enemies on the floor, for the initial population and for summons alike. Both public
 * spawners fill a spawn_kind_t with the race and the way to decide the mutant flag, then hand it
 * to spawn_one, which finds a cell and creates the unit. A batch passes the same candidate list to
 * each call: it is built on first need, without cells under units, and shrinks as enemies take
 * cells from it. Race 0 or a race without a row leaves the result empty.
 */
#include "battle/populate/spawners.h"

#include <algorithm>

#include "battle/btSystem.h"
#include "battle/logic/placement.h"
#include "battle/populate/enemies.h"
#include "battle/populate/services.h"
#include "battle/stratum/grid.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/fld.h"
#include "data/info_records.h"

namespace ostrel::battle {

namespace {

// What differs between the two spawners. It holds bare pointers to the caller's rules and id set,
// so it must not outlive the call that fills it.
struct spawn_kind_t {
  std::int32_t race = 0;
  std::uint32_t start = 4;
  bool summon = false;
  const mutant_rule_t* mutant_rule = nullptr;
  const summon_mutant_t* summon_mutant = nullptr;
  unit_id_set_t* ids = nullptr;
};

bool spawn_is_none(stratum::point_t p) { return p.x == stratum::none || p.y == stratum::none; }

// Both the pointer and the function behind it may be empty, which means no mutant. Only the rule
// of the matching side is asked, and the summon rule is not told the race.
bool spawn_mutant_flag(const spawn_kind_t& kind, std::int32_t race) {
  if (kind.summon) return kind.summon_mutant && *kind.summon_mutant && (*kind.summon_mutant)();
  return kind.mutant_rule && *kind.mutant_rule && (*kind.mutant_rule)(race);
}

spawned_t spawn_create(system_t& world, const info::unitinf_t* row, stratum::point_t cell, std::int32_t dir,
                       const spawn_kind_t& kind) {
  // The rule runs only here, after a cell was found, so a failed search does not call it.
  const bool mutant = spawn_mutant_flag(kind, row->id);
  // A summon's id is not collected, even if the kind carries a set.
  return populate::create_enemy_unit(world, row, cell, dir, 1, stratum::none, false, mutant, kind.summon, nullptr,
                                     false, kind.summon ? nullptr : kind.ids);
}

cell_list_t spawn_cells(system_t& world, std::int32_t radius, bool rooms_only) {
  cell_list_t cells = populate::placement_cells(world, radius, false, false, rooms_only);
  drop_unit_cells(world, cells);
  return cells;
}

// Tries the free place beside a given cell first and falls back to the shared list when there is
// none. With no cell given it goes straight to the list.
void spawn_one(system_t& world, spawned_t& out, stratum::point_t cell, const spawn_kind_t& kind,
               shared_cells_t& cells, double balance) {
  // Cleared before the first early return, so a caller reusing `out` cannot mistake an earlier
  // spawn for this one.
  out = {};
  if (kind.race == 0) return;
  const info::unitinf_t* row = fld_t<info::unitinf_t>::instance().find(kind.race);
  if (!row) return;
  if (!spawn_is_none(cell)) {
    logic::placement_t request;
    request.kind = row->kind;
    request.size = row_field<std::int32_t>(row, 16);
    request.id = row->id;
    request.battle = &world;
    const auto [found, ok] = logic::find_place_near(cell, 0, request, kind.start);
    if (ok) {
      // The angle runs from the found place to the given cell, so the enemy faces that cell.
      const std::int32_t dir = stratum::angle_dir(stratum::offset_angle(cell.x - found.x, cell.y - found.y));
      out = spawn_create(world, row, found, dir, kind);
      return;
    }
    // A list that exists, even an empty one, is never refilled.
    if (!cells) cells = spawn_cells(world, 0, false);
  } else if (!cells) {
    cells = spawn_cells(world, 6, true);
  }
  stratum::point_t at = stratum::none_point;
  std::int32_t dir = 4;
  if (!populate::choose_item_cell(world, row, at, dir, *cells, balance)) return;
  out = spawn_create(world, row, at, dir, kind);
  if (!out.unit) return;
  // Later spawns of the batch must not pick the same cell.
  const stratum::grid_no used = stratum::to_grid_no(out.unit->cell());
  const auto it = std::find(cells->rbegin(), cells->rend(), used);
  // The search runs from the back; next(it).base() turns the reverse iterator into a forward one
  // at the same element, where plain base() would point one past it.
  if (it != cells->rend()) cells->erase(std::next(it).base());
}

}  // namespace

void drop_unit_cells(system_t& world, cell_list_t& cells) {
  // Marking the covered cells once and then filtering takes one pass over the units, rather than
  // one for each candidate cell.
  std::vector<bool> taken(static_cast<std::size_t>(stratum::grid_width) * stratum::grid_height, false);
  bool any = false;
  for (const auto& [serial, object] : world.units) {
    const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
    if (!u || logic::stationary(u->data)) continue;
    // The area within the grid only, whatever size a row gives its unit.
    const std::int32_t x0 = std::max(u->area.x0, 0), y0 = std::max(u->area.y0, 0);
    // The upper bounds are exclusive: an area from x -1 to 2 marks columns 0 and 1. An area wholly
    // outside the grid gives an empty loop.
    const auto x1 = static_cast<std::int32_t>(std::min<std::int64_t>(u->area.x1, stratum::grid_width));
    const auto y1 = static_cast<std::int32_t>(std::min<std::int64_t>(u->area.y1, stratum::grid_height));
    for (std::int32_t y = y0; y < y1; ++y) {
      for (std::int32_t x = x0; x < x1; ++x) {
        const auto n = static_cast<std::int32_t>(stratum::to_grid_no({x, y}));
        if (n >= 0 && static_cast<std::size_t>(n) < taken.size()) taken[static_cast<std::size_t>(n)] = true;
        any = true;
      }
    }
  }
  if (!any) return;
  std::erase_if(cells, [&taken](stratum::grid_no c) {
    const auto n = static_cast<std::int32_t>(c);
    return n >= 0 && static_cast<std::size_t>(n) < taken.size() && taken[static_cast<std::size_t>(n)];
  });
}

void spawn_enemy(system_t& world, spawned_t& out, stratum::point_t cell, const mutant_rule_t& mutant,
                 unit_id_set_t* ids, shared_cells_t& cells, double balance) {
  spawn_kind_t kind;
  kind.race = race_distributer(world).pick(0);
  kind.mutant_rule = &mutant;
  kind.ids = ids;
  spawn_one(world, out, cell, kind, cells, balance);
}

void spawn_summon(system_t& world, spawned_t& out, stratum::point_t cell, std::int32_t start,
                  const summon_gate_t& gate, const summon_mutant_t& mutant, shared_cells_t& cells, double balance) {
  spawn_kind_t kind;
  // An empty gate counts as a refusal: race 0 makes spawn_one clear `out` and return.
  kind.race = gate ? gate(race_distributer(world)) : 0;
  kind.start = static_cast<std::uint32_t>(start);
  kind.summon = true;
  kind.summon_mutant = &mutant;
  spawn_one(world, out, cell, kind, cells, balance);
}

}  // namespace ostrel::battle
