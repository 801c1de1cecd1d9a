/*
 * Finds the unit in the ordered list of standing party members and widens a run from it in both
 * directions until two list neighbours are too far apart.
 */
#include "battle/unit/unit_chain.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "battle/btSystem.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::unit {

void party_run(const unit_t& self, chain_run_t& out) {
  out = {{}, -1};
  system_t* world = self.system;
  if (!world) return;
  std::vector<std::shared_ptr<unit_t>> list;
  if (auto player = world->active_player(); player && player->hp() >= 1.0) list.push_back(player);
  world->each_acting_unit([&list](const std::shared_ptr<unit_t>& u) { list.push_back(u); }, true);
  const auto it = std::find_if(list.begin(), list.end(), [&self](const auto& u) { return u.get() == &self; });
  if (it == list.end()) return;
  // Compares top-left cells, diagonals included: (3,3) and (4,4) touch, (3,3) and (5,3) do not.
  auto adjacent = [](const unit_t& a, const unit_t& b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; };
  auto first = it;
  while (first != list.begin() && adjacent(**std::prev(first), **first)) --first;
  auto last = std::next(it);
  while (last != list.end() && adjacent(**std::prev(last), **last)) ++last;
  // The index counts from the run's start, not the list's.
  out.second = static_cast<std::int32_t>(it - first);
  out.first.assign(first, last);
}

}  // namespace ostrel::battle::unit
