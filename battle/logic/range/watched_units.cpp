#include "battle/logic/range/watched_units.h"

#include "battle/logic/range/range_concealment.h"
#include "battle/unit/npc_unit.h"

namespace ostrel::battle::logic {

void refresh_watched_units(std::vector<std::shared_ptr<act::order_t>>& orders, unit::unit_t* user) {
  auto& list = unit::watch_list();
  // A unit's refresh may append to the list; list iterators stay valid.
  for (auto it = list.begin(); it != list.end();) {
    const std::shared_ptr<unit::npc_unit_t> u = it->lock();
    if (!u) {
      it = list.erase(it);
      continue;
    }
    update_visibility(*u, orders, unit::visibility_context_t{1, user});
    ++it;
  }
}

}  // namespace ostrel::battle::logic
