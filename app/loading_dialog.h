// The loading dialog: the launcher shown while the archives are indexed,
// with an information tab and the main settings tab, and a start button that
// waits for the indexing.
#pragma once

#include <functional>

#include "host/base/win_types.h"
#include "host/win/win_types.h"

constexpr int kLoadingDialogResource = 127;
constexpr int kInfoPageResource = 128;
constexpr int kLoadingTabControl = 1270;
constexpr int kLoadingManualLink = 41028;
constexpr int kLoadingKeyButton = 1271;
constexpr int kInfoPageOpenButton = 1280;
constexpr UINT_PTR kReadyTimer = 2;

// The dialog's state while it is open.
struct loading_dialog_state_t {
  HWND current_page = nullptr;
  int current_tab = 0;
  int last_command = 0;
  UINT_PTR ready_timer = 0;
  bool ready = false;             // every archive is indexed and the start button enabled
  bool start_when_ready = false;  // the start button presses itself once enabled
};
extern loading_dialog_state_t g_LoadingDialog;

// Whether every archive has been indexed (the archive layer's answer unless
// a test replaces it).
extern std::function<bool()> g_ArchivesIndexed;

void RegisterLoadingDialogTemplates();
INT_PTR LoadingDlgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Page 0 is the information notice, page 1 the main settings page; none for
// other indexes (or when the page cannot be made).
HWND CreateDialogFromResource(HWND parent, int index, LPARAM init_param);
INT_PTR InfoNoticeDlgProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
// Shows the dialog; false when the player chose to end the program (or a
// quit signal came). With start_when_ready (a scripted run), the start button
// presses itself as soon as the archives are indexed.
bool ShowLoadingDialog(bool start_when_ready = false);
