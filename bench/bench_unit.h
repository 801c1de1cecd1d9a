// A unit of level 1 with 10 HP, no equipment and empty passive and
// condition tables: the stand-in the battle benchmarks fill their floors with.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "battle/unit/unit.h"
#include "data/conditions.h"
#include "data/passives.h"

namespace bench {

// Level and HP are constants and the setters drop their arguments, so a unit struck thousands of
// times reports the same level and HP as before the first strike.
class bench_unit_t : public ostrel::battle::unit::unit_t {
 public:
  using unit_t::unit_t;
  std::int32_t level() const override { return 1; }
  std::int32_t record_level() const override { return 1; }
  std::int32_t highest_level() const override { return 1; }
  std::int32_t level_cap() const override { return 99; }
  ostrel::info::level_result_t set_level(std::int32_t) override { return {}; }
  ostrel::info::level_result_t add_exp(std::int32_t) override { return {}; }
  void settle_exp(bool) override {}
  double hp() const override { return 10.0; }
  bool set_hp_capped(double, bool, double) override { return false; }
  bool set_hp(double, bool) override { return false; }
  std::pair<std::int32_t, bool> pass_limit() const override { return {0, false}; }
  // Overwrites out with four zeros instead of adding to it, so nothing the caller left there
  // remains.
  void equipment_bonus(ostrel::data::param_block_t& out, const ostrel::data::param_block_t&) const override {
    out = {0, 0, 0, 0};
  }
  void apply_equipment(ostrel::data::param_block_t&, const ostrel::data::param_block_t&) const override {}
  ostrel::data::passive_map_ptr passives() const override { return passive_table; }
  // Hands out the same list that conditions() points to, so a change made through this reference
  // shows in the next read.
  ostrel::data::condition_list_t& conditions_for_update() override { return condition_table; }
  const ostrel::data::condition_list_t* conditions() const override { return &condition_table; }

  // The inherited constructors run this initialiser too, so each unit starts with an empty table
  // of its own and passives() has one to return.
  ostrel::data::passive_map_ptr passive_table = std::make_shared<ostrel::data::passive_map_t>();
  ostrel::data::condition_list_t condition_table;
};

}  // namespace bench
