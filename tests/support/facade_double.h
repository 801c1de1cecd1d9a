// A recording battle screen for tests: every command appends one journal
// line `op(args)` when it runs, waits follow a simulated clock that advance()
// moves forward, and yes/no boxes take their answers from a queue the test
// fills (answered on the next advance).
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/nodes.h"
#include "interface/implement.h"

namespace ostrel::test {

// Kept in a base of its own so the advancers exist before the facade
// registers its containers with them.
struct facade_double_advancers_t {
  advancer::container_t advancers;
};

class facade_double_t : private facade_double_advancers_t, public Interface::implement_t {
 public:
  facade_double_t();
  ~facade_double_t() override;

  // One simulated frame of dt seconds: the clock moves, open boxes take
  // their answers, then both containers are driven.
  void advance(double dt);
  // Frames of dt until both containers are idle (at most max_frames).
  void run(double dt = 1.0 / 60.0, int max_frames = 100000);
  // The facade's actor motion of the same name stays reachable.
  using Interface::implement_t::run;
  bool idle() const;

  double now() const { return now_; }
  // A journalled wait that counts as pending for the unit, like the actor
  // operations' nodes.
  Interface::handle_t bound_wait(std::uint32_t unit, double seconds);
  std::vector<std::string> journal;
  std::deque<bool> answers;
  // What in_camera_view answers (journalled like the facade's own query).
  bool camera_view = false;
  bool in_camera_view(Interface::rect_t area) override {
    Interface::implement_t::in_camera_view(area);
    return camera_view;
  }

 protected:
  Interface::handle_t make_command(std::string line, function_t body, std::function<bool()> when,
                                   std::uint32_t unit) override;
  Interface::handle_t make_wait(std::string line, double seconds, std::uint32_t unit) override;
  Interface::handle_t make_watch(std::string line, std::function<bool()> done, watch_kind_t kind,
                                 std::uint32_t unit) override;
  std::shared_ptr<Interface::window_t> make_window(std::string line, std::function<void(bool)> answer) override;
  void note(const std::string& line) override;

 private:
  struct open_box_t {
    std::weak_ptr<Interface::window_t> window;
    std::function<void(bool)> answer;
  };
  double now_ = 0.0;
  std::vector<open_box_t> boxes_;
};

}  // namespace ostrel::test
