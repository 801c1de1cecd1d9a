/*
 * Writes test values straight into the saved player, status and valet sections. Both presets set
 * the player's level first, because the hit points are worked out from it, then fill the status
 * record and finally go through the valets, skipping id 0. They differ in where the player's
 * maximum comes from and in whether the valets' levels change.
 */
#include "data/status_presets.h"

#include <algorithm>
#include <cfloat>

#include "data/camp_io.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/master_tables.h"
#include "data/unit_params.h"
#include "data/valets.h"

namespace ostrel::data {

namespace {

// The player's own unit row.
constexpr std::int32_t kPlayerUnitRow = 10;

void set_player_level(std::int32_t level) {
  info::apply_level(game_sections().pc.get_for_update(), level, info::level_cap(0), 0);
}

// A valet's hit points at a ratio of its maximum (full at 1.0 or more).
void set_valet_ratio(std::int32_t id, double ratio) {
  // DBL_MAX means full hit points, so a ratio of 1.0 or more needs no look-up of the maximum.
  double hit_points = DBL_MAX;
  if (ratio < 1.0) {
    const info::unitinf_t* row = find_unit_row(id);
    const valet_record_t* record = valet_record(id);
    // Without a unit row or a record the base is 1.0; the result is still at least 1.
    const double base = row && record ? unit_hp_at_level(*row, record->levels.level) : 1.0;
    hit_points = std::max(1.0, valet_value_at_rank(id, base) * ratio);
  }
  set_valet_status_value(id, hit_points);
}

}  // namespace

void test_status(std::int32_t level, double ratio, std::int32_t magic_points, float real_value,
                 std::int32_t second_value, std::int32_t valet_level, double valet_ratio) {
  set_player_level(level);
  status_record_t& status = status_section().get_for_update();
  if (const info::unitinf_t* row = find_unit_row(kPlayerUnitRow)) {
    const param_block_t base{row->params[0], row->params[1], row->params[2], row->params[3]};
    const info::growinf_t* grow = fld_t<info::growinf_t>::instance().find(row->grow_id);
    const param_block_t params = grow ? grow_params(pc_section().level, base, *grow) : base;
    // A maximum of 250 at ratio 0.5 stores 125, and ratio 0 stores 1. Without the player's unit
    // row the hit points stay as they were.
    status.hit_points = std::max(1.0, params[0] * ratio);
  }
  status.magic_points = magic_points;
  status.second_value = second_value;
  status.real_value = real_value;
  for (auto& [id, record] : game_sections().dvalet.get_for_update()) {
    if (id == 0) continue;
    // The level has to be applied before the ratio, since set_valet_ratio reads the record's level
    // to find the maximum.
    info::apply_level(record.levels, valet_level, valet_max_level(), 0);
    set_valet_ratio(id, valet_ratio);
  }
}

void test_status2(std::int32_t level, double ratio, std::int32_t magic_points, std::int32_t second_value,
                  float real_value, const double (&valet_ratios)[3]) {
  set_player_level(level);
  io_t io;
  const double sheet = io.status_sheet().now[0];
  status_record_t& status = status_section().get_for_update();
  // The half is added before the lower bound and the fraction is kept: 200 at ratio 0.25 stores
  // 50.5.
  status.hit_points = ratio >= 1.0 ? DBL_MAX : std::max(1.0, sheet * ratio + 0.5);
  status.magic_points = magic_points;
  status.second_value = second_value;
  status.real_value = real_value;
  int n = 0;
  for (const auto& [id, record] : unit_entry_map()) {
    if (id == 0) continue;
    // Keeps n inside the three ratios. With fewer valets the remaining ratios go unused.
    if (n == 3) break;
    set_valet_ratio(id, valet_ratios[n++]);
  }
}

}  // namespace ostrel::data
