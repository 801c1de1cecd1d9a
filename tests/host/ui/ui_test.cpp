// Menus, dialogs and message boxes of the headless back end: the records,
// the message-driven dialog procedures and the scripted answers.
#include "host/ui/ui.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <string>
#include <vector>

#include "host/ui/answerer.h"
#include "host/ui/ui_backend.h"
#include "tests/host/win/win_fixture.h"

namespace {

// The message layer's test window is the owner of menus and dialogs.
class UiTest : public win_test::WinTest {
 protected:
  // The base class goes first, since the owner is its main window. The answerer outlives a single
  // test, so it is cleared here and again in TearDown; otherwise an unused answer or an old record
  // would reach the next test.
  void SetUp() override {
    WinTest::SetUp();
    owner = main;
    host::ui::answerer().clear();
  }
  void TearDown() override {
    host::ui::answerer().clear();
    WinTest::TearDown();
  }
  // The menu loop's messages and the commands the owner received.
  std::vector<UINT> menu_messages() {
    std::vector<UINT> out;
    auto all = win_test::seen();  // sent ones, then the posted ones
    // Posted messages are appended after the sent ones whatever their real order, which is why a
    // posted command stands last in the expected lists.
    for (const auto& m : drain()) all.push_back(m);
    // Loop messages are listed by message number and a command by its id, so both fit in one list
    // of numbers. The test's command ids have to differ from those message numbers.
    for (const auto& m : all)
      if (m.message == WM_ENTERMENULOOP || m.message == WM_INITMENUPOPUP || m.message == WM_EXITMENULOOP)
        out.push_back(m.message);
      else if (m.message == WM_COMMAND)
        out.push_back(LOWORD(m.wparam));
    return out;
  }
  HWND owner = nullptr;
};

TEST_F(UiTest, MenusKeepItemsChecksAndGreyedStatesAndFindCommandsInPopups) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 41000, "Load");
  AppendMenuA(file, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(file, MF_STRING, 41003, "Exit\tAlt+F4");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  EXPECT_EQ(GetSubMenu(bar, 0), file);
  EXPECT_EQ(GetMenuItemCount(file), 3);
  EXPECT_EQ(GetMenuItemID(file, 2), 41003u);
  // An item that opens a popup has no command of its own and answers -1.
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));

  // The search starts at the bar and finds the item inside the popup. The result is the state
  // before the call, here unchecked.
  EXPECT_EQ(CheckMenuItem(bar, 41003, MF_BYCOMMAND | MF_CHECKED), 0u);
  EXPECT_TRUE(GetMenuState(file, 41003, MF_BYCOMMAND) & MF_CHECKED);
  // By position, 0 means the bar's own first item, not the first one in the popup.
  EnableMenuItem(bar, 0, MF_BYPOSITION | MF_GRAYED);
  EXPECT_TRUE(GetMenuState(bar, 0, MF_BYPOSITION) & MF_GRAYED);
  ModifyMenuA(bar, 41000, MF_BYCOMMAND | MF_STRING, 41000, "Quick load");
  char text[32];
  GetMenuStringA(file, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "Quick load");
  EXPECT_TRUE(DeleteMenu(bar, 41000, MF_BYCOMMAND));
  // The separator counts as an item, so it and the exit item are left.
  EXPECT_EQ(GetMenuItemCount(file), 2);
  // An unknown command gives -1, which differs from 0, the answer for an item that was unchecked.
  EXPECT_EQ(CheckMenuItem(bar, 12345, MF_BYCOMMAND), static_cast<DWORD>(-1));
  EXPECT_FALSE(DeleteMenu(bar, 12345, MF_BYCOMMAND));

  EXPECT_TRUE(SetMenu(owner, bar));
  EXPECT_EQ(GetMenu(owner), bar);
  // Destroying a menu that is still attached must also detach it, or the window would keep a dead
  // handle.
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_EQ(GetMenu(owner), nullptr);
}

