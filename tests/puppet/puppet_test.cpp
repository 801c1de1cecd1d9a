/*
 * Drives whole puppets over a fake part that journals what it is told to play and records how it
 * is placed. Motion requests are held by handles: the best live one plays, and dropping a handle
 * lets the next take over when the puppet is stepped. Opacity, tint, depth and inversion follow
 * the same pattern, as shared values the puppet reads while the caller keeps them alive. Advancing
 * moves motions and fires their events, while preparing computes colour and position and places
 * the part. The part's lengths are set before a puppet is made, because making it already starts a
 * motion.
 */
#include "puppet/puppet.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "effect/effect.h"
#include "effect/kit/emitters.h"
#include "puppet/definitions.h"
#include "puppet/events.h"
#include "puppet/holder.h"
#include "puppet/playing.h"
#include "puppet/shadow.h"
#include "tests/puppet/puppet_fixture.h"

namespace {

using namespace puppet_test;
using ostrel::puppet::implement_t;
using ostrel::puppet::puppet_t;

// A document whose definition "HERO" has the motions the callback writes.
std::vector<std::uint8_t> hero(const std::function<void(odlWriter&)>& motions) {
  // The documents spell definition and motion names in lower case while the tests ask in upper
  // case, so the match must not depend on case.
  return definition_document("hero", motions);
}

using test_support::timed_motion;

// An "E" record of callback events (kind 1): {time, id} each.
void callbacks(odlWriter& map, std::initializer_list<std::pair<double, int>> events) {
  map.PutString(".E");
  auto list = odlWriter::BeginArray(map);
  for (const auto& [time, id] : events) {
    auto e = odlWriter::BeginArray(list);
    e.PutInt(1);
    e.PutDouble(time);
    e.PutInt(id);
  }
}

class PuppetRules : public PuppetTest {};

TEST_F(PuppetRules, StandPlaysOverBasicAndBasicWhenStandCannotStart) {
  part->lengths = {{"STAND", 1.0}, {"BASIC", 1.0}};
  auto p = make("HERO");
  ASSERT_FALSE(journal().empty());
  EXPECT_EQ("play_loop(STAND,1)", journal().back()) << "repeating requests start at a random phase";
  // Without a length for STAND that motion cannot start. Both puppets share one fake part and so
  // one journal, whose last entry now belongs to the second puppet.
  part->lengths = {{"BASIC", 1.0}};
  auto q = make("OTHER");
  EXPECT_EQ("play_loop(BASIC,1)", journal().back());
}

TEST_F(PuppetRules, TheLaterOfEqualPrioritiesPlaysAndDroppingItReturnsToTheEarlier) {
  part->lengths = {{"STAND", 1.0}, {"A", 1.0}, {"B", 1.0}};
  auto p = make("HERO");
  auto a = (*p)->request_motion(text("A"), {}, 5, false);
  EXPECT_EQ("play_loop(A,0)", journal().back());
  auto b = (*p)->request_motion(text("B"), {}, 5, false);
  EXPECT_EQ("play_loop(B,0)", journal().back());
  // The differing callback does not make a new request. The handle returned here is a temporary,
  // so b is the sole owner again afterwards and its reset below really withdraws the request.
  EXPECT_EQ(b, (*p)->request_motion(text("B"), [] {}, 5, false)) << "same name, priority and repeat: same handle";
  auto low = (*p)->request_motion(text("A"), {}, 0, false);
  EXPECT_EQ("play_loop(B,0)", journal().back()) << "a lower priority waits";
  b.reset();
  // Dropping the handle plays nothing by itself; the puppet picks the next motion when it is
  // stepped.
  step(*p, 0.01);
  EXPECT_EQ("play_loop(A,0)", journal().back()) << "back to the earlier at the next sub-step";
  a.reset();
  low.reset();
  step(*p, 0.01);
  EXPECT_EQ("play_loop(STAND,1)", journal().back());
  EXPECT_NE(nullptr, (*p)->request_motion(text(""), {}, 9, false)) << "an empty name requests nothing";
  EXPECT_EQ("play_loop(STAND,1)", journal().back());
}

TEST_F(PuppetRules, ARepeatingRequestRestartsWithARandomStartEachTime) {
  part->lengths = {{"STAND", 1.0}, {"JUMP", 0.5}};
  auto p = make("HERO", hero([](odlWriter& def) { timed_motion(def, "jump", 0.5); }));
  auto jump = (*p)->request_motion(text("JUMP"), {}, 3, true);
  EXPECT_EQ("play_loop(JUMP,1)", journal().back());
  const std::size_t before = journal().size();
  // The step runs past the 0.5 s length, so exactly one new play must be added to the journal.
  step(*p, 0.6);
  ASSERT_EQ(before + 1, journal().size());
  EXPECT_EQ("play_loop(JUMP,1)", journal().back());
  auto once = (*p)->request_motion(text("JUMP"), {}, 4, false);
  // The repeating JUMP request of priority 3 is still held, yet it does not take over: a finished
  // motion keeps its place while its own request lives.
  step(*p, 0.6);
  EXPECT_EQ("stop", journal().back()) << "a motion that does not repeat ends in a stop";
}

TEST_F(PuppetRules, AMotionThatEndsAsItStartsRestartsOncePerStepNotEndlessly) {
  part->lengths = {{"STAND", 1.0}, {"BLINK", 0.0}};
  auto p = make("HERO", hero([](odlWriter& def) { timed_motion(def, "blink", 0.0); }));
  auto blink = (*p)->request_motion(text("BLINK"), {}, 3, true);
  const std::size_t before = journal().size();
  step(*p, 0.01);
  step(*p, 0.01);
  // Two steps may add four entries at most. With a length of zero each restart is already at its
  // end, so restarting until time is left over would never finish.
  EXPECT_LE(journal().size(), before + 4);
  EXPECT_EQ("play_loop(BLINK,1)", journal().back());
}

TEST_F(PuppetRules, APoseHoldsItsFollowUpForThePoseAndATenthAfter) {
  part->lengths = {{"STAND", 1.0}, {"WIN", 1.0}, {"JOY", 1.0}};
  auto p = make("HERO", hero([](odlWriter& def) {
    timed_motion(def, "win", 1.0, [](odlWriter& map) {
      map.PutString(".V");
      map.PutString("joy");
      map.PutString(".H");
      map.PutDouble(0.25);
    });
  }));
  const auto [started, timing] = (*p)->pose(text("WIN"), false, 0.0);
  ASSERT_TRUE(started);
  ASSERT_NE(nullptr, timing);
  EXPECT_DOUBLE_EQ(0.25, timing->h_time);
  EXPECT_DOUBLE_EQ(1.0, timing->length);
  EXPECT_EQ("play_loop(WIN,1)", journal().back()) << "a pose's flag -1 counts as set";
  auto other = (*p)->request_motion(text("JOY"), {}, 7, false);
  EXPECT_EQ("play_loop(WIN,1)", journal().back()) << "requests wait while a pose plays";
  // This request must go before the pose ends. It names JOY as well, and would otherwise hide
  // whether the play below comes from the pose's own follow-up.
  other.reset();
  step(*p, 0.5);
  EXPECT_TRUE((*p)->now_playing->locked);
  // The steps now add up to 1.1 s, past WIN's length of 1.0 s. JOY still plays 0.05 s later and
  // has given way to STAND after another 0.06 s.
  step(*p, 0.6);
  EXPECT_EQ("play_loop(JOY,0)", journal().back()) << "the follow-up plays after the pose";
  step(*p, 0.05);
  EXPECT_EQ("play_loop(JOY,0)", journal().back()) << "held 0.1 s after the pose";
  step(*p, 0.06);
  EXPECT_EQ("play_loop(STAND,1)", journal().back());
}

TEST_F(PuppetRules, PartsThatAskForSubStepsAdvanceInStepsOfAtMostTwoHundredths) {
  part->lengths = {{"STAND", 1.0}};
  part->substeps = true;
  auto p = make("HERO");
  // 0.05 / 0.02 is 2.5, rounded up to three equal steps of about 0.0167 s. A step of exactly 0.02
  // s is not divided.
  step(*p, 0.05);
  ASSERT_EQ(3u, part->advances.size());
  for (double d : part->advances) EXPECT_DOUBLE_EQ(0.05 / 3, d);
  part->advances.clear();
  step(*p, 0.02);
  EXPECT_EQ((std::vector<double>{0.02}), part->advances);
  // The same puppet follows the changed answer, so the part's wish is not fixed when the puppet is
  // made.
  part->substeps = false;
  part->advances.clear();
  step(*p, 0.05);
  EXPECT_EQ((std::vector<double>{0.05}), part->advances);
  ostrel::inputter::state_t idle;
  idle.dt = 0.05;
  (*p)->advance(idle);
  // The one entry is left from the step before; the idle state added none.
  EXPECT_EQ(1u, part->advances.size()) << "nothing moves while the step's flag is clear";
}

TEST_F(PuppetRules, AFadedOutPuppetIsPlacedOnceMoreThenNotAtAll) {
  part->lengths = {{"STAND", 1.0}};
  auto p = make("HERO");
  (*p)->prepare();
  EXPECT_EQ(1, part->places);
  EXPECT_EQ(255, (*p)->drawn_alpha);
  auto half = (*p)->add_alpha(0.5);
  (*p)->prepare();
  // Half of 255 is 127.5, which rounds up to 128, the 0x80 in the top byte of the colour.
  EXPECT_EQ(128, (*p)->drawn_alpha);
  EXPECT_EQ(0x80FFFFFFu, part->last_colour);
  *half = 0.0;
  (*p)->prepare();
  // The placement at zero opacity has to reach the part, or the last colour it was given would
  // still be the half-visible one.
  EXPECT_EQ(2 + 1, part->places) << "the frame that fades out is still placed";
  EXPECT_EQ(0, (*p)->drawn_alpha);
  (*p)->prepare();
  EXPECT_EQ(3, part->places) << "the next places nothing";
  half.reset();
  (*p)->prepare();
  EXPECT_EQ(255, (*p)->drawn_alpha) << "withdrawn, the opacity is whole again";
}

TEST_F(PuppetRules, TintsBrightnessAndInversionCombine) {
  part->lengths = {{"STAND", 1.0}};
  auto p = make("HERO");
  auto red = std::make_shared<std::array<float, 4>>(std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.5f});
  auto dim = std::make_shared<float>(0.5f);
  (*p)->adopt_colours({red, nullptr});
  (*p)->adopt_brightness({dim});
  (*p)->prepare();
  // Brightness scales the colour but not the alpha: red becomes 1.0 x 0.5, or 0x80, while the
  // alpha keeps the tint's own 0.5. Were it dimmed too, the top byte would be 0x40.
  EXPECT_EQ(0x80800000u, part->last_colour) << "red halved, alpha 0.5";
  // The null entry passed along with the tint is not counted.
  EXPECT_EQ(1u, (*p)->snapshot_modifiers(implement_t::modifier_list_t::colour).size());
  red.reset();
  dim.reset();
  (*p)->prepare();
  EXPECT_EQ(0xFFFFFFFFu, part->last_colour) << "every request withdrawn: neutral";
  auto first = std::make_shared<bool>(true);
  auto last = std::make_shared<bool>(false);
  (*p)->invert_mods.push_back(first);
  (*p)->invert_mods.push_back(last);
  // A live request for false is an answer too: it overrides the earlier true instead of being
  // skipped.
  EXPECT_FALSE((*p)->inverted()) << "the latest live request wins";
  last.reset();
  EXPECT_TRUE((*p)->inverted());
}

