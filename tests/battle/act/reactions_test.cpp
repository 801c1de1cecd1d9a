// The participants' reactions to a use on the battle screen: figures,
// gauges, misses, crashes of the pile-up chain and reaction voices, placed on
// the second timeline against a timing record whose seven points are all
// distinct (1.1, 1.3, 1.7, 1.9, 2.3, 2.9 and 3.1 s).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/act/timeline.h"
#include "battle/btSystem.h"
#include "tests/battle/act/stage_play.h"
#include "tests/battle/support/battle_fixture.h"

namespace reactions_test {

namespace act = ostrel::battle::act;
using act::handle_t;
using lines_t = std::vector<std::string>;
using facade_t = ostrel::Interface::interface_t;

using stage_play::distinct_timing;
using stage_play::play;

class Reactions : public battle_test::BattleTest {
 protected:
  void SetUp() override {
    BattleTest::SetUp();
    row.pad70[0] = 0x20;  // the unit cries out when hit
    world = ostrel::battle::make_system(false, false);
    user = make_unit(&row, {2, 3}, 0x0001, world.get());
    foe = make_unit(&row, {4, 3}, 0x0100, world.get());
  }
  void TearDown() override {
    world.reset();
    BattleTest::TearDown();
  }
  act::action_t& use(std::uint8_t voice_flags = 0, bool always_voiced = false) {
    order = std::make_unique<act::action_t>(*world, *user, skill, nullptr, voice_flags, always_voiced);
    return *order;
  }
  act::subject_t& target(act::action_t& a) { return a.targets.emplace_back(*foe); }
  lines_t hit(const act::unit_t& who, const act::action_t& a, const act::timing_t& timing = distinct_timing()) {
    return play([&](facade_t& facade, act::stage_t& stage) { shown = who.present_hit(facade, stage, timing, a); });
  }
  lines_t voices(const act::pre_unit_t& who, const act::action_t& a, double t = 0.0) {
    return play([&](facade_t& facade, act::stage_t& stage) {
      act::play_reaction_voices(facade, who, t, a, distinct_timing(), stage);
    });
  }

  ostrel::info::unitinf_t row = battle_test::unit_row(0x21000007);
  ostrel::info::skillinf_t skill{};
  std::shared_ptr<ostrel::battle::system_t> world;
  std::shared_ptr<battle_test::test_unit_t> user, foe;
  std::unique_ptr<act::action_t> order;
  bool shown = false;
};

TEST_F(Reactions, AHitPopsItsFigureAtTheImpactAndMovesOnPastIt) {
  act::action_t& a = use();
  act::subject_t& t = target(a);
  act::update_hp(t, -10, 0, 30, 20, 100);
  EXPECT_EQ(hit(t, a), (lines_t{"1900 footer_hp(0x20000002,20,100,0)",
                                "1900 pop_value((4,3,5,4),(4,3,5,4),0x20000002,-10,false)", "1900 wait(0.4)"}));
  EXPECT_TRUE(shown);
}

// The skill row moves the reactions ahead of the impact (byte 0x53) and
// shows the figure where the unit stood before (byte 0x51, bit 0).
TEST_F(Reactions, TheSkillRowLeadsTheReactionAndPicksTheArea) {
  act::timing_t timing = distinct_timing();
  struct row_t {
    std::uint8_t lead_flags;
    double lead;
  };
  for (const row_t r : {row_t{0x20, 0.8}, row_t{0x40, 0.4}, row_t{0x80, 0.2}, row_t{0x10, 0.0}}) {
    skill.pad81[2] = r.lead_flags;
    EXPECT_NEAR(act::reaction_lead(use(), timing), r.lead, 1e-12) << int(r.lead_flags);
  }
  skill.pad81[2] = 0x20;
  skill.pad81[0] = 0x01;
  act::action_t& a = use();
  act::subject_t& t = target(a);
  t.area_before = {6, 6, 7, 7};
  act::update_hp(t, -10, 0, 30, 20, 100);
  const lines_t lines = hit(t, a, timing);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[1], "1100 pop_value((6,6,7,7),(6,6,7,7),0x20000002,-10,false)");
  // Shown at the user: the user's rectangles.
  a.at_user = true;
  EXPECT_EQ(hit(t, a, timing)[1], "1100 pop_value((2,3,3,4),(2,3,3,4),0x20000002,-10,false)");
}