TEST_F(UiTest, ATrackedPopupRunsTheMenuLoopAndPostsTheChosenCommand) {
  HMENU popup = CreatePopupMenu();
  AppendMenuA(popup, MF_STRING, 41042, "Back");
  host::ui::answerer().push_popup_command(41042);
  // Drops what was recorded earlier, so that the list below begins with the menu loop.
  win_test::seen().clear();
  EXPECT_TRUE(TrackPopupMenuEx(popup, TPM_CENTERALIGN, 10, 10, owner, nullptr));
  EXPECT_EQ(menu_messages(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP, 41042}));
  // Dismissed: the loop ends without a command.
  EXPECT_FALSE(TrackPopupMenuEx(popup, TPM_CENTERALIGN, 10, 10, owner, nullptr));
  // The one pushed command was used up by the first call. With none left the popup counts as
  // dismissed: the call returns false and no 41042 follows.
  EXPECT_EQ(menu_messages(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_EXITMENULOOP}));
  DestroyMenu(popup);
}

TEST_F(UiTest, MessageBoxesAnswerScriptedOrDefaultButtonsAndRecordWhatWasAsked) {
  // One pushed answer serves one box. The later boxes find none and take their default button: the
  // second for MB_DEFBUTTON2, otherwise the first. All four are recorded in the order asked,
  // scripted or not.
  host::ui::answerer().push_message_box(IDNO);
  EXPECT_EQ(MessageBoxA(owner, "Quit?", "Question", MB_YESNO), IDNO);
  EXPECT_EQ(MessageBoxA(owner, "Sure?", "Question", MB_YESNO | MB_DEFBUTTON2), IDNO);
  EXPECT_EQ(MessageBoxA(owner, "Go?", "Question", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBoxA(nullptr, "Done", "Note", MB_OK), IDOK);
  const auto& asked = host::ui::answerer().asked();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[0].text, "Quit?");
  EXPECT_EQ(asked[0].caption, "Question");
  EXPECT_EQ(asked[0].type, MB_YESNO);
  EXPECT_EQ(asked[3].answer, IDOK);
}

TEST_F(UiTest, TheOwnMessageBoxShowsTheTextAndAnswersItsButtons) {
  struct case_t {
    const char* name;
    UINT type;
    bool close;  // closed with the close box instead of the default button
    int expected;
  };
  const case_t cases[] = {
      {"yes is the default", MB_YESNO, false, IDYES},
      {"the second default", MB_YESNO | MB_DEFBUTTON2, false, IDNO},
      {"closing a question says no", MB_YESNO, true, IDNO},
      {"closing a note says ok", MB_OK, true, IDOK},
      {"closing a choice cancels", MB_OKCANCEL, true, IDCANCEL},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts with an empty record, so exactly one entry is expected below. Without a
    // pushed step the default button is pressed.
    host::ui::answerer().clear();
    if (c.close)
      host::ui::answerer().push_dialog_step([](HWND dialog) {
        SendMessageA(dialog, WM_CLOSE, 0, 0);
        return true;
      });
    EXPECT_EQ(host::ui::own_message_box("Connect?", "Question", c.type), c.expected);
    const auto& asked = host::ui::answerer().asked();
    ASSERT_EQ(asked.size(), 1u);
    // The box is built as a dialog, so it is recorded as one and its text is the first control.
    EXPECT_EQ(asked[0].kind, host::ui::asked_t::dialog);
    EXPECT_EQ(asked[0].caption, "Question");
    ASSERT_FALSE(asked[0].controls.empty());
    EXPECT_EQ(asked[0].controls[0].text, "Connect?");
  }
  // The box is the size of its text: a short question gets the smallest box,
  // three long lines a wider and taller one.
  const auto size_for = [](const std::string& text) {
    host::ui::answerer().clear();
    host::ui::own_message_box(text, "Question", MB_YESNO);
    // The box's template can still be looked up after the box has closed, and the size is read
    // from there. A missing one gives 0 by 0, which matches no expected size.
    const host::ui::dialog_template_t* t = host::ui::find_dialog_template(0xFFF0);
    return t ? std::pair{t->width, t->height} : std::pair{0, 0};
  };
  // Eight characters on one line would need 8 * 9 + 32 = 104 by 22 + 64 = 86 by the sums below, so
  // both sizes here are the minimum.
  EXPECT_EQ(size_for("Connect?"), (std::pair{240, 96}));
  const std::string line(60, 'x');
  // Nine units a character and 22 a line plus the margins: 572 by 130.
  EXPECT_EQ(size_for(line + "\n" + line + "\n" + line), (std::pair{60 * 9 + 32, 3 * 22 + 64}));
}

