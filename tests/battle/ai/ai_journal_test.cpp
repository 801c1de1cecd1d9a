// Two hundred turns of a generated floor in which the player waits: the
// enemies come and strike, the companions follow and strike back. The
// journal of every turn (where each unit stands, the damage it took so far
// and the skills used) is a reviewed golden file.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/unit/unit_memory.h"
#include "core/nodes.h"
#include "interface/neutral_facade.h"
#include "tests/battle/support/ai_floor.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/golden.h"

namespace {

// The fixture sets a facade maker before the test builds its world, so the battle runs on a
// neutral facade fed from the fixture's own advancers. The test then plays the waiting turns one
// by one, turns each into one line of text, and compares the joined lines with the golden file
// after some broader checks on damage and movement.
class AiJournal : public battle_test::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    // The maker captures this fixture, so it must not outlive it; TearDown clears it before the
    // base teardown runs.
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) {
      return std::make_shared<ostrel::Interface::neutral_facade_t>(advancers);
    });
  }
  void TearDown() override {
    ostrel::battle::set_facade_maker(nullptr);
    BattleTest::TearDown();
  }
  ostrel::advancer::container_t advancers;
};

std::string cell_text(const ostrel::battle::unit::unit_t& u) {
  char text[32];
  std::snprintf(text, sizeof text, "%d,%d", u.area.x0, u.area.y0);
  return text;
}

// Rounded to whole points: 100 full and 88 left gives "-12", and an unhurt unit gives "-0".
std::string taken(double full, double hp) {
  char text[32];
  std::snprintf(text, sizeof text, "-%.0f", full - hp);
  return text;
}

TEST_F(AiJournal, EnemiesComeAndStrikeAndTheCompanionsFollow) {
  ASSERT_TRUE(ai_floor::put_tables());
  ai_floor::party_t party = ai_floor::make_party(3, 6);
  ASSERT_TRUE(party.world);
  ASSERT_EQ(party.enemies.size(), 6u);
  const double player_full = party.player->hp();
  // Starting HP by index into party.enemies, read before the first turn; the journal and the final
  // check both rely on that order staying the same.
  std::vector<double> enemy_full;
  for (const auto& e : party.enemies) enemy_full.push_back(e->hp());
  std::string journal;
  std::size_t use_count = 0, late_uses = 0, valet_uses = 0;
  for (int turn = 1; turn <= 200; ++turn) {
    // The turn is played before its line is built, so cells and damage show the state after it.
    const auto orders = ai_floor::wait_turn(party);
    std::string line = std::to_string(turn) + " P " + cell_text(*party.player) + " " + taken(player_full, party.player->hp());
    for (std::size_t i = 0; i < party.valets.size(); ++i)
      line += " | V" + std::to_string(i + 1) + " " + cell_text(*party.valets[i]);
    for (std::size_t i = 0; i < party.enemies.size(); ++i)
      line += " | E" + std::to_string(i + 1) + " " + cell_text(*party.enemies[i]) + " " +
              taken(enemy_full[i], party.enemies[i]->hp());
    std::string uses;
    for (const auto& order : orders) {
      const auto* use = dynamic_cast<const ostrel::battle::act::action_t*>(order.get());
      if (!use) continue;
      char id[16];
      std::snprintf(id, sizeof id, " %X", static_cast<unsigned>(use->skill.id));
      uses += id;
    }
    if (!uses.empty()) line += " | uses" + uses;
    // Counts turns with at least one use, not single uses: a turn with three ids adds 1.
    use_count += uses.empty() ? 0 : 1;
    // Only turns 101 to 200 count here, so early strikes alone cannot satisfy the later check.
    late_uses += uses.empty() || turn <= 100 ? 0 : 1;
    journal += line + "\n";
  }
  // Counts the valets whose trail is not empty after the last turn.
  for (const auto& v : party.valets) valet_uses += v->get_ai().trail.empty() ? 0 : 1;
  EXPECT_LT(party.player->hp(), player_full) << "the enemies struck the player";
  EXPECT_GT(use_count, 0u) << "strikes were used";
  EXPECT_GT(late_uses, 0u) << "the units beside each other go on striking";
  bool enemy_hurt = false;
  for (std::size_t i = 0; i < party.enemies.size(); ++i) enemy_hurt = enemy_hurt || party.enemies[i]->hp() < enemy_full[i];
  EXPECT_TRUE(enemy_hurt) << "the companions struck the enemies";
  EXPECT_GT(valet_uses, 0u) << "the companions moved";
  // The expectations above do not end the test, so the journal is compared even when one of them
  // fails.
  test_support::expect_golden("tests/battle/ai/golden/ai_journal.txt", journal);
}

}  // namespace
