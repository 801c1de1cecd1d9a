// Cost of one full story frame at 1280 x 720 on the sample's pictures, the
// story's fullest page (goals: ratio <= 1.3 against raw GL, update_ms <= 2): a
// background, three stands each cross-fading to another pose, an animated
// sprite layer, a Live2D stand idling with its eyes on the cursor (its model
// advanced every frame, not drawn: the model core is closed), a second
// background wiping in through a rule picture, the
// upper and the lower message window with a page revealing at text speed 6
// (and, once it has, the page-end mark) and the bar of eight buttons under
// the lower window. The story is a script the bench holds in memory, run by
// the real script host and functions; the fades are long so every measured
// frame stands in the middle of them. Run in a process per device:
//   --device null  the story's own work per frame on the null device
//                  (update_ms=: the median of one update and one draw);
//   --device gl    the same frame on GL (llvmpipe off-screen on a headless
//                  machine), finished on the device (frame_ms=); then one
//                  frame's draws recorded at the GL level and drawn again by
//                  a hand-written loop from its own copies; the two alternate,
//                  and ratio= is device over raw GL for the same frame.
// Without --device it runs both and prints update_ms=, frame_ms= and, last,
// ratio=. "--short" runs a few frames; "--png FILE" saves the GL frame.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/screenshot.h"
#include "bench/frame_compare.h"
#include "bench/recording_device.h"
#include "bench/replay_report.h"
#include "bench/sample_stage.h"
#include "bench/short_run.h"
#include "core/frame_input.h"
#include "data/data_hooks.h"
#include "core/process.h"
#include "host/fs/fs.h"
#include "host/gpu/gl/gl_raw_frame.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_plane.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/Script.h"
#include "scenario/layer/Layers.h"
#include "scenario/message/ButtonBar.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/live2d/Live2DContext.h"
#include "scenario/ScenarioReset.h"
#include "scenario/sprites/ISprite.h"
#include "script/LuaScript.h"
#include "script/ScriptSource.h"
#include "script_api/ScriptAPI.h"
#include "settings/message_font.h"
#include "tests/support/temp_roots.h"
#include "ui/balloon.h"
#include "ui/ui_hooks.h"
#include "ui/list_menu/list_menu.h"
#include "ui/menu2/widgets.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr double kStep = 1.0 / 60.0;

// The story: the dusk with its firefly and three stands (the third is the
// wanderer's picture under another name, made by StageData), then each stand
// turning to its other pose behind an 8 s cross-fade while the cave wipes in
// over 8 s, a line in the upper window and a long page revealing in the lower
// one. The fades outlast every measured frame.
const char kStory[] = R"(
function _start_exist_(label) return true end
function _start_jump_(label) end
local step = 0
function _start_loop_(label)
  step = step + 1
  if step == 1 then
    _layer("scene_dusk", "BG", 255, 0, 0, 0, 0, -1, -1)
    _sprite("FIREFLY", "firefly", 0.5, 0.2, "", false)
    _stand("s_mira01", 4, 0, 0)
    _stand("s_tabi01", 5, 0, 0)
    _stand("s_rin01", 3, 0, 0)
    _l2d_stand("s_velinda01", 8, 0, 0)
    _l2d_motion("Idle", "", 2)
    _l2d_eyes(true, "")
    _l2d_free(30, "Nod", "", "")
    return nil
  end
  if step == 2 then
    -- Each stand turns to its other pose behind the cross-fade of the old
    -- stage, which the first change captures.
    _stand("s_mira02", 1, 2, 0)
    _stand("s_tabi02", 1, 2, 0)
    _stand("s_rin02", 1, 2, 0)
    -- The rule picture's values lie between 0.75 and 1: the wipe runs from
    -- there, beside the script (a negative time).
    _layer("scene_cave", "BG2", 255, 0, 0, 0, 1, -1, -1)
    _trans("BG2", "scene_wipe", 0.1)
    _effect(4, 0.75, 0, 0, 0, 0, 0, "", 0, 0)
    _effect(4, 1, 0, 0, 0, 0, 0, "", -8, 0)
    _effect(0, 0, 0, 0, 0, 0, 0, "BG2", 0, 0)
    _SetSystemFlag(17, true)
    _name("ミラ")
    _text("{洞窟/どうくつ}の{奥/おく}から、{冷/つめ}たい{風/かぜ}が{吹/ふ}いてくる。")
    _page(1, 0, false)
    _ResetSystemFlag(17)
    _name("旅人")
    _face("mira")
    _text("ようこそ、{旅人/たびびと}さん。この{洞窟/どうくつ}は{深/ふか}い{階層/かいそう}でできているの。")
    _text("[FFFFA050]苔むした洞窟[]の{奥/おく}には、まだ{誰/だれ}も知らない{場所/ばしょ}があるわ。")
    _text("{階段/かいだん}を見つけたら、下の階へ進めるの。{武運/ぶうん}を{祈/いの}ってる。")
    _page(2, 0, false)
  end
  return nil
