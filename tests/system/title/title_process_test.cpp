// The title process: the mouse on its items, the keys through the cursor,
// the recollection menu holding the input, the calls of an item's label and
// the end of the title.
#include "host/ui/answerer.h"
#include "host/ui/ui.h"
#include "scenario/state/ScenarioHooks.h"
#include "scenario/state/ScriptVariables.h"
#include "system/title/gallery.h"
#include "system/title/title_process.h"
#include "tests/support/core_surroundings_double.h"
#include "tests/support/effect_services_double.h"
#include "tests/system/title/title_fixture.h"
#include "ui/list_menu/list_menu.h"

namespace title_test {
namespace {

class TitleProcess : public TitleTest {
 protected:
  void SetUp() override {
    TitleTest::SetUp();
    // Two items side by side: (10, 20)-(110, 70) result 1 and (130, 20)-(230, 70) result 2.
    Title::TitleItemRecord record = GridRecord(2, 1, 2, 1);
    record.rightResult = -1;
    MakeTitle({record});
    Exec();
    ASSERT_NE(process, nullptr);
    Sounds();
  }
  // The title's process, past its first frame (nothing held: it takes input).
  void Exec() {
    Title::ExecTitle();
    process = Title::Globals().process;
    if (process) process->Update(0.0);
  }
  int Send(UINT message, int x, int y, WPARAM wparam = 0) {
    return process->WindowMessage(g_MainWindow, message, wparam, At(x, y));
  }
  Title::CTitleProcess* process = nullptr;
};

TEST_F(TitleProcess, PressingOnOneItemAndReleasingOnAnotherChoosesNothing) {
  Send(WM_LBUTTONDOWN, 50, 40);
  EXPECT_EQ(Title::State()->pressed, 0);
  Send(WM_LBUTTONUP, 150, 40);
  EXPECT_EQ(Title::State()->chosen, -1);
  EXPECT_EQ(Title::State()->callPending, -1);
  EXPECT_EQ(Title::State()->hovered, 1);
  EXPECT_TRUE(Sounds().empty());
  Send(WM_LBUTTONDOWN, 150, 40);
  Send(WM_LBUTTONUP, 160, 50);
  EXPECT_EQ(Title::State()->chosen, 1);
  EXPECT_EQ(Title::State()->callPending, 1);
  EXPECT_EQ(Script::GetVar("Result"), 2);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"se001"});
}

// The key that brought the screen (the Enter that ended the story) is no
// choice on it: until everything is let go, keys and clicks are not taken.
TEST_F(TitleProcess, WhatIsHeldWhenTheScreenComesIsNoChoice) {
  MakeTitle({GridRecord(2, 1, 2, 1)});
  Title::ExecTitle();
  process = Title::Globals().process;
  Drain();
  Send(WM_KEYDOWN, 0, 0, VK_RETURN);
  Send(WM_LBUTTONDOWN, 50, 40);
  Send(WM_LBUTTONUP, 50, 40);
  EXPECT_TRUE(Drain().empty());
  EXPECT_EQ(Title::State()->chosen, -1);
  process->Update(0.0);
  Send(WM_LBUTTONDOWN, 50, 40);
  Send(WM_LBUTTONUP, 50, 40);
  EXPECT_EQ(Title::State()->chosen, 0) << "once let go";
}

TEST_F(TitleProcess, ARightClickWithoutARightResultDoesNothing) {
  Script::SetVar("Result", 7);
  Send(WM_RBUTTONDOWN, 50, 40);
  Send(WM_RBUTTONUP, 50, 40);
  EXPECT_EQ(Title::State()->callPending, -1);
  EXPECT_EQ(Script::GetVar("Result"), 7);
  EXPECT_TRUE(Sounds().empty());
}

TEST_F(TitleProcess, ARightResultIsCalledWithItsSound) {
  Title::TitleItemRecord record = GridRecord(1, 1, 1, 1);
  record.rightResult = 30;
  MakeTitle({record});
  Exec();
  Send(WM_RBUTTONDOWN, 50, 40);
  EXPECT_EQ(Title::State()->callPending, 0);
  EXPECT_EQ(Script::GetVar("Result"), 30);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"se002"});
}

