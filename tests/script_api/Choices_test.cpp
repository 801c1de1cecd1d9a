// The choices of a story on the real list menu: `_select` with its passed
// items, `_param` with its marks, the "$" cursor callback, the keep-skip
// setting, the replay answering from the choice history, the menu's events
// (the variables, the history, the sounds, the backlog line and the menu
// gone), and the next menu's place and colour.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/sound/sound.h"
#include "host/input/input_types.h"
#include "host/text/text.h"
#include "host/win/headless/headless_win.h"
#include "host/win/win.h"
#include "host/win/win_backend.h"
#include "platform/sound/DirectSound.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/choices/Choices.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/message/ReadRecords.h"
#include "script_api/ScriptAPI.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/platform/sound/sound_fixture.h"
#include "tests/support/main_window.h"
#include "tests/support/recording_font.h"
#include "tests/support/sprite_files.h"
#include "tests/support/story_stage.h"
#include "tests/support/ui_tables.h"
#include "ui/list_menu/list_menu.h"

namespace {

class Choices : public test_support::StoryStage {
 protected:
  Choices() : StoryStage(&OpenScriptAPI) {}
  void SetUp() override {
    StoryStage::SetUp();
    test_support::sprite_file_t frame = test_support::simple_sprite("SPA4", 1, 64, 32, {{"FRAME", "p1"}});
    pictures_.Raw("sprite\\message.spr", frame.bytes());
    pictures_.Png("sprite\\cells.png", 64, 32);
    // Questions are written at once, unless a test asks for a pace.
    Script::MessageValues().TextSpeed = 12;
  }

  // The open choice menu, or null.
  static CMenu* Menu() {
    CMenu* menu = CMenu::Active();
    return menu && menu->callback == &Script::OnChoiceMenuEvent ? menu : nullptr;
  }
  static std::vector<std::string> Items(const CMenu& menu) {
    std::vector<std::string> out;
    for (const CMenuItem* item : menu.items) out.push_back(item->text);
    return out;
  }
  // A key pressed for one frame and let go at the next.
  void Tap(int key) {
    press({key});
    frame();
    frame();
  }
  // The lengths of the sounds started so far (seconds).
  static std::vector<double> Sounds() {
    std::vector<double> out;
    std::lock_guard<std::recursive_mutex> hold(SoundLock());
    for (DSSound* s : g_DirectSound->m_buffers) {
      double seconds = 0;
      if (SUCCEEDED(s->GetLength(&seconds))) out.push_back(seconds);
    }
    return out;
  }
  // "se001" or "se002" was started.
  static bool Played(const char* se) {
    const double length = std::string(se) == "se001" ? 0.1 : 0.2;
    for (const double l : Sounds())
      if (l > length - 0.01 && l < length + 0.01) return true;
    return false;
  }

  // Runs Lua in the story's state: the error, or nothing.
  static std::string Eval(const std::string& code) {
    lua_State* L = g_ScriptManager->state;
    std::string out;
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      const char* message = lua_tostring(L, -1);
      out = message ? message : "error";
      lua_pop(L, 1);
    }
    return out;
  }

  // A story whose first loop asks with `ask` and whose later loops count.
  void Asking(const std::string& ask) {
    script("start", "if GetVar('asked') == 0 then SetVar('asked', 1)\n" + ask +
                        "\nreturn nil end\nSetVar('after', GetVar('after') + 1) return nil");
  }

};

