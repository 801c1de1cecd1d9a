// The save and load screens: the modes with their prompts and sounds, which
// slots can be chosen per screen and mode, the drags by mouse messages, how
// a save closes the screens, the newest saves, and how a slot is drawn.
#include "system/menu/save_load_menu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>
#include <string>

#include "host/win/win.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/save/SlotFiles.h"
#include "system/menu/openers.h"
#include "system/menu/system_menu.h"
#include "tests/system/system_fixture.h"

namespace {

using ostrel::system::load_menu_t;
using ostrel::system::save_load_menu_t;
using ostrel::system::save_menu_t;
using ostrel::system::TopLevelMenuQueue;

// Drives the save and load screens by direct calls, key frames and mouse messages, then checks the
// mode, the sounds, the menu queue and the slots on disk. Slots count from 0, ten to a page. Mode
// 0 is idle, 1 and 2 wait for the source of a copy or move, and 4 and 5 for its destination;
// Cancel goes back along the same path. A question is a message box put in front of the screen in
// the same queue, so the queue's size tells whether one was asked.
class SaveLoadScreen : public system_test::SystemTest {
 protected:
  void SetUp() override {
    SystemTest::SetUp();
    // The script has to be in the file table before ExecScript looks for it.
    files["\\g\\script\\story.scb"] =
        "function _story_exist_(l) return true end\n"
        "function _story_jump_(l) end\n"
        "function _story_loop_(l) return nil end\n";
    ASSERT_TRUE(ExecScript("\\g\\script\\story.scb", "start"));
    // These flags permit the screens' operations; the switching test later clears flag 1 to forbid
    // saving.
    for (int flag : {0, 1, 2}) Script::SetSystemFlag(flag, 1);
  }
  // Saves through the real path, then reads the sounds once to drop those of the save.
  void occupy(int slot, const char* name) {
    ASSERT_EQ(save_to(slot, name), Script::kSaveDone);
    sounds();
  }
  // An automatic save: a normal save's file under the automatic slot's number.
  void occupy_auto(int slot, int from) {
    // Files are numbered one above their slots: occupy_auto(101, 5) copies file 6 to file 102. The
    // rescan is needed because the slot directory does not notice a file put there by hand.
    put(slot + 1, bytes(from + 1));
    Script::ScanSaveSlots(true);
  }
  // The screen is built before it is queued, so its items and page exist when a test looks at
  // them, and the sounds of opening are dropped.
  template <class Screen>
  std::shared_ptr<Screen> open(bool system_menu = true) {
    auto screen = std::make_shared<Screen>(system_menu, false, -1, 0);
    screen->Build(nullptr);
    ostrel::system::OpenTopLevelMenu(screen);
    sounds();
    return screen;
  }
  std::string prompt(const save_load_menu_t& s) { return host::text::cp932_to_utf8(s.prompt()); }
  // The centre of a slot's cell on the shown page.
  static POINT centre_of(save_load_menu_t& s, int slot) {
    // A page has two columns of five rows: slot 7 is column 1, row 2 and slot 12 is column 0, row
    // 2. Only the place on the page is worked out, so the slot's own page must be shown already.
    const menu2::SRect r = s.page_grid(s.page())->GetCellRect({(slot % 10) / 5, slot % 5});
    return {static_cast<LONG>((r.left + r.right) / 2), static_cast<LONG>((r.top + r.bottom) / 2)};
  }
  static POINT tab_centre(save_load_menu_t& s, int page) {
    // The page tabs are row 0 of the outer menu, one column to a page.
    const menu2::SRect r = s.menu().GetCellRect({page, 0});
    return {static_cast<LONG>((r.left + r.right) / 2), static_cast<LONG>((r.top + r.bottom) / 2)};
  }
  static void mouse(save_load_menu_t& s, UINT message, POINT at, WPARAM keys = MK_LBUTTON) {
    // The message goes straight to the host window's handler, so its effect is complete when this
    // returns.
    s.host()->WindowMessage(g_MainWindow, message, keys, MAKELPARAM(at.x, at.y));
  }
  // Press on one slot, move off it by 20 pixels and back, and hold.
  static void grab(save_load_menu_t& s, int slot, WPARAM keys = MK_LBUTTON) {
    const POINT c = centre_of(s, slot);
    mouse(s, WM_LBUTTONDOWN, c);
    // 20 pixels are past the 16 that turn a press into a drag, and no release follows, so the drag
    // goes on.
    mouse(s, WM_MOUSEMOVE, {c.x + 20, c.y}, keys);
  }
};

TEST_F(SaveLoadScreen, ModesPromptsAndSounds) {
  occupy(3, "three");
  auto s = open<save_menu_t>();
  EXPECT_EQ(s->mode(), 0);
  EXPECT_EQ(prompt(*s), "");
  s->OnCommandButton(1);
  EXPECT_EQ(prompt(*s), "コピーするデータを選んでください");
  // The same button again leaves the mode, and it plays the same sound as entering it.
  s->OnCommandButton(1);
  EXPECT_EQ(s->mode(), 0) << "コピー twice";
  EXPECT_EQ(sounds(), (std::vector<std::string>{"se001", "se001"}));

  struct case_t {
    int button;
    int mode_after_source;
    const char* destination_prompt;
    int back_to;
    const char* back_prompt;
  };
  // Each round ends in mode 0, which the next one needs. Copying goes 1, 4, back to 1 and then 0;
  // moving goes 2, 5, 2 and 0.
  for (const case_t& c : {case_t{1, 4, "コピー先を選んでください", 1, "コピーするデータを選んでください"},
                          case_t{2, 5, "移動先を選んでください", 2, "移動するデータを選んでください"}}) {
    s->OnCommandButton(c.button);
    s->ChooseSlot(3);
    EXPECT_EQ(s->mode(), c.mode_after_source);
    EXPECT_EQ(s->source(), 3);
    EXPECT_EQ(prompt(*s), c.destination_prompt);
    s->Cancel();
    EXPECT_EQ(s->mode(), c.back_to);
    EXPECT_EQ(prompt(*s), c.back_prompt);
    s->Cancel();
    EXPECT_EQ(s->mode(), 0);
    EXPECT_EQ(sounds(), (std::vector<std::string>{"se001", "se001", "se002", "se002"}));
  }

  // A copy onto itself ends the copy mode and copies nothing.
  s->OnCommandButton(1);
  s->ChooseSlot(3);
  // Drops the sounds of starting the copy, so the check below sees only that of the second choice.
  sounds();
  s->ChooseSlot(3);
  EXPECT_EQ(s->mode(), 0);
  EXPECT_EQ(sounds(), std::vector<std::string>{"se001"});
  // The one entry is the screen itself; a question would be a second.
  EXPECT_EQ(TopLevelMenuQueue().size(), 1u) << "no question";
  EXPECT_FALSE(Script::GetSaveSlotInfo(4).valid);

  // Cancel in mode 0 closes the screen.
  s->Cancel();
  EXPECT_TRUE(TopLevelMenuQueue().empty());
}

TEST_F(SaveLoadScreen, CopyAsksOnlyOverAnOccupiedSlotAndDeleteAsks) {
  occupy(3, "three");
  occupy(7, "seven");
  auto s = open<save_menu_t>();
  s->OnCommandButton(1);
  s->ChooseSlot(3);
  s->ChooseSlot(8);  // empty: at once
  EXPECT_EQ(slot_name(8), "three");
  // After a copy the screen waits for the next source, so slot 3 can be chosen again at once.
  EXPECT_EQ(s->mode(), 1);
  s->ChooseSlot(3);
  s->ChooseSlot(7);
  ASSERT_TRUE(front_box());
  // Slots are shown one higher and with three digits: slot 3 is 004 and slot 7 is 008.
  EXPECT_EQ(texts(*front_box()), "004『three』を|008『seven』に|上書きコピーします。よろしいですか？|はい|いいえ");
  // The destination stays marked while the question is open and loses the mark with the answer.
  EXPECT_EQ(s->marked(), 7);
  choose(*front_box(), IDNO);
  EXPECT_EQ(slot_name(7), "seven");
  EXPECT_EQ(s->marked(), -1);

  // The Delete key on an occupied slot asks; after either answer mode 0 again.
  s->Cancel();
  s->Cancel();
  // No comes first, so the slot is still there to be deleted in the second round.
  for (int answer : {IDNO, IDYES}) {
    ASSERT_EQ(s->mode(), 0);
    // Column 1, row 2 is slot 1 * 5 + 2 = 7.
    s->page_grid(0)->SetCursor({1, 2}, false);  // slot 7
    // A frame without keys makes the Delete in the next one a new press.
    frame({});
    frame({0xD3});
    ASSERT_TRUE(front_box());
    EXPECT_EQ(texts(*front_box()), "008『seven』を|削除します。よろしいですか？|はい|いいえ");
    choose(*front_box(), answer);
    EXPECT_EQ(s->mode(), 0);
    EXPECT_EQ(prompt(*s), "");
  }
  EXPECT_FALSE(Script::GetSaveSlotInfo(7).valid);
}

TEST_F(SaveLoadScreen, WhichSlotsCanBeChosen) {
  occupy(3, "three");
  {
    // The save's time in the user's date and time formats (the C locale's here).
    const char* saved_locale = std::getenv("LC_ALL");
    // Copied, because the pointer from getenv may no longer be valid once setenv has changed the
    // variable.
    const std::string before = saved_locale ? saved_locale : "";
    ::setenv("LC_ALL", "C", 1);
    auto save = open<save_menu_t>();
    // The time is already formatted when the screen has opened, so the locale can go back at once;
    // a variable that was not set before is removed again.
    saved_locale ? ::setenv("LC_ALL", before.c_str(), 1) : ::unsetenv("LC_ALL");
    // Only the shape is checked, since the time of the save differs on each run.
    EXPECT_TRUE(std::regex_match(save->item(3)->lines[3].text, std::regex(R"(\d\d/\d\d/\d\d \d\d:\d\d:\d\d)")))
        << save->item(3)->lines[3].text;
    EXPECT_TRUE(save->item(4)->selectable) << "an empty slot on the save screen";
    EXPECT_EQ(host::text::cp932_to_utf8(save->item(4)->lines[1].text), "データ無し");
    EXPECT_TRUE(save->item(4)->lines[3].text.empty());
    EXPECT_EQ(save->item(0)->kind, 4);
    EXPECT_EQ(save->page_count(), 10);
    // Deleting turns the choice round: occupied slots can be chosen and empty ones cannot.
    save->OnCommandButton(3);
    EXPECT_TRUE(save->item(3)->selectable);
    EXPECT_FALSE(save->item(4)->selectable) << "nothing to delete";
    save->SetPage(9);
    // The save screen has pages 0 to 9, so this request is ignored and page 9 stays.
    save->SetPage(10);
    EXPECT_EQ(save->page(), 9) << "no pages 10 and 11";
    TopLevelMenuQueue().clear();
  }
  auto load = open<load_menu_t>();
  // The load screen adds page 10 for automatic saves and page 11, on which only slot 110 has a
  // use.
  EXPECT_EQ(load->page_count(), 12);
  EXPECT_FALSE(load->item(4)->selectable) << "an empty slot on the load screen";
  EXPECT_TRUE(load->item(3)->selectable);
  EXPECT_EQ(load->item(3)->kind, 5) << "the newest save";
  frame({});
  frame({0x0C});  // minus: the automatic page
  EXPECT_EQ(load->page(), 10);
  load->SetPage(11);
  for (int slot = 111; slot < 120; ++slot) {
    EXPECT_FALSE(load->item(slot)->selectable);
    EXPECT_TRUE(load->item(slot)->lines[0].text.empty()) << "blank";
  }
  EXPECT_FALSE(load->item(110)->selectable) << "no interrupt save";
}

TEST_F(SaveLoadScreen, QuickSlotIsNeverNewAndTiesKeepTheLowerSlot) {
  occupy(0, "quick");
  auto s = open<load_menu_t>();
  EXPECT_EQ(s->item(0)->kind, 4);
  EXPECT_EQ(s->newest_normal(), -1) << "the quick slot is left out";
  // The directory is changed directly to get exact times. The screen is open by now, so
  // FindNewestSaves has to be called again to see them.
  auto& dir = Script::GetSaveContainerState().slotDirectory;
  // The higher slot is filled first, so the win of 102 comes from its number and not from the
  // order of writing.
  for (int slot : {104, 102}) {
    dir[static_cast<std::size_t>(slot)].valid = true;
    dir[static_cast<std::size_t>(slot)].lastWriteTime = 5000;
  }
  dir[35].valid = true;
  // Far older than the quick save made above, yet it becomes the newest normal save, because slot
  // 0 does not compete. Automatic saves are compared only among themselves.
  dir[35].lastWriteTime = 100;
  EXPECT_EQ(s->FindNewestSaves(), 3);
  EXPECT_EQ(s->newest_auto(), 102);
  EXPECT_EQ(s->newest_normal(), 35);
  EXPECT_EQ(s->SlotKind(102), 5);
  // Same time as slot 102, but only one automatic save is marked as newest.
  EXPECT_EQ(s->SlotKind(104), 1);
}

TEST_F(SaveLoadScreen, DragsByMouseMessages) {
  occupy(5, "five");
  occupy(12, "twelve");
  auto s = open<save_menu_t>();
  s->SetPage(0);

  // 5 onto 12 through the tab "2": the two change places without a question.
  grab(*s, 5);
  ASSERT_EQ(s->dragged(), 5);
  // Without Ctrl a normal save is moved, so the drag goes straight to choosing a destination.
  EXPECT_EQ(s->mode(), 5);
  EXPECT_FALSE(s->command_buttons().visible);
  mouse(*s, WM_MOUSEMOVE, tab_centre(*s, 1));
  EXPECT_EQ(s->page(), 1) << "hovering a tab shows its page";
  // The centre of slot 12 is right only now that hovering the tab has brought its page up.
  mouse(*s, WM_LBUTTONUP, centre_of(*s, 12), 0);
  EXPECT_EQ(slot_name(12), "five");
  EXPECT_EQ(slot_name(5), "twelve");
  EXPECT_EQ(s->mode(), 0);
  EXPECT_EQ(sounds(), std::vector<std::string>{"se001"});
  EXPECT_TRUE(s->command_buttons().visible);

  // Hovering the tab "3" shows slots 20-29.
  grab(*s, 12);
  mouse(*s, WM_MOUSEMOVE, tab_centre(*s, 2));
  EXPECT_EQ(s->page(), 2);
  EXPECT_NE(s->item(20), nullptr);
  // Back to page 0, where slots 2 and 5 are.
  mouse(*s, WM_MOUSEMOVE, tab_centre(*s, 0));
  // Ctrl copies; over an occupied slot it asks.
  mouse(*s, WM_MOUSEMOVE, centre_of(*s, 2), MK_LBUTTON | MK_CONTROL);
  EXPECT_EQ(s->mode(), 4);
  mouse(*s, WM_LBUTTONUP, centre_of(*s, 5), 0);
  ASSERT_TRUE(front_box()) << "slot 5 is occupied";
  choose(*front_box(), IDYES);
  EXPECT_EQ(slot_name(5), "five");
  // The source still has its save, so this was a copy although the release itself came without
  // Ctrl.
  EXPECT_EQ(slot_name(12), "five");
  EXPECT_EQ(s->mode(), 0);

  // An automatic save copies by default and the bin refuses it.
  TopLevelMenuQueue().clear();
  // Slot 5 holds "five" by now, and its file becomes the automatic save in slot 101.
  occupy_auto(101, 5);
  auto load = open<load_menu_t>();
  load->SetPage(10);
  grab(*load, 101);
  EXPECT_EQ(load->mode(), 4);
  const RECT bin = load->bin_rect();
  sounds();
  mouse(*load, WM_LBUTTONUP, {(bin.left + bin.right) / 2, (bin.top + bin.bottom) / 2}, 0);
  EXPECT_EQ(sounds(), std::vector<std::string>{"se003"});
  EXPECT_TRUE(Script::GetSaveSlotInfo(101).valid);
  EXPECT_EQ(load->mode(), 0);

  // The interrupt slot cannot be dragged.
  load->SetPage(0);
  const POINT c = centre_of(*load, 5);
  mouse(*load, WM_LBUTTONDOWN, c);
  // 3 pixels are still a click; the drag starts only with the later move by 20.
  mouse(*load, WM_MOUSEMOVE, {c.x + 3, c.y});
  EXPECT_EQ(load->dragged(), -1) << "under 16 pixels";
  mouse(*load, WM_MOUSEMOVE, {c.x + 20, c.y});
  EXPECT_EQ(load->dragged(), 5);
  // Column 1, row 0 is slot 5. The ghost keeps the distance from the cell's left edge to the press
  // point: pressed 50 pixels inside the cell, its left edge stays 50 pixels left of the mouse.
  EXPECT_EQ(load->GhostPosition({c.x + 20, c.y}).x - (c.x + 20),
            static_cast<LONG>(load->page_grid(0)->GetCellRect({1, 0}).left) - c.x)
      << "the ghost keeps its grab point";
}

TEST_F(SaveLoadScreen, ADragWhoseSourceWentMeanwhileDoesNothing) {
  occupy(5, "five");
  occupy(12, "twelve");
  auto s = open<save_menu_t>();
  s->SetPage(0);
  grab(*s, 5);
  ASSERT_EQ(s->dragged(), 5);
  // The drag is still running on the screen, so the drop has to look at the source again. Without
  // that, slot 12 would be changed from a save that is gone.
  ASSERT_TRUE(Script::DeleteSlot(5));  // another screen deleted it
  mouse(*s, WM_MOUSEMOVE, tab_centre(*s, 1));
  mouse(*s, WM_LBUTTONUP, centre_of(*s, 12), 0);
  EXPECT_EQ(slot_name(12), "twelve");
  EXPECT_FALSE(Script::GetSaveSlotInfo(5).valid);
  EXPECT_EQ(s->mode(), 0);
  EXPECT_EQ(sounds(), std::vector<std::string>{"se003"});
  EXPECT_TRUE(TopLevelMenuQueue().size() == 1u) << "no question";
}

TEST_F(SaveLoadScreen, ADragOntoTheBinDeletesAfterTheQuestion) {
  occupy(5, "five");
  auto s = open<save_menu_t>();
  grab(*s, 5);
  const RECT bin = s->bin_rect();
  mouse(*s, WM_LBUTTONUP, {(bin.left + bin.right) / 2, (bin.top + bin.bottom) / 2}, 0);
  // Dropping on the bin only opens the question; the slot goes with the Yes.
  ASSERT_TRUE(front_box());
  choose(*front_box(), IDYES);
  EXPECT_FALSE(Script::GetSaveSlotInfo(5).valid);
  EXPECT_EQ(s->mode(), 0);
}

TEST_F(SaveLoadScreen, ASaveClosesTheSystemMenuOnlyWhenItOpenedTheScreen) {
  for (bool from_script : {false, true}) {
    SCOPED_TRACE(from_script ? "script" : "system menu");
    ASSERT_TRUE(ostrel::system::OpenSystemMenu());
    ASSERT_TRUE(ostrel::system::OpenSaveMenu(from_script, false));
    auto s = std::dynamic_pointer_cast<save_load_menu_t>(TopLevelMenuQueue().front());
    // Each round saves to its own empty slot, since the save of the first would make the second
    // ask before overwriting.
    const int slot = from_script ? 9 : 8;  // empty: no question
    s->ChooseSlot(slot);
    // What is left under the result box.
    std::vector<bool> system_menus;
    // The result box is skipped, and each menu left gives true if it is the system menu. {true}
    // means that only the save screen closed, an empty list that both did.
    for (const auto& m : TopLevelMenuQueue())
      if (!std::dynamic_pointer_cast<ostrel::system::messagebox_t>(m))
        system_menus.push_back(dynamic_cast<ostrel::system::system_menu_t*>(m.get()) != nullptr);
    EXPECT_EQ(system_menus, from_script ? std::vector<bool>{true} : std::vector<bool>{});
    EXPECT_TRUE(Script::GetSaveSlotInfo(slot).valid);
    TopLevelMenuQueue().clear();
  }
}

TEST_F(SaveLoadScreen, ScriptScreensBlockOnlyOtherScriptScreens) {
  ASSERT_TRUE(ostrel::system::OpenSystemMenu());
  EXPECT_TRUE(ostrel::system::OpenSaveMenu(false, false));
  EXPECT_TRUE(ostrel::system::OpenSaveMenu(true, false)) << "beside a system-menu screen";
  // A load screen is refused too, because the script's save screen is already open. The three
  // entries left are the system menu and the two save screens.
  EXPECT_FALSE(ostrel::system::OpenLoadMenu(true));
  EXPECT_EQ(TopLevelMenuQueue().size(), 3u);
}

TEST_F(SaveLoadScreen, SwitchingKeepsThePageAndRefusesAForbiddenOperation) {
  occupy(33, "page four");
  auto s = open<save_menu_t>();
  // Slot 33 is on page 33 / 10 = 3, and the screen opens there although the test chose no page.
  EXPECT_EQ(s->page(), 3);
  EXPECT_TRUE(s->switch_allowed());
  s->OnTopTab(save_load_menu_t::kLoad);
  auto load = std::dynamic_pointer_cast<load_menu_t>(TopLevelMenuQueue().front());
  ASSERT_TRUE(load);
  EXPECT_EQ(load->page(), 3);
  // The load screen takes the save screen's place in the queue and is not put on top of it.
  EXPECT_EQ(TopLevelMenuQueue().size(), 1u);
  // With flag 1 cleared saving is forbidden, so the switch brings up a message box instead of the
  // save screen.
  Script::SetSystemFlag(1, 0);
  load->SwitchScreen(save_load_menu_t::kSave);
  ASSERT_TRUE(front_box());
  EXPECT_EQ(texts(*front_box()), "セーブ禁止です。");
}

TEST_F(SaveLoadScreen, HowASlotIsDrawn) {
  occupy(3, "three");
  auto s = open<load_menu_t>();
  s->OnCommandButton(2);  // move source: only normal slots
  const ostrel::system::slot_item_t& occupied = *s->item(3);
  // A copy is changed, so the screen's own item stays selectable for the checks further down.
  ostrel::system::slot_item_t disabled = occupied;
  disabled.selectable = false;
  // The last argument is the text colour, which all five lines take over for a disabled slot.
  const auto look = s->LookOf(disabled, 2, false, 0xFF7F7F7Fu);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(look.text[i], 0xFF7F7F7Fu);
    EXPECT_EQ(look.outline[i], 0xFF303030u) << "line " << i << ", the date too";
  }
  EXPECT_FLOAT_EQ(look.thumbnail_brightness, 0.4f);
  const auto plain = s->LookOf(occupied, 0, false, 0xFFFFFFFFu);
  // White was passed in, but this line of a normal slot has a colour of its own.
  EXPECT_EQ(plain.text[1], 0xFFC0FFC0u);
  EXPECT_EQ(plain.outline[3], 0u);
  EXPECT_FLOAT_EQ(plain.thumbnail_brightness, 1.0f);
  ostrel::system::slot_item_t empty = *s->item(4);
  EXPECT_FLOAT_EQ(s->LookOf(empty, 2, false, 0xFF7F7F7Fu).thumbnail_brightness, 1.0f) << "an empty slot keeps its brightness";
  // Only the focused front menu shows its cursor.
  auto* cursor = dynamic_cast<menu2::CStandardCursorAppearance*>(s->page_grid(0)->cursor_appearance.get());
  ASSERT_TRUE(cursor);
  // The top byte of a colour is its alpha, so the cursor is visible in state 0 and fully
  // transparent in the other two.
  EXPECT_NE(cursor->state_colours[0] >> 24, 0u);
  EXPECT_EQ(cursor->state_colours[1] >> 24, 0u);
  EXPECT_EQ(cursor->state_colours[2] >> 24, 0u);
  // The third argument asks for the look of a dragged ghost, with the thumbnail half transparent.
  const auto ghost = s->LookOf(occupied, 0, true, 0);
  EXPECT_EQ(ghost.fill, 0xA0000000u);
  EXPECT_FLOAT_EQ(ghost.thumbnail_alpha, 0.5f);
}

TEST(CutToFit, CutsOnCharacterBoundaries) {
  const std::string text = host::text::utf8_to_cp932("ab漢字cd");
  // Stands in for measuring the drawn width: a text fits when it has at most n bytes.
  const auto fits = [](std::size_t n) { return [n](const std::string& t) { return t.size() <= n; }; };
  EXPECT_EQ(ostrel::system::CutToFit(text, fits(100)), text);
  // In CP932 each of the two kanji takes 2 bytes, so the text has 8. Five bytes would end inside
  // 字, and the cut goes back to 4; with a limit of 3 it goes back to "ab".
  EXPECT_EQ(ostrel::system::CutToFit(text, fits(5)), host::text::utf8_to_cp932("ab漢")) << "not half of 字";
  EXPECT_EQ(ostrel::system::CutToFit(text, fits(3)), "ab");
  // When not even one character fits, the result is empty.
  EXPECT_EQ(ostrel::system::CutToFit(text, fits(0)), "");
}

}  // namespace
