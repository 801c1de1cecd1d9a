// The backlog window: the recorded entries four at a time over a dimmed
// picture of the scene, one highlighted row, two arrow buttons and a scroll
// bar at the right edge, and a voice mark in front of each row whose voices
// can be replayed. One object at a time, owned by CBacklog; closing only
// hides it, and the draw destroys it once it has faded out.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/smart_ptr.h"
#include "host/base/win_types.h"
#include "scenario/backlog/Backlog.h"

class CMenu;
class D3DPlane;
class ISprite;

namespace Script {

class TextFont;

// One of the two arrow buttons: a quarter of the picture "frame4".
struct BacklogArrowButton {
  bool enabled = false;
  com_ptr<D3DPlane> plane;  // made the first time the button is enabled
  bool isUp = false;
  RECT rect{};  // on screen

  // Enabled, with a picture, and the point inside.
  bool Hit(int x, int y) const;
};

struct BacklogScrollBar {
  static constexpr std::int32_t kNoDrag = INT_MAX;

  bool shown = false;
  com_ptr<D3DPlane> topCap;
  com_ptr<D3DPlane> thumb;
  com_ptr<D3DPlane> bottomCap;
  RECT thumbRect{};
  RECT thumbRect0{};  // at position 0
  RECT trackRect{};
  std::int32_t position = -1;
  std::int32_t range = 0;
  std::int32_t trackTop = 0;
  std::int32_t trackLength = 0;
  std::int32_t dragStart = kNoDrag;
  std::int32_t dragAnchorY = 0;
  std::int32_t dragOffset = 0;
  // The caps stand above and below the thumb: their heights.
  std::int32_t capHeight = 0;
  std::int32_t thumbHeight = 0;

  // The position and range (range below 2 counts as 1); a new range
  // rebuilds the bar, a new position (or a drag) places the thumb.
  void Set(std::int32_t position, std::int32_t range);
  // Places the thumb at the position, or where the drag holds it.
  void PlaceThumb();
};

struct CBacklogWindow {
  CBacklogWindow();
  ~CBacklogWindow();
  CBacklogWindow(const CBacklogWindow&) = delete;
  CBacklogWindow& operator=(const CBacklogWindow&) = delete;

  std::int32_t top = 0;  // the entry in row slot 0, from the oldest
  std::array<std::int32_t, 4> rows{-1, -1, -1, -1};  // entry indices, -1 empty
  std::array<std::unique_ptr<ISprite>, 4> voiceMarks;
  BacklogArrowButton upButton;
  BacklogArrowButton downButton;
  BacklogScrollBar scrollBar;
  bool shown = true;
  std::int32_t cursor = -1;
  com_ptr<D3DPlane> dimPlane;  // "BACK MSG BACK"
  double dimAlpha;
  com_ptr<D3DPlane> highlightPlane;  // "BACK MSG HILIGHT"
  double highlightAlpha;
  bool highlightDirty = true;
  std::int32_t lastMouseX = INT_MAX;
  std::int32_t lastMouseY = INT_MAX;
  std::vector<CMenu*> hiddenMenus;
  double fadeTimer = 0;
  std::array<bool, 2> windowsHidden{};
  bool pageMarkShown = false;
  com_ptr<D3DPlane> pagePlane;  // "BACK MSG MESSAGE", null: rows drawn directly
  bool pageRendered = false;
};

// The columns of the backlog's rows.
inline constexpr std::int32_t kBacklogColumns = 28;
// The scroll controls' picture "frame4" of the picture folder.
inline constexpr const char* kBacklogControlsPicture = "frame4";
// The voice mark's sprite file of the sprite folder.
inline constexpr const char* kBacklogVoiceSprite = "voice";

// The line drawer of backlog text: a drop shadow, a dark outline, then the
// text in its colour, all at the backlog's text alpha.
void DrawShadowedText(int x, int y, TextFont* font, std::uint32_t colour, std::uint32_t* colourIO,
                      const std::string& text);
// The text alpha the backlog draws with (0 to 255).
int& BacklogTextAlpha();

// The render and sampler states the backlog's draw changes, saved on
// construction and put back on destruction.
class BacklogRenderStates {
 public:
  BacklogRenderStates();
  ~BacklogRenderStates();
  BacklogRenderStates(const BacklogRenderStates&) = delete;
  BacklogRenderStates& operator=(const BacklogRenderStates&) = delete;

 private:
  std::array<DWORD, 9> render_{};
  std::array<DWORD, 3> sampler_{};
  bool saved_ = false;
};

}  // namespace Script
