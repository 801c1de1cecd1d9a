// The end of the program with a battle still running: the scenes end while
// the statics they write to at their end still exist.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/teardown.h"
#include "battle/btSystem.h"
#include "battle/input/battle_input.h"
#include "battle/world/lifecycle.h"
#include "core/input_info.h"
#include "core/process_wrapper.h"

namespace {

// A running battle whose input holds a direction binding, as after a few
// frames of a run; the binding stack is made after the battle's wrapper, so
// it is the first of the two to die at exit.
void RunBattleHoldingABinding() {
  ostrel::battle::initialize(false, false);
  ostrel::battle::system_t* world = ostrel::battle::running_system();
  if (!world) std::exit(3);
  auto node = std::make_shared<ostrel::battle::input_fields_t>();
  node->binding_ids[1] = 77;
  ostrel::input_info::arrow_bindings().push_back({77, {0xCB, 0xC8, 0xCD, 0xD0}});
  world->input_handle = node;
}

TEST(Teardown, QuittingDuringABattleEndsItBeforeTheStaticsItUses) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The run ends as the program's end does: the scenes, then exit.
  EXPECT_EXIT(
      {
        RunBattleHoldingABinding();
        ReleaseScenes();
        std::exit(ostrel::process::stepping::wrapper().body || !ostrel::input_info::arrow_bindings().empty() ? 4 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
