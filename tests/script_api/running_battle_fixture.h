// A script host with a battle world running on a one-room floor, its screen
// a recording facade: for script functions that act on the running battle.
#pragma once

#include <memory>

#include "battle/btSystem.h"
#include "battle/unit/player_unit.h"
#include "data/info_records.h"
#include "data/passives.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/range_docs.h"
#include "tests/script_api/data_api_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/fld_tables.h"

namespace script_test {

// The tables of a one-room first floor, and the screen every new battle
// world gets.
inline void PrepareOneRoomFloor(const std::shared_ptr<ostrel::test::facade_double_t>& screen) {
  ASSERT_TRUE(test_support::put_fld_table("btFloor", 168, {battle_test::floor_row(1001, 1, 0)}));
  ASSERT_TRUE(test_support::put_fld_table("btRoom", 68, {battle_test::room_record(1)}));
  battle_test::set_floor_vars(1, 1001);
  ostrel::battle::set_facade_maker([screen](ostrel::battle::system_t&) { return screen; });
}

class RunningBattle : public DataApi {
 protected:
  void SetUp() override {
    DataApi::SetUp();
    ASSERT_NO_FATAL_FAILURE(PrepareOneRoomFloor(screen));
    Expect({{"return _BTL_Initialize() and _BTL_LoadStratum()", "true"}});
    world = ostrel::battle::running_system();
    ASSERT_NE(world, nullptr);
    room = world->stratum.floor->room_rect(0);
  }
  void TearDown() override {
    Eval("_BTL_Release()");
    ostrel::stratum::set_grid_size(0, 0);
    DataApi::TearDown();
  }
  // The player's plain strike is a skill row of its own (passive 94 names it):
  // it reaches the unit on the cell in front, whatever the facing, and its
  // effect row is an attack from the units' own figures.
  void PrepareStrike() {
    constexpr std::int32_t front_cell = 0x22000001;
    battle_test::range_doc_t().pattern(front_cell, 1, 0x100, {{0, -1}, {1, -1}}).put();
    ASSERT_TRUE(test_support::put_fld_table(
        "btSkill", 88,
        {test_support::fld_record_t(88).i32(0, 0x10000070).i32(12, front_cell).i32(28, 30).u8(84, 0x30),
         test_support::fld_record_t(88).i32(0, 0x10800070).i32(28, 2).f32(52, 1.0f).f32(60, 1.0f).i32(68, -1)}));
    ostrel::data::invalidate_passives();
    strike_passive = {};
    strike_passive.owner_id = 1;
    strike_passive.kind = 94;
    strike_passive.args[0] = 0x10000070;
    ostrel::data::passive_multimap()->emplace(94, std::make_pair(ostrel::data::passive_t{1, 0, &strike_passive}, 1u));
  }
  void PlacePlayer(ostrel::stratum::point_t at) {
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    auto player = world->make_player_unit(
        ostrel::battle::unit::unit_args_new(world, world->stratum_cell, &player_row, at, 4, 0x01, table));
    world->units[static_cast<std::int32_t>(player->serial)] = player;
  }

  std::shared_ptr<ostrel::test::facade_double_t> screen = std::make_shared<ostrel::test::facade_double_t>();
  ostrel::info::unitinf_t player_row = battle_test::unit_row(0x00000001);
  ostrel::battle::system_t* world = nullptr;
  ostrel::stratum::rect_t room{};
  // The passive the strike's set-up enters; the passive table points at it.
  ostrel::info::passiveinf_t strike_passive{};
};

}  // namespace script_test
