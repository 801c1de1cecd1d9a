// The common base of the camp's viewers (the balloon, the status panel, the
// money and youkon panels): a root draw node with children, registered in
// the camp scene's draw container, under which the viewer builds its widgets.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/nodes.h"
#include "core/pre_shared.h"

namespace ostrel::draw {
class has_children_t;
}

namespace ostrel::camp {

class system_t;

class base_viewer_t : public pre_shared::enable_pre_shared_from_this<base_viewer_t> {
 public:
  // `self` from the pre-shared construction; the root is drawn with the
  // priority in the scene's draw container.
  base_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system, std::int32_t draw_priority);
  virtual ~base_viewer_t();
  base_viewer_t(const base_viewer_t&) = delete;
  base_viewer_t& operator=(const base_viewer_t&) = delete;

  std::shared_ptr<draw::has_children_t> root;
  // The draw nodes the viewer owns, the root first.
  std::vector<std::shared_ptr<draw::node_t>> nodes;
  system_t* system;
};

}  // namespace ostrel::camp
