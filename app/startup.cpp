#include "app/startup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/cursor.h"
#include "app/dialog_mode.h"
#include "app/effect_gallery.h"
#include "app/fps_overlay.h"
#include "app/frame.h"
#include "app/input_script.h"
#include "app/input_setup.h"
#include "app/loading_dialog.h"
#include "app/log_header.h"
#include "app/main_menu.h"
#include "app/network_consent.h"
#include "app/online_install.h"
#include "app/online_services.h"
#include "app/preference_hooks.h"
#include "app/safety_notice.h"
#include "app/screenshot.h"
#include "app/script_errors.h"
#include "app/settings.h"
#include "app/startup_steps.h"
#include "app/system_info.h"
#include "app/teardown.h"
#include "app/update_check.h"
#include "app/window.h"
#include "app/window_proc.h"
#include "battle/rewards/dungeon_events.h"
#include "battle/world/data_reset.h"
#include "battle/world/lifecycle.h"
#include "data/data_hooks.h"
#include "data/reset_service.h"
#include "data/sound_random.h"
#include "script_api/BattleOwnFunctions.h"
#include "battle/save/battle_save.h"
#include "base/installed.h"
#include "base/log_file.h"
#include "base/uid.h"
#include "battle/btSystem.h"
#include "battle/world/game_io.h"
#include "camp/surroundings_service.h"
#include "camp/launch.h"
#include "camp/system.h"
#include "battle/options.h"
#include "battle/unit/player_unit.h"
#include "battle/logic/rules.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "core/debugdraw.h"
#include "core/input_layer.h"
#include "core/input_state.h"
#include "data/per_turn_record.h"
#include "core/frame_input.h"
#include "core/graphic.h"
#include "core/sound/sound.h"
#include "core/sound/sound_services.h"
#include "core/surroundings_service.h"
#include "field/field3d_service.h"
#include "data/btConfig.h"
#include "data/info_records.h"
#include "data/script_bodies.h"
#include "effect/effect.h"
#include "effect/effect_services.h"
#include "interface/operation_guide.h"
#include "interface/sound_fader.h"
#include "interface/unit_figure.h"
#include "effect/numbers/effect_init.h"
#include "host/fs/fs.h"
#include "host/gpu/gpu.h"
#include "host/registry/registry.h"
#include "host/sys/sys.h"
#include "host/text/font_answers.h"
#include "host/text/text.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/d3d/image_cache.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "platform/files/pak_archive.h"
#include "platform/input/di_application.h"
#include "platform/sound/DirectSound.h"
#include "platform/sound/Music.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/OperationGuideOverlays.h"
#include "scenario/Script.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/ScenarioReset.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/live2d/Live2DContext.h"
#include "scenario/voice/Voice.h"
#include "script/LuaScript.h"
#include "script_api/NetworkHooks.h"
#include "script_api/ScriptAPI.h"
#include "settings/message_font.h"
#include "settings/pad_settings.h"
#include "settings/pages/pages.h"
#include "settings/preferences.h"
#include "settings/settings_preferences.h"
#include "settings/start_page.h"
#include "settings/volume.h"
#include "system/menu/openers.h"
#include "system/quit_questions.h"
#include "system/screens.h"
#include "system/title/gallery.h"
#include "ui/list_menu/list_menu.h"
#include "ui/screen_metrics.h"
#include "ui/ui_hooks.h"

double g_ScreenScale = 1.0;
double g_LetterboxAspect = 1280.0 / 720.0;
int g_BaseTextSize = 25;
int g_PadState = 0;

