#include "app/startup.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/fps_overlay.h"
#include "app/frame.h"
#include "app/floor_preview.h"
#include "app/frame_hooks.h"
#include "app/log_header.h"
#include "app/screenshot.h"
#include "app/system_info.h"
#include "base/log_file.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "core/graphic.h"
#include "data/btConfig.h"
#include "data/info_records.h"
#include "host/fs/fs.h"
#include "host/text/text.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/image_cache.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/pak_archive.h"
#include "scenario/Script.h"
#include "script/LuaScript.h"
#include "script/api/ScriptAPI.h"

namespace {

constexpr const char* kWindowClass = "solmarch_21";
constexpr int kLogicalWidth = 1280;
constexpr int kLogicalHeight = 720;

// The least of the main window's procedure that the running game needs: a
// close request (the window's close button or a script's quit) ends the loop.
// TODO: the quit question, the commands and the activation handling replace
// this when the full window procedure lands.
LRESULT MainWndProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_CLOSE:
    case WM_USER + 10:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (hwnd == g_MainWindow) PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

HWND CreateMainWindow() {
  WNDCLASSA wc{};
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &MainWndProc;
  wc.lpszClassName = kWindowClass;
  if (!RegisterClassA(&wc)) return nullptr;
  HWND hwnd = CreateWindowExA(WS_EX_APPWINDOW, kWindowClass, "solmarch", WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                              0, 0, kLogicalWidth, kLogicalHeight, nullptr, nullptr, nullptr, nullptr);
  if (!hwnd) return nullptr;
  ShowWindow(hwnd, SW_SHOW);
  return hwnd;
}

// Until the scenario's "Script" process exists, the script step runs once per
// frame from a frame callback.
void StepScripts(void*) { RunScript(); }

// Releases what start-up made, in reverse order.
void Shutdown() {
  Script::Shutdown();
  GdiplusUninit();
  if (g_D3DApplication) {
    g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
  }
  host::win::shutdown();
  PakUnmountAll();
}

// Says on standard error what went wrong, whatever it is connected to: the
// log may be the very thing that cannot be written, and a scripted run reads
// only the exit status and this line.
void SayOnStderr(const char* what, const std::string& name = {}) {
  if (name.empty()) {
    std::fprintf(stderr, "solmarch: %s\n", what);
  } else {
    std::fprintf(stderr, "solmarch: %s \"%s\"\n", what, name.c_str());
  }
}

// A run that cannot go on: one line on standard error, the release of what
// was made, and a status that is not success.
int FailRun(const char* what) {
  SayOnStderr(what);
  Shutdown();
  return 1;
}

}  // namespace

std::wstring StartupLogFilePath() {
  std::wstring buffer(kDataPathSize, L'\0');
  if (!FormatDataPathW(buffer.data(), g_PathTableW, 0, L"solmarch_21.log")) return {};
  return buffer.c_str();
}

int RunProgram(const startup_options_t& options) {
  InstallHostLogSink();

  // A fresh log for this run, then the archives beside the executable.
  SetLogFilePath(StartupLogFilePath());
  if (!EmptyLogFile())
    SayOnStderr("no log for this run: it cannot be written",
                host::fs::to_disk_path(std::wstring_view(GetLogFilePath())));
  PakMount(host::text::cp932_to_wide(DataPathA(g_PathTableA, 0, "*.pak")).c_str());
  const SystemInfo* system = GetSystemInfo();
  WriteLogHeader();

  g_D3DApplication = new D3DApplication();
  g_D3DApplication->direct3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!g_D3DApplication->direct3d) return FailRun("Direct3D could not start");

  // The image cache's size and setting; the frame steps and draws the planes.
  ImageCache::Instance().SetLimit(ImageCache::LimitFor(system->memory.ullTotalVirtual, system->memory.ullTotalPhys));
  ImageCache::Instance().SetEnabled(
      RegReadMainDword("EnableImageCache", system->memory.ullTotalPhys >= (1ull << 30) ? 1 : 0) != 0);
  FrameHooks().update_planes = &D3DPlane::UpdateAll;
  FrameHooks().draw_planes = &D3DPlane::DrawAll;
  ostrel::graphic::set_model_filters(RegReadMainDword("TextureFilterMin", 1), RegReadMainDword("TextureFilterMag", 1));

  if (!host::win::init(options.headless)) return FailRun("the window system could not start");
  g_MainWindow = CreateMainWindow();
  if (!g_MainWindow) {
    print_log("CreateMainWindow: %s", "failed");
    return FailRun("the main window could not be made");
  }

  // Without a device no frame runs, so the game cannot go on.
  if (FAILED(D3DApp::SetDevice(&g_PresentParameters, D3DDEVTYPE_HAL))) {
    print_log("D3DApp::SetDevice: %s", "the device could not be created");
    return FailRun("the device could not be created");
  }
  g_D3DApplication->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  const D3DPRESENT_PARAMETERS& pp = g_D3DApplication->presentParameters;
  ostrel::graphic::set_screen_scale(
      std::min(pp.BackBufferWidth / double(kLogicalWidth), pp.BackBufferHeight / double(kLogicalHeight)));

  if (!GdiplusInit()) {
    print_log("GdiplusInit: %s", "the text rasteriser could not start");
    return FailRun("the text rasteriser could not start");
  }
  InstallFpsOverlay();
  InstallFloorPreview();

  PakWaitIndexed();
  // The master data the scripts will build on, read from the archives.
  print_log("master data: belongings capacity %d, item level limit %d (btConfig); %zu units (btUnit)",
            ostrel::data::config_t::instance().get_int(0, 15), ostrel::data::config_t::instance().get_int(10, 99),
            ostrel::fld_t<ostrel::info::unitinf_t>::instance().size());
  LuaScript::ScriptHooks().open_api = &OpenScriptAPI;
  Script::RunStartScript();
  AddFrameCallback(0, &StepScripts, nullptr);
  // Processes draw only while the script host has running scripts.
  FrameHooks().scripts_running = [] { return Script::ScriptFrameScript(0) != nullptr; };

  RunMessageLoop(nullptr, options.frames);
  // A requested screenshot that was not saved fails the run.
  int status = 0;
  if (!options.screenshot.empty() && !SaveScreenshotTo(options.screenshot)) {
    print_log("SaveScreenshotTo: %s \"%s\"", "failed", options.screenshot.c_str());
    SayOnStderr("the screenshot could not be saved", options.screenshot);
    status = 1;
  }

  Shutdown();
  return status;
}
