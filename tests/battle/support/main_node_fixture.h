// A battle world on one room with its main node: the player of the test's
// class at (4, 4), the turns recorded, a recording screen, and an input state
// that lets the node act.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "battle/btSystem.h"
#include "battle/unit/player_unit.h"
#include "battle/world/main_node.h"
#include "data/btText.h"
#include "tests/battle/support/battle_fixture.h"
#include "tests/support/facade_double.h"

namespace battle_test {

template <class Player = ostrel::battle::unit::player_unit_t>
class MainNodeTest : public FloorTest {
 protected:
  void SetUp() override {
    FloorTest::SetUp();
    ostrel::battle::set_facade_maker([this](ostrel::battle::system_t&) { return screen; });
    build_room(8, 6);
    world->main_values[0] = world->pc_turn;
    world->main_values[1] = world->en_turn;
    player = std::make_shared<Player>(world_unit_args(&player_row, {4, 4}, 0x01));
    player->get_log();
    world->units[static_cast<std::int32_t>(player->serial)] = player;
    node = ostrel::battle::make_main(*world, world, world->main_values);
    world->main_node = node;
    screen->run();
    screen->journal.clear();
    state.window_active = state.input_enabled = state.on_top = state.input_ready = true;
  }
  void TearDown() override {
    node.reset();
    ostrel::data::text_t::instance().reset();
    FloorTest::TearDown();
  }
  // The journal's lines of the operation.
  std::vector<std::string> lines_of(const std::string& op) const {
    std::vector<std::string> out;
    for (const std::string& line : screen->journal)
      if (line.rfind(op + "(", 0) == 0) out.push_back(line);
    return out;
  }

  ostrel::info::unitinf_t player_row = unit_row(0x00000001);
  std::shared_ptr<ostrel::test::facade_double_t> screen = std::make_shared<ostrel::test::facade_double_t>();
  std::shared_ptr<Player> player;
  std::shared_ptr<ostrel::battle::main_t> node;
  ostrel::inputter::state_t state;
};

}  // namespace battle_test
