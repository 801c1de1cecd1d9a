/*
 * Builds the settings dialog: a modal window with a tab control and one modeless page inside it,
 * plus the small helpers and the shared tables that the pages use. ShowPreferencesDialog registers
 * the templates, runs the dialog and tells the main window once it has closed. Tab clicks and page
 * commands both end in show_preference_page, which destroys the old page before it creates the
 * next, because a page can store its settings while it is destroyed. The page handle, the last
 * tab, the bound values and the hooks live in statics, so they outlast a single opening of the
 * dialog.
 */
#include <iterator>
#include <string>
#include <vector>

#include "base/installed.h"
#include "base/main_window.h"
#include "base/registry_store.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "settings/pages/page_kit.h"
#include "settings/pages/pages.h"

namespace ostrel::settings {

// ---- The kit ------------------------------------------------------------------------------

namespace page_kit {

// Literals here are UTF-8, while the "A" window calls in these pages are given CP932, so text
// passes through here once on its way to a control.
std::string cp(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

void add_tips(HWND page, std::initializer_list<tip_t> tips) {
  for (const tip_t& t : tips) SubclassControl(GetDlgItem(page, t.id), cp(t.text).c_str());
}

bool checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
void check(HWND page, int id, bool on) { CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED); }
void show(HWND page, int id, bool shown) { ShowWindow(GetDlgItem(page, id), shown ? SW_SHOW : SW_HIDE); }
void enable(HWND page, int id, bool enabled) { EnableWindow(GetDlgItem(page, id), enabled ? TRUE : FALSE); }

// "No" is the default button, so a stray Enter keeps the settings. A box that fails to open
// returns 0, which also counts as no.
bool ask_reset(HWND page) {
  return MessageBoxA(page, cp("このページの設定を全て初期設定に戻しますか？").c_str(), cp("確認").c_str(),
                     MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}

// The casts keep the bit pattern: -1 goes in as 0xFFFFFFFF and gives -1 again when it is cast back
// to a signed 32-bit value.
void store(const char* name, std::int32_t value, std::int32_t default_value) {
  RegWriteDwordIfChanged("main", name, static_cast<DWORD>(value), static_cast<DWORD>(default_value));
}

void forget(std::initializer_list<const char*> names) {
  for (const char* name : names) RegRemoveValue(HKEY_CURRENT_USER, "main", name);
}

host::ui::control_template_t control(int id, host::ui::control_kind_t kind, const char* text) {
  host::ui::control_template_t c;
  c.id = id;
  c.kind = kind;
  c.text = cp(text);
  return c;
}

// Works on its own copy of the template, so calls can be nested, as in hidden(control(...)).
host::ui::control_template_t hidden(host::ui::control_template_t c) {
  c.visible = false;
  return c;
}

// The room travels as a negative width: a room of 120 is stored as -120. A room of 0 gives a plain
// 0, with no sign to tell it by.
host::ui::control_template_t row_start(host::ui::control_template_t c, int room) {
  c.width = -room;
  return c;
}

host::ui::control_template_t beside(host::ui::control_template_t c, int width) {
  c.beside_previous = true;
  c.width = width;
  return c;
}

}  // namespace page_kit

// ---- Values and hooks ----------------------------------------------------------------------

namespace {

// Returns the pointer itself by reference, so that UsePageValues can rebind it. It points at a
// built-in object from the first call on, which lets PageValues dereference it unchecked.
page_values_t*& bound_preference_page_values() {
  static page_values_t own;
  static page_values_t* bound = &own;
  return bound;
}

struct preference_tab_t {
  const char* text;
  int command;
};
// The position in this array is the tab index, used for inserting the tabs, for the selection and
// for PreferencesLastTab. Reordering the rows changes which page a remembered index means.
constexpr preference_tab_t kPreferenceTabs[] = {{"サウンド", kCommandVolume},
                           {"メッセージ", kCommandMessage},
                           {"ボイス", kCommandVoice},
                           {"その他", kCommandOptions},
                           {"動作環境", kCommandSystemInfo}};
constexpr int kPreferenceTabCount = static_cast<int>(sizeof kPreferenceTabs / sizeof kPreferenceTabs[0]);

// The page now shown, or null. Whoever destroys it must also clear it, or the next change of page
// would destroy a dead handle.
HWND g_preference_page = nullptr;

void register_preferences_dialog() {
  using host::ui::control_kind_t;
  using page_kit::control;
  host::ui::dialog_template_t t;
  t.caption = page_kit::cp("環境設定");
  t.width = 720;
  t.height = 560;
  t.controls.push_back(control(kPreferencesTab, control_kind_t::tab, ""));
  host::ui::control_template_t close = control(IDOK, control_kind_t::button, "閉じる");
  close.default_button = true;
  t.controls.push_back(close);
  host::ui::register_dialog_template(kPreferencesDialog, std::move(t));
}

// Destroying the old page runs its WM_DESTROY handler before the new page is created. An index
// outside the table, such as the -1 of a tab control without a selection, leaves no page shown and
// the remembered tab unchanged.
void show_preference_page(HWND dialog, int index) {
  if (g_preference_page) DestroyWindow(g_preference_page);
  g_preference_page = nullptr;
  if (index < 0 || index >= kPreferenceTabCount) return;
  PreferencesLastTab() = index;
  g_preference_page = CreatePreferencesPage(GetDlgItem(dialog, kPreferencesTab), kPreferenceTabs[index].command);
}

// The tab of a page's window command, or -1.
int preference_tab_of(int command) {
  for (int i = 0; i < kPreferenceTabCount; ++i)
    if (kPreferenceTabs[i].command == command) return i;
  return -1;
}

// F7 to F11 open the pages over the game; while the dialog is open they
// switch to them, with the same commands.
HACCEL preference_page_keys() {
  // The keys do not follow the tab order: F7 sends kCommandSystemInfo, which preference_tab_of
  // turns into tab 4.
  static const ACCEL kKeys[] = {{FVIRTKEY, VK_F7, kCommandSystemInfo},
                                {FVIRTKEY, VK_F8, kCommandVolume},
                                {FVIRTKEY, VK_F9, kCommandMessage},
                                {FVIRTKEY, VK_F10, kCommandOptions},
                                {FVIRTKEY, VK_F11, kCommandVoice}};
  // Created at the first call and kept for later openings of the dialog.
  static const HACCEL table = CreateAcceleratorTableA(kKeys, static_cast<int>(std::size(kKeys)));
  return table;
}

}  // namespace

// Registered by the page files.
void RegisterVolumePage();
void RegisterMessagePage();
void RegisterFontPositionDialog();
void RegisterVoicePage();
void RegisterOptionsPage();
void RegisterSystemInfoPage();

// The reference belongs to the object bound at the time of the call; one kept across UsePageValues
// still points at the former object.
page_values_t& PageValues() { return *bound_preference_page_values(); }

// Keeps just the pointer, so the caller's object must stay alive while it is bound. Null binds a
// built-in object.
void UsePageValues(page_values_t* values) {
  static page_values_t own;
  bound_preference_page_values() = values ? values : &own;
}

namespace {

// The neutral bodies: the pages without the floors above.
void dialog_mode_alone(bool) {}
void no_frame() {}
std::vector<std::string> no_cursor_names() { return {}; }
int default_cursor_record() { return 2; }
void battle_controls_alone(HWND) {}
void battle_options_alone() {}
void battle_sort_mode_alone(int) {}

// Gives the entries callable bodies, so that the dialog can call them without a check; an entry
// must not be set to null. SystemReport starts with the real MachineReport, and report_empty does
// not list it.
preferences_hooks_t neutral_preferences_hooks() {
  preferences_hooks_t h;
  h.EnableDialogBox = &dialog_mode_alone;
  h.RunFrame = &no_frame;
  h.CursorNames = &no_cursor_names;
  h.DefaultCursor = &default_cursor_record;
  h.FillBattleOptionControls = &battle_controls_alone;
  h.SaveBattleOptions = &battle_controls_alone;
  h.ResetBattleOptions = &battle_options_alone;
  h.SetBattleSortMode = &battle_sort_mode_alone;
  h.SystemReport = &MachineReport;
  return h;
}

}  // namespace

preferences_hooks_t& PreferencesHooks() {
  static preferences_hooks_t hooks = neutral_preferences_hooks();
  return restorable_table(hooks, &neutral_preferences_hooks);
}

// Compares each listed entry with the neutral body it started with. A new hook with a neutral body
// needs its row here as well as its assignment in neutral_preferences_hooks, and both must name
// the same body.
int report_empty(const preferences_hooks_t& h) {
  return report_empty_entries(
      "preferences_hooks",
      {{"EnableDialogBox", !holds_body(h.EnableDialogBox, &dialog_mode_alone)},
       {"RunFrame", !holds_body(h.RunFrame, &no_frame)},
       {"CursorNames", !holds_body(h.CursorNames, &no_cursor_names)},
       {"DefaultCursor", !holds_body(h.DefaultCursor, &default_cursor_record)},
       {"FillBattleOptionControls", !holds_body(h.FillBattleOptionControls, &battle_controls_alone)},
       {"SaveBattleOptions", !holds_body(h.SaveBattleOptions, &battle_controls_alone)},
       {"ResetBattleOptions", !holds_body(h.ResetBattleOptions, &battle_options_alone)},
       {"SetBattleSortMode", !holds_body(h.SetBattleSortMode, &battle_sort_mode_alone)}});
}

// An index into kPreferenceTabs, 0 at program start and kept in memory between openings. Callers
// write through the reference.
int& PreferencesLastTab() {
  static int last = 0;
  return last;
}

// The templates must be registered before a dialog or page is created from their ids.
// ShowPreferencesDialog calls this at every opening, so the templates are built afresh each time.
void RegisterPreferenceDialogs() {
  register_preferences_dialog();
  RegisterVolumePage();
  RegisterMessagePage();
  RegisterFontPositionDialog();
  RegisterVoicePage();
  RegisterOptionsPage();
  RegisterSystemInfoPage();
}

void ShowPreferencesDialog(int command) {
  // One dialog at a time: a command that reaches the game window while it is
  // open (an accelerator, the script function) does not open a second one.
  static bool open = false;
  if (open) return;
  open = true;
  RegisterPreferenceDialogs();
  preferences_hooks_t& hooks = PreferencesHooks();
  hooks.EnableDialogBox(true);
  // Returns after the dialog has been closed. The shown page has been destroyed by then and has
  // stored what it stores on the way out, so the message posted below comes after those writes.
  DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kPreferencesDialog), g_MainWindow, &PreferencesDialogProc,
                  static_cast<LPARAM>(command));
  hooks.EnableDialogBox(false);
  open = false;
  if (g_MainWindow) PostMessageA(g_MainWindow, kSettingsChangedMessage, 0, 0);
}