TEST_F(PuppetRules, TheDepthFactorIsTheLargestLiveRequestElseTheMotions) {
  part->lengths = {{"STAND", 1.0}, {"FLY", 1.0}};
  auto p = make("HERO", hero([](odlWriter& def) {
    timed_motion(def, "fly", 1.0, [](odlWriter& map) {
      map.PutString(".P");
      map.PutDouble(2.0);
    });
  }));
  auto fly = (*p)->request_motion(text("FLY"), {}, 1, true);
  // A step of zero seconds moves no time but still brings the depth factor up to date.
  step(*p, 0.0);
  EXPECT_FLOAT_EQ(2.0f, (*p)->depth);
  auto request = std::make_shared<float>(0.5f);
  (*p)->depth_mods.push_back(request);
  step(*p, 0.0);
  // The request is smaller than the motion's 2.0 and still wins, so the motion's factor counts
  // only when no request is live.
  EXPECT_FLOAT_EQ(0.5f, (*p)->depth);
  request.reset();
  fly.reset();
  step(*p, 0.0);
  EXPECT_FLOAT_EQ(1.0f, (*p)->depth) << "STAND has no factor: the base";
  (*p)->set_depth(3.0f, NAN);
  EXPECT_FLOAT_EQ(3.0f, (*p)->depth);
  // The NaN passed for the height is not stored.
  EXPECT_FLOAT_EQ(0.0f, (*p)->extra_height);
}