// A dialog procedure that records its messages, enables its start button on
// the first timer tick and ends with the pressed button's id.
struct probe_t {
  std::vector<UINT> messages;
  LPARAM init_param = 0;
};
// A dialog procedure is a plain function and carries no object, so it reaches the fixture's record
// through this pointer. It is null outside DialogTest, hence the checks before each use.
probe_t* g_probe = nullptr;

INT_PTR probe_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  // Recorded before the switch, so messages the procedure does not handle, such as WM_DESTROY and
  // WM_NOTIFY, are listed too.
  if (g_probe) g_probe->messages.push_back(message);
  switch (message) {
    case WM_INITDIALOG:
      if (g_probe) g_probe->init_param = lparam;
      SetDlgItemTextA(hwnd, 1, "Wait");
      // The default button starts disabled; the timer set next enables it after 100 ms.
      EnableWindow(GetDlgItem(hwnd, 1), FALSE);
      SetTimer(hwnd, 2, 100, nullptr);
      return 1;
    case WM_TIMER:
      SetDlgItemTextA(hwnd, 1, "Start");
      EnableWindow(GetDlgItem(hwnd, 1), TRUE);
      // A timer repeats until it is killed, and one tick is enough.
      KillTimer(hwnd, 2);
      return 1;
    case WM_COMMAND:
      // The low word of wparam is the control's id, so the dialog's result tells which button was
      // pressed.
      EndDialog(hwnd, LOWORD(wparam));
      return 1;
    default: return 0;
  }
}

// Registers template 500 for the tests: button 1 is the default one, button 7 can be reached only
// by a scripted press. Tests that need other controls register their own template but share
// probe_proc and its record.
class DialogTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    host::ui::dialog_template_t t;
    t.caption = "Probe";
    host::ui::control_template_t start;
    start.id = 1;
    start.kind = host::ui::control_kind_t::button;
    start.default_button = true;
    host::ui::control_template_t other;
    other.id = 7;
    other.kind = host::ui::control_kind_t::button;
    t.controls = {start, other};
    host::ui::register_dialog_template(500, t);
    g_probe = &probe;
  }
  void TearDown() override {
    // Cleared before the base class tears down, so messages arriving meanwhile are no longer
    // recorded.
    g_probe = nullptr;
    UiTest::TearDown();
  }
  probe_t probe;
};

TEST_F(DialogTest, TheDefaultButtonIsPressedOnceTheProcedureEnablesIt) {
  // Nothing is scripted, so the answer must come from the default button: 1. The last argument
  // must arrive as the lparam of WM_INITDIALOG.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(500), nullptr, &probe_proc, 42), 1);
  EXPECT_EQ(probe.init_param, 42);
  ASSERT_GE(probe.messages.size(), 3u);
  EXPECT_EQ(probe.messages.front(), WM_INITDIALOG);
  // The button stays disabled until the timer; only then is it pressed.
  const auto timer = std::find(probe.messages.begin(), probe.messages.end(), WM_TIMER);
  const auto command = std::find(probe.messages.begin(), probe.messages.end(), WM_COMMAND);
  EXPECT_LT(timer, command);
  // Searching from the command onwards proves the order as well. Had no command come, the search
  // would start at the end and the check would fail.
  EXPECT_NE(std::find(command, probe.messages.end(), WM_DESTROY), probe.messages.end());
  ASSERT_EQ(host::ui::answerer().asked().size(), 1u);
  EXPECT_EQ(host::ui::answerer().asked()[0].dialog_id, 500);
  EXPECT_EQ(host::ui::answerer().asked()[0].answer, 1);
}

