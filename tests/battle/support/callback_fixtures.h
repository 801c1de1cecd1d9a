// The worlds of the tests of the rules' small callbacks. The callbacks live
// beside their users in several folders; their tests follow them into those
// folders' test files, and each suite keeps its one fixture here.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "battle/btSystem.h"
#include "battle/unit/object.h"
#include "data/info_records.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/battle/support/rule_fixture.h"

namespace rule_test {

// A floor of the rule tests and nothing more.
class BattleCallbackWorld : public RuleTest {};

// A row of five cells with the texts the floor callbacks write, and traps
// made on its cells.
class FloorCallbacks : public RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#abcde#\n");
    texts({{2, 158, {"<trap> woke"}}, {2, 127, {"zone <trap><col>"}}, {2, 77, {"<unit> again"}}});
  }
  // A trap object whose trap row names the kind (the word at 20).
  std::shared_ptr<ostrel::battle::unit::ltrap_t> trap(char letter, std::int32_t kind, bool dormant) {
    rows_.push_back(battle_test::unit_row(0x400 + static_cast<std::int32_t>(rows_.size()), 4));
    rows_.back().weapon_mask = kind;
    ostrel::battle::unit::object_args_t args;
    args.system = world.get();
    args.serial = 0x20002000u + static_cast<std::uint32_t>(rows_.size());
    args.data = &rows_.back();
    auto t = world->make_ltrap(args, cell_of(letter), 1, dormant, ostrel::battle::unit::ltrap_t::no_count);
    world->cell_index.add(t);
    return t;
  }
  std::deque<ostrel::info::unitinf_t> rows_;
  const ostrel::info::skillinf_t use_row{};
};

}  // namespace rule_test