TEST_F(PuppetRules, EventsFireInTimeAndDocumentOrderAndNotPastTheEnd) {
  part->lengths = {{"STAND", 1.0}, {"CAST", 1.0}};
  auto p = make("HERO", hero([](odlWriter& def) {
    // The events are written out of order. They sort by time, and the two at 0.5 s keep their
    // written order, 2 before 3.
    timed_motion(def, "cast", 1.0, [](odlWriter& map) { callbacks(map, {{0.5, 2}, {0.0, 1}, {0.5, 3}, {5.0, 9}}); });
  }));
  std::vector<int> fired;
  (*p)->event_callback = [&fired, &p](puppet_t* who, std::int32_t id, double) {
    EXPECT_EQ(p.get(), who);
    fired.push_back(id);
  };
  auto cast = (*p)->request_motion(text("CAST"), {}, 1, false);
  // No step has run yet, so the event at 0 fires inside the request call itself.
  EXPECT_EQ((std::vector<int>{1}), fired) << "an event at 0 fires as the motion starts";
  step(*p, 0.6);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), fired);
  step(*p, 0.6);
  EXPECT_EQ((std::vector<int>{1, 2, 3}), fired) << "an event past the end never fires";
}

TEST_F(PuppetRules, ACallbackThatRequestsAMotionMidWalkIsSafe) {
  part->lengths = {{"STAND", 1.0}, {"CAST", 1.0}, {"B", 1.0}};
  auto p = make("HERO", hero([](odlWriter& def) {
    timed_motion(def, "cast", 1.0, [](odlWriter& map) { callbacks(map, {{0.1, 1}, {0.1, 2}}); });
  }));
  std::vector<std::shared_ptr<void>> held;
  (*p)->event_callback = [&](puppet_t*, std::int32_t id, double) {
    // The handle is kept because a dropped one would withdraw B. Both events ask for the same
    // name, priority and repeat, so the second call gets the same request back.
    held.push_back((*p)->request_motion(text("B"), {}, 9, false));
  };
  auto cast = (*p)->request_motion(text("CAST"), {}, 1, false);
  // The first event replaces CAST while its events at 0.1 s are still being walked, so the walk
  // must survive a change of the playing motion.
  step(*p, 0.2);
  EXPECT_EQ("play_loop(B,0)", journal().back());
}

