/*
 * Runs the interface's nodes against a simulated clock and records what happens in one journal.
 * The make_ functions build the nodes: a command writes its line when it runs, a wait or watch
 * when it starts, and a window as soon as it is made. advance() first answers the open boxes and
 * then drives the containers, and run() repeats it until both are idle.
 */
#include "tests/support/facade_double.h"

#include "interface/describe.h"

namespace ostrel::test {

namespace {

// A wait or watch that writes its line when it starts.
template <class Base>
class recorded_t : public Base {
 public:
  template <class... A>
  recorded_t(std::vector<std::string>& journal, std::string line, A&&... args)
      : Base(std::forward<A>(args)...), journal_(journal), line_(std::move(line)) {}
  void start() override {
    journal_.push_back(line_);
    Base::start();
  }

 private:
  // The facade's own journal, held by reference, so a node must not start once the facade is gone.
  std::vector<std::string>& journal_;
  std::string line_;
};

template <class Node, class... A>
Interface::handle_t make_node(std::uint32_t unit, A&&... args) {
  // Unit 0 gives a plain node; any other unit wraps the node in bound_t.
  if (unit == 0) return std::make_shared<Node>(std::forward<A>(args)...);
  return std::make_shared<Interface::bound_t<Node>>(unit, std::forward<A>(args)...);
}

}  // namespace

facade_double_t::facade_double_t() : implement_t(advancers) {}

facade_double_t::~facade_double_t() = default;

void facade_double_t::advance(double dt) {
  now_ += dt;
  std::vector<open_box_t> boxes;
  // The list is emptied first, so a box opened by an answer's callback goes into the fresh boxes_
  // and waits for the next advance.
  boxes.swap(boxes_);
  for (open_box_t& box : boxes) {
    std::shared_ptr<Interface::window_t> window = box.window.lock();
    // A window that is gone or closed is dropped without using up an answer.
    if (!window || !window->is_open()) continue;
    if (answers.empty()) {
      // With the queue empty the box stays for a later frame.
      boxes_.push_back(std::move(box));
      continue;
    }
    const bool yes = answers.front();
    answers.pop_front();
    journal.push_back(yes ? "answer(yes)" : "answer(no)");
    window->close();
    if (box.answer) box.answer(yes);
  }
  inputter::state_t state;
  state.dt = state.input_dt = dt;
  state.window_active = state.on_top = state.process_enabled = state.input_enabled = true;
  advancers.advance_all(state);
}

void facade_double_t::run(double dt, int max_frames) {
  for (int frame = 0; frame < max_frames && !idle(); ++frame) advance(dt);
}

bool facade_double_t::idle() const { return actor_container()->is_idle() && container()->is_idle(); }

Interface::handle_t facade_double_t::make_command(std::string line, function_t body, std::function<bool()> when,
                                                  std::uint32_t unit) {
  // The condition is asked when the command runs, not when it is made; false skips both line and
  // body.
  function_t run = [this, line = std::move(line), body = std::move(body), when = std::move(when)] {
    if (when && !when()) return;
    journal.push_back(line);
    if (body) body();
  };
  return make_node<Interface::callback_t>(unit, std::move(run), this);
}

Interface::handle_t facade_double_t::make_wait(std::string line, double seconds, std::uint32_t unit) {
  return make_node<recorded_t<Interface::wait_time_t>>(unit, journal, std::move(line), this, seconds);
}

Interface::handle_t facade_double_t::make_watch(std::string line, std::function<bool()> done, watch_kind_t kind,
                                                std::uint32_t unit) {
  if (kind == watch_kind_t::odd)
    return make_node<recorded_t<Interface::odd_t>>(unit, journal, std::move(line), this, std::move(done));
  return make_node<recorded_t<Interface::wait_watch_t>>(unit, journal, std::move(line), this, std::move(done));
}

Interface::handle_t facade_double_t::bound_wait(std::uint32_t unit, double seconds) {
  return make_wait(Interface::describe("wait", seconds), seconds, unit);
}

std::shared_ptr<Interface::window_t> facade_double_t::make_window(std::string line, std::function<void(bool)> answer) {
  journal.push_back(std::move(line));
  auto window = std::make_shared<Interface::window_t>();
  // A window without a callback is not kept, so it takes no answer from the queue.
  if (answer) boxes_.push_back(open_box_t{window, std::move(answer)});
  return window;
}

void facade_double_t::note(const std::string& line) { journal.push_back(line); }

}  // namespace ostrel::test