// Returns null for a command without a page; show_preference_page then simply holds no page.
HWND CreatePreferencesPage(HWND tab, int command) {
  struct page_t {
    int command;
    int resource;
    DLGPROC proc;
  };
  static constexpr page_t kPages[] = {{kCommandVolume, kVolumePage, &VolumePageProc},
                                      {kCommandMessage, kMessagePage, &MessagePageProc},
                                      {kCommandVoice, kVoicePage, &VoicePageProc},
                                      {kCommandOptions, kOptionsPage, &OptionsPageProc},
                                      {kCommandSystemInfo, kSystemInfoPage, &SystemInfoPageProc}};
  // The page lives in the dialog that holds the tab control.
  HWND dialog = GetParent(tab);
  for (const page_t& p : kPages)
    if (p.command == command) return CreateDialogParamA(nullptr, MAKEINTRESOURCEA(p.resource), dialog, p.proc, 0);
  return nullptr;
}

INT_PTR PreferencesDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      HWND tab = GetDlgItem(dialog, kPreferencesTab);
      for (int i = 0; i < kPreferenceTabCount; ++i) {
        const std::string text = page_kit::cp(kPreferenceTabs[i].text);
        TCITEMA item{};
        // TCITEMA wants a non-const pointer although inserting only reads the text. The string
        // lives until the end of the loop pass, which is longer than the call needs.
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>(text.c_str());
        SendMessageA(tab, TCM_INSERTITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        // A command that matches no tab leaves the tab of the last opening selected.
        if (kPreferenceTabs[i].command == static_cast<int>(lparam)) PreferencesLastTab() = i;
      }
      // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page has to be created explicitly below.
      SendMessageA(tab, TCM_SETCURSEL, static_cast<WPARAM>(PreferencesLastTab()), 0);
      g_preference_page = nullptr;
      show_preference_page(dialog, PreferencesLastTab());
      host::ui::set_dialog_accelerators(dialog, preference_page_keys());
      return TRUE;
    }
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMHDR*>(lparam);
      if (n && n->idFrom == static_cast<UINT_PTR>(kPreferencesTab) && n->code == TCN_SELCHANGE) {
        // The old page goes first: its settings are stored before the new one reads them.
        if (g_preference_page) DestroyWindow(g_preference_page);
        g_preference_page = nullptr;
        show_preference_page(dialog, static_cast<int>(SendDlgItemMessageA(dialog, kPreferencesTab, TCM_GETCURSEL, 0, 0)));
      }
      return TRUE;
    }
    case WM_COMMAND: {
      if (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL) EndDialog(dialog, 0);
      const int tab = preference_tab_of(LOWORD(wparam));
      // A command for the tab already shown is ignored; rebuilding the page would throw away its
      // state for nothing.
      if (tab >= 0 && tab != PreferencesLastTab()) {
        // The old page goes first, as at a click on its tab.
        SendDlgItemMessageA(dialog, kPreferencesTab, TCM_SETCURSEL, static_cast<WPARAM>(tab), 0);
        show_preference_page(dialog, tab);
      }
      return TRUE;
    }
    case WM_CLOSE: EndDialog(dialog, 0); return TRUE;
    case WM_DESTROY:
      // Closing stores the shown page's settings the way a tab change does.
      if (g_preference_page) DestroyWindow(g_preference_page);
      g_preference_page = nullptr;
      return TRUE;
    default: return FALSE;
  }
}

}  // namespace ostrel::settings
