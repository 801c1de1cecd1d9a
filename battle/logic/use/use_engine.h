// The engine of one use of a skill, an item, a thrown object or a plain
// strike: it finds the area and the targets, makes one action per effect
// row, runs the before hooks, the hit tests and the computes over the
// targets in a fixed order, settles deaths, queues reactions and follow
// uses on the world, pays the costs and writes everything the screen must
// show into one presentation order. It never draws.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "battle/battle_fwd.h"
#include "battle/logic/order_makers.h"
#include "battle/logic/use_types.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

class action_t;
struct unit_status_t;
struct use_context_t;
class warping_t;

struct use_args_t {
  // The turn's orders; the use's order joins them when the use had an effect.
  order_list_t* orders = nullptr;
  std::shared_ptr<unit::unit_t> unit;
  // Set when the user was turned before the use (the engine sets its own
  // copy on a random turn).
  std::uint8_t turned = 0;
  use_context_t* use = nullptr;
  // Null: the engine decides them.
  const use_turn_flags_t* turn_flags = nullptr;
  // 1: the user's own cell belongs to the area and the use counts as done.
  std::int32_t whole_area = 0;
  std::int32_t participant_mode = 0;
  // Receives the follow-up decision when the order asks for one.
  std::int32_t* follow_up_out = nullptr;
  std::uint8_t show_flags = 0;
  // When set, the area is the user's own cell and this unit its only target.
  std::shared_ptr<unit::unit_t> forced_target;
  // A warp: the own cell belongs to the area.
  std::shared_ptr<warping_t> with_self;
  std::int32_t filter_116 = 0;
  std::int32_t filter_130 = 0;
  // Receives the use's order.
  std::shared_ptr<act::action_t>* out_order = nullptr;
  // The maker of the actions of the effect rows; empty: make_action.
  std::function<std::unique_ptr<action_t>(act::action_t* order, unit_status_t& user, use_context_t& use,
                                          const info::skillinf_t& row, const info::skillinf_t* object_row)>
      maker;
};

// 0 the use had no effect, 1 it had one, 2 it had one and a compute asked
// for the second answer.
std::int32_t execute_use(const use_args_t& args);

}  // namespace ostrel::battle::logic