namespace {

std::string startup_text(const char* utf8) { return host::text::utf8_to_cp932(utf8); }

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

// ---- Hook installs: the services each part gives the others ----------------------

// The menu settings, read every frame, and the pointer's auto-move.
void InstallUiHooks() {
  ui::ui_hooks_t& h = ui::UiHooks();
  h.BalloonEnable = [] { return g_MainSettings.BalloonEnable != 0; };
  h.BalloonTime = [] { return static_cast<int>(g_MainSettings.BalloonTime); };
  h.CursorAutoMove = [] { return g_CursorAutoMove != 0; };
  h.SetCursorTarget = &SetCursorAutoMoveTarget;
  h.CursorTargetX = [] { return g_CursorTargetX; };
}

// The scene cores' questions to the shell, the scenario and the script host.
class program_surroundings_service_t final : public ostrel::core::surroundings_service_t {
 public:
  bool pause_inactive() override { return g_MainSettings.PauseInactive != 0; }
  void set_cursor_mode(int mode) override { SetCursorMode(mode); }
  int cursor_mode() override { return g_CursorState; }
  bool skip_mode() override { return Script::GetScenarioState().skipActive != 0; }
  void set_skip_mode(bool on) override { Script::SetSystemFlag(14, on); }
  std::vector<std::string> script_stack() override {
    std::vector<std::string> names;
    if (g_ScriptManager)
      for (const ScriptFrame& frame : g_ScriptManager->frames) names.push_back(frame.name);
    return names;
  }
  int call_script(const std::string& path, const std::string& label) override {
    return CallScript(path.c_str(), label.c_str()) ? 1 : 0;
  }
  void collect_script_garbage() override {
    if (g_ScriptManager && g_ScriptManager->state) lua_gc(g_ScriptManager->state, LUA_GCCOLLECT, 0);
  }
};

// The scene draw pass lets go of the operation guides that have faded out.
class battle_guide_overlays_t final : public Script::OperationGuideOverlays {
 public:
  void DropExpired() override { ostrel::Interface::drop_expired_operation_guides(); }
};

void InstallCoreServices() {
  ostrel::core::surroundings_service_slot().install(std::make_shared<program_surroundings_service_t>());
  // The modifiers, the pad's trigger bits and the cursor options, read from
  // the devices.
  ostrel::input_info::input_state_slot().install(ostrel::input_info::make_input_state());
  ostrel::input_info::input_layer_slot().install(ostrel::input_info::make_input_layer());
  // The characters the window procedure keeps as they are typed: the debug
  // panel's commands and the battle's debug commands read and clear them.
  ostrel::debugdraw::panel_hooks().typed_text = [] { return &Script::GetScenarioState().typedKeys; };
  ostrel::data::per_turn_record_slot().install(ostrel::data::make_per_turn_record());
}

// What the script functions reach of the shell.
void InstallScriptHooks() {
  LuaScript::ScriptHooks().open_api = &OpenScriptAPI;
  Script::scenario_hooks_t& scenario = Script::ScenarioHooks();
  scenario.bind_to_global = &script_api::BindBattleOwnFunctions;
  scenario.enable_dialog_box = [](bool on) { EnableDialogBox(on); };
  scenario.battle_shown = [] { return ostrel::battle::is_visible(); };
  scenario.dialog_mode = [] { return g_DialogMode != 0; };
  script_api::system_hooks_t& h = script_api::SystemHooks();
  h.SwitchScreenMode = &SwitchScreenMode;
  h.FindLoginParam = &FindLoginParam;
  h.HSceneSkip = [] { return g_MainSettings.HSceneSkip; };
  h.LimitDifferenceCG = [] { return g_MainSettings.LimitDifferenceCG; };
}

// The camp works on the running battle's game state inside a dungeon and
// opens the system screens' save and load screens.
class battle_surroundings_service_t final : public ostrel::camp::surroundings_service_t {
 public:
  std::shared_ptr<ostrel::camp::io_t> make_io() override { return ostrel::battle::make_io(); }
  std::uint32_t sort_mode() override { return ostrel::battle::options::sort_mode; }
  std::uint32_t* battle_option(std::string_view name) override {
    namespace options = ostrel::battle::options;
    if (name == "BtlSkipEnable") return &options::skip_enable;
    if (name == "BtlTextVisible") {
      // The window's F12 flips the text option it keeps itself.
      options::text_visible = static_cast<std::uint32_t>(BtlTextVisible);
      return &options::text_visible;
    }
    if (name == "BtlExclamation") return &options::exclamation;
    if (name == "BtlSortMode") return &options::sort_mode;
    return nullptr;
  }
  // Every scene hears the change, as after the preferences or F12.
  void settings_changed() override {
    BtlTextVisible = static_cast<int>(ostrel::battle::options::text_visible);
    if (g_MainWindow) PostMessageA(g_MainWindow, WM_APP_SETTINGS_CHANGED, 0, 0);
  }
  void autosave() override { ostrel::battle::autosave(true, false, false); }
  bool OpenSaveMenu() override { return ostrel::system::OpenSaveMenu(false, false); }
  bool OpenLoadMenu() override { return ostrel::system::OpenLoadMenu(false); }
  void clear_autosave_pending() override { ostrel::battle::autosave_pending = false; }
  std::shared_ptr<void> load_figure(ostrel::camp::system_t& scene, std::int32_t race, float x, float y, float scale,
                                    std::int32_t priority) override {
    return ostrel::Interface::load_puppet(scene, static_cast<gameid::RACE_ID>(race), D3DXVECTOR2(x, y), scale,
                                          priority, 1.0);
  }
};

void InstallCamp() {
  ostrel::camp::surroundings_service_slot().install(std::make_shared<battle_surroundings_service_t>());
  ostrel::camp::install_camp();
}

}  // namespace

