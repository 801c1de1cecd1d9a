#include "app/startup.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/online_install.h"
#include "app/online_services.h"
#include "camp/camp_service.h"
#include "core/debugdraw.h"
#include "core/frame_input.h"
#include "core/sound/sound_services.h"
#include "data/xorshift.h"
#include "host/fs/fs.h"
#include "scenario/state/ScenarioState.h"
#include "tests/support/temp_roots.h"

namespace {

TEST(Startup, LogFileLivesInTheWriteFolder) {
  test_support::temp_roots_t roots;
  EXPECT_EQ(host::fs::to_disk_path(std::wstring_view(StartupLogFilePath())),
            roots.root(host::fs::folder_t::write) + "solmarch_21.log");
}

// Start-up fills every hook table completely: the report that start-up logs
// finds no empty entry once the hooks are installed (and finds the holes
// before).
TEST(Startup, InstallingTheHooksLeavesNoTableEntryEmpty) {
  EXPECT_GT(ReportEmptyTables(), 0);
  // The online services come first (the network consent asks them before
  // the other parts are installed).
  InstallOnlineServices();
  InstallHooks();
  EXPECT_EQ(ReportEmptyTables(), 0);
  EXPECT_NE(ostrel::camp::camp_service_slot().installed(), nullptr) << "the camp answers the battle and the scripts";
}

// What the window keeps as it is typed is what the typed commands read: the
// debug panel's and the battle's debug commands run once start-up has run.
TEST(Startup, ATypedDebugCommandRuns) {
  InstallOnlineServices();
  InstallHooks();
  std::string& typed = Script::GetScenarioState().typedKeys;
  EXPECT_EQ(ostrel::debugdraw::panel_hooks().typed_text(), &typed);
  ostrel::draw::container_t draw_nodes;
  ostrel::debugdraw::debug_t debug{draw_nodes};
  ostrel::inputter::state_t state;
  state.window_active = true;
  ostrel::input_info::frame_input().now.keys[0xDD] = true;
  typed = "xxDebugDraw";
  debug.raw->input(state);
  EXPECT_TRUE(debug.raw->enabled);
  EXPECT_TRUE(typed.empty()) << "the command takes what was typed";
  typed.clear();
}

// The sound's random choices draw from the game data's program-wide engine
// once start-up has run, not from the neutral answer (always the lower bound).
TEST(Startup, TheSoundDrawsFromTheProgramEngine) {
  InstallOnlineServices();
  InstallHooks();
  auto& engine = ostrel::Xorshift::program_engine();
  const auto saved = engine;
  engine.x = 2463534242u;
  auto copy = engine;
  std::vector<std::int32_t> drawn, expected;
  for (int i = 0; i < 8; ++i) {
    drawn.push_back(ostrel::sound::program_random().uniform_int(0, 9));
    expected.push_back(ostrel::Xorshift::uniform_int({0, 9}, copy));
  }
  engine = saved;
  EXPECT_EQ(drawn, expected);
  EXPECT_NE(drawn, std::vector<std::int32_t>(8, 0));
}

}  // namespace
