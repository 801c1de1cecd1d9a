// The bar of eight buttons under the lower message window (skip, auto,
// backlog, system menu, save, quick save, load, quick load): sprites copied
// from the window's frame, each showing the animation of its state, enabled
// by the rules of the moment, sliding in when the pointer comes near (with
// "MsgBtnAutoHide"), and driven by the mouse, the arrow keys and the pad.
#pragma once

#include <cstdint>

#include "host/base/win_types.h"

class ISprite;

namespace Script {

inline constexpr int kButtonCount = 8;
inline constexpr std::uint32_t kNoButton = 8;
enum ButtonIndex : int {
  kButtonSkip = 0,
  kButtonAuto,
  kButtonLog,
  kButtonMenu,
  kButtonSave,
  kButtonQuickSave,
  kButtonLoad,
  kButtonQuickLoad,
};
// Button states: 0 normal, 1 hovered, 2 pressed, 3 latched on (skip, auto).
enum ButtonState : std::uint32_t { kButtonNormal = 0, kButtonOver, kButtonDown, kButtonLatched };

// ---- what the window frame asks ----
// The layout caches (rectangles, bar, direction, hover zone) cleared.
void ResetButtonLayout();
// The eight sprites made again as copies of the lower window's frame.
void RebuildButtonSprites(const ISprite& frame);
void DestroyButtonSprites();
// The line between the bar's upper and lower sides.
void SetButtonSplitLine(int y);
int ButtonSplitLine();
// The buttons at the windows' opacity (0 to 1).
void DrawButtonSprites(double opacity);

// ---- the per-frame steps of the "Script" process ----
// The bar shows and takes input: the current window shows a page, no fade
// runs and the backlog is closed.
bool IsButtonBarActive();
// The slide toward the pointer (client pixels; `inside` the client area).
void UpdateButtonSlide(int x, int y, bool inside, double dt);
// Keys, pad and mouse on the bar; the new consumed state.
bool ButtonBarInput(int x, int y, bool inside, double dt, bool consumed);
// Moves the pointer off the bar when it stands on a button; true when moved.
bool MoveCursorOffBar();
// Every button's enabled flag again; a changed one restarts its animation.
void RefreshButtonEnables();

// ---- one button ----
bool IsButtonEnabled(int i);
// The enabled flag as the last refresh left it.
bool ButtonEnabledFlag(int i);
bool SetButtonState(int i, std::uint32_t state);
std::uint32_t ButtonStateOf(int i);
// The button's screen rectangle (as shown, whatever the slide); false for a
// button without sprite or with an empty rectangle.
bool ButtonRect(int i, RECT& rect);
// The action of a click (`open` false only closes the backlog or the system
// menu's layer); false and "se003" when refused.
bool ButtonClicked(int i, bool open);
// The button under the point (kNoButton none), updating every hover state.
std::uint32_t UpdateButtonHover(bool useMouse, bool ignoreEnabled, POINT point, bool inside);
// The bar's direction: -2 at the left edge, -1 the right, 1 above the split
// line, 2 below it, 0 unknown.
int BarDirection();
ISprite* ButtonSprite(int i);

}  // namespace Script
