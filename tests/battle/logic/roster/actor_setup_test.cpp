/*
 * Checks the descriptions from which actors are built for units and floor objects, and the facade
 * calls that bring a floor object on screen. The first two tests run tables of rows through
 * unit_actor_init and lower_actor_init and compare the fields. The last two place an object, push
 * its presentation on the facade double, run it, and then read the journal of calls. The journal
 * also records earlier calls, so it is cleared just before the presentation under test.
 */
#include "battle/logic/roster/actor_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/logic/roster/spawn.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"
#include "data/btConfig.h"
#include "interface/facade_types.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/data/items_fixture.h"
#include "tests/support/facade_double.h"
#include "tests/support/rules_double.h"

namespace {

using ostrel::stratum::point_t;

// A unit row with its area size and flag bytes 70 and 71.
ostrel::info::unitinf_t row_of(std::int32_t id, std::int32_t kind, std::int32_t size = 1, std::uint8_t byte70 = 0,
                               std::uint8_t byte71 = 0, std::int32_t alias = 0x21FFFFFF) {
  ostrel::info::unitinf_t row = battle_test::unit_row(id, kind);
  // The area size is written as four raw bytes at offset 16. Like bytes 70 and 71 below, it
  // depends on the row's exact layout, so a change to that structure must be followed here.
  std::memcpy(reinterpret_cast<unsigned char*>(&row) + 16, &size, 4);
  // With the default alias the expected actor id is the row's own id; the aliased row below
  // expects 0x01000777 in place of its 0x01000015.
  row.alias_id = alias;
  reinterpret_cast<unsigned char*>(&row)[70] = byte70;
  reinterpret_cast<unsigned char*>(&row)[71] = byte71;
  return row;
}

using ActorSetup = battle_test::FacadeFloorTest;

TEST_F(ActorSetup, UnitsDescribeTheirActorBySide) {
  // These two values come back as expected scales: 1.5 for the friend of type 0x0006 and 2.5 for
  // the hostile form of type 0x0500. The other cases expect 1.0.
  items_test::put_config({{107, 1.5}, {108, 2.5}});
  build_room(6, 5);
  const auto plain = row_of(0x01000010, 1);
  const auto special = row_of(0x01000011, 1, 1, 0x02 | 0x08);
  const auto boss2 = row_of(0x01000012, 1, 2);
  const auto boss0 = row_of(0x01000013, 1, 0);
  const auto boss5 = row_of(0x01000014, 1, 5);
  const auto aliased = row_of(0x01000015, 1, 1, 0, 0, 0x01000777);
  // The actor kind depends on more than the type. Type 0x0100 gives 7 for a plain row and 6 for
  // one with the special bits, and type 0x0200 gives 9, 10 or 11 for area sizes 0, 2 and 5.
  struct {
    const char* what;
    const ostrel::info::unitinf_t* row;
    std::uint32_t type;
    std::int32_t kind, actor_id, mode;
    float scale;
    std::uint8_t third, fourth;
  } cases[] = {
      {"the player", &plain, 0x0001, 13, 0x01000010, 0, 1.0f, 0, 0},
      {"a valet", &plain, 0x0002, 12, 0x01000010, 0, 1.0f, 0, 0},
      {"a friend of another form", &plain, 0x0006, 12, 0x01000010, 0, 1.5f, 0, 0},
      {"neutral", &plain, 0x0000, 0, 0x01000010, 0, 1.0f, 0, 0},
      {"an enemy", &aliased, 0x0100, 7, 0x01000777, 0, 1.0f, 0, 1},
      {"a special enemy", &special, 0x0100, 6, 0x01000011, 0, 1.0f, 1, 1},
      {"a boss of size 2", &boss2, 0x0200, 10, 0x01000012, 0, 1.0f, 0, 1},
      {"a boss of size 0", &boss0, 0x0200, 9, 0x01000013, 0, 1.0f, 0, 1},
      {"a boss of size 5", &boss5, 0x0200, 11, 0x01000014, 0, 1.0f, 0, 1},
      {"the hostile form", &plain, 0x0500, 8, 0x01000010, 5, 2.5f, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto u = make_unit(c.row, {3, 4}, c.type, world.get());
    // Turned after it is made, so the 6 expected below must come from the unit's present
    // direction.
    u->dir = 6;
    const auto init = ostrel::battle::unit_actor_init(*world, *u);
    EXPECT_EQ(init->serial, u->serial);
    EXPECT_EQ(init->actor_kind, c.kind);
    EXPECT_EQ(init->actor_id, c.actor_id);
    // The table has no size column; the row's address tells which size to expect, and rows other
    // than the three bosses have size 1.
    EXPECT_EQ(init->area_size, c.row == &boss2 ? 2 : c.row == &boss0 ? 0 : c.row == &boss5 ? 5 : 1);
    EXPECT_EQ(init->mode, c.mode);
    EXPECT_EQ(init->mode_value, 1.0f);
    EXPECT_EQ(init->scale, c.scale);
    EXPECT_EQ(init->first_flag, 0);
    EXPECT_EQ(init->second_flag, 1);
    EXPECT_EQ(init->third_flag, c.third);
    EXPECT_EQ(init->fourth_flag, c.fourth);
    EXPECT_EQ(init->x, 3);
    EXPECT_EQ(init->y, 4);
    EXPECT_EQ(init->direction, 6);
  }
}

TEST_F(ActorSetup, FloorObjectsDescribeTheirActorByKind) {
  build_room(6, 5);
  // Kind 12 stands here twice because bit 0 of byte 70 decides it: 5 with the bit, 0 without. Kind
  // 7 has the same bit and still gives 2, as kind 11 does without it.
  struct {
    std::int32_t kind;
    std::uint8_t byte70, byte71;
    std::int32_t actor_kind;
  } cases[] = {
      {7, 0x01, 0, 2}, {11, 0, 0, 2}, {12, 0x01, 0, 5}, {3, 0, 1, 1}, {4, 0, 0, 4}, {5, 0, 0, 3}, {12, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // Each row claims an area size of 3, yet the description must say 1: a floor object's actor
    // does not take its size from the row.
    const auto row = row_of(0x03000001, c.kind, 3, c.byte70, c.byte71);
    ostrel::battle::unit::object_args_t args;
    args.serial = 0x20000042;
    args.data = &row;
    ostrel::battle::unit::lower_t object(args, {4, 2});
    const auto init = ostrel::battle::lower_actor_init(*world, object);
    EXPECT_EQ(init->actor_kind, c.actor_kind);
    EXPECT_EQ(init->area_size, 1);
    EXPECT_EQ(init->first_flag, c.byte71 & 1);
    EXPECT_EQ(init->second_flag, 0);
    EXPECT_EQ(init->direction, 4);
    EXPECT_EQ(init->fourth_flag, 1);
    EXPECT_EQ(init->x, 4);
    EXPECT_EQ(init->y, 2);
  }
}

TEST_F(ActorSetup, ATrapShowsItsVisibilityUnlessTheDifficultyHidesIt) {
  build_room(6, 5);
  const auto exposable = row_of(0x03000001, 3, 1, 0, 1);
  ostrel::info::difficultyinf_t difficulty{};
  for (const bool hidden_by_difficulty : {false, true}) {
    SCOPED_TRACE(hidden_by_difficulty);
    // The same exposable row is used in both passes, so this flag alone decides whether the ignite
    // callback is made.
    difficulty.flags = hidden_by_difficulty ? 0x01 : 0x00;
    world->difficulty = &difficulty;
    const auto trap = ostrel::battle::put_lower(*world, &exposable, {3, 3}, 0, 0, nullptr);
    ASSERT_NE(trap, nullptr);
    facade->journal.clear();
    facade->push_after(nullptr, ostrel::battle::present_floor_object(*world, *trap, 0));
    facade->run();
    if (hidden_by_difficulty) {
      EXPECT_EQ(ops(), (std::vector<std::string>{"add_actor", "add_lower_actor"}));
    } else {
      EXPECT_EQ(ops(), (std::vector<std::string>{"add_actor", "make_ignite_callback", "add_lower_actor"}));
      // Entry 1 is the ignite callback, between the two actor calls; the text searched for is its
      // last two arguments.
      EXPECT_NE(facade->journal[1].find(",false,true)"), std::string::npos) << facade->journal[1];
    }
  }
}

TEST_F(ActorSetup, OnlyObjectsAppearingDuringTheRunRefreshTheSight) {
  build_room(6, 5);
  const auto player_row = row_of(0x01000001, 1);
  const auto args =
      ostrel::battle::unit::unit_args_new(world.get(), world->stratum_cell, &player_row, {3, 3}, 4, 1, world->floor_seed);
  // The player is entered both under its serial and as the active player, so that there is
  // somebody whose sight can change.
  auto player = world->make_player_unit(args);
  world->units[static_cast<std::int32_t>(player->serial)] = player;
  world->active_player_cache = player;
  const auto plain = row_of(0x0A000001, 12);
  const auto object = ostrel::battle::put_lower(*world, &plain, {4, 4}, 0, 0, nullptr);
  ostrel::battle::present_handle_t h;
  // The object is placed but not yet presented, so a sight change adds nothing and the handle
  // stays null. The marker calls expected below therefore come from the presentation itself.
  ostrel::battle::present_sight_change(*world, h, 0);
  EXPECT_EQ(h, nullptr);
  facade->journal.clear();
  // The trap test passes 0 here and its journal ends at add_lower_actor. With present_during_run,
  // the blind callback and the marker must follow.
  facade->push_after(nullptr, ostrel::battle::present_floor_object(*world, *object, ostrel::battle::present_during_run));
  facade->run();
  EXPECT_EQ(ops(), (std::vector<std::string>{"add_actor", "add_lower_actor", "make_marker_blind_callback", "marker"}));
  EXPECT_EQ(player->get_pc().mark_set, (std::set<std::int32_t>{static_cast<std::int32_t>(object->serial)}))
      << "the new object in the player's room is marked";
}

}  // namespace
