#include "system/menu/messagebox.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "base/main_window.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/sound/sound.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "scenario/Script.h"
#include "scenario/state/SystemFlags.h"

namespace ostrel::system {

namespace {

struct access_key_t {
  int scan_code;  // DirectInput key code
  int button;     // Win32 button code
};
// A Abort, R Retry, I Ignore, Y Yes, N No, H Help, T Try again, C Continue.
constexpr access_key_t kAccessKeys[8] = {{30, 3}, {19, 4}, {23, 5}, {21, 6}, {49, 7}, {35, 9}, {20, 10}, {46, 11}};
constexpr int kSpaceKey = 57;
constexpr int kSpaceState = 8;  // the index of Space's state

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;
constexpr std::uint32_t kQuestionLineColour = 0xFF7FF4FFu;
constexpr std::int32_t kOkLineFlags = 0x2;
constexpr std::int32_t kQuestionLineFlags = 0x1A;
constexpr std::int32_t kButtonFlags = 0x10000;

std::uint32_t halved(std::uint32_t colour) { return 0xFF000000u | ((colour >> 1) & 0x007F7F7Fu); }

std::string box_text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// The next state of a key from whether it is down now: a key already down
// when the box opens (state 4) never counts as pressed until it was released.
int next_key_state(int state, bool down) {
  if (down) return (state == 0 || state == 1 || state == 4) ? 1 : 0;
  return (state == 0 || state == 1) ? 2 : 3;
}

// Space as the toolkit's cancel: the box decides Space itself, on release.
bool cancel_by_space_only() {
  const auto& in = ostrel::input_info::frame_input();
  return in.key_down(kSpaceKey) && !in.key_down(1 /*Escape*/) && !in.key_down(14 /*Back Space*/);
}

}  // namespace

messagebox_t::messagebox_t(bool system_menu, const char* text, const char* caption, UINT style, answer_t answer)
    : toplevel_menu_ex(system_menu), answer_(std::move(answer)) {
  ok_only_ = (style & 0xF) == 0;
  silent_ = (style & 0x10000000u) != 0;
  key_states_.fill(4);
  menu2::CMenu2& m = menu();

  // While the program closes the game draws no more: the system's own box
  // asks, and its answer comes back through the posted result message.
  if (Script::GetSystemFlag(7)) {
    win32_mode_ = true;
    m.ClearItems();
    m.visible = false;
    auto& hooks = Script::ScenarioHooks();
    hooks.enable_dialog_box(true);
    const std::string shown_caption = caption ? caption : box_text("お知らせ");
    win32_result_ = MessageBoxA(g_MainWindow, text ? text : "", shown_caption.c_str(), style);
    hooks.enable_dialog_box(false);
    PostMessageA(g_MainWindow, kMessageBoxResultMessage, 0, 0);
    return;
  }

  m.wrap_v = true;
  // Every line of the text, of any length; empty lines are dropped.
  const std::string_view all = text ? std::string_view(text) : std::string_view(" ");
  const std::uint32_t line_colour = ok_only_ ? kWhite : kQuestionLineColour;
  std::size_t start = 0;
  while (start <= all.size()) {
    std::size_t end = all.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = all.size();
    if (end > start) {
      menu2::CMenu2Item line(ok_only_ ? kOkLineFlags : kQuestionLineFlags, std::string(all.substr(start, end - start)),
                             line_colour);
      line.colours[2] = halved(line_colour);
      m.EditItems().push_back(std::move(line));
    }
    start = end + 1;
  }
  const int lines = static_cast<int>(m.EditItemCount());
  AddButtons(style);
  if (ok_only_) {
    m.decide_anywhere_left = true;
    m.show_cursor = false;
  } else {
    const int last = static_cast<int>(m.EditItemCount()) - 1;
    const int wanted = lines + static_cast<int>((style >> 8) & 0x3);
    m.SetCursorAt(0, std::clamp(wanted, lines, std::max(lines, last)), false);
  }
  PlaceCentred();
}

messagebox_t::~messagebox_t() { answer_ = nullptr; }

void messagebox_t::AddButtons(UINT style) {
  struct button_t {
    const char* text;
    int code;
  };
  std::vector<button_t> buttons;
  switch (style & 0xF) {
    case 0: cancel_gives_cancel_ = false; break;  // decisions and cancels alike give IDOK
    case 1:
      buttons = {{"ＯＫ", 1}, {"キャンセル", 2}};
      cancel_gives_cancel_ = true;
      break;
    case 2: buttons = {{"中止", 3}, {"再試行", 4}, {"無視", 5}}; break;
    case 3:
      buttons = {{"はい", 6}, {"いいえ", 7}, {"キャンセル", 2}};
      cancel_gives_no_ = true;
      break;
    case 4:
      buttons = {{"はい", 6}, {"いいえ", 7}};
      cancel_gives_no_ = true;
      break;
    case 5:
      buttons = {{"再試行", 4}, {"キャンセル", 2}};
      cancel_gives_cancel_ = true;
      break;
    case 6:
      buttons = {{"キャンセル", 2}, {"再実行", 10}, {"続行", 11}};
      cancel_gives_cancel_ = true;
      break;
    default: buttons = {{"ＯＫ", 1}}; break;
  }
  for (const button_t& b : buttons) {
    menu2::CMenu2Item item(kButtonFlags, box_text(b.text), kWhite, any::CAny(static_cast<std::int64_t>(b.code)));
    item.colours[2] = 0xFF7F7F7Fu;
    menu().EditItems().push_back(std::move(item));
  }
}

void messagebox_t::Decide(int code) {
  const std::shared_ptr<caller_t> hold = caller();
  ostrel::core::poll_mouse_buttons();
  FlushKeyboardMessages();
  FlushMouseMessages();
  if (!silent_ && (code == 2 || code == 7)) ostrel::sound::play_se("se002");
  // The box may end inside Close: the callback is taken out first.
  const answer_t answer = answer_;
  Close(0);
  if (answer) answer(code);
}

void messagebox_t::OnMenuInput(menu2::CMenu2& menu, bool decided, const menu2::Grid* cursor) {
  if (ok_only_) {
    Decide(1);
    return;
  }
  if (decided) {
    if (win32_mode_ || !cursor) return;
    const menu2::CMenu2Item* item = menu.GetItem(*cursor);
    if (!item) return;
    Decide(static_cast<int>(item->GetIntValue()));
    return;
  }
  // Space is the toolkit's cancel too; the box gives it its own meaning.
  if (cancel_by_space_only()) return;
  if (cancel_gives_no_)
    Decide(7);
  else if (cancel_gives_cancel_)
    Decide(2);
}

void messagebox_t::ReadKeys() {
  const auto& in = ostrel::input_info::frame_input();
  for (int i = 0; i < 8; ++i) key_states_[i] = next_key_state(key_states_[i], in.key_down(kAccessKeys[i].scan_code));
  key_states_[kSpaceState] = next_key_state(key_states_[kSpaceState], in.key_down(kSpaceKey));
}

bool messagebox_t::OnWindowMessage(HWND, UINT message, WPARAM, LPARAM) {
  if (message == kMessageBoxResultMessage) {
    Decide(win32_result_);
    return false;
  }
  if (message != kTopLevelFrameMessage) return true;
  ReadKeys();
  menu2::CMenu2& m = menu();
  for (int i = 0; i < 8; ++i) {
    if (key_states_[i] != 0) continue;
    for (const menu2::CMenu2Item& item : m.columns[0].items) {
      if (item.value.kind() == any::CAny::kind_int64 && item.GetIntValue() == kAccessKeys[i].button) {
        Decide(kAccessKeys[i].button);
        return false;
      }
    }
  }
  const int space = key_states_[kSpaceState];
  if (space == 0) {
    pressed_row_ = m.GetCursor().row;
  } else if (space == 2) {
    const int row = m.GetCursor().row;
    const menu2::CMenu2Item* item = m.GetItem(menu2::Grid{0, row});
    if (row == pressed_row_ && item && item->GetIntValue() != 0) {
      Decide(static_cast<int>(item->GetIntValue()));
      return false;
    }
    pressed_row_ = -1;
  }
  return true;
}

}  // namespace ostrel::system