// Each part's services for the others.
void InstallHooks() {
  InstallCoreServices();
  InstallCamp();
  InstallUiHooks();
  InstallEffectServices();
  InstallScriptHooks();
  InstallPreferenceHooks();
  ostrel::field::install_field3d();
  ostrel::battle::install_data_hooks();
  ostrel::battle::install_reset_service();
  ostrel::battle::install_dungeon_record();
  ostrel::data::install_sound_random();
  ostrel::system::InstallSystemScreens();
  Title::InstallGalleryMarks();
  Script::OperationGuideOverlaysSlot().install(std::make_shared<battle_guide_overlays_t>());
}

int ReportEmptyTables() {
  // Every table that start-up fills, one report each.
  const int empty[] = {
      ui::report_empty(ui::UiHooks()),
      ostrel::data::report_empty(ostrel::data::DataHooks()),
      Script::report_empty(Script::ScenarioHooks()),
      LuaScript::report_empty(LuaScript::ScriptHooks()),
      script_api::report_empty(script_api::SystemHooks()),
      report_empty(NetworkHooks()),
      ostrel::settings::report_empty(ostrel::settings::SettingsHooks()),
      ostrel::settings::report_empty(ostrel::settings::PreferencesHooks()),
      ostrel::debugdraw::report_empty(ostrel::debugdraw::panel_hooks()),
  };
  int total = 0;
  for (const int n : empty) total += n;
  return total;
}

int ReportNeutralServices() {
  const std::vector<std::string> neutral = ostrel::neutral_services();
  for (const std::string& name : neutral) print_log("start-up: service %s is neutral", name.c_str());
  return static_cast<int>(neutral.size());
}

