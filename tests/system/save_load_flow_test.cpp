// The save and load flows behind the window's slot commands: when they ask,
// which hooks run and what sounds, the result boxes, and the callback.
#include "system/save_load_flow.h"

#include <gtest/gtest.h>

#include <optional>

#include <lua.hpp>

#include "host/ui/ui.h"
#include "host/win/win.h"
#include "tests/system/system_fixture.h"

namespace {

using ostrel::system::LoadAndNotify;
using ostrel::system::messagebox_t;
using ostrel::system::OpenTopLevelMenu;
using ostrel::system::TopLevelMenuQueue;
using ostrel::system::OnSaveLoadCommand;
using ostrel::system::SaveAndNotify;

// Runs the save and load flows against real slots and a small running story, then checks the
// hooks, sounds, boxes, callback result and slot contents. Script::GetData sets up the state that
// the next save writes, so a test calls it before saving under a new name. A flow that asks first
// returns with its box open, and its callback runs once the box is answered. An empty `result`
// therefore means that the flow is still waiting.
class SaveLoadFlow : public system_test::SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    story();
    ASSERT_TRUE(ExecScript("\\g\\script\\story.scb", "start"));
  }
  // The story accepts any label, so a saved position passes the label check until a test redefines
  // _story_exist_. It must be in `files` before ExecScript looks for it.
  void story() {
    files["\\g\\script\\story.scb"] =
        "function _story_exist_(l) return true end\n"
        "function _story_jump_(l) end\n"
        "function _story_loop_(l) return nil end\n";
  }
  // A slot that holds a save named `name`.
  void occupy(int slot, const char* name) {
    ASSERT_EQ(save_to(slot, name), Script::kSaveDone);
    hook_calls().clear();
    // The return value is dropped on purpose: the call moves the sound mark past anything the
    // preparing save played.
    sounds();
  }
  ostrel::system::saveload_callback_t remember() {
    result.reset();
    // The callback writes into the fixture, so it must not be run after the test has ended.
    return [this](int r) { result = r; };
  }
  static bool restart_posted() {
    MSG m;
    bool found = false;
    // Filtering on WM_COMMAND leaves other messages queued, but removes the commands that do not
    // match.
    while (PeekMessageA(&m, g_MainWindow, WM_COMMAND, WM_COMMAND, PM_REMOVE))
      found |= m.wParam == static_cast<WPARAM>(ostrel::system::kRestartCommand);
    return found;
  }
  std::optional<int> result;
};

TEST_F(SaveLoadFlow, QuickSaveOntoAnOccupiedSlotWritesAtOnce) {
  occupy(0, "old");
  // With false from the hook the program plays se001 itself; with no answer set, the hook counts
  // as having handled the sound.
  hook_answers()["post_save"] = false;
  Script::GetData("new", "here", false, false, false, 0);
  EXPECT_FALSE(OnSaveLoadCommand(Script::kSaveCommandFirst, -1, -1));
  EXPECT_EQ(hook_calls(), (std::vector<std::string>{"pre_save_no_ask", "post_save"}));
  EXPECT_EQ(sounds(), std::vector<std::string>{"se001"});
  EXPECT_TRUE(TopLevelMenuQueue().empty()) << "no question, no result box";
  EXPECT_EQ(slot_name(0), "new");
}

