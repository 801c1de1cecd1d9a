// The program shell under test: temp folders for settings, log and data, the
// headless window layer and dialog answers, the null device, and recording
// doubles in the shell services (each call appends its name to the trace).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/dialog_mode.h"
#include "app/frame.h"
#include "app/settings.h"
#include "app/shell_services.h"
#include "app/window.h"
#include "app/window_proc.h"
#include "core/core_hooks.h"
#include "host/gpu/gpu.h"
#include "host/ui/answerer.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "tests/support/temp_roots.h"

namespace shell_test {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::win::shutdown();
    host::gpu::set_backend_name("null");
    saved_services_ = ShellServices();
    saved_core_hooks_ = ostrel::core::core_hooks();
    saved_present_ = g_PresentParameters;
    reset_globals();
    host::ui::answerer().clear();
    ShellServices() = shell_services_t{};
  }

  void TearDown() override {
    if (g_D3DApplication) {
      g_D3DApplication->Destroy();
      g_D3DApplication = nullptr;
    }
    if (g_MainMenu) DestroyMenu(g_MainMenu);
    g_MainMenu = nullptr;
    host::win::shutdown();
    ShellServices() = saved_services_;
    ostrel::core::core_hooks() = saved_core_hooks_;
    g_PresentParameters = saved_present_;
    host::ui::answerer().clear();
    host::gpu::set_backend_name(nullptr);
    reset_globals();
  }

  static void reset_globals() {
    g_MainSettings = main_settings_t{};
    g_MainWindow = nullptr;
    g_Windowed = true;
    g_WindowReady = false;
    g_RepaintReady = false;
    g_Closing = false;
    g_ClickActivate = 0;
    g_TypedChars[0] = '\0';
    g_UserAccount.clear();
    BtlTextVisible = 1;
    g_DialogMode = g_Paused = g_FixedStepRequest = g_ScreenModeRequest = 0;
    g_Running = 1;
    g_DialogBoxNesting = 0;
    g_LastFrameTime = 0;
    g_Disguise = nullptr;
    g_FrameCallbacks.clear();
  }

  // The window and the device as start-up leaves them (without the dialogs).
  void make_window_and_device() {
    ASSERT_TRUE(host::win::init(true));
    g_D3DApplication = new D3DApplication();
    g_D3DApplication->direct3d = Direct3DCreate9(D3D_SDK_VERSION);
    ASSERT_NE(g_D3DApplication->direct3d, nullptr);
    g_PresentParameters.Windowed = TRUE;
    g_PresentParameters.BackBufferWidth = 1280;
    g_PresentParameters.BackBufferHeight = 720;
    ASSERT_NE(CreateMainWindow(), nullptr);
    RestoreWindowRect(0);
    ASSERT_TRUE(SUCCEEDED(D3DApp::SetDevice(&g_PresentParameters, D3DDEVTYPE_HAL)));
    g_WindowReady = true;
    drain();
  }

  // Dispatches what waits, through the accelerators as the loop does.
  void drain(HACCEL accelerators = nullptr) {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.message == WM_QUIT) {
        quit = true;
        continue;
      }
      if (!TranslateAcceleratorA(m.hwnd, accelerators, &m)) DispatchMessageA(&m);
    }
  }

  // Fills every entry the start-up and shut-down sequences call with a
  // double that records its name.
  void record_sequence_services() {
    shell_services_t& s = ShellServices();
    auto rec = [this](const char* name) { return [this, name](auto&&...) { trace.push_back(name); }; };
    s.LoadBattleOptions = rec("LoadBattleOptions");
    s.UpdateVolumeLevels = rec("UpdateVolumeLevels");
    s.LoadCursorTable = rec("LoadCursorTable");
    s.RunUpdateCheck = [this](HWND) { return trace.push_back("RunUpdateCheck"), 0; };
    s.DisplayPageProc = rec("DisplayPageProc");
    s.LoadMessageFontSetting = rec("LoadMessageFontSetting");
    s.LoadDisplaySettings = rec("LoadDisplaySettings");
    s.DirectSound_Initialize = rec("DirectSound_Initialize");
    s.CreateMusicWindow = rec("CreateMusicWindow");
    s.DIApplication_Initialize = rec("DIApplication_Initialize");
    s.DIApplication_SetMouseDevice = rec("DIApplication_SetMouseDevice");
    s.DIApplication_SetKeyboardDevice = rec("DIApplication_SetKeyboardDevice");
    s.DIApplication_SetPadDevice = [this](HWND, const BYTE*, DWORD) {
      return trace.push_back("DIApplication_SetPadDevice"), true;
    };
    s.CMenu_LoadFramePicture = rec("CMenu_LoadFramePicture");
    s.CMenu_InitDefaultStyle = rec("CMenu_InitDefaultStyle");
    s.Live2DStartUp = rec("Live2DStartUp");
    s.InitSaveData = rec("InitSaveData");
    s.StartScenario = rec("StartScenario");
    s.LoadVoiceSettings = rec("LoadVoiceSettings");
    s.ResetScenario = rec("ResetScenario");
    s.Live2DShutdown = rec("Live2DShutdown");
    s.ReleaseCursor = rec("ReleaseCursor");
    s.DIApplication_Uninitialize = rec("DIApplication_Uninitialize");
    s.DirectSound_Release = rec("DirectSound_Release");
    s.VoiceSettingsTable = [this]() -> const std::map<int, std::string>* {
      trace.push_back("VoiceSettingsTable");
      return nullptr;
    };
  }

  test_support::temp_roots_t roots;
  std::vector<std::string> trace;
  bool quit = false;

 private:
  shell_services_t saved_services_;
  ostrel::core::core_hooks_t saved_core_hooks_;
  D3DPRESENT_PARAMETERS saved_present_{};
};

}  // namespace shell_test
