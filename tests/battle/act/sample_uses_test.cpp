// The sample game's skills and items as a battle plays them: each one used
// by the sample's player through the use engine, with the sample's own
// tables, its order shown on a battle screen, and every numbered effect the
// screen asks for noted. A use's motion is the one its row names, and the
// motion's parts play the sample's single-effect rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/run_context.h"
#include "battle/logic/use/use_engine.h"
#include "battle/logic/use_context.h"
#include "battle/options.h"
#include "data/btText.h"
#include "data/master_rows.h"
#include "effect/effect.h"
#include "effect/effect_case_table.h"
#include "effect/effect_request.h"
#include "host/text/text.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/battle/support/sample_tables.h"
#include "tests/support/presentation_rig.h"

namespace sample_uses_test {

namespace act = ostrel::battle::act;
namespace logic = ostrel::battle::logic;
namespace I = ostrel::Interface;

// The numbers the screen asked the effect factory for, in order.
std::vector<int>& requested() {
  static std::vector<int> numbers;
  return numbers;
}

// Where each request aims.
std::vector<D3DXVECTOR3>& aimed_at() {
  static std::vector<D3DXVECTOR3> targets;
  return targets;
}

CEffect* note_request(const EffectRequest& request) {
  requested().push_back(request.id);
  aimed_at().push_back(request.target);
  return nullptr;
}

class SampleUses : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    ASSERT_TRUE(battle_test::put_sample_tables(
        {"btSkill", "btSingly", "btMotion", "btRange", "btUnit", "btMaster", "btText"}));
    ostrel::data::text_t::instance().reset();
    // Every number answers with a note of its request instead of a body.
    for (int n = 1; n <= kEffectNumberCount; ++n) EffectCaseTable::SetCase(n, &note_request);
    requested().clear();
    ostrel::battle::options::skip_enable = 1;
    // The marks land on the areas' centres, 5 units a cell.
    rig_ = std::make_unique<test_support::presentation_rig_t>([](I::battle_screen_t::setup_t& setup) {
      setup.rect_to_world = [](const I::rect_t& r, float h) {
        return D3DXVECTOR3((r.x0 + r.x1 - 1) * 2.5f, h, (r.y0 + r.y1 - 1) * 2.5f);
      };
    });
  }
  void TearDown() override {
    rig_.reset();
    EffectCaseTable::Clear();
    ostrel::battle::options::skip_enable = 0;
    RuleTest::TearDown();
  }

  // Shows the order on the screen and steps it until both containers rest.
  void show(act::action_t& order) {
    {
      act::run_context_t context(&rig_->screen());
      order.run(context);
    }
    EXPECT_TRUE(rig_->run_until_idle());
  }

  // Uses the row of this id (an item through the skill row of its own id) and
  // returns the order the use shows.
  std::shared_ptr<act::action_t> use(const std::shared_ptr<ostrel::battle::unit::unit_t>& user, std::int32_t id) {
    const ostrel::info::skillinf_t* row = ostrel::fld_t<ostrel::info::skillinf_t>::instance().find(id);
    if (!row) return nullptr;
    logic::use_context_t use(row, 0, nullptr, 0);
    logic::use_args_t args;
    logic::order_list_t orders;
    std::shared_ptr<act::action_t> order;
    args.unit = user;
    args.use = &use;
    args.orders = &orders;
    args.out_order = &order;
    logic::execute_use(args);
    return order;
  }

  std::unique_ptr<test_support::presentation_rig_t> rig_;
};

