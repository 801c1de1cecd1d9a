/*
 * Builds the two records a use works with: the context naming the row, object and value, and a
 * unit's snapshot taken before an effect changes it. Each context constructor fills only the
 * fields of its own form and leaves the rest at their defaults. The snapshot reads the unit once
 * when constructed; afterwards only refresh_max_hp here moves its stored maximum, which also caps
 * the HP it reports.
 */
#include "battle/logic/use_context.h"

#include <utility>

#include "battle/unit/object.h"
#include "battle/unit/unit.h"
#include "data/info_records.h"
#include "data/item.h"

namespace ostrel::battle::logic {

namespace {

// The item id of an object that carries an item record; 0 for any other.
std::int32_t item_id_of(const std::shared_ptr<unit::object_t>& object) {
  // The cast of a null pointer gives null, so an absent object also yields 0.
  const auto* item = dynamic_cast<const unit::litem_t*>(object.get());
  return item ? item->item.id : 0;
}

}  // namespace

// The target is a weak link: the context does not keep the named object alive.
use_context_t::use_context_t(const info::skillinf_t* row, std::int32_t value,
                             const std::shared_ptr<unit::object_t>& named, std::uint8_t mode)
    : skill(row), mode(mode), value(value) {
  if (named) target = named;
}

use_context_t::use_context_t(std::int32_t slot, const info::skillinf_t* row, std::int32_t value)
    : skill(row), used_id(row ? row->id : 0), slot(slot), value(value) {}

use_context_t::use_context_t(const std::shared_ptr<unit::object_t>& object, const info::skillinf_t* row,
                             std::int32_t value)
    : skill(row), used_id(item_id_of(object)), value(value) {
  if (object) used_object = object;
}

use_context_t::use_context_t(const std::shared_ptr<unit::object_t>& object, const info::skillinf_t* row,
                             const info::skillinf_t* replacement, std::shared_ptr<void>&& keep_alive)
    : skill(row), replacement(replacement), used_id(item_id_of(object)), used_object(object) {
  // A copy, so that later changes of the object's record do not reach the use.
  if (const auto* carrier = dynamic_cast<const unit::litem_t*>(object.get()))
    item = std::make_shared<data::item_t>(carrier->item);
  // The parameter hides the member of the same name, so this-> is needed to reach the member.
  this->keep_alive = std::move(keep_alive);
}

use_context_t::~use_context_t() = default;

// Only bits 8 to 15 count, and 0x02 wins over the others: 0x0100 gives 1, 0x0200 and 0x0300 give
// 2, 0x0002 gives 0.
std::int32_t side_index(std::uint32_t type) {
  const std::uint32_t hostile = (type >> 8) & 0xFFu;
  if ((hostile & 0x02u) != 0) return 2;
  return hostile != 0 ? 1 : 0;
}

// A null unit is allowed and leaves every value at its default.
unit_status_t::unit_status_t(const std::shared_ptr<unit::unit_t>& unit) : unit(unit), raw_unit(unit.get()) {
  if (!unit) return;
  max_hp = unit->max_hp();
  was_flagged = ((unit->type >> 8) & 0xFFu) != 0 ? 1 : 0;
  state = side_index(unit->type);
  params = unit->parameters();
  data::param_block_t passive{};
  unit->passive_bonus(passive, params);
  data::param_block_t total{};
  // Equipment is applied on top of base plus passives, so this sum must come first. With base 50,
  // passives 5 and equipment raising 55 to 62, the bonus below is 62 - 50 = 12.
  for (std::size_t i = 0; i < total.size(); ++i) total[i] = params[i] + passive[i];
  unit->apply_equipment(total, params);
  for (std::size_t i = 0; i < bonus.size(); ++i) bonus[i] = total[i] - params[i];
}

unit_status_t::~unit_status_t() = default;

// The cap is the stored maximum, not one read afresh from the unit.
void unit_status_t::refresh_max_hp(double value) {
  if (unit && unit->set_hp_capped(value, false, max_hp)) max_hp = unit->max_hp();
}

// No unit counts as fallen, and so does any HP below 1.
bool unit_status_t::has_fallen() const { return !unit || unit->hp() < 1.0; }

double unit_status_t::capped_hp() const { return unit ? unit->hp_within(max_hp) : 0.0; }

}  // namespace ostrel::battle::logic
