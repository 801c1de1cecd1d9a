/*
 * Shows the mark that tells the reader a page has ended, as an animated sprite or, without one, as
 * a drawn text character, and reads the skip and wheel input. CreatePageEndMark tries for the
 * sprite, and UpdatePageEndMark places whichever mark is in use and draws the text one.
 * BeginModeAnimation and EndModeAnimation start a transition whose end hook sets the following
 * loop, while a step hook watches for auto mode changes. The sprite is owned here; the state bits
 * and the modes last seen live in the shared ScenarioState.
 */
#include "scenario/message/PageEndMark.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/clock.h"
#include "base/float_cast.h"
#include "base/installed.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/surroundings_service.h"
#include "host/input/input_types.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/message/PageRender.h"
#include "scenario/sprites/ISprite.h"

namespace Script {

namespace {

constexpr int kSpritePathRow = 6;
// kTried keeps UpdatePageEndMark from attempting the sprite again at every call; kToShow lets the
// text mark be drawn.
constexpr std::uint32_t kTried = 0x1, kToShow = 0x2;
// The mark's animations play looping, playing and shown.
constexpr DWORD kPlayFlags = ISprite::kAutoDraw | ISprite::kPlaying | ISprite::kLoop;
// "▼" in the program's code page.
constexpr const char* kTextMark = "\x81\xA5";

struct PageMark {
  std::unique_ptr<ISprite> sprite;
  std::optional<bool> fileExists;  // looked up once per run
};

PageMark& Mark() {
  // The lambda runs at the first call only, so the restore handler is registered once.
  static PageMark* mark = [] {
    static PageMark m;
    ostrel::on_restore([] {
      m.sprite.reset();
      m.fileExists.reset();
    });
    return &m;
  }();
  return *mark;
}

// The mark takes a new sprite (or none), and the windows' records learn of it.
void HoldMarkSprite(std::unique_ptr<ISprite> sprite) {
  Mark().sprite = std::move(sprite);
  // The records get a bare pointer while ownership stays in Mark(), so a swap has to pass the new
  // pointer on, null included.
  SetPageEndMarkSprite(Mark().sprite.get());
}

bool Is(const ISprite& sprite, const char* name) { return host::text::equal_no_case(sprite.animation, name); }

bool Shown(const ISprite* sprite) { return sprite && (sprite->flags & ISprite::kAutoDraw); }

// Where the current window's text plane stands: its word plane, else the
// picture's top-left corner.
POINT PlaneOrigin() {
  const MessageWindow& w = CurrentWindow();
  if (w.wordPlane) return POINT{static_cast<LONG>(w.wordPlane->x), static_cast<LONG>(w.wordPlane->y)};
  const RECT picture = Metrics().picture;
  return POINT{picture.left, picture.top};
}

// The line height as the mark measures it: negative, as a font's height.
int MarkLine() { return static_cast<int>(Metrics().fontSize * -1.1); }

int OnPageEndMarkStep(ISprite*, double);

// The begin animation is over: the mode's own loop follows.
int OnModeBeginFinished(ISprite* sprite, double) {
  // The auto-draw bit is carried over as it stands, so a mark hidden during the begin animation
  // does not reappear when the loop starts.
  const DWORD flags = (sprite->flags & ISprite::kAutoDraw) | ISprite::kPlaying | ISprite::kLoop;
  // The loop matches the mode recorded when the begin animation started, not the mode of this
  // moment.
  sprite->SetAnimation(GetScenarioState().markModeShown ? "AUTO" : "SKIP", 0, flags);
  sprite->endHook = nullptr;
  return 1;
}

// The end animation is over: the standard loop follows.
int OnModeEndFinished(ISprite* sprite, double) {
  const DWORD flags = (sprite->flags & ISprite::kAutoDraw) | ISprite::kPlaying | ISprite::kLoop;
  sprite->SetAnimation("STANDARD", 0, flags);
  sprite->endHook = nullptr;
  return 1;
}

// Each step: a change of auto mode since the mark last followed it starts
// the matching animation at once.
int OnPageEndMarkStep(ISprite*, double) {
  ScenarioState& s = GetScenarioState();
  if (s.autoMode == s.markAutoSeen) return 1;
  if (s.autoMode)
    BeginModeAnimation();
  else
    EndModeAnimation();
  // Noted even when the call above returned early, so one change of mode is acted on once.
  s.markAutoSeen = s.autoMode;
  return 0;
}

}  // namespace

bool IsSkipKeyHeld() {
  ScenarioState& s = GetScenarioState();
  const ostrel::input_info::frame_input_t& in = ostrel::input_info::frame_input();
  // Either Ctrl key counts. The held-over flag is cleared below before any early return, so a
  // release is noticed even while input or skipping is disabled.
  const bool ctrl = in.key_down(DIK_LCONTROL) || in.key_down(DIK_RCONTROL);
  // A Ctrl held over from before counts only once it was let go.
  const bool ctrlCounts = ctrl && !s.ctrlHeldOver;
  if (!ctrl) s.ctrlHeldOver = 0;
  if (OtherWindowActive() && ostrel::core::surroundings_service().pause_inactive()) return false;
  if (s.inputDisabled || s.skipDisabled) return false;
  // A latched skip needs no key, but the pause and disable checks above still overrule it.
  if (s.skipLatched) return true;
  if (ctrlCounts && !s.ctrlSkipOff && ostrel::core::main_window_active()) return true;
  const DWORD key = GetKeyCustom(6);
  return (key != 0 && in.key_pressed(static_cast<int>(key))) || in.pad_down(2);
}

bool IsWheelAdvance() {
  const ScenarioState& s = GetScenarioState();
  const ostrel::input_info::frame_input_t& in = ostrel::input_info::frame_input();
  // The mark must go strictly past one step: with a step of 120, -120 does not advance and -121
  // does. A step of zero or less turns wheel advance off.
  return in.settings.wheel_step > 0 && ostrel::core::main_window_active() && s.wheelMark < -in.settings.wheel_step &&
         !(s.wheelCoolDown > 0);
}

// Returns false only when the sprite object cannot be created. A disabled mark or a missing file
// gives true, and with the file missing the text mark takes over.
bool CreatePageEndMark() {
  ScenarioState& s = GetScenarioState();
  PageMark& mark = Mark();
  s.markState = kTried | kToShow;
  if (!s.enterCursor.markEnabled || s.enterCursor.markSuppressed) return true;
  // The file lookup is cached, so a file that appears later goes unnoticed until the restore
  // handler clears the answer.
  if (!mark.fileExists) {
    const char* path = DataPathA(g_PathTableA, kSpritePathRow, kPageEndMarkSprite);
    mark.fileExists = path && FileExists(path, nullptr, nullptr);
  }
  if (!*mark.fileExists) return true;
  ReleasePageEndMark();
  // ReleasePageEndMark has just zeroed the state, so both bits must be set again.
  s.markState = kTried | kToShow;
  std::unique_ptr<ISprite> sprite(ISprite::Create(kPageEndMarkSprite, 1));
  if (!sprite) return false;
  const MessageMetrics m = Metrics();
  const POINT at = CurrentWindow().indicatorPoint;
  sprite->x = static_cast<float>(at.x);
  sprite->y = static_cast<float>(at.y);
  sprite->z = 1.0f;
  sprite->scaleX = sprite->scaleY = static_cast<float>(m.scale);
  sprite->depthPull = static_cast<float>(m.scale);
  sprite->filter = m.scale == 1.0 ? 1 : 2;
  HoldMarkSprite(std::move(sprite));
  return true;
}

POINT MarkTextOffset() {
  const ScenarioState& s = GetScenarioState();
  const POINT mark = MarkPos();
  // 0x7FFFFFFF means no text position is set; the mark's own offset is then used alone, relative
  // to the plane origin.
  if (s.textDrawPointX == 0x7FFFFFFF) return mark;
  const MessageMetrics m = Metrics();
  const POINT plane = PlaneOrigin();
  // Truncation keeps this at 0 for scales below 4; a scale of 4 gives 1.
  const int shift = static_cast<int>(m.scale * 0.25);
  POINT p;
  p.x = mark.x + ostrel::saturate_to_int32(s.textDrawPointX * m.scale + m.picture.left) - plane.x - shift;
  // The plane origin is subtracted here and added back by UpdatePageEndMark, so the result is
  // relative to the text plane. In y, MarkLine() is negative and raises the mark: a font size of
  // 20 gives -22, and 4 * -22 / 9 is -9.
  p.y = 4 * MarkLine() / 9 + ostrel::saturate_to_int32(s.textDrawPointY * m.scale + m.picture.top) + mark.y -
        shift - plane.y;
  return p;
}

void UpdatePageEndMark() {
  ScenarioState& s = GetScenarioState();
  PageMark& mark = Mark();
  // A suppressed mark loses its sprite but does not return here, so the text mark can still be
  // drawn; a disabled mark ends the update.
  const EnterCursorSettings& settings = s.enterCursor;
  if (!settings.markEnabled || settings.markSuppressed)
    HoldMarkSprite(nullptr);
  else if (!mark.sprite && !(s.markState & kTried))
    CreatePageEndMark();
  if (!settings.markEnabled) return;

  const MessageWindow& w = CurrentWindow();
  const MessageMetrics m = Metrics();
  POINT at = w.indicatorPoint;
  // While skipping, the mark stays at the window's fixed indicator point instead of following the
  // text.
  if (settings.markFollowsText && !IsSkipKeyHeld()) {
    const POINT offset = MarkTextOffset();
    const POINT plane = PlaneOrigin();
    at.x = offset.x + plane.x;
    at.y = offset.y + plane.y;
    // Subtracting a negative value lowers the sprite: with a line of -22 it moves down by 7.
    if (mark.sprite) at.y -= static_cast<int>(MarkLine() * 0.35);
  }
  if (w.facePlane && w.faceOnRight) at.x -= 3 * m.lineH;

  // The sprite is moved even while hidden, since its auto-draw flag alone governs visibility; the
  // return keeps the text mark from being drawn as well.
  if (ISprite* sprite = mark.sprite.get()) {
    sprite->x = static_cast<float>(at.x);
    sprite->y = static_cast<float>(at.y);
    sprite->z = 1.0f;
    return;
  }
  if (!(s.markState & kToShow)) return;
  // The text mark bobs down by up to four scaled pixels, about once a second.
  const int line = MarkLine();
  const double t = GetTime() * 1000.0;
  // The value runs from 0 to -4 at scale 1. Subtracted below, it moves the mark from 22 pixels
  // above the point to 18 for a line of -22.
  const int bob = static_cast<int>(std::fabs(std::sin(t / 333.0)) * m.scale * -4.0);
  DrawLineToPage(at.x + line / 2, at.y + line - bob, w.textFont.get(), 0xFFFFFFFF, nullptr, kTextMark);
}

// Sets both the state bit and the sprite's flag, so the choice holds for either kind of mark.
// kTried is untouched, so hiding does not cause a new creation attempt.
void ShowPageEndMark(bool show) {
  ScenarioState& s = GetScenarioState();
  ISprite* sprite = Mark().sprite.get();
  if (show) {
    s.markState |= kToShow;
    if (sprite) sprite->flags |= ISprite::kAutoDraw;
  } else {
    s.markState &= ~kToShow;
    if (sprite) sprite->flags &= ~ISprite::kAutoDraw;
  }
}

void ReleasePageEndMark() {
  // Clearing kTried as well lets the next UpdatePageEndMark try for a sprite again.
  GetScenarioState().markState = 0;
  HoldMarkSprite(nullptr);
}

void SyncPageEndMarkMode() {
  const ScenarioState& s = GetScenarioState();
  if (s.autoMode || s.skipActive)
    BeginModeAnimation();
  else
    EndModeAnimation();
}

void BeginModeAnimation() {
  ScenarioState& s = GetScenarioState();
  ISprite* sprite = Mark().sprite.get();
  if (!Shown(sprite)) return;
  // Auto mode wins when skipping is active too.
  const bool autoMode = s.autoMode != 0;
  // A mark already in this mode's begin animation or loop is left running, so repeated calls do
  // not restart it.
  if (Is(*sprite, autoMode ? "AUTO" : "SKIP") || Is(*sprite, autoMode ? "AUTO_BEGIN" : "SKIP_BEGIN")) return;
  sprite->stepHook = &OnPageEndMarkStep;
  sprite->endHook = &OnModeBeginFinished;
  sprite->SetAnimation(autoMode ? "AUTO_BEGIN" : "SKIP_BEGIN", 0, kPlayFlags);
  sprite->flags |= ISprite::kAutoDraw;
  // Recording the mode as seen keeps the step hook from starting the same change again;
  // markModeShown later picks the loop and the matching end animation.
  s.markAutoSeen = s.markModeShown = s.autoMode;
  print_log("message: the page-end mark shows %s mode", autoMode ? "auto" : "skip");
}

void EndModeAnimation() {
  ScenarioState& s = GetScenarioState();
  ISprite* sprite = Mark().sprite.get();
  if (!Shown(sprite)) return;
  // The end animation belongs to the mode last shown, since the current mode may already have
  // changed.
  const char* end = s.markModeShown ? "AUTO_END" : "SKIP_END";
  if (Is(*sprite, end) || Is(*sprite, "STANDARD")) return;
  sprite->stepHook = &OnPageEndMarkStep;
  // A sprite with no animation yet has nothing to wind down, so it goes straight to the standard
  // loop and needs no end hook.
  if (!sprite->animation.empty()) {
    sprite->endHook = &OnModeEndFinished;
    sprite->SetAnimation(end, 0, kPlayFlags);
  } else {
    sprite->endHook = nullptr;
    sprite->SetAnimation("STANDARD", 0, kPlayFlags);
  }
  sprite->flags |= ISprite::kAutoDraw;
  s.markAutoSeen = s.autoMode;
}

}  // namespace Script
