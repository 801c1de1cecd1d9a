// The debug text panel of a scene core: lines from registered suppliers shown
// in green at the bottom left of the viewport over a translucent black box.
// It stays hidden until a developer types "debugdraw" while holding the
// keyboard's application key; "<key>visible" then toggles single parts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "core/noncopyable.h"
#include "core/nodes.h"
#include "platform/d3d/d3d_vertex.h"

struct D3DFont;

namespace ostrel::debugdraw {

// A part of the panel that can be switched on and off. It is shown exactly
// when the panel is enabled and the part is visible.
class node_t : ostrel::noncopyable {
 public:
  virtual ~node_t() = default;
  virtual void show() {}
  virtual void hide() {}

  bool shown = false;
  bool visible = true;
};

// Gives the panel its lines: line(0), line(1), ... until null.
class supplier_t : ostrel::noncopyable {
 public:
  virtual ~supplier_t() = default;
  virtual const std::string* line(int index) = 0;
};

// The panel itself: a draw node listed in the core's draw container while shown.
class text_draw_t : public node_t, public draw::node_t, public std::enable_shared_from_this<text_draw_t> {
 public:
  explicit text_draw_t(draw::container_t& draw_nodes);
  ~text_draw_t() override;

  void show() override;
  void hide() override;
  void draw(draw::state_t& state) override;
  // Drops expired suppliers, then adds this one (an empty pointer adds nothing).
  void add_supplier(const std::shared_ptr<supplier_t>& supplier);

  draw::container_t& draw_nodes;
  std::shared_ptr<text_draw_t> draw_handle;
  std::vector<std::weak_ptr<supplier_t>> suppliers;
  std::vector<const std::string*> lines;
  com_ptr<D3DFont> font;
  CVertex box[4] = {};
  std::int32_t height = 0;

 private:
  void release_font();
};

// What the panel asks of the window procedure above the core: the
// program-wide text of the last typed characters (null: none). The table
// starts with that neutral answer and goes back to it after every test.
struct panel_hooks_t {
  std::function<std::string*()> typed_text;
};
panel_hooks_t neutral_panel_hooks();
panel_hooks_t& panel_hooks();
// Logs one line per empty entry; answers how many were empty.
int report_empty(const panel_hooks_t& hooks);

class implement_t : public inputter::node_t {
 public:
  explicit implement_t(draw::container_t& draw_nodes);
  ~implement_t() override;

  void input(inputter::state_t& state) override;
  // The application key is held and the text panel is alive and shown.
  bool text_key_held();

  std::shared_ptr<text_draw_t> text;
  text_draw_t* text_raw = nullptr;
  std::map<char, std::weak_ptr<debugdraw::node_t>> nodes;
  bool enabled = false;

 private:
  void apply(debugdraw::node_t& node);
};

// The Apps key is held and some core's panel shows its text part: the debug
// modifier the input layer reports.
bool any_text_key_held();

// The handle every scene core carries.
class debug_t {
 public:
  explicit debug_t(draw::container_t& draw_nodes);

  // A one-line supplier filled by fill at every draw; the line stays while
  // the caller keeps the returned pointer.
  std::shared_ptr<supplier_t> raw_push(std::function<void(std::string&)> fill);

  std::shared_ptr<implement_t> impl;
  implement_t* raw = nullptr;
};

}  // namespace ostrel::debugdraw
