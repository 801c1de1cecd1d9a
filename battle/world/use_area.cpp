// The preview of a use while a menu inside the dungeon has a skill or an
// item selected: the cells it would act on, the nearest target and the
// bodies it would hit, drawn with the floor's shared markers, and for a
// thrown row the arrow toward its reach. It changes nothing in the battle.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "battle/btSystem.h"
#include "battle/logic/effects/moves/swap_actions.h"
#include "battle/logic/range/range_effect_area.h"
#include "battle/logic/range/range_effect_cells.h"
#include "battle/logic/range/range_table.h"
#include "battle/logic/seeded_id.h"
#include "battle/logic/sides.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/grid_lines.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "battle/world/game_io.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_rows.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

using stratum::point_t;
using use_cells_t = std::vector<point_t>;

constexpr std::int32_t whole_room = 0x220000F0;
constexpr std::int32_t whole_room_but_self = 0x220000F5;
constexpr std::int32_t unit_drawn_a = 0x220000F6;
constexpr std::int32_t unit_drawn_b = 0x220000F7;
constexpr std::int32_t rod_family = 0x21000061;

std::int32_t first_range(const info::skillinf_t& row) { return row_field<std::int32_t>(&row, 12); }
std::int32_t second_range(const info::skillinf_t& row) { return row_field<std::int32_t>(&row, 16); }
bool row_bit(const info::skillinf_t& row, std::size_t byte, unsigned bit) {
  return (row_field<std::uint8_t>(&row, byte) & (1u << bit)) != 0;
}
// The two ids whose cells a unit draws are shown as the whole room, so a
// preview never draws.
std::int32_t shown_range(std::int32_t id) { return id == unit_drawn_a || id == unit_drawn_b ? whole_room : id; }

void append_cells_of(use_cells_t& out, const stratum::rect_t& area) {
  for (std::int32_t y = area.y0; y < area.y1; ++y)
    for (std::int32_t x = area.x0; x < area.x1; ++x) out.push_back({x, y});
}

bool by_row(const point_t& a, const point_t& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }

void sort_use_cells(use_cells_t& cells) {
  std::sort(cells.begin(), cells.end(), by_row);
  cells.erase(std::unique(cells.begin(), cells.end()), cells.end());
}

std::int64_t cell_distance2(const point_t& a, const point_t& b) {
  const std::int64_t dx = static_cast<std::int64_t>(a.x) - b.x;
  const std::int64_t dy = static_cast<std::int64_t>(a.y) - b.y;
  return dx * dx + dy * dy;
}

// A cell outside the grid, or one the floor has no tile for, is missing.
bool cell_exists(const stratum::implement_t* floor, const point_t& p) {
  if (!floor || p.x < 0 || p.y < 0) return false;
  if (static_cast<std::uint32_t>(p.x) >= stratum::grid_width || static_cast<std::uint32_t>(p.y) >= stratum::grid_height)
    return false;
  return floor->cell_at(p).floor != 0;
}

// The AI memory holds the unit back from being shown as a body.
bool ai_flagged(const unit::unit_t& u) {
  if (logic::is_player(u)) return false;
  return u.ai && u.ai->held;
}

logic::effect_cells_t effect_cells_of(const info::skillinf_t& row, unit::player_unit_t& player) {
  if (!row_bit(row, 84, 7)) return logic::effect_area_of(row, player, player.dir);
  // A row whose effect depends on the player: its cells come from the
  // player's own key, seeded so that showing never draws.
  logic::effect_cells_t out;
  logic::effect_use_t use;
  use.line_check = row_bit(row, 84, 6);
  use.aimed = true;
  use.include_objects = true;
  logic::collect_effect_cells(out, row, {}, use, player, player.dir,
                              logic::seeded_id_t(shown_range(second_range(row))));
  return out;
}

