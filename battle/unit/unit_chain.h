// The party chain in which the player and the valets move and act.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace ostrel::battle::unit {

class unit_t;

using chain_run_t = std::pair<std::vector<std::shared_ptr<unit_t>>, std::int32_t>;

class has_unit_chain_t {
 public:
  virtual ~has_unit_chain_t() = default;
  virtual void chain_previous(std::shared_ptr<unit_t>& out, bool alive_only) = 0;
  virtual void chain_next(std::shared_ptr<unit_t>& out, bool alive_only) = 0;
  // The run of adjacent party members around this unit, and its index in
  // it; (empty, -1) when the unit is not in the party list.
  virtual void chain_run(chain_run_t& out) = 0;
};

// The party list is the standing active player, then the standing acting
// units in act order; the run is its longest stretch of members each at most
// one cell from the next that holds the unit.
void party_run(const unit_t& self, chain_run_t& out);

}  // namespace ostrel::battle::unit
