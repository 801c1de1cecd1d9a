#include "scenario/ScriptProcess.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/clock.h"
#include "base/float_cast.h"
#include "base/main_window.h"
#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/has_3d_services.h"
#include "core/input_info.h"
#include "core/sound/sound.h"
#include "host/input/input_types.h"
#include "host/ui/ui.h"
#include "host/win/win.h"
#include "platform/d3d/d3d_application.h"
#include "scenario/Links.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/EffectCommands.h"
#include "scenario/Script.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/VariableWatch.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/layer/Layers.h"
#include "scenario/layer/SceneDraw.h"
#include "scenario/layer/Timeline.h"
#include "scenario/live2d/Live2DInteractions.h"
#include "scenario/message/BacklogButton.h"
#include "scenario/message/ButtonBar.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/message/PageEndMark.h"
#include "scenario/message/PageRender.h"
#include "scenario/message/ReadRecords.h"
#include "scenario/ScenarioReset.h"
#include "scenario/message/Snapshot.h"
#include "scenario/voice/BackVoice.h"
#include "scenario/voice/Voice.h"
#include "script/LuaScript.h"
#include "ui/list_menu/list_menu.h"

namespace Script {

namespace {

constexpr const char* kScriptName = "Script";
constexpr std::int32_t kNoCursor = static_cast<std::int32_t>(0x80000000u);

struct CursorPoint {
  std::int32_t x = kNoCursor;
  std::int32_t y = kNoCursor;
  bool inside = false;
};

CursorPoint Cursor() {
  CursorPoint c;
  if (!MainWindowActive()) return c;
  POINT p{};
  RECT client{};
  if (!GetCursorPos(&p) || !ScreenToClient(g_MainWindow, &p) || !GetClientRect(g_MainWindow, &client)) return c;
  c.x = p.x;
  c.y = p.y;
  c.inside = p.x >= client.left && p.x < client.right && p.y >= client.top && p.y < client.bottom;
  return c;
}

// The pad's axis threshold: 90 % of its range, at least 1.
std::int32_t PadThreshold(const ostrel::input_info::frame_input_t& in) {
  const std::int32_t range = in.settings.range_max;
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(range * 0.9));
}

// Where the wheel mark starts over whenever input is taken: the half wheel
// step less one, as the menus take it.
std::int32_t WheelStart(const ostrel::input_info::frame_input_t& in) { return in.settings.half_wheel_step_less1; }

// The player's own key for a command (entries 1 advance, 4 decide, 5
// cancel); an entry never stored is no key.
bool CustomKeyPressed(const ostrel::input_info::frame_input_t& in, int entry) {
  const DWORD code = GetKeyCustom(entry);
  return code != 0 && in.key_pressed(static_cast<int>(code));
}
bool CustomKeyDown(const ostrel::input_info::frame_input_t& in, int entry) {
  const DWORD code = GetKeyCustom(entry);
  return code != 0 && in.key_down(static_cast<int>(code));
}

// Drawing between frames (Live2D above all) leaves its own transforms on
// the device; the scene under the story expects the application's.
void RestoreDeviceTransforms() {
  D3DApplication* app = g_D3DApplication;
  if (!app || !app->device) return;
  app->device->SetTransform(D3DTS_PROJECTION, &app->projection);
  app->device->SetTransform(D3DTS_VIEW, &app->view);
  app->device->SetTransform(D3DTS_WORLD, &app->world);
}

// While links are shown the pad works them as the keyboard does: a button
// or a stick direction becomes a key-down for the main window, repeated at
// the keyboard's pace while it is held.
void SendPadKeysForLinks(ScenarioState& s, const ostrel::input_info::frame_input_t& in, std::int32_t threshold,
                         double dt) {
  if (LinkList().empty()) return;
  std::uint16_t key = 0;
  if (in.pad_pressed(0) || in.pad_pressed(3))
    key = VK_RETURN;
  else if (in.pad_pressed(1))
    key = VK_SPACE;
  else if (in.now.stick_y <= -threshold)
    key = VK_UP;
  else if (in.now.stick_y >= threshold)
    key = VK_DOWN;
  else if (in.now.stick_x <= -threshold)
    key = VK_LEFT;
  else if (in.now.stick_x >= threshold)
    key = VK_RIGHT;
  s.padRepeatTimer = std::max(0.0, s.padRepeatTimer - dt);
  const bool changed = key != s.padRepeatKey;
  if (changed) {
    s.padRepeatTimer = 0;
    s.padRepeatFirst = 1;
  }
  // No key is no message: letting go only ends the repeat.
  if (key != 0 && (changed || s.padRepeatTimer <= 0) && g_MainWindow) {
    const bool first = s.padRepeatFirst != 0;
    SendMessageA(g_MainWindow, WM_KEYDOWN, key, first ? 0x4001 : 1);
    s.padRepeatTimer = first ? in.settings.first_delay : in.settings.repeat_interval;
    s.padRepeatFirst = 0;
  }
  s.padRepeatKey = key;
}

bool StrictWaitRunning(const ScenarioState& s) { return s.strictWaitState != 0 && s.strictWaitState != -1; }

// The finished page is let go: its window's lines end, the windows hide at
// once and, when so set, the voices stop.
void FinishPage(ScenarioState& s) {
  EndPageLines(false);
  s.clickWait = 0;
  if (StrictWaitRunning(s)) {
    s.strictWaitState = -1;
    s.waitMs = 0;
    s.strictWaitUntil = 0;
  }
  HideWindows(true);
  if (MessageValues().VoiceSkip && AnyVoicePlaying()) StopAllVoices();
}

// The player's advance: ends the reveal or the page, brings hidden windows
// back, drops the read modes and cuts a strict wait short.
void Advance(ScenarioState& s, bool wheel_only, std::int32_t wheel_start) {
  MoveCursorOffBar();
  if (s.clickWait && WindowShown()) {
    if (AnyTimedTextPending(s)) {
      MakeTimedTextDue(s);
      if (!wheel_only && s.pageEndDelay > 0) {
        const bool no_delay = s.autoMode && MessageValues().MsgAutoNoVoiceToSkip;
        s.waitMs = no_delay ? 0 : ostrel::saturate_to_uint32(s.pageEndDelay * 1000.0);
        s.pageEndDelay = 0;
      }
    } else {
      FinishPage(s);
    }
  } else if (s.clickWait) {
    ShowWindows();
    ShowPageEndMark(true);
  }
  if (!(MessageValues().MsgSkipLowCancel && s.choiceOpen)) {
    s.skipLatched = 0;
    s.autoMode = 0;
  }
  s.wheelMark = wheel_start;
  if (StrictWaitRunning(s) && s.strictWaitUntil > 0) {
    s.strictWaitUntil = 0;
    s.strictWaitState = -1;
  }
}

// Fires the timed text events that are due; those due in this pass are
// collected first, so an event that adds or clears events cannot disturb the
// pass.
void FireTimedText(ScenarioState& s, double dt) {
  s.timedTextClock += dt;
  if (!AnyTimedTextPending(s) || !PreparePageTexture()) return;
  std::vector<std::function<void()>> due;
  for (TimedTextEvent& e : s.timedTextEvents) {
    if (e.due < 0 || e.due > s.timedTextClock) continue;
    e.due = -1;
    due.push_back(std::move(e.fire));
    e.fire = nullptr;
  }
  for (std::function<void()>& fire : due)
    if (fire) fire();
  ShowPageEndMark(!AnyTimedTextPending(s));
}

// The script driver: the waits, the page's click wait and then the script's
// loop function. `skip` is whether skip is in force this frame.
void DriveScript(ScenarioState& s, bool skip, std::uint32_t frame_ms) {
  if (s.scriptDelay != 0 || s.linkWaitPending != 0) return;
  // A blocking list menu that has the keys asks the player first.
  if (CMenu::Active() && !CMenu::NoneBlocking()) return;
  if (s.systemScreenOpen || CBacklog::GetInstance().IsOpen()) return;
  if (s.autoMode && s.waitMs != 0) {
    if (AnyVoicePlaying()) return;
    StopAllVoices();
  }
  if (!skip) {
    if (s.waitMs > frame_ms) {
      s.waitMs -= frame_ms;
      return;
    }
    if (s.waitMs != 0) {
      s.clickWait = 0;
      EndPageLines(s.twoWindowMode != 0);
      s.waitMs = 0;
    }
    if (s.strictWaitUntil != 0) {
      if (GetTime() < s.strictWaitUntil) return;
      s.strictWaitUntil = 0;
      s.strictWaitState = 0;
    }
  } else {
    s.waitMs = 0;
    s.strictWaitUntil = 0;
    if (StrictWaitRunning(s)) s.strictWaitState = -1;
  }
  if (s.clickWait) {
    if (s.autoMode) {
      s.clickWait = 0;
      s.waitMs = static_cast<std::uint32_t>(std::max<std::int32_t>(0, MessageValues().MsgAutoInterval));
      BeginModeAnimation();
      return;
    }
    if (!skip) return;
    if (CBacklog::GetInstance().IsOpen()) {
      CBacklog::GetInstance().Close();
      return;
    }
    FinishPage(s);
  }
  SaveReadTextRecordIfChanged();
  RefreshVariableWindow();
  if (g_ScriptManager) RunScript();
}

}  // namespace

