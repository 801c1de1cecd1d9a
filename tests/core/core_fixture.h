// Shared fixture of the scene-core tests: recording hooks, an empty process
// list and a fresh cursor-owner stack, all restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/process.h"
#include "core/core.h"
#include "core/core_hooks.h"
#include "core/cursor_owner.h"
#include "core/pre_shared.h"
#include "host/base/win_types.h"

namespace core_test {

struct recording_hooks : ostrel::core::core_hooks_t {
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

  bool main_window_active() override { return active; }
  void post_to_main_window(UINT m, WPARAM w, LPARAM) override {
    log.push_back("post " + std::to_string(m) + " " + std::to_string(w));
  }
  bool top_level_open() override { return top_level; }
  void add_top_level_listener(const void* key, std::function<void(bool)> f) override {
    listeners.emplace_back(key, std::move(f));
  }
  void remove_top_level_listener(const void* key) override {
    std::erase_if(listeners, [key](const auto& l) { return l.first == key; });
  }
  std::uint32_t poll_serial() override { return ++serial; }
  bool poll_input(int mode) override {
    log.push_back("poll " + std::to_string(mode));
    return false;
  }
  bool ctrl_or_pad_held() override { return ctrl; }
  void update_input_record(ostrel::input_info::input_inf_t&) override { log.push_back("input record"); }
  bool cursor_client_position(int& x, int& y) override {
    x = cursor_x;
    y = cursor_y;
    return true;
  }
  void set_cursor_mode(int mode) override { log.push_back("cursor " + std::to_string(mode)); }
  bool vsync_off() override { return !vsync; }
  void clear(std::uint32_t count, const ostrel::core::clear_rect_t*, std::uint32_t flags, std::uint32_t,
             float, std::uint32_t) override {
    log.push_back("clear " + std::to_string(count) + " " + std::to_string(flags));
  }
  void set_world_transform(const ostrel::draw::matrix_t&) override { log.push_back("world"); }
  void begin_2d_scope() override { log.push_back("begin 2d"); }
  void end_2d_scope() override { log.push_back("end 2d"); }
  void reset_sound_buffer_levels() override { log.push_back("sound levels"); }
  std::vector<std::string> script_stack() override { return stack; }
  std::string script_path(const std::string& name) override { return "script\\" + name; }
  int call_script(const std::string& path, const std::string& label) override {
    log.push_back("call " + path + " " + label);
    return script_call ? script_call(path, label) : 0;
  }
  void collect_script_garbage() override { log.push_back("gc"); }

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
    previous_hooks_ = ostrel::core::set_core_hooks(&hooks);
    ostrel::core::cursor_owner_stack().reset();
    ostrel::core::detail::reset_fine_step_minimum();
  }
  void TearDown() override {
    while (!ProcessVector.empty()) delete ProcessVector.back();
    saved_processes_.swap(ProcessVector);
    ostrel::core::cursor_owner_stack().reset();
    ostrel::core::detail::reset_fine_step_minimum();
    ostrel::core::set_core_hooks(previous_hooks_);
  }

  recording_hooks hooks;

 private:
  ProcessList saved_processes_;
  ostrel::core::core_hooks_t* previous_hooks_ = nullptr;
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
