/*
 * Wraps collect_effect_cells in two calls that return a skill's areas by value. Both pass an empty
 * range key, which makes the collector take the primary range from the row, and both read the line
 * check from the row.
 */
#include "battle/logic/range/range_effect_area.h"

#include "battle/unit/row_bytes.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

namespace {
bool line_check_of(const info::skillinf_t& row) { return (row_field<std::uint8_t>(&row, 84) & 0x40u) != 0; }
}  // namespace

effect_cells_t effect_area_of(const info::skillinf_t& row, unit::unit_t& user, std::int32_t direction) {
  std::int32_t id = row_field<std::int32_t>(&row, 16);
  // With this id the collector makes one area from the primary cells that pass its reach test, in
  // place of picking one cell.
  if (id == seeded_id_t::unit_drawn_a || id == seeded_id_t::unit_drawn_b) id = 0x220000F0;
  effect_use_t use;
  use.line_check = line_check_of(row);
  use.aimed = true;
  use.include_objects = true;
  effect_cells_t out;
  collect_effect_cells(out, row, {}, use, user, direction, seeded_id_t(id));
  return out;
}

effect_cells_t effect_area_seeded(const info::skillinf_t& row, const seeded_id_t& seeded, unit::unit_t& user,
                                  std::int32_t direction, bool aimed, bool force_targets) {
  effect_use_t use;
  use.line_check = line_check_of(row);
  use.aimed = aimed;
  use.force_targets = force_targets;
  effect_cells_t out;
  collect_effect_cells(out, row, {}, use, user, direction, seeded);
  return out;
}

}  // namespace ostrel::battle::logic