std::uint32_t FrameMilliseconds(double& clock, double dt) {
  if (!(dt > 0)) return 0;
  const double before = std::floor(clock * 1000.0);
  clock += dt;
  const std::uint32_t ms = ostrel::saturate_to_uint32(std::floor(clock * 1000.0) - before);
  return std::max<std::uint32_t>(ms, 1);
}

CScriptProcess::CScriptProcess() : CProcess(kScriptName) {}

int CScriptProcess::Update(double dt) {
  // A step whose script pops this frame or restarts the scenario releases
  // this process; the step's own reference keeps it until the step is over.
  ++refcount;
  Step(dt);
  ReleaseProcess(this);
  return 1;
}

void CScriptProcess::Step(double dt) {
  ScenarioState& s = GetScenarioState();
  const ostrel::input_info::frame_input_t& in = ostrel::input_info::frame_input();

  bool consumed = false;
  if (s.effectHoldTimer > 0) {
    s.effectHoldTimer -= dt;
    consumed = true;
  }
  if (s.wheelCoolDown > 0) s.wheelCoolDown -= dt;
  const std::int32_t wheel_start = WheelStart(in);
  if (ostrel::input_info::wheel_enabled() && in.settings.wheel_step > 0) {
    if (s.inputDisabled || consumed || s.systemScreenOpen)
      s.wheelMark = wheel_start;
    else
      s.wheelMark += in.now.wheel;
  }

  ostrel::core::has_3d_services_t& effects = ostrel::core::has_3d_services();
  effects.UpdateEffectCamera();
  effects.UpdateEffectsFwd(dt);

  const std::uint32_t frame_ms = FrameMilliseconds(s.frameClock, dt);
  const bool driver_runs = !OtherWindowActive();

  if (driver_runs) {
    if (g_Windowed && !VariableWatchOpen() && EndsWithNoCase(s.typedKeys, "checkvar")) {
      s.typedKeys.clear();
      OpenVariableWatch();
    }
    if (!PageEndMarkSprite() && !(s.markState & 0x1)) {
      if (!MessageFrameLoaded()) LoadMessageFrame();
      CreatePageEndMark();
    }

    // The scene under the scenario (a camp, a battle) keeps running.
    for (auto it = ProcessVector.rbegin(); it != ProcessVector.rend(); ++it) {
      CProcess* p = *it;
      if (!p->active) break;
      if (p->is_named(kScriptName) || p->is_named("SystemMenu")) continue;
      ++p->refcount;
      p->Update(dt);
      ReleaseProcess(p);
      break;
    }
    UpdateLive2DInteractions(dt);
    RestoreDeviceTransforms();
    const std::int32_t threshold = PadThreshold(in);
    SendPadKeysForLinks(s, in, threshold, dt);

    if (!consumed && !s.systemScreenOpen && in.pad_pressed(3)) {
      ToggleSkip();
      consumed = true;
    }
    const std::int32_t skip_now = IsSkipKeyHeld() ? 1 : 0;
    if (skip_now != s.skipActive) {
      s.skipActive = skip_now;
      consumed = true;
    }
    if (s.skipActive) {
      if (s.autoMode) {
        s.autoMode = 0;
        consumed = true;
      }
      s.messageFade = 0;
    } else {
      s.messageFade = std::max(0.0f, s.messageFade - static_cast<float>(dt));
    }

    const CursorPoint cursor = Cursor();
    if (s.inputHoldUntilRelease) {
      bool any = false;
      for (int key : {DIK_UP, DIK_DOWN, DIK_LEFT, DIK_RIGHT, DIK_NUMPAD8, DIK_NUMPAD2, DIK_NUMPAD4, DIK_NUMPAD6,
                      DIK_RETURN, DIK_NUMPADENTER})
        any = any || in.key_down(key);
      any = any || in.key_pressed(DIK_ESCAPE) || in.key_pressed(DIK_BACK) || CustomKeyDown(in, 4) ||
            CustomKeyDown(in, 5);
      any = any || std::abs(in.now.stick_x) >= threshold || std::abs(in.now.stick_y) >= threshold;
      for (int b = 0; b < 4; ++b) any = any || in.pad_down(b);
      if (!any) s.inputHoldUntilRelease = 0;
    }
    UpdateButtonSlide(cursor.x, cursor.y, cursor.inside, dt);
    if (!s.layerWait.empty() && LayerTimelineState(s.layerWait.c_str()) != 2) s.layerWait.clear();
    if (!s.inputHoldUntilRelease) {
      CBacklog::GetInstance().Input(cursor.x, cursor.y, dt, consumed, &OpenBacklogFromStory);
      consumed = ButtonBarInput(cursor.x, cursor.y, cursor.inside, dt, consumed);
    }

    CScriptProcess* top = TopScriptProcess();
    if (!s.inputDisabled && s.clickWait && top && !top->cancelLabel.empty()) {
      const bool cancel = (in.mouse_pressed(1) && cursor.inside) || in.key_pressed(DIK_ESCAPE) ||
                          in.key_pressed(DIK_BACK) || in.key_pressed(DIK_SPACE) || CustomKeyPressed(in, 5) ||
                          in.pad_pressed(1) || in.pad_pressed(2);
      if (cancel) {
        top->cancelInput = 1;
        ostrel::sound::play_se("se002");
        consumed = true;
        s.clickWait = 0;
        s.wheelMark = wheel_start;
        ostrel::core::poll_mouse_buttons();
      }
    }

    const bool stick_down = in.now.stick_y >= threshold;
    const bool stick_advance = stick_down && !s.stickWasDown;
    s.stickWasDown = stick_down;
    if (!s.inputDisabled && !consumed && !s.systemScreenOpen && !CBacklog::GetInstance().IsOpen()) {
      const bool wheel = in.settings.wheel_step > 0 && s.wheelMark < -in.settings.wheel_step && MainWindowActive() &&
                         !(s.wheelCoolDown > 0);
      bool other = stick_advance || (in.mouse_pressed(0) && cursor.inside) || in.key_pressed(DIK_RETURN) ||
                   in.key_pressed(DIK_NUMPADENTER) || in.key_pressed(DIK_DOWN) || in.key_pressed(DIK_NUMPAD2) ||
                   CustomKeyPressed(in, 4) || CustomKeyPressed(in, 1) || in.pad_pressed(0) || in.pad_pressed(3);
      if (!WindowShown())
        other = other || in.key_pressed(DIK_ESCAPE) || in.key_pressed(DIK_BACK) || CustomKeyPressed(in, 5);
      if (wheel || other) {
        Advance(s, wheel && !other, wheel_start);
        consumed = true;
      }
    }

    FireTimedText(s, dt);

    const bool skip = s.skipActive != 0;
    if (skip)
      s.scriptDelay = 0;
    else if ((s.scriptDelay -= dt) < 0)
      s.scriptDelay = 0;
    s.elapsedMs += frame_ms;
    if (s.inputDisabled || s.skipDisabled) s.skipLatched = 0;
    DriveScript(s, skip, frame_ms);
  }

  AdvanceTimelines(dt);
  ResetRenderTarget();
  UpdateSnapshotState();
  UpdateBackVoiceChannels(dt);

  if (!IsTopProcess(kScriptName) && !IsTopProcess("SystemMenu")) {
    ClearScenarioScreen(!IsTopProcess("Camp"));
    s.inputHoldUntilRelease = 1;
  }
  if (s.restartRequested) {
    s.restartRequested = 0;
    RestartFromStartScript();
  }
}

