// The title functions seen from Lua: the data loaders, the modes and pages,
// the item names' formats, the gallery flags, the recollection calls and
// the staff roll's start.
#include <cstring>
#include <string>

#include "host/fs/fs.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "system/title/gallery.h"
#include "system/title/staff_roll.h"
#include "system/title/title_process.h"
#include "tests/script_api/api_fixture.h"
#include "tests/support/fld_tables.h"
#include "tests/support/main_window.h"
#include "tests/support/temp_roots.h"
#include "ui/list_menu/list_menu.h"
#include "ui/ui_hooks.h"

namespace script_test {
namespace {

// Feeds the title functions small data files built in memory and checks the outcome through Lua
// results, the gallery, the title state, the log and the script frames. The two builders make the
// file contents: names as 64-byte records padded with zeros, and one raw item record. The fixture
// writes them as .dat files into temporary folders before Lua loads them. Order matters: flags
// load after the code and the names, and items can be added once InitTitle and BeginAddTitleItem
// have run.
std::string Names(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) {
    std::string record = t;
    record.resize(64, '\0');
    out += record;
  }
  return out;
}

// One item without pictures at (10, 20)-(110, 70), left result 1.
std::string OneItem() {
  // Starts from zeros, so the fields not set below have a known value in the file; "*" stands
  // where a picture, script or label is absent.
  Title::TitleItemRecord r{};
  for (auto& p : r.pictures) std::strcpy(p, "*");
  std::strcpy(r.script, "*");
  std::strcpy(r.label, "*");
  r.columns = r.rows = r.largest = r.layout = 1;
  r.width = 100;
  r.height = 50;
  r.firstX = 10;
  r.firstY = 20;
  r.leftResult = 1;
  r.rightResult = -1;
  r.galleryFilter = -1;
  // The explicit size keeps the zero bytes, at which a plain C string would end.
  return std::string(reinterpret_cast<const char*>(&r), sizeof r);
}

// Gives each test the interface hooks, a main window and its own data folder, and clears away the
// menu and processes that a test may have left in the title's globals.
class TitleFunctions : public ApiHost {
 protected:
  void SetUp() override {
    ApiHost::SetUp();
    ui::fill_standalone_hooks();
    window_ = std::make_unique<test_support::main_window_t>();
  }
  // The menu and the processes go while the window and the host still exist. Not every test starts
  // a process, hence the null checks.
  void TearDown() override {
    Title::CloseMeMenu();
    if (Title::Globals().process) ReleaseProcess(Title::Globals().process);
    if (Title::StaffProcess()) ReleaseProcess(Title::StaffProcess());
    window_.reset();
    ApiHost::TearDown();
  }
  // The assertion leaves only this helper: a failed write marks the test as failed, but the test
  // body goes on.
  static void Data(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(test_support::put_data_file(name + ".dat", bytes));
  }
  test_support::temp_roots_t roots_;
  std::unique_ptr<test_support::main_window_t> window_;
};

TEST_F(TitleFunctions, DataLoadersRefuseShortFilesAndIgnoreRemainders) {
  Data("code3", "abc");
  EXPECT_EQ(Eval("return LoadTitleScranbleData('code3')"), "false");
  EXPECT_NE(log.text().find("Title: LoadScranbleCode error."), std::string::npos);
  EXPECT_EQ(Eval("return LoadTitleFlagData(1)"), "false") << "no names, no code";
  EXPECT_NE(log.text().find("Title: LoadFlag error."), std::string::npos);
  // Three records of 64 bytes and 8 spare ones make 200 bytes: three entries, with the remainder
  // ignored.
  Data("names", Names({"ev01", "ev02", "ev03"}) + std::string(8, 'x'));
  EXPECT_EQ(Eval("return LoadTitleNameData('names')"), "true");
  EXPECT_EQ(Title::Gallery().entries.size(), 3u);
  EXPECT_EQ(Eval("return LoadTitleFlagData(1)"), "false") << "the code is still missing";
  // A missing balloon file is accepted, while one of 63 bytes, a byte short of a record, is
  // refused.
  EXPECT_EQ(Eval("return LoadTitleBalloonData('absent')"), "true");
  Data("short", std::string(63, 'x'));
  EXPECT_EQ(Eval("return LoadTitleBalloonData('short')"), "false");
  EXPECT_EQ(Eval("return LoadTitleNameData('short')"), "false");
  EXPECT_EQ(Title::Gallery().entries.size(), 3u) << "the table stays as it was";
}

TEST_F(TitleFunctions, PagesLoadWithoutAModeAndWrapAroundTheirMaximum) {
  // One maximum for each mode: mode 0 has 3 pages, and the -1 leaves mode 1 without any.
  std::int32_t pages[2] = {3, -1};
  Data("pages", std::string(reinterpret_cast<const char*>(pages), sizeof pages));
  EXPECT_EQ(Eval("SetTitleMode(1) return LoadTitlePageData('pages')"), "true");
  EXPECT_EQ(Eval("return GetTitleMode()"), "-1");
  EXPECT_EQ(Eval("return GetTitlePage()"), "-1");
  // In mode 0 the page goes from the unset -1 to 3, then forward past the maximum to 1, then back
  // past the first page to 3.
  EXPECT_EQ(Eval("SetTitleMode(0) NextTitlePage() return GetTitlePage()"), "3") << "from unset";
  EXPECT_EQ(Eval("NextTitlePage() return GetTitlePage()"), "1");
  EXPECT_EQ(Eval("BackTitlePage() return GetTitlePage()"), "3");
  EXPECT_EQ(Eval("SetTitleMode(1) SetTitlePage(2) NextTitlePage() return GetTitlePage()"), "2")
      << "a mode without pages does not step";
  // Here the maximum comes from the script instead of the file: with 2 pages, the step from page 2
  // wraps to 1.
  EXPECT_EQ(Eval("SetTitleMode(5) SetTitlePageMax(2) SetTitlePage(2) NextTitlePage() return GetTitlePage()"), "1");
  Data("none", "abc");
  EXPECT_EQ(Eval("return LoadTitlePageData('none')"), "false");
  EXPECT_NE(log.text().find("Title: LoadPage error."), std::string::npos);
}

TEST_F(TitleFunctions, ItemNamesTakeTheNumberThroughTheCheckedFormat) {
  Data("items04", OneItem());
  // This file really has "%02d" in its name: a number of -1 takes the name as it stands, whereas 4
  // turns the same text into items04.
  Data("items%02d", OneItem());
  EXPECT_EQ(Eval("return _AddTitleItem('items%02d', 4, '')"), "false") << "no title state";
  Eval("InitTitle() BeginAddTitleItem()");
  EXPECT_EQ(Eval("return _AddTitleItem('items%02d', 4, nil)"), "true");
  EXPECT_EQ(Eval("return _AddTitleItem('items%02d', -1, '')"), "true");
  // A format other than a number's is refused, and so is a name of 264 characters.
  EXPECT_EQ(Eval("return _AddTitleItem('items%s', 4, '')"), "false");
  EXPECT_EQ(Eval("return _AddTitleItem(string.rep('a', 264), -1, '')"), "false");
  EXPECT_NE(log.text().find("Title: AddItem error."), std::string::npos);
  Eval("EndAddTitleItem()");
  // The two accepted calls count; the refused ones leave no half-made item behind.
  EXPECT_EQ(Title::State()->items.size(), 2u);
}

TEST_F(TitleFunctions, PlaceholderNamesNeverNeedAFlag) {
  Data("names", Names({"ev01a+*ev01b"}));
  std::uint32_t code = 9;
  Data("code", std::string(reinterpret_cast<const char*>(&code), 4));
  // The chain runs from left to right and stops at the first false, so the flags load last, after
  // the code and names they need.
  EXPECT_EQ(Eval("return LoadTitleScranbleData('code') and LoadTitleNameData('names') and LoadTitleFlagData(3)"),
            "true");
  EXPECT_EQ(Eval("return CheckFullCompFlag()"), "false");
  // One flag completes the entry, since the starred name is not required; asked for by itself,
  // that name still counts as not set.
  Eval("_SetMemory('ev01a')");
  EXPECT_EQ(Eval("return CheckFullCompFlag()"), "true");
  EXPECT_EQ(Eval("return CheckFlag('*ev01b')"), "false");
  EXPECT_EQ(Eval("return CheckFlag('EV01A')"), "true");
  EXPECT_EQ(Eval("return GetSave99Flag(0)"), "1");
  EXPECT_EQ(Eval("return GetSave99Flag(-1)"), "0");
  // Just the low byte is kept: 258 - 256 = 2. Index 4 takes no value and reads 0.
  EXPECT_EQ(Eval("SetSave99Flag(0, 258) return GetSave99Flag(0)"), "2");
  EXPECT_EQ(Eval("SetSave99Flag(4, 1) return GetSave99Flag(4)"), "0");
  EXPECT_EQ(Eval("return SetFullCompFlag(false) and GetSave99Flag(0)"), "3");
}

TEST_F(TitleFunctions, ARecollectionOfOneNameCallsTheTitleAtOnce) {
  File("title", FlowScript("title", "{}", "top _mecall"));
  Data("names", Names({"ev01"}));
  Data("items", OneItem());
  EXPECT_EQ(Eval("return LoadTitleNameData('names')"), "true");
  Eval("InitTitle() BeginAddTitleItem() _AddTitleItem('items', -1, '') EndAddTitleItem() _ExecTitle()");
  ASSERT_NE(Title::Globals().process, nullptr);
  // A value the call does not produce, so that the 0 read after the update must have been written
  // by it.
  Script::SetVar("Result", 9);
  Eval("_MeMenu(0, 'one', '', '', '', '', '', '', '')");
  EXPECT_FALSE(Title::MeMenuOpen());
  // With a single name there is nothing to choose, so no menu opens; the title process does the
  // rest in its next update and calls the title script at _mecall.
  Title::Globals().process->Update(0.0);
  EXPECT_EQ(Script::GetVar("Result"), 0);
  ASSERT_NE(g_ScriptManager, nullptr);
  ASSERT_FALSE(g_ScriptManager->frames.empty());
  EXPECT_EQ(g_ScriptManager->frames.back().label, "_mecall");
}

TEST_F(TitleFunctions, GalleryCallsOutsideTheTableDoNothing) {
  File("ev01b", FlowScript("ev01b", "{}", "scene"));
  // One entry, index 0, with two names joined by "+", so 0 and 1 are the valid name numbers and
  // entry 1 lies outside the table.
  Data("names", Names({"ev01a+ev01b"}));
  EXPECT_EQ(Eval("return LoadTitleNameData('names')"), "true");
  const std::string before = Frames();
  Eval("_CallVisual(1, '', '', '') _CallVisual(-1, '', '', '') _MeCall(0, 'scene') CaptureVisual(5)");
  EXPECT_EQ(Frames(), before) << "no recollection entry yet";
  Eval("_MeMenu(5, '', '', '', '', '', '', '', '') _MeCall(0, 'scene')");
  EXPECT_EQ(Frames(), before);
  // Sets the current entry directly, so that the calls below are refused for their name number and
  // not for want of an entry.
  Title::Gallery().currentEntry = 0;
  Eval("_MeCall(2, 'scene') _MeCall(-1, 'scene')");
  EXPECT_EQ(Frames(), before);
  // Number 1 picks the second name, ev01b, and puts its script on the frames at the label given.
  Eval("_MeCall(1, 'scene')");
  EXPECT_EQ(Frames(), before.empty() ? "ev01b:scene" : before + " ev01b:scene");
  EXPECT_NE(Eval("CaptureVisual()").find("ERROR"), std::string::npos);
}

TEST_F(TitleFunctions, TheTitleWithoutItsStateOrProcessIsLogged) {
  // All the calls share one chunk, so an error raised by the first would keep the second one's
  // line out of the log.
  Eval("CaptureTitle() ActiveMouse() ExitTitle() InitMouse() BeginAddTitleItem() EndAddTitleItem()");
  EXPECT_NE(log.text().find("Title: CaptureTitle without a title."), std::string::npos);
  EXPECT_NE(log.text().find("Title: ActiveMouse without a title."), std::string::npos);
}

TEST_F(TitleFunctions, TheStaffRollStartsItsProcess) {
  // The missing data makes the result false, yet the process exists afterwards and has taken the
  // second argument as its white text setting.
  EXPECT_EQ(Eval("return _BeginStaffroll('absent', true)"), "false");
  ASSERT_NE(Title::StaffProcess(), nullptr);
  EXPECT_TRUE(Title::StaffProcess()->whiteText);
  // An error in InterruptSkip would return error text instead of the 1.
  EXPECT_EQ(Eval("InterruptSkip() return 1"), "1");
  EXPECT_EQ(Script::GetReplayRecord().replayStop, 1);
}

}  // namespace
}  // namespace script_test
