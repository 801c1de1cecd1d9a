/*
 * Tests how draw nodes derive the state they hand down and how a container runs its children.
 * child_state combines a parent's transform, opacity, filter and blend with the node's own, and
 * both passes, prepare and draw, deliver that result to the content or children. Probe nodes store
 * the states they receive and write their ids to a shared vector, so a test can compare the order
 * of visits. Matrix pointers are compared as well as values, because sharing and reuse of matrices
 * are part of what is checked.
 */
#include "core/draw_nodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/graphic.h"

namespace {

using ostrel::draw::has_bone_t;
using ostrel::draw::has_children_t;
using ostrel::draw::state_t;
using ostrel::graphic::identity_matrix;
using ostrel::graphic::make_translation;
using Matrix = std::shared_ptr<const D3DXMATRIX>;

// Records the state of each pass it receives.
struct probe_node : ostrel::draw::node_t {
  // The order vector is borrowed and must outlive the node; with null, only the states are
  // recorded.
  probe_node(std::vector<int>* order, int id, std::int32_t priority = 0)
      : ostrel::draw::node_t(priority), order(order), id(id) {}
  void prepare(state_t& state) override {
    prepared.push_back(state);
    // The negative id marks the first pass, so one vector can tell both passes apart.
    if (order) order->push_back(-id);
  }
  void draw(state_t& state) override {
    drawn.push_back(state);
    if (order) order->push_back(id);
  }
  std::vector<int>* order;
  int id;
  std::vector<state_t> prepared, drawn;
};

// A bone with one probe as its content, to see the state it builds.
struct bone_probe : has_bone_t {
  void draw_content(state_t& child, const state_t&) override { first.push_back(child); }
  void render_content(state_t& child, const state_t&) override { second.push_back(child); }
  std::vector<state_t> first, second;
};

Matrix scaling(float s) {
  auto m = std::make_shared<D3DXMATRIX>();
  // Z keeps a scale of 1, as these tests look only at x and y.
  D3DXMatrixScaling(m.get(), s, s, 1.0f);
  return m;
}

Matrix rotation(float angle) {
  auto m = std::make_shared<D3DXMATRIX>();
  D3DXMatrixRotationZ(m.get(), angle);
  return m;
}

// Maps a point as the renderer would, translation included, so tests can check where it lands
// instead of comparing matrix cells.
D3DXVECTOR2 through(const Matrix& m, float x, float y) {
  D3DXVECTOR3 in(x, y, 0), out;
  D3DXVec3TransformCoord(&out, &in, m.get());
  return D3DXVECTOR2(out.x, out.y);
}

TEST(DrawNodes, MakeTranslationOfZeroIsTheSharedIdentity) {
  // Sharing one identity object lets code recognise it by pointer, which the next test relies on.
  EXPECT_EQ(identity_matrix().get(), make_translation(0.0f, 0.0f).get());
  const Matrix moved = make_translation(3.0f, -4.0f);
  ASSERT_NE(identity_matrix().get(), moved.get());
  const D3DXVECTOR2 p = through(moved, 1.0f, 1.0f);
  EXPECT_FLOAT_EQ(4.0f, p.x);
  EXPECT_FLOAT_EQ(-3.0f, p.y);
}

TEST(DrawNodes, ChildStateComposesTransformAndOpacityKeepingSharedPointers) {
  const Matrix id = identity_matrix();
  const Matrix node_move = make_translation(10.0f, 0.0f);
  const Matrix parent_scale = scaling(2.0f);
  struct case_t {
    Matrix node, parent;
    double alpha, parent_opacity;
    const D3DXMATRIX* same_as;  // null: a new product
    D3DXVECTOR2 origin_lands;
    double opacity;
  } cases[] = {
      {id, id, 1.0, 1.0, id.get(), {0, 0}, 1.0},
      {id, nullptr, 0.5, 1.0, id.get(), {0, 0}, 0.5},
      {node_move, id, 1.0, 0.25, node_move.get(), {10, 0}, 0.25},
      {id, parent_scale, 0.5, 0.5, parent_scale.get(), {0, 0}, 0.25},
      // The node's transform applies first, then the parent's.
      {node_move, parent_scale, 0.0, 1.0, nullptr, {20, 0}, 0.0},
  };
  for (const auto& c : cases) {
    bone_probe bone;
    bone.transform = c.node;
    bone.alpha = c.alpha;
    state_t parent;
    parent.transform = c.parent;
    parent.opacity = c.parent_opacity;
    const state_t child = bone.child_state(parent);
    // When one side is the identity, or the parent has no matrix, the other side's pointer is
    // passed on and no product is made.
    if (c.same_as) {
      EXPECT_EQ(c.same_as, child.transform.get());
    } else {
      EXPECT_NE(c.node.get(), child.transform.get());
      EXPECT_NE(c.parent.get(), child.transform.get());
    }
    // In the last row the origin moves to 10 and is then doubled to 20; scaling first would have
    // left it at 10.
    const D3DXVECTOR2 p = through(child.transform, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(c.origin_lands.x, p.x);
    EXPECT_FLOAT_EQ(c.origin_lands.y, p.y);
    // Opacity is the node's alpha times the parent's opacity, so 0.5 and 0.5 give 0.25.
    EXPECT_DOUBLE_EQ(c.opacity, child.opacity);
  }
}

// A node keeps one composed matrix and rewrites it frame after frame, but
// never one a state still holds.
TEST(DrawNodes, AComposedTransformStillHeldIsNeverRewritten) {
  bone_probe bone;
  bone.transform = make_translation(10.0f, 0.0f);
  state_t parent;
  parent.transform = make_translation(0.0f, 5.0f);
  // This state stays alive to the end of the test, so its matrix must keep the 5 while the bone
  // composes others.
  const state_t kept = bone.child_state(parent);
  parent.transform = make_translation(0.0f, 7.0f);
  state_t next = bone.child_state(parent);
  EXPECT_NE(kept.transform.get(), next.transform.get());
  EXPECT_FLOAT_EQ(5.0f, through(kept.transform, 0.0f, 0.0f).y);
  EXPECT_FLOAT_EQ(7.0f, through(next.transform, 0.0f, 0.0f).y);
  // Once no state holds it, the next frame writes into the same matrix.
  const D3DXMATRIX* reused = next.transform.get();
  // The raw pointer above does not count as a holder, so after this reset no state refers to that
  // matrix.
  next.transform.reset();
  parent.transform = make_translation(0.0f, 9.0f);
  const state_t later = bone.child_state(parent);
  EXPECT_EQ(reused, later.transform.get());
  EXPECT_FLOAT_EQ(9.0f, through(later.transform, 0.0f, 0.0f).y);
  EXPECT_FLOAT_EQ(10.0f, through(later.transform, 0.0f, 0.0f).x);
}

// A nonzero parent filter wins, even over a request of 3. With a parent filter of 0, a request of
// 3 is taken; otherwise the identity and the whole-number move give 1, while the scaling and the
// rotation give 2. Point sampling is expected exactly where the filter comes out as 1.
TEST(DrawNodes, FilterIsInheritedOrDecidedFromTheComposedTransform) {
  struct case_t {
    std::uint32_t parent_filter;
    std::int32_t request;
    Matrix transform;
    std::uint32_t filter;
    bool point;
  } cases[] = {
      {0, 0, identity_matrix(), 1, true},
      {0, 0, make_translation(5.0f, 7.0f), 1, true},
      {0, 0, scaling(1.5f), 2, false},
      {0, 0, rotation(0.3f), 2, false},
      {0, 1, scaling(1.5f), 2, false},  // a request of 1 does not override the transform
      {0, 3, identity_matrix(), 3, false},
      {2, 0, identity_matrix(), 2, false},
      {1, 3, scaling(2.0f), 1, true},
  };
  for (const auto& c : cases) {
    bone_probe bone;
    bone.filter = c.request;
    bone.transform = c.transform;
    state_t parent;
    // With an identity parent the composed transform is the node's own, so the table's matrix
    // alone decides.
    parent.transform = identity_matrix();
    parent.filter = c.parent_filter;
    const state_t child = bone.child_state(parent);
    EXPECT_EQ(c.filter, child.filter) << "parent " << c.parent_filter << " request " << c.request;
    EXPECT_EQ(c.point, child.point_sampling);
  }
}

TEST(DrawNodes, BlendIsTheNodesUnlessItInherits) {
  bone_probe bone;
  state_t parent;
  // The untouched bone passes on the parent's 0; once it has a blend of its own, that replaces the
  // parent's.
  parent.blend = 0;
  EXPECT_EQ(0, bone.child_state(parent).blend);
  bone.blend = 1;
  EXPECT_EQ(1, bone.child_state(parent).blend);
}

TEST(DrawNodes, BothPassesHandTheChildStateToTheContent) {
  bone_probe bone;
  bone.alpha = 0.5;
  bone.transform = make_translation(1.0f, 2.0f);
  state_t parent;
  parent.transform = identity_matrix();
  bone.prepare(parent);
  bone.draw(parent);
  ASSERT_EQ(1u, bone.first.size());
  ASSERT_EQ(1u, bone.second.size());
  // The parent is the identity, so both passes receive the bone's own matrix by pointer, not an
  // equal copy.
  EXPECT_EQ(bone.transform.get(), bone.first[0].transform.get());
  EXPECT_EQ(bone.transform.get(), bone.second[0].transform.get());
  EXPECT_DOUBLE_EQ(0.5, bone.second[0].opacity);
}

struct children_node : has_children_t {
  using has_children_t::has_children_t;
};

TEST(DrawNodes, ChildrenDrawInOrderUnderTheComposedStateAndLeaveWhenReleased) {
  std::vector<int> order;
  children_node root;
  root.alpha = 0.5;
  // The priorities 5, 1 and 3 belong to ids 1, 2 and 3, so sorting upward gives 2, 3, 1, unlike
  // the order of adding.
  auto a = root.add(std::make_shared<probe_node>(&order, 1, 5));
  auto b = root.add(std::make_shared<probe_node>(&order, 2, 1));
  auto c = root.add(std::make_shared<probe_node>(&order, 3, 3));
  state_t parent;
  parent.transform = identity_matrix();
  parent.opacity = 0.5;
  root.prepare(parent);
  root.draw(parent);
  // The first pass keeps the list order; the second sorts.
  EXPECT_EQ((std::vector<int>{-1, -2, -3, 2, 3, 1}), order);
  ASSERT_EQ(1u, a->prepared.size());
  EXPECT_DOUBLE_EQ(0.25, a->prepared[0].opacity);
  EXPECT_DOUBLE_EQ(0.25, a->drawn[0].opacity);
  EXPECT_EQ(identity_matrix().get(), a->drawn[0].transform.get());

  // The returned handle is what keeps a child alive; the container holds no owning reference, so
  // letting go is enough to remove it.
  c.reset();
  order.clear();
  root.draw(parent);
  EXPECT_EQ((std::vector<int>{2, 1}), order);
  EXPECT_EQ(2u, root.size());
}

TEST(DrawNodes, ChangedOrderReSortsOnTheNextSecondPassOnly) {
  std::vector<int> order;
  children_node root;
  auto a = root.add(std::make_shared<probe_node>(&order, 1, 1));
  auto b = root.add(std::make_shared<probe_node>(&order, 2, 2));
  state_t parent;
  // Gets the first sort out of the way, so that later passes sort only on a reported change.
  root.draw(parent);
  // A priority written behind the counter's back is not seen: no sort runs
  // while nothing reported a change.
  b->priority = 0;
  order.clear();
  root.draw(parent);
  // A sort would have put id 2, now at priority 0, ahead of id 1, so the old order proves that
  // none ran.
  EXPECT_EQ((std::vector<int>{1, 2}), order);
  // Setting the same order reports nothing either.
  const std::uint32_t stamp = ostrel::draw::detail::container_t::insertion_counter();
  a->set_order(1, 0.0f);
  EXPECT_EQ(stamp, ostrel::draw::detail::container_t::insertion_counter());
  // A real change is seen by the second pass, not by the first.
  a->set_order(9, 0.0f);
  order.clear();
  root.prepare(parent);
  root.draw(parent);
  EXPECT_EQ((std::vector<int>{-1, -2, 2, 1}), order);
}

TEST(DrawNodes, ChildAddedDuringAPassIsDrawnInThatPass) {
  std::vector<int> order;
  children_node root;
  // Kept here by the test, since the container would not keep it alive after add returns.
  auto late = std::make_shared<probe_node>(&order, 2, 0);
  struct adder : probe_node {
    using probe_node::probe_node;
    void draw(state_t& s) override {
      probe_node::draw(s);
      // Adds only after recording its own draw, so the list grows while the container is still
      // walking it.
      if (add) add();
    }
    std::function<void()> add;
  };
  auto first = root.add(std::make_shared<adder>(&order, 1, 0));
  auto keep = root.add(std::make_shared<probe_node>(&order, 3, 0));
  first->add = [&] { root.add(late); };
  state_t parent;
  root.draw(parent);
  // The late child has the same priority as the others and joins at the end, so 2 follows 3 within
  // the same pass.
  EXPECT_EQ((std::vector<int>{1, 3, 2}), order);
}

}  // namespace
