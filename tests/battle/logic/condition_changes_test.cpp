#include "battle/logic/condition_changes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "battle/act/action.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/logic/roster/unit_change_orders.h"
#include "data/info_records.h"
#include "tests/battle/support/callback_fixtures.h"
#include "tests/battle/support/order_parts.h"
#include "tests/battle/support/rule_fixture.h"

namespace {

namespace logic = ostrel::battle::logic;
namespace act = ostrel::battle::act;

class ConditionChanges : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#####\n#a11#\n#####\n");
    u = unit('a', rule_test::enemy);
  }
  std::shared_ptr<battle_test::test_unit_t> u;
};

// The end lines by condition id: every text id once, the hug's variant, the
// timing of 0x24000015, the flag of 0x24000004, and ids without a line.
TEST_F(ConditionChanges, TheEndMessageTable) {
  const std::int32_t text_ids[] = {40, 43, 46, 49, 52, 55, 58, 63, 66, 69, 72, 81, 84, 92, 95, 203, 222, 244, 247, 283};
  std::vector<test_support::text_entry_t> entries;
  for (std::int32_t id : text_ids) entries.push_back({2, id, {std::string("T").append(std::to_string(id))}});
  texts(entries);
  struct case_t {
    std::int32_t condition;
    std::string text;
    logic::CL_TIMING timing;
    bool flag;
  };
  const case_t cases[] = {
      {0x24000001, "T40", 0, false},  {0x24000002, "T43", 0, false},  {0x24000003, "T46", 0, false},
      {0x24000004, "T49", 0, true},   {0x24000005, "T52", 0, false},  {0x24000006, "T55", 0, false},
      {0x24000007, "T203", 0, false}, {0x24000008, "T58", 0, false},  {0x24000009, "T58", 0, false},
      {0x2400000a, "T66", 0, false},  {0x2400000b, "T66", 0, false},  {0x2400000c, "T69", 0, false},
      {0x2400000d, "T69", 0, false},  {0x2400000e, "T72", 0, false},  {0x2400000f, "T72", 0, false},
      {0x24000010, "T81", 0, false},  {0x24000011, "T92", 0, false},  {0x24000015, "T63", 2, false},
      {0x24000017, "T66", 0, false},  {0x2400001a, "T222", 0, false}, {0x2400001b, "T84", 0, false},
      {0x2400001f, "T244", 0, false}, {0x24000021, "T247", 0, false}, {0x24000022, "T95", 0, false},
      {0x24000023, "T283", 0, false}, {0x24000012, "", 0, false},     {0x24000028, "", 0, false},
      {0x24000024, "", 0, false},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.condition);
    const logic::end_message_t m = logic::condition_end_message(*u, c.condition, 0x103);
    EXPECT_EQ(m.text, c.text);
    EXPECT_EQ(m.timing, c.timing);
    EXPECT_EQ(m.flag, c.flag);
  }
}

// -4 keeps the show-log serial; -3 to 4 are the timing points 1 to 8; 0 is
// the default; 5 writes nothing.
TEST_F(ConditionChanges, TimedLinesGoToTheirPoints) {
  struct case_t {
    logic::CL_TIMING timing;
    logic::CL_TIMING fallback;
    std::int32_t point;  // -1: no line
  };
  const case_t cases[] = {{-4, 0, 0}, {-3, 0, 1}, {-1, 0, 3}, {0, 2, 6}, {0, 0, 4},
                          {2, 0, 6},  {4, 0, 8},  {5, 0, -1}, {0, 5, -1}};
  static const ostrel::info::skillinf_t row{};
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.timing);
    act::action_t order(*world, *u, row, nullptr, 0, false);
    logic::push_timed_log(order, c.fallback, "line", c.timing);
    if (c.point < 0) {
      EXPECT_TRUE(order.suborders.empty());
      continue;
    }
    ASSERT_EQ(order.suborders.size(), 1u);
    const auto* line = dynamic_cast<act::show_log_t<0>*>(order.suborders[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->timing_point, c.point);
  }
}

}  // namespace

