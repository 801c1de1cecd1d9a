/*
 * Construction stores the weak self pointer, then puts one root node in both the viewer's own list
 * and the scene's draw container.
 */
#include "camp/viewers/base_viewer.h"

#include "camp/system.h"
#include "core/draw_nodes.h"

namespace ostrel::camp {

base_viewer_t::base_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system,
                             std::int32_t draw_priority)
    : root(std::make_shared<draw::has_children_t>(draw_priority, 0.0f)), system(system) {
  this->weak_this_ = self;
  nodes.push_back(root);
  system->draw_nodes().push(root);
}

base_viewer_t::~base_viewer_t() = default;

}  // namespace ostrel::camp
