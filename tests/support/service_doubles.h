// Recording doubles of the services the shell and the script functions call
// before they are built: the scenario engine, the system screens and the
// preferences. Every command appends one line `op(args)` to a journal (one
// journal may be shared, so a test sees the order across services); the
// questions answer from public fields without a line. install() makes the
// double the service until the test ends.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "scenario/state/ScenarioScreens.h"
#include "settings/preferences.h"
#include "system/system_screens.h"

namespace ostrel::test {

inline std::string journal_args() { return {}; }
template <class A, class... R>
std::string journal_args(const A& first, const R&... rest) {
  std::string text;
  if constexpr (std::is_same_v<A, bool>) {
    text = first ? "true" : "false";
  } else if constexpr (std::is_convertible_v<A, const char*>) {
    text = first ? first : "null";
  } else {
    text = std::to_string(first);
  }
  if constexpr (sizeof...(rest) > 0) text += ", " + journal_args(rest...);
  return text;
}

class journaling_t {
 public:
  explicit journaling_t(std::shared_ptr<std::vector<std::string>> journal)
      : journal_(journal ? std::move(journal) : std::make_shared<std::vector<std::string>>()) {}
  std::vector<std::string>& journal() { return *journal_; }
  const std::shared_ptr<std::vector<std::string>>& shared_journal() const { return journal_; }

 protected:
  template <class... A>
  void line(const char* op, const A&... args) {
    journal_->push_back(std::string(op) + "(" + journal_args(args...) + ")");
  }

 private:
  std::shared_ptr<std::vector<std::string>> journal_;
};

// The system screens as the scenario reaches them: every operation leaves a
// line (the scenario reset begins with CloseAllTopLevelMenus); the answers
// are the neutral ones unless a test sets them.
class scenario_screens_double_t : public Script::ScenarioScreens, public journaling_t {
 public:
  explicit scenario_screens_double_t(std::shared_ptr<std::vector<std::string>> journal = nullptr)
      : journaling_t(std::move(journal)) {}
  static std::shared_ptr<scenario_screens_double_t> install(std::shared_ptr<std::vector<std::string>> journal = nullptr) {
    auto d = std::make_shared<scenario_screens_double_t>(std::move(journal));
    Script::ScenarioScreensSlot().install(d);
    return d;
  }

  void CloseAllTopLevelMenus() override { line("CloseAllTopLevelMenus"); }
  void OnSaveLoadCommand(int command, int ask, int report) override { line("OnSaveLoadCommand", command, ask, report); }
  bool ToggleSystemMenu() override { return line("ToggleSystemMenu"), menu_active; }
  bool CloseSystemMenuLayer(int value) override { return line("CloseSystemMenuLayer", value), false; }
  bool OpenSaveMenu() override { return line("OpenSaveMenu"), menu_active; }
  bool OpenLoadMenu() override { return line("OpenLoadMenu"), menu_active; }
  bool IsSaveLoadMenuOpen() override { return false; }
  bool IsSystemMenuActive() override { return menu_active; }

  bool menu_active = false;
};

class system_screens_double_t : public system::system_screens_t, public journaling_t {
 public:
  explicit system_screens_double_t(std::shared_ptr<std::vector<std::string>> journal = nullptr)
      : journaling_t(std::move(journal)) {}
  static std::shared_ptr<system_screens_double_t> install(std::shared_ptr<std::vector<std::string>> journal = nullptr) {
    auto d = std::make_shared<system_screens_double_t>(std::move(journal));
    system::system_screens_slot().install(d);
    return d;
  }

  void OnSaveLoadCommand(int command, int mode, int slot) override { line("OnSaveLoadCommand", command, mode, slot); }
  void ConfirmReturnToTitle() override { line("ConfirmReturnToTitle"); }
  // Records the question; a test that wants the yes posts the quit itself.
  void ConfirmQuit() override { line("ConfirmQuit"); }
  bool ToggleSystemMenu() override {
    line("ToggleSystemMenu");
    return system_menu_opens;
  }
  bool IsMessageBoxOpen() override { return message_box_open; }

  bool system_menu_opens = false, message_box_open = false;
};

class preferences_double_t : public settings::preferences_t, public journaling_t {
 public:
  explicit preferences_double_t(std::shared_ptr<std::vector<std::string>> journal = nullptr)
      : journaling_t(std::move(journal)) {}
  static std::shared_ptr<preferences_double_t> install(std::shared_ptr<std::vector<std::string>> journal = nullptr) {
    auto d = std::make_shared<preferences_double_t>(std::move(journal));
    settings::preferences_slot().install(d);
    return d;
  }

  void ShowPreferencesDialog(int command) override { line("ShowPreferencesDialog", command); }
  bool PreferencesDialogExists() override { return true; }
  int ShowDisplayErrorDialog(int type) override {
    line("ShowDisplayErrorDialog", type);
    return display_error_answer;
  }
  void DisplayPageProc(HWND) override { line("DisplayPageProc"); }
  bool FullScreenModesEmpty() override { return full_screen_modes_empty; }
  HWND CreateMainSettingsPage(HWND, LPARAM init) override {
    line("CreateMainSettingsPage", static_cast<long long>(init));
    return nullptr;
  }
  void LoadDisplaySettings() override { line("LoadDisplaySettings"); }
  bool HWCursor() override { return hardware_cursor; }

  int display_error_answer = 0;
  bool full_screen_modes_empty = false, hardware_cursor = false;
};

}  // namespace ostrel::test