int CScriptProcess::Draw() {
  ResetRenderTarget();
  UpdateLive2D(1.0f);
  ServePeriodicCapture();
  CBacklog::GetInstance().Draw();
  RefreshButtonEnables();
  SyncPageEndMarkMode();
  DrawMessageWindows();
  UpdatePageEndMark();
  return 1;
}

void ReleasePoppedScriptProcess() {
  auto it = FindProcess(kScriptName);
  if (it == ProcessVector.begin()) return;
  CProcess* p = *(it - 1);
  // Off the list at once, so that the frames still on the stack find their
  // own processes; a process whose step is running goes when the step ends.
  ProcessVector.erase(it - 1);
  ReleaseProcess(p);
}

CScriptProcess* TopScriptProcess() {
  for (auto it = ProcessVector.rbegin(); it != ProcessVector.rend(); ++it)
    if (auto* p = dynamic_cast<CScriptProcess*>(*it)) return p;
  return nullptr;
}

std::int32_t ScriptProcessCallback(ScriptManager*, std::int32_t command, std::int32_t, std::uint32_t) {
  switch (command) {
    case 3: return IsTopProcess(kScriptName) ? 1 : 0;
    case 4: new CScriptProcess(); return 1;  // the list holds it until its frame is popped
    case 5: ReleasePoppedScriptProcess(); return 1;
    default: return 1;
  }
}

}  // namespace Script
