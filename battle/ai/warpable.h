// The warp context the AI hands to its action choice: where a unit would
// warp to (beside the unit that called it), whether it may warp now, which of
// its skills a warp may carry, and the relocation that puts it there for the
// length of the use. A context made without a unit warps nobody: the action
// choice then skips its readiness gate and its warp checks.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/logic/warping.h"
#include "battle/stratum/grid_types.h"
#include "core/noncopyable.h"
#include "data/data_fwd.h"
#include "data/master_tables.h"

namespace ostrel::data {
struct dung2_record;
}

namespace ostrel::battle::logic {

struct _warpable_t {
  virtual ~_warpable_t() = default;
};

class warpable_t : public warp_locate_t,
                   public stratum::both_edge_t<horizontal_t<int, void>>,
                   public _warpable_t,
                   noncopyable {
 public:
  // Selects the first party call's constructor.
  struct first_call_t {};

  // Warps nobody; forced, so the action choice asks it nothing.
  warpable_t();
  // A valet answering the call of the unit ahead of it: to the party-call
  // record's cell and facing for the anchor's unit id, else the anchor's
  // top-left cell and facing.
  warpable_t(const std::shared_ptr<unit::unit_t>& anchor, const std::shared_ptr<unit::unit_t>& mover);
  // The first party call: to the record's call cell and call direction.
  warpable_t(first_call_t, const std::shared_ptr<unit::unit_t>& player, const std::shared_ptr<unit::unit_t>& mover);
  ~warpable_t() override;

  // The unit the context moves when it is alive and is `unit`, else null.
  unit::unit_t* unit_if(const unit::unit_t& unit) const;
  // In warp mode and for its unit: removes the skills a warp cannot carry
  // (no row, not for the AI, or barred from warps); the rest keep their
  // order.
  void filter_skills(const unit::unit_t& unit, std::vector<info::slot_ref_t>& skills) const;
  // The unit may warp now: it is the context's unit, its anchor stands and
  // the unit notices it, and the unit is not asleep, bound or held.
  bool can_warp(const unit::unit_t& unit) const;
  // In warp mode, the relocation of the unit to the destination, made once
  // and shared while it is held (and kept in the party-call record's list of
  // live holders); outside warp mode, none.
  std::shared_ptr<warping_t> holder();

  // The facing the destination gives; the only one tried in warp mode.
  std::int32_t direction() const { return to.dir; }

  stratum::grid_no from_cell = stratum::no_cell;
  stratum::grid_no to_cell = stratum::no_cell;
  data::dung2_record* party_call = nullptr;
  std::shared_ptr<unit::unit_t> anchor;
  std::weak_ptr<unit::unit_t> mover;
  std::weak_ptr<warping_t> held;
  // Skips the readiness gate and the warp checks of the action choice.
  std::uint8_t forced = 1;
  // Only the destination's facing is tried, and uses warp there.
  std::uint8_t warp_mode = 0;

 private:
  void set_from(const unit::unit_t& mover);
  void set_to(stratum::point_t cell, std::int32_t dir);
};

}  // namespace ostrel::battle::logic
