// Keeps an object alive and advances it with its core until it reports that
// it is finished.
#pragma once

#include <memory>

#include "core/noncopyable.h"
#include "core/nodes.h"
#include "core/pre_shared.h"
#include "core/suicider.h"

namespace ostrel::core {

class core_t;

namespace TAKE_ALONG_HOLDER {

class holder_i {
 public:
  virtual ~holder_i() = default;
  virtual bool is_finished() = 0;
  virtual void advance(inputter::state_t& state) = 0;
};

class implement_i : ostrel::noncopyable {
 public:
  virtual ~implement_i() = default;
  virtual bool is_alive() = 0;
};

class implement_t : public implement_i,
                    public advancer::node_t,
                    public suicider::node_t,
                    public pre_shared::enable_pre_shared_from_this<implement_t> {
 public:
  implement_t(const std::shared_ptr<implement_t>& self, std::shared_ptr<holder_i> object);
  bool is_alive() override { return taken != nullptr; }
  void advance(inputter::state_t& state) override;

  std::shared_ptr<holder_i> taken;
  holder_i* raw = nullptr;
};

// Takes the object along in the core: advanced every step until finished.
std::shared_ptr<implement_t> take_along(core_t& core, std::shared_ptr<holder_i> object);

}  // namespace TAKE_ALONG_HOLDER
}  // namespace ostrel::core
