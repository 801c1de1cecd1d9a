// The seeded id of a use: the id with the start state of the generator from
// which the use's random cell patterns are drawn, so that a pattern follows
// from the use and its user and never from other units' draws.
#pragma once

#include <cstdint>

#include "battle/battle_fwd.h"
#include "data/random_draws.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

struct seeded_id_t {
  // The example seed of the published 64-bit xorshift generator.
  static constexpr std::uint64_t default_seed = 0x0139408DCBBF7A44ull;
  // The two ids whose patterns a unit draws from its own memory's engine.
  static constexpr std::int32_t unit_drawn_a = 0x220000F6;
  static constexpr std::int32_t unit_drawn_b = 0x220000F7;

  std::int32_t id = 0;
  std::uint64_t seed = 0;

  seeded_id_t() = default;
  // Id 0 gives seed 0, every other id the default seed.
  explicit seeded_id_t(std::int32_t id);
  // The form of a use by a unit: memory_rng is the engine of the unit's
  // memory, made on the first draw as a copy of the unit's seed engine moved
  // four steps on; each draw of the two unit-drawn ids continues it, so two
  // uses by one unit differ.
  seeded_id_t(std::int32_t id, data::shared_generator_t& memory_rng, const Xorshift::xorshift_t<64>& unit_seeds);
  // The same with the unit's own memory (made on first use) and seed engine.
  seeded_id_t(std::int32_t id, unit::unit_t& unit);
};

}  // namespace ostrel::battle::logic
