// The valets' act order: every valet carries its own key, and the battle
// world files it under that key without two equal keys, renumbering when
// keys stop increasing.
#include <algorithm>

#include "battle/btSystem.h"
#include "battle/unit/valet_unit.h"

namespace ostrel::battle {

namespace {

// Keeps the act order consistent with the keys the valets carry. Registration settles a clash when
// a unit is filed and refreshes the look-ups by serial and valet id; renumbering afterwards
// repairs an order that keys changed since then have broken. Each of these functions raises
// acting_walks while it works, so a walk started inside it erases nothing. Code that calls
// register_in_act_order directly gets no renumbering.
act_key_t key_of(const unit::valet_unit_t& u) { return {u.order, u.held_back}; }

void set_key(unit::valet_unit_t& u, const act_key_t& key) {
  u.order = key.number;
  u.held_back = key.held_back;
}

// Keeps held_back, so the new key differs from the given one in its number alone.
act_key_t after(const act_key_t& key) { return {key.number + 1u, key.held_back}; }

bool key_less(const std::shared_ptr<unit::valet_unit_t>& a, const std::shared_ptr<unit::valet_unit_t>& b) {
  return key_of(*a) < key_of(*b);
}

struct walk_guard_t {
  explicit walk_guard_t(std::int32_t& walks) : walks(walks) { ++walks; }
  ~walk_guard_t() { --walks; }
  std::int32_t& walks;
};

}  // namespace

void system_t::register_in_act_order(const std::shared_ptr<unit::valet_unit_t>& u) {
  if (!u) return;
  walk_guard_t guard(acting_walks);
  // Searched by unit, not by key: registering twice adds no second entry but still refreshes the
  // indexes below.
  if (find_entry_of_unit(acting_units.begin(), acting_units.end(), *u) == acting_units.end()) {
    // A taken key moves the newcomer to the end: with 1, 2 and 5 filed, a second 2 becomes 6. The
    // map cannot be empty here, since the find just succeeded.
    if (acting_units.find(key_of(*u)) != acting_units.end()) set_key(*u, after(acting_units.rbegin()->first));
    acting_units.emplace(key_of(*u), u);
  }
  const auto serial = static_cast<std::int32_t>(u->serial);
  unit_order_map[serial] = key_of(*u);
  objects_by_serial[serial] = u;
  valets_by_id[u->valet_id] = u;
}

void system_t::add_to_act_order(const std::shared_ptr<unit::valet_unit_t>& u) {
  register_in_act_order(u);
  renumber_act_order();
}

void system_t::register_valets(std::vector<std::shared_ptr<unit::valet_unit_t>> list) {
  std::erase(list, nullptr);
  std::stable_sort(list.begin(), list.end(), key_less);
  {
    walk_guard_t guard(acting_walks);
    act_key_t previous = acting_units.empty() ? act_key_t{} : acting_units.rbegin()->first;
    for (const auto& u : list) {
      // With 4 filed last and a list of 2, 7, 7 of equal held_back, the keys become 5, 7, 8.
      if (!(previous < key_of(*u))) set_key(*u, after(previous));
      register_in_act_order(u);
      previous = key_of(*u);
    }
  }
  renumber_act_order();
}

void system_t::renumber_act_order() {
  walk_guard_t guard(acting_walks);
  std::vector<std::shared_ptr<unit::valet_unit_t>> valets;
  for (const auto& [key, weak] : acting_units)
    if (auto u = std::dynamic_pointer_cast<unit::valet_unit_t>(weak.lock())) valets.push_back(std::move(u));
  if (valets.size() < 2) return;
  bool increasing = true;
  // Compares the keys the units carry now, in the order of the keys they were filed under.
  for (std::size_t i = 1; i < valets.size() && increasing; ++i)
    increasing = key_of(*valets[i - 1]) < key_of(*valets[i]);
  if (increasing) return;
  std::stable_sort(valets.begin(), valets.end(), key_less);
  std::map<act_key_t, std::weak_ptr<unit::unit_t>> keys;
  std::map<std::int32_t, act_key_t> serials;
  for (std::size_t i = 0; i < valets.size(); ++i) {
    unit::valet_unit_t& u = *valets[i];
    // Sorted keys 3, 3, 4 become 3, 4, 5: each compares with its predecessor's new key, so a bump
    // carries on.
    if (i > 0 && !(key_of(*valets[i - 1]) < key_of(u))) set_key(u, after(key_of(*valets[i - 1])));
    keys.emplace(key_of(u), valets[i]);
    serials[static_cast<std::int32_t>(u.serial)] = key_of(u);
  }
  // Both maps are replaced whole, so expired entries and units that are not valets drop out here.
  acting_units = std::move(keys);
  unit_order_map = std::move(serials);
}

}  // namespace ostrel::battle
