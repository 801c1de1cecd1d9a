// Shared fixture of the scene-core tests: recording core hooks, an empty
// process list and a fresh cursor-owner stack, all restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/core.h"
#include "core/core_hooks.h"
#include "core/cursor_owner.h"
#include "core/pre_shared.h"
#include "core/process.h"
#include "host/base/win_types.h"

namespace core_test {

struct recording_hooks {
  std::vector<std::string> log;
  bool ctrl = false;
  bool vsync = true;
  bool top_level = false;
  bool active = true;
  int cursor_x = 100;
  int cursor_y = 100;
  std::uint32_t serial = 0;
  std::vector<std::string> stack;
  std::function<int(const std::string&, const std::string&)> script_call;
  std::vector<std::pair<const void*, std::function<void(bool)>>> listeners;

  // The default table with every entry this double records or answers
  // replaced; the entries point at this object.
  ostrel::core::core_hooks_t table() {
    ostrel::core::core_hooks_t h = ostrel::core::default_core_hooks();
    h.main_window_active = [this] { return active; };
    h.post_to_main_window = [this](UINT m, WPARAM w, LPARAM) {
      log.push_back("post " + std::to_string(m) + " " + std::to_string(w));
    };
    h.top_level_open = [this] { return top_level; };
    h.add_top_level_listener = [this](const void* key, std::function<void(bool)> f) {
      listeners.emplace_back(key, std::move(f));
    };
    h.remove_top_level_listener = [this](const void* key) {
      std::erase_if(listeners, [key](const auto& l) { return l.first == key; });
    };
    h.poll_serial = [this] { return ++serial; };
    h.poll_input = [this](int mode) {
      log.push_back("poll " + std::to_string(mode));
      return false;
    };
    h.ctrl_or_pad_held = [this] { return ctrl; };
    h.update_input_record = [this](ostrel::input_info::input_inf_t&) { log.push_back("input record"); };
    h.cursor_client_position = [this](int& x, int& y) {
      x = cursor_x;
      y = cursor_y;
      return true;
    };
    h.set_cursor_mode = [this](int mode) { log.push_back("cursor " + std::to_string(mode)); };
    h.vsync_off = [this] { return !vsync; };
    h.clear = [this](std::uint32_t count, const ostrel::core::clear_rect_t*, std::uint32_t flags, std::uint32_t,
                     float, std::uint32_t) {
      log.push_back("clear " + std::to_string(count) + " " + std::to_string(flags));
    };
    h.set_world_transform = [this](const ostrel::draw::matrix_t&) { log.push_back("world"); };
    h.reset_sound_buffer_levels = [this] { log.push_back("sound levels"); };
    h.script_stack = [this] { return stack; };
    h.script_path = [](const std::string& name) { return "script\\" + name; };
    h.call_script = [this](const std::string& path, const std::string& label) {
      log.push_back("call " + path + " " + label);
      return script_call ? script_call(path, label) : 0;
    };
    h.collect_script_garbage = [this] { log.push_back("gc"); };
    return h;
  }

  // The entries of log that start with prefix, in order.
  std::vector<std::string> only(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const auto& e : log)
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    return out;
  }
};

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_processes_.swap(ProcessVector);
    saved_hooks_ = ostrel::core::core_hooks();
    ostrel::core::core_hooks() = hooks.table();
    ostrel::core::cursor_owner_stack().reset();
    ostrel::core::detail::reset_fine_step_minimum();
  }
  void TearDown() override {
    while (!ProcessVector.empty()) delete ProcessVector.back();
    saved_processes_.swap(ProcessVector);
    ostrel::core::cursor_owner_stack().reset();
    ostrel::core::detail::reset_fine_step_minimum();
    ostrel::core::core_hooks() = saved_hooks_;
  }

  recording_hooks hooks;

 private:
  ProcessList saved_processes_;
  ostrel::core::core_hooks_t saved_hooks_;
};

// An advancer that records what each step gave it.
struct probe_t : ostrel::advancer::node_t, ostrel::suicider::node_t {
  probe_t() : ostrel::advancer::node_t(0) {}
  void advance(ostrel::inputter::state_t& state) override {
    dts.push_back(state.dt);
    ready.push_back(state.input_ready);
    if (on_advance) on_advance(state);
  }
  std::vector<double> dts;
  std::vector<bool> ready;
  std::function<void(ostrel::inputter::state_t&)> on_advance;
};

inline std::shared_ptr<ostrel::core::core_t> make_core() {
  return ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(nullptr, nullptr);
}

}  // namespace core_test
