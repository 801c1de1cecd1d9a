// The headless back end of dialogs, message boxes and popup menus: scripted
// answers, and a record of everything that was asked. Tests push answers
// before the code under test asks; without one, a message box answers its
// default button, a dialog presses its default push button and a popup menu
// is dismissed.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/base/win_types.h"

namespace host::ui {

// A dialog's control as the dialog ended.
struct control_shown_t {
  int id = 0;
  std::string text;  // CP932
  bool enabled = true;
  bool checked = false;
  size_t text_limit = 0;
  int progress_pos = 0;
  int progress_max = 100;
};

struct asked_t {
  enum kind_t { message_box, dialog, popup_menu } kind = message_box;
  std::string text;     // message box text (CP932)
  std::string caption;  // message box caption, or dialog caption as it ended (CP932)
  UINT type = 0;        // message box type
  int dialog_id = 0;    // dialog template id
  int answer = 0;       // what was answered (button, end result or command)
  std::vector<control_shown_t> controls;  // a dialog's controls as it ended
  int focus_id = 0;     // the control that held the focus as the dialog ended
};

// A scripted step of a modal dialog: called once per turn of its loop with
// the dialog; it may press controls (SendMessageA WM_COMMAND), end the dialog
// or do nothing and wait for timers. Answers true when it is used up, false
// to run again at the next turn.
using dialog_step_t = std::function<bool(HWND dialog)>;

class answerer_t {
 public:
  void push_message_box(int answer) { boxes_.push_back(answer); }
  void push_dialog_step(dialog_step_t step) { steps_.push_back(std::move(step)); }
  // Presses the control with this id once (a WM_COMMAND BN_CLICKED).
  void push_dialog_press(int control_id);
  void push_popup_command(UINT command) { popups_.push_back(command); }

  const std::vector<asked_t>& asked() const { return asked_; }
  void clear();

  // Used by the back end.
  int answer_message_box(UINT type);
  bool take_dialog_step(dialog_step_t& out);
  bool has_dialog_steps() const { return !steps_.empty(); }
  void put_back_dialog_step(dialog_step_t step);
  UINT answer_popup();
  void record(asked_t a) { asked_.push_back(std::move(a)); }
  asked_t& asked_at(size_t index) { return asked_[index]; }

 private:
  std::deque<int> boxes_;
  std::deque<dialog_step_t> steps_;
  std::deque<UINT> popups_;
  std::vector<asked_t> asked_;
};

answerer_t& answerer();

}  // namespace host::ui
