// A recording stand-in for the online services' dialogs and message boxes:
// message boxes answer from a queue and are recorded; a dialog runs its
// procedure with WM_INITDIALOG, then each turn takes the next scripted step
// or delivers a WM_TIMER, until the procedure ends it; WM_DESTROY follows.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "app/online_ui.h"
#include "host/text/text.h"
#include "host/win/win_types.h"

namespace online_test {

struct box_t {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  UINT type = 0;
};

struct sent_t {
  int id;
  UINT message;
  WPARAM wparam;
  LPARAM lparam;
};

class ui_double_t {
 public:
  ui_double_t() { install(); }
  ~ui_double_t() { OnlineUi() = {}; }

  std::deque<int> answers;  // message box answers in order; 0 when used up
  std::vector<box_t> boxes;
  std::deque<std::function<void(HWND)>> steps;
  std::map<int, std::string> texts;  // control texts (CP932)
  std::map<int, bool> checked;
  std::map<int, bool> disabled;
  std::vector<sent_t> sent;
  std::string title;  // the dialog's title (UTF-8)
  std::vector<int> dialogs;  // resource ids run
  int focus = 0;
  INT_PTR result = 0;
  bool ended = false;

  // Presses a control of the dialog (a WM_COMMAND of its id).
  void press(int id) {
    steps.push_back([this, id](HWND hwnd) { proc_(hwnd, WM_COMMAND, static_cast<WPARAM>(id), 0); });
  }
  std::string text_of(int id) { return host::text::cp932_to_utf8(texts[id]); }

 private:
  void install() {
    online_ui_hooks_t& ui = OnlineUi();
    ui.MessageBoxA = [this](HWND, const char* text, const char* caption, UINT type) {
      boxes.push_back({host::text::cp932_to_utf8(text), host::text::cp932_to_utf8(caption), type});
      if (answers.empty()) return 0;
      const int answer = answers.front();
      answers.pop_front();
      return answer;
    };
    ui.DialogBoxParamA = [this](HWND, int id, DLGPROC proc, LPARAM param) {
      dialogs.push_back(id);
      proc_ = proc;
      ended = false;
      HWND hwnd = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(0x7000 + id));
      proc(hwnd, WM_INITDIALOG, 0, param);
      for (int turn = 0; !ended && turn < 3000; ++turn) {
        if (!steps.empty()) {
          auto step = std::move(steps.front());
          steps.pop_front();
          step(hwnd);
        } else {
          proc(hwnd, WM_TIMER, 1, 0);
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      proc(hwnd, WM_DESTROY, 0, 0);
      return ended ? result : INT_PTR{-2};
    };
    ui.EndDialog = [this](HWND, INT_PTR r) {
      if (!ended) result = r;
      ended = true;
      return 1;
    };
    ui.SetWindowTextA = [this](HWND, const char* text) {
      title = host::text::cp932_to_utf8(text);
      return 1;
    };
    ui.SetDlgItemTextA = [this](HWND, int id, const char* text) {
      texts[id] = text;
      return 1;
    };
    ui.GetDlgItemTextA = [this](HWND, int id) { return texts[id]; };
    ui.SendDlgItemMessageA = [this](HWND, int id, UINT message, WPARAM wparam, LPARAM lparam) {
      sent.push_back({id, message, wparam, lparam});
      return LRESULT{0};
    };
    ui.EnableDlgItem = [this](HWND, int id, BOOL enable) {
      disabled[id] = !enable;
      return 1;
    };
    ui.IsDlgButtonChecked = [this](HWND, int id) { return checked[id] ? online_ui::BST_CHECKED : 0u; };
    ui.SetDlgItemFocus = [this](HWND, int id) { focus = id; };
  }

  DLGPROC proc_ = nullptr;
};

}  // namespace online_test
