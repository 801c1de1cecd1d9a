/*
 * Runs the button bar of the message window: its sprites, hit rectangles, slide and input, all
 * held in one Bar record. RebuildButtonSprites fills the record from the window's frame; the
 * measured rectangles then give the bar's extent, direction and hover zone, which are cached until
 * ResetButtonLayout. UpdateButtonSlide moves the bar, while ButtonBarInput turns keys, pad and
 * mouse into hover and press states and hands a finished click to ButtonClicked. The enabled flags
 * are copies of IsButtonEnabled's answers, so RefreshButtonEnables has to run after the state
 * behind them changes.
 */
#include "scenario/message/ButtonBar.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "base/installed.h"
#include "base/main_window.h"
#include "base/registry_store.h"
#include "core/frame_input.h"
#include "core/process.h"
#include "core/sound/sound.h"
#include "host/input/input_types.h"
#include "host/win/win.h"
#include "scenario/state/LinkRecord.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/message/SystemSwitches.h"
#include "scenario/backlog/Backlog.h"
#include "scenario/message/BacklogButton.h"
#include "scenario/text/KeyRepeat.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/save/SaveContainer.h"
#include "scenario/state/ScenarioScreens.h"
#include "scenario/sprites/ISprite.h"
#include "ui/list_menu/list_menu.h"
#include "ui/ui_hooks.h"

namespace Script {

namespace {

constexpr std::array<const char*, kButtonCount> kNames = {"SKIP", "AUTO", "LOG", "MENU", "SAVE", "QSAVE", "LOAD", "QLOAD"};
constexpr LONG kUnset = 0x7FFFFFFF;
constexpr double kSlideSeconds = 0.2;
// The bar answers clicks and Enter once it is this far in.
constexpr double kSlideGate = 0.9;

enum Key : std::uint16_t { kKeyNone = 0, kKeyLeft, kKeyRight, kKeyEnter, kKeyEscape };

struct Bar {
  std::array<std::unique_ptr<ISprite>, kButtonCount> sprites;
  std::array<std::uint32_t, kButtonCount> state{};
  std::array<bool, kButtonCount> enabled{};
  std::array<bool, kButtonCount> animated{};
  std::array<RECT, kButtonCount> rect{};  // as shown (the slide taken out)
  std::optional<RECT> bar;
  int direction = 0;
  std::optional<RECT> zone;
  std::uint32_t pressed = kNoButton;
  int splitLine = 0;
  POINT offset{};  // the slide's move of every sprite
  KeyRepeat gate;

