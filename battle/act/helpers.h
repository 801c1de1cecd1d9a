// Small helpers the orders share: stoppers around command nodes, the
// presentation's own random numbers, and the result a script event hands
// to the scripts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "core/driver/driver.h"
#include "data/xorshift.h"

namespace ostrel::battle::act {

// A stopper that ends once the node has ended (an empty node: at once).
std::shared_ptr<driver::stopper_t> make_stopper(const std::shared_ptr<driver::node_t>& node);
// A stopper that watches nothing.
std::shared_ptr<driver::stopper_t> make_empty_stopper();

// The presentation's own engine, never the rules': seeded from a fresh id
// on first use (tests seed it). The blow and scatter presentations draw
// from it too.
Xorshift::xorshift_t<32>& presentation_engine();
void seed_presentation_engine(std::uint32_t seed);

// `a` when a equals b (no draw); else a uniform value in [min, max) of the
// two, from two draws of the presentation engine.
double random_between(double a, double b);

// The result function of the "kill" and "seize" script events: sets
// "BtlParam" to the value and then "BtlResult" to 0 or 1.
std::function<void()> make_script_result(std::int32_t param, bool result);

}  // namespace ostrel::battle::act