// The player (btUnit row 1) stands west of a foe and faces it, or the slime
// (row 2) west of the player for its sting, or the second floor's frost
// slime (row 8) for its Iceberg. Each skill is one the user knows (its btMaster row's slots, as the player's list
// takes them); each item has a master row of a used kind. Used, each asks
// for its effect number. The specials Spear Volley and Charm Storm took two
// of the player's ten slots; Fire Shot, now the companion Fern's special, is
// used through its row.
TEST_F(SampleUses, EachSampleSkillAndItemAsksForItsEffectWhenUsed) {
  struct case_t {
    const char* name;
    std::int32_t id;
    bool item;
    int effect;
    std::int32_t user = 1;  // the user's btUnit row; the player's, or an enemy's (the slimes 2 and 8)
    bool slotted = true;    // in the user's btMaster slots
  };
  const case_t cases[] = {
      {"回転斬り", 268435462, false, 182},
      {"火炎瓶", 50331650, true, 532},
      {"氷結", 268435459, false, 49},
      {"トルネード", 268435460, false, 59},
      {"ファイアショット", 268435461, false, 114, 1, false},
      {"薬草", 50331649, true, 21},
      {"狙い撃ち", 268435464, false, 271},
      {"風斬り", 268435465, false, 555},
      {"炸裂", 268435477, false, 77},
      {"終の呪い", 268435478, false, 221},
      {"石灰玉", 50331651, true, 211},
      {"復活のお守り", 50331652, true, 25},
      {"毒針", 268435487, false, 34, 2},
      {"槍の雨", 268435488, false, 439},
      {"護符の嵐", 268435489, false, 447},
      {"氷山", 268435504, false, 425, 8},
  };
  floor("#####\n#1ab#\n#####\n");
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    const ostrel::info::unitinf_t* user_row = ostrel::data::find_unit_row(c.user);
    ASSERT_NE(nullptr, user_row);
    const bool player = c.user == 1;
    world->units.clear();
    auto a = unit('a', player ? rule_test::player : rule_test::enemy, user_row);
    a->dir = 2;
    unit('b', player ? rule_test::enemy : rule_test::player)->hp_value = 1000.0;
    EXPECT_EQ(c.name, host::text::cp932_to_utf8(ostrel::data::text_t::instance().find(1, c.id).c_str()));
    if (c.item) {
      const ostrel::info::unitinf_t* row = ostrel::data::find_unit_row(c.id);
      ASSERT_NE(nullptr, row);
      EXPECT_TRUE(row->kind >= 6 && row->kind <= 10) << "an item used through its skill row";
    } else {
      bool known = false;
      for (const ostrel::info::slot_ref_t& entry : a->skill_list().entries) known = known || entry.slot->skill_id == c.id;
      EXPECT_EQ(c.slotted, known) << "the user knows it from its master slots";
    }
    const std::shared_ptr<act::action_t> order = use(a, c.id);
    ASSERT_NE(nullptr, order);
    EXPECT_EQ(c.id, order->motion_number) << "the row names its own motion";
    requested().clear();
    aimed_at().clear();
    show(*order);
    // Besides the damage figures (691), the use's own effect, once.
    EXPECT_EQ(1, std::count(requested().begin(), requested().end(), c.effect)) << testing::PrintToString(requested());
    // The thrown spears and the charms aim at the foe's figure (the centre
    // of its cell (3, 1) lies at (15, 5), a mark within two units of it),
    // not at the world's origin.
    if (c.effect == 439 || c.effect == 447) {
      const auto at = std::find(requested().begin(), requested().end(), c.effect) - requested().begin();
      const D3DXVECTOR3 aim = aimed_at()[static_cast<std::size_t>(at)];
      EXPECT_NEAR(aim.x, 15.0f, 2.0f);
      EXPECT_NEAR(aim.z, 5.0f, 2.0f);
    }
  }
}

// A skill or a thrown bottle aimed at an empty cell still takes the turn, so
// the log names the use ("旅人の氷結！"); the herb says what it heals instead.
TEST_F(SampleUses, AUseAtAnEmptyCellIsNamedInTheLog) {
  floor("#####\n#1a.#\n#####\n");
  for (const std::int32_t id : {268435459, 50331650, 50331651}) {
    world->units.clear();
    auto a = unit('a', rule_test::player, ostrel::data::find_unit_row(1));
    a->dir = 2;
    const std::string name = host::text::cp932_to_utf8(ostrel::data::text_t::instance().find(1, id).c_str());
    SCOPED_TRACE(name);
    const ostrel::info::skillinf_t* row = ostrel::fld_t<ostrel::info::skillinf_t>::instance().find(id);
    ASSERT_NE(nullptr, row);
    logic::use_context_t use(row, 0, nullptr, 0);
    logic::use_args_t args;
    logic::order_list_t orders;
    args.unit = a;
    args.use = &use;
    args.orders = &orders;
    args.show_flags = logic::show_use_message | logic::show_from_turn;  // as a turn runs it
    EXPECT_EQ(0, logic::execute_use(args)) << "it reached nobody";
    ASSERT_EQ(orders.size(), 1u);
    const auto* log = dynamic_cast<const act::log_t*>(orders.front().get());
    ASSERT_NE(nullptr, log);
    const std::string line = host::text::cp932_to_utf8(log->text.c_str());
    EXPECT_NE(line.find(name), std::string::npos) << line;
    EXPECT_NE(line.find("旅人"), std::string::npos) << line;
  }
}

// The herb's row reaches its user's own cell, so eating it restores HP.
TEST_F(SampleUses, TheHealingHerbHealsItsUser) {
  floor("#####\n#1ab#\n#####\n");
  auto a = unit('a', rule_test::player, ostrel::data::find_unit_row(1));
  a->dir = 2;
  unit('b', rule_test::enemy)->hp_value = 1000.0;
  a->hp_value = 1.0;
  ASSERT_NE(nullptr, use(a, 50331649));
  EXPECT_GT(a->hp_value, 1.0);
}

}  // namespace sample_uses_test
