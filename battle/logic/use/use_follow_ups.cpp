/*
 * Handles the steps of a use around its effect: cutting a thrown object's targets down, revealing
 * the used area, identifying the used item and settling where the object ends up. The first works
 * on the effect groups, before the use runs on their units; the others write what happened into
 * the use's order as suborders, a log line or the throw record, while they change the world. The
 * reach and the reveal share one rounded straight-line walk. The object itself comes from the
 * use's weak link, so the steps that need it end early when it is gone or of another type.
 */
#include "battle/logic/use/use_follow_ups.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/placement.h"
#include "battle/logic/range/range_effect_cells.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/use/use_entries.h"
#include "battle/logic/use_context.h"
#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"
#include "battle/unit/object.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_tables.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t line_object_broke = 303;
// The longest straight path a thrown object is followed along.
constexpr std::int32_t longest_path = 256;

// The rectangle is half open: x1 and y1 lie just outside it, so an area from 5 to 8 holds the
// cells 5, 6 and 7.
bool contains(const stratum::rect_t& r, stratum::point_t p) {
  return p.x >= r.x0 && p.x < r.x1 && p.y >= r.y0 && p.y < r.y1;
}

// The cell of the straight line from `from` that is `step` cells along
// towards `to` (rounded to the nearest cell on the way).
stratum::point_t along(stratum::point_t from, stratum::point_t to, std::int32_t step) {
  // The differences are taken in 64 bits so that far apart coordinates can't overflow.
  const std::int64_t dx = static_cast<std::int64_t>(to.x) - from.x;
  const std::int64_t dy = static_cast<std::int64_t>(to.y) - from.y;
  const std::int64_t n = std::max(std::llabs(dx), std::llabs(dy));
  // Both points are the same cell, and the division below would be by zero.
  if (n == 0) return from;
  // The longer axis moves one cell per step and the other is rounded. From (0,0) towards (4,2),
  // step 1 gives t = 0.25 and the cell (1,1), as 0.5 rounds away from zero. Steps past n go on the
  // same way: step 6 gives (6,3).
  const double t = static_cast<double>(step) / static_cast<double>(n);
  return {static_cast<std::int32_t>(from.x + std::lround(static_cast<double>(dx) * t)),
          static_cast<std::int32_t>(from.y + std::lround(static_cast<double>(dy) * t))};
}

// An even side has no middle cell, so the division takes the lower one: both 5 to 8 and 5 to 9
// give 6.
stratum::point_t middle_cell(const stratum::rect_t& r) {
  return {r.x0 + (r.x1 - r.x0 - 1) / 2, r.y0 + (r.y1 - r.y0 - 1) / 2};
}

void push_footer(act::action_t& order, const unit::object_t& object) {
  auto footer = std::make_unique<act::footer_so>();
  footer->serial = object.serial;
  footer->text = object.display_name();
  order.suborders.push_back(std::move(footer));
}

// A single item counts as one whatever its count field holds.
std::int32_t item_count(const data::item_t& item) { return item.single() ? 1 : item.count; }

}  // namespace

void apply_object_reach(effect_cells_t& groups, const unit::unit_t& thrower) {
  const stratum::point_t from{thrower.area.x0, thrower.area.y0};
  for (effect_area_t& g : groups.areas) {
    if (g.units.empty()) continue;
    const stratum::point_t to = middle_cell(g.rect);
    std::shared_ptr<unit::unit_t> reached;
    // Past the middle of the group the path goes on the same way until it
    // leaves the group's rectangle.
    for (std::int32_t step = 1; step <= longest_path && !reached; ++step) {
      const stratum::point_t p = along(from, to, step);
      // Two equal steps in a row mean that thrower and middle share a cell, since otherwise the
      // longer axis moves each time. That cell has been tested once at step 1.
      if (step > 1 && p == along(from, to, step - 1)) break;  // the thrower's own cell only
      for (const auto& u : g.units)
        if (u.get() != &thrower && contains(u->area, p)) {
          reached = u;
          break;
        }
      const std::int32_t n = std::max(std::abs(to.x - from.x), std::abs(to.y - from.y));
      // Before the middle the path may run outside the rectangle, so leaving it ends the walk only
      // from step n on.
      if (step >= n && !contains(g.rect, p)) break;
    }
    // The list is cleared only now because the walk above still reads it; the reached unit is held
    // by its own shared pointer.
    g.units.clear();
    if (reached) g.units.push_back(std::move(reached));
  }
}

