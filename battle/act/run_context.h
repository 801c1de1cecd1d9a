// The context one list of orders runs in: the last node of each unit for
// chained orders, the last actor start and its kind, the barriers later
// actions wait for, a pending camera return and the hold token. Destroying
// it flushes what is still pending into the presentation.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "battle/act/order.h"
#include "interface/implement.h"

namespace ostrel::battle::act {

class run_context_t : ostrel::noncopyable {
 public:
  explicit run_context_t(Interface::interface_t* facade) : facade(facade) {}
  ~run_context_t();

  // The start handle of a move or a still action of the unit.
  handle_t start_move(std::uint32_t unit);
  // The start handle of an attack action of the unit against the targets
  // (their serials); chain id 0 never continues an earlier action.
  handle_t start_action(std::uint32_t unit, const std::vector<std::uint32_t>& targets, std::int32_t chain_id,
                        bool second);
  // Kind 1 move, 2 action: the previous actor and whether the unit repeats
  // a move of the current run of moves.
  std::pair<std::uint32_t, bool> note_actor(std::int32_t kind, std::uint32_t unit, std::int32_t chain_id);
  // Joins the barrier (unless continued) and records the unit's last node.
  handle_t finish_start(handle_t& start, std::uint32_t unit, bool continued, bool second);
  // Plays the pending camera return behind `after`; false when none waits.
  bool flush_camera(const handle_t& after);
  // Keeps the unit's actor held at the warp's far end until the hold is
  // released; the steps that share the warp share its executor.
  void hold(const handle_t& after, std::uint32_t unit, const std::shared_ptr<Interface::warp_t>& warp);
  // Releases the current hold behind `after`; false when there is none.
  bool release_hold(const handle_t& after);

  Interface::interface_t* facade;
  std::map<std::uint32_t, handle_t> last_node;
  handle_t barrier;
  handle_t second_barrier;
  bool hold_placed = false;
  std::uint32_t last_actor = 0;
  std::int32_t last_kind = 0;
  std::int32_t last_chain_id = 0;
  std::weak_ptr<driver::node_t> last_action;
  std::uint32_t mirror_actor = 0;
  std::set<std::uint32_t> movers;
  std::int32_t busy_kind = 0;
  Interface::rect_t camera_area;
  std::int32_t camera_param = 0;
  bool camera_pending = false;
  std::shared_ptr<std::int32_t> hold_token;
};

// Runs every order of the list (null entries skipped) in one context.
void run_orders_now(Interface::interface_t* facade, const std::vector<std::shared_ptr<order_t>>& orders);

}  // namespace ostrel::battle::act
