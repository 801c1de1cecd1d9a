// The unit markers: which markers show, which stay fixed and are saved, the
// blind switch, hiders, the minimap reveal, and the ignition of an unlit unit.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "interface/actor_marker.h"
#include "olib/odlNode.h"
#include "olib/odlWriter.h"
#include "puppet/puppet.h"
#include "tests/interface/actor_ops_fixture.h"

namespace {

using actor_ops_test::ActorOps;
namespace I = ostrel::Interface;
using serials_t = std::set<std::uint32_t>;

class Markers : public ActorOps {
 protected:
  // The kind decides whether a marker shows, whether it stays fixed and which display bit covers
  // it. A first_flag of 1 makes a unit that starts unlit, which ignite needs before it can darken
  // one.
  std::shared_ptr<I::actor_t> add_kind(std::uint32_t serial, std::int32_t kind, std::uint8_t first_flag = 0) {
    auto made = std::make_shared<I::unit_actor_init_t>();
    made->serial = serial;
    made->actor_id = test_support::stand_in_id;
    made->x = 1;
    made->y = 2;
    made->fourth_flag = 1;
    made->actor_kind = kind;
    made->first_flag = first_flag;
    return screen->make_actor(made);
  }
  // The tests run a refresh after this before they look at a marker again.
  void display(std::int32_t word) { run(screen->set_detect_flags(word)); }
};

TEST_F(Markers, MarkedKindsShowAndKindsOneToSixStayFixed) {
  struct row_t {
    std::int32_t kind;
    bool on;
    bool fixed;
  };
  // The rows sit at the edges of the ranges: 0 has no marker, 1 to 6 are fixed and stored, 8 and
  // 12 show only as marked, and 13 is fixed but stays out of the store.
  const row_t rows[] = {{0, false, false}, {1, true, true},   {3, true, true},  {6, true, true},
                        {8, true, false},  {12, true, false}, {13, true, true}};
  std::uint32_t serial = 1;
  for (const row_t& r : rows) {
    SCOPED_TRACE(r.kind);
    auto a = add_kind(serial, r.kind);
    run(screen->marker({serial}));
    EXPECT_EQ(a->marker_on, r.on);
    EXPECT_EQ(a->final_kind, r.fixed);
    EXPECT_EQ(screen->markers().serials().count(serial) != 0, r.fixed && r.kind != 13);
    ++serial;
  }
}

TEST_F(Markers, UnmarkingFollowsTheDisplayWordAndKindThirteenAlwaysShows) {
  auto k8 = add_kind(1, 8);
  auto k2 = add_kind(2, 2);
  auto k13 = add_kind(3, 13);
  run(screen->marker({1, 2, 99}));  // 99 has no actor
  EXPECT_TRUE(k8->marked && k2->marked && k8->marker_on);
  // The list replaces the whole marked set, so an empty one unmarks serials 1 and 2.
  run(screen->marker({}));
  EXPECT_FALSE(k8->marked || k8->marker_on);
  EXPECT_TRUE(k2->marker_on) << "kind 2 was fixed on while marked";
  EXPECT_TRUE(k13->marker_on);
  display(1 << 1);
  run(screen->update_markers());
  EXPECT_TRUE(k8->marker_on) << "bit 1 switches kinds 7 to 12 on";
  // The word still holds only bit 1, while kind 2 answers to bit 5, so once the reset takes its
  // fixed state nothing keeps that marker on.
  run(screen->reset_marker({2, 3}));
  EXPECT_FALSE(k2->final_kind || k2->marker_on);
  EXPECT_TRUE(k13->final_kind) << "a reset keeps kind 13 fixed";
  EXPECT_TRUE(screen->markers().serials().empty());
  for (std::int32_t kind = 1; kind <= 12; ++kind) {
    EXPECT_NE(I::marker_display_bit(kind), 0) << kind;
  }
  EXPECT_EQ(I::marker_display_bit(2), 1 << 5);
  EXPECT_EQ(I::marker_display_bit(4), 1 << 3);
}

// Serial 1 is marked once, while blind, and not again after the switch goes off. The last refresh
// still shows and fixes it, so the mark itself must outlive the blindness.
TEST_F(Markers, BlindSwitchLeavesMarkedUnitsToTheDisplayWord) {
  auto a = add_kind(1, 3);
  run(screen->marker_blind(true));
  run(screen->marker({1}));
  EXPECT_FALSE(a->marker_on);
  EXPECT_FALSE(a->final_kind);
  // Bit 4 is the display bit of kind 3.
  display(1 << 4);
  run(screen->update_markers());
  EXPECT_TRUE(a->marker_on);
  EXPECT_FALSE(a->final_kind) << "shown by the word, not fixed";
  display(0);
  run(screen->update_markers());
  EXPECT_FALSE(a->marker_on);
  run(screen->make_marker_blind_callback(false));
  EXPECT_FALSE(a->marker_on) << "the switch acts at the next refresh";
  run(screen->make_update_marker_callback());
  EXPECT_TRUE(a->marker_on && a->final_kind);
}

TEST_F(Markers, AHiderKeepsTheMarkerOffUntilTheRefreshAfterItEnds) {
  auto a = add_kind(1, 8);
  auto owner = std::make_shared<int>(0);
  run(screen->hide_marker(1, owner));
  run(screen->marker({1}));
  EXPECT_FALSE(a->marker_on);
  // A hider is held weakly, and one that is already gone adds no entry, so the count stays at the
  // one from owner.
  run(screen->hide_marker(1, std::weak_ptr<int>()));
  EXPECT_EQ(a->marker_hiders.size(), 1u) << "an expired hider is ignored";
  // Ending the owner does not touch the marker by itself; the next refresh finds the hider gone
  // and shows it.
  owner.reset();
  EXPECT_FALSE(a->marker_on);
  run(screen->update_markers());
  EXPECT_TRUE(a->marker_on);
}

TEST_F(Markers, TheRevealBitReachesTheMinimapOnlyWhenItChanges) {
  std::vector<bool> reveals;
  // The setup takes a bare pointer to the core, so the old screen goes before the old core. A new
  // screen is needed because reveal_floor is passed in at construction.
  screen.reset();
  core.reset();
  core = ostrel::pre_shared::make_pre_shared<ostrel::core::core_t>(&holder, &queue);
  I::battle_screen_t::setup_t setup;
  setup.core = core.get();
  setup.reveal_floor = [&reveals](bool on) { reveals.push_back(on); };
  screen = I::make_battle_screen(setup);
  // Bit 0 is still clear here, as at the start, so nothing is reported. With the bit set, two
  // refreshes report true once, and clearing it reports false once: {true, false}.
  run(screen->update_markers());
  display(1);
  run(screen->update_markers());
  run(screen->update_markers());
  display(0);
  screen->refresh_markers();
  EXPECT_EQ(reveals, (std::vector<bool>{true, false}));
}

TEST_F(Markers, FixedMarkersSurviveASaveAndRestore) {
  auto a = add_kind(1, 3);
  auto b = add_kind(2, 8);
  run(screen->marker({1, 2}));
  odlWriter map = odlWriter::BeginRootMap();
  screen->save_markers(map);
  const std::vector<std::uint8_t> bytes = map.Finish();

  // The actors go with the old screen and are made again with the same serials, which is how the
  // saved set finds its units.
  screen.reset();
  a.reset();
  b.reset();
  make_screen();
  a = add_kind(1, 3);
  b = add_kind(2, 8);
  const std::uint8_t* position = bytes.data();
  const odlNode root = odlParse(position, bytes.data() + bytes.size());
  const serials_t loaded = screen->load_markers(root);
  // Serial 2 is missing because kind 8 is never fixed, and only fixed markers enter the store.
  EXPECT_EQ(loaded, (serials_t{1}));
  // Restoring marks and fixes the unit and puts its serial back in the store, so a later save
  // would carry it again.
  screen->restore_markers(loaded);
  EXPECT_TRUE(a->marker_on && a->final_kind);
  EXPECT_FALSE(b->marker_on);
  EXPECT_EQ(screen->markers().serials(), (serials_t{1}));
}

TEST_F(Markers, IgnitionFadesOverHalfASecondAndHidesTheMarker) {
  auto a = add_kind(1, 8, 1);
  run(screen->marker({1}));
  ASSERT_TRUE(a->marker_on);
  run(screen->ignite(1, false, false));
  ASSERT_TRUE(a->ignite_factor);
  EXPECT_FALSE(a->marker_on) << "hidden while unlit";
  // The fade runs from 1 to 0 in 0.5 s: 0.25 s leaves 0.5, and 0.55 s is past the end, where the
  // factor is held at 0.
  step(0.25);
  EXPECT_DOUBLE_EQ(*a->ignite_factor, 0.5);
  step(0.3);
  EXPECT_DOUBLE_EQ(*a->ignite_factor, 0.0);
  EXPECT_TRUE(a->fade.expired());
  step(0.45);
  // The actor drops its factor as soon as the fade-in starts, and from then on the running fade
  // alone keeps it alive. The weak pointer lets the test read it until the fade ends.
  std::weak_ptr<double> factor = a->ignite_factor;
  run(screen->make_ignite_callback(1, true, false));
  EXPECT_FALSE(a->ignite_factor);
  step(0.25);
  ASSERT_FALSE(factor.expired());
  EXPECT_DOUBLE_EQ(*factor.lock(), 0.5);
  step(0.3);
  EXPECT_TRUE(factor.expired()) << "the fade-in lets the factor go at the end";
  run(screen->update_markers());
  EXPECT_TRUE(a->marker_on);
}

TEST_F(Markers, IgnitionEdges) {
  auto lit = add_kind(1, 8, 0);
  run(screen->ignite(1, false, false));
  EXPECT_FALSE(lit->ignite_factor) << "only units that start unlit go dark";
  auto a = add_kind(2, 3, 1);
  run(screen->marker({2}));
  ASSERT_TRUE(a->final_kind);
  // The last argument asks for the change at once, with no fade to step through.
  run(screen->ignite(2, false, true));
  ASSERT_TRUE(a->ignite_factor);
  EXPECT_EQ(*a->ignite_factor, 0.0) << "dark in the same frame";
  EXPECT_FALSE(a->final_kind) << "an instant ignition resets the marker";
  // A fade-in stops a running fade-out.
  run(screen->ignite(2, true, true));
  run(screen->ignite(2, false, false));
  // The actor holds its fade weakly too, so an expired pointer means the fade has ended or was
  // stopped.
  std::weak_ptr<void> out = a->fade;
  step(0.1);
  run(screen->ignite(2, true, false));
  EXPECT_TRUE(out.expired());
  // A fade lasts 0.5 s, so this step takes the fade-in to its end.
  step(0.5);
  EXPECT_TRUE(a->fade.expired());
}

TEST_F(Markers, ShownPositionFollowsAPublishedPlace) {
  auto a = add_kind(1, 8);
  EXPECT_EQ(a->shown_position().position, &a->position);
  auto published = std::make_shared<D3DXVECTOR3>(1.0f, 2.0f, 3.0f);
  a->position_publishers.push_back(published);
  auto shown = a->shown_position();
  EXPECT_EQ(shown.position, published.get());
  EXPECT_TRUE(shown.owner);
  // The actor keeps publishers weakly, but shown.owner also holds the place. Both must let go
  // before the actor falls back to its own position.
  published.reset();
  shown = {};
  EXPECT_EQ(a->shown_position().position, &a->position);
}

}  // namespace
