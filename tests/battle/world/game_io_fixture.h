// The ground of the game-state interface tests: a short floor with the
// player, a valet's cell and a main node, the item and skill rows the
// interface reads, and the presentation journalled by the facade double.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "battle/log_serial.h"
#include "battle/unit/object.h"
#include "battle/world/game_io.h"
#include "battle/world/main_node.h"
#include "core/nodes.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "scenario/message/SystemSwitches.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/facade_double.h"

namespace game_io_test {

using ostrel::battle::io_t;
using ostrel::data::item_t;
using test_support::fld_record_t;

constexpr std::int32_t instant_skill = 0x10000010;
constexpr std::int32_t plain_skill = 0x10000011;
constexpr std::int32_t summoned = 0x21000300;    // a valet whose id names a skill of effect 75
constexpr std::int32_t party_skill = 0x10000012;  // needs the whole party
constexpr std::int32_t herb = 0x21000040;    // an item of kind 6 with its own skill row
constexpr std::int32_t scroll = 0x21000041;  // an identify item (use kind 1)
constexpr std::int32_t stone = 0x21000042;   // kind 5: never used through a skill row
constexpr std::int32_t ring = 0x21000043;    // equipment whose passives identify

class GameIo : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) {
      facade = std::make_shared<ostrel::test::facade_double_t>();
      return facade;
    });
    floor("#######\n"
          "#1pv..#\n"
          "#######\n");
    world->main_values[0] = world->pc_turn;
    world->main_values[1] = world->en_turn;
    node = std::make_shared<ostrel::battle::main_t>(*world, world->main_values);
    world->main_node = node;
    // The unit table of the items, the skill rows of the items and skills.
    ASSERT_TRUE(test_support::put_fld_table(
        "btUnit", 76,
        {fld_record_t(76).i32(0, herb).i32(12, 6), fld_record_t(76).i32(0, scroll).i32(12, 6).i32(32, 1),
         fld_record_t(76).i32(0, stone).i32(12, 5), fld_record_t(76).i32(0, ring).i32(12, 7)}));
    ASSERT_TRUE(test_support::put_fld_table(
        "btSkill", 88,
        {fld_record_t(88).i32(0, instant_skill).u8(87, 0x02), fld_record_t(88).i32(0, plain_skill),
         fld_record_t(88).i32(0, summoned).i32(28, 75),
         fld_record_t(88).i32(0, party_skill).i32(28, 55).i32(32, 0x220000fb).u8(83, 0x02),
         fld_record_t(88).i32(0, herb), fld_record_t(88).i32(0, scroll), fld_record_t(88).i32(0, stone)}));
    ASSERT_TRUE(test_support::put_fld_table("btDeviltry", 28,
                                            {fld_record_t(28).i32(0, 0x10000020).i16(8, 0),
                                             fld_record_t(28).i32(0, 0x10000021).i16(8, 12)}));
    ostrel::info::unload_master_tables();
    state.window_active = state.input_enabled = true;
  }
  void TearDown() override {
    Script::SetSystemFlag(1, false);
    node.reset();
    RuleTest::TearDown();
    facade.reset();
  }

  std::shared_ptr<ostrel::battle::unit::player_unit_t> with_player() { return player_unit('p'); }
  const ostrel::info::skillinf_t* row(std::int32_t id) {
    return ostrel::fld_t<ostrel::info::skillinf_t>::instance().find(id);
  }
  std::vector<item_t>& belongings() { return ostrel::data::game_sections().items.get_for_update().items; }
  static item_t stack(std::int32_t id, std::int32_t count, std::uint32_t flags = 0) {
    item_t item;
    item.id = id;
    item.count = count;
    item.flags = flags;
    return item;
  }
  // An item object lying on the player's cell.
  std::shared_ptr<ostrel::battle::unit::litem_t> lying(const item_t& item) {
    ostrel::battle::unit::object_args_t args;
    args.system = world.get();
    args.serial = 900 + static_cast<std::uint32_t>(world->units.size());
    args.data = &unit_row(item.id);
    auto object = std::make_shared<ostrel::battle::unit::litem_t>(args, cell_of('p'), item);
    world->units[static_cast<std::int32_t>(args.serial)] = object;
    world->cell_index.add(object);
    world->cell_index.refresh();
    return object;
  }
  std::vector<std::string> ops() {
    facade->run();
    std::vector<std::string> out;
    for (const std::string& line : facade->journal) out.push_back(line.substr(0, line.find('(')));
    return out;
  }

  std::shared_ptr<ostrel::test::facade_double_t> facade;
  std::shared_ptr<ostrel::battle::main_t> node;
  ostrel::inputter::state_t state;
};

}  // namespace game_io_test
