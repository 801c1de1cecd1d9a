// The one program-wide container of the grid-menu toolkit's live widgets:
// groups and focus, the frame's logical input handed front to back, the
// cursor shape, the toolkit's tooltip balloon, and the frame's draw with the
// stencil hiding widgets of groups behind where nearer ones cover them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "ui/balloon.h"
#include "ui/menu2/grid_widget.h"

namespace menu2 {

// Makes the toolkit's balloon with a text at a point, when its delay is over.
struct balloon_factory_t {
  std::string text;
  std::unique_ptr<CBalloon, CBalloonDeleter> operator()(long px, long py) const;
};

class CWidgets : public CBaseContainer<CWidget*, group_sort_t> {
 public:
  static CWidgets& GetInstance();
  ~CWidgets() override;

  void Refresh() override;
  void Changed() override;

  // The widgets' membership, order and focus.
  void Insert(CWidget* w);
  void Remove(CWidget* w);
  CWidget* Front();
  void UpdateActive();
  void BringToFront(CWidget* w);
  void BringGroupToFront(CWidget* w);
  bool MoveToGroupHead(CWidget* w);
  void PromoteFirstEnabled();
  void JoinGroup(CWidget* w, const CWidget* other);
  CWidget* FocusNextMenu(CWidget* w);
  CWidget* FocusPreviousMenu(CWidget* w);

  // The passes.
  bool OfferInput(bool& input_open, bool& any_shown, std::uint32_t front_order, bool& front_ready);
  bool ClearInputStates(bool = false);
  bool DispatchInput(std::uint32_t front_order, std::uint32_t& result, const input_event_t& event,
                     std::shared_ptr<CHasChangeMouseCursor>& cursor_owner);
  bool CountDrawGroups(std::uint32_t& last_order, int& groups);
  // Whether a widget to be drawn this frame draws a shape in the mask pass.
  bool AnyMaskDrawn();
  bool DrawStencilPass(std::uint32_t& last_order, int& ref, int cap);
  bool DrawMaskedPass(std::uint32_t& last_order, int& ref, int cap);
  bool DrawPlainPass();

  // The frame's entries.
  void Update(double dt);
  void Frame();
  // After Frame: this frame becomes the last drawn one.
  void EndFrame();

  // Balloons: a key (0: none) for a text shown after the balloon delay.
  std::uint32_t ShowBalloon(const char* text, float ax, float ay);
  std::uint32_t RequestBalloon(const char* text, float ax, float ay) { return ShowBalloon(text, ax, ay); }
  void ClearBalloon();
  void ReleaseBalloon(std::uint32_t key);
  void ResetInput();

  // The input the frame queued (Update dispatches it).
  void Queue(const input_event_t& event) { events.push_back(event); }

  std::uint32_t top_order = 1;
  CWidget* focused = nullptr;
  std::uint32_t draw_threshold = 0;
  std::deque<input_event_t> events;
  bool input_used = false;
  int wheel = 0;
  int input_states[25] = {};
  double next_repeat[25] = {};
  int last_x = static_cast<int>(0x80000000u), last_y = static_cast<int>(0x80000000u);
  std::weak_ptr<CHasChangeMouseCursor> cursor_widget;
  bool pointer_over = false;
  bool resend_pointer = false;
  bool cursor_request = false;
  int auto_move_frames = 0;
  int settle_frames = 0;
  int stencil_known = 0;
  int stencil_max = 0;
  std::uint32_t draw_serial = 2;
  std::uint32_t last_draw_serial = 1;
  struct pending_balloon_t {
    std::uint32_t key;
    balloon_factory_t factory;
    float x, y;
    double delay;
  };
  std::unique_ptr<pending_balloon_t> pending;
  std::unique_ptr<CBalloon, CBalloonDeleter> shown;
  std::uint32_t shown_key = 0;
  std::uint32_t balloon_snapshot = 0;
  std::weak_ptr<void> capture;
  bool focus_pending = false;
  // The hold count of the frame's hit tests: while above 0 the frame offers
  // its input to the front widgets.
  int hold = 0;

 private:
  CWidgets() = default;
  void MoveToHead(CWidget* w);
  void DrawBalloon();
  void GatherInput(double dt);
  void Post(std::uint32_t id, std::uint32_t modifiers);
  bool StencilUsable();
};

// The depth-stencil format's largest stencil reference (0: no stencil).
int StencilMaxOf(unsigned format);

}  // namespace menu2
