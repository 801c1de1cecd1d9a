// A hostile unit of a floor. Unlike the player and the valets, an enemy keeps
// all its changing state (levels, hit points, conditions, carried items, form,
// a stock counter) in a race data block inside the unit; the battle save holds
// the block as one encoded byte block, decoded again on first use.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "battle/unit/npc_unit.h"
#include "data/conditions.h"
#include "data/item.h"
#include "data/master_tables.h"
#include "data/unit_params.h"

namespace ostrel::battle::unit {

// An enemy's changing state.
struct race_data_t {
  info::level_record_t levels{1, 1, 0};
  // The level the enemy was made with, moved by every level change.
  std::int32_t recorded_level = 1;
  double hp = 0.0;
  data::condition_list_t conditions;
  // The most recently carried item first.
  std::deque<data::item_t> carried;
  std::int32_t stock = 0;
  bool has_stock = false;
  // The reward value the enemy holds for whoever fells it, and whether it
  // was granted to it (only a granted amount is paid out at its fall).
  std::int32_t reward = 0;
  bool reward_granted = false;
  // The current data row id when it differs from the race row, else 0.
  std::int32_t form = 0;
  bool decoded = false;
  std::vector<std::uint8_t> encoded;
  // Whether `encoded` matches the block; every change clears it.
  bool encoded_valid = false;
};

// The encoded block: a document of eleven elements (older saves end after
// the ninth).
std::vector<std::uint8_t> encode_race_data(const race_data_t& block);
// Reads an encoded block into `block` (which holds the defaults); missing
// elements keep their defaults. A block that does not parse, or holds a level
// outside 1 to the enemy level cap, a non-finite or negative HP, or an item
// record that is no record, is refused: false, one log line, and `block`
// unchanged.
bool decode_race_data(std::span<const std::uint8_t> bytes, race_data_t& block);

// The part of a battle action's effect record that the stock rules read.
struct stock_effect_t {
  std::int32_t type = 0;
  data::step_value_t step;
};

struct enemy_args_t : unit_args_t {
  // Clear for an enemy rebuilt from the battle save.
  bool is_new = true;
  // The requested level of a new enemy.
  std::int32_t level = 1;
  // The saved block of a restored enemy.
  std::vector<std::uint8_t> npc;
};

class enemy_unit_t : public npc_unit_t {
 public:
  static constexpr std::int32_t enemy_level_cap = 0x7FFF;
  static constexpr std::int32_t stock_effect_type = 62;

  explicit enemy_unit_t(const enemy_args_t& args);
  ~enemy_unit_t() override;

  // The block, decoded from the saved bytes on first use.
  race_data_t& race_data() const;

  void write(odlWriter& map) const override;
  void stir_seeds() override;

  // Each of the AI's thinks for this enemy asks here first: an answer stands
  // for the think's result (0 nothing, -1 moved or passed, above 0 acted),
  // its orders added to the list, and the AI does not run. An enemy of the
  // data has none; a test scripts an enemy's turn by overriding it.
  virtual std::optional<std::int32_t> scripted_think(std::vector<std::shared_ptr<act::order_t>>& orders) {
    (void)orders;
    return std::nullopt;
  }

  std::int32_t level() const override;
  std::int32_t record_level() const override;
  std::int32_t highest_level() const override;
  std::int32_t level_cap() const override;
  info::level_result_t set_level(std::int32_t level) override;
  info::level_result_t add_exp(std::int32_t amount) override;
  void settle_exp(bool reset) override;
  double hp() const override;
  double max_hp() const override;
  double nominal_max_hp() const override;
  bool set_hp_capped(double value, bool heal, double cap) override;
  bool set_hp(double value, bool heal) override;
  bool in_danger() const override;
  std::pair<std::int32_t, bool> pass_limit() const override;
  void equipment_bonus(data::param_block_t& out, const data::param_block_t& base) const override;
  void apply_equipment(data::param_block_t& inout, const data::param_block_t& base) const override;
  bool change_data(const info::unitinf_t* row, bool flag, std::int32_t extra) override;
  bool is_meddling() const override;
  bool special_condition() const override;
  bool special_2() const override;
  bool special_unless_race() const override;
  data::passive_map_ptr passives() const override;
  const data::passive_map_t* kept_passives() const override {
    return written_passives_ ? written_passives_.get() : passive_table_.get();
  }
  const data::condition_list_t* conditions() const override;
  data::condition_list_t& conditions_for_update() override;
  void free_caches() override;

  // ---- carried items ----
  using item_predicate_t = std::function<bool(const data::item_t&)>;
  void carry(const data::item_t& item);
  bool any_carried(const item_predicate_t& predicate) const;
  data::item_t take_carried_if(const item_predicate_t& predicate);
  std::deque<data::item_t> take_carried();

  // ---- stock ----
  std::int32_t stock_of(const stock_effect_t* effect) const;
  std::int32_t add_stock(std::int32_t amount);
  std::int32_t use_stock(const stock_effect_t& effect, std::int32_t amount);

 private:
  bool set_hp_with(double value, bool heal, double cap);
  std::int32_t default_stock(const stock_effect_t& effect) const;
  void give_starting_item();
  // The slow halves of race_data() and passives(), kept apart so that the
  // look-ups of a decoded block and a built table stay short.
  void decode_race_data_now() const;
  data::passive_map_ptr build_passive_table() const;

  mutable race_data_t race_data_;
  mutable data::passive_map_ptr passive_table_;
  mutable std::int32_t pass_limit_cache_ = 0;
};

}  // namespace ostrel::battle::unit
