/*
 * Exercises player_unit_t and the player_status functions, whose results depend on global sections
 * and fld tables as well as on the unit. A test fills the section or table it needs, calls the
 * unit or the status function, then checks the returned value or reads the section back. Two later
 * tests check that a player keeps its memory in pc while a plain unit keeps it in log, and that
 * the maxima follow the tables.
 */
#include "battle/unit/player_unit.h"

#include <gtest/gtest.h>

#include "battle/unit/unit_memory.h"
#include "data/btConfig.h"
#include "data/game_sections.h"
#include "data/status_record.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/fld_tables.h"

namespace {

using battle_test::BattleTest;
using namespace ostrel::battle::unit;
using test_support::fld_record_t;

void set_record(std::int32_t level, std::int32_t best, std::int32_t experience) {
  auto& record = ostrel::data::pc_section();
  record.level = level;
  record.best_level = best;
  record.experience = experience;
}

class PlayerUnit : public BattleTest {
 protected:
  std::shared_ptr<player_unit_t> make_player(ostrel::battle::system_t* world = nullptr) {
    // Static storage keeps the table valid after the return, whether or not the unit holds on to
    // the pointer.
    static const std::uint32_t table[4] = {1, 2, 3, 4};
    return std::make_shared<player_unit_t>(unit_args_new(world, counter, &row, {2, 2}, 4, 0x01, table));
  }
  ostrel::info::unitinf_t row = battle_test::unit_row(0x00000001);
};

TEST_F(PlayerUnit, HitPointsNeverFallBelowOneOnTheGentleDifficulty) {
  auto plain = make_player();
  // This player has no world, so no difficulty applies and the fraction 0.3 is kept. The second
  // player gets a world made after the difficulty record is in place.
  player_status::set_hp(*plain, 0.3);
  EXPECT_DOUBLE_EQ(plain->hp(), 0.3);
  ASSERT_TRUE(test_support::put_fld_table("btDifficulty", 180, {fld_record_t(180).i32(0, 1).u8(176, 0x04)}));
  auto world = ostrel::battle::make_system(false, false);
  auto gentle = make_player(world.get());
  EXPECT_FALSE(gentle->set_hp(0.3, false));
  EXPECT_DOUBLE_EQ(gentle->hp(), 1.0);
  EXPECT_EQ(ostrel::data::status_section().bytes_valid, 0u);
}

TEST_F(PlayerUnit, ExperienceNeverGoesBelowZeroAndZeroChangesNothing) {
  // Records are indexed by level: level 1 needs 0, level 2 needs 10 and level 3 needs 30. Starting
  // from 5, a gain of 30 gives 35 and skips straight to level 3.
  ASSERT_TRUE(test_support::put_fld_table("btLevel", 12,
                                          {fld_record_t(12).i32(8, 0), fld_record_t(12).i32(8, 0),
                                           fld_record_t(12).i32(8, 10), fld_record_t(12).i32(8, 30)}));
  auto p = make_player();
  set_record(1, 1, 5);
  const auto none = p->add_exp(0);
  EXPECT_EQ(none.kind, 0);
  EXPECT_EQ(ostrel::data::pc_section().experience, 5);
  const auto up = p->add_exp(30);
  EXPECT_EQ(up.kind, 2);
  EXPECT_EQ(p->level(), 3);
  EXPECT_EQ(p->highest_level(), 3);
  p->add_exp(-1000);
  EXPECT_EQ(ostrel::data::pc_section().experience, 0);
  EXPECT_EQ(p->level(), 1);
  // 99 is far above what level 2 allows. Settling holds it at 29, one below the 30 of level 3;
  // settling with true drops it to the 10 where level 2 begins.
  set_record(2, 2, 99);
  p->settle_exp(false);
  EXPECT_EQ(ostrel::data::pc_section().experience, 29) << "held below the next level's threshold";
  p->settle_exp(true);
  EXPECT_EQ(ostrel::data::pc_section().experience, 10) << "reset, then raised to the level's own threshold";
}

TEST_F(PlayerUnit, MagicAndTpLimits) {
  player_status::set_mp(-5);
  EXPECT_EQ(player_status::mp_limit(), 0);
  // Constant 14 caps the magic points, so a request for 50 ends at 30.
  ostrel::data::set_ivalue(14, 30);
  player_status::set_mp(50);
  EXPECT_EQ(player_status::mp_limit(), 30);
  EXPECT_EQ(player_status::tp_max(), 1) << "both constants absent";
  ostrel::data::dungeon_section().get().value_i = -9;
  EXPECT_EQ(player_status::tp_max(), 0);
  player_status::set_dp(-2.0f);
  EXPECT_FLOAT_EQ(player_status::dp_within(5.0f), 0.0f);
}

TEST_F(PlayerUnit, OverridesAndFormChanges) {
  auto p = make_player();
  // Slot 2 of the cached values holds the attack override, and no_override marks it as empty. With
  // a real code there, the main profile takes that code and own_attack is 0.
  ostrel::data::status_section().get().cached[2] = player_unit_t::no_override;
  EXPECT_FALSE(p->has_attack_override());
  ostrel::data::status_section().get().cached[2] = 0x22000042;
  EXPECT_TRUE(p->has_attack_override());
  const auto profile = p->attack_profile_main();
  EXPECT_EQ(profile.code, 0x22000042);
  EXPECT_EQ(profile.own_attack, 0);
  // Changing to the row the unit already has is refused unless the second argument is true.
  EXPECT_FALSE(p->change_data(&row, false, 0));
  EXPECT_TRUE(p->change_data(&row, true, 0));
  EXPECT_EQ(p->type & 0x04u, 0x04u);
  auto other = battle_test::unit_row(2);
  EXPECT_TRUE(p->change_data(&other, true, 0));
  EXPECT_EQ(p->pass_limit(), std::make_pair(2, false));
}

}  // namespace

