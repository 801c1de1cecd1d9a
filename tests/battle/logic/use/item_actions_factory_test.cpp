// The factory rows of the item, floor, knowledge and loss effects: each code
// makes its class, and the codes with an AI check have it.
#include <gtest/gtest.h>

#include <optional>
#include <typeindex>
#include <typeinfo>

#include "battle/logic/effects/belongings/item_effect_actions.h"
#include "battle/logic/effects/belongings/item_loss_actions.h"
#include "battle/logic/effects/belongings/knowledge_actions.h"
#include "battle/logic/use/action_factory.h"
#include "battle/logic/use_context.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

using namespace ostrel::battle::logic;

// Supplies what make_action needs besides a row: a user standing on a small floor and a use
// context without a row.
class ItemActionsFactory : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#####\n#1a1#\n#####\n");
    // The status is built from a unit, and the unit needs the floor laid just above; the optional
    // delays it until then.
    user.emplace(unit('a', rule_test::player));
  }
  std::optional<unit_status_t> user;
  // Has to stay above use, whose initialiser reads it, as members are initialised in declaration
  // order.
  const ostrel::info::skillinf_t* no_row = nullptr;
  use_context_t use{no_row, 0, nullptr, 0};
};

TEST_F(ItemActionsFactory, EachCodeMakesItsClassWithItsCheck) {
  struct case_t {
    std::int32_t code;
    std::type_index type;
    bool ai_check;
  };
  const case_t cases[] = {
      {14, typeid(refine_t), false},     {15, typeid(append_t), false},      {16, typeid(detector_t), true},
      {17, typeid(retreat_t), false},    {18, typeid(cremation_t), false},   {19, typeid(remove_t), false},
      {25, typeid(rev_log_t), false},    {27, typeid(forget_map_t), false},  {29, typeid(forget_item_t), true},
      {32, typeid(drop_items_t), true},  {67, typeid(jamming_t), false},     {68, typeid(drop_equip_t), false},
      {70, typeid(unequip_t), false},    {78, typeid(sweets_t), false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.code);
    auto& row = skill(0x10000010).code(c.code);
    // No order is passed, as the action is only built here and never run.
    auto action = make_action(nullptr, *user, use, row.row, nullptr);
    ASSERT_NE(action, nullptr);
    const action_t& made = *action;
    // On a reference to a polymorphic class typeid gives the dynamic type, so a class merely
    // derived from the expected one fails too.
    EXPECT_EQ(std::type_index(typeid(made)), c.type);
    // Compared both ways: code 16 fails without an entry, code 14 fails with one.
    EXPECT_EQ(ai_checks().find(c.code) != nullptr, c.ai_check);
  }
}

}  // namespace