namespace {

// ---- Start-up steps --------------------------------------------------------------

// The time the settings' start-up steps take, summed for the log.
std::int64_t g_SettingsNs = 0;
struct settings_timer_t {
  std::int64_t start = 0;
  settings_timer_t() { host::sys::monotonic_ns(start); }
  ~settings_timer_t() {
    std::int64_t end = 0;
    if (host::sys::monotonic_ns(end)) g_SettingsNs += end - start;
  }
};

// The pad: the stored device first, else the default one.
void OpenPad() {
  g_PadState = 0;
  ostrel::settings::pad_settings_t pad;
  ostrel::settings::pad_identity_t identity;
  {
    settings_timer_t timed;
    pad = ostrel::settings::LoadPadSettings();
    identity = ostrel::settings::LoadPadIdentity(pad);
  }
  if (!pad.enabled) return;
  bool opened = false;
  if (identity.kind == ostrel::settings::pad_identity_t::port) {
    opened = OpenPadDevice(g_MainWindow, nullptr, identity.port_number);
  } else if (identity.kind == ostrel::settings::pad_identity_t::guid) {
    opened = OpenPadDevice(g_MainWindow, identity.instance, 0xFFFFFFFF);
  }
  if (!opened) opened = OpenPadDevice(g_MainWindow, nullptr, 0xFFFFFFFF);
  g_PadState = opened ? 1 : 0;
}

// The screen scale, the letterbox and its aspect of the configured screen.
void ComputeLetterbox() {
  const double w = g_ScreenWidth, h = g_ScreenHeight;
  g_ScreenScale = std::min(w / kLogicalWidth, h / kLogicalHeight);
  const int lw = static_cast<int>(kLogicalWidth * g_ScreenScale);
  const int lh = static_cast<int>(kLogicalHeight * g_ScreenScale);
  const int x = static_cast<int>((w - lw) / 2), y = static_cast<int>((h - lh) / 2);
  g_LetterboxRect = RECT{x, y, x + lw, y + lh};
  g_LetterboxAspect = lh ? static_cast<double>(lw) / lh : 1.0;
  ostrel::graphic::set_screen_scale(g_ScreenScale);
  ui::screen_metrics_t& m = ui::ScreenMetrics();
  m.screen_rect = g_LetterboxRect;
  m.screen_scale = g_ScreenScale;
  m.default_text_height = static_cast<int>(g_ScreenScale * 25);
  ListMenuEnv().back_buffer_width = g_ScreenWidth;
  ListMenuEnv().back_buffer_height = g_ScreenHeight;
}

// The game was started (its hooks installed and the scenario made).
bool g_GameStarted = false;

// The release sequence: the target of every failed step too.
void ReleaseSubsystems() {
  ReleaseScenes();
  // The message windows, the snapshots and the scene processes hold the
  // device's textures, planes, fonts and sprites. A run that ended before
  // the game started has only its screen to clear.
  if (g_GameStarted)
    Script::ResetScenario();
  else
    Script::ClearScenarioScreen(true);
  g_GameStarted = false;
  // Effects still running when the last screen ended go before the devices
  // they draw and sound with.
  DestroyAllEffects();
  // The operation guides hold lines and fonts of the device.
  ostrel::Interface::release_operation_guides();
  Script::Shutdown();
  QuittingFlag = true;
  Live2DShutdown();
  ReleaseCursor();
  GdiplusUninit();
  UninitializeInput();
  host::ui::shutdown();
  if (g_D3DApplication) {
    g_D3DApplication->Destroy();
    g_D3DApplication = nullptr;
  }
  DestroyMusicWindow();
  DirectSound::Shutdown();
  if (g_MainMenu) {
    DestroyMenu(g_MainMenu);
    g_MainMenu = nullptr;
  }
  host::ui::set_repaint(nullptr);
  host::win::shutdown();
  g_MainWindow = nullptr;
}

// Ends a run: the subsystems, then the program's objects. A failed start-up
// step also says on standard error what failed and ends with status 1.
int EndRun(int status, const char* failure = nullptr) {
  if (failure) SayOnStderr(failure);
  ReleaseSubsystems();
  RunReleases();
  // Settings that could not be written are lost at exit: the player hears
  // of it, not only the log.
  const std::string unsaved = host::registry::unsaved_settings_file();
  if (!unsaved.empty()) SayOnStderr("the settings could not be saved", unsaved);
  return status;
}

}  // namespace

std::wstring StartupLogFilePath() {
  std::wstring buffer(kDataPathSize, L'\0');
  if (!FormatDataPathW(buffer.data(), g_PathTableW, 0, L"solmarch_21.log")) return {};
  return buffer.c_str();
}

