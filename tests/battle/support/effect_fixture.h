// The ground of the effect class tests: a use of one effect row by a user
// on the rule floor, its order, and the order's log lines with their timing
// points.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/logic/action.h"
#include "battle/logic/use_context.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"

namespace rule_test {

class EffectTest : public RuleTest {
 protected:
  // The effect of the row, used by the unit: a new order, user snapshot and
  // use each time.
  template <class Effect>
  Effect& make(const std::shared_ptr<ostrel::battle::unit::unit_t>& by, const ostrel::info::skillinf_t& row) {
    order = std::make_unique<ostrel::battle::act::action_t>(*world, *by, row, nullptr, 1, false);
    user = std::make_unique<ostrel::battle::logic::unit_status_t>(by);
    use = std::make_unique<ostrel::battle::logic::use_context_t>(&row, 0, nullptr, 0);
    effect = std::make_unique<Effect>(order.get(), *user, *use, row);
    statuses.clear();
    return static_cast<Effect&>(*effect);
  }
  // The target's snapshot (kept for the test) and its record in the order,
  // hit as the engine would have decided.
  ostrel::battle::logic::unit_status_t& status(const std::shared_ptr<ostrel::battle::unit::unit_t>& u) {
    for (auto& s : statuses)
      if (s->unit == u) return *s;
    statuses.push_back(std::make_unique<ostrel::battle::logic::unit_status_t>(u));
    statuses.back()->max_hp = u->max_hp();
    return *statuses.back();
  }
  ostrel::battle::act::subject_t& subject(const std::shared_ptr<ostrel::battle::unit::unit_t>& u,
                                          std::int32_t hits = 2) {
    for (auto& s : order->targets)
      if (s.serial == u->serial) return s;
    auto& s = order->targets.emplace_back(*u);
    s.hits = hits;
    return s;
  }
  bool compute(const std::shared_ptr<ostrel::battle::unit::unit_t>& u, std::int32_t hits = 2) {
    return effect->compute(subject(u, hits), status(u));
  }
  // The order's log lines, each after its timing point.
  std::vector<std::string> lines() const {
    return timed_log_lines(*order);
  }

  std::unique_ptr<ostrel::battle::act::action_t> order;
  std::unique_ptr<ostrel::battle::logic::unit_status_t> user;
  std::unique_ptr<ostrel::battle::logic::use_context_t> use;
  std::unique_ptr<ostrel::battle::logic::action_t> effect;
  std::vector<std::unique_ptr<ostrel::battle::logic::unit_status_t>> statuses;
};

}  // namespace rule_test
