// The grid-menu toolkit's widget bases: the root widget with its place in
// the widget container, the per-frame advancing mix-in with its global
// container, and the mouse-cursor mix-in.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/menu2/base_container.h"

namespace menu2 {

// Logical inputs the container makes of the keyboard, the mouse and the pad.
enum Input_ID : std::uint32_t {
  kInputUp = 1, kInputDown, kInputLeft, kInputRight,
  kInputScrollUp, kInputScrollDown, kInputScrollLeft, kInputScrollRight,
  kInputPageUp, kInputPageDown, kInputPageLeft, kInputPageRight,
  kInputTop, kInputBottom, kInputFirstColumn, kInputLastColumn,
  kInputPreviousMenu, kInputNextMenu, kInputDecide, kInputCancel,
  kInputLeftButton, kInputRightButton, kInputWheelUp, kInputWheelDown, kInputPointer,
};

// One queued input: bits 0-15 of flags the modifiers (1 Shift, 2 Ctrl, 4 Alt,
// 8 left, 0x10 right, 0x20 middle button), bits 16-17 the kind (0 release,
// 1 press, 3 repeat), 0x40000 a pointer position sent again unmoved.
struct input_event_t {
  std::uint32_t id;
  std::uint32_t flags;
  int x, y;
};
static_assert(sizeof(input_event_t) == 16);

// Results a widget's Input answers and the next widget receives.
constexpr std::uint32_t kInputConsumed = 0x1;
constexpr std::uint32_t kInputCovered = 0x2;
constexpr std::uint32_t kInputSeen = 0x4;
constexpr std::uint32_t kInputPointerOver = 0x8;

class CAdvancable {
 public:
  CAdvancable();
  CAdvancable(const CAdvancable&) = delete;
  CAdvancable& operator=(const CAdvancable&) = delete;
  virtual void Advance(double dt) = 0;
  virtual ~CAdvancable();
};

class CAdvancables : public CBaseContainer<CAdvancable*, no_operate_t> {
 public:
  static CAdvancables& GetInstance();
  // False for null or an element already registered.
  bool Add(CAdvancable* element);
  // Advances every element once; false.
  bool Advance(double dt);
  bool SortIfNeeded();
};

// Widgets that shape the mouse cursor: the hook is told whether the pointer
// is over the widget and answers whether it set the cursor itself.
class CHasChangeMouseCursor {
 public:
  virtual ~CHasChangeMouseCursor() = default;
  std::function<bool(bool over)> cursor;
  std::uint32_t CursorWord() const { return cursor ? 1u : 0u; }
};

class CBaseWidget {
 public:
  virtual ~CBaseWidget() = default;
};

class CWidget : public CBaseWidget, public std::enable_shared_from_this<CWidget> {
 public:
  explicit CWidget(float px = 0.0f, float py = 0.0f);
  ~CWidget() override;
  CWidget(const CWidget&) = delete;
  CWidget& operator=(const CWidget&) = delete;

  virtual bool IsVisible() const { return visible; }
  virtual bool IsEnabled() const { return enabled; }
  virtual bool IsActive() const;
  virtual bool IsGroupHead() const;
  virtual bool IsInFrontGroup() const { return front_group; }
  virtual std::uint32_t GetOrder() const { return order; }
  // Asked while the frame settles after widgets were made: move the mouse
  // pointer onto the widget's cursor (instant: at once, else when the
  // auto-move allows); true when the widget took the request.
  virtual bool MovePointer(bool instant, bool force);
  // maskPass: only the widget's shape, into the stencil.
  virtual void Draw(bool maskPass) = 0;
  // False when Draw(true) would put nothing on the target: such a widget
  // hides nothing behind it.
  virtual bool DrawsMask() const { return true; }
  virtual std::uint32_t Input(const input_event_t& event, std::uint32_t result) = 0;
  virtual void OnShow(bool shown);
  virtual void SetFocus(bool focused);

  void SetEnabled(bool on);
  bool MoveToGroupHead();

  static bool GroupSortFunc(const CWidget* a, const CWidget* b) { return a->order > b->order; }

  std::uint32_t id;
  std::uint32_t dirty = 0xFFFFFFFFu;
  bool visible = true;
  bool enabled = true;
  // The pointer-move request: 0 none, 1 when the auto-move allows, 2 at once.
  int input_state = 1;
  std::uint8_t hit_flags = 0;  // the force byte of the request
  float x, y;
  std::uint32_t order = 0;
  bool front_group = false;
  // Front-group widgets are drawn unmasked: they write and pass the stencil
  // at its largest reference.
  std::uint32_t drawn_serial = 0;
};

struct group_sort_t {
  bool operator()(const CWidget* a, const CWidget* b) const {
    return (a ? a->order : 0u) > (b ? b->order : 0u);
  }
};

// Live widgets and the id counter (it restarts when the last widget goes).
std::uint32_t LiveWidgetCount();

}  // namespace menu2
