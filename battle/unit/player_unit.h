// The unit the player controls. It keeps almost nothing of its own: its
// level and experience live in the saved player record, its hit points,
// magic, TP and DP and its conditions in the saved status record, so that
// they survive floors, battles and saves.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "battle/unit/unit.h"
#include "battle/unit/unit_chain.h"
#include "data/data_fwd.h"

namespace ostrel::battle::unit {

class player_unit_t : public unit_t, public has_unit_chain_t {
 public:
  static constexpr std::int32_t no_override = 0x22FFFFFF;

  explicit player_unit_t(const unit_args_t& args);
  ~player_unit_t() override;

  logic::log_t& get_log() override;
  // Hands the scope holder of the player's memory to the player's actor
  // first, then what the object itself holds.
  void flush_to_actor() override;
  // The player heads the party chain: nothing before it, the first acting
  // unit after it.
  void chain_previous(std::shared_ptr<unit_t>& out, bool alive_only) override;
  void chain_next(std::shared_ptr<unit_t>& out, bool alive_only) override;
  void chain_run(chain_run_t& out) override;
  // The player's memory, made on first use. Never null.
  logic::pc_t& get_pc();
  // The memory's slow phase, first cleared when the player no longer has
  // passive 27.
  bool slow_phase_now();

  std::int32_t level() const override;
  std::int32_t record_level() const override;
  std::int32_t highest_level() const override;
  std::int32_t level_cap() const override;
  info::level_result_t set_level(std::int32_t level) override;
  info::level_result_t add_exp(std::int32_t amount) override;
  void settle_exp(bool reset) override;
  std::int32_t effective_sub_id() const override;
  double hp() const override;
  bool set_hp_capped(double value, bool heal, double cap) override;
  bool set_hp(double value, bool heal) override;
  void attack_profile(attack_profile_t& out, std::int32_t& second) const override;
  bool has_attack_override() const override;
  std::pair<std::int32_t, bool> pass_limit() const override;
  // Also moves the world on by one player turn: its turn counters, the turn
  // variable, the slow phase, the traps that count down and the timed state
  // flags.
  std::unique_ptr<advance_conditions_result_t> advance_conditions() override;
  void passive_bonus(data::param_block_t& out, const data::param_block_t& base) const override;
  void equipment_bonus(data::param_block_t& out, const data::param_block_t& base) const override;
  void apply_equipment(data::param_block_t& inout, const data::param_block_t& base) const override;
  bool change_data(const info::unitinf_t* row, bool flag, std::int32_t extra) override;
  data::passive_map_ptr passives() const override;
  data::condition_list_t& conditions_for_update() override;
  void passive_32_ids(std::vector<std::int32_t>& out) const override;
  const data::condition_list_t* conditions() const override;
  void free_caches() override;

  // The OR of param1 of the passive-16 rows, cached in the status record.
  std::int32_t passive_16_mask() const;
  // Drops the equipment cache and the passive caches (a level passed the
  // highest one, a form change).
  void drop_level_caches();

  std::set<std::int32_t> marks;
  std::uint8_t reserved = 0;
  std::vector<std::int32_t> list;

 private:
  struct equipment_cache_t {
    std::uint32_t stamp = 0;
    data::param_block_t base{};
    data::param_block_t bonus{};
  };
  const data::param_block_t& cached_bonus(const data::param_block_t& base) const;

  mutable std::unique_ptr<equipment_cache_t> equipment_;
};

// The saved status record of the player, as the battle rules use it.
namespace player_status {
bool set_hp(player_unit_t& player, double value);
void set_mp(std::int32_t value);
void set_tp(std::int32_t value);
void set_dp(float value);
std::int32_t mp();
std::int32_t tp();
float dp();
std::int32_t mp_within(std::int32_t limit);
std::int32_t tp_within(std::int32_t limit);
float dp_within(float limit);
std::int32_t mp_max();
std::int32_t tp_max();
std::int32_t mp_limit();
std::int32_t tp_limit();
info::level_result_t set_level(player_unit_t& player, std::int32_t level);
// The highest values the player's status may take: the player unit's
// maximum HP, the MP and TP maxima and the DP maximum (the largest skill
// group of the DP table; 0 before the table is built).
struct maxima_t {
  double hp = 0.0;
  std::int32_t mp = 0;
  std::int32_t tp = 0;
  float dp = 0.0f;
};
maxima_t maxima(const player_unit_t& player);
// The program-wide DP table and its rebuild. The table points into the
// master tables, so whoever unloads them resets it first.
info::deviltry_table_holder& dp_table();
void reset_dp_table();
}  // namespace player_status

}  // namespace ostrel::battle::unit
