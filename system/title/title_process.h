// The title screen: the process "Title" over the title state the scripts
// build (items of the current mode and page, then the process). A left click
// on an item stores its result in "Result" and calls its label; keys and the
// pad become pointer moves and clicks through the cursor, so every choice
// goes through the mouse handling. The same screen serves the gallery pages.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/process.h"
#include "system/title/title_cursor.h"
#include "system/title/title_items.h"

struct CBalloon;

namespace Title {

struct TitleState {
  std::vector<TitleItem> items;  // later items lie on top
  std::size_t keptCount = 0;
  double hoverTime = 0;
  std::int32_t hovered = -1;
  std::int32_t pressed = -1;
  std::int32_t chosen = -1;
  std::int32_t callPending = -1;
  std::int32_t lastCalled = -1;
  bool leftHeld = false;
  bool rightHeld = false;
  bool endRequest = false;
  CCursor cursor;
  // One white pixel: see BlankPicture.
  com_ptr<D3DTexture> blank;
  void ClearIndices() { hovered = pressed = chosen = callPending = lastCalled = -1; }
};

class CTitleProcess : public CProcess {
 public:
  CTitleProcess();
  ~CTitleProcess() override;
  int Update(double dt) override;
  int Draw() override;
  int WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  bool drew = false;  // a draw happened during this update
};

// The title's program-wide values.
struct TitleGlobals {
  std::unique_ptr<TitleState> state;
  CTitleProcess* process = nullptr;
  CBalloon* balloon = nullptr;
  bool waitRelease = false;
  std::int32_t mode = -1;
  std::vector<std::int32_t> pageMax;   // by mode; -1 the mode has no pages
  std::vector<std::int32_t> page;      // by mode; -1 unset
};
TitleGlobals& Globals();
TitleState* State();

// The operations of the title functions.
void InitTitle();
void BeginAddTitleItem();
bool AddTitleItem(const char* itemFile, const char* trackFile);
void EndAddTitleItem();
void ExecTitle();
void ExitTitle();
void InitMouse();
void ActiveMouse();
void CaptureTitle();
bool LoadTitlePageData(const char* name);
void SetTitleMode(std::int32_t mode);
std::int32_t GetTitleMode();
void SetTitlePageMax(std::int32_t maximum);
void SetTitlePage(std::int32_t page);
std::int32_t GetTitlePage();
void TitlePageStep(std::int32_t delta);
// One navigation cell per item with a left result.
void RebuildTitleCursor();

void CloseTitleBalloon();
// The recollection menu's answer holds a button so that its click does not
// reach the items.
void MarkTitleButtonHeld(bool left);

// The hover under a point: with no pressed item the topmost item there, else
// the pressed item while the point is on it, else none.
std::int32_t HoverAt(const TitleState& state, POINT p);

}  // namespace Title
