/*
 * Pairs a use's id with a generator seed, fixed for ordinary ids and drawn from the unit's memory
 * for two special ones.
 */
#include "battle/logic/seeded_id.h"

#include <memory>

#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"

namespace ostrel::battle::logic {

seeded_id_t::seeded_id_t(std::int32_t id) : id(id), seed(id == 0 ? 0 : default_seed) {}

seeded_id_t::seeded_id_t(std::int32_t id, data::shared_generator_t& memory_rng,
                         const Xorshift::xorshift_t<64>& unit_seeds)
    : seeded_id_t(id) {
  if (id != unit_drawn_a && id != unit_drawn_b) return;
  // Only a missing engine is seeded; resetting it each time would repeat the same seed.
  if (!memory_rng) {
    memory_rng = std::make_shared<Xorshift::xorshift_t<64>>(unit_seeds);
    memory_rng->discard(4);
  }
  seed = memory_rng->draw64();
}

seeded_id_t::seeded_id_t(std::int32_t id, unit::unit_t& unit) : seeded_id_t(id) {
  // Tested before get_log, so other ids leave the unit's memory alone.
  if (id == unit_drawn_a || id == unit_drawn_b) *this = seeded_id_t(id, unit.get_log().rng, unit.seeds);
}

}  // namespace ostrel::battle::logic
