/*
 * Keeps a list of reactions in the scenario state and runs them once a frame, and separately
 * drives lip movement from the voices that are playing. The Add functions store an entry with its
 * kind, its layer name and its timer. UpdateLive2DInteractions looks the model up by that name,
 * drops the entry if there is none, and branches on the kind: gaze, touch or idle talk. Touch and
 * idle talk both end in SpeakRandomVoice and StartModelMotion, while gaze feeds the model's drag
 * target and gaze weight. UpdateLipSync does not use the list; it walks the layers and matches
 * them to voices through LayerSpeaks.
 */
#include "scenario/live2d/Live2DInteractions.h"

#include <algorithm>
#include <cstring>

#include "base/installed.h"
#include "base/log_print.h"
#include "base/main_window.h"
#include "base/random.h"
#include "core/frame_input.h"
#include "host/audio/mixer.h"
#include "host/live2d/cubism_target_point.h"
#include "host/win/win.h"
#include "platform/sound/DirectSound.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/layer/Layers.h"
#include "scenario/live2d/CL2DModel.h"
#include "scenario/live2d/Live2DContext.h"
#include "scenario/live2d/Live2DView.h"
#include "scenario/voice/ListedSound.h"
#include "scenario/voice/Voice.h"
#include "ui/list_menu/list_menu.h"
#include "ui/menu2/grid_menu.h"
#include "ui/menu2/widgets.h"
#include "ui/screen_metrics.h"