TEST_F(Choices, TwoPassedItemsAreValuedByTheirPlaceAndANonCancelableChoiceIgnoresCancel) {
  Asking("_text('Which way?') _select(5, false, 0, 'Left', 'Right', '', 'never')");
  Script::SetVar("Result", 99);
  ASSERT_TRUE(start());
  frame();
  CMenu* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Items(*menu), (std::vector<std::string>{" Left ", " Right "}));
  EXPECT_EQ(menu->items[0]->value, 0);
  EXPECT_EQ(menu->items[1]->value, 1);
  EXPECT_EQ(state().choiceOpen, 1);
  EXPECT_EQ(state().choiceSetNumber, 5);
  EXPECT_EQ(state().pendingChoice, nullptr);  // handed over to the menu list
  // The question stays on the window above the choice.
  EXPECT_EQ(Script::CurrentWindow().pageLines, 1);
  // The story waits for the answer; cancelling is refused.
  frame();  // a new menu takes keys once every key was let go
  Tap(DIK_ESCAPE);
  next_input().mouse[1] = true;
  frame();
  frame();
  EXPECT_EQ(Menu(), menu);
  EXPECT_EQ(Script::GetVar("Result"), 99);
  EXPECT_EQ(Script::GetVar("after"), 0);
  EXPECT_FALSE(Played("se002"));

  Tap(DIK_DOWN);
  press({DIK_RETURN});
  frame();
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_TRUE(CMenu::List().empty());
  EXPECT_EQ(Script::GetVar("Result"), 1);
  EXPECT_EQ(Script::GetVar("Code"), 1);
  EXPECT_EQ(state().choiceOpen, 0);
  EXPECT_EQ(Script::GetReplayRecord().choiceHistory, (std::vector<Script::ChoiceAnswer>{{1, 1}}));
  EXPECT_TRUE(Played("se001"));
  // The answer goes on in the frame it was given.
  EXPECT_EQ(Script::GetVar("after"), 1);
  const Script::BacklogEntry& line = Script::CBacklog::GetInstance().Entries().back();
  EXPECT_EQ(host::text::cp932_to_utf8(line.name), "選択");
  EXPECT_EQ(line.lines, std::vector<std::string>{" Right "});
  // The choice is kept in the choice record under the script and the set.
  const Script::ChoiceRecord& record = Script::GetChoiceRecord();
  ASSERT_EQ(record.entries.size(), 1u);
  EXPECT_EQ(record.entries[0].name, "start");
  ASSERT_EQ(record.entries[0].lists.size(), 6u);
  EXPECT_EQ(record.entries[0].lists[5], std::vector<std::uint32_t>{1});
}

TEST_F(Choices, ParamMarksTheDefaultAndAShownShortcutThatChooses) {
  Asking("_param('X', 3, '') _param('!&+AY', 7, 'a note') _param('&-bZ', 9, '') _param('*grey', 4, '')"
         " _param('@off', 5, '') _param('+mid', 6, '') _select(2, false, 0)");
  ASSERT_TRUE(start());
  frame();
  CMenu* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(Items(*menu), (std::vector<std::string>{" X ", " Y(A) ", " Z ", " grey ", " off ", " mid "}));
  EXPECT_EQ(menu->current, 1);  // on the "!" item
  const struct {
    int value;
    std::uint32_t flags, colour;
  } want[] = {{3, 0, 0xFFFFFFFF}, {7, 0, 0xFFFFFFFF},   {9, 0, 0xFFFFFFFF},
              {4, 8, 0xFF0090FF}, {5, 16, 0xFF0090FF}, {6, 4, 0xFFFFFFFF}};
  for (std::size_t i = 0; i < menu->items.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(menu->items[i]->value, want[i].value);
    EXPECT_EQ(menu->items[i]->flags, want[i].flags);
    EXPECT_EQ(menu->items[i]->colour, want[i].colour);
  }
  EXPECT_STREQ(menu->items[1]->tip, "a note");
  EXPECT_EQ(menu->items[0]->tip, nullptr);

  // The hidden shortcut "b" chooses its item as its key goes down.
  host::win::event_t key;
  key.kind = host::win::event_t::key_down;
  key.vk = 'B';
  host::win::headless::push_event(key);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
  frame();
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(Script::GetVar("Result"), 2);
  EXPECT_EQ(Script::GetVar("Code"), 9);
}

TEST_F(Choices, TheDefaultItemAndEnterGiveItsCode) {
  Asking("_param('X', 3, '') _param('!&+AY', 7, '') _select(2, false, 0)");
  ASSERT_TRUE(start());
  frame();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Menu()->current, 1);
  frame();
  press({DIK_RETURN});
  frame();
  EXPECT_EQ(Script::GetVar("Result"), 1);
  EXPECT_EQ(Script::GetVar("Code"), 7);
}


