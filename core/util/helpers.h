// Small program-wide helpers: locks, the angle wrap, the shared random float,
// the next float, bounded path formatting, the ring of kept texts handed to
// scripts, and holders that keep objects alive for a while.
#pragma once

#include <cstdarg>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/nodes.h"
#include "core/suicider.h"

// Recursive, like the Win32 critical sections these stand for.
using lock_section_t = std::recursive_mutex;

void EnterLock(lock_section_t* section);
void LeaveLock(lock_section_t* section);

// A scoped lock that remembers the section it entered.
struct lock_holder_t {
  lock_section_t* section;
};
void LeaveHeldLock(lock_holder_t* holder);

namespace ostrel {

// x wrapped into [0, period).
float wrap_float(float period, float x);
// a + (b - a) * u with u from the shared engine in [0, 1].
float random_real(float a, float b);
inline float random_real(const std::pair<float, float>& range) { return random_real(range.first, range.second); }
float next_float_up(float x);
// Bounded formatting into a 260-character path buffer; the characters written.
int format_path(char (&buffer)[260], const char* format, ...) __attribute__((format(printf, 2, 3)));
// A text that stays valid for the next 31 calls (any thread).
const char* keep_string(std::string text);

namespace general {
namespace detail {

class base_holder_t : public advancer::node_t, public suicider::node_t {
 public:
  base_holder_t() : advancer::node_t(0) {}
};

class holder_t : public base_holder_t {
 public:
  std::vector<std::shared_ptr<void>> held;

 protected:
  // Joins the core's advancers and its registry (called once the object exists).
  template <class T>
  static void join(core::core_t& core, const std::shared_ptr<T>& self) {
    core.add_advancer(self);
  }
  void release_and_leave();
};

}  // namespace detail

// Keeps its objects for at least the given time of enabled steps.
class unsell_t : public detail::holder_t {
 public:
  unsell_t(const std::shared_ptr<unsell_t>& self, core::core_t& core, double seconds);
  void advance(inputter::state_t& state) override;

  double seconds_left;
};

// Keeps its objects while the watched object lives.
class watcher_1_t : public detail::holder_t {
 public:
  watcher_1_t(const std::shared_ptr<watcher_1_t>& self, core::core_t& core, std::weak_ptr<void> watched);
  void advance(inputter::state_t& state) override;

  std::weak_ptr<void> watched;
};

}  // namespace general
}  // namespace ostrel
