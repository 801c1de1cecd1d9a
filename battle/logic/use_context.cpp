#include "battle/logic/use_context.h"

#include <utility>

#include "battle/unit/object.h"
#include "data/info_records.h"
#include "data/item.h"

namespace ostrel::battle::logic {

namespace {

// The item id of an object that carries an item record; 0 for any other.
std::int32_t item_id_of(const std::shared_ptr<unit::object_t>& object) {
  const auto* item = dynamic_cast<const unit::litem_t*>(object.get());
  return item ? item->item.id : 0;
}

}  // namespace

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
  this->keep_alive = std::move(keep_alive);
}

use_context_t::~use_context_t() = default;

}  // namespace ostrel::battle::logic
