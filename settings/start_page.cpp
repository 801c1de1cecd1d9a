/*
 * Runs the start-up settings page, with the registry as the main record of its state.
 * CreateMainSettingsPage registers the template when needed and creates the dialog, whose
 * WM_INITDIALOG fills the controls. Each WM_COMMAND is then offered to the pad handler, the
 * network handler and last the display handler. The pad and network handlers store a change first
 * and then refill their controls from the stored values. The pad list and the counter that mutes
 * notifications during filling are shared through pads().
 */
#include "settings/start_page.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/installed.h"
#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "host/input/input.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "settings/display_settings.h"
#include "settings/pad_settings.h"

namespace ostrel::settings {

namespace {

constexpr int kPage = 129;
constexpr int kPadEnableBox = 1283, kPadStateCombo = 1349, kPadCombo = 1343, kConnectBox = 1287,
              kAutoUpdateBox = 1288, kResetButton = 1295;
// The template creates these controls, but WM_INITDIALOG disables and hides them.
constexpr int kAccountControls[] = {1289, 1291, 1290, 1292, 1293, 1294};

std::string text_of(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

// The pads the last fill listed; the combo's item data is the index + 1 (0
// the "choose" item).
struct pad_entry_t {
  pad_identity_t identity;
};
// The entries and the items of the pad combo must be rebuilt together, because the item data
// indexes this vector.
struct pad_state_t {
  std::vector<pad_entry_t> entries;
  int filling = 0;  // the page ignores what its own filling sends
};
pad_state_t& pads() {
  static pad_state_t s;
  return s;
}

// The index returned by CB_ADDSTRING is used for the data and the selection, as a sorted combo may
// insert the text elsewhere than at the end.
void add_pad_item(HWND combo, const std::string& text, LPARAM data, bool selected) {
  const LRESULT at = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
  SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(at), data);
  if (selected) SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
}

bool box_checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

void add_tooltips(HWND page) {
  const struct {
    int id;
    const char* text;
  } tips[] = {
      {1272, "画面全体を使ってゲームをプレイします。"},
      {1273, "最大の色数でゲームをプレイします。\r\nチェックを外すと画質は若干落ちますが、動作が軽くなることがあります。"},
      {1274, "ゲーム画面の解像度を選びます。\r\n下の方ほど高品質ですが、速度が低下することがあります。"},
      {1275, "解像度の設定を初期設定に戻します。"},
      {1277, "画面モードの各設定を初期設定に戻します。"},
      {1276, "画面モードの各設定を現在のデスクトップと同じにします。\r\n"
             "液晶ディスプレイや高解像度でゲームを楽しみたい方向けですが、高速なビデオカードが必要です。"},
      {1278, "表示速度をディスプレイ機器の垂直同期に合わせます。"},
      {1280, "ハードウェアカーソル機能がある場合、使用することでカーソルの動きをスムーズにします。\r\n"
             "マウスカーソルがうまく動かない場合や、マウスを動かしている間ゲーム進行が止まる場合は無効にしてみてください。"},
      {1279, "シェーダ機能を有効にし描画品質を向上させます。\r\n正常に表示されない場合は無効にしてみてください。"},
      {1283, "ゲームパッドで操作できるようにします。"},
      {1349, "使用するゲームパッドを選択します。"},
      {1343, "使用するゲームパッドを選択します。"},
      {1284, "マウスホイールによる操作を受け付けます。"},
      {1285, "特定の環境における問題を回避するために、ムービーを再生しません。"},
      {1286, "ムービーを新しい方式で再生します。\r\n再生できない場合は従来の方法で再生します。"},
      {1281, "ミップマップ機能を有効にし描画品質を向上させます。\r\n"
             "正常に表示されない場合やビデオメモリが少ない場合は無効にしてみてください。"},
      {1282, "Desktop Window Manager による画面合成を無効にします。\r\nフレーム遅延を軽減出来る場合がありますが、"
             "Aeroも無効になります。\r\nOSの設定がすでに無効になっている場合は何も起こりません。"},
      {1295, ""},
      {1287, "インターネットに接続してオンライン機能を使用します。"},
      {1288, "起動時に最新のアップデートがないかチェックします。"},
  };
  for (const auto& t : tips) SubclassControl(GetDlgItem(page, t.id), text_of(t.text).c_str());
}

// Resets in three steps: stored values are removed or overwritten, the loaded display values
// follow, and then each group of controls is refreshed. The refresh has to come after the writes,
// since it reads the stored values back.
void reset_page(HWND page) {
  for (const char* name : {"Fullscreen", "Fullcolor", "DepthFormat", "FieldReduce", "CharReduce", "HWCursor", "Vsync",
                           "ShaderEnable", "WheelEnable", "MipMap", "DwmComposition", "MovieSkip", "EvrMode2"})
    RegRemoveValue(HKEY_CURRENT_USER, "main", name);
  display_values_t& v = DisplayValues();
  v.ShaderEnable = v.WheelEnable = v.MipMap = v.DwmComposition = 1;
  v.MovieSkip = v.EvrMode2 = 0;
  RegWriteDword("main", "ScreenWidth", 1280);
  RegWriteDword("main", "ScreenHeight", 720);
  RegWriteDword("main", "RefreshRate", 0);
  RegWriteDword("main", "DisplayAdapter", 0);
  // Must agree with the width and height just written: 1280 / 720 is about 1.78.
  DisplayAspect() = 1280.0 / 720.0;
  // HWCursor was removed above, so with a disabled box it stays absent; otherwise 1 is written
  // again.
  if (IsWindowEnabled(GetDlgItem(page, 1280))) {
    CheckDlgButton(page, 1280, BST_CHECKED);
    RegWriteDword("main", "HWCursor", 1);
  }
  RegWriteDword("main", "DrawMode", 0);
  // The page sends itself a selection change. Neither the pad nor the network handler takes 1316,
  // so it reaches DisplayPageCommand, and SendMessageA returns only when that is done.
  SendMessageA(page, WM_COMMAND, MAKEWPARAM(1316, CBN_SELCHANGE), 0);
  for (const char* name : {"PadEnable", "PadState", "PadIdentity"}) RegRemoveValue(HKEY_CURRENT_USER, "main", name);
  GamePadPageProc(page);
  RegWriteDword("main", "ConnectNetwork", 1);
  RegWriteDword("main", "AutoUpdate", 1);
  NetworkPageInit(page);
}

// True means the command is dealt with and must not go on to DisplayPageCommand.
bool network_command(HWND page, int id, int code) {
  switch (id) {
    case kConnectBox:
      RegWriteDwordIfChanged("main", "ConnectNetwork", box_checked(page, kConnectBox), 1);
      NetworkPageInit(page);
      return true;
    case kAutoUpdateBox:
      RegWriteDwordIfChanged("main", "AutoUpdate", box_checked(page, kAutoUpdateBox), 1);
      NetworkPageInit(page);
      // The update check runs at once, but only if both settings are on: with AutoUpdate 1 and
      // ConnectNetwork 0 nothing happens. A nonzero answer closes the parent dialog with result 2.
      // RunUpdateCheck must be filled by then, as calling an empty std::function throws.
      if (RegReadMainDword("ConnectNetwork", 1) && RegReadMainDword("AutoUpdate", 1) &&
          SettingsHooks().RunUpdateCheck(page) != 0)
        EndDialog(GetParent(page), 2);
      return true;
    case kResetButton: {
      if (code != static_cast<int>(BN_CLICKED)) return true;
      const std::string question = text_of("このページの設定を全て初期設定に戻しますか？");
      // The second button, No, is the default, so pressing Enter by accident resets nothing.
      if (MessageBoxA(page, question.c_str(), text_of("確認").c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) ==
          IDYES)
        reset_page(page);
      return true;
    }
    default: return false;
  }
}

bool pad_command(HWND page, int id, int code) {
  // While the page fills its own controls, the three pad ids are swallowed here, so nothing is
  // stored; other ids pass on to the next handler.
  if (pads().filling) return id == kPadEnableBox || id == kPadStateCombo || id == kPadCombo;
  switch (id) {
    case kPadEnableBox:
      // Unchecking must be stored too, or the pads stay on at the next start.
      RegWriteDwordIfChanged("main", "PadEnable", box_checked(page, kPadEnableBox), 1);
      GamePadPageProc(page);
      return true;
    case kPadStateCombo: {
      if (code != static_cast<int>(CBN_SELCHANGE)) return true;
      const LRESULT sel = SendDlgItemMessageA(page, kPadStateCombo, CB_GETCURSEL, 0, 0);
      // The item data, 0 for automatic or 1 for choosing, is itself the state to store.
      // CB_GETCURSEL gives -1 when nothing is selected. Storing must precede GamePadPageProc,
      // which loads the settings again.
      if (sel >= 0) SetPadState(static_cast<int>(SendDlgItemMessageA(page, kPadStateCombo, CB_GETITEMDATA, sel, 0)));
      GamePadPageProc(page);
      return true;
    }
    case kPadCombo: {
      // The pad combo is disabled during listing and from WM_DESTROY on; a selection change
      // arriving then is not the user's choice and is dropped.
      if (code != static_cast<int>(CBN_SELCHANGE) || !IsWindowEnabled(GetDlgItem(page, kPadCombo))) return true;
      const LRESULT sel = SendDlgItemMessageA(page, kPadCombo, CB_GETCURSEL, 0, 0);
      const LRESULT data = sel >= 0 ? SendDlgItemMessageA(page, kPadCombo, CB_GETITEMDATA, sel, 0) : 0;
      // Data 2 picks entries[1]. The "choose" item with data 0 and the error value -1 both fail
      // the test, leaving the stored pad as it was.
      if (data > 0 && static_cast<size_t>(data) <= pads().entries.size())
        SetPadIdentity(pads().entries[static_cast<size_t>(data - 1)].identity);
      return true;
    }
    default: return false;
  }
}

}  // namespace

settings_hooks_t& SettingsHooks() {
  static settings_hooks_t hooks;
  return restorable_table(hooks, +[] { return settings_hooks_t{}; });
}

int report_empty(const settings_hooks_t& h) {
  return report_empty_entries("settings_hooks", {{"RunUpdateCheck", static_cast<bool>(h.RunUpdateCheck)}});
}

// Redraws the pad controls from the stored settings. A nested call returns before touching the
// counter; past that point the function must reach the decrement at its end, or pad_command would
// go on ignoring the pad controls.
void GamePadPageProc(HWND page) {
  pad_state_t& s = pads();
  if (s.filling) return;
  ++s.filling;
  const pad_settings_t settings = LoadPadSettings();
  CheckDlgButton(page, kPadEnableBox, settings.enabled ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(page, kPadStateCombo), settings.enabled ? TRUE : FALSE);
  HWND state = GetDlgItem(page, kPadStateCombo);
  const auto count = static_cast<int>(SendMessageA(state, CB_GETCOUNT, 0, 0));
  // Selects by item data rather than position. The two items must already be there, which
  // WM_INITDIALOG sees to.
  for (int i = 0; i < count; ++i)
    if (SendMessageA(state, CB_GETITEMDATA, static_cast<WPARAM>(i), 0) == (settings.chosen ? 1 : 0))
      SendMessageA(state, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
  HWND combo = GetDlgItem(page, kPadCombo);
  // With pads switched off or in automatic mode, the combo stays empty and grey.
  EnableWindow(combo, FALSE);
  SendMessageA(combo, CB_RESETCONTENT, 0, 0);
  s.entries.clear();
  if (settings.enabled && settings.chosen) {
    const pad_identity_t stored = LoadPadIdentity(settings);
    // A failure while listing leaves the automatic mode for the next start.
    SetPadState(0);
    std::vector<std::pair<std::string, pad_identity_t>> items;
    bool any_selected = false;
    // XInput knows four controller slots, 0 to 3; the text counts them from 1.
    for (DWORD port = 0; port < 4; ++port) {
      XINPUT_CAPABILITIES caps{};
      const DWORD r = XInputGetCapabilities(port, XINPUT_FLAG_GAMEPAD, &caps);
      // An unconnected port is still listed, so a stored choice stays selectable while its pad is
      // unplugged: port 2 then appears as "Port 3" without the connected mark. Other errors skip
      // the port.
      if (r != ERROR_SUCCESS && r != ERROR_DEVICE_NOT_CONNECTED) continue;
      char text[1024];
      std::snprintf(text, sizeof text, text_of("XInput: Port %d　%s").c_str(), static_cast<int>(port) + 1,
                    r == ERROR_SUCCESS ? text_of("接続中").c_str() : "");
      pad_identity_t id;
      id.kind = pad_identity_t::port;
      id.port_number = port;
      items.emplace_back(text, id);
    }
    std::vector<host::input::joystick_info_t> devices = host::input::enum_game_controllers();
    // Devices with equal joystick ids keep the order in which they were enumerated.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const auto& a, const auto& b) { return a.joystick_id < b.joystick_id; });
    for (const auto& d : devices) {
      pad_identity_t id;
      id.kind = pad_identity_t::guid;
      // The size is that of the destination, so d.instance must hold at least as many bytes. The
      // same bytes are compared below to find the stored pad.
      std::memcpy(id.instance, &d.instance, sizeof id.instance);
      items.emplace_back(d.instance_name, id);
    }
    for (const auto& [text, id] : items) {
      // Added before the combo item, so that size() is already the index + 1: the first pad gets
      // data 1.
      s.entries.push_back({id});
      // The kinds must agree before the details are compared, because a port and a device are
      // identified by different fields.
      const bool selected =
          (stored.kind == pad_identity_t::port && id.kind == pad_identity_t::port &&
           stored.port_number == id.port_number) ||
          (stored.kind == pad_identity_t::guid && id.kind == pad_identity_t::guid &&
           std::memcmp(stored.instance, id.instance, sizeof id.instance) == 0);
      add_pad_item(combo, text, static_cast<LPARAM>(s.entries.size()), selected);
      any_selected = any_selected || selected;
    }
    // If the stored pad is not in the list, a prompt is selected instead. The stored identity is
    // left alone until the user picks a pad.
    if (!any_selected) add_pad_item(combo, text_of("選択してください"), 0, true);
    FitComboDropWidth(combo);
    EnableWindow(combo, TRUE);
    // Listing got through, so the choosing mode set aside before it is stored again.
    SetPadState(1);
  }
  --s.filling;
}

// Only reads the settings. Greying the update box keeps its tick: with ConnectNetwork 0 and
// AutoUpdate 1 it appears checked but disabled.
void NetworkPageInit(HWND page) {
  const bool connect = RegReadMainDword("ConnectNetwork", 1) != 0;
  CheckDlgButton(page, kConnectBox, connect ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(page, kAutoUpdateBox, RegReadMainDword("AutoUpdate", 1) != 0 ? BST_CHECKED : BST_UNCHECKED);
  EnableWindow(GetDlgItem(page, kAutoUpdateBox), connect ? TRUE : FALSE);
}

INT_PTR MainSettingsDialogProc(HWND page, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG: {
      EnableDialogTheme(page);
      SetWindowTextA(page, GetFileDescription());
      for (int id : kAccountControls) {
        EnableWindow(GetDlgItem(page, id), FALSE);
        ShowWindow(GetDlgItem(page, id), SW_HIDE);
      }
      add_tooltips(page);
      DisplayPageProc(page);
      // Raised so that notifications from building this combo are ignored. It must be lowered
      // again before GamePadPageProc, which returns at once while the counter is not zero.
      ++pads().filling;
      HWND state = GetDlgItem(page, kPadStateCombo);
      SendMessageA(state, CB_RESETCONTENT, 0, 0);
      // The data 0 and 1 are what GamePadPageProc matches against the chosen setting and what
      // pad_command stores.
      add_pad_item(state, text_of("自動"), 0, false);
      add_pad_item(state, text_of("選ぶ"), 1, false);
      FitComboDropWidth(state);
      --pads().filling;
      GamePadPageProc(page);
      NetworkPageInit(page);
      return 1;
    }
    // Makes pad_command ignore a selection change sent while the page is being torn down.
    case WM_DESTROY: EnableWindow(GetDlgItem(page, kPadCombo), FALSE); return 0;
    case WM_COMMAND: {
      const int id = LOWORD(wparam), code = HIWORD(wparam);
      // The order matters: the second handler is asked only if the first declines, and what both
      // decline goes to the display settings.
      if (pad_command(page, id, code) || network_command(page, id, code)) return 1;
      return DisplayPageCommand(page, id, code) ? 1 : 0;
    }
    default: return 0;
  }
}

void RegisterMainSettingsDialog() {
  using host::ui::control_kind_t;
  host::ui::dialog_template_t t;
  t.width = 732;
  t.height = 420;
  // The ids given here are the ones the handlers and tooltips use; 0 marks controls that are never
  // addressed.
  auto add = [&](int id, control_kind_t kind, const char* utf8) {
    host::ui::control_template_t c;
    c.id = id;
    c.kind = kind;
    c.text = text_of(utf8);
    t.controls.push_back(c);
  };
  add(0, control_kind_t::group, "画面モード");
  add(1272, control_kind_t::check, "フルスクリーンで表示(&F)");
  add(1273, control_kind_t::check, "フルカラーで表示(&C)");
  add(0, control_kind_t::text, "解像度(&R)");
  add(1274, control_kind_t::combo, "");
  add(1275, control_kind_t::button, "解像度を戻す");
  add(1276, control_kind_t::button, "最高品質の解像度に設定する");
  add(1277, control_kind_t::button, "標準的な設定にする");
  add(1278, control_kind_t::check, "垂直同期を行う(&V)");
  add(1280, control_kind_t::check, "ハードウェアカーソルを使用する(&H)");
  add(1279, control_kind_t::check, "シェーダを使用する(&S)");
  add(1281, control_kind_t::check, "ミップマップを使用する(&M)");
  add(1284, control_kind_t::check, "マウスホイールを使用する(&W)");
  add(1282, control_kind_t::check, "DWMコンポジションを無効にする(&D)");
  add(1285, control_kind_t::check, "ムービーを再生しない(&O)");
  add(1286, control_kind_t::check, "ムービーを新しい方式で再生する(&E)");
  add(0, control_kind_t::group, "ゲームパッド");
  add(1283, control_kind_t::check, "ゲームパッドを使用する(&P)");
  add(1349, control_kind_t::combo, "");
  add(1343, control_kind_t::combo, "");
  add(1355, control_kind_t::group, "ネットワーク");
  add(1287, control_kind_t::check, "インターネットに接続する(&N)");
  add(1288, control_kind_t::check, "起動時にアップデートをチェックする(&U)");
  add(1289, control_kind_t::text, "ユーザー名");
  add(1290, control_kind_t::edit, "");
  add(1291, control_kind_t::text, "パスワード");
  add(1292, control_kind_t::edit, "");
  add(1293, control_kind_t::button, "クリア");
  add(1294, control_kind_t::button, "接続テスト");
  add(1295, control_kind_t::button, "このページを初期設定に戻す");
  host::ui::register_dialog_template(kPage, std::move(t));
}

HWND CreateMainSettingsPage(HWND loading_dialog) {
  // The template is registered on first use, and later pages reuse it.
  if (!host::ui::find_dialog_template(kPage)) RegisterMainSettingsDialog();
  // The page is modeless, with the loading dialog as its parent, which network_command relies on
  // when it ends that dialog. WM_INITDIALOG has run by the time this returns; the result is null
  // if creation fails.
  return CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kPage), loading_dialog, &MainSettingsDialogProc, 0);
}

}  // namespace ostrel::settings
