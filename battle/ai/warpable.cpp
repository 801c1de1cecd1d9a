/*
 * Fixes the start and destination of a warp at construction, so a unit that moves afterwards does
 * not change them. Both filter_skills and can_warp go through unit_if: for another unit or a dead
 * one, the first leaves its list untouched and the second refuses. holder turns the stored places
 * into a relocation without asking can_warp, so that check is left to the caller.
 */
#include "battle/ai/warpable.h"

#include <algorithm>

#include "battle/ai/ai_operations.h"
#include "battle/stratum/grid.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/dung2_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_tables.h"

namespace ostrel::battle::logic {

namespace {

// Asleep, bound and held units cannot warp.
constexpr std::int32_t blocking_conditions[] = {0x24000003, 0x24000006, 0x24000007};

stratum::point_t cell_of_number(std::uint32_t cell) { return stratum::from_grid_no(static_cast<stratum::grid_no>(cell)); }

}  // namespace

warpable_t::warpable_t() = default;

warpable_t::warpable_t(const std::shared_ptr<unit::unit_t>& anchor, const std::shared_ptr<unit::unit_t>& mover)
    : party_call(&data::dung2_section()), anchor(anchor), mover(mover), forced(0), warp_mode(1) {
  if (mover) set_from(*mover);
  if (!anchor) {
    set_to(stratum::none_point, 0);
    return;
  }
  if (const data::dung2_entry_t* entry = party_call->find_entry(anchor->data_id()))
    set_to(cell_of_number(entry->cell), entry->value);
  else
    set_to({anchor->area.x0, anchor->area.y0}, anchor->dir);
}

// The player serves only as the anchor that can_warp tests; the destination comes from the section
// alone, so a null player still gets one.
warpable_t::warpable_t(first_call_t, const std::shared_ptr<unit::unit_t>& player,
                       const std::shared_ptr<unit::unit_t>& mover)
    : party_call(&data::dung2_section()), anchor(player), mover(mover), forced(0), warp_mode(1) {
  if (mover) set_from(*mover);
  set_to(cell_of_number(party_call->second_value), party_call->third_value);
}

warpable_t::~warpable_t() = default;

void warpable_t::set_from(const unit::unit_t& unit) {
  from = {{unit.area.x0, unit.area.y0}, unit.dir};
  from_cell = stratum::to_grid_no(from.cell);
}

void warpable_t::set_to(stratum::point_t cell, std::int32_t dir) {
  to = {cell, dir};
  to_cell = stratum::to_grid_no(cell);
}

unit::unit_t* warpable_t::unit_if(const unit::unit_t& unit) const {
  const auto u = mover.lock();
  // Health below one counts as dead, so 0.5 gives null.
  return u && u.get() == &unit && u->hp() >= 1.0 ? u.get() : nullptr;
}

void warpable_t::filter_skills(const unit::unit_t& unit, std::vector<info::slot_ref_t>& skills) const {
  if (!warp_mode || !unit_if(unit)) return;
  std::erase_if(skills, [](const info::slot_ref_t& s) {
    const info::skillinf_t* row = s.slot ? fld_t<info::skillinf_t>::instance().find(s.slot->skill_id) : nullptr;
    if (!row) return true;
    // Both bytes must agree: 0x20 set in byte 84 and 0x02 clear in byte 81. A row with both bits
    // set is removed.
    return (row_field<std::uint8_t>(row, 84) & 0x20u) == 0 || (row_field<std::uint8_t>(row, 81) & 0x02u) != 0;
  });
}

bool warpable_t::can_warp(const unit::unit_t& unit) const {
  const unit::unit_t* u = unit_if(unit);
  if (!u || !anchor || anchor->hp() < 1.0) return false;
  const auto [margin, blind] = u->pass_limit();
  // The mover must notice the anchor, judged from the mover's own room and limits, not the
  // reverse.
  if (!notices(*u, *anchor, room_of_unit(*u), margin, blind)) return false;
  return std::none_of(std::begin(blocking_conditions), std::end(blocking_conditions),
                      [u](std::int32_t id) { return u->find_condition(id); });
}

std::shared_ptr<warping_t> warpable_t::holder() {
  if (!warp_mode) return nullptr;
  if (auto live = held.lock()) return live;
  relocation_t record;
  record.from = from;
  record.to = to;
  record.origin = anchor;
  record.unit = mover;
  auto made = std::make_shared<warping_t>(record);
  // Only a weak reference stays here, so the relocation lives as long as callers keep the result;
  // once they drop it, the next call makes a new one.
  held = made;
  if (party_call) {
    // Trims expired holders from the tail only: expired, live, expired becomes expired, live
    // before the new one is added.
    auto& list = party_call->warp_holders;
    while (!list.empty() && list.back().expired()) list.pop_back();
    list.push_back(made);
  }
  return made;
}

}  // namespace ostrel::battle::logic
