// The program-wide stack of rule contexts. The turn opens a context of kind 3
// around the player's action and each AI action choice; while one is current,
// the ids of follow-up uses that the engine asks for are routed into the
// acting unit's AI use queue instead of being run at once. The stack holds
// weak references: a context lives as long as the scope that opened it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"

namespace ostrel::battle::logic {

inline constexpr std::int32_t use_routing_kind = 3;

struct context_record_t {
  std::int32_t kind = use_routing_kind;
  // The unit whose use queue takes the routed ids; empty: a fresh routing
  // scope that routes nowhere.
  std::weak_ptr<unit::unit_t> unit;
};

std::vector<std::weak_ptr<context_record_t>>& context_stack();

// The current context of kind 3: expired entries are popped from the back;
// the back entry is answered when it is alive and of kind 3, else a new one is
// pushed. The caller keeps it alive for as long as it is to stay current.
std::shared_ptr<context_record_t> current_use_context();

// Routes a follow-up id into the current routing context's unit (its AI use
// queue, behind the ids already queued); false when no context routes anywhere.
bool route_follow_up(std::int32_t id);

// A routing scope held for one action choice (or the player's step): either
// a fresh one on the stack, or one that routes into the unit's use queue.
class use_scope_t {
 public:
  use_scope_t();
  explicit use_scope_t(const std::shared_ptr<unit::unit_t>& unit);
  use_scope_t(const use_scope_t&) = delete;
  use_scope_t& operator=(const use_scope_t&) = delete;

  const std::shared_ptr<context_record_t>& record() const { return record_; }

 private:
  std::shared_ptr<context_record_t> record_;
};

// The units that rules created or replaced during the running use (summons
// and the like); a position snapshot empties it, the moved-unit collection
// consumes it.
std::vector<std::weak_ptr<unit::unit_t>>& units_added();

// The unit the last AI step noticed (a move order carries its serial).
std::weak_ptr<unit::unit_t>& noticed_unit();

}  // namespace ostrel::battle::logic
