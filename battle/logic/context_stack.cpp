/*
 * Keeps rule contexts on one static stack and uses the newest live one to steer follow-up ids into
 * an NPC's AI queue. All the shared state is weak, so a context counts only while a use_scope_t or
 * another holder owns its record. Both readers first pop expired entries off the back, which
 * uncovers the scope opened before.
 */
#include "battle/logic/context_stack.h"

#include "base/installed.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/unit_memory.h"

namespace ostrel::battle::logic {

namespace {

struct turn_globals_t {
  std::vector<std::weak_ptr<context_record_t>> stack;
  std::vector<std::weak_ptr<unit::unit_t>> added;
  std::weak_ptr<unit::unit_t> noticed;
};

turn_globals_t& turn_globals() {
  static turn_globals_t globals;
  // Every test starts with an empty stack, no added units and none noticed.
  static const bool registered = (on_restore([] { turn_globals() = turn_globals_t{}; }), true);
  (void)registered;
  return globals;
}

}  // namespace

std::vector<std::weak_ptr<context_record_t>>& context_stack() { return turn_globals().stack; }
std::vector<std::weak_ptr<unit::unit_t>>& units_added() { return turn_globals().added; }
std::weak_ptr<unit::unit_t>& noticed_unit() { return turn_globals().noticed; }

std::shared_ptr<context_record_t> current_use_context() {
  auto& stack = context_stack();
  while (!stack.empty() && stack.back().expired()) stack.pop_back();
  if (!stack.empty()) {
    auto back = stack.back().lock();
    if (back->kind == use_routing_kind) return back;
  }
  auto made = std::make_shared<context_record_t>();
  // The stack keeps only a weak reference, so a caller that drops the returned pointer ends the
  // context at once.
  stack.push_back(made);
  return made;
}

bool route_follow_up(std::int32_t id) {
  auto& stack = context_stack();
  while (!stack.empty() && stack.back().expired()) stack.pop_back();
  if (stack.empty()) return false;
  const auto back = stack.back().lock();
  if (back->kind != use_routing_kind) return false;
  const auto unit = back->unit.lock();
  auto* npc = dynamic_cast<unit::npc_unit_t*>(unit.get());
  // An expired or empty unit locks to null and the cast of null stays null, so both end here with
  // nothing queued, as does a unit that is no NPC.
  if (!npc) return false;
  npc->get_ai().use_queue.push_back(id);
  return true;
}

// Inside a live routing scope this shares that scope's record, unit included, so ids still reach
// the outer unit's queue.
use_scope_t::use_scope_t() : record_(current_use_context()) {}

use_scope_t::use_scope_t(const std::shared_ptr<unit::unit_t>& unit)
    : record_(std::make_shared<context_record_t>()) {
  record_->unit = unit;
  context_stack().push_back(record_);
}

}  // namespace ostrel::battle::logic
