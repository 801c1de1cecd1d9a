// Battle world tests: temp roots with small master tables, fresh game data,
// and a concrete acting unit whose abstract operations answer from fields.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/clock.h"
#include "battle/btSystem.h"
#include "battle/world/data_reset.h"
#include "battle/logic/unit_values.h"
#include "battle/save/battle_save.h"
#include "battle/stratum/implement.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/valet_unit.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_tables.h"
#include "battle/stratum/room_tables.h"
#include "data/btConfig.h"
#include "data/deviltry.h"
#include "tests/battle/stratum/ascii_floor.h"
#include "tests/support/facade_double.h"
#include "tests/support/fld_tables.h"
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
  // Clearing the game data reads btConfig (the belongings capacity), so the
  // table is forgotten after it, never before.
  void SetUp() override {
    // The program clock counts from its first reading, so a test run after
    // others would otherwise see the seconds they took (restored AI engines
    // are advanced by it): every test starts it again from 0.
    SetClockSource(nullptr);
    // The game data's questions to the battle, as start-up fills them.
    ostrel::battle::install_data_hooks();
    ostrel::battle::install_reset_service();
    ostrel::info::unload_master_tables();
    ostrel::data::clear_game_data();
    ostrel::battle::data_version = 0;
    ostrel::battle::unit::alive_changes = 0;
    ostrel::data::config_t::instance().reset();
    ostrel::battle::unit::watch_list().clear();
    ostrel::battle::unit::player_status::dp_table().reset();
    ostrel::battle::logic::changed_units().clear();
  }
  void TearDown() override {
    SetClockSource(nullptr);
    ostrel::data::clear_game_data();
    ostrel::info::unload_master_tables();
    ostrel::data::config_t::instance().reset();
    ostrel::battle::unit::watch_list().clear();
    ostrel::battle::unit::player_status::dp_table().reset();
    ostrel::battle::logic::changed_units().clear();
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
  // A battle world whose floor is drawn as a picture (see ascii_floor.h).
  void build_picture(const std::string& picture) {
    world = ostrel::battle::make_system(false, false);
    ASSERT_TRUE(ostrel::stratum::build(world->stratum, nullptr, nullptr, nullptr, [picture](ROGUE::CRogueMap& m) {
      stratum_test::fill_ascii_floor(m, picture);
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

// A floor test whose battle worlds present through a recording facade, with
// the battle hooks and the battle constants restored afterwards.
class FacadeFloorTest : public FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) {
      facade = std::make_shared<ostrel::test::facade_double_t>();
      return facade;
    });
    ostrel::data::config_t::instance().reset();
  }
  void TearDown() override {
    FloorTest::TearDown();
    facade.reset();
    ostrel::data::config_t::instance().reset();
  }
  // The operation names of the facade's journal, in order.
  std::vector<std::string> ops() const {
    std::vector<std::string> out;
    for (const std::string& line : facade->journal) out.push_back(line.substr(0, line.find('(')));
    return out;
  }

  std::shared_ptr<ostrel::test::facade_double_t> facade;

 private:
};

// The tiny dungeon: floor rows of one dungeon and the room table they use.
inline constexpr std::int32_t tiny_dungeon_id = 0x25000001;

// A btFloor row: serial, level, dungeon id, floor word (number, type, flags),
// the room key (or, with sized floors, width and height at 16 and 18) and
// the stage name.
inline test_support::fld_record_t floor_row(std::int32_t serial, std::uint32_t number, std::uint32_t type,
                                            std::uint32_t flags = 0, std::int32_t room_key = 1,
                                            const char* stage = "cave") {
  test_support::fld_record_t r(168);
  r.i32(0, serial).i32(4, 10 + serial % 1000).i32(8, tiny_dungeon_id).u32(12, number | type << 16 | flags << 24);
  r.i32(16, room_key);
  for (std::size_t i = 0; stage[i] != '\0' && i < 40; ++i) r.u8(20 + i, static_cast<std::uint8_t>(stage[i]));
  return r;
}

// A btRoom record of the default room profile for the floor number, with
// the given single-room size.
inline test_support::fld_record_t room_record(std::uint32_t floor_number, std::int32_t single_w = 21,
                                              std::int32_t single_h = 15) {
  ostrel::stratum::room_params_t p{};
  p.single_room_width = single_w;
  p.single_room_height = single_h;
  const std::int32_t values[16] = {p.columns,          p.rows,           p.room_min_width,   p.room_min_height,
                                   p.room_max_width,   p.room_max_height, p.rooms_min,        p.rooms_max,
                                   p.column_min_width, p.row_min_height,  p.column_max_width, p.row_max_height,
                                   p.room_min_tile_width, p.room_min_tile_height, p.single_room_width,
                                   p.single_room_height};
  test_support::fld_record_t r(68);
  r.u32(0, floor_number);
  for (std::size_t i = 0; i < 16; ++i) r.i32(4 + 4 * i, values[i]);
  return r;
}

// Enters a floor row into the floor game variables as the scripts leave
// them (6 the floor word, 7 the serial, 18 the level) with a fixed run seed
// (8 to 11), so that a new battle world gets the same floor seed each time.
inline void set_floor_vars(std::uint32_t floor_word, std::int32_t serial, std::int32_t level = 1,
                           std::int32_t seed = 0x1234567) {
  for (unsigned i = 0; i < 4; ++i) ostrel::data::set_ivalue(8 + i, seed + static_cast<std::int32_t>(i));
  ostrel::data::set_ivalue(6, static_cast<std::int32_t>(floor_word));
  ostrel::data::set_ivalue(7, serial);
  ostrel::data::set_ivalue(18, level);
}

}  // namespace battle_test