TEST_F(TitleProcess, TheApplicationsKeyIsEscapeARightClick) {
  Drain();
  Send(WM_KEYDOWN, 0, 0, VK_APPS);
  std::vector<UINT> messages;
  for (const posted_t& p : Drain()) messages.push_back(p.message);
  EXPECT_EQ(messages, (std::vector<UINT>{WM_RBUTTONDOWN, WM_RBUTTONUP}));
}

TEST_F(TitleProcess, MovingOverAnItemHoversItWithItsSound) {
  Send(WM_MOUSEMOVE, 50, 40);
  EXPECT_EQ(Title::State()->hovered, 0);
  Send(WM_MOUSEMOVE, 60, 40);
  Send(WM_MOUSEMOVE, 500, 400);
  EXPECT_EQ(Title::State()->hovered, -1);
  EXPECT_EQ(Sounds(), std::vector<std::string>{"se004"});
}

// A column of places as the town shows them: a click on the picture at the
// height of the last one chooses nothing; Down then puts the pointer on the
// first place, and Enter chooses that one, not the last.
TEST_F(TitleProcess, AfterAClickBesideTheColumnDownAndEnterChooseTheFirstPlace) {
  MakeTitle({GridRecord(1, 3, 3, 1)});  // (10, 20)-(110, 70), 60 apart, results 1 to 3
  Exec();
  const auto deliver = [this] {
    for (const posted_t& p : Drain())
      if (p.message != WM_KEYDOWN) Send(p.message, p.x, p.y);
  };
  POINT screen{400, 160};
  ClientToScreen(g_MainWindow, &screen);
  SetCursorPos(screen.x, screen.y);
  Send(WM_MOUSEMOVE, 400, 160);
  Send(WM_LBUTTONDOWN, 400, 160);
  Send(WM_LBUTTONUP, 400, 160);
  EXPECT_EQ(Title::State()->chosen, -1);
  Send(WM_KEYDOWN, 0, 0, VK_DOWN);
  deliver();
  EXPECT_EQ(Title::State()->hovered, 0) << "the first place";
  Send(WM_KEYDOWN, 0, 0, VK_RETURN);
  deliver();
  EXPECT_EQ(Title::State()->chosen, 0);
  EXPECT_EQ(Script::GetVar("Result"), 1);
}

TEST_F(TitleProcess, WithTheRecollectionMenuOpenClicksReachTheMenu) {
  Title::Gallery().entries = {"ev01a+ev01b"};
  Title::Gallery().flags = {3};
  Title::MeMenu(0, {"a", "b"});
  ASSERT_TRUE(Title::MeMenuOpen());
  EXPECT_EQ(Send(WM_LBUTTONDOWN, 50, 40), 1);
  EXPECT_EQ(Send(WM_LBUTTONUP, 50, 40), 1);
  EXPECT_EQ(Title::State()->chosen, -1);
}

TEST_F(TitleProcess, AChosenLabelIsCalledInItsScript) {
  files["\\g\\script\\menu.scb"] = FlowScriptText("menu");
  files["\\g\\script\\start.scb"] = FlowScriptText("start");
  Title::TitleItemRecord record = GridRecord(1, 1, 1, 1);
  std::strcpy(record.script, "menu");
  std::strcpy(record.label, "chosen");
  MakeTitle({record});
  Exec();
  Send(WM_LBUTTONDOWN, 50, 40);
  Send(WM_LBUTTONUP, 50, 40);
  process->Update(0.0);
  ASSERT_NE(g_ScriptManager, nullptr);
  ASSERT_FALSE(g_ScriptManager->frames.empty());
  EXPECT_EQ(g_ScriptManager->frames.back().label, "chosen");
  EXPECT_EQ(g_ScriptManager->frames.back().name, "menu");
  EXPECT_EQ(Title::State()->lastCalled, 0);
}

