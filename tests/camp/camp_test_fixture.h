// The fixture of the camp tests: the scene-core fixture (an empty process
// list, a headless window and input object), fresh temp roots with the camp
// tables, a clean new game, the camp's table without a battle and the first
// nodes double. A camp still open at the end goes with the process list.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "camp/first_nodes.h"
#include "camp/launch.h"
#include "camp/surroundings_service.h"
#include "camp/system.h"
#include "core/process.h"
#include "core/process_wrapper.h"
#include "data/game_document.h"
#include "scenario/state/ScriptVariables.h"
#include "tests/core/core_fixture.h"
#include "tests/support/camp_fixture.h"
#include "tests/support/camp_surroundings_double.h"

namespace camp_test {

class CampTest : public core_test::CoreTest {
 protected:
  void SetUp() override {
    CoreTest::SetUp();
    test_support::fill_data_tables();
    ostrel::data::clear_game_data();
    ostrel::camp::use_standalone_surroundings();
    put_camp_tables();
    nodes = std::make_shared<first_nodes_double_t>();
    ostrel::camp::first_nodes_slot().install(nodes);
    Script::SetVar("Result", -7);
  }
  void TearDown() override {
    ostrel::process::immediate::wrapper().release();
    CoreTest::TearDown();
    ostrel::data::clear_game_data();
    ostrel::data::config_t::instance().reset();
  }

  // The open camp scene (null when none).
  static ostrel::camp::system_t* camp() { return ostrel::camp::running_camp(); }
  static CProcess* camp_process() { return FindProcessByName("Camp"); }
  // One frame of the camp process: its step, then its draw (which ends the
  // scene when nothing keeps it).
  static void frame(double dt = 0.02) {
    if (CProcess* p = camp_process()) p->Update(dt);
    if (CProcess* p = camp_process()) p->Draw();
  }

  test_support::temp_roots_t roots_;
  std::shared_ptr<first_nodes_double_t> nodes;
};

}  // namespace camp_test