namespace {

// ---- The run's steps ---------------------------------------------------------------
// The archive every data folder holds.
constexpr const char* kFirstArchive = "game00.pak";

// Frames, a screenshot or an input file asked for on the command line: a run
// that nobody sits at.
bool ScriptedRun(const startup_options_t& options) {
  return options.frames >= 0 || !options.screenshot.empty() || !options.input.empty();
}

// A step answers nothing to go on, or the status the run ends with (the
// subsystems released).
using step_end_t = std::optional<int>;


// A run that ends before its first frame: quietly when the player chose it,
// but a run asked for frames or a screenshot failed to give them.
int NoFrameStatus(const startup_options_t& options, const char* why) {
  if (options.frames <= 0 && options.screenshot.empty()) return 0;
  print_log("Startup: %s before the first frame", why);
  const std::string line = std::string("the run ended before its first frame: ") + why;
  SayOnStderr(line.c_str());
  return 1;
}

// Before anything is shown: the log sink, the releases at exit, the data
// folder, the window system, the one-instance lock and the safety notice.
step_end_t OpenRun(const startup_options_t& options) {
  g_SettingsNs = 0;
  InstallHostLogSink();
  KeepLogLinesUntilEmptied();
  // The program's objects released at exit, in reverse order.
  RegisterRelease("instance lock", &host::sys::release_instance_lock);
  RegisterRelease("archives", &PakUnmountAll);
  // Every routine registered later may still write to the log: its stream
  // is flushed after them.
  RegisterRelease("log stream", [] { ostrel::logstream::instance().flush(); });

  // A data folder named on purpose but missing would give a run with no data
  // and nothing to say why.
  if (const char* named = std::getenv("SOLMARCH_DATA_DIR");
      named && *named && !host::fs::is_folder(host::fs::folder(host::fs::folder_t::data))) {
    SayOnStderr("SOLMARCH_DATA_DIR names no folder", named);
    return EndRun(1);
  }
  // Every file of the game comes from the archives: a data folder named
  // without the first one would start a run with nothing in it.
  const std::string data = host::fs::folder(host::fs::folder_t::data);
  if (const char* named = std::getenv("SOLMARCH_DATA_DIR");
      named && *named && !host::fs::is_file(host::fs::match_case(data + kFirstArchive))) {
    SayOnStderr(("the data folder holds no " + std::string(kFirstArchive)).c_str(), data);
    return EndRun(1);
  }
  // The log, the settings and the saves live below the home folder.
  if (host::fs::folder(host::fs::folder_t::write).empty() || host::fs::folder(host::fs::folder_t::settings).empty()) {
    SayOnStderr("no home folder: HOME is not set and the password database names none for this user");
    return EndRun(1);
  }
  if (!host::win::init(options.headless)) {
    const std::string why = "the display \"" + host::win::display_name() + "\" cannot be opened; --headless runs without one";
    SayOnStderr(why.c_str());
    return EndRun(1);
  }
  // One instance: the lock comes before the safety notice, so a second start
  // never touches the running one's crash marker. Starting the game again is
  // no failure, but a screenshot asked of this run will not be taken.
  if (!host::sys::acquire_instance_lock("solmarch_21.lock")) {
    // A player who started the game again sees why nothing else opens.
    if (!options.headless && !ScriptedRun(options))
      MessageBoxA(nullptr, host::text::utf8_to_cp932("ゲームはすでに起動しています。").c_str(), GetFileDescription(),
                  MB_OK | MB_ICONINFORMATION);
    return EndRun(options.screenshot.empty() ? 0 : 1, "already running");
  }

  // The safety notice after an unclean end of the last run.
  // A scripted run on a display has nobody to answer it; headless, the
  // scripted answerer does.
  if (!ShowSafetyNoticeIfNeeded(ScriptedRun(options) && !options.headless))
    return EndRun(NoFrameStatus(options, "the safety notice was closed"));
  return std::nullopt;
}

// A fresh log for this run, then the archives beside the executable.
void OpenLogAndArchives() {
  SetLogFilePath(StartupLogFilePath());
  if (!EmptyLogFile())
    SayOnStderr("no log for this run: it cannot be written",
                host::fs::to_disk_path(std::wstring_view(GetLogFilePath())));
  PakMount(host::text::cp932_to_wide(DataPathA(g_PathTableA, 0, "*.pak")).c_str());
  // The font look-ups of an earlier start are answered from the cache
  // folder while the machine's fonts are as they were; the answers learnt
  // by this run are kept after its first frame and at its end.
  if (host::fs::ensure_folder(host::fs::folder_t::temp))
    host::text::keep_font_answers_in(host::fs::folder(host::fs::folder_t::temp) + "font_answers.txt");
  RegisterRelease("font answers", [] { host::text::store_font_answers(); });
}

step_end_t StartDirect3D() {
  g_D3DApplication = new D3DApplication();
  g_D3DApplication->direct3d = Direct3DCreate9(D3D_SDK_VERSION);
  if (!g_D3DApplication->direct3d) return EndRun(1, "Direct3D could not start");
  return std::nullopt;
}

// The settings, with the defaults of this machine.
void ReadSettings(const SystemInfo* system) {
  g_MainSettings = main_settings_t{};
  g_MainSettings.EnableImageCache = ImageCacheDefault(system->memory.ullTotalPhys);
  ReadMainSettings(g_MainSettings);
  ostrel::battle::read_options();
  ClampVolumes(g_MainSettings);
  {
    settings_timer_t timed;
    ostrel::settings::UseVolumeValues(&g_MainSettings);
    Script::UseMessageValues(&g_MainSettings);
    Script::UseMovieSkip(&g_MainSettings.MovieSkip);
    ostrel::settings::UseDisplayValues(&g_MainSettings);
    ostrel::settings::UsePageValues(&g_MainSettings);
    ostrel::settings::InstallPreferences();
    ostrel::settings::UpdateVolumeLevels();
    ostrel::settings::InstallVolumeLevelHooks();
  }
  g_CaptureFormat = static_cast<DWORD>(g_MainSettings.CaptureFormat);
  ImageCache::Instance().SetLimit(ImageCache::LimitFor(system->memory.ullTotalVirtual, system->memory.ullTotalPhys));
  ImageCache::Instance().SetEnabled(g_MainSettings.EnableImageCache != 0);
  LoadCursorTableAndLimitKind();
  g_DefaultCursorImage = g_MainSettings.CursorImage;
}

// The online services (update check, upload, information page, the
// scripts' network functions) are in place before the update check.
step_end_t CheckForUpdate(const startup_options_t& options) {
  InstallOnlineServices();
  // Headless, the question goes to the scripted answerer; on a display a
  // scripted run has nobody to answer it.
  ReadNetworkConsent(ScriptedRun(options) && !options.headless);
  if (g_MainSettings.ConnectNetwork && g_MainSettings.AutoUpdate &&
      RunUpdateCheck(nullptr) != 0)
    return EndRun(NoFrameStatus(options, "the update check ended it"));
  return std::nullopt;
}

// The launcher; the game starts when the player says so.
step_end_t RunLauncher(const startup_options_t& options) {
  // A scripted run starts without a click.
  if (!ShowLoadingDialog(ScriptedRun(options))) return EndRun(NoFrameStatus(options, "the launcher was closed"));
  g_ScreenWidth = static_cast<int>(g_PresentParameters.BackBufferWidth ? g_PresentParameters.BackBufferWidth : 1280);
  g_ScreenHeight = static_cast<int>(g_PresentParameters.BackBufferHeight ? g_PresentParameters.BackBufferHeight : 720);
  g_SavedScreenWidth = g_ScreenWidth;
  g_SavedScreenHeight = g_ScreenHeight;
  g_BaseTextSize = static_cast<int>(std::min(g_ScreenWidth / 1280.0, g_ScreenHeight / 720.0) * 25);
  // The message window sizes the font the settings hand it by the base size.
  ui::ScreenMetrics().default_text_height = g_BaseTextSize;
  {
    settings_timer_t timed;
    ostrel::settings::BuildFontSets();
    ostrel::settings::LoadMessageFontSetting();
  }
  return std::nullopt;
}

// The main window, the sound device and the 3D device.
step_end_t OpenWindowAndDevices() {
  if (!CreateMainWindow()) return EndRun(1, "the main window could not be made");
  RestoreWindowRect(g_PresentParameters.Windowed ? 0 : 1);
  FitWindowToMonitor();

  print_log("\r\n[DirectSound]");
  DirectSound::Initialize();
  CreateMusicWindow(static_cast<DWORD>(g_MainSettings.MusicDevice));
  ostrel::sound::volume_levels().voice_power = g_MainSettings.VoicePower != 0;
  ostrel::sound::volume_levels().back_mute = g_MainSettings.BackMute != 0;
  ostrel::sound::volume_levels().voice_skip = g_MainSettings.VoiceSkip != 0;
  ostrel::sound::speaker_volumes_slot().install(Script::MakeSpeakerVolumes());

  print_log("\r\n[Direct3D]");
  if (FAILED(D3DApp::SetDevice(&g_PresentParameters, D3DDEVTYPE_HAL))) {
    print_log("D3DApp::SetDevice: %s", "the device could not be created");
    const std::string text = startup_text(
        "OpenGL 3.3の初期化に失敗しました。ビデオカードのドライバを更新するか、\r\n"
        "起動設定を変えてもだめな場合は動作基準を満たしていない可能性があります。");
    MessageBoxA(g_MainWindow, text.c_str(), startup_text("エラー").c_str(), MB_ICONHAND);
    return EndRun(1, "the device could not be created");
  }
  if (!(g_D3DApplication->caps.TextureCaps & D3DPTEXTURECAPS_MIPMAP)) g_MainSettings.MipMap = 0;
  // Textures made from here on take their mip levels by the setting; the
  // display page's change of it counts from the next start.
  g_MipMap = g_MainSettings.MipMap != 0 ? 1 : 0;
  // There is no DirectDraw to report the video memory by kind; the device's
  // own figure is the one there is.
  {
    std::lock_guard lock(g_TextureLock);
    print_log("\r\n%-24s: %s", "AvailableTextureMem",
              FormatByteSizeText(g_D3DApplication->device->GetAvailableTextureMem()));
  }
  g_D3DApplication->device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ComputeLetterbox();
  g_WindowReady = true;
  return std::nullopt;
}

void OpenInput() {
  print_log("\r\n[DirectInput]");
  InitializeInput();
  if (g_DIApplication) {
    g_DIApplication->SetMouseDevice(g_MainWindow);
    g_DIApplication->SetKeyboardDevice(g_MainWindow);
  }
  OpenPad();
  // The devices' settings reach the input record before the first frame polls.
  ostrel::input_info::frame_input().take(g_DIApplication, false);
  print_log("Settings: %lld ms", static_cast<long long>(g_SettingsNs / 1000000));
}

// Text, menu frames, texture filters and the screen mode.
step_end_t StartDrawing() {
  if (!GdiplusInit()) {
    print_log("GdiplusInit: %s", "the text rasteriser could not start");
    return EndRun(1, "the text rasteriser could not start");
  }
  CMenu::SetFrameImages(DataPathA(g_PathTableA, 18, "frame.png"));
  CMenu::InitDefaultStyle(g_BaseTextSize);
  g_MainSettings.TextureFilterMin = static_cast<std::int32_t>(RegReadMainDword("TextureFilterMin", 1));
  g_MainSettings.TextureFilterMag = static_cast<std::int32_t>(RegReadMainDword("TextureFilterMag", 1));
  ostrel::graphic::set_model_filters(static_cast<std::uint32_t>(g_MainSettings.TextureFilterMin),
                                     static_cast<std::uint32_t>(g_MainSettings.TextureFilterMag));
  ApplyScreenMode();
  Live2DStartUp();
  return std::nullopt;
}

// The hooks, the save data, the scenario and the start script (or the
// effect gallery in its place).
void StartGame(const startup_options_t& options) {
  InstallHooks();
  g_GameStarted = true;
  InitEffectSystem();
  ReportEmptyTables();
  ReportNeutralServices();

  // Headless, a run nobody sits at has its quit question answered as the
  // other questions are, so a script that quits ends the run.
  ostrel::system::AnswerQuitQuestionByScript(options.headless && ScriptedRun(options));
  Script::RestoreInterruptSave();
  // The engine of the run's seed words is seeded before the clearing of the
  // game data draws ids of its own: a run's seed gives the same floors as
  // it did.
  ostrel::data::seed_run_words_engine();
  Script::InitScenarioVariables(true, false);
  Script::LoadVoiceSettings();
  RegisterRelease("VoiceSettingsTable", &Script::WriteVoiceSettingsTable);
  // The battle screen's timer (the sound fader's): killed, and what it
  // still fades let go, before the log and the archives close.
  RegisterRelease("battle screen timer", &ostrel::Interface::release_sound_fader);

  // The master data the scripts will build on, read from the archives
  // (a look-up waits for the indexing).
  print_log("master data: belongings capacity %d, item level limit %d (btConfig); %zu units (btUnit)",
            ostrel::data::config_t::instance().get_int(0, 15), ostrel::data::config_t::instance().get_int(10, 99),
            ostrel::fld_t<ostrel::info::unitinf_t>::instance().size());

  // The scripts decide from here what the player sees.
  if (options.effect_gallery.empty())
    Script::RunStartScript();
  else
    StartEffectGallery(options.effect_gallery);
  g_RepaintReady = true;
  host::ui::set_repaint([] { RunFrame(false); });
}

// A requested screenshot that was not saved fails the run.
int ScreenshotStatus(const startup_options_t& options) {
  if (options.screenshot.empty()) return 0;
  const bool saved = SaveScreenshotTo(options.screenshot);
  MarkStartupStep("screenshot");
  if (saved) return 0;
  print_log("SaveScreenshotTo: %s \"%s\"", "failed", options.screenshot.c_str());
  SayOnStderr("the screenshot could not be saved", options.screenshot);
  return 1;
}

// A seed on the command line feeds every fresh id and random seed of the run
// from one generator, so two runs with the same seed and input repeat.
void UseSeed(long seed) {
  if (seed < 0) return;
  std::mt19937 generator(static_cast<std::uint32_t>(seed));
  ostrel::set_uid_source([generator](std::uint32_t (&words)[4]) mutable {
    for (std::uint32_t& word : words) word = generator();
  });
}

}  // namespace

