// The in-game message box: a text and the buttons of a Win32 message-box
// style, drawn by the grid-menu toolkit over the top-level host, answering
// the chosen button's Win32 code to a callback. Buttons also answer to their
// access keys (Y for Yes, N for No, ...), and Space chooses the button it was
// pressed and released on. While the program is closing the box is the
// system's own message box instead.
#pragma once

#include <array>
#include <functional>

#include "system/menu/toplevel.h"

namespace ostrel::system {

class messagebox_t : public toplevel_menu_ex {
 public:
  using answer_t = std::function<void(int code)>;

  // text and caption may be null (a single space; "お知らせ"). style: bits
  // 0-3 the button set, 8-11 the default button, bit 28 silent (no cancel sound).
  messagebox_t(bool system_menu, const char* text, const char* caption, UINT style, answer_t answer);
  ~messagebox_t() override;

  // Ends the box with a button code; the callback runs after the box left the queue.
  void Decide(int code);

  void OnMenuInput(menu2::CMenu2& menu, bool decided, const menu2::Grid* cursor) override;
  bool OnWindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  bool win32_mode() const { return win32_mode_; }

 private:
  void AddButtons(UINT style);
  void ReadKeys();

  answer_t answer_;
  int win32_result_ = 0;
  bool ok_only_ = false;
  bool silent_ = false;
  bool win32_mode_ = false;
  bool cancel_gives_cancel_ = false;
  bool cancel_gives_no_ = false;
  int pressed_row_ = -1;
  // Key states of the access keys and, last, of Space: 4 not seen yet,
  // 0 just pressed, 1 held, 2 just released, 3 up.
  std::array<int, 9> key_states_{};
};

// The quit question: the box the quit request looks for.
class end_messagebox_t : public messagebox_t {
 public:
  using messagebox_t::messagebox_t;
};

}  // namespace ostrel::system