  Bar() {
    for (RECT& r : rect) r = RECT{kUnset, 0, 0, 0};
  }
};

// The second static registers the reset once, on the first call. The reset assigns a whole new
// Bar, which frees the sprites and, through the constructor, marks the rectangles as unmeasured
// again.
Bar& TheBar() {
  static Bar bar;
  static const bool registered = (ostrel::on_restore([] { bar = Bar{}; }), true);
  (void)registered;
  return bar;
}

bool ValidButton(int i) { return i >= 0 && i < kButtonCount; }
bool EmptyRect(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }
bool RectContains(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }
POINT RectCentre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

void BarSound(const char* name) { ostrel::sound::play_se(name); }

bool SkipInForce() {
  const ScenarioState& s = GetScenarioState();
  return s.skipActive != 0 || s.skipLatched != 0;
}

// The effect of the slide on every sprite's place.
void PlaceButtons() {
  Bar& b = TheBar();
  const MessageMetrics m = Metrics();
  const double p = GetScenarioState().buttonSlide;
  POINT offset{};
  if (p < 1) {
    // Asked before b.bar is read: working out the direction runs BarRect, which fills the bar
    // whose width and height are used next.
    const int direction = BarDirection();
    const RECT r = b.bar.value_or(RECT{0, 0, 0, 0});
    const double w = r.right - r.left, h = r.bottom - r.top;
    // The distance still to go: with a height of 80 and a slide of 0.25 the buttons stand 60
    // pixels off their place, below it for direction 2 and above it for direction 1.
    const auto by = [&](double length) { return static_cast<LONG>(length * (1 - p)); };
    if (direction == 1) offset.y = -by(h);
    if (direction == 2) offset.y = by(h);
    if (direction == -2) offset.x = -by(w);
    if (direction == -1) offset.x = by(w);
  }
  b.offset = offset;
  for (auto& sprite : b.sprites) {
    if (!sprite) continue;
    sprite->x = static_cast<float>(m.picture.left + offset.x);
    sprite->y = static_cast<float>(m.picture.bottom + offset.y);
  }
}

// Builds the animation name from the button and its look, such as SKIP_OVER; a disabled button
// shows DISABLE whatever its state, and the latched state shares DOWN with the pressed one. When
// the frame has no such animation, animated turns false, and the button is neither drawn nor given
// a rectangle by ButtonRect.
void SetButtonAnimation(int i) {
  Bar& b = TheBar();
  ISprite* sprite = b.sprites[static_cast<std::size_t>(i)].get();
  if (!sprite) return;
  const std::uint32_t state = b.state[static_cast<std::size_t>(i)];
  const char* word = !b.enabled[static_cast<std::size_t>(i)] ? "DISABLE"
                     : state == kButtonNormal                 ? "ENABLE"
                     : state == kButtonOver                   ? "OVER"
                                                              : "DOWN";
  const std::string name = std::string(kNames[static_cast<std::size_t>(i)]) + "_" + word;
  const bool found = sprite->SetAnimation(name, 0, ISprite::kPlaying);
  b.animated[static_cast<std::size_t>(i)] = found;
  if (!found) {
    sprite->animation.clear();
    sprite->flags &= ~ISprite::kPlaying;
  }
}

RECT BarRect() {
  Bar& b = TheBar();
  if (b.bar) return *b.bar;
  RECT u{kUnset, kUnset, -kUnset, -kUnset};
  bool any = false;
  for (int i = 0; i < kButtonCount; ++i) {
    RECT r;
    if (!ButtonRect(i, r)) continue;
    u.left = std::min(u.left, r.left);
    u.top = std::min(u.top, r.top);
    u.right = std::max(u.right, r.right);
    u.bottom = std::max(u.bottom, r.bottom);
    any = true;
  }
  if (!any) return RECT{0, 0, 0, 0};
  b.bar = u;
  return u;
}

// The pointer just off the bar from the button it stands on; none when it
// stands on no button.
std::optional<POINT> NudgePoint(POINT cursor) {
  const MessageMetrics m = Metrics();
  const int d = static_cast<int>(m.scale * 24);
  for (int i = 0; i < kButtonCount; ++i) {
    RECT r;
    if (!ButtonRect(i, r) || !RectContains(r, cursor)) continue;
    POINT p = cursor;
    // The pointer leaves away from the bar's own edge: a bar at the bottom sends it up, one at the
    // left sends it right. With the direction unknown, a button within 32 scaled pixels of the
    // screen's bottom sends it up and others send it down.
    switch (BarDirection()) {
      case 1: p.y = r.bottom + d; break;
      case 2: p.y = r.top - d; break;
      case -2: p.x = r.right + d; break;
      case -1: p.x = r.left - d; break;
      default:
        p.y = r.bottom >= m.screenHeight - static_cast<int>(m.scale * 32) ? r.top - d : r.bottom + d;
        break;
    }
    return p;
  }
  return std::nullopt;
}

bool ReadCursor(POINT& p, bool& inside) {
  inside = false;
  if (!g_MainWindow || !GetCursorPos(&p) || !ScreenToClient(g_MainWindow, &p)) return false;
  RECT client{};
  if (GetClientRect(g_MainWindow, &client)) inside = RectContains(client, p);
  return true;
}

// The pointer to a client point: at once, or gliding there with the
// automatic pointer movement.
void MoveCursor(POINT to) {
  if (ui::CursorAutoMove()) {
    ui::SetCursorTarget(to.x, to.y);
    return;
  }
  POINT screen = to;
  if (g_MainWindow && ClientToScreen(g_MainWindow, &screen)) SetCursorPos(screen.x, screen.y);
}

// The next button along the bar from `focus`, wrapping to the far end.
int NextButton(int focus, bool forward) {
  const bool vertical = BarDirection() < 0;
  RECT fr;
  if (!ButtonRect(focus, fr)) return focus;
  const auto coordinate = [&](const RECT& r) { return vertical ? RectCentre(r).y : RectCentre(r).x; };
  const LONG here = coordinate(fr);
  int best = -1, wrap = -1;
  LONG bestValue = 0, wrapValue = 0;
  for (int i = 0; i < kButtonCount; ++i) {
    RECT r;
    if (i == focus || !ButtonRect(i, r)) continue;
    const LONG v = coordinate(r);
    // Buttons sharing a centre follow their index order.
    const bool after = forward ? (v > here || (v == here && i > focus)) : (v < here || (v == here && i < focus));
    if (after && (best < 0 || (forward ? v < bestValue : v > bestValue))) best = i, bestValue = v;
    // Keeps the button at the far end for the case that none lies ahead: with centres at 100, 200
    // and 300, going forward from 300 finds nothing after it and lands on 100.
    if (wrap < 0 || (forward ? v < wrapValue : v > wrapValue)) wrap = i, wrapValue = v;
  }
  if (best >= 0) return best;
  return wrap >= 0 ? wrap : focus;
}

int NearestButton(POINT cursor) {
  int best = -1;
  double bestDistance = 0;
  for (int i = 0; i < kButtonCount; ++i) {
    RECT r;
    if (!ButtonRect(i, r)) continue;
    const POINT c = RectCentre(r);
    const double d = std::hypot(static_cast<double>(c.x - cursor.x), static_cast<double>(c.y - cursor.y));
    if (best < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

// The key of this frame on the bar, before the repeat gate.
Key BarKey() {
  const ostrel::input_info::frame_input_t& in = ostrel::input_info::frame_input();
  const auto custom = [&](int entry) {
    const DWORD code = GetKeyCustom(entry);
    return code != 0 && in.key_pressed(static_cast<int>(code));
  };
  Key key = kKeyNone;
  // Later tests overwrite earlier ones: within one device escape beats enter and enter beats the
  // directions, and the stick and pad beat the keyboard.
  if (IsLeftKeyDown()) key = kKeyLeft;
  if (IsRightKeyDown()) key = kKeyRight;
  if (in.key_pressed(DIK_RETURN) || in.key_pressed(DIK_NUMPADENTER) || custom(4)) key = kKeyEnter;
  if (in.key_pressed(DIK_ESCAPE) || in.key_pressed(DIK_BACK) || custom(5)) key = kKeyEscape;
  // Nine tenths of the stick's range count as a direction: 900 when range_max is 1000. The floor
  // of 1 keeps a centred stick from passing both tests when the range is 0.
  const std::int32_t threshold = std::max<std::int32_t>(1, static_cast<std::int32_t>(in.settings.range_max * 0.9));
  if (in.now.stick_x <= -threshold) key = kKeyLeft;
  if (in.now.stick_x >= threshold) key = kKeyRight;
  if (in.pad_pressed(0) || in.pad_pressed(3)) key = kKeyEnter;
  if (in.pad_pressed(1) || in.pad_pressed(2)) key = kKeyEscape;
  // The directions stay live on a hidden bar, because they bring the pointer to a button and so
  // make the bar slide in; enter and escape have to wait for that.
  if ((key == kKeyEnter || key == kKeyEscape) && GetScenarioState().buttonSlide < kSlideGate) key = kKeyNone;
  return key;
}

bool KeysOnBar(bool consumed) {
  const ScenarioState& s = GetScenarioState();
  return !consumed && !s.systemScreenOpen && s.clickWait && !s.autoMode && !SkipInForce() && IsButtonBarActive() &&
         LinkList().empty();
}

}  // namespace

// ---- the window frame's parts ----

void ResetButtonLayout() {
  Bar& b = TheBar();
  for (RECT& r : b.rect) r = RECT{kUnset, 0, 0, 0};
  b.bar.reset();
  b.direction = 0;
  b.zone.reset();
}

// Each sprite starts in the normal state with a fresh enabled flag, both set before
// SetButtonAnimation picks the look from them. PlaceButtons then puts the copies where the slide
// stands.
void RebuildButtonSprites(const ISprite& frame) {
  Bar& b = TheBar();
  for (int i = 0; i < kButtonCount; ++i) {
    auto sprite = std::make_unique<ISprite>();
    sprite->CopyFrom(frame);
    b.sprites[static_cast<std::size_t>(i)] = std::move(sprite);
    b.state[static_cast<std::size_t>(i)] = kButtonNormal;
    b.enabled[static_cast<std::size_t>(i)] = IsButtonEnabled(i);
    SetButtonAnimation(i);
    // Drawn with the windows, never by the frame's own pass.
    b.sprites[static_cast<std::size_t>(i)]->flags &= ~ISprite::kAutoDraw;
  }
  b.pressed = kNoButton;
  PlaceButtons();
}

// Clearing pressed along with the sprites keeps a held mouse button from finishing as a click on
// the buttons built next.
void DestroyButtonSprites() {
  Bar& b = TheBar();
  for (auto& sprite : b.sprites) sprite.reset();
  b.animated.fill(false);
  b.pressed = kNoButton;
}

void SetButtonSplitLine(int y) { TheBar().splitLine = y; }
int ButtonSplitLine() { return TheBar().splitLine; }

void DrawButtonSprites(double opacity) {
  Bar& b = TheBar();
  const int alpha = std::clamp(static_cast<int>(255 * opacity), 0, 255);
  if (alpha == 0) return;
  PlaceButtons();
  for (int i = 0; i < kButtonCount; ++i) {
    ISprite* sprite = b.sprites[static_cast<std::size_t>(i)].get();
    if (!sprite || !b.animated[static_cast<std::size_t>(i)]) continue;
    sprite->color = (sprite->color & 0x00FFFFFFu) | static_cast<DWORD>(alpha) << 24;
    sprite->Draw(true);
  }
}

// ---- state and rules ----

bool IsButtonBarActive() {
  const ScenarioState& s = GetScenarioState();
  const MessageWindow& w = CurrentWindow();
  return w.displayState == 2 && w.pageTexture && w.pageLines >= 1 && s.messageFade == 0 &&
         !CBacklog::GetInstance().IsOpen();
}

bool IsButtonEnabled(int i) {
  const ScenarioState& s = GetScenarioState();
  ScenarioScreens& screens = GetScenarioScreens();
  const bool base = IsTopProcess("Script") && !s.systemScreenOpen && !screens.IsSaveLoadMenuOpen();
  const bool free = base && !s.inputDisabled;
  const bool backlogOpen = CBacklog::GetInstance().IsOpen();
  const bool noMenu = !CMenu::Active() || CMenu::NoneBlocking();
  // Skip and auto count as enabled while they run, even when the rest of their rule fails, so that
  // they can be turned off again.
  switch (i) {
    case kButtonSkip: return s.skipLatched || (free && !s.skipDisabled && !backlogOpen && noMenu);
    case kButtonAuto: return s.autoMode || (free && !backlogOpen && noMenu);
    case kButtonLog: return free && !s.backlogDisabled && !CBacklog::GetInstance().Entries().empty();
    case kButtonMenu: return base && screens.IsSystemMenuActive();
    case kButtonSave: return base && screens.IsSystemMenuActive() && s.saveAllowed;
    case kButtonQuickSave: return base && s.saveAllowed;
    case kButtonLoad: return base && screens.IsSystemMenuActive() && s.loadAllowed;
    case kButtonQuickLoad: return base && s.loadAllowed && GetSaveSlotInfo(0).valid;
    default: return false;
  }
}

void RefreshButtonEnables() {
  Bar& b = TheBar();
  for (int i = 0; i < kButtonCount; ++i) {
    const bool enabled = IsButtonEnabled(i);
    if (enabled == b.enabled[static_cast<std::size_t>(i)]) continue;
    b.enabled[static_cast<std::size_t>(i)] = enabled;
    SetButtonAnimation(i);
  }
}

// False means nothing changed: a bad index, a state above latched or the state already held. The
// last case also keeps a hover that is set on every call from restarting its animation.
bool SetButtonState(int i, std::uint32_t state) {
  Bar& b = TheBar();
  if (!ValidButton(i) || state > kButtonLatched || b.state[static_cast<std::size_t>(i)] == state) return false;
  b.state[static_cast<std::size_t>(i)] = state;
  SetButtonAnimation(i);
  const ScenarioState& s = GetScenarioState();
  // The hover sound is left out during skip and for a running auto button: under the pointer,
  // UpdateButtonHover takes a latched button to hovered and back on each call, and the sound would
  // come every time.
  if (state == kButtonOver && b.enabled[static_cast<std::size_t>(i)] && !SkipInForce() &&
      !(i == kButtonAuto && s.autoMode))
    BarSound("se004");
  return true;
}

bool ButtonEnabledFlag(int i) { return ValidButton(i) && TheBar().enabled[static_cast<std::size_t>(i)]; }

std::uint32_t ButtonStateOf(int i) { return ValidButton(i) ? TheBar().state[static_cast<std::size_t>(i)] : kButtonNormal; }

ISprite* ButtonSprite(int i) { return ValidButton(i) ? TheBar().sprites[static_cast<std::size_t>(i)].get() : nullptr; }

bool ButtonRect(int i, RECT& rect) {
  Bar& b = TheBar();
  if (!ValidButton(i)) return false;
  ISprite* sprite = b.sprites[static_cast<std::size_t>(i)].get();
  RECT& cached = b.rect[static_cast<std::size_t>(i)];
  if (!sprite || !b.animated[static_cast<std::size_t>(i)]) return false;
  if (cached.left == kUnset) {
    RECT r;
    sprite->GetBounds(&r);
    if (EmptyRect(r)) {
      // Never drawn yet: drawn once only to learn where it stands.
      const DWORD colour = sprite->color;
      sprite->Draw(false);
      sprite->color = colour;
      sprite->GetBounds(&r);
    }
    // Nothing is cached for empty bounds, so the next call tries again. Otherwise the slide's
    // offset is taken out: a button measured at top 760 with an offset of 60 is kept at 700.
    if (EmptyRect(r)) return false;
    // Kept as the bar stands fully shown.
    cached = RECT{r.left - b.offset.x, r.top - b.offset.y, r.right - b.offset.x, r.bottom - b.offset.y};
  }
  rect = cached;
  return !EmptyRect(rect);
}

// A result of 0 is not remembered, so the question is asked again once buttons have rectangles. A
// bar taller than wide counts as vertical: one of 60 by 400 with its centre at x 1200 on a screen
// of 1280 gives -1. Other shapes are judged by their centre against the split line.
int BarDirection() {
  Bar& b = TheBar();
  if (b.direction != 0) return b.direction;
  const RECT r = BarRect();
  const LONG w = r.right - r.left, h = r.bottom - r.top;
  if (w < 1 && h < 1) return 0;
  const MessageMetrics m = Metrics();
  if (w < h)
    b.direction = RectCentre(r).x >= m.screenWidth / 2 ? -1 : -2;
  else
    b.direction = RectCentre(r).y >= b.splitLine ? 2 : 1;
  return b.direction;
}

std::uint32_t UpdateButtonHover(bool useMouse, bool ignoreEnabled, POINT point, bool inside) {
  Bar& b = TheBar();
  std::uint32_t hovered = kNoButton;
  if (IsButtonBarActive() && GetScenarioState().buttonSlide >= kSlideGate) {
    for (int i = 0; i < kButtonCount; ++i) {
      RECT r;
      // useMouse drops the demand that the pointer be inside the client area, and ignoreEnabled
      // lets disabled buttons be found. The loop runs to its end, so where rectangles overlap the
      // highest index wins.
      if ((useMouse || inside) && (ignoreEnabled || b.enabled[static_cast<std::size_t>(i)]) && ButtonRect(i, r) &&
          RectContains(r, point))
        hovered = static_cast<std::uint32_t>(i);
    }
  }
  // Pressed buttons are left to ButtonBarInput, which starts and ends a press. Latched ones are
  // not spared, so skip and auto are latched anew below; once a mode ends, its button falls back
  // to hovered or normal by itself.
  for (int i = 0; i < kButtonCount; ++i)
    if (b.state[static_cast<std::size_t>(i)] != kButtonDown)
      SetButtonState(i, hovered == static_cast<std::uint32_t>(i) ? kButtonOver : kButtonNormal);
  const ScenarioState& s = GetScenarioState();
  if (SkipInForce()) SetButtonState(kButtonSkip, kButtonLatched);
  if (s.autoMode) SetButtonState(kButtonAuto, kButtonLatched);
  return hovered;
}

// ---- the per-frame steps ----

void UpdateButtonSlide(int x, int y, bool /*inside*/, double dt) {
  ScenarioState& s = GetScenarioState();
  if (!MessageValues().MsgBtnAutoHide) {
    if (s.buttonSlide < 1) {
      s.buttonSlide = 1;
      PlaceButtons();
    }
    return;
  }
  if (!IsButtonBarActive()) return;
  Bar& b = TheBar();
  if (!b.zone) {
    const MessageMetrics m = Metrics();
    const int margin = static_cast<int>(m.scale * 16), edge = static_cast<int>(m.scale * 32);
    const int W = m.screenWidth, H = m.screenHeight;
    const RECT R = BarRect();
    switch (BarDirection()) {
      // The zone spans the whole screen along the bar and reaches 16 scaled pixels beyond it. A
      // gap under 32 to the screen's edge is included, so a pointer resting there still shows the
      // bar: at scale 1 a top of 10 gives -16, a top of 100 gives 84.
      case 1: b.zone = RECT{-margin, (R.top >= edge ? R.top : 0) - margin, W + margin, R.bottom + margin}; break;
      case 2: b.zone = RECT{-margin, R.top - margin, W + margin, (H - R.bottom < edge ? H : R.bottom) + margin}; break;
      case -2: b.zone = RECT{(R.left >= edge ? R.left : 0) - margin, -margin, R.right + margin, H + margin}; break;
      case -1: b.zone = RECT{R.left - margin, -margin, (W - R.right < edge ? W : R.right) + margin, H + margin}; break;
      default: b.zone = RECT{0, 0, 0, 0}; break;
    }
  }
  const bool near = RectContains(*b.zone, POINT{x, y});
  const double before = s.buttonSlide;
  // The slide runs both ways at the same speed: from 0.6 a frame of 0.05 s leads to 0.85 near the
  // bar and 0.35 away from it.
  s.buttonSlide = std::clamp(s.buttonSlide + (near ? dt : -dt) / kSlideSeconds, 0.0, 1.0);
  if (s.buttonSlide != before) PlaceButtons();
}

// Keys act first, then the mouse, and both go through the same hover states. The result is true
// when the bar used the input or when consumed was already set.
bool ButtonBarInput(int x, int y, bool inside, double dt, bool consumed) {
  Bar& b = TheBar();
  const MessageMetrics m = Metrics();
  const POINT cursor{x, y};
  const ostrel::input_info::frame_input_t& in = ostrel::input_info::frame_input();

  const Key key = KeysOnBar(consumed) ? BarKey() : kKeyNone;
  const auto gated = static_cast<Key>(b.gate.Step(dt, key));
  if (gated != kKeyNone) {
    // Disabled buttons can hold the key focus as well, which lets the arrows pass over them one by
    // one and lets Enter answer with a refusal.
    const std::uint32_t focus = UpdateButtonHover(true, true, cursor, inside);
    std::optional<POINT> target;
    const auto offBar = [&] {
      return NudgePoint(cursor).value_or(POINT{cursor.x, m.picture.bottom - static_cast<int>(m.scale * 24)});
    };
    if (focus == kNoButton) {
      if (gated == kKeyLeft || gated == kKeyRight) {
        const int nearest = NearestButton(cursor);
        RECT r;
        if (nearest >= 0 && ButtonRect(nearest, r)) target = RectCentre(r);
      }
    } else if (gated == kKeyEscape) {
      target = offBar();
      BarSound("se002");
    } else if (gated == kKeyEnter) {
      if (inside) {
        if (b.enabled[focus]) {
          if (ButtonClicked(static_cast<int>(focus), true)) consumed = true;
          target = offBar();
        } else {
          BarSound("se003");
          consumed = true;
        }
      }
    } else {
      const int next = NextButton(static_cast<int>(focus), gated == kKeyRight);
      RECT r;
      if (ButtonRect(next, r)) target = RectCentre(r);
    }
    if (target && (target->x != cursor.x || target->y != cursor.y)) {
      MoveCursor(*target);
      consumed = true;
    }
  }

  // Run again under the mouse's rules, since the key pass above may have marked a disabled button
  // as hovered.
  const std::uint32_t hovered = UpdateButtonHover(false, false, cursor, inside);
  // Input used elsewhere breaks off a held press, so the later release doesn't click.
  if (consumed) {
    if (b.pressed != kNoButton && b.state[b.pressed] == kButtonDown) SetButtonState(static_cast<int>(b.pressed), kButtonNormal);
    b.pressed = kNoButton;
    return consumed;
  }
  if (in.mouse_pressed(0)) {
    if (hovered != kNoButton) {
      if (b.pressed != kNoButton) SetButtonState(static_cast<int>(b.pressed), kButtonNormal);
      SetButtonState(static_cast<int>(hovered), kButtonDown);
      b.pressed = hovered;
      return true;
    }
    // Asked a second time with disabled buttons included, to tell a refused click, which is used
    // up, from one beside the buttons.
    if (UpdateButtonHover(false, true, cursor, inside) != kNoButton) {
      BarSound("se003");
      return true;
    }
    return consumed;
  }
  if (b.pressed == kNoButton) return consumed;
  const int pressed = static_cast<int>(b.pressed);
  // The second test ends a press whose release was not reported in this frame. The button leaves
  // kButtonDown before the action, since the hover pass inside ButtonClicked passes over pressed
  // buttons and would leave it looking held.
  if (in.mouse_released(0) || !in.mouse_down(0)) {
    SetButtonState(pressed, hovered == b.pressed ? kButtonOver : kButtonNormal);
    b.pressed = kNoButton;
    if (hovered == static_cast<std::uint32_t>(pressed)) ButtonClicked(pressed, true);
    return true;
  }
  if (hovered != b.pressed) {
    // Left while held: no longer shown pressed, but still the pressed one.
    if (b.state[b.pressed] == kButtonDown) SetButtonState(pressed, kButtonNormal);
  } else if (b.state[b.pressed] != kButtonDown) {
    SetButtonState(pressed, kButtonDown);
  }
  return true;
}

bool MoveCursorOffBar() {
  if (GetScenarioState().systemScreenOpen || !IsButtonBarActive() || !LinkList().empty()) return false;
  POINT cursor{};
  bool inside = false;
  if (!ReadCursor(cursor, inside)) return false;
  const std::optional<POINT> to = NudgePoint(cursor);
  if (!to) return false;
  MoveCursor(*to);
  return true;
}

// The enabled flag is not checked here: ButtonBarInput has done so before calling. Actions that
// report failure break out to the shared refusal at the end, while quick save and quick load
// return true as soon as the command is sent.
bool ButtonClicked(int i, bool open) {
  ScenarioScreens& screens = GetScenarioScreens();
  // Toggling changes what is latched, so the states are brought up to date at once instead of with
  // the next frame's input.
  const auto hoverAgain = [] {
    POINT cursor{};
    bool inside = false;
    if (ReadCursor(cursor, inside)) UpdateButtonHover(false, false, cursor, inside);
  };
  switch (i) {
    case kButtonSkip:
      ToggleSkip();
      hoverAgain();
      BarSound("se001");
      return true;
    case kButtonAuto:
      ToggleAuto();
      hoverAgain();
      BarSound("se001");
      return true;
    case kButtonLog:
      // The backlog's own command refuses with "se003" what it may not do.
      return BacklogButton(open);
    case kButtonMenu:
      if (!open) {
        BarSound("se002");
        return screens.CloseSystemMenuLayer(0);
      }
      if (screens.ToggleSystemMenu()) {
        ui::SetCursorTarget(-1, -1);
        BarSound("se001");
        return true;
      }
      break;
    case kButtonSave:
      if (screens.OpenSaveMenu()) {
        BarSound("se001");
        return true;
      }
      break;
    case kButtonQuickSave:
      screens.OnSaveLoadCommand(kSaveCommandFirst + 0, -1, 0);
      return true;
    case kButtonLoad:
      if (screens.OpenLoadMenu()) {
        BarSound("se001");
        return true;
      }
      break;
    case kButtonQuickLoad:
      screens.OnSaveLoadCommand(kLoadCommandFirst + 0, 1, 0);
      return true;
    default: break;
  }
  BarSound("se003");
  return false;
}

}  // namespace Script