// An item of the rod family names its own reach: the row's cells are taken
// again with the item's range as the area around the aim.
bool rod_reach(const info::skillinf_t& row, const data::item_t& item, unit::player_unit_t& player,
               logic::effect_area_t& reach) {
  const info::unitinf_t* master = item.master ? item.master : data::find_unit_row(item.id);
  if (!master || master->kind != 10 || master->alias_id != rod_family) return false;
  // The item's range id is its first payload word: the level word of a
  // single item, the second value of a stack.
  const std::int32_t range = shown_range(item.single() ? item.level : std::bit_cast<std::int32_t>(item.float_value));
  if (range == 0 || range == whole_room || range == 0x220000F1 || range == whole_room_but_self) return false;
  info::skillinf_t aimed = row;
  std::memcpy(reinterpret_cast<std::uint8_t*>(&aimed) + 16, &range, sizeof range);
  logic::effect_cells_t out;
  logic::effect_use_t use;
  use.line_check = row_bit(row, 84, 6);
  use.aimed = true;
  use.include_objects = true;
  // The row's own reach, widened as the player's passive-86 entries widen
  // every range of theirs.
  logic::range_key_t key;
  key.id = first_range(row);
  key.modifiers = player.passive_entries(86);
  logic::collect_effect_cells(out, aimed, key, use, player, player.dir, logic::seeded_id_t(range));
  if (out.areas.size() != 1 || out.areas.front().cells.empty()) return false;
  reach = std::move(out.areas.front());
  return true;
}

}  // namespace

camp::use_area_t io_t::area_info(const info::skillinf_t* skill) { return build_use_area(skill, nullptr, false); }

camp::use_area_t io_t::area_info_at(const info::skillinf_t* skill, const data::item_t* item) {
  camp::use_area_t result = build_use_area(skill, item, true);
  const auto player = system->active_player();
  if (!skill || !player || skill->effect_type != 1) return result;
  const point_t step = stratum::dir_offset(player->dir);
  const float f = std::fabs(row_field<float>(skill, 52));
  const bool heavy = f >= 1.0f;
  double d = static_cast<double>(skill->args[0]) - (heavy ? 0.15 : 0.9);
  switch (player->dir) {
    case 0: d = heavy ? d * 0.8 : std::min(d, 4.0); break;
    case 1: case 7: if (!heavy) d = std::min(d, 4.0); break;
    case 3: case 5: if (!heavy) d = std::min(d, 3.75); break;
    case 4: d = heavy ? d * 1.2 : std::min(d, 3.75); break;
    default: break;
  }
  const stratum::float_point_t cell = stratum::to_float_point(player->cell());
  const auto along = [&](double cells) {
    return stratum::float_point_t{cell.x + static_cast<float>(step.x * cells), cell.y + static_cast<float>(step.y * cells)};
  };
  const D3DXVECTOR3 start = stratum::point_to_world(along(0.35), heavy ? 7.5f : 3.75f);
  const D3DXVECTOR3 end = stratum::point_to_world(along(d), 3.75f);
  const float arc = std::max(std::pow(f, 0.8333333f), 0.01f);
  // Coinciding ends (no direction) give no arrow rather than a degenerate one.
  if (start.x != end.x || start.z != end.z) {
    if (std::shared_ptr<void> arrow = system->interface->pointing_arrow(start, end, arc))
      result.handle = std::make_shared<std::pair<std::shared_ptr<void>, std::shared_ptr<void>>>(result.handle, arrow);
  }
  if (player->dir >= 3 && player->dir <= 5) result.low_side = true;
  return result;
}

