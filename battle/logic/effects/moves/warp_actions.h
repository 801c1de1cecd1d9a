// The warp effect: its targets go to a chosen floor object, to a trap of
// the warp kind, or near themselves; a warped party keeps together (every
// member lands beside one warped before it), and the AI's check of when a
// warp is worth using.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/logic/action.h"
#include "battle/stratum/grid_types.h"
#include "data/xorshift.h"

namespace ostrel::battle::logic {

// Effect type 7: p1 names the destination (1 the floor's primary type-2
// object, 2 the warp traps, else near the target); p0 the message of a unit
// warping itself (2 or 3) and the reaction cue (1).
class warp_t : public action_t, public has_global_before_compute_t {
 public:
  using action_t::action_t;
  bool global_before_compute(status_list_t& targets) override;
  bool compute(act::subject_t& subject, unit_status_t& target) override;

 private:
  stratum::point_t choose_destination(unit_status_t& target);
  void warp_step(act::subject_t& subject, unit_status_t& target, stratum::point_t destination);
};

// Of the candidate cells (two or more), those farther than 3n from the area
// with n = 2, else with n = 1, else all of them.
std::vector<stratum::point_t> prefer_distant(const std::vector<stratum::point_t>& cells, const stratum::rect_t& area);

// The index the warp engine's next state s picks among n candidates:
// (s >> 1) mod n.
std::uint32_t warp_pick(Xorshift::xorshift_t<32>& engine, std::uint32_t n);

std::int32_t warp_ai_check(unit::unit_t& user, unit::unit_t& candidate, const info::skillinf_t& record);

}  // namespace ostrel::battle::logic
