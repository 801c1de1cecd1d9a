/*
 * Keeps the two message window records and the page-end mark's sprite pointer in one static object
 * that is built on first use, and derives text lengths from the current screen. The accessors hand
 * out references into that object, so a change made through one is seen by the other callers. One
 * reset routine serves the first use, the restore callback and ResetWindowRecords, so those three
 * leave a window in the same state.
 */
#include "scenario/text/WindowRecords.h"

#include "base/installed.h"
#include "platform/d3d/d3d_plane.h"
#include "platform/d3d/d3d_texture.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/sprites/ISprite.h"
#include "scenario/text/WindowFont.h"
#include "ui/screen_metrics.h"

namespace Script {

namespace {

struct Windows {
  std::array<MessageWindow, 2> windows;
  ISprite* pageEndMark = nullptr;  // owned by the mark
};

// Puts a window back to its first state; its device objects and fonts go.
void ResetWindow(MessageWindow& w) {
  w.frameName.clear();
  w.backgroundName.clear();
  w.frameSprite.reset();
  w.framePos = w.indicatorPoint = w.namePoint = w.textPoint = POINT{};
  w.backgroundPoint = POINT{-1, -1};
  w.backgroundPlane.reset();
  w.shadowPlane.reset();
  w.maskPlane.reset();
  w.wordPlane.reset();
  w.pageTexture.reset();
  w.facePlane.reset();
  w.faceOnRight = 0;
  w.textFont.reset();
  w.rubyFont.reset();
  w.fontDesc = WindowDefaultDesc();
  w.textColour = 0xFFFFFFFF;
  w.defaultFace = 1;
  w.displayState = 0;
  w.textQueue.clear();
  w.pageLines = -1;
  w.speakerName.clear();
}

// The initialiser runs once, so the restore callback is registered once. The records are reset
// before use because the default member values leave fontDesc zeroed, while ResetWindow fills it
// from WindowDefaultDesc.
Windows& TheWindows() {
  static Windows* windows = [] {
    static Windows w;
    for (MessageWindow& window : w.windows) ResetWindow(window);
    ostrel::on_restore([] {
      for (MessageWindow& window : w.windows) ResetWindow(window);
      // Only borrowed, so it is dropped without a delete. ResetWindowRecords leaves it alone.
      w.pageEndMark = nullptr;
    });
    return &w;
  }();
  return *windows;
}

}  // namespace

MessageWindow::MessageWindow() = default;
MessageWindow::~MessageWindow() = default;

MessageMetrics Metrics() {
  const ui::screen_metrics_t& screen = ui::ScreenMetrics();
  MessageMetrics m{};
  m.picture = screen.screen_rect;
  m.scale = screen.screen_scale;
  m.fontSize = screen.default_text_height;
  // The picture area is centred in the back buffer.
  m.screenWidth = m.picture.right + m.picture.left;
  m.screenHeight = m.picture.bottom + m.picture.top;
  m.lineH = static_cast<int>(m.fontSize * 1.1);
  m.pitch = static_cast<int>(m.lineH * 1.45);
  // With fontSize 30, lineH is 33 and pitch 47, so upperY lies 188 + 23 + 99 - 16 = 294 below the
  // picture's top; the halves are cut to whole pixels.
  m.upperY = m.picture.top + 4 * m.pitch + m.pitch / 2 + 3 * m.lineH - m.lineH / 2;
  return m;
}

int BaseY(int window) {
  const MessageMetrics m = Metrics();
  return window == 1 ? m.upperY : m.picture.bottom;
}

MessageWindow& GetMessageWindow(int index) { return TheWindows().windows[index == 1 ? 1 : 0]; }

int CurrentWindowIndex() { return GetScenarioState().currentWindow == 1 ? 1 : 0; }

MessageWindow& CurrentWindow() { return GetMessageWindow(CurrentWindowIndex()); }

std::array<MessageWindow, 2>& MessageWindows() { return TheWindows().windows; }

void HideWindowStates(bool immediate) {
  ScenarioState& s = GetScenarioState();
  auto& windows = TheWindows().windows;
  if (!s.twoWindowMode) {
    for (MessageWindow& w : windows) w.displayState = 0;
  } else if (CurrentWindow().displayState == 2) {
    // A window already waiting drops to 0 here: states 2 (current) and 1 become 1 and 0. In the
    // branch below it keeps its 1, so 1 (current) and 2 become 1 and 1.
    for (MessageWindow& w : windows) w.displayState = w.displayState == 2 ? 1 : 0;
  } else {
    for (MessageWindow& w : windows)
      if (w.displayState == 2) w.displayState = 1;
  }
  s.messageFade = !immediate && MessageValues().AdvEffectEnable != 0 ? kWindowFadeSeconds : 0.0f;
}

void ResetWindowRecords() {
  for (MessageWindow& w : TheWindows().windows) ResetWindow(w);
}

ISprite* PageEndMarkSprite() { return TheWindows().pageEndMark; }

void SetPageEndMarkSprite(ISprite* sprite) { TheWindows().pageEndMark = sprite; }

}  // namespace Script