TEST_F(PuppetRules, EventRecordsAndTheirDefaults) {
  part->lengths = {{"STAND", 1.0}};
  auto p = make("HERO", hero([](odlWriter& def) {
    timed_motion(def, "hit", 1.0, [](odlWriter& map) {
      map.PutString(".E");
      auto list = odlWriter::BeginArray(map);
      {
        // Each record's writer sits in its own block, so it is destroyed before the next record
        // begins.
        auto e = odlWriter::BeginArray(list);
        e.PutInt(0);
        e.PutDouble(0.1);
        e.PutString("se_hit");
      }
      {
        auto e = odlWriter::BeginArray(list);
        e.PutInt(2);
        e.PutDouble(0.2);
      }
      {
        auto e = odlWriter::BeginArray(list);
        e.PutInt(1);  // no time: dropped
      }
      {
        auto e = odlWriter::BeginArray(list);
        e.PutInt(7);  // unknown kind
        e.PutDouble(0.3);
      }
    });
  }));
  const auto& hit = (*p)->lookup(text("HIT"), 0);
  // Four records went in; the one without a time and the one of an unknown kind are left out.
  ASSERT_EQ(2u, hit.events.size());
  // Events are ordered by time, so the sound at 0.1 s comes first and the smoke at 0.2 s second.
  const auto* sound = dynamic_cast<const ostrel::puppet::sound_t*>(hit.events.begin()->second.get());
  ASSERT_NE(nullptr, sound);
  EXPECT_EQ(text("se_hit"), sound->sound_name) << "sound names keep their case";
  EXPECT_EQ(1.0f, sound->volume);
  const auto* smoke = dynamic_cast<const ostrel::puppet::smoke_t*>(std::next(hit.events.begin())->second.get());
  ASSERT_NE(nullptr, smoke);
  EXPECT_EQ(-1, smoke->part_index);
  auto play = (*p)->request_motion(text("HIT"), {}, 1, false);
  step(*p, 0.5);  // the smoke names no part: nothing happens
}

