// A scene core becomes a scene of the frame loop through a process wrapper:
// the immediate flavour (the camp) runs until its core lets go; the stepping
// flavour (the battle) sleeps and wakes while it exists.
#pragma once

#include <functional>
#include <memory>

#include "core/noncopyable.h"
#include "core/process.h"
#include "host/base/win_types.h"

namespace ostrel::core {
class core_t;
namespace stepping {
class core_t;
}
}  // namespace ostrel::core

namespace ostrel::process {

using factory_t = std::function<std::shared_ptr<core::core_t>()>;

namespace common {

class process_t : ostrel::noncopyable {
 public:
  class body_t;

  explicit process_t(const char* name) : name(name) {}
  // Drops the wrapper's reference on its body.
  virtual ~process_t();
  // Called when the core's draw reports that nothing keeps it alive; the
  // result is the body's draw result.
  virtual bool stop() = 0;

  const char* name;
  body_t* body = nullptr;

 protected:
  body_t* make_body(std::shared_ptr<core::core_t> core);
  // Gives up the wrapper's own reference, once.
  void release_body();

 private:
  bool holds_reference_ = false;
};

class process_t::body_t : public CProcess {
 public:
  body_t(process_t* wrapper, std::shared_ptr<core::core_t> core);
  ~body_t() override;

  int Update(double dt) override;
  int Draw() override;
  int WindowMessage(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) override;

  process_t* wrapper;
  std::shared_ptr<core::core_t> core;
  int run_mode = 0;
  bool suspended = false;
  core::core_t* core_raw;
  core::stepping::core_t* stepping_core = nullptr;
};

}  // namespace common

namespace immediate {

class process_t : public common::process_t {
 public:
  using common::process_t::process_t;
  // 1 when a new body runs; -1 while a body still exists.
  int launch(const factory_t& factory);
  bool stop() override;
  // Drops the wrapper's reference on a finished body before a new launch.
  void release() { release_body(); }
};

// The camp's wrapper ("Camp").
process_t& wrapper();
int launch(const factory_t& factory);

}  // namespace immediate

namespace stepping {

class process_t : public common::process_t {
 public:
  using common::process_t::process_t;
  int launch(const factory_t& factory);
  bool stop() override;
  void sleep();
  // Moves the body to the top and switches it on; false without a body.
  bool wake();
  // Drops the wrapper's reference on its body (the body ends with its last
  // reference).
  void release() { release_body(); }

  bool awake = false;
  // The battle's own resume step, run after every wake.
  std::function<void()> on_wake;
};

// The battle's wrapper ("Battle").
process_t& wrapper();
int launch(const factory_t& factory);

}  // namespace stepping

}  // namespace ostrel::process
