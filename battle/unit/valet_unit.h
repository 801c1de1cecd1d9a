// The companions that follow the player. A valet keeps its level,
// experience, hit points and conditions in its records of the saved game, so
// that they survive floors and saves; the unit itself holds only its place in
// the act order and a few caches.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "battle/unit/npc_unit.h"
#include "battle/unit/unit_chain.h"
#include "data/data_fwd.h"
#include "data/passives.h"

namespace ostrel::battle::unit {

class player_unit_t;

// Counts every change of a party unit between standing (HP of at least 1)
// and fallen.
extern std::uint32_t alive_changes;

// A new or restored valet's place in the act order.
struct valet_args_t : unit_args_t {
  std::uint32_t order = 0;
  bool held_back = false;
  std::uint32_t tag = 0;
};

class valet_unit_t : public npc_unit_t, public has_unit_chain_t {
 public:
  explicit valet_unit_t(const valet_args_t& args);
  ~valet_unit_t() override;

  void write(odlWriter& map) const override;
  void flush_to_actor() override;
  std::int32_t level() const override;
  std::int32_t record_level() const override;
  std::int32_t highest_level() const override;
  std::int32_t level_cap() const override;
  info::level_result_t set_level(std::int32_t level) override;
  info::level_result_t add_exp(std::int32_t amount) override;
  void settle_exp(bool reset) override;
  double hp() const override;
  bool set_hp_capped(double value, bool heal, double cap) override;
  bool set_hp(double value, bool heal) override;
  std::pair<std::int32_t, bool> pass_limit() const override;
  void equipment_bonus(data::param_block_t& out, const data::param_block_t& base) const override;
  void apply_equipment(data::param_block_t& inout, const data::param_block_t& base) const override;
  bool change_data(const info::unitinf_t* row, bool flag, std::int32_t extra) override;
  data::passive_map_ptr passives() const override;
  const data::passive_map_t* kept_passives() const override {
    return written_passives_ ? written_passives_.get() : passive_table_.get();
  }
  data::condition_list_t& conditions_for_update() override;
  const data::condition_list_t* conditions() const override;
  void free_caches() override;
  std::int32_t level_for_skills() const override;
  std::int32_t valet_extra() const override;

  void chain_previous(std::shared_ptr<unit_t>& out, bool alive_only) override;
  void chain_next(std::shared_ptr<unit_t>& out, bool alive_only) override;
  void chain_run(chain_run_t& out) override;

  // Ends the valet's stay: records whether it fell, drops its form change,
  // leaves the active set when fallen, and a fallen valet's stored HP goes
  // back to full for its next call.
  void settle();
  // The valet's level record, or {1, 1, 0} without a stored record.
  const info::level_record_t& valet_record() const;

  std::int32_t valet_id;
  std::uint32_t tag;
  std::uint32_t order;
  bool held_back;
  bool race_flag;
  bool joined = false;
  bool dead = false;

 private:
  mutable data::passive_map_ptr passive_table_;
  mutable std::int32_t pass_limit_cache_ = 0;
};

}  // namespace ostrel::battle::unit