TEST_F(PuppetRules, ACloneCopiesRequestsAndAppearanceAndStartsTheBestRequest) {
  part->lengths = {{"STAND", 1.0}, {"RUN", 1.0}};
  auto p = make("HERO");
  auto run = (*p)->request_motion(text("RUN"), {}, 2, true);
  auto alpha = (*p)->add_alpha(0.5);
  (*p)->base_position = D3DXVECTOR3(1, 2, 3);
  const std::size_t before = journal().size();
  auto copy = puppet_t::clone(*p);
  ASSERT_NE(nullptr, copy);
  EXPECT_EQ(copy.get(), (*copy)->owner);
  // A single new entry means the clone goes straight to RUN without starting STAND first.
  ASSERT_EQ(before + 1, journal().size());
  EXPECT_EQ("play_loop(RUN,1)", journal().back()) << "the best request from its beginning";
  (*copy)->prepare();
  EXPECT_EQ(128, (*copy)->drawn_alpha) << "the opacity requests are shared";
  // The clone takes over the base position, and with no local offset set it is also the world
  // position.
  EXPECT_EQ(D3DXVECTOR3(1, 2, 3), (*copy)->world_position);
  EXPECT_FALSE((*copy)->event_callback);
  struct plain_t : ostrel::puppet::empty_part_t {};
  (*p)->holder = std::make_unique<plain_t>();
  EXPECT_EQ(nullptr, puppet_t::clone(*p)) << "a part that cannot be cloned makes no clone";
}

TEST_F(PuppetRules, SmokeEventsFindTheirPartByIndex) {
  part->lengths = {{"STAND", 1.0}};
  part->anchors = {{"Hand", D3DXVECTOR3(1, 2, 3)}, {"Foot", D3DXVECTOR3(-4, 0, 6)}};
  auto p = make("HERO", hero([](odlWriter& def) {
    def.PutString(".l");
    auto names = odlWriter::BeginArray(def);
    names.PutString("Hand");
    names.PutString("Foot");
  }));
  (*p)->puppet_scale = 2.0f;
  (*p)->scale_x = 1.5f;
  // The effect table is global, so effects left from elsewhere would spoil the counts below.
  DestroyAllEffects();
  const auto clouds = [] {
    std::vector<const efEffect::CSmoke*> out;
    // The cast gives null for an empty slot as well as for an effect of another type, so both are
    // passed over.
    for (const CEffect* e : EffectTable.slots)
      if (const auto* smoke = dynamic_cast<const efEffect::CSmoke*>(e)) out.push_back(smoke);
    return out;
  };
  ostrel::puppet::smoke_t smoke;
  smoke.large = true;
  smoke.size = 2.0f;
  // Each index names its own part: the cloud rises from that part's anchor,
  // lifted by a quarter of its size (the puppet's scale, its width and the
  // event's size: 2 x 1.5 x 2 = 6), and spawns in the second group.
  for (const auto& [index, anchor] : {std::pair{0, D3DXVECTOR3(1, 2, 3)}, std::pair{1, D3DXVECTOR3(-4, 0, 6)}}) {
    SCOPED_TRACE(index);
    smoke.part_index = index;
    smoke.fire(p.get(), **p);
    const auto made = clouds();
    ASSERT_EQ(made.size(), 1u);
    // A quarter of the size 6 is the lift of 1.5.
    EXPECT_EQ(made[0]->m_centre, anchor + D3DXVECTOR3(0, 1.5f, 0));
    EXPECT_EQ(made[0]->m_size, 6.0f);
    EXPECT_EQ(EffectSpawnGroup2, 0) << "the group goes back";
    DestroyAllEffects();
  }
  // With two names, 2 is the first index past the end, and -1 is what a record without a part
  // gets.
  for (const int index : {2, -1}) {
    smoke.part_index = index;
    smoke.fire(p.get(), **p);
    EXPECT_TRUE(clouds().empty()) << index << ": no such part, no smoke";
  }
}

}  // namespace

