// What the player can see, turned into presentation: one batch collects
// which floor objects come into or go out of sight and which carry a floor
// marker, then becomes the sub-orders of the running use or standalone
// orders. A hidden object owns its hide token; the presentation keeps its
// actor hidden while the token lives, so showing it again means releasing
// the token at the right moment.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "battle/act/orders.h"
#include "battle/battle_fwd.h"
#include "battle/logic/rules.h"

namespace ostrel::battle::logic {

// One batch of sight changes, owned by its caller for one collection and
// one push.
struct sight_changes_t {
  // Tokens of objects shown again in this batch (and at most once the
  // world's spotted token).
  std::vector<std::shared_ptr<void>> shown;
  // Serials that carry a floor marker after this batch.
  std::set<std::uint32_t> marked;
  bool markers_changed = false;
  // The viewer's remembered blind mode and marked set; may be null.
  pc_t* marker_state = nullptr;
  // Copied into the marker sub-order: the third timing point instead of the
  // fourth.
  bool marker_timing = false;
  // Objects hidden in this batch, with weak references to their tokens.
  std::vector<act::hidden_entry_t> hidden;
  // The "BtlExclamation" option, read once per batch (-1: not yet).
  std::int8_t exclamation = -1;
};

// The exclamation over the player is due once every newly spotted enemy's
// batch has played (the spotted token expired): true then, and both the
// spotted and the out-of-sight sets are emptied.
bool take_spotted_exclamation(system_t& world);

// The battle's idle step, once a frame: an enemy lost from sight is only
// "lost" for the turn that hid it. Coming back into sight within that turn
// (hidden by one scope, shown by the next) raises nothing; coming back
// later is a new meeting and raises the exclamation.
void forget_lost_sight(system_t& world);

// Reveal modes: 0 decide per object, 1 never, 2 every enemy.
std::int32_t floor_reveal_mode();
bool is_revealed_by_floor(const unit::object_t& object, std::int32_t mode);

void record_sight_change(sight_changes_t& batch, unit::object_t& object, bool visible, bool marked);

// The viewer in a room: every non-friendly object is shown; markers go to
// the objects of the room, near the viewer, pending or revealed by the
// floor. Consumes the pending marks.
void collect_sight_changes(sight_changes_t& batch, system_t& world, const unit::unit_t& viewer, std::int32_t widen,
                           std::unique_ptr<std::set<std::int32_t>>& pending, std::int32_t room);
// The viewer in a corridor or blind: only what is near (or revealed) is in
// sight.
void collect_sight_changes_all(sight_changes_t& batch, system_t& world, const unit::unit_t& viewer,
                               std::int32_t widen);
void collect_sight_change(sight_changes_t& batch, system_t& world, const unit::unit_t& viewer, std::int32_t widen,
                          unit::object_t& object, std::int32_t mode);

// The batch as sub-orders of the running use. Blind mode 0 only resets the
// remembered mode; 1 blind, 2 sighted.
void push_sight_orders(act::action_t& order, sight_changes_t& batch, bool instant, std::int32_t blind_mode,
                       bool force);
// The batch as standalone orders, each aimed by `aim` (told whether the
// order is to start at once) before it joins the list.
using sight_aim_t = std::function<void(act::toppable_t& order, bool instant)>;
void push_sight_order_list(orders_t& orders, sight_changes_t& batch, const sight_aim_t& aim, bool instant,
                           std::int32_t blind_mode, bool force);
// The batch as standalone orders aimed at the target serials.
void push_sight_order_group(orders_t& orders, sight_changes_t& batch, const std::vector<std::uint32_t>& targets,
                            bool instant, std::int32_t blind_mode, bool force);

}  // namespace ostrel::battle::logic
