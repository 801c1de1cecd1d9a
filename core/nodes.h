// The four node kinds of a scene core and their priority-ordered containers.
#pragma once

#include <cstdint>
#include <memory>

#include "core/frame_input.h"
#include "core/noncopyable.h"
#include "core/ptr_container.h"
#include "host/gpu/d3d9_types.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::input_info {
class input_inf_t;
}

namespace ostrel::inputter {

class node_t;
class container_t;

// The step state a scene core builds once per update and hands to every input
// and advance node.
struct state_t {
  double dt = 0;
  double input_dt = 0;
  bool window_active = false;
  bool on_top = false;
  bool process_enabled = false;
  bool input_enabled = false;
  bool suspended = false;
  bool boosted = false;
  container_t* input_nodes = nullptr;
  input_info::input_inf_t* cursor = nullptr;
  // The frame's presses, holds and repeats (the program's record unless a
  // test hands its own).
  const input_info::frame_input_t* input = &input_info::frame_input();
  bool input_ready = false;
  std::weak_ptr<node_t> current_input;
};

class node_t : ostrel::noncopyable {
 public:
  explicit node_t(std::int32_t priority = 0) : priority(priority) {}
  virtual ~node_t() = default;
  virtual void input(state_t& state) = 0;

  std::int32_t priority;
};

class container_t : public ptr_container::container_t<node_t, container_t> {
 public:
  static std::uint32_t& insertion_counter();
  static bool less(const node_t& a, const node_t& b) { return a.priority < b.priority; }

  // Sorts when needed; calls the focus node first, then every other live node,
  // recording in the state which node is being called.
  void input_all(state_t& state);

  std::weak_ptr<node_t> focus;
};

}  // namespace ostrel::inputter

namespace ostrel::advancer {

class node_t : ostrel::noncopyable {
 public:
  explicit node_t(std::int32_t priority = 0) : priority(priority) {}
  virtual ~node_t() = default;
  virtual void advance(inputter::state_t& state) = 0;

  std::int32_t priority;
};

class container_t : public ptr_container::container_t<node_t, container_t> {
 public:
  static std::uint32_t& insertion_counter();
  static bool less(const node_t& a, const node_t& b) { return a.priority < b.priority; }

  void advance_all(inputter::state_t& state) {
    sort_if_needed();
    for_each([&state](node_t& node) { node.advance(state); });
  }
};

}  // namespace ostrel::advancer

namespace ostrel::draw {

// Row-vector 4x4 transform, as the device takes it.
using matrix_t = D3DMATRIX;

// What every draw node receives: the screen transform, shared (the shared
// identity matrix itself when nothing is scaled or moved, so a node can skip
// transforming by comparing the pointer); the sampling filter
// and blend preset in force (0 and -1 until a holder sets one) beside the
// ones the pass asks for (the 2D filter and blend preset 1), which the filter
// and blend holders make effective while a node draws; whether the requested
// filter samples points; and the opacity the node's parents multiply into.
struct state_t {
  std::shared_ptr<const D3DXMATRIX> transform;
  std::uint32_t filter = 0;
  std::uint32_t requested_filter = 0;
  std::int32_t blend = -1;
  std::int32_t requested_blend = 1;
  bool point_sampling = false;
  double opacity = 1.0;
};

// A draw order's key: larger keys draw later.
using priority_id = std::int32_t;

class node_t : ostrel::noncopyable {
 public:
  explicit node_t(priority_id priority = 0, float depth = 0.0f) : priority(priority), depth(depth) {}
  virtual ~node_t() = default;
  virtual void prepare(state_t& state) {}
  virtual void draw(state_t& state) = 0;

  // Stores a new draw order; a change makes every draw container sort again
  // before its next pass, an unchanged order costs nothing.
  void set_order(priority_id new_priority, float new_depth);

  priority_id priority;
  float depth;
};

namespace detail {
class container_t : public ptr_container::container_t<node_t, container_t> {
 public:
  static std::uint32_t& insertion_counter();
  static bool less(const node_t& a, const node_t& b) {
    return a.priority != b.priority ? a.priority < b.priority : a.depth > b.depth;
  }
};
}  // namespace detail

class container_t : public detail::container_t {
 public:
  void prepare_all(state_t& state) {
    for_each([&state](node_t& node) { node.prepare(state); });
  }
  void draw_all(state_t& state) {
    sort_if_needed();
    for_each([&state](node_t& node) { node.draw(state); });
  }
  // Draws the nodes whose priority lies in [low, high].
  void draw_range(state_t& state, std::int32_t low, std::int32_t high) {
    sort_if_needed();
    for_each([&](node_t& node) {
      if (node.priority >= low && node.priority <= high) node.draw(state);
    });
  }
};

}  // namespace ostrel::draw

namespace ostrel::render {

// What one render pass of the 3D holder hands its nodes.
struct pass_t {
  int pass = 0;
  std::uint32_t frame_serial = 0;
  bool fog_enabled = false;
  // A pass that draws the figures kept over the scene: an overlay
  // articulated part, which otherwise waits for pass 5, draws in pass 1.
  bool overlay = false;
};

class node_t : ostrel::noncopyable {
 public:
  explicit node_t(float key = 1.0f) : key(key) {}
  virtual ~node_t() = default;
  virtual void prepare() {}
  virtual void render() = 0;
  // One of the holder's numbered passes; a node draws in the passes it knows.
  virtual void render_pass(const pass_t& pass) {}

  float key;
};

class container_t : public ptr_container::container_t<node_t, container_t> {
 public:
  static std::uint32_t& insertion_counter();
  static bool less(const node_t& a, const node_t& b) { return a.key > b.key; }

  void prepare_all() {
    sort_if_needed();
    for_each([](node_t& node) { node.prepare(); });
  }
  void render_all(const pass_t& pass) {
    sort_if_needed();
    for_each([&pass](node_t& node) { node.render_pass(pass); });
  }
};

}  // namespace ostrel::render