TEST_F(Reactions, NothingToShowIsNoReaction) {
  act::action_t& a = use();
  EXPECT_TRUE(hit(a.user, a).empty());
  EXPECT_FALSE(shown);
  // An extra amount alone is something to show.
  a.user.extra = 5;
  // It pops 0.4 s after the impact; the reaction's own pause starts at the
  // impact too, as no figure came before it.
  EXPECT_EQ(hit(a.user, a), (lines_t{"1900 wait(0.4)", "1900 wait(0.4)",
                                     "2290 pop_value((2,3,3,4),(2,3,3,4),0x20000001,5,false)"}));
  EXPECT_TRUE(shown);
}

// A target that showed nothing missed: the miss pop-up, and the cry of a
// foe; a target hit twice did not miss.
TEST_F(Reactions, AMissPopsAndTheFoeCriesOut) {
  const std::string miss = "1900 pop_subject((4,3,5,4),0x20000002)";
  const std::string cry = "1700 speak_list([(553648135,0,14)],{})";
  struct row_t {
    const char* name;
    std::function<void(act::action_t&, act::subject_t&)> set;
    bool always_voiced;
    lines_t lines;
  };
  const row_t rows[] = {
      {"a foe", [](act::action_t&, act::subject_t&) {}, false, {cry, miss}},
      {"hit twice", [](act::action_t&, act::subject_t& t) { t.hits = 2; }, false, {}},
      {"quiet", [](act::action_t&, act::subject_t& t) { t.quiet = true; }, false, {}},
      {"quiet, always voiced", [](act::action_t&, act::subject_t& t) { t.quiet = true; }, true, {cry}},
      {"a friend", [](act::action_t& a, act::subject_t&) { a.user.kind_flags = 0x0100; }, false, {miss}},
      {"muted", [](act::action_t&, act::subject_t& t) { t.no_voice = true; }, true, {miss}},
  };
  for (const row_t& row : rows) {
    act::action_t& a = use(0, row.always_voiced);
    act::subject_t& t = target(a);
    row.set(a, t);
    EXPECT_EQ(hit(t, a), row.lines) << row.name;
    EXPECT_EQ(shown, row.name == std::string("hit twice")) << row.name;
  }
}

// The player's gauges move with the reaction; any gauge change, the
// player's or not, is something shown.
TEST_F(Reactions, GaugeChangesShowWithTheReaction) {
  act::action_t& a = use();
  foe->type = 0x0001;
  act::subject_t& t = target(a);
  t.gauges = std::make_unique<act::gauges_t>();
  act::update_gauge(t.gauges->mp, 9, 7, 12, -2);
  act::update_gauge(t.gauges->tp, 3, 5, 8, 2);
  act::update_gauge(t.gauges->dp, 4, 2, 0, -2);
  EXPECT_EQ(hit(t, a), (lines_t{"1900 change_mp(7,12,true)", "1900 change_tp(0x20000002,5,8)",
                                "1900 make_dp_callback(2)"}));
  EXPECT_TRUE(shown);
  act::subject_t& other = target(a);
  other.kind_flags = 0x0100;
  other.gauges = std::make_unique<act::gauges_t>();
  act::update_gauge(other.gauges->tp, 3, 5, 8, 2);
  EXPECT_TRUE(hit(other, a).empty());
  EXPECT_TRUE(shown);
}

