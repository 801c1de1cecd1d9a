/*
 * Checks the battle questions that scripts ask through BattleDataSeam, first with no world and
 * then with one launched through the process wrapper. InstallBattleDataSeam fills the seam, and
 * its answers then follow the wrapper's body, the world's units and the status record. All of
 * these outlive a test, so the fixture clears the game data on both sides and afterwards empties
 * the seam and removes the body.
 */
#include "script/api/BattleDataSeam.h"

#include <gtest/gtest.h>

#include "battle/btSystem.h"
#include "battle/data_reset.h"
#include "battle/save/battle_save.h"
#include "battle/unit/player_unit.h"
#include "core/process_wrapper.h"
#include "data/game_document.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/status_record.h"

namespace {

class BattleDataSeamFill : public ::testing::Test {
 protected:
  void SetUp() override {
    ostrel::battle::install_data_hooks();
    ostrel::battle::install_reset_hooks();
    ostrel::data::clear_game_data();
  }
  void TearDown() override {
    script_api::BattleDataSeam() = {};
    auto& wrapper = ostrel::process::stepping::wrapper();
    // The body is null if the launch was not reached or failed.
    if (wrapper.body) {
      wrapper.stop();
      delete wrapper.body;
    }
    ostrel::data::clear_game_data();
  }
};

TEST_F(BattleDataSeamFill, TheWorldAnswersWhetherItRunsAndWhetherABossStands) {
  script_api::InstallBattleDataSeam();
  EXPECT_FALSE(script_api::BattleRunning());
  EXPECT_FALSE(script_api::BattleBodyExists());
  EXPECT_FALSE(script_api::BattleDataSeam().boss_alive());

  auto& wrapper = ostrel::process::stepping::wrapper();
  ASSERT_EQ(wrapper.launch(ostrel::battle::system_factory(false, false)), 1);
  EXPECT_TRUE(script_api::BattleRunning());
  EXPECT_TRUE(script_api::BattleBodyExists());
  ostrel::battle::system_t* world = ostrel::battle::running_system();
  EXPECT_FALSE(script_api::BattleDataSeam().boss_alive());

  ostrel::info::unitinf_t row{};
  row.id = 0x21000500;
  static const std::uint32_t table[4] = {1, 2, 3, 4};
  auto boss = std::make_shared<ostrel::battle::unit::player_unit_t>(
      ostrel::battle::unit::unit_args_new(world, world->stratum_cell, &row, {2, 2}, 4, 0x0200, table));
  world->units[static_cast<std::int32_t>(boss->serial)] = boss;
  EXPECT_TRUE(script_api::BattleDataSeam().boss_alive());
  // Half a hit point already counts as fallen, although the unit is still in world->units: being
  // present is not enough.
  ostrel::data::status_section().get_for_update().hit_points = 0.5;
  EXPECT_FALSE(script_api::BattleDataSeam().boss_alive());
}

}  // namespace