end
)";

// A data folder over the sample's unpacked data with one stand more: every
// entry is a link into the sample, and the stand folder holds a third
// character ("s_rin") drawn with the wanderer's pictures.
bool StageData(const fs::path& sample, const fs::path& root) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(sample, ec)) {
    const fs::path name = entry.path().filename();
    if (name == "bmp") continue;
    fs::create_symlink(entry.path(), root / name, ec);
    if (ec) return false;
  }
  fs::create_directories(root / "bmp" / "stand", ec);
  for (const fs::directory_entry& entry : fs::directory_iterator(sample / "bmp", ec)) {
    if (entry.path().filename() == "stand") continue;
    fs::create_symlink(entry.path(), root / "bmp" / entry.path().filename(), ec);
    if (ec) return false;
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(sample / "bmp" / "stand", ec))
    fs::create_symlink(entry.path(), root / "bmp" / "stand" / entry.path().filename(), ec);
  for (const char* pose : {"01", "02"}) {
    fs::create_symlink(sample / "bmp" / "stand" / (std::string("s_tabi") + pose + ".png"),
                       root / "bmp" / "stand" / (std::string("s_rin") + pose + ".png"), ec);
  }
  return !ec;
}

int g_frames = 200;           // 3 in a short run
int g_replay_warm_up = 3;     // frames each side draws before the replay is timed; 1 in a short run
const char* g_png = nullptr;  // --png FILE: the GL frame saved as a picture

// The frame as the program's frame runs it, without the poll: the sprites',
// planes' and menus' steps, then the top process (the story).
void Update() {
  ostrel::input_info::frame_input().step({});
  ISprite::StepAll(kStep);
  D3DPlane::UpdateAll(kStep);
  CMenu::Input(kStep);
  menu2::CWidgets::GetInstance().Update(kStep);
  CBalloon::ResetAll();
  if (CProcess* top = GetTopProcess(); top && top->active) top->Update(kStep);
}

void Draw(IDirect3DDevice9* device) {
  device->BeginScene();
  if (CProcess* top = GetTopProcess(); top && top->visible) top->Draw();
  // The overlay's states, as the program sets them before its planes draw.
  device->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_POINT);
  device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  D3DPlane::DrawAll();
  ISprite::DrawAll();
  CMenu::DrawAll();
  menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
  widgets.Frame();
  widgets.EndFrame();
  CBalloon::DrawAll();
  device->EndScene();
}

// The story started and stepped until the lower window's page has begun to
// show with the stands' cross-fades under way; false when it never did.
bool StartStory() {
  Script::MessageValues().TextSpeed = 6;
  // The message font as start-up makes it; none is stored, so the default face.
  ostrel::settings::BuildFontSets();
  ostrel::settings::LoadMessageFontSetting();
  script_source::SetSource({[](const char* name) { return std::string("\\g\\script\\") + name + ".scb"; },
                            [](const char* path, std::string& bytes) {
                              if (std::strcmp(path, "\\g\\script\\start.scb") != 0) return false;
                              // Scripts are kept in the program's code page.
                              bytes = host::text::utf8_to_cp932(kStory);
                              return true;
                            }});
  LuaScript::ScriptHooks().open_api = &OpenScriptAPI;
  Script::scenario_hooks_t& hooks = Script::ScenarioHooks();
  hooks.bind_to_global = [](lua_State*) {};
  hooks.enable_dialog_box = [](bool) {};
  hooks.battle_shown = [] { return false; };
  hooks.dialog_mode = [] { return false; };
  ostrel::input_info::frame_input().connected = true;
  Live2DStartUp();
  if (!Script::RunStartScript()) return false;
  for (int i = 0; i < 2; ++i) {
    Update();
    Draw(g_D3DApplication->device);
  }
  return Script::IsButtonBarActive() || Script::ScriptFrameScript(0) != nullptr;
}