camp::use_area_t io_t::build_use_area(const info::skillinf_t* row, const data::item_t* item, bool preview) {
  const auto player = system->active_player();
  if (!row || !player) return {};
  const stratum::implement_t* floor = system->stratum.model;
  const point_t here = player->cell();
  logic::effect_cells_t found = effect_cells_of(*row, *player);

  // A row aimed at the bodies of the units shows every cell they cover.
  const std::int32_t r2 = second_range(*row);
  if ((first_range(*row) == whole_room || first_range(*row) == whole_room_but_self) &&
      (r2 == unit_drawn_a || r2 == unit_drawn_b || r2 == whole_room)) {
    use_cells_t bodies;
    for (const auto& group : found.areas)
      for (const auto& u : group.units)
        if (u) append_cells_of(bodies, u->area);
    sort_use_cells(bodies);
    found.cells = std::move(bodies);
  }
  logic::choose_use_cells(*player, found);

  use_cells_t x, b, c;
  if (!row_bit(*row, 83, 3)) {
    use_cells_t& target = preview ? x : b;
    if (found.areas.size() == 1 && !found.areas.front().cells.empty()) {
      logic::effect_area_t& group = found.areas.front();
      point_t nearest = stratum::none_point;
      if (preview && !group.units.empty()) {
        std::int64_t best = 0;
        for (const auto& u : group.units) {
          if (!u) continue;
          use_cells_t own;
          append_cells_of(own, u->area);
          for (const point_t& p : own) {
            if (std::find(group.cells.begin(), group.cells.end(), p) == group.cells.end()) continue;
            const std::int64_t d = cell_distance2(p, here);
            if (nearest == stratum::none_point || d < best) {
              nearest = p;
              best = d;
            }
          }
        }
      }
      for (const point_t& p : group.cells)
        if (cell_exists(floor, p)) target.push_back(p);
      if (!group.units.empty()) {
        if (nearest != stratum::none_point) b.push_back(nearest);
        logic::effect_area_t reach;
        if (item && rod_reach(*row, *item, *player, reach)) {
          b = reach.cells;
          group.units = std::move(reach.units);
        }
        if (!row_bit(*row, 82, 5)) {
          for (const auto& u : group.units)
            if (u && !ai_flagged(*u) && !system->interface->is_actor_busy(u->serial)) append_cells_of(c, u->area);
        }
      }
    }
    for (const point_t& p : found.cells)
      if (cell_exists(floor, p)) target.push_back(p);
  } else if (!found.cells.empty()) {
    for (const point_t& p : found.cells)
      if (cell_exists(floor, p)) b.push_back(p);
    std::stable_sort(b.begin(), b.end(), [&here](const point_t& p, const point_t& q) {
      return cell_distance2(p, here) < cell_distance2(q, here);
    });
  }

  // A mark on a cell the floor lacks would float in the void.
  std::erase_if(b, [floor](const point_t& p) { return !cell_exists(floor, p); });
  const bool b_by_distance = row_bit(*row, 83, 3);
  sort_use_cells(x);
  if (!b_by_distance) sort_use_cells(b);
  sort_use_cells(c);
  use_cells_t a;
  for (const point_t& p : x)
    if (std::find(b.begin(), b.end(), p) == b.end()) a.push_back(p);

  // A row that moves the companions shows the cells they would go to.
  std::set<stratum::grid_no> moved;
  if (row->effect_type == 55 && logic::swap_t::collect_cells(*row, moved)) {
    for (const stratum::grid_no n : moved) {
      const point_t p = stratum::from_grid_no(n);
      // A cell already marked keeps its one mark.
      if (std::find(c.begin(), c.end(), p) == c.end()) c.push_back(p);
      if (std::find(b.begin(), b.end(), p) == b.end() && std::find(a.begin(), a.end(), p) == a.end()) a.push_back(p);
    }
  }

  const auto below = [&here](const point_t& p) { return p.y > here.y + 1; };
  camp::use_area_t result;
  result.low_side = std::any_of(a.begin(), a.end(), below) || std::any_of(b.begin(), b.end(), below);

  auto marks = std::make_shared<use_area_marks_t>();
  if (stratum::implement_t* model = system->stratum.model) {
    marks->parts[0] = model->grid_lines();
    marks->parts[1] = model->acquire_grid_pts(a, 0xFFFF8000u);
    marks->parts[2] = model->acquire_grid_pts(b, 0xFFFFFF00u);
    marks->parts[3] = model->acquire_grid_box(c);
  }
  result.handle = std::move(marks);
  return result;
}

}  // namespace ostrel::battle