TEST_F(TitleProcess, ExitEndsTheTitleAndAnotherProcessOnTopPutsItAside) {
  CProcess* other = new CProcess("Other");
  process->Update(0.0);
  EXPECT_FALSE(process->active);
  EXPECT_FALSE(process->visible);
  ReleaseProcess(other);
  Title::ActiveMouse();
  EXPECT_TRUE(process->active);
  EXPECT_TRUE(Title::Globals().waitRelease);
  Title::ExitTitle();
  process->Update(0.0);
  EXPECT_EQ(Title::Globals().process, nullptr);
  EXPECT_EQ(Title::State(), nullptr);
  EXPECT_EQ(FindProcessByName("Title"), nullptr);
}

// Each update brings the effect camera and the effect lights up to date
// and then steps the effects, in that order.
TEST_F(TitleProcess, EachUpdateLightsTheEffectsBeforeTheyStep) {
  ostrel::test::effect_services_double_t& effects = ostrel::test::effect_services_double_t::get();
  process->Update(0.5);
  EXPECT_EQ(effects.calls, (std::vector<std::string>{"camera", "update"}));
  EXPECT_EQ(effects.steps, (std::vector<double>{0.5}));
}

// The pointer takes the drop shape over a selectable item and the normal one
// elsewhere.
TEST_F(TitleProcess, TheHoverShapesThePointer) {
  ostrel::test::core_surroundings_double_t& shell = ostrel::test::core_surroundings_double_t::get();
  Send(WM_MOUSEMOVE, 50, 40);
  Send(WM_MOUSEMOVE, 500, 400);
  EXPECT_EQ(shell.cursor_modes, (std::vector<int>{2, 1}));
}

// WM_USER opens the main menu's load slots at the pointer, with the game in
// the dialog mode meanwhile; the slot chosen there reaches the window.
TEST_F(TitleProcess, TheUserMessageOpensTheLoadSlotsAtThePointer) {
  const HMENU bar = CreateMenu();
  const HMENU file = CreatePopupMenu();
  const HMENU load = CreatePopupMenu();
  AppendMenuA(load, MF_STRING, 40205, "slot 6");
  AppendMenuA(file, MF_POPUP, reinterpret_cast<UINT_PTR>(load), "load");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "file");
  ASSERT_TRUE(SetMenu(g_MainWindow, bar));
  std::vector<bool> dialog;
  Script::ScenarioHooks().enable_dialog_box = [&dialog](bool on) { dialog.push_back(on); };
  host::ui::answerer().clear();
  host::ui::answerer().push_popup_command(40205);
  Drain();
  EXPECT_EQ(Send(WM_USER, 0, 0), 0);
  ASSERT_EQ(host::ui::answerer().asked().size(), 1u);
  EXPECT_EQ(host::ui::answerer().asked()[0].kind, host::ui::asked_t::popup_menu);
  EXPECT_EQ(dialog, (std::vector<bool>{true, false}));
  bool chosen = false;
  for (const posted_t& p : Drain()) chosen = chosen || (p.message == WM_COMMAND && LOWORD(p.wparam) == 40205);
  EXPECT_TRUE(chosen);
  SetMenu(g_MainWindow, nullptr);
  DestroyMenu(bar);
}

TEST_F(TitleProcess, PagesWrapAroundTheirMaximum) {
  Title::SetTitleMode(0);
  Title::SetTitlePageMax(3);
  struct {
    std::int32_t from, step, to;
  } const cases[] = {{3, 1, 1}, {1, -1, 3}, {-1, 1, 3}, {-1, -1, 3}, {2, 1, 3}};
  for (const auto& c : cases) {
    Title::SetTitlePage(c.from);
    Title::TitlePageStep(c.step);
    EXPECT_EQ(Title::GetTitlePage(), c.to) << c.from << " " << c.step;
  }
  Title::SetTitleMode(-1);
  Title::TitlePageStep(1);
  EXPECT_EQ(Title::GetTitlePage(), -1);
}

}  // namespace
}  // namespace title_test
