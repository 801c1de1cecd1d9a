/*
 * Counts the live camp nodes, gives each one its path of openers and closes a whole path at once.
 * The node whose base destructor brings the count to zero holds the input.
 */
#include "camp/node.h"

#include "camp/system.h"

namespace ostrel::camp {

namespace detail {

namespace {
int g_live_camp_nodes = 0;
}  // namespace

node_t::node_t(system_t* system) : system(system), core_(system) { ++g_live_camp_nodes; }

node_t::~node_t() {
  if (--g_live_camp_nodes != 0) return;
  // Every scene core shares one step-state maker: holding it keeps the key
  // that closed the camp from the scene the camp uncovers.
  core::core_t::state_maker_t::shared()->hold_input();
}

int live_node_count() { return g_live_camp_nodes; }

}  // namespace detail

node_t::node_t(const std::shared_ptr<node_t>& self, system_t* system, const path_t& opener)
    : detail::node_t(system), io(system->io), facilitator(system->facilitator) {
  // Set first, so that weak_from_this() already works in the constructors of derived menus.
  this->weak_this_ = self;
  path.reserve(opener.size() + 1);
  for (const std::weak_ptr<node_t>& entry : opener)
    if (!entry.expired()) path.push_back(entry);
  path.push_back(self);
}

node_t::~node_t() = default;

void node_t::attach(bool keep_alive) {
  if (!keep_alive) return;
  std::shared_ptr<node_t> self = weak_from_this().lock();
  if (!self) return;
  suicider::node_t::attach(core_->registry(), self);
  core_->keep_alive().add(std::weak_ptr<node_t>(self));
}

void node_t::close_all() {
  if (closing != 0) return;
  // suicide() may drop the last other reference; this one keeps the node alive until the walk is
  // over.
  std::shared_ptr<node_t> keep = weak_from_this().lock();
  ++closing;
  suicide();
  // The path ends with this node, so the walk meets it first; closing is 1 by then and that nested
  // call returns at once.
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (std::shared_ptr<node_t> entry = it->lock()) entry->close_all();
  }
  --closing;
}

}  // namespace ostrel::camp
