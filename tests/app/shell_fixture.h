// The program shell under test: temp folders for settings, log and data, the
// headless window layer and dialog answers, the null device, and recording
// doubles of the services not built yet (each call appends `op(args)` to the
// trace).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/dialog_mode.h"
#include "app/frame.h"
#include "app/online_services.h"
#include "app/settings.h"
#include "app/window.h"
#include "app/window_proc.h"
#include "core/frame_callbacks.h"
#include "core/surroundings_service.h"
#include "host/gpu/gpu.h"
#include "host/ui/answerer.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "tests/support/service_doubles.h"
#include "tests/support/temp_roots.h"
#include "tests/support/ui_tables.h"

namespace shell_test {

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::win::shutdown();
    host::gpu::set_backend_name("null");
    saved_core_service_ = ostrel::core::surroundings_service_slot().installed();
    saved_present_ = g_PresentParameters;
    reset_globals();
    host::ui::answerer().clear();
    // The frames run the menus, which ask the shell's settings.
    test_support::fill_ui_tables();
  }

  void TearDown() override {
    if (g_D3DApplication) {
      g_D3DApplication->Destroy();
      g_D3DApplication = nullptr;
    }
    if (g_MainMenu) DestroyMenu(g_MainMenu);
    g_MainMenu = nullptr;
    host::win::shutdown();
    ostrel::core::surroundings_service_slot().install(saved_core_service_);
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
    g_UserAccount.clear();
    BtlTextVisible = 1;
    g_DialogMode = g_Paused = g_FixedStepRequest = g_ScreenModeRequest = 0;
    g_Running = 1;
    g_DialogBoxNesting = 0;
    g_LastFrameTime = 0;
    g_Disguise = nullptr;
    FrameCallbackList.clear();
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

  // Records every call of the start-up and shut-down sequences to the
  // services not built yet, in one trace.
  void record_sequence_services() {
    scenario_screens = ostrel::test::scenario_screens_double_t::install(shared_trace);
    screens = ostrel::test::system_screens_double_t::install(shared_trace);
    preferences = ostrel::test::preferences_double_t::install(shared_trace);
  }

  test_support::temp_roots_t roots;
  std::shared_ptr<std::vector<std::string>> shared_trace = std::make_shared<std::vector<std::string>>();
  std::vector<std::string>& trace = *shared_trace;
  std::shared_ptr<ostrel::test::scenario_screens_double_t> scenario_screens;
  std::shared_ptr<ostrel::test::system_screens_double_t> screens;
  std::shared_ptr<ostrel::test::preferences_double_t> preferences;
  bool quit = false;

 private:
  std::shared_ptr<ostrel::core::surroundings_service_t> saved_core_service_;
  D3DPRESENT_PARAMETERS saved_present_{};
};

}  // namespace shell_test