int RunProgram(const startup_options_t& options) {
  UseSeed(options.seed);
  if (const step_end_t end = OpenRun(options)) return *end;
  MarkStartupStep("open run");
  OpenLogAndArchives();
  MarkStartupStep("log and archives");
  // An input file that cannot be read fails the run before anything opens,
  // as a run playing without its input would prove nothing.
  std::optional<InputReplay> replay;
  if (!options.input.empty()) {
    input_script_t script;
    if (!LoadInputScript(options.input, script)) {
      SayOnStderr("the input file cannot be read", options.input);
      return EndRun(1);
    }
    replay.emplace(std::move(script));
  }
  const SystemInfo* system = GetSystemInfo();
  WriteLogHeader();
  MarkStartupStep("system report");
  if (const step_end_t end = StartDirect3D()) return *end;
  MarkStartupStep("Direct3D");
  ReadSettings(system);
  if (const step_end_t end = CheckForUpdate(options)) return *end;
  MarkStartupStep("settings");
  if (const step_end_t end = RunLauncher(options)) return *end;
  MarkStartupStep("launcher and fonts");

  // From here to the end of the loop the run counts as in progress.
  RegWriteDword("main", "SafetyQuit", 1);
  if (const step_end_t end = OpenWindowAndDevices()) return *end;
  // A scripted pad is in place before the input object looks for pads.
  if (replay) {
    replay->PlugPad();
    replay->UseFrameClock();
  }
  OpenInput();
  MarkStartupStep("window and devices");
  if (const step_end_t end = StartDrawing()) return *end;
  MarkStartupStep("drawing");
  StartGame(options);
  MarkStartupStep("game and start script");

  HACCEL accelerators = LoadMainAccelerators();
  // A headless run of a set number of frames without a screenshot shows its
  // frames to nobody: every draw runs but writes no pixel. A run with a
  // screenshot draws every frame, as pictures drawn once into textures and
  // kept (the title's among them) would otherwise be missing from it.
  host::gpu::set_pixels_unseen(options.headless && options.frames >= 0 && options.screenshot.empty());
  // A run nobody sits at says its scripts' errors on standard error, and
  // ends once one has stopped the scripts.
  const bool unattended = options.headless || !options.input.empty();
  script_error_watch_t script_errors(stderr);
  std::function<void(long)> before_frame;
  if (replay || unattended)
    before_frame = [&replay, &script_errors, unattended](long frame) {
      if (unattended) script_errors.Check();
      if (replay) replay->BeforeFrame(frame);
    };
  RunMessageLoop(accelerators, options.frames, before_frame);
  if (unattended) script_errors.Check();
  if (replay) replay->AfterRun();
  if (replay) print_log("input: %zu of %zu events replayed", replay->Replayed(), replay->Script().events.size());
  DestroyAcceleratorTable(accelerators);
  RegWriteDword("main", "SafetyQuit", 0);

  const int shot = ScreenshotStatus(options);
  return EndRun(script_errors.Failed() ? kScriptErrorStatus : shot);
}
