// The game data's bookkeeping steps that valet units run as they join the
// party on a floor and gain experience. The valet record's rules (levels,
// experience, best experience, build-up) give these two steps no work, so
// this neutral form (every step does nothing), reached through
// valet_bookkeeping(), is what runs; tests install a recording double to see
// where the units call them.
#pragma once

#include <cstdint>

#include "base/installed.h"

namespace ostrel::data {

class valet_bookkeeping_t {
 public:
  virtual ~valet_bookkeeping_t() = default;
  // Runs once for every valet unit made (when it first joins).
  virtual void join_step(std::int32_t valet_id) { (void)valet_id; }
  // Runs after a valet gained experience (amount above 0).
  virtual void experience_hook(std::int32_t valet_id, std::int32_t amount) {
    (void)valet_id;
    (void)amount;
  }
};

inline installed_t<valet_bookkeeping_t>& valet_bookkeeping_slot() {
  static installed_t<valet_bookkeeping_t> slot;
  return slot;
}
// The installed bookkeeping, or the neutral one.
inline valet_bookkeeping_t& valet_bookkeeping() { return valet_bookkeeping_slot().get(); }

}  // namespace ostrel::data