namespace {

using namespace puppet_test;

class PuppetDrawing : public PuppetTest {};

TEST_F(PuppetDrawing, TheModelHookCallsTheRenderCallbackAndInvertsInItsPasses) {
  part->lengths = {{"STAND", 1.0}};
  auto p = make("HERO");
  std::vector<std::string> calls;
  bool answer = false;
  (*p)->set_render_callback([&](const ostrel::puppet::render_callback_param_t& r) {
    // The cast to a reference throws if the hook passes another parameter type, so a wrong type
    // cannot go unnoticed.
    const auto& m = dynamic_cast<const ostrel::puppet::model_render_callback_param_t&>(r);
    // Each call is logged as pass, + for begin or - for end, then the first word: pass 2 with word
    // 7 gives "2+7" and "2-7".
    calls.push_back(std::to_string(m.pass) + (m.begin ? "+" : "-") + std::to_string(m.word1));
    EXPECT_EQ(p.get(), m.owner);
    return answer;
  });
  auto inverted = std::make_shared<bool>(true);
  (*p)->invert_mods.push_back(inverted);
  EXPECT_FALSE((*p)->model_render_hook(true, 2, 7, 0));
  // The helper outlives the begin call, so it is in force while the model draws; the matching end
  // call drops it.
  EXPECT_NE(nullptr, (*p)->model_helper) << "pass 2 draws inverted";
  EXPECT_FALSE((*p)->model_render_hook(false, 2, 7, 0));
  EXPECT_EQ(nullptr, (*p)->model_helper) << "the guard ends at the next call";
  EXPECT_FALSE((*p)->model_render_hook(true, 5, 0, 0));
  EXPECT_EQ(nullptr, (*p)->model_helper) << "pass 5 does not invert";
  answer = true;
  EXPECT_TRUE((*p)->model_render_hook(true, 9, 1, 0));
  EXPECT_EQ(nullptr, (*p)->model_helper) << "a callback that answers true takes the draw over";
  EXPECT_EQ((std::vector<std::string>{"2+7", "2-7", "5+0", "9+1"}), calls);
  (*p)->owner = nullptr;
  // The callback would still answer true, so the false result also shows that it was not asked.
  EXPECT_FALSE((*p)->model_render_hook(true, 2, 0, 0));
  EXPECT_EQ(4u, calls.size()) << "without an owner nothing is called";
}

TEST_F(PuppetDrawing, PlacementScalesTheOffsetAndKeepsTheHeightRecord) {
  part->lengths = {{"STAND", 1.0}};
  // The puppet is made directly because the fixture's helper fixes the scale at 1.
  auto p = ostrel::puppet::puppet_t::make(nullptr, nullptr, 'S', 2.0f, text("HERO"), false, true);
  (*p)->base_position = D3DXVECTOR3(10, 0, 5);
  (*p)->local_offset = D3DXVECTOR3(1, 2, 3);
  (*p)->scale_y = 1.5f;
  (*p)->prepare();
  // The offset is scaled before it is added: x is 10 + 1 x 2, y is 0 + 2 x 2 x 1.5 and z is 5 + 3
  // x 2.
  EXPECT_EQ(D3DXVECTOR3(12, 6, 11), (*p)->world_position);
  EXPECT_FALSE((*p)->has_extra_height());
  (*p)->set_depth(NAN, 0.5f);
  (*p)->prepare();
  ASSERT_TRUE((*p)->has_extra_height());
  const auto pulled = (*p)->pulled_position();  // no camera: nothing moves
  EXPECT_EQ((*p)->world_position, pulled.position);
  EXPECT_FLOAT_EQ(2.0f, pulled.scale_x);
  // The height scale is the puppet's 2 times scale_y of 1.5.
  EXPECT_FLOAT_EQ(3.0f, pulled.scale_y);
}

}  // namespace
