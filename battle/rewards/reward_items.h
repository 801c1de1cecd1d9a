// The reward laid out around a point after a fight or an event: up to nine
// items drawn from the dungeon's drop tables and sorted into fixed slots by
// kind and by the party's characters, the dungeon's extra items, and a
// kotodama or youkon check whose result goes back to the scripts.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "data/item.h"
#include "interface/command.h"

namespace ostrel::battle {

class system_t;

// Item id first, then the flag word; stacks by count and growth, single
// items by their payload words and then the wearer. The master row is not
// compared.
bool reward_item_less(const data::item_t& a, const data::item_t& b);

struct reward_bin_t {
  struct less_t {
    bool operator()(const data::item_t& a, const data::item_t& b) const { return reward_item_less(a, b); }
  };
  std::set<data::item_t, less_t> candidates;
  bool open = true;
  std::uint32_t quota = 0;
};

// The reward's point: a none coordinate takes the middle of room 1 (its
// rectangle's origin plus half its extent; 0 on a floor without rooms).
stratum::point_t reward_point(system_t& world, stratum::point_t cell);

// The party size of the reward tables: integer game variable 13 in 1 to 3.
std::int32_t reward_party_size();

// The reward at the cell (a none coordinate takes the middle of room 1)
// facing dir (outside 0 to 7: 4). The result is the kotodama grade, minus
// the youkon amount, or 0. The item and acquisition engines are left as the
// reward found them, so the same world state always gives the same reward.
std::int32_t add_reward_items(system_t& world, stratum::point_t cell, std::int32_t dir, float extra,
                              std::int32_t kotodama);

// One pass over the drop rows into the open bins.
void collect_reward_candidates(system_t& world, reward_bin_t (&bins)[8], std::int32_t party_size,
                               const info::unitinf_t* const (&characters)[3]);

using put_result_t = std::pair<std::shared_ptr<unit::litem_t>, Interface::handle_t>;

// Finishes the item of a new reward object (traits or count and
// identification) and shows it: its name as a footer, then its presentation.
// False without an object.
bool finish_reward_item(system_t& world, const put_result_t& result);

// The presentation of a new object: its actor is placed behind `first`, then
// on the second container, once that and `other` have ended and the seconds
// have passed, launched.
void push_presentation(system_t& world, const Interface::handle_t& first, const unit::object_t& object,
                       const Interface::handle_t& other, double seconds);

}  // namespace ostrel::battle