// Crashes of the chain pop beside the reaction, each at the lead plus its
// crash time; a unit that did not move is shown one cell behind itself.
TEST_F(Reactions, CrashesOfThePileUpChainPopWhereTheUnitsStruck) {
  skill.pad81[2] = 0x20;  // lead 0.8: the reaction node is at 1.1 s
  act::action_t& a = use();
  act::subject_t& t = target(a);
  const auto record = [](std::uint32_t serial, std::int32_t facing, act::area_t before, act::area_t after,
                         const std::shared_ptr<act::pileup_t>& p) {
    auto r = std::make_unique<act::crash_record_t>();
    static_cast<act::hp_ex&>(*r) = act::hp_ex{20, 15, 20, -5, false, 0};
    r->serial = serial;
    r->facing = facing;
    r->area_before = before;
    r->area_after = after;
    r->pileup = p;
    return r;
  };
  auto third = make_unit(&row, {6, 3}, 0x0100, world.get());
  auto pile = std::make_shared<act::pileup_t>(*third, 0, act::area_t{6, 3, 7, 4}, act::area_t{6, 3, 7, 4}, 0);
  pile->crash_time = 0.3;
  // The target's own crash at crash time -1 comes 1/60 s after the lead.
  t.crash_record = record(t.serial, 0, {4, 3, 5, 4}, {4, 1, 5, 2}, pile);
  pile->crash_record = record(third->serial, 2, {6, 3, 7, 4}, {6, 3, 7, 4}, pile);
  t.next = pile;
  auto gone = std::make_shared<act::pileup_t>(*third, 1, act::area_t{}, act::area_t{}, 0);
  pile->trailing = record(third->serial, 4, {6, 3, 7, 4}, {6, 3, 7, 4}, gone);
  gone.reset();  // its pile-up is gone: crash time 0
  pile->crash_time = -1.0;
  const lines_t lines = hit(t, a);
  // The pile-up's crash (facing 2, did not move) pops at once one cell to
  // the left; the target's own 1/60 s later; the trailing record, whose
  // pile-up is gone, at the lead alone. The target itself missed.
  EXPECT_EQ(lines, (lines_t{
                       "1100 wait(0.016666666666666666)",
                       "1100 footer_hp(0x20000003,15,20,0)",
                       "1100 pop_value((6,3,7,4),(5,3,6,4),0x20000003,-5,true)",
                       "1100 wait(0.7999999999999998)",
                       "1100 pop_subject((4,3,5,4),0x20000002)",
                       "1110 footer_hp(0x20000002,15,20,0)",
                       "1110 pop_value((4,1,5,2),(4,1,5,2),0x20000002,-5,true)",
                       "1700 speak_list([(553648135,0,14)],{})",
                       "1890 footer_hp(0x20000003,15,20,0)",
                       "1890 pop_value((6,3,7,4),(6,2,7,3),0x20000003,-5,true)",
                   }));
  EXPECT_FALSE(shown) << "crashes alone are no reaction of the target";
}

// Shifting a rectangle of none values would leave the integer range.
TEST_F(Reactions, ACrashOffTheGridStaysWhereItIs) {
  act::action_t& a = use();
  act::subject_t& t = target(a);
  t.hits = 2;
  t.crash_record = std::make_unique<act::crash_record_t>();
  static_cast<act::hp_ex&>(*t.crash_record) = act::hp_ex{20, 15, 20, -5, false, 0};
  t.crash_record->serial = 77;
  t.crash_record->facing = 2;
  t.crash_record->area_before = t.crash_record->area_after = ostrel::stratum::none_rect;
  const lines_t lines = hit(t, a);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1].substr(0, 20), "1900 pop_value((-214") << lines[1];
}

TEST_F(Reactions, ReactionVoicesDropTheWeakerCryOfAPair) {
  struct row_t {
    std::vector<std::int32_t> voices;
    std::vector<std::int32_t> candidates;
    std::uint8_t flags;
    lines_t lines;
  };
  const auto at6 = [](std::int32_t kind) { return "2910 speak([(553648135,0," + std::to_string(kind) + ")],{})"; };
  const row_t rows[] = {
      {{17, 16, 15, 15}, {}, 0, {at6(15)}},
      {{16, 17}, {}, 0, {at6(16)}},
      {{34, 33}, {}, 0, {at6(33)}},
      {{34, 33}, {}, 0x02, {"3110 speak([(553648135,0,33)],{})"}},
      {{13, 12, 40}, {}, 0x01, {"1700 speak([(553648135,0,12)],{})", "1700 speak([(553648135,0,13)],{})", at6(40)}},
      {{}, {0, 0}, 0, {}},
      {{}, {}, 0, {}},
  };
  for (const row_t& r : rows) {
    act::action_t& a = use(r.flags);
    act::unit_t& u = a.user;
    u.voices = r.voices;
    u.voice_candidates = r.candidates;
    EXPECT_EQ(voices(u, a), r.lines) << ::testing::PrintToString(r.voices);
  }
}

TEST_F(Reactions, OneCandidateIsPickedAndSpokenWithTheOthers) {
  act::action_t& a = use();
  act::unit_t& u = a.user;
  u.voices = {40};
  u.voice_candidates = {21, 0, 20, 21};
  u.speech_options = {5};
  const lines_t lines = voices(u, a);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0] == "2910 speak([(553648135,0,20)],{0x00000005})" ||
              lines[0] == "2910 speak([(553648135,0,21)],{0x00000005})")
      << lines[0];
  EXPECT_EQ(lines[1], "2910 speak([(553648135,0,40)],{0x00000005})");
  // No voice: muted, or a unit record without reaction voices.
  u.no_voice = true;
  EXPECT_TRUE(voices(u, a).empty());
  u.no_voice = false;
  row.pad70[0] = 0;
  EXPECT_TRUE(voices(u, a).empty());
}

}  // namespace reactions_test
