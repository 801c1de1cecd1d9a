#include "core/nodes.h"

namespace ostrel {

namespace {
// One counter per node kind, bumped by every push into any container of that
// kind; only equality with a container's stamp is ever tested.
std::uint32_t g_advancer_counter = 0;
std::uint32_t g_draw_counter = 0;
std::uint32_t g_render_counter = 0;
std::uint32_t g_inputter_counter = 0;
}  // namespace

std::uint32_t& advancer::container_t::insertion_counter() { return g_advancer_counter; }
std::uint32_t& draw::detail::container_t::insertion_counter() { return g_draw_counter; }
std::uint32_t& render::container_t::insertion_counter() { return g_render_counter; }
std::uint32_t& inputter::container_t::insertion_counter() { return g_inputter_counter; }

void draw::node_t::set_order(priority_id new_priority, float new_depth) {
  if (new_priority == priority && new_depth == depth) return;
  ++detail::container_t::insertion_counter();
  priority = new_priority;
  depth = new_depth;
}

void inputter::container_t::input_all(state_t& state) {
  sort_if_needed();
  std::shared_ptr<node_t> focused = focus.lock();
  if (focused) {
    state.current_input = focus;
    focused->input(state);
  }
  for_each_entry([&](node_t& node, const std::weak_ptr<node_t>& ref) {
    if (&node == focused.get()) return;
    state.current_input = ref;
    node.input(state);
  });
  state.current_input.reset();
}

}  // namespace ostrel
