// The online services' dialogs and message boxes as the headless window
// layer answers them: answers and dialog steps go to the host/ui answerer,
// and what was asked is read back from its record (texts in UTF-8; a
// dialog's controls as it ended).
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/online_ui.h"
#include "host/text/text.h"
#include "host/ui/answerer.h"
#include "host/ui/ui.h"

namespace online_test {

struct box_t {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  UINT type = 0;
};

class dialogs_t {
 public:
  dialogs_t() {
    RegisterOnlineDialogs();
    host::ui::answerer().clear();
  }
  ~dialogs_t() { host::ui::answerer().clear(); }

  // Message box answers in order; once they are used up a box answers its
  // default button.
  void answer(std::initializer_list<int> answers) {
    for (int a : answers) host::ui::answerer().push_message_box(a);
  }
  // A step of the open dialog, run once at its turn.
  void step(std::function<void(HWND)> fn) {
    host::ui::answerer().push_dialog_step([fn = std::move(fn)](HWND hwnd) {
      fn(hwnd);
      return true;
    });
  }
  // Presses a control of the dialog (a WM_COMMAND of its id).
  void press(int id) { host::ui::answerer().push_dialog_press(id); }
  // Forgets what was asked and any answer not used yet.
  void forget() { host::ui::answerer().clear(); }

  std::vector<box_t> boxes() const {
    std::vector<box_t> out;
    for (const host::ui::asked_t& a : host::ui::answerer().asked())
      if (a.kind == host::ui::asked_t::message_box)
        out.push_back({host::text::cp932_to_utf8(a.text), host::text::cp932_to_utf8(a.caption), a.type});
    return out;
  }
  // The resource ids of the dialogs run.
  std::vector<int> dialogs() const {
    std::vector<int> out;
    for (const host::ui::asked_t& a : host::ui::answerer().asked())
      if (a.kind == host::ui::asked_t::dialog) out.push_back(a.dialog_id);
    return out;
  }
  // Of the last dialog run: its end result, caption, focused control and controls.
  int result() const { return last().answer; }
  std::string title() const { return host::text::cp932_to_utf8(last().caption); }
  int focus() const { return last().focus_id; }
  host::ui::control_shown_t control(int id) const {
    for (const host::ui::control_shown_t& c : last().controls)
      if (c.id == id) return c;
    return {};
  }
  std::string text_of(int id) const { return host::text::cp932_to_utf8(control(id).text); }

 private:
  const host::ui::asked_t& last() const {
    static const host::ui::asked_t none;
    const auto& asked = host::ui::answerer().asked();
    for (auto it = asked.rbegin(); it != asked.rend(); ++it)
      if (it->kind == host::ui::asked_t::dialog) return *it;
    return none;
  }
};

}  // namespace online_test
