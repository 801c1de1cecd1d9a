// A widget that writes what happens to it into a journal and can fill a
// rectangle, and a fixture that gives every test a fresh widget container.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/d3d/d3d_application.h"
#include "ui/menu2/widgets.h"

namespace widget_test {

struct TestWidget : menu2::CWidget {
  TestWidget(std::vector<std::string>* j, std::string n) : journal(j), name(std::move(n)) {}
  void Draw(bool mask) override {
    if (journal) journal->push_back(name + (mask ? ":mask" : ":draw"));
    if (on_draw) on_draw(mask);
    if (fill && (fill_mask || !mask) && g_D3DApplication) g_D3DApplication->ColorFillI(&box, colour);
  }
  std::uint32_t Input(const menu2::input_event_t& e, std::uint32_t result) override {
    if (journal) journal->push_back(name + ":in" + std::to_string(e.id) + "/" + std::to_string(e.flags >> 16));
    if (on_input) on_input();
    return result | answer;
  }
  bool MovePointer(bool, bool) override { return take_pointer; }
  bool DrawsMask() const override { return shape; }
  void OnShow(bool s) override {
    if (journal) journal->push_back(name + (s ? ":shown" : ":hidden"));
  }
  void SetFocus(bool f) override {
    if (journal) journal->push_back(name + (f ? ":focus" : ":blur"));
  }
  std::vector<std::string>* journal;
  std::string name;
  std::function<void(bool)> on_draw;
  std::function<void()> on_input;
  std::uint32_t answer = 0;
  bool take_pointer = false;
  bool fill = false;
  bool fill_mask = true;  // false: fills only in the colour pass
  bool shape = true;  // false: draws nothing in the mask pass
  RECT box{};
  D3DCOLOR colour = 0;
};

struct CursorWidget : TestWidget, menu2::CHasChangeMouseCursor {
  using TestWidget::TestWidget;
};

// Puts the container back to its first-use state.
inline void ResetWidgets() {
  menu2::CWidgets& w = menu2::CWidgets::GetInstance();
  w.ClearBalloon();
  w.ResetInput();
  w.top_order = 1;
  w.focused = nullptr;
  w.draw_threshold = 0;
  w.input_used = false;
  w.stencil_known = 0;
  w.stencil_max = 0;
  w.draw_serial = 2;
  w.last_draw_serial = 1;
  w.hold = w.settle_frames = 0;
  w.cursor_widget.reset();
  w.pointer_over = false;
}

}  // namespace widget_test
