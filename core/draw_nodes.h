// Draw nodes that carry a local transform, a filter request, a blend preset
// and an opacity, and that hand their children a state composed from their
// own and their parent's. Camp viewers use them as roots and the battle's
// heads-up drawers derive from them.
//
// The scene core's two draw passes map onto them as: prepare (the first
// pass) calls draw_content, draw (the second pass) applies the node's filter
// and blend to the device and calls render_content.
#pragma once

#include <cstdint>
#include <memory>

#include "core/noncopyable.h"
#include "core/nodes.h"
#include "host/gpu/x/d3dx_math.h"

namespace ostrel::draw {

// Whether a transform is the shared identity (an absent one counts as it).
bool is_shared_identity(const std::shared_ptr<const D3DXMATRIX>& transform);

// Node's transform times the parent's: whichever side is the shared identity
// hands the other pointer on unchanged. Two real transforms meeting are
// multiplied into `room`, made anew only while a state still holds it.
std::shared_ptr<const D3DXMATRIX> compose_transform(const std::shared_ptr<const D3DXMATRIX>& node,
                                                    const std::shared_ptr<const D3DXMATRIX>& parent,
                                                    std::shared_ptr<D3DXMATRIXA16>& room);

class has_bone_t : public node_t {
 public:
  explicit has_bone_t(std::int32_t priority = 0, float depth = 0.0f);

  void prepare(state_t& parent) override;
  void draw(state_t& parent) override;

  // The state a child of this node draws with under the parent state.
  // filter: the parent's filter when it has one; else this node's request
  // when above 1; else point (1) for a transform without scale or rotation
  // and linear (2) otherwise. blend: this node's unless -1, else the
  // parent's. Opacity multiplies.
  state_t child_state(const state_t& parent) const;

  // Local transform, composed with the parent's.
  std::shared_ptr<const D3DXMATRIX> transform;
  // Filter request; 0 lets the composed transform decide.
  std::int32_t filter = 0;
  // Blend preset of the subtree; -1 keeps the parent's.
  std::int32_t blend = -1;
  // Multiplied into the parent's opacity.
  double alpha = 1.0;

 protected:
  // The room of the composed transform, reused frame after frame: a tree is
  // drawn every frame, and a new matrix for each node each time was a heap
  // allocation each time.
  mutable std::shared_ptr<D3DXMATRIXA16> composed_;

  // First pass over the content; nothing by default.
  virtual void draw_content(state_t& child, const state_t& parent) {}
  // Second pass over the content, with the node's filter and blend in force.
  virtual void render_content(state_t& child, const state_t& parent) = 0;
};

// A bone whose content is its children in draw order, held weakly: a child
// leaves the screen when its last owner lets it go.
class has_children_t : public has_bone_t, public detail::container_t {
 public:
  explicit has_children_t(std::int32_t priority = 0, float depth = 0.0f) : has_bone_t(priority, depth) {}

  // Adds a child and hands it back for its owner to keep.
  template <class U>
  std::shared_ptr<U> add(const std::shared_ptr<U>& child) {
    return push(child);
  }

 protected:
  void draw_content(state_t& child, const state_t& parent) override;
  // Sorts again first when some node's draw order changed since the last sort.
  void render_content(state_t& child, const state_t& parent) override;
};

}  // namespace ostrel::draw