TEST_F(Choices, EnterWhileTheQuestionIsWrittenShowsItAndTheNextEnterChooses) {
  Asking("_SetTextDrawTime(0.5) _text('Which way?') _select(5, false, 0, 'Left', 'Right')");
  ASSERT_TRUE(start());
  frame();
  frame();
  ASSERT_NE(Menu(), nullptr);
  ASSERT_TRUE(Script::AnyTimedTextPending(state()));
  Tap(DIK_RETURN);
  // The question is written out whole; the answers still wait.
  EXPECT_FALSE(Script::AnyTimedTextPending(state()));
  EXPECT_NE(Menu(), nullptr);
  EXPECT_EQ(state().choiceOpen, 1);
  EXPECT_EQ(Script::GetVar("after"), 0);
  EXPECT_TRUE(Script::GetReplayRecord().choiceHistory.empty());
  EXPECT_FALSE(Played("se001"));
  press({DIK_RETURN});
  frame();
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(Script::GetVar("Result"), 0);
  EXPECT_EQ(Script::GetVar("Code"), 0);
  EXPECT_TRUE(Played("se001"));
}
TEST_F(Choices, AnEmptyParamDiscardsTheItemsBuiltSoFar) {
  Asking("_param('X', 3, '') _param('Y', 4, '') _param('', 0, '') _select(1, false, 0)");
  ASSERT_TRUE(start());
  frame();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_TRUE(Menu()->items.empty());
  EXPECT_EQ(CMenu::List().size(), 1u);  // the discarded menu is gone
  EXPECT_EQ(state().defaultChoice, -1);
}

TEST_F(Choices, ADollarItemNamesTheCursorsCallback) {
  script("start",
         "function moved(i) SetVar('moved', GetVar('moved') + 1) SetVar('at', i) end\n"
         "if GetVar('asked') == 0 then SetVar('asked', 1) _select(3, true, 2, '$moved', 'a', 'b', 'c') end\n"
         "return nil");
  ASSERT_TRUE(start());
  frame();
  ASSERT_NE(Menu(), nullptr);
  EXPECT_EQ(Items(*Menu()), (std::vector<std::string>{" a ", " b ", " c "}));
  EXPECT_EQ(Menu()->current, 2);  // the default index
  EXPECT_EQ(state().cursorCallback, "moved");
  frame();
  const int before = Script::GetVar("moved");
  Tap(DIK_UP);
  EXPECT_EQ(Script::GetVar("moved"), before + 1);
  EXPECT_EQ(Script::GetVar("at"), 1);
  // A cancelable choice: the cancel answers -1 and is said in the backlog.
  Tap(DIK_ESCAPE);
  EXPECT_EQ(Menu(), nullptr);
  EXPECT_EQ(Script::GetVar("Result"), -1);
  EXPECT_EQ(Script::GetVar("Code"), -1);
  EXPECT_TRUE(Played("se002"));
  const Script::BacklogEntry& line = Script::CBacklog::GetInstance().Entries().back();
  EXPECT_EQ(host::text::cp932_to_utf8(line.name), "選択");
  EXPECT_EQ(host::text::cp932_to_utf8(line.lines.at(0)), "キャンセル");
  EXPECT_TRUE(state().cursorCallback.empty());
}

TEST_F(Choices, SkipStopsAtAChoiceUnlessKeptOn) {
  for (const int keep : {0, 1}) {
    SCOPED_TRACE(keep);
    Script::MessageValues().MsgSkipLowCancel = keep;
    state().skipLatched = 1;
    state().autoMode = 0;
    Script::RunSelect(1, false, 0, {"a", "b"});
    EXPECT_EQ(state().skipLatched, keep);
    delete Menu();
    state().skipLatched = 0;
    state().autoMode = 1;
    Script::RunSelect(1, false, 0, {"a", "b"});
    EXPECT_EQ(state().autoMode, keep);
    delete Menu();
  }
  EXPECT_EQ(state().choiceOpen, 0);
}

