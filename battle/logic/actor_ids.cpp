/*
 * Returns both serials in argument order, without removing a duplicate.
 */
#include "battle/logic/actor_ids.h"

#include "battle/unit/object.h"

namespace ostrel::battle::logic {

std::vector<std::uint32_t> collect_actor_ids(const unit::object_t& first, const unit::object_t& second) {
  return {first.serial, second.serial};
}

}  // namespace ostrel::battle::logic
