/*
 * Fills the preference dialog's hooks with lambdas that reach the shell and the battle options. To
 * fill the options page, the battle code is handed a battle_page_t, which turns its calls into
 * control messages on the real window. Saving goes the other way: the check boxes are read into
 * the option variables, which are then written out.
 */
#include "app/preference_hooks.h"

#include <cstring>
#include <string>
#include <vector>

#include "app/cursor.h"
#include "app/dialog_mode.h"
#include "app/frame.h"
#include "app/settings.h"
#include "base/log_print.h"
#include "battle/options.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "settings/pages/pages.h"

namespace {

constexpr int kSkipBox = 1336, kTextBox = 1337, kExclamationBox = 1358, kSortCombo = 1359;

// The options page as the battle fills it: its controls by id.
class battle_page_t final : public ostrel::battle::options_page_t {
 public:
  explicit battle_page_t(HWND page) : page_(page) {}
  void set_check(std::int32_t control, bool on) override {
    CheckDlgButton(page_, control, on ? BST_CHECKED : BST_UNCHECKED);
  }
  void add_combo_entry(std::int32_t control, const std::string& text) override {
    // The converted text is kept in a local so that the pointer passed in the message stays valid
    // until SendDlgItemMessageA returns.
    const std::string item = host::text::utf8_to_cp932(text);
    SendDlgItemMessageA(page_, control, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  }
  void select_combo(std::int32_t control, std::int32_t index) override {
    SendDlgItemMessageA(page_, control, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  }
  void enable(std::int32_t control, bool on) override { EnableWindow(GetDlgItem(page_, control), on ? TRUE : FALSE); }
  void show(std::int32_t control, bool shown) override {
    if (HWND c = GetDlgItem(page_, control)) ShowWindow(c, shown ? SW_SHOW : SW_HIDE);
  }
  void set_help_text(std::int32_t control, const std::string& text) override {
    SubclassControl(GetDlgItem(page_, control), host::text::utf8_to_cp932(text).c_str());
  }

 private:
  HWND page_;
};

}  // namespace

void InstallPreferenceHooks() {
  namespace options = ostrel::battle::options;
  ostrel::settings::preferences_hooks_t& hooks = ostrel::settings::PreferencesHooks();
  hooks.EnableDialogBox = [](bool enable) { EnableDialogBox(enable); };
  hooks.RunFrame = [] { RunFrame(false); };
  hooks.CursorNames = [] {
    std::vector<std::string> names;
    // The name is measured with the array size as the limit, so one that fills the whole array
    // without a terminator is still read correctly.
    for (const CursorRecord& r : g_CursorTable) names.emplace_back(r.name, ::strnlen(r.name, sizeof r.name));
    return names;
  };
  hooks.DefaultCursor = [] { return static_cast<int>(g_DefaultCursorImage); };
  hooks.FillBattleOptionControls = [](HWND page) {
    // add_combo_entry only appends, so without this reset a second fill would add to the old
    // entries.
    SendDlgItemMessageA(page, kSortCombo, CB_RESETCONTENT, 0, 0);
    battle_page_t view(page);
    ostrel::battle::init_options_page(view);
  };
  // The page has no control for reopening the command menu: it keeps its value.
  hooks.SaveBattleOptions = [](HWND page) {
    // Only BST_CHECKED counts as on; any other state is stored as 0.
    options::skip_enable = IsDlgButtonChecked(page, kSkipBox) == BST_CHECKED ? 1 : 0;
    options::text_visible = IsDlgButtonChecked(page, kTextBox) == BST_CHECKED ? 1 : 0;
    options::exclamation = IsDlgButtonChecked(page, kExclamationBox) == BST_CHECKED ? 1 : 0;
    // write_options takes no arguments, so the variables have to be set before this call. The sort
    // mode is not read from the page here; SetBattleSortMode sets it.
    ostrel::battle::write_options();
    print_log("preferences: the battle options stored: skip %u, unit text %u, surprise %u, sort %u",
              static_cast<unsigned>(options::skip_enable), static_cast<unsigned>(options::text_visible),
              static_cast<unsigned>(options::exclamation), static_cast<unsigned>(options::sort_mode));
  };
  // Changes the values in memory only; this hook does not call write_options.
  hooks.ResetBattleOptions = [] { options::reset_defaults(); };
  hooks.SetBattleSortMode = [](int mode) { options::sort_mode = static_cast<std::uint32_t>(mode); };
}