// A dialog opened with Enter (F6's system menu, 環境設定 chosen with the
// keys) stays open while that Enter is held and repeats; Enter pressed
// again answers it. Each row: Enter down and pressed in successive frames.
TEST(KeyAnswers, TheEnterThatOpenedADialogIsNoAnswer) {
  struct frame_t {
    bool down, pressed, answers;
  };
  const std::vector<std::vector<frame_t>> cases = {
      // held from the menu, a repeat, released, pressed again
      {{true, true, false}, {true, false, false}, {true, true, false}, {false, false, false}, {true, true, true}},
      // up when the dialog shows: the first press answers
      {{false, false, false}, {true, true, true}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Begins false for each dialog and is carried through its frames. In the first row the same
    // input, down and pressed, is no answer in frame 0 but is one in frame 4; the key being up in
    // frame 3 makes the difference.
    bool released = false;
    for (std::size_t f = 0; f < cases[i].size(); ++f) {
      const frame_t& frame = cases[i][f];
      EXPECT_EQ(host::ui::key_answers(frame.down, frame.pressed, released), frame.answers) << i << ", frame " << f;
    }
  }
}

TEST_F(DialogTest, ScriptedStepsPressControlsAndTheCloseBoxCancels) {
  host::ui::answerer().push_dialog_press(7);
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(500), owner, &probe_proc, 0), 7);
  // The step runs after WM_INITDIALOG but before the first timer tick, so it still sees the
  // waiting text and the disabled button.
  host::ui::answerer().push_dialog_step([](HWND dialog) {
    char text[16] = {};
    GetDlgItemTextA(dialog, 1, text, sizeof text);
    EXPECT_STREQ(text, "Wait");
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 1)));
    SendMessageA(dialog, WM_CLOSE, 0, 0);
    return true;
  });
  // The procedure has no case for WM_CLOSE and returns 0, yet the dialog ends as cancelled.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(500), owner, &probe_proc, 0), IDCANCEL);
  // No template has this id, so no dialog opens and the call gives -1.
  EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(999), owner, &probe_proc, 0), -1);
}