namespace {

TEST_F(PlayerUnit, ThePlayersMemoryIsItsLogAndAPlainUnitGetsAPlainOne) {
  auto p = make_player();
  ostrel::battle::logic::pc_t& memory = p->get_pc();
  // The log view and the pc view must be one object, since a second memory would split the
  // player's state; that is why log stays empty.
  EXPECT_EQ(&p->get_log(), static_cast<ostrel::battle::logic::log_t*>(&memory));
  EXPECT_EQ(p->pc.get(), &memory);
  EXPECT_FALSE(p->log);
  auto plain_row = battle_test::unit_row(0x21000020);
  auto plain = make_unit(&plain_row, {0, 0});
  ostrel::battle::logic::log_t& log = plain->get_log();
  EXPECT_EQ(plain->log.get(), &log);
  EXPECT_EQ(&plain->get_log(), &log);
}

TEST_F(PlayerUnit, MaximaTakeTheDpMaximumFromTheDpTable) {
  auto p = make_player();
  ostrel::data::set_ivalue(14, 40);
  const auto before = player_status::maxima(*p);
  EXPECT_DOUBLE_EQ(before.hp, p->max_hp());
  EXPECT_EQ(before.mp, 40);
  EXPECT_EQ(before.tp, player_status::tp_max());
  EXPECT_EQ(before.dp, 0.0f) << "no table yet";
  ASSERT_TRUE(test_support::put_fld_table(
      "btSkill", 88, {fld_record_t(88).i32(0, 0x10000001).i16(6, 1), fld_record_t(88).i32(0, 0x10000003).i16(6, 3)}));
  ASSERT_TRUE(test_support::put_fld_table(
      "btDeviltry", 28,
      {fld_record_t(28).i32(0, 0x10000001).u16(10, 2).i32(12, 1), fld_record_t(28).i32(0, 0x10000003).u16(6, 5).i32(12, 1)}));
  // The maxima were already computed once without the tables, so the reset is needed for the new
  // rows to count. The groups are 1 and 3, hence 3.
  player_status::reset_dp_table();
  EXPECT_EQ(player_status::maxima(*p).dp, 3.0f) << "the largest skill group";
}

}  // namespace
