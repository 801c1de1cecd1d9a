// Battle world tests: temp roots with small master tables, fresh game data,
// and a concrete acting unit whose abstract operations answer from fields.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "battle/btSystem.h"
#include "battle/stratum/implement.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/valet_unit.h"
#include "data/game_document.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_tables.h"
#include "tests/support/temp_roots.h"

namespace battle_test {

template <class Base>
class basic_test_unit_t : public Base {
 public:
  using Base::Base;

  std::int32_t level() const override { return level_value; }
  std::int32_t record_level() const override { return level_value; }
  std::int32_t highest_level() const override { return best_level; }
  std::int32_t level_cap() const override { return 99; }
  ostrel::info::level_result_t set_level(std::int32_t) override { return {}; }
  ostrel::info::level_result_t add_exp(std::int32_t) override { return {}; }
  void settle_exp(bool) override {}
  double hp() const override { return hp_value; }
  bool set_hp_capped(double v, bool, double cap) override {
    hp_value = v < cap ? v : cap;
    return v > cap;
  }
  bool set_hp(double v, bool) override {
    hp_value = v;
    return false;
  }
  std::pair<std::int32_t, bool> pass_limit() const override { return {0, false}; }
  void equipment_bonus(ostrel::data::param_block_t& out, const ostrel::data::param_block_t&) const override {
    out = {0, 0, 0, 0};
  }
  void apply_equipment(ostrel::data::param_block_t&, const ostrel::data::param_block_t&) const override {}
  ostrel::data::passive_map_ptr passives() const override { return passive_table; }
  ostrel::data::condition_list_t& conditions_for_update() override {
    ++updates;
    this->free_caches();
    return condition_table;
  }
  const ostrel::data::condition_list_t* conditions() const override { return &condition_table; }

  std::int32_t level_value = 1;
  std::int32_t best_level = 1;
  double hp_value = 10.0;
  ostrel::data::passive_map_ptr passive_table = std::make_shared<ostrel::data::passive_map_t>();
  ostrel::data::condition_list_t condition_table;
  int updates = 0;
};

using test_unit_t = basic_test_unit_t<ostrel::battle::unit::unit_t>;
using test_npc_t = basic_test_unit_t<ostrel::battle::unit::npc_unit_t>;

inline ostrel::info::unitinf_t unit_row(std::int32_t id, std::int32_t kind = 12) {
  ostrel::info::unitinf_t row{};
  row.id = id;
  row.kind = kind;
  const std::int32_t size = 1;
  std::memcpy(row.pad16, &size, 4);
  return row;
}

// An item record as units carry them: single items worn by unit 7 at level 3,
// stacks of 4.
inline ostrel::data::item_t test_item(std::int32_t id, bool single) {
  ostrel::data::item_t item;
  item.id = id;
  item.flags = single ? ostrel::data::item_t::kSingle : 0;
  item.holder = single ? 7 : 0;
  item.level = single ? 3 : 0;
  item.count = single ? 0 : 4;
  return item;
}

class BattleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ostrel::info::unload_master_tables();
    ostrel::data::clear_game_data();
    ostrel::battle::data_version = 0;
    ostrel::battle::unit::alive_changes = 0;
  }
  void TearDown() override {
    ostrel::data::clear_game_data();
    ostrel::info::unload_master_tables();
  }

  std::shared_ptr<test_unit_t> make_unit(const ostrel::info::unitinf_t* row, ostrel::stratum::point_t cell,
                                         std::uint32_t type = 0x0100, ostrel::battle::system_t* world = nullptr) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    const auto args = ostrel::battle::unit::unit_args_new(world, counter, row, cell, 4, type, table);
    return std::make_shared<test_unit_t>(args);
  }

  test_support::temp_roots_t roots_;
  std::int32_t counter = 1;
};

// A battle world whose floor is one room of w x h cells from (2, 2), walls
// around it.
class FloorTest : public BattleTest {
 protected:
  void build_room(std::int32_t w, std::int32_t h) {
    world = ostrel::battle::make_system(false, false);
    ASSERT_TRUE(ostrel::stratum::build(world->stratum, nullptr, nullptr, nullptr, [w, h](ROGUE::CRogueMap& m) {
      ostrel::stratum::single_room_layout(m, w, h);
    }));
  }
  void TearDown() override {
    world.reset();
    ostrel::stratum::set_grid_size(0, 0);
    BattleTest::TearDown();
  }
  // A unit of the row at the cell, in the world's unit list.
  std::shared_ptr<test_unit_t> place(const ostrel::info::unitinf_t* row, ostrel::stratum::point_t cell) {
    auto u = make_unit(row, cell, 0x0100, world.get());
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  }

  // Unit arguments for a unit of the world: serial from the world's counter.
  ostrel::battle::unit::unit_args_t world_unit_args(const ostrel::info::unitinf_t* row, ostrel::stratum::point_t cell,
                                                    std::uint32_t type) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    return ostrel::battle::unit::unit_args_new(world.get(), world->stratum_cell, row, cell, 4, type, table);
  }

  std::shared_ptr<ostrel::battle::system_t> world;
};

}  // namespace battle_test
