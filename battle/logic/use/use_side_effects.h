// What a use does beside its actions: the clean-up when the last counted
// hostile unit has fallen, and the three spawns a damaged target can ask for
// (a split into one unit of a named row, a division into several units with
// half its HP each, a multiplication into smaller units).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/order_makers.h"
#include "data/data_fwd.h"

namespace ostrel::battle::act {
class user_t;
}  // namespace ostrel::battle::act

namespace ostrel::battle::logic {

struct unit_status_t;

// A multiplication: the rows to make, the share of their maximum HP they
// start with, and the sound cue number (negative: none).
struct multiply_request_t {
  std::vector<const info::unitinf_t*> rows;
  double fraction = 0.0;
  std::int32_t sound = -1;
};

// The spawns the damage computation asks for on one target.
struct spawn_requests_t {
  const info::unitinf_t* split = nullptr;
  std::vector<const info::unitinf_t*> divide;
  std::shared_ptr<multiply_request_t> multiply;
};

// One target of the use as the spawns read it.
struct spawn_target_t {
  unit_status_t* status = nullptr;
  spawn_requests_t* requests = nullptr;
};

// Whether a unit with hostile bit 2 and HP of at least 1 is still on the floor.
bool living_hostile_remains(const system_t& world);

// The unit and its participant in the order, for each unit the clean-up hid.
using hide_callback_t = std::function<void(act::action_t& order, unit::unit_t& hidden)>;
// Inside a use: floor objects of kind 4 are taken off (one erase sub-order),
// and every hostile unit is hidden like a death, in unit-map order. Nothing
// happens while a counted hostile unit lives.
void push_last_enemy_cleanup_so(act::action_t& order, unit::unit_t& user, const hide_callback_t& hide);
// The same as standalone orders, with the delay (seconds) of each hide.
void push_last_enemy_cleanup_orders(order_list_t& orders, unit::unit_t& user, unit::unit_t* killer, double delay);

// The three spawns; each returns the units it made.
std::vector<std::shared_ptr<unit::unit_t>> apply_split_spawn(act::action_t& order, act::user_t& user,
                                                             spawn_target_t target);
std::vector<std::shared_ptr<unit::unit_t>> apply_divide_spawn(act::action_t& order, act::user_t& user,
                                                              spawn_target_t target);
std::vector<std::shared_ptr<unit::unit_t>> apply_multiply_spawn(act::action_t& order, act::user_t& user,
                                                                spawn_target_t target);

}  // namespace ostrel::battle::logic
