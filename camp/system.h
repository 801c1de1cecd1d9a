// The camp scene: one scene core, run as the immediate process "Camp", that
// owns the place it was opened for, the game-state interface its menus work
// through and the place's viewers. It draws over the process beneath it
// (keeping the scenario or the battle running where the place asks for it)
// and ends when its last menu has closed; the place then reports its outcome.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/core.h"
#include "core/nodes.h"
#include "core/suicider.h"

class CProcess;

namespace ostrel::camp {

class balloon_viewer_t;
class base_viewer_t;
class facilitator_t;
class io_t;
class money_viewer_t;
class on_switch_player_t;
class status_viewer_t;
struct use_area_t;

class system_t : public core::core_t {
 public:
  system_t(const std::shared_ptr<core::core_t>& self, std::shared_ptr<facilitator_t> place, std::shared_ptr<io_t> io);
  ~system_t() override;

  // The camp never runs faster while the fast-forward input is held.
  double step_rate() override { return 1.0; }

  // Tells every live listener the new active player; expired ones go.
  void switch_player(std::int32_t player);
  // Keeps a row's area view while the keep list holds it: the view itself,
  // and a see-through balloon when the view asks for one.
  void keep_view(std::vector<std::shared_ptr<void>>& keep, const use_area_t& view);

  std::shared_ptr<io_t> io_holder;
  std::shared_ptr<facilitator_t> facilitator_holder;
  // Set when a valet menu started a visual effect: every effect goes with
  // the scene.
  bool effects_used = false;
  io_t* io;
  facilitator_t* facilitator;
  std::shared_ptr<status_viewer_t> status_viewer;
  std::shared_ptr<money_viewer_t> money_viewer;
  std::shared_ptr<balloon_viewer_t> balloon_viewer;
  std::vector<std::weak_ptr<on_switch_player_t>> switch_listeners;
};

// The scene for a place and an interface, made so that it can hand out
// references to itself while it is built.
std::shared_ptr<core::core_t> make_system(std::shared_ptr<facilitator_t> place, std::shared_ptr<io_t> io);

// Keeps another process stepping under the camp. The scenario ("Script",
// as_top) steps as the top process with the camp inactive meanwhile; the
// battle steps as it is. It leaves when its process has left the list.
class process_advancer_t : public suicider::node_t, public advancer::node_t {
 public:
  process_advancer_t(CProcess* process, bool as_top) : process(process), as_top(as_top) {}
  void advance(inputter::state_t& state) override;

  CProcess* process;
  bool as_top;
};

}  // namespace ostrel::camp
