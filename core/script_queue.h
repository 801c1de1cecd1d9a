// Script calls that game code queues on a scene core; the core runs them one
// after the other whenever it is on top and may take input.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "core/nodes.h"

class CProcess;

namespace ostrel::core {

class core_t;
struct keep_alive_t;

class script_queue_t {
 public:
  struct request_t {
    std::shared_ptr<const std::string> script;  // null: the default script
    std::shared_ptr<const std::string> label;   // null: the empty label
    std::function<void()> before;
    std::function<void()> after;
  };

  // The default script is the innermost one on the scenario's stack that is
  // not a test script.
  script_queue_t();
  ~script_queue_t();
  script_queue_t(const script_queue_t&) = delete;
  script_queue_t& operator=(const script_queue_t&) = delete;

  void set_core(core_t* core) { core_ = core; }
  void push(request_t request) { pending_.push_back(std::move(request)); }

  // True when a request's script took over.
  bool pre_step(inputter::state_t& state, keep_alive_t& keep_alive);
  bool step_hook(CProcess* body, inputter::state_t& state, keep_alive_t& keep_alive);
  void draw_hook(CProcess* body, keep_alive_t& keep_alive);
  bool run();

  std::size_t pending() const { return pending_.size(); }
  bool has_token() const { return token_ != nullptr; }
  bool took_over() const { return took_over_; }
  const std::string& default_script() const { return default_script_; }

 private:
  void keep_core_alive(keep_alive_t& keep_alive);
  void call_after_last();

  std::string default_script_;
  std::deque<request_t> pending_;
  std::function<void()> after_last_;
  bool took_over_ = false;
  std::shared_ptr<int> token_;
  core_t* core_ = nullptr;
};

}  // namespace ostrel::core