TEST_F(SaveLoadFlow, TheSubmenuSaveAsksYesWritesAndReportsNoKeepsTheSlot) {
  occupy(3, cp932("旧").c_str());
  Script::GetData(cp932("新").c_str(), "here", false, false, false, 0);
  SaveAndNotify(3, 0, false, 0, 0, remember());
  EXPECT_EQ(hook_calls(), std::vector<std::string>{"pre_save"});
  EXPECT_EQ(sounds(), std::vector<std::string>{"se001"});
  auto box = front_box();
  ASSERT_TRUE(box);
  // Slots count from 0 but are shown from 1 with three digits, so slot 3 reads 004. The new name
  // stands first and the one to be overwritten second.
  EXPECT_EQ(texts(*box), "   『新』を|004『旧』に|上書き保存します。よろしいですか？|はい|いいえ");
  choose(*box, IDNO);
  // No reports -1, which keeps a refusal apart from 0 for done and from the failure codes.
  EXPECT_EQ(result, -1);
  EXPECT_EQ(sounds(), std::vector<std::string>{"se002"}) << "once: the question itself is silent";
  EXPECT_EQ(hook_calls(), std::vector<std::string>{"pre_save"}) << "no post_ hook";
  EXPECT_EQ(slot_name(3), cp932("旧"));

  hook_calls().clear();
  SaveAndNotify(3, 0, false, 0, 0, remember());
  // Discards the sound of the question, so the empty list below speaks for the save alone.
  sounds();
  choose(*front_box(), IDYES);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(slot_name(3), cp932("新"));
  EXPECT_EQ(hook_calls(), (std::vector<std::string>{"pre_save", "post_save"}));
  EXPECT_TRUE(sounds().empty()) << "the post_save hook played its own sound";
  ASSERT_TRUE(front_box());
  EXPECT_EQ(texts(*front_box()), "ゲームデータを保存しました。");
}

TEST_F(SaveLoadFlow, AHookThatAnswersFalseLeavesTheDefaultSound) {
  hook_answers()["post_save"] = false;
  Script::GetData("x", "here", false, false, false, 0);
  SaveAndNotify(5, 0, false, 0, 0, remember());
  EXPECT_EQ(result, 0) << "an empty slot is written without a question";
  EXPECT_EQ(sounds(), std::vector<std::string>{"se001"});
  EXPECT_EQ(texts(*front_box()), "ゲームデータを保存しました。");
}

TEST_F(SaveLoadFlow, AutomaticAndInterruptSlotsLoadWithoutAQuestion) {
  // The fourth argument is 1 here and for slot 4 further down, where it brings up the question, so
  // the slot number alone makes these four skip it.
  for (const int slot : {100, 105, 109, 110}) {
    SCOPED_TRACE(slot);
    hook_calls().clear();
    LoadAndNotify(slot, 0, false, 1, 0, remember());
    EXPECT_EQ(hook_calls().front(), "pre_load_no_ask");
    EXPECT_EQ(result, 1) << "nothing saved there";
    // Removes the failure box of this slot before the next one is tried.
    TopLevelMenuQueue().clear();
  }
  LoadAndNotify(4, 0, false, 1, 0, remember());
  // The list still holds the calls for slot 110, so the newest entry is the one to look at.
  EXPECT_EQ(hook_calls().back(), "pre_load");
  ASSERT_TRUE(front_box());
  // The question comes before the slot is read for loading, so an empty slot is asked about with
  // an empty name.
  EXPECT_EQ(texts(*front_box()), "『』を|ロードします。よろしいですか？|はい|いいえ");
  EXPECT_FALSE(result.has_value());
}

TEST_F(SaveLoadFlow, ASuccessfulLoadClosesEveryMenuAndReportsOnlyWhenAsked) {
  occupy(8, "chapter");
  hook_calls().clear();
  // An unrelated box, there to be closed by the load.
  OpenTopLevelMenu(std::make_shared<messagebox_t>(true, "open", nullptr, MB_OK, nullptr));
  LoadAndNotify(8, 0, true, -1, 0, remember());
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(TopLevelMenuQueue().empty()) << "no box, and the open one closed";
  EXPECT_EQ(hook_calls(), (std::vector<std::string>{"pre_load_no_ask", "post_load"}));

  // Here the fifth argument is 1 and the third is false, and the load ends with a result box.
  LoadAndNotify(8, 0, false, -1, 1, remember());
  ASSERT_TRUE(front_box());
  EXPECT_EQ(texts(*front_box()), "ゲームデータをロードしました。");
}

