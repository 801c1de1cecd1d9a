// The records of the two message windows (0 the lower, 1 the upper one; the
// current one is system flag 17), which the message windows fill and the
// backlog lays aside while it shows: each window's frame, planes, face,
// fonts, display state and text queue, the lengths of the message text on
// the screen of the moment, and the page-end mark's sprite as the mark made
// it.
#pragma once

#include <array>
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
// Both windows, 0 first.
std::array<MessageWindow, 2>& MessageWindows();

// How long the windows take to fade in or out, in seconds.
inline constexpr float kWindowFadeSeconds = 0.2f;
// The display states of hiding the windows: outside the two-window mode
// both are hidden; in it a shown window waits (1) to be shown again, and the
// others are hidden too when the current one was shown. The fade starts
// unless the hide is immediate or the effects are off.
void HideWindowStates(bool immediate);

// Both windows back to their first state; every device object and font they
// hold goes.
void ResetWindowRecords();

// The page-end mark's sprite, which the mark owns; null without one.
ISprite* PageEndMarkSprite();
// The mark hands its sprite over whenever it makes or releases it.
void SetPageEndMarkSprite(ISprite* sprite);

}  // namespace Script