TEST_F(Choices, AReplayAnswersFromTheHistoryAndSaysWhenItRunsOut) {
  Script::ReplayRecord& replay = Script::GetReplayRecord();
  replay.choiceHistory = {{0, 10}, {1, 11}, {2, 12}};
  replay.replayActive = 1;
  script("start",
         "for n = 1, 4 do _select(20 + n, false, 0, 'a', 'b', 'c') SetVar('r' .. n, GetVar('Result'))"
         " SetVar('c' .. n, GetVar('Code')) end\n_param('x', 1, '')\nreturn nil");
  Script::SetVar("Result", 5);
  Script::SetVar("Code", 6);
  ASSERT_TRUE(start());
  frame();
  EXPECT_TRUE(CMenu::List().empty());  // no menu shows during a replay, and no item is built
  const int want[4][2] = {{0, 10}, {1, 11}, {2, 12}, {2, 12}};
  for (int n = 1; n <= 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Script::GetVar(("r" + std::to_string(n)).c_str()), want[n - 1][0]);
    EXPECT_EQ(Script::GetVar(("c" + std::to_string(n)).c_str()), want[n - 1][1]);
  }
  EXPECT_EQ(replay.replayChoiceIndex, 4u);
  EXPECT_NE(log.text().find("Script Loading Error. select(24)"), std::string::npos);
  EXPECT_EQ(replay.choiceHistory.size(), 3u);
}

TEST_F(Choices, TheMenuEventsAnswerAndCloseTheChoice) {
  const struct {
    const char* name;
    int event;
    bool cancelable;
    int answer, result, code;
    std::size_t history;
    const char* sound;
    const char* backlog;  // UTF-8; null: nothing recorded
    bool gone;
  } cases[] = {
      {"1 chosen", 1, false, 1, 1, 21, 1, "se001", " b ", true},
      {"2 cancel", 2, true, 1, -1, -1, 1, "se002", "キャンセル", true},
      {"2 cancel refused", 2, false, 0, 99, 99, 0, nullptr, nullptr, false},
      {"14 cursor moved", 14, false, 1, 99, 99, 0, nullptr, nullptr, false},
      {"17 no shortcut down", 17, false, 0, 99, 99, 0, nullptr, nullptr, false},
      {"18 help cleared", 18, false, 0, 99, 99, 0, nullptr, nullptr, false},
      {"20 closed", 20, false, 1, 99, 99, 0, nullptr, nullptr, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Script::SetVar("Result", 99);
    Script::SetVar("Code", 99);
    Script::GetReplayRecord().choiceHistory.clear();
    Script::CBacklog::GetInstance().Clear();
    Script::AddChoiceItem("a", 20, "");
    Script::AddChoiceItem("b", 21, "");
    Script::RunSelect(4, c.cancelable, 1, {});
    CMenu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->current, 1);
    CMenuItemDraw plain{};
    Script::OnChoiceMenuEvent(menu, 16, reinterpret_cast<intptr_t>(&plain), nullptr);
    ASSERT_TRUE(Script::ChoiceHelpEnabled(*menu));
    DirectSound::Shutdown();
    ASSERT_EQ(DirectSound::Initialize(), S_OK);
    EXPECT_EQ(Script::OnChoiceMenuEvent(menu, c.event, c.event == 14 || c.event == 1 ? 1 : 0, nullptr), c.answer);
    EXPECT_EQ(Script::GetVar("Result"), c.result);
    EXPECT_EQ(Script::GetVar("Code"), c.code);
    EXPECT_EQ(Script::GetReplayRecord().choiceHistory.size(), c.history);
    if (c.sound)
      EXPECT_TRUE(Played(c.sound));
    else
      EXPECT_TRUE(Sounds().empty());
    const auto& entries = Script::CBacklog::GetInstance().Entries();
    if (c.backlog) {
      ASSERT_EQ(entries.size(), 1u);
      EXPECT_EQ(host::text::cp932_to_utf8(entries[0].name), "選択");
      EXPECT_EQ(host::text::cp932_to_utf8(entries[0].lines.at(0)), c.backlog);
    } else {
      EXPECT_TRUE(entries.empty());
    }
    EXPECT_EQ(Menu() == nullptr, c.gone);
    EXPECT_EQ(state().choiceOpen, c.gone || c.event == 20 ? 0 : 1);
    if (c.event == 18) {
      EXPECT_FALSE(Script::ChoiceHelpEnabled(*menu));
    }
    if (!c.gone) delete menu;
  }
  // 16, before an item is drawn: the help shows it enabled unless it is
  // greyed; the item is drawn either way.
  Script::AddChoiceItem("*grey", 1, "");
  Script::RunSelect(4, false, 0, {});
  CMenu* menu = Menu();
  ASSERT_NE(menu, nullptr);
  CMenuItemDraw draw{};
  for (const std::uint32_t flags : {0u, 1u, 8u, 16u, 4u}) {
    SCOPED_TRACE(flags);
    draw.flags = flags;
    EXPECT_EQ(Script::OnChoiceMenuEvent(menu, 16, reinterpret_cast<intptr_t>(&draw), nullptr), 0);
    EXPECT_EQ(Script::ChoiceHelpEnabled(*menu), flags == 0 || flags == 4);
  }
  delete menu;
}

