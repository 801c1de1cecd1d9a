// The heads-up display's owner: the battle log and its history, the light
// that model figures draw under, and the companion panels a unit leaves
// when its actor goes. The displayed numbers follow their targets through
// follow_value_t. Its parts join the scene core it is attached to; before
// that (and on the facade double) lines only reach the history.
#pragma once

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace ostrel::core {
class core_t;
}

namespace ostrel::Interface {

// The light figures are drawn under: whether one is switched on, the
// device's light index and the ambient colour to use meanwhile.
struct light_query_t {
  bool active = false;
  std::int32_t light_index = -1;
  std::uint32_t ambient = 0;
};

class dynamic_log_t;
class stable_log_t;

class cockpit_t {
 public:
  struct log_entry_t {
    std::uint64_t key;
    const std::string* text;  // pooled, never empty
  };

  cockpit_t();
  virtual ~cockpit_t();
  cockpit_t(const cockpit_t&) = delete;
  cockpit_t& operator=(const cockpit_t&) = delete;

  // The scene core the display's parts join (the battle screen's).
  void attach(core::core_t* core) { core_ = core; }
  core::core_t* core() const { return core_; }

  // Writes one line: trimmed, kept in the history under the key unless
  // empty, and shown in the scrolling log. An empty line with a live hold
  // keeps an empty row until the hold ends; without one nothing happens.
  void log(std::uint64_t key, std::string_view text, std::weak_ptr<void> hold = {});
  // The history sorted stably by key (unsigned).
  const std::vector<log_entry_t>& sorted_log_history();
  // "<key as signed>: <text>\r\n" per entry, in sorted order.
  void write_log_history(std::ostream& out);
  // Opens the history window (direction above 0: at the first line, else at
  // the last); null when the history is empty or no core is attached.
  std::shared_ptr<stable_log_t> show_log_history(std::int32_t direction, std::function<void()> close);
  // The DP last asked for, which a DP display made later starts from.
  std::int32_t last_dp() const { return last_dp_; }
  void set_last_dp(std::int32_t dp) { last_dp_ = dp; }
  // The scrolling log now on screen (null when none).
  std::shared_ptr<dynamic_log_t> scrolling_log() const { return scrolling_log_.lock(); }

  // No light is switched on until the cockpit keeps one.
  virtual light_query_t light_query() const { return {}; }
  // The companion panel of the unit goes with its actor (there are no
  // panels yet, so nothing changes).
  virtual void remove_valet(std::uint32_t serial, bool immediate = false);

 private:
  core::core_t* core_ = nullptr;
  std::unordered_set<std::string> text_pool_;
  std::vector<log_entry_t> history_;
  bool history_unsorted_ = false;
  std::weak_ptr<dynamic_log_t> scrolling_log_;
  std::int32_t last_dp_ = 0;
};

// A displayed number that moves toward its target a little every step.
class follow_value_t {
 public:
  // Stores the target. A value never set jumps to it (true when the shown
  // integer changed); `immediate` makes the next step arrive (true);
  // otherwise the value starts moving (false).
  bool set(std::int32_t target, bool immediate);
  // Moves toward the target; true when the shown integer changed.
  bool step(double dt);

  std::int32_t target = static_cast<std::int32_t>(0x80000000u);
  double current = std::numeric_limits<double>::quiet_NaN();
  bool moving = false;
};

}  // namespace ostrel::Interface
