#include "core/process_wrapper.h"

#include <vector>

#include "core/core.h"
#include "core/stepping_core.h"

namespace ostrel::process {

namespace common {

process_t::~process_t() { release_body(); }

process_t::body_t* process_t::make_body(std::shared_ptr<core::core_t> core) {
  body = new body_t(this, std::move(core));
  holds_reference_ = true;
  return body;
}

void process_t::release_body() {
  // The body may outlive this reference (another holder keeps it); dropping
  // the wrapper's reference a second time would free it under that holder.
  if (!body || !holds_reference_) return;
  holds_reference_ = false;
  ReleaseProcess(body);
}

process_t::body_t::body_t(process_t* wrapper, std::shared_ptr<core::core_t> core_in)
    : CProcess(wrapper->name), wrapper(wrapper), core(std::move(core_in)), core_raw(core.get()) {
  stepping_core = dynamic_cast<core::stepping::core_t*>(core_raw);
}

process_t::body_t::~body_t() {
  if (wrapper->body == this) wrapper->body = nullptr;
  if (core_raw) core_raw->forget_process(this);  // the core may outlive its body
  core.reset();
}

int process_t::body_t::Update(double dt) {
  // A step may drop the last other reference to this body (a camp that a
  // script under it replaces); the body then ends once the step is over.
  ++refcount;
  core_raw->update(this, suspended, dt);
  ReleaseProcess(this);
  return 1;
}

int process_t::body_t::Draw() {
  if (core_raw->draw(this)) return 1;
  return wrapper->stop() ? 1 : 0;  // stop may delete this body
}

int process_t::body_t::WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM) {
  return core_raw->on_message(hwnd, message, wparam, this) ? 1 : 0;
}

}  // namespace common

namespace immediate {

int process_t::launch(const factory_t& factory) {
  if (body) return -1;
  std::shared_ptr<core::core_t> core = factory();
  body_t* made = make_body(std::move(core));
  made->active = made->visible = true;
  made->run_mode = 1;
  made->suspended = false;
  if (made->core_raw) made->core_raw->start();
  return 1;
}

bool process_t::stop() {
  release_body();
  return false;
}

process_t& wrapper() {
  static process_t instance("Camp");
  return instance;
}

int launch(const factory_t& factory) { return wrapper().launch(factory); }

}  // namespace immediate

namespace stepping {

int process_t::launch(const factory_t& factory) {
  if (body) return -1;
  std::shared_ptr<core::core_t> core = factory();
  body_t* made = make_body(std::move(core));
  made->run_mode = 0;
  made->suspended = false;
  made->active = made->visible = false;
  if (made->core_raw) made->core_raw->start();
  sleep();
  return 1;
}

bool process_t::stop() {
  sleep();
  return true;
}

void process_t::sleep() {
  if (!body) return;
  if (GetTopProcess() == body && ProcessVector.size() >= 2) {
    // Everything opened above the "Script" process since the battle went on
    // top ends above the battle again, in the same order.
    std::vector<CProcess*> above_script;
    for (std::size_t i = ProcessVector.size() - 1; i-- > 0;) {
      if (ProcessVector[i]->is_named("Script")) break;
      above_script.push_back(ProcessVector[i]);
    }
    for (auto it = above_script.rbegin(); it != above_script.rend(); ++it) MoveProcessToTop(*it);
  }
  if (awake) {
    awake = false;
    body->run_mode = 0;
    body->suspended = false;
    body->active = false;
    if (body->stepping_core) body->stepping_core->on_sleep();
  }
}

bool process_t::wake() {
  if (!body) return false;
  if (GetTopProcess() != body) MoveProcessToTop(body);
  if (!awake) {
    awake = true;
    body->run_mode = 1;
    body->suspended = false;
    body->active = true;
    if (body->stepping_core) body->stepping_core->activate();
  }
  if (on_wake) on_wake();
  return true;
}

process_t& wrapper() {
  static process_t instance("Battle");
  return instance;
}

int launch(const factory_t& factory) { return wrapper().launch(factory); }

}  // namespace stepping

}  // namespace ostrel::process
