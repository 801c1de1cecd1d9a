/*
 * Runs the start dialog: a tab control with a notice page and a settings page, and a start button
 * that stays disabled until the archives are indexed. The templates are registered first, then the
 * modal dialog procedure does the rest from messages. A timer polls the index and the quit signal,
 * tab changes swap the one live page, and the start command may ask a question before it ends the
 * dialog. The handlers share their state through g_LoadingDialog, which is reset each time the
 * dialog opens.
 */
#include "app/loading_dialog.h"

#include <string>

#include "app/information_page.h"
#include "app/online_services.h"
#include "base/log_print.h"
#include "base/sys_helpers.h"
#include "host/sys/sys.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/pak_archive.h"
#include "settings/preferences.h"

loading_dialog_state_t g_LoadingDialog;
// The readiness test is a replaceable function; the dialog's timer calls it until it first answers
// true.
std::function<bool()> g_ArchivesIndexed = [] { return PakIndexed(); };

namespace {

// The literals here are UTF-8, while the dialog texts and the "A" window calls below are given
// CP932.
std::string loading_text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

host::ui::control_template_t control(int id, host::ui::control_kind_t kind, const char* text) {
  host::ui::control_template_t c;
  c.id = id;
  c.kind = kind;
  c.text = loading_text(text);
  return c;
}

// Replaces the live page; the old one is destroyed first so that two pages never lie over each
// other. An index without a page leaves current_page null.
void show_page(HWND hwnd, int tab, LPARAM init) {
  if (g_LoadingDialog.current_page) DestroyWindow(g_LoadingDialog.current_page);
  g_LoadingDialog.current_tab = tab;
  g_LoadingDialog.current_page = CreateDialogFromResource(GetDlgItem(hwnd, kLoadingTabControl), tab, init);
}

}  // namespace

void RegisterLoadingDialogTemplates() {
  using host::ui::control_kind_t;
  host::ui::dialog_template_t t;
  t.caption = loading_text("起動");
  t.width = 640;
  t.height = 400;
  // The caption is empty here because WM_INITDIALOG sets the waiting text.
  host::ui::control_template_t start = control(IDOK, control_kind_t::button, "");
  start.default_button = true;
  start.enabled = false;
  t.controls.push_back(control(kLoadingTabControl, control_kind_t::tab, "Tab1"));
  t.controls.push_back(start);
  t.controls.push_back(control(kLoadingManualLink, control_kind_t::link, "マニュアルの表示"));
  host::ui::control_template_t keys = control(kLoadingKeyButton, control_kind_t::button, "キーカスタマイズ");
  keys.visible = false;
  keys.enabled = false;
  t.controls.push_back(keys);
  host::ui::register_dialog_template(kLoadingDialogResource, std::move(t));

  // The information page opens in the user's browser: the page holds a short
  // notice and the button that opens it.
  host::ui::dialog_template_t info;
  info.caption = loading_text("お知らせ");
  info.controls.push_back(control(0, control_kind_t::text, "最新の情報はブラウザでご覧いただけます。"));
  info.controls.push_back(control(kInfoPageOpenButton, control_kind_t::button, "ブラウザで開く(&O)"));
  host::ui::register_dialog_template(kInfoPageResource, std::move(info));
}

// Serves the notice page. The address is worked out again at the click, not kept from the start,
// so a change of the network permission in between is respected.
INT_PTR InfoNoticeDlgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
  switch (message) {
    case WM_INITDIALOG:
      // With no page to open the button is greyed, not silent.
      EnableWindow(GetDlgItem(hwnd, kInfoPageOpenButton),
                   IsNetworkAllowed() && !InformationPageAddress().empty() ? TRUE : FALSE);
      return 1;
    case WM_COMMAND:
      if (LOWORD(wparam) == kInfoPageOpenButton) {
        // The address goes to the opener of web pages, so only the service's
        // page, with the network allowed, goes this way.
        const std::string address = IsNetworkAllowed() ? InformationPageAddress() : std::string();
        if (!address.empty()) ShellExecuteA(hwnd, nullptr, address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
      }
      return 1;
    default: return 0;
  }
}

HWND CreateDialogFromResource(HWND parent, int index, LPARAM init_param) {
  // Pages live in the loading dialog, which owns the tab control.
  HWND dialog = GetParent(parent);
  switch (index) {
    case 0:
      return CreateDialogParamA(nullptr, MAKEINTRESOURCEA(kInfoPageResource), dialog, &InfoNoticeDlgProc, init_param);
    case 1:
      return ostrel::settings::preferences().CreateMainSettingsPage(dialog, LPARAM{0});
    default: return nullptr;
  }
}