namespace Script {

namespace {

// The voice-name prefix of a character and the layer name its model stands
// under.
struct LipSyncRow {
  const char* prefix;
  const char* layer;
};
// A voice whose name starts with "Vl", in exactly that case, belongs to "velinda". A further
// speaking character needs a row here, since LayerSpeaks finds no layer for a voice without one.
constexpr LipSyncRow kLipSyncTable[] = {{"Vl", "velinda"}};

constexpr float kGazeWeight = 0.4f;
constexpr double kGazeHold = 8.0;     // seconds of gaze after the last activity, the last 5 letting go
constexpr double kGazeRelease = 5.0;

// Where the cursor was at the last frame (client pixels), for "moved".
struct LastCursor {
  // While this is false there is no earlier position to compare with, so the first frame does not
  // count as a movement.
  bool known = false;
  POINT at{};
};

LastCursor& CursorMemory() {
  static LastCursor memory;
  // The static initializer registers the callback once, on the first call. When the callback runs
  // it forgets the position, so the next frame starts without a movement.
  static const bool registered = (ostrel::on_restore([] { memory = LastCursor{}; }), true);
  (void)registered;
  return memory;
}

bool NoCaseEqual(char a, char b) {
  return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

bool WidgetMenuOpen() {
  for (const auto& e : menu2::CWidgets::GetInstance().entries)
    if (e.element && dynamic_cast<menu2::CMenu2*>(e.element)) return true;
  return false;
}

// The player did something this frame: a key, a button or a pad control
// changed, or the cursor moved.
bool PlayerActive(const POINT& cursor) {
  const ostrel::input_info::frame_input_t& in = ostrel::input_info::frame_input();
  // This reads the remembered position and then overwrites it, so it may run only once a frame: a
  // second call would compare the cursor with itself and miss the movement.
  LastCursor& memory = CursorMemory();
  const bool moved = memory.known && (memory.at.x != cursor.x || memory.at.y != cursor.y);
  memory = {true, cursor};
  return moved || in.now.mouse_x != 0 || in.now.mouse_y != 0 || in.now.keys != in.before.keys ||
         in.now.mouse != in.before.mouse || in.now.pad != in.before.pad || in.now.dir_x != in.before.dir_x ||
         in.now.dir_y != in.before.dir_y || in.now.stick_x != in.before.stick_x ||
         in.now.stick_y != in.before.stick_y;
}

POINT ClientCursor() {
  POINT p{};
  // If the position cannot be read, the result is (0, 0). Without a main window it stays in screen
  // coordinates.
  if (!GetCursorPos(&p)) return p;
  if (g_MainWindow) ScreenToClient(g_MainWindow, &p);
  return p;
}

bool InPictureArea(const POINT& p) {
  const RECT& a = ui::ScreenMetrics().screen_rect;
  // The right and bottom edges lie outside, so an area from 0 to 1280 takes x from 0 to 1279.
  return p.x >= a.left && p.x < a.right && p.y >= a.top && p.y < a.bottom;
}

// The cursor in the view's units, clamped into the picture area first; (0, 0)
// without a view.
void CursorInView(const POINT& p, float& x, float& y) {
  x = y = 0;
  Live2DContext* context = Live2DContext::Current();
  if (!context || !context->view) return;
  const RECT& a = ui::ScreenMetrics().screen_rect;
  // The inner max keeps the upper bound from falling below the lower one when the area is empty,
  // which std::clamp does not allow. With an area from 0 to 1280, a cursor at 1500 counts as 1279.
  const auto cx = static_cast<float>(std::clamp(p.x, a.left, std::max(a.left, a.right - 1)));
  const auto cy = static_cast<float>(std::clamp(p.y, a.top, std::max(a.top, a.bottom - 1)));
  x = context->view->ToViewX(cx);
  y = context->view->ToViewY(cy);
}

// A non-empty next group is the sign of a running motion. Gaze, touch and idle talk all hold back
// on it, so that they do not cut into the motion.
bool PlaysMotion(const CL2DModel* model) { return !model->GetNextGroup().empty(); }

void FollowCursor(Live2DInteraction& r, CL2DModel* model, double dt, const POINT& cursor, bool active) {
  float weight = kGazeWeight;
  float tx = 0, ty = 0;
  if (PlaysMotion(model)) {
    // A running motion ends the gaze at once: the target stays (0, 0), and the eyes follow again
    // only after new activity.
    r.timer = 0;
  } else {
    bool follow = active;
    if (active) {
      if (r.timer <= 0) print_log("Live2D: \"%s\" looks at the cursor", r.layerName.c_str());
      r.timer = kGazeHold;
    } else {
      if (r.timer > 0 && r.timer <= dt) print_log("Live2D: \"%s\" looks ahead again", r.layerName.c_str());
      r.timer = std::max(0.0, r.timer - dt);
      // The weight stays at 0.4 until the timer falls below 5, three seconds after the last
      // activity, and then shrinks in proportion. At 2.5 seconds left it is 2.5 / 5 * 0.4 = 0.2,
      // and at 0 it is 0.
      if (r.timer < kGazeRelease) weight = static_cast<float>(r.timer / kGazeRelease * kGazeWeight);
      follow = r.timer > 0;
    }
    if (follow) CursorInView(cursor, tx, ty);
  }
  Live2D::Cubism::Framework::CubismTargetPoint* drag = model->GetDragManager();
  if (drag) {
    // The share of the way to the new target covered this frame, scaled by time so that the speed
    // hardly depends on the frame rate. A frame of 1/60 s gives 0.3 and one of 1/30 s gives 0.6;
    // the upper limit of 1 keeps a long frame from overshooting.
    const double k = std::clamp(dt * 0.3 / (1.0 / 60.0), 0.03, 1.0);
    drag->Set(static_cast<float>(drag->GetTargetX() * (1 - k) + tx * k),
              static_cast<float>(drag->GetTargetY() * (1 - k) + ty * k));
  }
  model->SetGazeWeight(weight);
}

bool TouchHits(CL2DModel* model, const std::string& area, const POINT& cursor) {
  float left = 0, top = 0, right = 0, bottom = 0;
  if (!InPictureArea(cursor) || !model->GetHitAreaRect(area.c_str(), left, top, right, bottom)) return false;
  // The edges are cut to whole pixels before the test, so a left edge of 10.7 takes a cursor at
  // 10. Right and bottom are exclusive.
  const auto l = static_cast<long>(left), t = static_cast<long>(top);
  const auto rr = static_cast<long>(right), b = static_cast<long>(bottom);
  return cursor.x >= l && cursor.x < rr && cursor.y >= t && cursor.y < b;
}

void Add(Live2DInteraction r, const char* layer) {
  // The current layer's name is fixed here, when the reaction is queued, so a later change of the
  // current layer does not move the reaction to another model.
  r.layerName = layer && *layer ? layer : CurrentLayerName();
  GetScenarioState().live2dInteractions.push_back(std::move(r));
}

}  // namespace

std::vector<std::string> SplitVoiceList(const std::string& voices) {
  std::vector<std::string> names;
  std::size_t start = 0;
  while (start < voices.size()) {
    const std::size_t end = voices.find_first_of(" ,/", start);
    const std::size_t stop = end == std::string::npos ? voices.size() : end;
    // Neighbouring separators give no empty names: "a1, a2" is cut at the comma, finds nothing
    // between comma and space, and yields "a1" and "a2".
    if (stop > start) names.push_back(voices.substr(start, stop - start));
    start = stop + 1;
  }
  return names;
}

void SpeakRandomVoice(const std::string& voices) {
  const std::vector<std::string> names = SplitVoiceList(voices);
  // Leaving before the draw avoids a division by zero below and takes no number from the shared
  // random engine.
  if (names.empty()) return;
  const std::uint32_t r = ostrel::game_random.next();
  PlayVoice(names[r % names.size()].c_str(), true);
}

void StartModelMotion(CL2DModel* model, const std::string& motion) {
  if (!model) return;
  model->PlayMotionGroup(motion.c_str(), LAppModel::kPlayOnce);
  model->drawn = false;
}

void AddLive2DEyes(const char* layer) {
  Live2DInteraction r;
  r.kind = 1;
  Add(std::move(r), layer);
}

void AddLive2DTouch(const char* hitArea, const char* motion, const char* voices, const char* layer) {
  Live2DInteraction r;
  r.kind = 2;
  r.hitArea = hitArea ? hitArea : "";
  r.motion = motion ? motion : "";
  r.voices = voices ? voices : "";
  Add(std::move(r), layer);
}

void AddLive2DIdle(double period, const char* motion, const char* voices, const char* layer) {
  Live2DInteraction r;
  r.kind = 3;
  r.timer = r.period = period;
  r.motion = motion ? motion : "";
  r.voices = voices ? voices : "";
  Add(std::move(r), layer);
}

void UpdateLive2DInteractions(double dt) {
  ScenarioState& s = GetScenarioState();
  std::vector<Live2DInteraction>& list = s.live2dInteractions;
  // While a menu, a system screen or the backlog is open, nothing runs: the timers stand still and
  // the cursor memory keeps its old position. A cursor moved meanwhile therefore counts as
  // activity on the first frame afterwards.
  if (list.empty() || CMenu::Active() || WidgetMenuOpen() || s.systemScreenOpen || CBacklog::GetInstance().Window())
    return;
  const POINT cursor = ClientCursor();
  const bool clicked = ostrel::input_info::frame_input().mouse_pressed(0);
  const bool active = PlayerActive(cursor);
  for (std::size_t i = 0; i < list.size();) {
    Live2DInteraction& r = list[i];
    CL2DModel* model = FindLive2DLayer(r.layerName.c_str());
    if (!model) {
      // The index is not advanced, because the next entry has moved into this place. The reference
      // r is no longer valid after the erase.
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    switch (r.kind) {
      case 1:
        // With no time passed, the lower limit of 0.03 in FollowCursor would still move the
        // target.
        if (dt > 0) FollowCursor(r, model, dt, cursor, active);
        break;
      case 2:
        if (clicked && !r.hitArea.empty() && !PlaysMotion(model) && TouchHits(model, r.hitArea, cursor)) {
          print_log("Live2D: \"%s\" is touched on \"%s\"", r.layerName.c_str(), r.hitArea.c_str());
          SpeakRandomVoice(r.voices);
          StartModelMotion(model, r.motion);
        }
        break;
      case 3:
        if (PlaysMotion(model)) {
          r.timer = r.period;
        } else if (active || clicked) {
          r.timer = r.period;
        } else {
          // The limit at 0 makes the exact comparison below work: 0.01 left minus a frame of 0.016
          // gives 0, not -0.006.
          r.timer = std::max(0.0, r.timer - dt);
        }
        if (r.timer == 0) {
          print_log("Live2D: \"%s\" talks by itself (motion \"%s\")", r.layerName.c_str(), r.motion.c_str());
          SpeakRandomVoice(r.voices);
          StartModelMotion(model, r.motion);
          r.timer = r.period;
        }
        break;
      default: break;
    }
    ++i;
  }
}

namespace {

// Whether a voice's character stands on this layer: a stand "s_<name>" by
// its name, any Live2D layer of kind 4 by the table's prefix alone.
bool LayerSpeaks(const LayerEntry& e, const char* voice) {
  for (const LipSyncRow& row : kLipSyncTable) {
    if (std::strncmp(voice, row.prefix, std::strlen(row.prefix)) != 0) continue;
    const std::string& n = e.name;
    // A name starting with "s_" is decided by the name alone, even on a Live2D layer. Only the
    // start of the rest must match, so "s_velinda_b" speaks for "velinda" while "s_other" does
    // not.
    if (n.size() >= 2 && NoCaseEqual(n[0], 's') && n[1] == '_') {
      const std::size_t length = std::strlen(row.layer);
      if (n.size() - 2 >= length && n.compare(2, length, row.layer) == 0) return true;
    } else if (e.kind == kLayerLive2D) {
      return true;
    }
  }
  return false;
}

}  // namespace

void UpdateLipSync() {
  for (LayerEntry& e : Layers()) {
    CL2DModel* model = e.model;
    if (!model || !model->GetModel() || !model->GetLipSyncSwitch()) continue;
    float value = 0;
    const char* speaking = nullptr;
    // The first playing voice that belongs to the layer sets the lips. If none does, the value
    // stays 0 and the mouth closes.
    for (ListedSound& voice : PlayingVoices()) {
      DSSound* sound = voice.Playing();
      const char* name = sound ? sound->GetName() : nullptr;
      if (!name || !LayerSpeaks(e, name)) continue;
      const double level = host::audio::play_level(sound->Buffer());
      // The level is doubled before it is limited to 1, so about half of 32767 already opens the
      // mouth fully; a level of 8192 gives roughly 0.5.
      value = static_cast<float>(std::min(1.0, std::max(0.0, 2 * level / 32767)));
      speaking = name;
      break;
    }
    // The lips' going still and starting again, not every value between.
    const bool wasStill = model->GetLipValue() == 0;
    if (wasStill && value > 0)
      print_log("Live2D: \"%s\" moves its lips with \"%s\" (%.2f)", e.name.c_str(), speaking, value);
    else if (!wasStill && value == 0)
      print_log("Live2D: \"%s\" closes its lips", e.name.c_str());
    model->SetLipValue(value);
  }
}

}  // namespace Script
