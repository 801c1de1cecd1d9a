#include "tests/support/facade_double.h"

namespace ostrel::test {

namespace {

class recorded_wait_t : public Interface::wait_t {
 public:
  recorded_wait_t(std::vector<std::string>& journal, std::string line, std::function<double()> clock, double seconds)
      : wait_t(std::move(clock), seconds), journal_(journal), line_(std::move(line)) {}
  void start() override {
    journal_.push_back(line_);
    wait_t::start();
  }

 private:
  std::vector<std::string>& journal_;
  std::string line_;
};

class recorded_watch_t : public Interface::watch_t {
 public:
  recorded_watch_t(std::vector<std::string>& journal, std::string line, std::function<bool()> done)
      : watch_t(std::move(done)), journal_(journal), line_(std::move(line)) {}
  void start() override {
    journal_.push_back(line_);
    watch_t::start();
  }

 private:
  std::vector<std::string>& journal_;
  std::string line_;
};

}  // namespace

facade_double_t::facade_double_t() : implement_t(advancers) {}

facade_double_t::~facade_double_t() = default;

void facade_double_t::advance(double dt) {
  now_ += dt;
  std::vector<open_box_t> boxes;
  boxes.swap(boxes_);
  for (open_box_t& box : boxes) {
    std::shared_ptr<Interface::window_t> window = box.window.lock();
    if (!window || !window->is_open()) continue;
    if (answers.empty()) {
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

Interface::handle_t facade_double_t::make_command(std::string line, function_t body, std::function<bool()> when) {
  return std::make_shared<Interface::callback_t>(
      [this, line = std::move(line), body = std::move(body), when = std::move(when)] {
        if (when && !when()) return;
        journal.push_back(line);
        if (body) body();
      });
}

Interface::handle_t facade_double_t::make_wait(std::string line, double seconds) {
  return std::make_shared<recorded_wait_t>(journal, std::move(line), [this] { return now_; }, seconds);
}

Interface::handle_t facade_double_t::make_watch(std::string line, std::function<bool()> done) {
  return std::make_shared<recorded_watch_t>(journal, std::move(line), std::move(done));
}

std::shared_ptr<Interface::window_t> facade_double_t::make_window(std::string line, std::function<void(bool)> answer) {
  journal.push_back(std::move(line));
  auto window = std::make_shared<Interface::window_t>();
  if (answer) boxes_.push_back(open_box_t{window, std::move(answer)});
  return window;
}

void facade_double_t::note(const std::string& line) { journal.push_back(line); }

}  // namespace ostrel::test
