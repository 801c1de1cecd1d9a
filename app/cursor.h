// The game's own mouse cursor: kinds from the cursor table "mainCursor.dat",
// each an image sheet with a column per cursor state and a row per animation
// frame, shown as the device's hardware cursor or drawn by the frame; and the
// auto-move that glides the pointer to a target chosen by keys or pad.
#pragma once

#include <cstdint>
#include <vector>

#include "host/base/win_types.h"

// One record of the cursor table (360 bytes, little-endian).
struct CursorRecord {
  char name[64];       // Shift-JIS
  char image[32];      // folder 18; "*..." means the system cursor
  std::int32_t cellWidth;
  std::int32_t cellHeight;
  std::int32_t hotspot[16][2];
  struct {
    std::int32_t frames;
    std::uint32_t frameMs;
  } animation[16];
};
static_assert(sizeof(CursorRecord) == 360);

extern std::vector<CursorRecord> g_CursorTable;
// The settings "CursorImage", "CursorAutoMove" and "CursorSpeed", kept with
// the other main settings. The hardware cursor is the display setting
// "HWCursor" of the preferences.
extern std::int32_t& g_CursorKind;
extern std::int32_t& g_CursorAutoMove;
extern std::int32_t& g_CursorSpeed;
extern int g_CursorState;  // 0 hidden, 4 refresh, else a sheet column
extern int g_CursorTargetX, g_CursorTargetY;  // client pixels, -1: no target
extern double g_CursorPosX, g_CursorPosY;     // -1.0: not started

// Loads the table from folder 5, false when the file does not load (the
// table is then empty); a trailing partial record is ignored.
bool LoadCursorTable();
// Takes records from bytes (for the loader and tests).
std::size_t SetCursorTable(const void* bytes, std::size_t size);

// The animation frame of a state at the animation clock (0 without an image
// or with fewer than two frames).
int CursorFrameAt(const CursorRecord* record, int state, double clock);

void SetCursorMode(int mode);
int UpdateCursor(double dt);
int SetCursorVisibleState(int visible, bool force);
// Whether the current kind draws its own picture (no system cursor).
bool CursorHasImage();
void ReleaseCursor();
// Sets the auto-move target (client pixels) and restarts the glide.
void SetCursorAutoMoveTarget(int x, int y);
// One frame's auto-move steps (after UpdateCursor).
void StepCursorAutoMove(double dt);
// The software cursor (after the auto-move).
void DrawSoftwareCursor();
// The frame's cursor entry: update, auto-move and software cursor.
void CursorFrame(double dt);