void reveal_use_area(act::action_t& order, unit::unit_t& user, const info::skillinf_t& main_row,
                     const std::vector<stratum::grid_no>& cells) {
  if (!user.system) return;
  system_t& world = *user.system;
  std::vector<stratum::grid_no> revealed = cells;
  const stratum::rect_t& area = order.origin_area;
  const bool far_strike = main_row.effect_type == 2 && (row_field<std::uint8_t>(&main_row, 34) & 0x40u) != 0;
  if (far_strike && area_distance(user.area, area) > 1) {
    const std::int32_t dx = area.x0 - user.area.x0;
    const std::int32_t dy = area.y0 - user.area.y0;
    // Only rows, columns and exact diagonals have a line to reveal: an offset of (5,5) or (5,0)
    // adds cells, one of (5,3) adds none.
    if (dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy)) {
      const stratum::point_t from{user.area.x0, user.area.y0};
      const std::int32_t n = std::max(std::abs(dx), std::abs(dy));
      for (std::int32_t step = 1; step < n; ++step)
        revealed.push_back(stratum::to_grid_no(along(from, {area.x0, area.y0}, step)));
    }
  }
  // Sorting comes first because unique drops only neighbouring duplicates, and the line may repeat
  // cells of the area.
  std::sort(revealed.begin(), revealed.end());
  revealed.erase(std::unique(revealed.begin(), revealed.end()), revealed.end());
  if (world.stratum.model) world.stratum.model->touch_cells(revealed);
  // The callback never reports a match; it is used to visit the objects and add a footer and a
  // radar touch for each.
  world.cell_index.any_of_cells(revealed, [&order](const cell_index_t::object_ptr& object) {
    if (!object) return false;
    push_footer(order, *object);
    auto touch = std::make_unique<act::touch_ladar_so>();
    touch->cells = {stratum::to_grid_no(object->lt)};
    order.suborders.push_back(std::move(touch));
    return false;
  });
}

void identify_used_item(act::action_t& order, const use_context_t& use) {
  const auto object = std::dynamic_pointer_cast<unit::litem_t>(use.used_object.lock());
  if (!object || object->item.identified()) return;
  object->item.set_identified(true);
  push_footer(order, *object);
  const info::unitinf_t* row = object->item.master ? object->item.master : object->data;
  // Equipment is known piece by piece.
  if (!row || (row->kind >= 7 && row->kind <= 9)) return;
  const std::int32_t id = object->item.id;
  data::identify_kind(id);
  if (!object->system) return;
  // The index is refreshed before the walk, which reads its entries directly.
  object->system->cell_index.refresh();
  for (const auto& entry : object->system->cell_index.entries()) {
    auto* other = dynamic_cast<unit::litem_t*>(entry.object.get());
    // The used item is passed over here too, as it was marked identified above and already has its
    // footer.
    if (!other || other->item.id != id || other->item.identified()) continue;
    other->item.set_identified(true);
    push_footer(order, *other);
  }
}

landing_result_t land_object(act::action_t& order, const unit::unit_t& user, const use_context_t& use,
                             const info::skillinf_t& main_row, stratum::point_t aim) {
  landing_result_t result;
  const auto object = std::dynamic_pointer_cast<unit::lower_t>(use.used_object.lock());
  if (!object || !object->system) return result;
  system_t& world = *object->system;
  const stratum::point_t from{user.area.x0, user.area.y0};
  // A negative direction is raised to 0 first, since the cast would turn it into a huge unsigned
  // number.
  const place_result_t place = find_place_for(aim, static_cast<std::uint32_t>(std::max(0, user.dir)), use);
  result.cell = place.second ? place.first : aim;
  const double distance = std::max(std::abs(static_cast<double>(result.cell.x) - from.x),
                                   std::abs(static_cast<double>(result.cell.y) - from.y));
  const double speed = static_cast<double>(main_row.args[0]);
  // With speed 10 a distance of 3 takes 0.3 and one of 20 is cut from 2.0 to 1.0. No distance or
  // no speed gives 0 and avoids the division.
  result.flight = distance <= 0.01 || speed <= 0.0 ? 0.0 : std::min(distance / speed, 1.0);

  // The object leaves the index before its cell changes, and only the landing branch adds it again
  // at the new cell.
  world.cell_index.erase_serial(object->serial);
  const auto* item = dynamic_cast<unit::litem_t*>(object.get());
  const info::unitinf_t* row = object->data;
  if (!place.second) {
    result.mode = landing_vanished;
  } else if (item && row && info::is_item_class_61(*row) && break_count(item_count(item->item)) != 0) {
    // One broken piece is enough: if 1 of 5 breaks, the whole object counts as broken and isn't
    // put back.
    result.mode = landing_broke;
    text_args_t line(line_object_broke, 0, text_args_t::use_line_group);
    unit::object_name(line, *object);
    push_show_log_at(order, line.to_narrow(), 8);
  } else {
    result.mode = landing_landed;
    object->lt = result.cell;
    world.cell_index.add(object);
  }
  auto record = std::make_unique<act::throw_record_t>();
  record->mode = result.mode;
  record->cell = result.cell;
  record->flight = result.flight;
  order.throw_record = std::move(record);
  return result;
}

}  // namespace ostrel::battle::logic
