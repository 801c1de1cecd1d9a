// The camp's nodes: every menu of a camp scene is a node that belongs to the
// scene, knows the chain of nodes through which it was opened, and ends by
// removing itself. The scene lives while one of its nodes stands in its life
// list; when the last camp node is gone, input is held for a moment so the
// key that closed it does not act in the scene beneath.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/pre_shared.h"
#include "core/suicider.h"

namespace ostrel::core {
class core_t;
}

namespace ostrel::camp {

class facilitator_t;
class io_t;
class system_t;

namespace detail {

// Counts the camp nodes alive in the program.
class node_t {
 public:
  explicit node_t(system_t* system);
  node_t(const node_t&) = delete;
  node_t& operator=(const node_t&) = delete;
  // The last camp node to go holds the input (0.25 s while the window is
  // active) and uses up the input of the step being processed.
  virtual ~node_t();

  system_t* system;

 protected:
  // The scene core under `system`, for what a node still does while the
  // scene is being torn down.
  core::core_t* core_;
};

// The camp nodes alive now.
int live_node_count();

}  // namespace detail

// Told when the active player changes inside a dungeon.
class on_switch_player_t {
 public:
  virtual ~on_switch_player_t() = default;
  virtual void on_switch_player(std::int32_t player) = 0;
};

class node_t : public detail::node_t,
               public suicider::node_t,
               public pre_shared::enable_pre_shared_from_this<node_t> {
 public:
  using path_t = std::vector<std::weak_ptr<node_t>>;

  // `self` from the pre-shared construction; `opener` is the path of the
  // node that opens this one (empty for a place's first node). The path
  // keeps the opener's live entries and ends with this node.
  node_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& opener);
  ~node_t() override;

  // With keep_alive, while the node still lives: registered (strong) in the
  // scene's registry and (weak) in its life list, so the scene runs on.
  virtual void attach(bool keep_alive);
  // An overridable query with no caller among the camp menus: true here;
  // the trade, refine, build-up and youriki menus answer false.
  virtual bool node_flag() { return true; }
  virtual void rebuild() {}
  virtual void refresh() {}
  // True for the command menu, where results 4 and 5 stop closing.
  virtual bool is_command_menu() const { return false; }

  // This node and every node of its path close; a node met again while the
  // walk runs is passed over.
  void close_all();

  path_t path;
  bool attached = false;
  int closing = 0;
  io_t* io;
  facilitator_t* facilitator;
};

}  // namespace ostrel::camp