void TearDown() {
  Script::ClearScenarioScreen(true);
  Script::Shutdown();
  Live2DShutdown();
  while (!CMenu::List().empty()) delete CMenu::List().back();
  Script::ReleaseMessageWindows();
  Script::DestroyButtonSprites();
  script_source::SetSource({});
  D3DFont::ReleaseAll();
}

int RunNull() {
  if (!bench::StartDevice("null", kWidth, kHeight, D3DFMT_D24S8)) {
    std::printf("the null device cannot start\nupdate_ms=nan\n");
    return 1;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  if (!StartStory()) {
    std::printf("the story did not start\nupdate_ms=nan\n");
    return 1;
  }
  const bench::null_frames_t frames = bench::TimeNullFrames(g_frames, Update, [&] { Draw(device); });
  std::printf("button_bar=%d\n", Script::IsButtonBarActive() ? 1 : 0);
  std::printf("live2d_stand=%d\n", Script::FindLive2DLayer("s_velinda01") ? 1 : 0);
  TearDown();
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  bench::PrintNullFrames(frames, bench::kBusiestUpdateGoalMs);
  return 0;
}

int RunGl() {
  // What the story makes on the recorder draws through it too.
  bench::recorded_gl_t gl(kWidth, kHeight);
  if (!gl.started()) return 1;
  IDirect3DDevice9* device = gl.device();
  RecordingDevice& recorder = gl.recorder();
  if (!StartStory()) {
    std::printf("the story did not start\nframe_ms=nan\nratio=nan\n");
    return 1;
  }
  // One frame counted on the device and recorded at the GL level, while
  // the fades are under way; the device's side is the same frame's draw
  // calls, without the update.
  Update();
  bench::replay_run_t run;
  run.width = kWidth;
  run.height = kHeight;
  bench::RecordAndReplay(recorder, device, [&] { Draw(&recorder); }, g_frames, run, g_replay_warm_up);
  if (g_png && !SaveScreenshotTo(g_png)) std::fprintf(stderr, "scenario_frame: cannot save %s\n", g_png);
  // Then whole frames, the story going on.
  auto whole_frame = [&] {
    Update();
    Draw(&recorder);
    host::gpu::x::gl_finish();
  };
  std::vector<double> frames;
  for (int f = 0; f < g_frames; ++f) frames.push_back(bench::TimeMs(whole_frame));
  run.frames = frames;
  TearDown();
  return bench::PrintReplayRun(run, bench::kBusiestRatioGoal);
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  if (short_run) {
    g_frames = 3;
    g_replay_warm_up = 1;
  }
  const char* device = bench::OptionValue(argc, argv, "--device");
  g_png = bench::OptionValue(argc, argv, "--png");
  if (!device) return bench::RunBothDevices(argv[0], short_run);
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  test_support::temp_roots_t roots;
  ostrel::data::fill_standalone_hooks();
  ui::fill_standalone_hooks();  // no shell: the menus' settings take their defaults
  const fs::path data = fs::path(roots.base()) / "scenario_frame";
  std::error_code ec;
  fs::create_directories(data, ec);
  if (!StageData(bench::sample_stage, data)) {
    std::printf("the sample's data is not at %s\nratio=nan\n", bench::sample_stage);
    return 1;
  }
  host::fs::set_folder_override(host::fs::folder_t::data, data.string() + "/");
  return bench::RunNamedDevice("scenario_frame", device, RunNull, RunGl);
}