TEST_F(Choices, TheNextMenuTakesItsPlaceOnceAndItsColourUntilChanged) {
  script("start", "return nil");
  ASSERT_TRUE(start());
  EXPECT_EQ(Eval("_SetMenuPos(0.2, 0.5) _SetMenuColor(128, 255, 0, 0)"), "");
  EXPECT_EQ(static_cast<std::uint32_t>(state().menuFrame.menuColour), 0x80FF0000u);
  Script::RunSelect(1, false, 0, {"a wide enough item"});
  CMenu* menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->frameColour, 0x80FF0000u);
  // Its centre 0.3 picture widths left of the screen's centre.
  const int width = menu->listRect.right - menu->listRect.left;
  EXPECT_NEAR(menu->listRect.left + width / 2.0, 640 - 0.3 * 1280, 1.0);
  EXPECT_EQ(state().menuPosition.menuPosX, 0.5f);
  delete menu;
  Script::RunSelect(1, false, 0, {"a wide enough item"});
  menu = Menu();
  ASSERT_NE(menu, nullptr);
  EXPECT_NEAR(menu->listRect.left + (menu->listRect.right - menu->listRect.left) / 2.0, 640, 1.0);
  EXPECT_EQ(menu->frameColour, 0x80FF0000u);
  delete menu;
  // Each part is its low byte.
  EXPECT_EQ(Eval("_SetMenuColor(256, 1, 2, 3)"), "");
  EXPECT_EQ(static_cast<std::uint32_t>(state().menuFrame.menuColour), 0x00010203u);
  // The page-end mark's settings.
  EXPECT_EQ(Eval("_SetEnterCursor(false, true, true)"), "");
  EXPECT_EQ(state().enterCursor.markEnabled, 0);
  EXPECT_EQ(state().enterCursor.markFollowsText, 1);
  EXPECT_EQ(state().enterCursor.markSuppressed, 1);
}

TEST_F(Choices, AnyMenuPlaceAScriptGivesSaturates) {
  // Fractions far beyond the picture (or infinite, or not a number) put the
  // menu at the ends of the coordinate range or in the middle, never past it.
  script("start", "return nil");
  ASSERT_TRUE(start());
  const struct {
    const char* place;
    bool centred;  // NaN reads as the middle of the range's conversion, 0
  } cases[] = {{"5.5e8, 5.5e8", false}, {"-5.5e8, -5.5e8", false}, {"1/0, -1/0", false}, {"0/0, 0/0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place);
    EXPECT_EQ(Eval(std::string("_SetMenuPos(") + c.place + ")"), "");
    Script::RunSelect(1, false, 0, {"item"});
    CMenu* menu = Menu();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->x, CMenu::kAuto);
    EXPECT_NE(menu->y, CMenu::kAuto);
    if (c.centred) {
      EXPECT_LT(std::abs(menu->y), 720);
    }
    delete menu;
  }
}

}  // namespace
