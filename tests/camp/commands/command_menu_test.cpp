// The command menu: a greyed command's reason in a notice, an unknown
// command's refusal, the script camp's save and load, the return to the
// title inside a run that blocks saving, the suspend save's title, the
// balloon outside the camp place, and the keys (arrows, Enter, Esc).
#include "camp/commands/command_menu.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "scenario/state/ScriptVariables.h"
#include "scenario/Script.h"
#include "script/LuaScript.h"
#include "tests/support/ui_tables.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/save/SaveContainer.h"
#include "tests/camp/items/trade_fixture.h"

namespace trade_test {
namespace {

// The rows of the toolkit's front menu (a box's too).
std::vector<std::string> front_texts() {
  std::vector<std::string> out;
  auto* grid = dynamic_cast<menu2::CMenu2*>(menu2::CWidgets::GetInstance().Front());
  if (!grid) return out;
  for (const menu2::CMenu2Item& item : grid->columns.at(0).items) out.push_back(item.text);
  return out;
}

bool shows(const std::string& text) {
  for (const std::string& row : front_texts())
    if (row.find(text) != std::string::npos) return true;
  return false;
}

class CommandMenuTest : public TradeTest {
 protected:
  void SetUp() override {
    TradeTest::SetUp();
    test_support::fill_ui_tables();
    // The script host starts without the program's functions; the script
    // "battle" is missing, so the return to the title posts the command.
    LuaScript::ScriptHooks().open_api = [](lua_State*) {};
    Script::ScenarioHooks().bind_to_global = [](lua_State*) {};
    ostrel::input_info::frame_input().connected = true;
    test_support::put_texts({{0, 33, {"Somewhere"}},
                             {0, 146, {"At %s"}},
                             {0, 44, {"Back to the title?"}},
                             {0, 45, {"Yes, back"}},
                             {0, 46, {"Farewell"}},
                             {0, 15, {"Yes"}},
                             {0, 16, {"No"}},
                             {0, 47, {"Items"}},
                             {0, 49, {"Floor", "", "", "Nothing lies here"}},
                             {0, 54, {"Load"}},
                             {0, 55, {"Save"}},
                             {0, 56, {"Title"}},
                             {0, 57, {"Leave"}},
                             {0, 59, {"Buy", "Buy from the shop"}}});
  }
  void TearDown() override {
    Script::ResetSystemFlag(0);
    Script::ResetSystemFlag(1);
    Script::Shutdown();
    ostrel::input_info::frame_input() = {};
    TradeTest::TearDown();
  }
  // A key as the toolkit reads it, then a frame of the camp.
  void key(menu2::Input_ID id) {
    menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
    // The toolkit hands input only to the widgets drawn in the last frame.
    CampTest::frame();
    widgets.Frame();
    widgets.EndFrame();
    widgets.Queue(menu2::input_event_t{static_cast<std::uint32_t>(id), 1u << 16, 0, 0});
    widgets.Update(1.0 / 60.0);
    CampTest::frame();
    widgets.Frame();
    widgets.EndFrame();
    settle();
  }
};

TEST_F(CommandMenuTest, AGreyedCommandTellsWhyAndAnUnknownOneOnlyRefuses) {
  auto io = std::make_shared<camp_test::recording_io_t>();
  ostrel::camp::make_facilitator(io, 1, 0);
  settle();
  auto command = commands->last.lock();
  ASSERT_TRUE(command);
  const std::vector<std::int64_t> rows = values(*command->menu);
  EXPECT_NE(std::find(rows.begin(), rows.end(), -49), rows.end()) << "nothing lies under the player";
  EXPECT_FALSE(command->balloon_token) << "the camp place shows no balloon";

  choose(-49);
  EXPECT_TRUE(shows("Nothing lies here"));

  cancel();  // the notice
  ASSERT_EQ(front(), command->menu.get());
  choose(51);
  EXPECT_NE(front(), command->menu.get()) << "the deviltry list opened";
}

TEST_F(CommandMenuTest, TheScriptsCampSavesAndLoadsThroughResult) {
  struct case_t {
    std::int64_t command;
    std::int32_t result;
  };
  for (const case_t c : {case_t{54, 2}, case_t{55, 1}}) {
    Script::SetSystemFlag(0, true);
    Script::SetSystemFlag(1, true);
    auto command = open_place(std::make_shared<ostrel::camp::camp_t>(true, false));
    ASSERT_TRUE(command);
    choose(c.command);
    command.reset();
    CampTest::frame();
    EXPECT_FALSE(camp()) << c.command;
    EXPECT_EQ(Script::GetVar("Result"), c.result) << c.command;
  }
}

TEST_F(CommandMenuTest, ABlockedRunGoesStraightToTheNoticeWithoutASuspendSave) {
  Script::SetSystemFlag(1, false);
  auto io = std::make_shared<camp_test::recording_io_t>();
  ostrel::camp::make_facilitator(io, 1, 0);
  settle();
  ASSERT_TRUE(commands->last.lock());
  io->may_save = false;
  choose(56);
  EXPECT_TRUE(shows("Yes, back")) << ::testing::PrintToString(front_texts());
  choose(1);  // yes
  EXPECT_TRUE(shows("Farewell"));
  EXPECT_FALSE(std::filesystem::exists(Script::SaveSlotPath(110))) << "no suspend save";
  choose(0);  // the notice
  CampTest::frame();
  EXPECT_FALSE(camp()) << "every camp menu closed";
}

TEST_F(CommandMenuTest, TheSuspendTitleWithoutAFloorNameIsThePlainText) {
  EXPECT_EQ(ostrel::camp::suspend_save_title(), "Somewhere");
}

TEST_F(CommandMenuTest, ArrowsMoveTheCursorEnterOpensAndEscLeaves) {
  auto command = open_place(std::make_shared<ostrel::camp::storage_t>());
  ASSERT_TRUE(command);
  EXPECT_TRUE(command->balloon_token) << "places other than the camp describe their commands";
  command.reset();
  ostrel::process::immediate::wrapper().release();

  auto shop = open_place(std::make_shared<ostrel::camp::shop_t>(0, std::vector<std::int32_t>{kLineupKey}));
  ASSERT_TRUE(shop);
  ostrel::widget::menu::menu_t* menu = shop->menu.get();
  key(menu2::kInputDown);
  EXPECT_EQ(menu->grid().GetCursor().row, 1);
  key(menu2::kInputUp);
  EXPECT_EQ(menu->grid().GetCursor().row, 0);
  // Enter and Esc through the grid menu as the keys reach it.
  choose(59);
  ASSERT_NE(front(), menu) << "Enter on Buy opened the catalogue";
  cancel();
  EXPECT_EQ(front(), shop->menu.get()) << "Esc came back";
  cancel();
  shop.reset();
  CampTest::frame();
  EXPECT_FALSE(camp()) << "Esc left the shop";
}

}  // namespace
}  // namespace trade_test