INT_PTR LoadingDlgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG: {
      SetWindowTextA(hwnd, GetFileDescription());
      ShowWindow(GetDlgItem(hwnd, kLoadingManualLink), SW_HIDE);
      HWND tab = GetDlgItem(hwnd, kLoadingTabControl);
      // Both strings are named locals because item.pszText points into them until the insert
      // messages return.
      const std::string info = loading_text("お知らせ"), settings = loading_text("環境設定");
      TCITEMA item{};
      item.mask = TCIF_TEXT;
      item.pszText = const_cast<char*>(info.c_str());
      SendMessageA(tab, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
      item.pszText = const_cast<char*>(settings.c_str());
      SendMessageA(tab, TCM_INSERTITEMA, 1, reinterpret_cast<LPARAM>(&item));
      SendMessageA(tab, TCM_SETCURSEL, 0, 0);
      // The reset comes before show_page, which would otherwise try to destroy a page handle left
      // from an earlier dialog, and before start_when_ready, which it would clear.
      g_LoadingDialog = {};
      g_LoadingDialog.start_when_ready = lparam != 0;
      show_page(hwnd, 0, 0);
      ostrel::settings::preferences().DisplayPageProc(hwnd);
      SetDlgItemTextA(hwnd, IDOK, loading_text("データを読み込んでいます...").c_str());
      EnableWindow(GetDlgItem(hwnd, IDOK), FALSE);
      // Polls every 100 ms; the returned id is kept so that WM_TIMER can tell this timer from
      // others.
      g_LoadingDialog.ready_timer = SetTimer(hwnd, kReadyTimer, 100, nullptr);
      return 1;
    }
    case WM_TIMER:
      if (wparam != g_LoadingDialog.ready_timer) return 1;
      // Ctrl+C or SIGTERM before the game started: as the dialog's close box.
      if (host::sys::quit_signal() != 0) {
        EndDialog(hwnd, IDCANCEL);
        return 1;
      }
      // The ready flag lets this branch run once; without it a scripted run would post the start
      // command at every tick.
      if (!g_LoadingDialog.ready && g_ArchivesIndexed()) {
        g_LoadingDialog.ready = true;
        SetDlgItemTextA(hwnd, IDOK, loading_text("ゲームを開始します").c_str());
        EnableWindow(GetDlgItem(hwnd, IDOK), TRUE);
        // A scripted run has nobody to press the button: press it as soon as it may be.
        if (g_LoadingDialog.start_when_ready) PostMessageA(hwnd, WM_COMMAND, IDOK, 0);
      }
      // The timer runs on while the dialog is open, to hear a quit signal.
      return 1;
    case WM_NOTIFY: {
      const auto* n = reinterpret_cast<const NMHDR*>(lparam);
      // Notices from other controls, and other notices from the tab control, are left unhandled.
      if (!n || n->idFrom != static_cast<UINT_PTR>(kLoadingTabControl) || n->code != TCN_SELCHANGE) return 0;
      HWND tab = GetDlgItem(hwnd, kLoadingTabControl);
      if (g_LoadingDialog.current_page) DestroyWindow(g_LoadingDialog.current_page);
      // Cleared at once, or show_page would destroy the same window a second time.
      g_LoadingDialog.current_page = nullptr;
      show_page(hwnd, static_cast<int>(SendMessageA(tab, TCM_GETCURSEL, 0, 0)), 1);
      return 1;
    }
    case WM_DPICHANGED:
      if (IsWindow(g_LoadingDialog.current_page))
        PostMessageA(g_LoadingDialog.current_page, WM_USER + 25, wparam, lparam);
      return 1;
    case WM_COMMAND: {
      const int id = LOWORD(wparam);
      g_LoadingDialog.last_command = id;
      if (id == IDOK) {
        // The scripted case is tested first, because the question in the other branch would wait
        // for an answer without end.
        if (ostrel::settings::preferences().FullScreenModesEmpty() && g_LoadingDialog.start_when_ready) {
          // Nobody answers the question in a scripted run (nor is there a
          // screen to fill when it is headless): it starts in a window.
          if (!g_PresentParameters.Windowed) {
            // The settings are loaded again only if the mode really changes here.
            g_PresentParameters.Windowed = TRUE;
            ostrel::settings::preferences().LoadDisplaySettings();
          }
          print_log("launcher: no full-screen mode to start in; this run starts in a window");
        } else if (ostrel::settings::preferences().FullScreenModesEmpty()) {
          // Brings the settings page up behind the question, so the options it speaks of are in
          // view.
          if (g_LoadingDialog.current_tab != 1) {
            SendDlgItemMessageA(hwnd, kLoadingTabControl, TCM_SETCURSEL, 1, 0);
            // TCM_SETCURSEL sends no TCN_SELCHANGE, so the page has to be changed by hand.
            show_page(hwnd, 1, 1);
          }
          const std::string question = loading_text(
              "対応している解像度がないので、このままでは動作しないと思われます。\r\n"
              "「フルスクリーンで起動する」「フルカラーで表示」等を変更してみてください。\r\n\r\n"
              "このままゲームを起動しますか？");
          // "No" is the default button, and any answer but "Yes" keeps the dialog open for
          // changes.
          if (MessageBoxA(hwnd, question.c_str(), nullptr, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES)
            return 1;
        }
        EndDialog(hwnd, IDOK);
      } else if (id == IDCANCEL) {
        EndDialog(hwnd, IDCANCEL);
      }
      return 1;
    }
    case WM_CLOSE: EndDialog(hwnd, IDCANCEL); return 1;
    case WM_DESTROY:
      // The page goes with the dialog, and the handle is cleared so that no later message reaches
      // a dead window.
      if (g_LoadingDialog.current_page) DestroyWindow(g_LoadingDialog.current_page);
      g_LoadingDialog.current_page = nullptr;
      return 0;
    default: return 0;
  }
}

// The close box, a cancel command and a quit signal all end in IDCANCEL and give false. The flag
// travels as the dialog's init parameter, where WM_INITDIALOG reads it back from lparam.
bool ShowLoadingDialog(bool start_when_ready) {
  RegisterLoadingDialogTemplates();
  return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(kLoadingDialogResource), nullptr, &LoadingDlgProc,
                         start_when_ready ? 1 : 0) != IDCANCEL;
}