// An immediate-mode tab bar learns a forced selection, or a click, in its
// next frame. One click on a tab, then frames: the strip settles on it and
// the dialog hears of it once; a selection the program makes shows without
// a notice.
TEST_F(DialogTest, ATabStripInAnImmediateDrawingSettlesAfterOneClick) {
  host::ui::dialog_template_t t;
  host::ui::control_template_t tab;
  tab.id = 1270;
  tab.kind = host::ui::control_kind_t::tab;
  t.controls = {tab};
  host::ui::register_dialog_template(502, t);
  HWND page = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(502), owner, &probe_proc, 0);
  ASSERT_NE(page, nullptr);
  HWND control = GetDlgItem(page, 1270);
  for (const char* name : {"info", "settings"}) {
    TCITEMA item{};
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(name);
    SendMessageA(control, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  }
  host::ui::control_t& c = *host::ui::find_control(control);
  int drawn = 0, next = -1;  // the drawing's own selection, and the one it takes next frame
  // Plays one frame of such a drawing. It first takes over the selection requested in the last
  // frame, then asks whether the program wants another tab forced, and last offers the tab it drew
  // to tab_shown. Only when that accepts it is select_tab called, which notifies the dialog.
  auto frame = [&](int click) {
    if (next >= 0) drawn = std::exchange(next, -1);
    const int forced = host::ui::tab_to_force(c);
    for (int i = 0; i < 2; ++i) {
      if (i == forced && drawn != i) next = i;
      if (i == click) next = i;
    }
    if (host::ui::tab_shown(c, drawn)) host::ui::select_tab(c, drawn);
    return drawn;
  };
  auto notices = [&] {
    return std::count(probe.messages.begin(), probe.messages.end(), static_cast<UINT>(WM_NOTIFY));
  };
  frame(-1);
  // The click only requests tab 1: this frame still draws tab 0, and the next one draws tab 1.
  // That is why the six frames after it all show 1.
  frame(1);
  std::vector<int> shown;
  for (int i = 0; i < 6; ++i) shown.push_back(frame(-1));
  EXPECT_EQ(shown, std::vector<int>(6, 1));
  EXPECT_EQ(SendMessageA(control, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(notices(), 1);

  SendMessageA(control, TCM_SETCURSEL, 0, 0);
  shown.clear();
  for (int i = 0; i < 6; ++i) shown.push_back(frame(-1));
  // The first frame still draws tab 1, because the forced 0 takes effect one frame later. That
  // stale tab must not be taken for a user's choice, or the strip would jump back and a second
  // notice would be sent.
  EXPECT_EQ(shown, (std::vector<int>{1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(notices(), 1);
  DestroyWindow(page);
}

TEST_F(DialogTest, TabControlsKeepTheirItemsAndTellTheDialogOfAChange) {
  host::ui::dialog_template_t t;
  host::ui::control_template_t tab;
  tab.id = 1270;
  tab.kind = host::ui::control_kind_t::tab;
  t.controls = {tab};
  host::ui::register_dialog_template(501, t);
  HWND page = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(501), owner, &probe_proc, 0);
  ASSERT_NE(page, nullptr);
  HWND control = GetDlgItem(page, 1270);
  TCITEMA item{};
  item.mask = TCIF_TEXT;
  item.pszText = const_cast<char*>("A");
  SendMessageA(control, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
  item.pszText = const_cast<char*>("B");
  SendMessageA(control, TCM_INSERTITEMA, 1, reinterpret_cast<LPARAM>(&item));
  // The first inserted item becomes the selected one without any call to select it.
  EXPECT_EQ(SendMessageA(control, TCM_GETCURSEL, 0, 0), 0);
  // Drops the messages from creation, so the comparison below shows that select_tab causes one
  // WM_NOTIFY and nothing else.
  probe.messages.clear();
  host::ui::select_tab(*host::ui::find_control(control), 1);
  EXPECT_EQ(SendMessageA(control, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(probe.messages, (std::vector<UINT>{WM_NOTIFY}));
  EXPECT_EQ(GetParent(control), page);
  EXPECT_TRUE(DestroyWindow(page));
  // Child controls go with their dialog.
  EXPECT_FALSE(IsWindow(control));
}

}  // namespace

namespace {

// A canvas is painted by its dialog on WM_DRAWITEM, at the template's size.
INT_PTR CanvasDlgProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != WM_DRAWITEM) return message == WM_INITDIALOG ? 1 : 0;
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
  // For WM_DRAWITEM wparam is the control's id, and lparam points to the drawing request.
  EXPECT_EQ(wparam, 77u);
  EXPECT_EQ(item->CtlType, ODT_STATIC);
  EXPECT_EQ(item->rcItem.right, 8);
  EXPECT_EQ(item->rcItem.bottom, 4);
  host::ui::canvas_t* canvas = host::ui::canvas_of(item->hwndItem);
  // Pixels are stored row by row: column 3 of row 2 in a canvas 8 wide is index 2 * 8 + 3 = 19,
  // the one the test reads.
  canvas->pixels[static_cast<size_t>(2 * canvas->width + 3)] = 0xFFFF0000u;
  (void)dialog;
  return 1;
}

TEST_F(UiTest, ACanvasIsPaintedByItsDialogOnRequest) {
  host::ui::dialog_template_t t;
  host::ui::control_template_t canvas;
  canvas.id = 77;
  canvas.kind = host::ui::control_kind_t::canvas;
  canvas.width = 8;
  canvas.height = 4;
  t.controls.push_back(canvas);
  t.controls.push_back({});  // a plain text is no canvas
  host::ui::register_dialog_template(0x7777, t);
  HWND dialog = CreateDialogParamA(nullptr, MAKEINTRESOURCEA(0x7777), owner, &CanvasDlgProc, 0);
  ASSERT_NE(dialog, nullptr);
  HWND control = GetDlgItem(dialog, 77);
  const host::ui::canvas_t* c = host::ui::canvas_of(control);
  ASSERT_NE(c, nullptr);
  // Eight by four pixels, one element each.
  EXPECT_EQ(c->pixels.size(), 32u);
  EXPECT_EQ(c->pixels[19], 0xFFFFFFFFu);  // white until painted
  EXPECT_TRUE(host::ui::redraw_canvas(control));
  EXPECT_EQ(c->pixels[19], 0xFFFF0000u);
  // One request painted it once; creating the dialog did not count as a painting.
  EXPECT_EQ(c->version, 1u);
  // The plain text kept the default id 0. It has no canvas, so the redraw is refused and the
  // lookup gives null.
  EXPECT_FALSE(host::ui::redraw_canvas(GetDlgItem(dialog, 0)));
  EXPECT_EQ(host::ui::canvas_of(GetDlgItem(dialog, 0)), nullptr);
  // The counter keeps running across tests, so only its difference is checked.
  const unsigned beeps = host::ui::beep_count();
  MessageBeep(MB_ICONERROR);
  EXPECT_EQ(host::ui::beep_count(), beeps + 1);
  DestroyWindow(dialog);
}

TEST_F(UiTest, TheFontChooserOffersTheInstalledFacesWithTheFilteredStyles) {
  const std::vector<host::text::face_family_t> faces = host::text::scalable_faces();
  ASSERT_FALSE(faces.empty());  // setup installs the VL faces
  LOGFONTA font{};
  // Starts bold, so that the lower weight at the end can only come from the style chosen in the
  // dialog.
  font.lfWeight = FW_BOLD;
  std::string second_face;
  // Runs while the chooser is open: it checks the disabled controls, picks the last face in the
  // list, and confirms. The list is in the order of scalable_faces, so the last index matches
  // faces.back(); the check for an empty list above keeps both valid.
  host::ui::answerer().push_dialog_step([&](HWND chooser) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(chooser, 1138)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(chooser, 1140)));
    HWND face_list = GetDlgItem(chooser, 1136);
    EXPECT_EQ(SendMessageA(face_list, CB_GETCOUNT, 0, 0), static_cast<LRESULT>(faces.size()));
    const int last = static_cast<int>(faces.size()) - 1;
    host::ui::choose_item(face_list, last);
    second_face = faces.back().family;
    // Read after the face was picked, so the filter is checked against the list as it stands when
    // OK is pressed.
    for (const auto& item : host::ui::find_control(GetDlgItem(chooser, 1137))->items)
      EXPECT_EQ(item.text.find("Bold"), std::string::npos) << item.text;
    SendMessageA(chooser, WM_COMMAND, IDOK, 0);
    return true;
  });
  // The filter returns true for a style to keep.
  const bool chosen = host::ui::choose_font(owner, font, [](const std::string& style) {
    return style.find("Bold") == std::string::npos;
  });
  ASSERT_TRUE(chosen);
  EXPECT_EQ(std::string(font.lfFaceName), second_face);
  EXPECT_LT(font.lfWeight, FW_BOLD);  // the bold styles were filtered out
  // Cancelled, the font stays as it was.
  host::ui::answerer().push_dialog_step([](HWND chooser) {
    SendMessageA(chooser, WM_COMMAND, IDCANCEL, 0);
    return true;
  });
  // choose_font writes its result into the font it is given, so a copy is needed to compare with.
  // A null filter is accepted too.
  const LOGFONTA before = font;
  EXPECT_FALSE(host::ui::choose_font(owner, font, nullptr));
  EXPECT_EQ(std::string(font.lfFaceName), std::string(before.lfFaceName));
}

}  // namespace
