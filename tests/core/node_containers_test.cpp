/*
 * Checks in which order node containers call their nodes and what happens when nodes are added,
 * dropped or removed around a pass. The containers do not own their nodes: push() returns the
 * pointer it was given, and a test must keep it or the node dies at once. Test nodes append their
 * ids to a log, and some run a hook that changes the list from inside a call. Later tests cover
 * self-removing nodes, which their registry does own, objects that receive their own pointer while
 * being constructed, and input focus.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/nodes.h"
#include "core/pre_shared.h"
#include "core/ptr_container.h"
#include "core/suicider.h"

namespace {

using input_state_t = ostrel::inputter::state_t;

struct recorder_t {
  std::vector<int> calls;
};

// Logs its id before running the hook, so whatever the hook causes shows up after it in the log.
struct step_node : ostrel::advancer::node_t {
  step_node(recorder_t& rec, int id, int priority) : ostrel::advancer::node_t(priority), rec(rec), id(id) {}
  void advance(input_state_t&) override {
    rec.calls.push_back(id);
    if (on_advance) on_advance();
  }
  recorder_t& rec;
  int id;
  std::function<void()> on_advance;
};

struct paint_node : ostrel::draw::node_t {
  paint_node(recorder_t& rec, int id, int priority, float depth)
      : ostrel::draw::node_t(priority, depth), rec(rec), id(id) {}
  void draw(ostrel::draw::state_t&) override { rec.calls.push_back(id); }
  recorder_t& rec;
  int id;
};

TEST(NodeContainer, AdvancesByPriorityKeepingPushOrderForTies) {
  recorder_t rec;
  ostrel::advancer::container_t list;
  std::vector<std::shared_ptr<step_node>> keep;
  // Lower values run first. Ids 1 and 3 have priorities 1 and 3, then ids 0 and 2 share 5 and keep
  // their push order.
  const int priorities[] = {5, 1, 5, 3};
  for (int i = 0; i < 4; ++i) keep.push_back(list.push(std::make_shared<step_node>(rec, i, priorities[i])));
  input_state_t state;
  list.advance_all(state);
  EXPECT_EQ(rec.calls, (std::vector<int>{1, 3, 0, 2}));
  // Pushed after a pass has sorted the list: each goes after the earlier
  // pushes of its priority, and a node that died meanwhile is skipped.
  const int later[] = {3, 0, 5};
  // Ids 4, 5 and 6 get priorities 3, 0 and 5. Id 5 now leads, 4 goes behind 3, 6 goes behind 0 and
  // 2, and id 1 has lost its only owner.
  for (int i = 0; i < 3; ++i) keep.push_back(list.push(std::make_shared<step_node>(rec, 4 + i, later[i])));
  keep[1].reset();
  rec.calls.clear();
  list.advance_all(state);
  EXPECT_EQ(rec.calls, (std::vector<int>{5, 3, 4, 0, 2, 6}));
}

TEST(NodeContainer, DrawTiesBreakByLargerDepthAndRangeIsInclusive) {
  recorder_t rec;
  ostrel::draw::container_t list;
  auto a = list.push(std::make_shared<paint_node>(rec, 1, 0, 0.5f));
  auto b = list.push(std::make_shared<paint_node>(rec, 2, 0, 2.0f));
  auto c = list.push(std::make_shared<paint_node>(rec, 3, -1, 0.0f));
  ostrel::draw::state_t ds;
  list.draw_all(ds);
  EXPECT_EQ(rec.calls, (std::vector<int>{3, 2, 1}));
  rec.calls.clear();
  // Both bounds belong to the range: the two nodes at exactly 0 are drawn, the one at -1 is not.
  list.draw_range(ds, 0, 2147483647);
  EXPECT_EQ(rec.calls, (std::vector<int>{2, 1}));
}

TEST(NodeContainer, NodeDroppedDuringPassIsSkippedAndFreedAfterIt) {
  recorder_t rec;
  ostrel::advancer::container_t list;
  auto first = list.push(std::make_shared<step_node>(rec, 1, 0));
  auto second = list.push(std::make_shared<step_node>(rec, 2, 1));
  auto third = list.push(std::make_shared<step_node>(rec, 3, 2));
  // Drops the only owner of a node the pass has yet to reach. Its entry is still in the list at
  // that moment, so the pass has to notice that it expired.
  first->on_advance = [&] { second.reset(); };
  input_state_t state;
  list.advance_all(state);
  EXPECT_EQ(rec.calls, (std::vector<int>{1, 3}));
  EXPECT_EQ(list.size(), 2u);
}

TEST(NodeContainer, PushDuringPassRunsInSamePassUnlessCallerIsLast) {
  recorder_t rec;
  ostrel::advancer::container_t list;
  std::vector<std::shared_ptr<step_node>> keep;
  auto a = list.push(std::make_shared<step_node>(rec, 1, 0));
  auto b = list.push(std::make_shared<step_node>(rec, 2, 0));
  bool once = true;
  // The flag limits this to the first pass; without it each later pass would push another node and
  // spoil the expected logs.
  a->on_advance = [&] {
    if (once) keep.push_back(list.push(std::make_shared<step_node>(rec, 10, 0)));
    once = false;
  };
  input_state_t state;
  list.advance_all(state);
  // Node 2 was still ahead when 10 was added behind it, so the pass walks on into the new entry.
  EXPECT_EQ(rec.calls, (std::vector<int>{1, 2, 10}));

  // The last entry's successor (the end) was noted before the call.
  rec.calls.clear();
  bool last_once = true;
  // Node 10 is now the last entry. What it pushes has to wait for the next pass, which is why 11
  // is missing from the first log below and present in the second.
  keep.back()->on_advance = [&] {
    if (last_once) keep.push_back(list.push(std::make_shared<step_node>(rec, 11, 0)));
    last_once = false;
  };
  list.for_each([&](ostrel::advancer::node_t& n) { n.advance(state); });
  EXPECT_EQ(rec.calls, (std::vector<int>{1, 2, 10}));
  rec.calls.clear();
  list.for_each([&](ostrel::advancer::node_t& n) { n.advance(state); });
  EXPECT_EQ(rec.calls, (std::vector<int>{1, 2, 10, 11}));
}

TEST(NodeContainer, NestedPassCallsLiveNodesAndRemovesNothing) {
  recorder_t rec;
  ostrel::advancer::container_t list;
  auto a = list.push(std::make_shared<step_node>(rec, 1, 0));
  auto dead = list.push(std::make_shared<step_node>(rec, 2, 0));
  auto c = list.push(std::make_shared<step_node>(rec, 3, 0));
  dead.reset();
  std::size_t size_inside = 0;
  bool once = true;
  a->on_advance = [&] {
    if (!once) return;
    once = false;
    // Adding 100 tells the inner calls from the outer ones. The cast holds because only step_node
    // objects were pushed.
    list.for_each([&](ostrel::advancer::node_t& n) { rec.calls.push_back(100 + static_cast<step_node&>(n).id); });
    size_inside = list.size();
  };
  input_state_t state;
  list.for_each([&](ostrel::advancer::node_t& n) { n.advance(state); });
  EXPECT_EQ(rec.calls, (std::vector<int>{1, 101, 103, 3}));
  // The inner pass skips the dead entry but leaves it in place, since the outer pass is still
  // standing in the list; the outer one removes it, which brings the size to 2.
  EXPECT_EQ(size_inside, 3u);
  EXPECT_EQ(list.size(), 2u);
}

TEST(NodeContainer, PushPrunesOnlyTheEnds) {
  recorder_t rec;
  ostrel::advancer::container_t list;
  auto front = list.push(std::make_shared<step_node>(rec, 1, 0));
  auto live = list.push(std::make_shared<step_node>(rec, 2, 0));
  auto middle = list.push(std::make_shared<step_node>(rec, 3, 0));
  auto live2 = list.push(std::make_shared<step_node>(rec, 4, 0));
  auto back = list.push(std::make_shared<step_node>(rec, 5, 0));
  front.reset();
  middle.reset();
  back.reset();
  // An empty pointer adds no entry but still prunes. The dead entries at both ends go, while the
  // dead one in the middle is shielded by live neighbours: 5 - 2 = 3.
  list.push(std::shared_ptr<step_node>());
  EXPECT_EQ(list.size(), 3u);

  list.remove(live.get());  // emptied in place, freed at the next pruning
  EXPECT_EQ(list.size(), 3u);
  list.push(std::shared_ptr<step_node>());
  EXPECT_EQ(list.size(), 1u);  // the emptied entry, then the expired one behind it
}

// Removal by push key while the outermost pass closes up the list around
// dead entries: the entry behind the one being called has moved, the one
// ahead has not, and a pass that threw leaves the list out of order.
TEST(NodeContainer, RemoveByKeyFindsTheEntryWhereverThePassLeftIt) {
  struct item_t {
    int id;
  };
  for (const bool throw_at_caller : {false, true}) {
    SCOPED_TRACE(throw_at_caller ? "pass that threw" : "during a pass");
    ostrel::ptr_container::container_t<item_t, ostrel::none_key> list;
    std::vector<std::shared_ptr<item_t>> items;
    std::vector<std::uint64_t> keys;
    for (int i = 0; i < 8; ++i) {
      items.push_back(list.push(std::make_shared<item_t>(item_t{i})));
      // last_key() speaks of the latest push, so it has to be read before the next one.
      keys.push_back(list.last_key());
    }
    // Two dead entries in front of id 4 make the pass close gaps, so by the time 4 is called, id 1
    // no longer sits where it was pushed.
    items[0].reset();
    items[2].reset();
    std::vector<int> seen;
    const auto pass = [&] {
      list.for_each([&](item_t& item) {
        seen.push_back(item.id);
        if (item.id != 4) return;
        list.remove(items[1].get(), keys[1]);  // passed and moved
        list.remove(items[6].get(), keys[6]);  // ahead, not moved yet
        if (throw_at_caller) throw std::runtime_error("stop");
      });
    };
    if (!throw_at_caller) {
      pass();
      // Id 6 was removed before the pass got to it, whereas id 1 had already been called.
      EXPECT_EQ(seen, (std::vector<int>{1, 3, 4, 5, 7}));
    } else {
      EXPECT_THROW(pass(), std::runtime_error);
      list.remove(items[5].get(), keys[5]);  // the list is out of order here
      list.remove(items[5].get(), keys[5]);  // twice is harmless
      // Pushing it again puts it behind 7, so the last check expects 3, 4, 7, 5 instead of 3, 4,
      // 5, 7.
      list.push(items[5]);
    }
    seen.clear();
    // `items` still owns ids 1 and 6, so their absence here proves the removal and cannot come
    // from expiry.
    list.for_each([&](item_t& item) { seen.push_back(item.id); });
    EXPECT_EQ(seen, throw_at_caller ? (std::vector<int>{3, 4, 7, 5}) : (std::vector<int>{3, 4, 5, 7}));
  }
}

TEST(NodeContainer, RenderNodesOrderByLargerKey) {
  std::vector<float> seen;
  struct model : ostrel::render::node_t {
    model(std::vector<float>& seen, float key) : ostrel::render::node_t(key), seen(seen) {}
    void render() override { seen.push_back(key); }
    std::vector<float>& seen;
  };
  ostrel::render::container_t list;
  auto a = list.push(std::make_shared<model>(seen, 1.0f));
  auto b = list.push(std::make_shared<model>(seen, 3.0f));
  auto c = list.push(std::make_shared<model>(seen, 2.0f));
  // Render keys sort downwards, unlike the priorities above: pushed as 1, 3, 2, they come out as
  // 3, 2, 1.
  list.sort_if_needed();
  list.for_each([](ostrel::render::node_t& n) { n.render(); });
  EXPECT_EQ(seen, (std::vector<float>{3.0f, 2.0f, 1.0f}));
}

// ---- self-removing nodes -------------------------------------------------------

struct told_node : ostrel::suicider::node_t, ostrel::suicider::has_on_suicide {
  told_node(std::vector<std::pair<int, bool>>& log, int id) : log(log), id(id) {}
  void on_suicide(bool by_owner) override { log.emplace_back(id, by_owner); }
  std::vector<std::pair<int, bool>>& log;
  int id;
};

TEST(SelfRemoval, SuicideTellsNodeAndClearTellsNewestFirst) {
  std::vector<std::pair<int, bool>> log;
  ostrel::suicider::registry_t registry;
  std::weak_ptr<told_node> weak_b;
  {
    for (int id = 1; id <= 3; ++id) {
      auto n = std::make_shared<told_node>(log, id);
      // attach() also takes the node's shared pointer, because the registry becomes its owner; `n`
      // goes away at the end of each round and the node lives on.
      n->attach(registry, n);
      if (id == 2) weak_b = n;
    }
  }
  // The temporary from lock() keeps the node alive until the call has returned. It dies with the
  // statement, so the weak pointer is expired on the next line.
  EXPECT_TRUE(weak_b.lock()->suicide());
  EXPECT_TRUE(weak_b.expired());
  EXPECT_EQ(registry.size(), 2u);
  registry.clear();
  // Id 2 went first by its own call; clear() then works back from the newest, 3 before 1.
  EXPECT_EQ(log, (std::vector<std::pair<int, bool>>{{2, false}, {3, true}, {1, true}}));
}

TEST(SelfRemoval, SecondSuicideFailsAndHeldNodeSurvivesToMove) {
  struct plain : ostrel::suicider::node_t {};
  ostrel::suicider::registry_t first;
  ostrel::suicider::registry_t second;
  auto n = std::make_shared<plain>();
  n->attach(first, n);
  EXPECT_TRUE(n->suicide());
  // The first call detached the node, so there is no registry left to leave. `n` still owns the
  // node, which lets it be attached again below.
  EXPECT_FALSE(n->suicide());
  n->attach(first, n);
  n->attach(second, n);  // moves
  EXPECT_TRUE(first.empty());
  EXPECT_EQ(n->owner(), &second);
  // One reference is `n`, the other belongs to the second registry; the first has given up its
  // own.
  EXPECT_EQ(n.use_count(), 2);
}

TEST(PreShared, OwnPointerExistsDuringConstructionAndThrowingFreesWithoutDestructor) {
  // Static because a member function of a local class cannot use the automatic variables around
  // it.
  static int destroyed = 0;
  struct made : ostrel::pre_shared::enable_pre_shared_from_this<made> {
    // The maker supplies `self` ahead of the caller's arguments. At this point it is the only
    // owner, hence a count of 1.
    made(const std::shared_ptr<made>& self, bool fail) {
      seen_during_construction = self.get() == this && self.use_count() == 1;
      if (fail) throw std::runtime_error("no");
    }
    ~made() override { ++destroyed; }
    bool seen_during_construction = false;
  };
  auto ok = ostrel::pre_shared::make_pre_shared<made>(false);
  EXPECT_TRUE(ok->seen_during_construction);
  EXPECT_EQ(ok->shared_from_this(), ok);
  EXPECT_THROW(ostrel::pre_shared::make_pre_shared<made>(true), std::runtime_error);
  // An object whose constructor threw was never complete, so the language does not run its
  // destructor.
  EXPECT_EQ(destroyed, 0);
  std::weak_ptr<made> weak = ok;
  made* raw = ok.get();
  ok.reset();
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(weak.expired());
  (void)raw;
}

}  // namespace

namespace {

TEST(NodeContainer, FocusNodeTakesInputFirstAndOnlyOnce) {
  struct taker : ostrel::inputter::node_t {
    taker(std::vector<int>& seen, int id, int priority) : ostrel::inputter::node_t(priority), seen(seen), id(id) {}
    void input(ostrel::inputter::state_t& state) override {
      seen.push_back(id);
      // While a node is being called, the state must name that very node as the current one.
      current.push_back(state.current_input.lock().get() == this);
    }
    std::vector<int>& seen;
    std::vector<bool> current;
    int id;
  };
  std::vector<int> seen;
  ostrel::inputter::container_t list;
  auto a = list.push(std::make_shared<taker>(seen, 1, 0));
  auto b = list.push(std::make_shared<taker>(seen, 2, 1));
  // By priority b would come second. The focus moves it to the front, and the ordinary pass then
  // leaves it out, so it appears once.
  list.focus = b;
  ostrel::inputter::state_t state;
  list.input_all(state);
  EXPECT_EQ(seen, (std::vector<int>{2, 1}));
  EXPECT_EQ(a->current, (std::vector<bool>{true}));
  EXPECT_EQ(b->current, (std::vector<bool>{true}));
  // Once the pass is over the state names no node, even though both are still alive.
  EXPECT_TRUE(state.current_input.expired());
}

}  // namespace
