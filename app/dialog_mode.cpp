/*
 * Brackets modal dialogs with a nesting count, and looks up login parameters by name. Only the
 * outermost enter and leave touch the pause flag, the device's dialog mode and the cursor. The
 * look-up keeps its key and position between calls, so a search for further pairs goes on from the
 * last call.
 */
#include "app/dialog_mode.h"

#include <cstring>

#include "app/cursor.h"
#include "app/frame.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "base/sys_helpers.h"
#include "core/graphic.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"

int g_DialogBoxNesting = 0;
std::vector<std::pair<std::string, std::string>> g_LoginParams;

namespace {

void log_bracket(bool enable, const char* level, HRESULT hr) {
  print_log("EnableDialogBox(%s): %s: %s", enable ? "true" : "false", level, HResultToText(hr));
}

bool equal_ignoring_ascii_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

HRESULT EnableDialogBox(bool enable) {
  if (enable) {
    if (++g_DialogBoxNesting > 1) {
      log_bracket(true, "warning", S_FALSE);
      return S_FALSE;
    }
    g_DialogMode = 1;
  } else {
    if (--g_DialogBoxNesting != 0) {
      log_bracket(false, "warning", S_FALSE);
      return S_FALSE;
    }
    // While g_Disguise is set, the dialog mode stays on after the last dialog closes.
    if (!g_Disguise) g_DialogMode = 0;
  }
  g_Paused = enable ? 1 : 0;
  HRESULT hr = E_FAIL;
  if (g_D3DApplication && g_D3DApplication->device)
    hr = g_D3DApplication->device->SetDialogBoxMode(enable ? TRUE : FALSE);
  // Has the cursor set up again after the device's change of mode, even if that change failed.
  SetCursorMode(4);
  if (FAILED(hr))
    log_bracket(enable, "error", hr);
  else if (hr == S_FALSE)
    log_bracket(enable, "warning", hr);
  return hr;
}

const char* FindLoginParam(const char* name) {
  static std::string key;
  static size_t position = 0;
  if (name) {
    key = name;
    position = 0;
  } else if (position < g_LoginParams.size()) {
    // Steps past the pair found last, which would otherwise match again.
    ++position;
  }
  for (; position < g_LoginParams.size(); ++position)
    if (equal_ignoring_ascii_case(g_LoginParams[position].first, key)) return g_LoginParams[position].second.c_str();
  return nullptr;
}