namespace {

// Every callback of a change, journaled in the order it ran.
struct journal_t {
  std::vector<std::string> lines;
  bool fell = false;
  logic::unit_change_callbacks_t callbacks() {
    logic::unit_change_callbacks_t c;
    c.log = [this](const std::string& text, logic::CL_TIMING timing, bool) {
      lines.push_back("log " + text + " " + std::to_string(timing));
    };
    c.unused = [this](bool) { lines.push_back("unused"); };
    c.footer = [this](const ostrel::battle::logic::changed_look_t& look, const act::footer_value_t&) {
      lines.push_back(std::string("footer") + (look.disguise_shown ? " disguised" : ""));
    };
    c.sight = [this](bool on) { lines.push_back(std::string("sight ") + (on ? "on" : "off")); };
    c.hug = [this](const std::shared_ptr<ostrel::battle::unit::unit_t>&, bool r) {
      lines.push_back(std::string("hug ") + (r ? "released" : "held"));
    };
    c.contact = [this](bool on) { lines.push_back(std::string("contact ") + (on ? "on" : "off")); };
    c.skip_test = [this] {
      lines.push_back("skip test");
      return fell;
    };
    c.level = [this](const ostrel::info::level_result_t&, const std::string&) { lines.push_back("level"); };
    return c;
  }
};

using lines_t = std::vector<std::string>;

// Equal lists make no callback; the sight condition calls the sight back;
// 0x24000015 ends at timing 2; a silent id writes nothing; an ended
// 0x24000028 whose unit fell skips the sight step but still writes its
// lines.
TEST_F(ConditionChanges, ACallbackPerConsequenceInItsStep) {
  texts({{2, 55, {"Sighted"}}, {2, 63, {"Awake"}}, {2, 40, {"Cured"}}});
  struct case_t {
    const char* name;
    logic::condition_ids_t before, after;
    logic::silent_ids_t silent;
    bool fell;
    lines_t lines;
  };
  const case_t cases[] = {
      {"equal lists", {0x24000006, 0x24000015}, {0x24000006, 0x24000015}, {}, false, {}},
      {"sight begins", {}, {0x24000006}, {}, false, {"sight on"}},
      {"sight ends", {0x24000006}, {}, {}, false, {"sight off", "log Sighted 0"}},
      {"timed end", {0x24000015}, {}, {}, false, {"log Awake 2"}},
      {"silent end", {0x24000001, 0x24000015}, {}, {0x24000015}, false, {"log Cured 0"}},
      {"fell", {0x24000006, 0x24000028}, {}, {}, true, {"skip test", "log Sighted 0"}},
      {"did not fall", {0x24000006, 0x24000028}, {}, {}, false, {"skip test", "sight off", "log Sighted 0"}},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    journal_t journal;
    journal.fell = c.fell;
    logic::apply_unit_change(*u, c.before, c.after, c.silent, 0, journal.callbacks());
    EXPECT_EQ(journal.lines, c.lines);
  }
}

// Inside a use the timed end line lands at timing point 6.
TEST_F(ConditionChanges, AUsesEndLineOfTiming2IsAtPoint6) {
  texts({{2, 63, {"Awake"}}});
  const ostrel::info::skillinf_t row{};
  act::action_t order(*world, *u, row, nullptr, 0, false);
  logic::push_unit_change(order, *u, {0x24000015}, {});
  ASSERT_EQ(order.suborders.size(), 1u);
  EXPECT_NE(dynamic_cast<act::show_log_t<6>*>(order.suborders[0].get()), nullptr);
  logic::push_unit_change(order, *u, {0x24000015}, {0x24000015});
  EXPECT_EQ(order.suborders.size(), 1u) << "no change, no sub-order";
}

}  // namespace

namespace {

// A unit whose maximum HP follows its form: 8 in its base row, 20 in any
// other.
class formed_unit_t : public battle_test::test_unit_t {
 public:
  using battle_test::test_unit_t::test_unit_t;
  double max_hp() const override { return data == race ? 8.0 : 20.0; }
};

class FormChanges : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("#####\n#a11#\n#####\n");
  }
  // A unit of the type standing in another form than its base row.
  std::shared_ptr<formed_unit_t> formed(std::uint32_t type, double hp) {
    auto u = std::make_shared<formed_unit_t>(world_unit_args(&unit_row(0x161), cell_of('a'), type));
    u->data = &unit_row(0x170);
    u->hp_value = hp;
    world->units[static_cast<std::int32_t>(u->serial)] = u;
    return u;
  }
};

// A disguise that begins on a unit that is no enemy takes it back to its
// base row with no name and no marker shown.
TEST_F(FormChanges, ADisguiseOnANonEnemyShowsItsBaseRowWithoutAName) {
  auto u = formed(rule_test::valet, 5.0);
  std::vector<std::string> footers;
  logic::unit_change_callbacks_t callbacks;
  callbacks.footer = [&](const logic::changed_look_t& look, const act::footer_value_t& footer) {
    footers.push_back("name '" + std::string(footer.text.view()) + "' marker " + std::to_string(look.marker));
  };
  logic::apply_unit_change(*u, {}, {0x24000019}, {}, 0, callbacks);
  EXPECT_EQ(u->data, u->race);
  EXPECT_EQ(footers, std::vector<std::string>{"name '' marker 0"});
}

