// The two message windows of a story (0 the lower, 1 the upper one; the
// current one is system flag 17): the text queue the script functions fill,
// the speaker, face, frame and font of each window, its display state with
// the fades, the page end with its delays, and the draw of the windows over
// the picture layers. Lines become page text through the layout
// (TextLayout.h) and the page texture (PageRender.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "host/base/win_types.h"
#include "host/gpu/d3d9_types.h"
#include "scenario/text/TextFont.h"

class D3DPlane;
struct D3DTexture;
class ISprite;

namespace Script {

struct MessageWindow {
  MessageWindow();
  ~MessageWindow();
  MessageWindow(const MessageWindow&) = delete;
  MessageWindow& operator=(const MessageWindow&) = delete;

  // The sprite file of the frame: empty "message" (when that file exists),
  // "*..." none.
  std::string frameName;
  // The picture behind the window: empty "MsgBack.png", "*..." none.
  std::string backgroundName;
  std::unique_ptr<ISprite> frameSprite;  // playing "FRAME"; null until loaded
  POINT framePos{};
  POINT indicatorPoint{};  // the page-end mark, screen pixels
  POINT namePoint{};  // x: the name's centre from the picture's left; y: screen
  POINT textPoint{};  // x from the picture's left; y: screen
  POINT backgroundPoint{-1, -1};  // (-1, -1): placed automatically
  com_ptr<D3DPlane> backgroundPlane;
  com_ptr<D3DPlane> shadowPlane;
  com_ptr<D3DPlane> maskPlane;
  com_ptr<D3DPlane> wordPlane;
  com_ptr<D3DTexture> pageTexture;  // "MSG" or "UpperMSG"
  com_ptr<D3DPlane> facePlane;
  std::int32_t faceOnRight = 0;
  com_ptr<TextFont> textFont;
  com_ptr<TextFont> rubyFont;
  MessageFontDesc fontDesc{};
  D3DCOLOR textColour = 0xFFFFFFFF;
  std::uint8_t defaultFace = 1;  // fontDesc is the message font setting
  std::int32_t displayState = 0;  // 0 hidden, 1 hidden until shown again, 2 shown
  std::vector<std::string> textQueue;
  std::int32_t pageLines = -1;  // -1: the next line starts a new page
  std::string speakerName;  // "*" once drawn
};

// The lengths of the message text, from the screen of the moment.
struct MessageMetrics {
  RECT picture;  // where the 1280 x 720 screen lies in the back buffer
  double scale;  // the UI scale
  int fontSize;  // the base font size F
  int screenWidth;
  int screenHeight;
  int lineH;  // int(F x 1.1)
  int pitch;  // int(lineH x 1.45)
  int upperY;  // the upper window's base line
};
MessageMetrics Metrics();
// A window's base line: the picture's bottom for window 0, upperY for 1.
int BaseY(int window);

// Window 0 or 1 (any other index reads window 0).
MessageWindow& GetMessageWindow(int index);
int CurrentWindowIndex();
MessageWindow& CurrentWindow();

// ---- What the script functions ask ----
// Queues one line on the current window; always true.
bool AppendText(const char* text);
// "#n": global word n; "*...": no name; the page starts afresh and the face goes.
void SetSpeaker(const char* name);
// The face picture "face\<name>" (none for null, empty or "*...").
void SetFace(const char* name);
void SetFrame(const char* frameName, const char* backgroundName, bool force);
void SetFont(double sizeFactor, std::int32_t weight, bool italic, bool underline, bool strikeOut, const char* face,
             std::int32_t red, std::int32_t green, std::int32_t blue);
void EndPage(std::int32_t pageNumber, double delaySeconds, bool markRead);

// ---- The windows' life ----
// Makes sure the current window has its frame; false without one.
bool LoadMessageFrame();
// The current window's frame has been loaded (its page-end mark point set).
bool MessageFrameLoaded();
// One queued line into page text; false when it held a character that
// cannot be shown (logged).
bool ConsumeTextQueue(const std::string& line);
void FlushTextQueue();
void ShowWindows();
void ShowWindowsNow();
void HideWindows(bool immediate);
// The current window is shown (display state 2).
bool WindowShown();
// Both windows hidden with their pages ended (the two-window mode changed).
void ResetWindows();
// The current window's page is over (the other one's in the two-window mode).
void EndPageLines(bool otherWindow);
// Runs every window plane's colour callback now.
void RefreshTextPlanes();
// Both backgrounds take the "WndColor" setting (the preferences changed it).
void ApplyWindowColour();
// The backgrounds, frames, faces and text planes of the shown windows.
void DrawMessageWindows();
// Both windows back to their first state; every device object and font goes,
// the page-end mark's sprite with them.
void ReleaseMessageWindows();

// The colour callback of every window plane: `value` holds the plane's kind
// (0 shadow, 1 mask, 2 word, 3 face, 5 background) and, from bit 8 on, its
// window.
int PlaneColour(D3DPlane* plane, double dt, int value);
inline constexpr int kPlaneShadow = 0, kPlaneMask = 1, kPlaneWord = 2, kPlaneFace = 3, kPlaneBackground = 5;

}  // namespace Script