TEST_F(SaveLoadFlow, AFailedLoadWarnsAndRestartsOnlyWhenTheGameWasReset) {
  LoadAndNotify(12, 0, false, -1, 0, remember());
  EXPECT_EQ(result, 1);
  EXPECT_EQ(sounds(), std::vector<std::string>{"se003"});
  auto box = front_box();
  ASSERT_TRUE(box);
  EXPECT_EQ(texts(*box), "ゲームデータのロードに失敗しました。");
  // A null grid stands for a click that hits no row; the box closes on it all the same.
  box->menu().Decide(true, nullptr, false);  // a click anywhere closes it
  EXPECT_FALSE(restart_posted()) << "nothing had changed";
  // A command outside the slot range runs no flow and just plays the refusing sound.
  EXPECT_FALSE(OnSaveLoadCommand(40100, 0, 0)) << "no slot command";
  EXPECT_EQ(sounds(), std::vector<std::string>{"se003"});
}

TEST_F(SaveLoadFlow, AnAutomaticOrInterruptSaveThatCannotBeWrittenSaysSo) {
  // A full disk or a folder that cannot be written: the flow hears the
  // failure, warns, and neither says "saved" nor runs the post-save hook.
  const auto disk = faulty_disk();
  // The predicate is asked with the path of a write; answering true for any path makes both slots
  // fail.
  disk->write_fails = [](const std::wstring&) { return true; };
  for (const int slot : {105, 110}) {
    SCOPED_TRACE(slot);
    // Cleared for each slot, so the search for "saved" below covers this attempt alone.
    log.clear();
    hook_calls().clear();
    // The last argument is 1 for the interrupt slot and 0 for the automatic one, so the state fits
    // the slot it is written to.
    Script::GetData("lost", "here", false, false, false, slot == Script::kInterruptSlot ? 1 : 0);
    SaveAndNotify(slot, 0, false, -1, 0, remember());
    EXPECT_EQ(result, Script::kSaveWriteFailed);
    EXPECT_EQ(hook_calls(), std::vector<std::string>{"pre_save_no_ask"});
    EXPECT_EQ(sounds(), std::vector<std::string>{"se003"});
    auto box = front_box();
    ASSERT_TRUE(box);
    // rfind with position 0 tests for a prefix, since the box goes on with more text, at least its
    // button, after this sentence.
    EXPECT_EQ(texts(*box).rfind("ゲームデータの保存に失敗しました。", 0), 0u);
    box->menu().Decide(true, nullptr, false);
    EXPECT_EQ(log.text().find("saved"), std::string::npos);
    // A failed write must not leave a slot that looks usable.
    EXPECT_FALSE(Script::GetSaveSlotInfo(slot).valid);
  }
}

TEST_F(SaveLoadFlow, ALoadWhoseScriptCannotStartChangesNothing) {
  // A slot naming a script that is gone (or a label its script does not
  // know) is refused before the game is reset: the story runs on.
  occupy(4, "gone");
  occupy(5, "nolabel");
  // Both slots were saved while any label was accepted; from now on the story denies 'here'. Slot
  // 5 has to be tried before the file is erased, or the missing script would be reported first.
  ASSERT_EQ(luaL_dostring(g_ScriptManager->state, "function _story_exist_(l) return l ~= 'here' end"), 0);
  Script::SetVar("kept", 7);
  LoadAndNotify(5, 0, false, -1, 0, remember());
  EXPECT_EQ(result, Script::kLoadUnreadable);
  EXPECT_NE(log.text().find("its script has no such label"), std::string::npos);
  files.erase("\\g\\script\\story.scb");
  LoadAndNotify(4, 0, false, -1, 0, remember());
  EXPECT_EQ(result, Script::kLoadUnreadable);
  EXPECT_NE(log.text().find("its script cannot be found"), std::string::npos);
  // The log is not cleared between the two loads, so this covers both.
  EXPECT_EQ(log.text().find("load: slot"), std::string::npos);
  // A reset would have lost the variable, so the 7 shows that the refusal came before it.
  EXPECT_EQ(Script::GetVar("kept"), 7);
  ASSERT_NE(g_ScriptManager, nullptr);
  ASSERT_EQ(g_ScriptManager->frames.size(), 1u);
  EXPECT_EQ(g_ScriptManager->frames.back().name, "story");
  EXPECT_FALSE(restart_posted());
}

}  // namespace
