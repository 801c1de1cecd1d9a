// Capture: an enemy turned into a valet of the party, by a capture effect
// (its chance grows with the attempts on its kind and its wounds; after the
// kind's attempt limit it always succeeds) or at once when a use of the
// party defeats it (the automatic capture every party use carries). The
// release of the captured unit's hold is the roster's (valet_arrival.h),
// which a warp shares.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "battle/logic/action.h"
#include "data/info_records.h"

namespace ostrel::battle::logic {

// Effect type 11.
class capture_t : public action_t, public has_is_hit_t {
 public:
  using action_t::action_t;
  bool is_hit(unit_status_t& target) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;

 private:
  // 0 captured, 1 or -2 the chance failed (in danger or not), -1 cannot be
  // captured, -4 not on this dungeon level; asked once per target.
  std::int32_t capture_code(unit_status_t& target);
  std::map<std::uint32_t, std::int32_t> codes_;
};

// The automatic capture of an enemy a party use defeats; `sure` (the use
// attacks and its user is the player) captures without a draw when the use
// dealt at least the enemy's maximum HP.
class auto_capture_t : public action_t {
 public:
  using action_t::action_t;
  bool compute(act::subject_t& subject, unit_status_t& target) override;

  bool sure = false;
};

// The capture chance of a unit for the row (limit N, shape a, b, c, d) at
// the attempt count k: from a toward b with the attempts on a kind not yet
// registered, scaled between d and c by the HP ratio above the danger ratio.
double capture_chance(const unit::unit_t& unit, const info::captureinf_t& row, std::int32_t attempts);

}  // namespace ostrel::battle::logic