// A lowered maximum keeps the HP, except for a hostile unit losing its form
// marker, whose HP is clamped into [1, new maximum] (NaN gives 1).
TEST_F(FormChanges, ALoweredMaximumClampsOnlyAHostileUnitLosingItsMarker) {
  struct case_t {
    const char* name;
    std::uint32_t type;
    double hp;
    double expected;
  };
  const case_t cases[] = {
      {"hostile above the new maximum", rule_test::enemy, 15.0, 8.0},
      {"hostile below 1", rule_test::enemy, 0.25, 1.0},
      {"hostile NaN", rule_test::enemy, std::nan(""), 1.0},
      {"friendly keeps its HP", rule_test::valet, 15.0, 15.0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    auto u = formed(c.type, c.hp);
    logic::apply_unit_change(*u, {0x24000012}, {}, {}, 0, {});
    EXPECT_EQ(u->max_hp(), 8.0);
    EXPECT_EQ(u->hp(), c.expected);
    world->units.erase(static_cast<std::int32_t>(u->serial));
  }
}

// Ending 0x24000028 on an enemy in the turn flow defeats it: it leaves the
// world and its form step is skipped (no footer orders), while its end line
// is still written.
TEST_F(FormChanges, AnEndedSkipConditionRemovesAnEnemyInTheTurnFlow) {
  texts({{2, 40, {"Cured"}}});
  auto u = formed(rule_test::enemy, 5.0);
  const auto serial = static_cast<std::int32_t>(u->serial);
  logic::orders_t orders;
  logic::push_unit_change_orders(orders, *u, {0x24000001, 0x24000012, 0x24000028}, {}, {}, nullptr);
  EXPECT_FALSE(world->units.contains(serial)) << "defeated";
  EXPECT_NE(u->data, u->race) << "the form step was skipped";
  bool logged = false;
  for (const auto& order : orders) {
    EXPECT_EQ(dynamic_cast<act::modify_actor_t*>(order.get()), nullptr);
    if (const auto* line = dynamic_cast<act::log_t*>(order.get()); line && line->text.view() == "Cured")
      logged = true;
  }
  EXPECT_TRUE(logged);
}

}  // namespace

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;

using rule_test::FloorCallbacks;
using rule_test::suborders_of;

TEST_F(FloorCallbacks, ChangeIntoTheOrderShowsLevelAuraAndHugEnd) {
  auto user = unit('a');
  auto u = unit('b', rule_test::valet);
  act::action_t order(*world, *user, use_row, nullptr, 0, false);
  order.targets.emplace_back(*u);
  const unit_change_into_order_t change{order, u};
  change.level_change({2, 0, 0}, ostrel::basic_string_t("up"));
  change.level_change({1, 0, 0}, ostrel::basic_string_t());
  change.aura(true);
  u->area = {3, 1, 4, 2};
  u->dir = 5;
  changed_units().clear();
  change.moved(u, true);
  change.moved(u, false);
  change.changed(false);
  EXPECT_FALSE(change.query());

  const auto levels = suborders_of<act::show_levelup_t>(order);
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0]->serial, u->serial);
  EXPECT_EQ(levels[0]->levels_gained, 2);
  EXPECT_EQ(levels[0]->kind_flags, 0x02);
  EXPECT_TRUE(levels[0]->pop_flag);
  EXPECT_EQ(rule_test::timed_log_lines(order), (std::vector<std::string>{"8 up"})) << "an empty text adds no line";
  const auto auras = suborders_of<act::change_aura_so>(order);
  ASSERT_EQ(auras.size(), 1u);
  EXPECT_EQ(auras[0]->aura, 2);
  EXPECT_TRUE(auras[0]->aura_flag);
  const auto ends = suborders_of<act::end_hug_so>(order);
  ASSERT_EQ(ends.size(), 1u) << "only the flagged move ends the hug";
  EXPECT_EQ(ends[0]->x, 3);
  EXPECT_EQ(ends[0]->dir, 5);
  EXPECT_EQ(order.targets[0].area_after, u->area);
  EXPECT_EQ(changed_units().size(), 3u);
  changed_units().clear();
}

}  // namespace
