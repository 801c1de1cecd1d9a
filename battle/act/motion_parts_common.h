// What the motion parts share: the facade of the run, cells and centres of
// the participants' areas, and who a selecting part treats.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>

#include "battle/act/action.h"
#include "battle/act/motion_parts.h"
#include "battle/act/run_context.h"
#include "battle/stratum/grid.h"

namespace ostrel::battle::act::parts {

// A point on the grid in cells, as the facade takes it.
using facade_point_t = Interface::implement_t::float_point_t;

inline constexpr float no_height = std::numeric_limits<float>::quiet_NaN();

inline Interface::cell_t top_left(const area_t& area) { return {area.x0, area.y0}; }

inline facade_point_t centre_of(const area_t& area) {
  const stratum::float_point_t c = stratum::rect_centre(area);
  return {c.x, c.y};
}

// The selection flags of the fading and scaling parts: bit 21 the user,
// bit 22 the targets, bits 16 and 22 together the targets hit more than
// once; none of them means everyone.
inline selection_t selection_of(std::uint32_t flags) {
  selection_t s;
  s.on_user = (flags & flag_bit21) != 0;
  s.on_targets = (flags & flag_bit22) != 0;
  s.on_hit_targets = (flags & (flag_bit16 | flag_bit22)) == (flag_bit16 | flag_bit22);
  if (!s.on_user && !s.on_targets && !s.on_hit_targets) s.on_user = s.on_targets = s.on_hit_targets = true;
  return s;
}

// Whether the selection treats the target: the hit flag for a target hit
// more than once and not marked, the targets flag for the others.
inline bool selects(const selection_t& s, const subject_t& target) {
  const bool hit = target.hits > 1 && !target.result_flag2;
  return hit ? s.on_hit_targets : s.on_targets;
}

// The user (when selected), then each selected target.
inline void for_each_selected(const selection_t& s, const action_t& action,
                              const std::function<void(const pre_unit_t&)>& visit) {
  if (s.on_user) visit(action.user);
  for (const subject_t& target : action.targets) {
    if (selects(s, target)) visit(target);
  }
}

}  // namespace ostrel::battle::act::parts
