/*
 * Gathers the arithmetic and record access that effects share. Distances are computed in 64 bits
 * and clamped to 32, with a choice of measure depending on whether the areas are single cells. The
 * logging helpers build a text with the unit's name and push it into the order at a timing point,
 * and do nothing without an order.
 */
#include "battle/logic/action_helpers.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "base/float_cast.h"
#include "battle/logic/area_geometry.h"
#include "battle/logic/unit_orders.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

data::dungeon_record_t& dungeon() { return data::dungeon_section().get_for_update(); }

namespace action_helpers_detail {

// The far edges are exclusive, so one cell has a difference of 1; the 64-bit subtraction cannot
// overflow.
bool one_cell(const stratum::rect_t& r) {
  return static_cast<std::int64_t>(r.x1) - r.x0 == 1 && static_cast<std::int64_t>(r.y1) - r.y0 == 1;
}

std::int32_t saturated(std::int64_t v) { return static_cast<std::int32_t>(std::min<std::int64_t>(v, INT32_MAX)); }

std::int64_t axis_gap(std::int32_t a, std::int32_t b) {
  return std::llabs(static_cast<long long>(a) - static_cast<long long>(b));
}

// The measure of one cell against an area, and the least of the first
// area's four corners against the second.
template <class CellToArea>
std::int32_t between_areas(const stratum::rect_t& a, const stratum::rect_t& b, CellToArea cell_to_area) {
  // One measure serves both ways round because cell-to-corner distance is symmetric. For a cell at
  // 0,0 and an area over columns 3 to 4 and rows 1 to 2, the larger-axis measure gives 3 and the
  // step measure 3 + 1 = 4.
  if (one_cell(a)) return cell_to_area(a.x0, a.y0, b);
  if (one_cell(b)) return cell_to_area(b.x0, b.y0, a);
  return std::min({cell_to_area(a.x0, a.y0, b), cell_to_area(a.x1 - 1, a.y0, b), cell_to_area(a.x0, a.y1 - 1, b),
                   cell_to_area(a.x1 - 1, a.y1 - 1, b)});
}

}  // namespace action_helpers_detail

using namespace action_helpers_detail;

std::int32_t area_distance(const stratum::rect_t& a, const stratum::rect_t& b) {
  if (one_cell(a) && one_cell(b)) return saturated(std::max(axis_gap(a.x0, b.x0), axis_gap(a.y0, b.y0)));
  return between_areas(a, b, corner_distance);
}

std::int32_t area_sum_distance(const stratum::rect_t& a, const stratum::rect_t& b) {
  if (one_cell(a) && one_cell(b)) return saturated(axis_gap(a.x0, b.x0) + axis_gap(a.y0, b.y0));
  return between_areas(a, b, corner_steps);
}

std::int32_t point_distance(stratum::point_t a, stratum::point_t b) {
  return saturated(std::max(axis_gap(a.x, b.x), axis_gap(a.y, b.y)));
}

namespace {

std::int32_t restored_magnitude(double v) {
  const std::int32_t w = saturate_to_int32(std::trunc(v));
  // The magnitude of INT32_MIN does not fit in 32 bits, so it becomes INT32_MAX. Otherwise the
  // fraction is cut first: -12.7 gives 12.
  return w == INT32_MIN ? INT32_MAX : std::abs(w);
}

}  // namespace

std::int32_t record_param(const info::skillinf_t& record, int n) {
  // Parameters are consecutive 4-byte words from byte 32, so n = 2 reads byte 40; the reals follow
  // from byte 52.
  return row_field<std::int32_t>(&record, 32 + 4 * static_cast<std::size_t>(n));
}
float record_real(const info::skillinf_t& record, int n) {
  return row_field<float>(&record, 52 + 4 * static_cast<std::size_t>(n));
}
bool is_unaffected(const unit::unit_t& u) { return (row_field<std::uint8_t>(u.data, 0x46) & 0x02u) != 0; }

void replace_own_passives(unit::unit_t& u, const data::passive_map_t& table) {
  // The copy comes first because the argument may be the very map that is overwritten next.
  const data::passive_map_t copy = table;
  if (const data::passive_map_ptr current = u.passives()) *current = copy;
  u.set_passives(copy);
}

void log_unit_line(act::action_t* order, std::int32_t id, const unit::unit_t& u, std::int32_t timing) {
  if (!order) return;
  text_args_t text(id, 0);
  unit::colored_name(text, u);
  push_show_log_at(*order, text.to_narrow(), timing);
}

void log_unit_amount(act::action_t* order, std::int32_t id, const unit::unit_t& u, double amount,
                     std::int32_t timing) {
  if (!order) return;
  text_args_t text(id, 0);
  unit::colored_name(text, u);
  text.set_num(restored_magnitude(amount));
  text.set_col(L"[]");
  push_show_log_at(*order, text.to_narrow(), timing);
}

}  // namespace ostrel::battle::logic
