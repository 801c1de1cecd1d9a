/*
 * Builds stoppers and script result functions, and keeps one presentation random engine in a
 * function-local slot. The slot is filled on first use, replaced by seeding and emptied on
 * restore, so the next use after a restore takes a new seed.
 */
#include "battle/act/helpers.h"

#include <algorithm>
#include <optional>

#include "base/installed.h"
#include "base/uid.h"
#include "scenario/state/ScriptVariables.h"

namespace ostrel::battle::act {

std::shared_ptr<driver::stopper_t> make_stopper(const std::shared_ptr<driver::node_t>& node) {
  auto stopper = std::make_shared<driver::stopper_t>();
  stopper->watched.push_back(node);
  return stopper;
}

std::shared_ptr<driver::stopper_t> make_empty_stopper() { return std::make_shared<driver::stopper_t>(); }

namespace {

std::optional<Xorshift::xorshift_t<32>>& engine_slot() {
  static std::optional<Xorshift::xorshift_t<32>> slot;
  // The static initializer runs once, so the reset hook is registered a single time however often
  // the slot is asked for.
  static const bool restored = (on_restore([] { slot.reset(); }), true);
  (void)restored;
  return slot;
}

}  // namespace

Xorshift::xorshift_t<32>& presentation_engine() {
  std::optional<Xorshift::xorshift_t<32>>& slot = engine_slot();
  if (!slot) slot = Xorshift::xorshift_t<32>{uid32_t().value};
  return *slot;
}

void seed_presentation_engine(std::uint32_t seed) { engine_slot() = Xorshift::xorshift_t<32>{seed}; }

double random_between(double a, double b) {
  if (a == b) return a;
  const double lo = std::min(a, b);
  const double hi = std::max(a, b);
  const double u = presentation_engine().canonical();
  // With a 5 and b 2, a draw of 0.5 gives 2 + 0.5 * 3 = 3.5, so the argument order does not
  // matter.
  return lo + u * (hi - lo);
}

std::function<void()> make_script_result(std::int32_t param, bool result) {
  return [param, result] {
    Script::SetVar("BtlParam", param);
    Script::SetVar("BtlResult", result ? 1 : 0);
  };
}

}  // namespace ostrel::battle::act
