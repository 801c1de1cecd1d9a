/*
 * Builds the acting-unit record by overwriting the given storage, so nothing of its earlier
 * content survives. The shared-pointer form only allocates and leaves the filling to the other,
 * which keeps the two alike.
 */
#include "battle/logic/act_user.h"

#include "battle/act/participants.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"

namespace ostrel::battle::logic {

act::user_t& make_act_user(act::user_t& storage, unit::unit_t& unit, std::uint8_t flag, bool with_keys) {
  storage = act::user_t(unit);
  storage.world = unit.system;
  storage.direction = unit.dir;
  auto* npc = dynamic_cast<unit::npc_unit_t*>(&unit);
  // Units that are not npc units have no such value and get 0.
  storage.ai_value = npc != nullptr ? npc->get_ai().presentation_value : 0;
  storage.flag = flag;
  storage.variant_passives.clear();
  // Only the rows are kept; the count paired with each is dropped.
  for (const auto& [row, count] : unit.passive_entries(86)) storage.variant_passives.push_back(row);
  storage.with_keys = with_keys ? 1 : 0;
  storage.keys.clear();
  storage.key_pairs.clear();
  storage.extra_words[0] = 0;
  storage.extra_words[1] = 0;
  // Key pairs are not kept by the units yet; the list stays empty.
  if (with_keys) storage.keys = unit.sorted_keys();
  return storage;
}

std::shared_ptr<act::user_t> make_act_user(unit::unit_t& unit, std::uint8_t flag, bool with_keys) {
  auto user = std::make_shared<act::user_t>();
  make_act_user(*user, unit, flag, with_keys);
  return user;
}

}  // namespace ostrel::battle::logic
