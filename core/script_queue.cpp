/*
 * Runs queued script calls one at a time while input is enabled. Both step functions first finish
 * the previous request by calling its after callback, then let run start the next one. While
 * requests wait, a shared token handed to the keep-alive object marks the queue as busy. draw_hook
 * drops that token once the queue is empty and the body is the top process again.
 */
#include "core/script_queue.h"

#include <cctype>
#include <utility>

#include "core/core.h"
#include "core/process.h"
#include "core/surroundings_service.h"
#include "platform/files/data_path.h"

namespace ostrel::core {

namespace {

// Test scripts ("battle_test", "test", any extension, any case) never serve
// as the default script of a queued call.
// A script name through the path table's script entry.
std::string script_path(const std::string& name) { return DataPathA(g_PathTableA, 7, name.c_str()); }

// Compares only the part before the first dot, in lower case: "Battle_Test.abc" becomes
// "battle_test" and matches. A name without a dot is compared whole.
bool is_test_script(const std::string& name) {
  std::string stem = name.substr(0, name.find('.'));
  for (char& c : stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return stem == "battle_test" || stem == "test";
}

}  // namespace

script_queue_t::script_queue_t() {
  const std::vector<std::string> stack = surroundings_service().script_stack();
  if (stack.empty()) return;
  // The innermost script is the fallback, so a stack holding nothing but test scripts still gives
  // a default. An empty stack leaves the default path empty.
  const std::string* chosen = &stack.back();
  for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
    if (!is_test_script(*it)) {
      chosen = &*it;
      break;
    }
  }
  default_script_ = script_path(*chosen);
}

script_queue_t::~script_queue_t() {
  // The last request's after callback still runs when the queue is destroyed, ahead of the token's
  // release and the script garbage collection.
  call_after_last();
  token_.reset();
  surroundings_service().collect_script_garbage();
}

void script_queue_t::keep_core_alive(keep_alive_t& keep_alive) {
  // One token serves the whole busy period: it is made when requests are waiting and none exists
  // yet.
  if (pending_.empty() || token_) return;
  token_ = std::make_shared<int>(1);
  keep_alive.add(token_);
}

void script_queue_t::call_after_last() {
  if (!after_last_) return;
  // The member is emptied before the call, so a callback that leads back here cannot run a second
  // time.
  std::function<void()> call = std::move(after_last_);
  after_last_ = nullptr;
  call();
}

bool script_queue_t::pre_step(inputter::state_t& state, keep_alive_t& keep_alive) {
  if (!state.input_enabled) return false;
  keep_core_alive(keep_alive);
  call_after_last();
  return !pending_.empty() && run();
}

bool script_queue_t::step_hook(CProcess* body, inputter::state_t& state, keep_alive_t& keep_alive) {
  if (!state.input_enabled) return false;
  keep_core_alive(keep_alive);
  call_after_last();
  // Unlike pre_step, this starts a script only while the body is the top process, so nothing is
  // launched underneath another process.
  return !pending_.empty() && body && GetTopProcess() == body && run();
}

void script_queue_t::draw_hook(CProcess* body, keep_alive_t& keep_alive) {
  keep_core_alive(keep_alive);
  // An empty queue alone is not enough, because the last script may still be running above the
  // body. Input is suppressed once, as the token is gone on the next draw.
  if (pending_.empty() && token_ && body && GetTopProcess() == body) {
    token_.reset();
    if (core_) core_->suppress_input();
  }
}

bool script_queue_t::run() {
  surroundings_service_t& above = surroundings_service();
  while (!pending_.empty()) {
    // The request leaves the queue before any callback or script runs, so these may push new
    // requests without disturbing it.
    request_t request = std::move(pending_.front());
    pending_.pop_front();
    after_last_ = std::move(request.after);  // an uncalled earlier one is dropped
    if (request.before) request.before();
    if (above.skip_mode()) above.set_skip_mode(false);
    const std::string path = request.script ? script_path(*request.script) : default_script_;
    const std::string label = request.label ? *request.label : std::string();
    // A nonzero result ends the loop and leaves the remaining requests for a later step. On zero
    // the loop goes straight on to the next request.
    if (above.call_script(path, label) != 0) {
      took_over_ = true;
      return true;
    }
  }
  return false;
}

}  // namespace ostrel::core
