// The read modes' tests and the page-end mark: whether skipping is in force
// this frame, and the small animated sprite "tupa" at the end of a waiting
// page whose animation tells which mode runs (standard, auto, skip, each
// change with its begin or end animation). Without the sprite file, or with
// the mark set to be a text mark, a bobbing "▼" stands in its place.
#pragma once

#include "host/base/win_types.h"

namespace Script {

// The sprite file of the mark in the sprite folder.
inline constexpr const char* kPageEndMarkSprite = "tupa";

// Skip is held this frame: skip mode latched, Ctrl (unless held over from
// before, system flag 24, or switched off, flag 20), the player's skip key or
// the pad's button 2; never while input or skipping is disabled, nor while
// another window has the focus and "PauseInactive" is on.
bool IsSkipKeyHeld();
// The player is advancing with the wheel this frame: the main window is
// active, the wheel mark is below minus one wheel step and the wheel's
// cool-down has run out.
bool IsWheelAdvance();

// Makes the mark (its sprite is read through PageEndMarkSprite, in
// text/WindowRecords.h): false only when making the sprite failed. Marks the try
// (bit 0x1 of markState), so that a missing sprite is not looked for again.
bool CreatePageEndMark();
// Once a frame, from the draw: places the sprite, or draws the text mark.
void UpdatePageEndMark();
// Shows or hides the mark (bit 0x2 of markState, and the sprite's flag 0x1).
void ShowPageEndMark(bool show);
// Destroys the sprite; markState starts over.
void ReleasePageEndMark();
// The mark's animation follows the modes: auto or skip begins, or ends.
void SyncPageEndMarkMode();
void BeginModeAnimation();
void EndModeAnimation();
// Where the end of the page's text lies relative to the current window's
// text plane.
POINT MarkTextOffset();

}  // namespace Script
