/*
 * Derives the state a node's children draw with from the node's own settings and its parent's
 * state. Both passes begin with child_state; the first just visits the content, while the second
 * also holds the filter and blend on the device around it. The composed matrix is kept in the node
 * and reused between passes.
 */
#include "core/draw_nodes.h"

#include "core/graphic.h"

namespace ostrel::draw {

bool is_shared_identity(const std::shared_ptr<const D3DXMATRIX>& transform) {
  // Compares pointers, not values: a separate matrix that happens to be an identity is still
  // multiplied.
  return !transform || transform.get() == graphic::identity_matrix().get();
}

std::shared_ptr<const D3DXMATRIX> compose_transform(const std::shared_ptr<const D3DXMATRIX>& node,
                                                    const std::shared_ptr<const D3DXMATRIX>& parent,
                                                    std::shared_ptr<D3DXMATRIXA16>& room) {
  if (is_shared_identity(parent)) return is_shared_identity(node) ? graphic::identity_matrix() : node;
  if (is_shared_identity(node)) return parent;
  if (!room || room.use_count() > 1) room = std::make_shared<D3DXMATRIXA16>();
  // Direct3D multiplies row vectors from the left, so the node's transform applies first and the
  // parent's second.
  D3DXMatrixMultiply(room.get(), node.get(), parent.get());
  return room;
}

has_bone_t::has_bone_t(std::int32_t priority, float depth)
    : node_t(priority, depth), transform(graphic::identity_matrix()) {}

state_t has_bone_t::child_state(const state_t& parent) const {
  state_t child = parent;
  child.transform = compose_transform(transform, parent.transform, composed_);
  if (parent.filter != 0) {
    // A filter decided above holds for the whole subtree; this node's
    // request is only carried along.
    if (filter > 0) child.requested_filter = static_cast<std::uint32_t>(filter);
  } else if (filter > 1) {
    child.filter = child.requested_filter = static_cast<std::uint32_t>(filter);
  } else {
    child.filter = child.requested_filter = graphic::filter_for_transform(D3DTEXF_POINT, child.transform.get());
  }
  if (blend != -1) child.blend = child.requested_blend = blend;
  // An alpha of 0.5 under an opacity of 0.5 gives 0.25.
  child.opacity = alpha * parent.opacity;
  child.point_sampling = child.filter < D3DTEXF_LINEAR;
  return child;
}

void has_bone_t::prepare(state_t& parent) {
  state_t child = child_state(parent);
  draw_content(child, parent);
}

void has_bone_t::draw(state_t& parent) {
  state_t child = child_state(parent);
  graphic::filter_holder_t filter_guard(parent.filter, child.filter);
  graphic::blend_holder_t blend_guard(parent.blend, child.blend);
  render_content(child, parent);
}

void has_children_t::draw_content(state_t& child, const state_t&) {
  // Sorting waits for the second pass, so children may be prepared in an order other than the draw
  // order.
  for_each([&child](node_t& node) { node.prepare(child); });
}

void has_children_t::render_content(state_t& child, const state_t&) {
  sort_if_needed();
  for_each([&child](node_t& node) { node.draw(child); });
}

}  // namespace ostrel::draw
