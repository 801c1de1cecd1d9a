// The actor's status refresh: its icons and the auras its status asks for.
#include <map>

#include "interface/actor.h"
#include "interface/status_icons.h"

namespace ostrel::Interface {

// An empty list drops the icons; otherwise existing ones take the new ids, and new ones are made
// only while the actor's own shared pointer can still be locked.
void actor_t::set_condition_icons(const std::vector<std::int32_t>& icons) {
  if (icons.empty()) {
    conditions.reset();
  } else if (conditions) {
    conditions->set_ids(icons);
  } else if (std::shared_ptr<actor_t> self = weak_from_this().lock()) {
    conditions = conditions_t::make(scene_.core, self, icons);
  }
}

void actor_t::set_conditions(const std::vector<std::int32_t>& icons, const std::vector<aura_request_t>& requests) {
  set_condition_icons(icons);
  std::map<std::int32_t, float> wanted;
  for (const auto& [kind, scale] : requests) {
    // Repeated kinds merge here: requests of 1.0 and 2.5 for kind 3 leave 2.5. Starting from 0
    // also turns a negative scale into 0.
    float& largest = wanted.try_emplace(kind, 0.0f).first->second;
    if (scale > largest) largest = scale;
  }
  for (std::int32_t kind = 0; kind < aura_slots; ++kind) {
    if (auto found = wanted.find(kind); found != wanted.end()) {
      set_aura({kind, found->second}, true);
    } else if (active_auras.count(kind) != 0) {
      set_aura({kind, 1.0f}, false);
    }
  }
  // Kinds without a slot are logged and ignored there.
  for (auto found = wanted.upper_bound(aura_slots - 1); found != wanted.end(); ++found) set_aura(*found, true);
  for (auto found = wanted.begin(); found != wanted.end() && found->first < 0; ++found) set_aura(*found, true);
  // Stored last, because the loop over the slots needs the previous call's kinds to know which
  // auras to switch off.
  active_auras = std::move(wanted);
}

}  // namespace ostrel::Interface
