#include "battle/logic/use/use_engine.h"

#include <gtest/gtest.h>

#include <cfloat>

#include <map>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/btSystem.h"
#include "battle/logic/action.h"
#include "battle/logic/use/use_entries.h"
#include "battle/logic/use_context.h"
#include "battle/logic/warping.h"
#include "battle/unit/object.h"
#include "data/dung2_record.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/valets.h"
#include "tests/battle/support/range_docs.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/record_printer.h"

namespace {

using namespace ostrel::battle::logic;
using ostrel::test::record_printer_t;
namespace act = ostrel::battle::act;

constexpr std::int32_t east_unit = 0x22000101;    // the unit one cell east
constexpr std::int32_t east_line = 0x22000102;    // each unit of three cells east
constexpr std::int32_t east_cells = 0x22000103;   // three cells east, as cells
constexpr std::int32_t skill_id = 0x10000040;

// An action that journals what the engine asks it.
class probe_t : public action_t,
                public has_is_hit_t,
                public has_global_before_compute_t,
                public has_global_after_compute_t {
 public:
  probe_t(act::action_t* order, unit_status_t& user, use_context_t& use, const ostrel::info::skillinf_t& row,
          std::vector<std::string>& journal)
      : action_t(order, user, use, row), journal(journal), tag(std::to_string(row.args[1])) {}
  bool is_hit(unit_status_t&) override {
    journal.push_back(tag + ".hit");
    return (args() & 1) != 0;
  }
  bool compute(act::subject_t&, unit_status_t&) override {
    journal.push_back(tag + ".compute");
    return false;
  }
  bool global_before_compute(status_list_t&) override {
    journal.push_back(tag + ".before");
    return (args() & 2) != 0;
  }
  bool counts_for_outcome() const override { return (args() & 4) == 0; }
  void global_after_compute(status_list_t&, std::int32_t level) override {
    journal.push_back(tag + ".after " + std::to_string(level));
  }
  // Parameter 2: bit 0 the hit test says yes, bit 1 the before hook says
  // yes, bit 2 the hook does not count.
  std::int32_t args() const { return record->args[2]; }

  std::vector<std::string>& journal;
  std::string tag;
};

class UseEngine : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    battle_test::range_doc_t()
        .pattern(east_unit, 1, 0x100, {{1, 0}})
        .pattern(east_line, 1, 0x100, {{1, 0, 2, 0, 3, 0}})
        .pattern(east_cells, 1, 0, {{1, 0, 2, 0, 3, 0}})
        .put();
  }
  // The rows of the table: the skill and its effect rows.
  void table(const std::vector<const rule_test::skill_row_t*>& rows) { skill_table(rows); }
  const ostrel::info::skillinf_t& row(std::int32_t id) {
    return *ostrel::fld_t<ostrel::info::skillinf_t>::instance().find(id);
  }
  std::shared_ptr<battle_test::test_unit_t> put(char letter, std::uint32_t type) {
    auto u = unit(letter, type);
    names_[u->serial] = letter;
    return u;
  }
  // A strike at the unit east of the user through the engine: fixed 12,
  // defence ignored, no attribute; its order.
  std::shared_ptr<act::action_t> strike_east(const std::shared_ptr<battle_test::test_unit_t>& user) {
    auto& s = skill(skill_id).put<std::int32_t>(12, east_unit).code(2).flag(84, 0x30);
    s.put<std::uint8_t>(32, 0x90).real(0, 1.0f).real(1, 12.0f).real(2, 1.0f).put<std::int32_t>(68, -1);
    table({&s});
    use_context_t use(&row(skill_id), 0, nullptr, 0);
    use_args_t args;
    args.unit = user;
    args.use = &use;
    std::shared_ptr<act::action_t> order;
    EXPECT_EQ(run(args, order), 1);
    return order;
  }
  // The use's order and what the world was asked for, in one line.
  std::string journal(const act::action_t& order) const {
    record_printer_t p("use");
    p.field("use_state", order.hit_level).field("at_user", order.at_user);
    p.field("cells", static_cast<std::int32_t>(order.cells.size()));
    std::string subjects;
    for (const act::subject_t& s : order.targets) {
      record_printer_t one("subject");
      one.field("unit", std::string(1, names_.count(s.serial) ? names_.at(s.serial) : '?'));
      one.field("hit_state", s.hits).field("turn_dir", s.turn_dir).field("forced_miss", s.forced_miss);
      subjects += one.str();
    }
    p.raw("subjects", "[" + subjects + "]");
    return p.str();
  }
  // The order's log lines, "|" between them.
  static std::string log_lines(const act::action_t& order) {
    std::string lines;
    for (const auto& so : order.suborders) {
      const auto* line = dynamic_cast<const act::show_log_t<0>*>(so.get());
      if (!line) continue;
      if (!lines.empty()) lines += '|';
      lines += line->text.c_str();
    }
    return lines;
  }
  // The use's actions are probes that journal into journal_.
  void with_probes(use_args_t& args) {
    args.maker = [this](act::action_t* order, unit_status_t& user, use_context_t& u, const ostrel::info::skillinf_t& r,
                        const ostrel::info::skillinf_t*) -> std::unique_ptr<action_t> {
      return std::make_unique<probe_t>(order, user, u, r, journal_);
    };
  }
  // A plain use of the skill by the unit with probe actions: its order.
  std::shared_ptr<act::action_t> probe_use(const std::shared_ptr<battle_test::test_unit_t>& unit, std::int32_t id) {
    use_context_t use(&row(id), 0, nullptr, 0);
    use_args_t args;
    args.unit = unit;
    args.use = &use;
    with_probes(args);
    std::shared_ptr<act::action_t> order;
    run(args, order);
    return order;
  }
  std::int32_t run(use_args_t& args, std::shared_ptr<act::action_t>& order) {
    args.orders = &orders;
    args.out_order = &order;
    return execute_use(args);
  }

  order_list_t orders;
  std::map<std::uint32_t, char> names_;
  std::vector<std::string> journal_;
};

// The order of the protocol: every before hook once, then per target the hit
// tests and the computes of the actions that accept it, then the after hooks.
TEST_F(UseEngine, TheProtocolRunsHooksHitTestsAndComputesInOrder) {
  floor("#######\n#1abc1#\n#######\n");
  auto a = put('a', rule_test::player);
  put('b', rule_test::enemy);
  put('c', rule_test::valet);
  auto& s = skill(skill_id).put<std::int32_t>(12, east_cells).put<std::int32_t>(16, 0x220000F0).code(30).param(1, 1).param(2, 1 | 4).flag(84, 0x30).flag(85, 0x10);
  // Effect row 2 only accepts hostile units (mask 0x08), and its before hook
  // counts and succeeds.
  auto& e2 = skill(skill_id | 0x800000).code(30).param(1, 2).param(2, 2).relation(0x08).put(20, 1);
  table({&s, &e2});
  use_context_t use(&row(skill_id), 0, nullptr, 0);
  use_args_t args;
  args.unit = a;
  args.use = &use;
  with_probes(args);
  std::shared_ptr<act::action_t> order;
  EXPECT_EQ(run(args, order), 1);
  ASSERT_NE(order, nullptr);
  // The skill's own row (tag 1) first; row 2 has no flag byte 5 bit 5.
  const std::vector<std::string> want{"1.before",  "2.before",  "1.hit",     "1.compute", "2.compute",
                                      "1.hit",     "1.compute", "1.after 2", "2.after 2"};
  EXPECT_EQ(journal_, want);
  // b is hit by row 1's test; c passes only row 1, whose test also says yes;
  // row 2's counted hook made the use effective.
  EXPECT_EQ(journal(*order),
            "use(use_state=2,at_user=false,cells=3,subjects=[subject(unit=\"b\",hit_state=2,turn_dir=-1,"
            "forced_miss=false)subject(unit=\"c\",hit_state=2,turn_dir=-1,forced_miss=false)])");
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(orders.front(), order);
}

// An action whose before hook replaces the use's targets with one unit of
// its own choosing, as the summons do.
class swap_in_t : public action_t, public has_global_before_compute_t {
 public:
  swap_in_t(act::action_t* order, unit_status_t& user, use_context_t& use, const ostrel::info::skillinf_t& row,
            std::shared_ptr<ostrel::battle::unit::unit_t> brought, std::vector<std::string>& journal)
      : action_t(order, user, use, row), brought(std::move(brought)), journal(journal) {}
  bool global_before_compute(status_list_t& targets) override {
    targets.clear();
    add_target(targets, brought);
    return true;
  }
  bool compute(act::subject_t&, unit_status_t& target) override {
    journal.push_back(target.unit == brought ? "brought" : "other");
    return false;
  }
  std::shared_ptr<ostrel::battle::unit::unit_t> brought;
  std::vector<std::string>& journal;
};

TEST_F(UseEngine, TargetsABeforeHookBringsAreTheOnesTheUseSees) {
  floor("#######\n#1abc1#\n#######\n");
  auto a = put('a', rule_test::player);
  put('b', rule_test::enemy);
  auto c = put('c', rule_test::enemy);
  table({&skill(skill_id).put<std::int32_t>(12, east_unit).code(30).flag(84, 0x30)});
  use_context_t use(&row(skill_id), 0, nullptr, 0);
  use_args_t args;
  args.unit = a;
  args.use = &use;
  args.maker = [this, c](act::action_t* order, unit_status_t& user, use_context_t& u,
                         const ostrel::info::skillinf_t& r, const ostrel::info::skillinf_t*) -> std::unique_ptr<action_t> {
    return std::make_unique<swap_in_t>(order, user, u, r, c, journal_);
  };
  std::shared_ptr<act::action_t> order;
  EXPECT_EQ(run(args, order), 1);
  EXPECT_EQ(journal_, std::vector<std::string>{"brought"}) << "b, in the area, was dropped by the hook";
  EXPECT_EQ(journal(*order),
            "use(use_state=2,at_user=false,cells=1,subjects=[subject(unit=\"c\",hit_state=2,turn_dir=-1,"
            "forced_miss=false)])");
}

// The summons bring their own targets, so their hooks run on an empty area;
// other hooks wait for a target there.
TEST_F(UseEngine, ASummonsHookRunsEvenOnAnAreaThatHoldsNobody) {
  floor("#######\n#1a1c1#\n#######\n");
  auto a = put('a', rule_test::player);
  auto c = put('c', rule_test::enemy);
  const std::pair<std::int32_t, std::vector<std::string>> cases[] = {
      {12, {"brought"}}, {71, {"brought"}}, {75, {"brought"}}, {30, {}}};
  std::vector<const rule_test::skill_row_t*> rows;
  std::int32_t id = skill_id;
  for (const auto& [code, expected] : cases) rows.push_back(&skill(id++).put<std::int32_t>(12, east_unit).code(code).flag(84, 0x30));
  table(rows);
  id = skill_id;
  for (const auto& [code, expected] : cases) {
    journal_.clear();
    use_context_t use(&row(id++), 0, nullptr, 0);
    use_args_t args;
    args.unit = a;
    args.use = &use;
    args.maker = [this, c](act::action_t* order, unit_status_t& user, use_context_t& u,
                           const ostrel::info::skillinf_t& r,
                           const ostrel::info::skillinf_t*) -> std::unique_ptr<action_t> {
      return std::make_unique<swap_in_t>(order, user, u, r, c, journal_);
    };
    std::shared_ptr<act::action_t> order;
    run(args, order);
    EXPECT_EQ(journal_, expected) << "effect type " << code;
  }
}

// use_state and hit_state over the hit test, the counting of the before
// hook and a row that accepts no target.
TEST_F(UseEngine, UseStateAndHitStateFollowHooksAndHitTests) {
  struct case_t {
    const char* name;
    std::int32_t probe;      // parameter 2 of the probe row
    std::uint8_t hit_test;   // flag byte 5 of the row
    std::uint32_t relation;  // target mask
    std::int32_t use_state;
    std::int32_t hit_state;
  };
  const case_t cases[] = {
      {"no hit test", 4, 0, 0, 2, 2},
      {"failed hit test", 4, 0x10, 0, 0, 0},
      {"passed hit test", 5, 0x10, 0, 2, 2},
      {"counted hook says no", 0, 0x10, 0, 1, 0},
      {"counted hook says yes", 2, 0x10, 0, 2, 0},
      {"the row skips the target's side", 4, 0, 0x02, 0, 0},
  };
  floor("######\n#1ab1#\n######\n");
  auto a = put('a', rule_test::player);
  put('b', rule_test::enemy);
  std::vector<const rule_test::skill_row_t*> rows;
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const case_t& c = cases[n];
    auto& s = skill(skill_id + static_cast<std::int32_t>(n)).put<std::int32_t>(12, east_unit).code(30);
    s.param(2, c.probe).flag(84, 0x30).flag(85, c.hit_test).relation(static_cast<std::int32_t>(c.relation));
    rows.push_back(&s);
  }
  table(rows);
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const case_t& c = cases[n];
    SCOPED_TRACE(c.name);
    const auto order = probe_use(a, skill_id + static_cast<std::int32_t>(n));
    ASSERT_EQ(order->targets.size(), 1u);
    EXPECT_EQ(order->hit_level, c.use_state);
    EXPECT_EQ(order->targets.front().hits, c.hit_state);
  }
}

TEST_F(UseEngine, ScriptedUses) {
  struct case_t {
    const char* name;
    std::int32_t range;
    std::int32_t main_code;  // 1: an object's row
    std::int32_t whole_area;
    bool forced;
    bool trap;
    std::int32_t answer;
    const char* journal;
  };
  const case_t cases[] = {
      {"strike", east_unit, 30, 0, false, false, 1,
       "use(use_state=2,at_user=false,cells=1,subjects=[subject(unit=\"b\",hit_state=2,turn_dir=-1,"
       "forced_miss=false)])"},
      {"self-area use", east_cells, 30, 1, false, false, 1, "use(use_state=0,at_user=false,cells=1,subjects=[])"},
      {"empty area", east_cells, 30, 0, false, false, 0, "use(use_state=0,at_user=false,cells=0,subjects=[])"},
      {"forced target", east_cells, 30, 0, true, false, 1,
       "use(use_state=2,at_user=true,cells=1,subjects=[subject(unit=\"c\",hit_state=2,turn_dir=-1,"
       "forced_miss=false)])"},
      {"trap-triggered use", east_unit, 30, 0, false, true, 1,
       "use(use_state=0,at_user=false,cells=1,subjects=[subject(unit=\"b\",hit_state=1,turn_dir=-1,"
       "forced_miss=true)])"},
      {"thrown object", east_unit, 1, 0, false, false, 1,
       "use(use_state=2,at_user=false,cells=1,subjects=[subject(unit=\"b\",hit_state=2,turn_dir=-1,"
       "forced_miss=false)])"},
  };
  std::vector<const rule_test::skill_row_t*> rows;
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const std::int32_t id = skill_id + static_cast<std::int32_t>(n);
    rows.push_back(&skill(id).put<std::int32_t>(12, cases[n].range).code(cases[n].main_code).flag(84, 0x30));
    // The plain hit as the effect row.
    rows.push_back(&skill(id | 0x800000).code(30));
  }
  table(rows);
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const case_t& c = cases[n];
    SCOPED_TRACE(c.name);
    floor("##########\n#1ab1111c#\n##########\n");
    auto a = put('a', rule_test::player);
    auto b = put('b', rule_test::enemy);
    auto far = put('c', rule_test::enemy);
    if (c.range == east_cells && !c.forced) world->units.erase(static_cast<std::int32_t>(b->serial));
    use_context_t use(&row(skill_id + static_cast<std::int32_t>(n)), 0, nullptr, 0);
    if (c.trap) {
      use.trigger_trap.serial = 0x20000001;
      use.enabled = 0;
    }
    use_args_t args;
    args.unit = a;
    args.use = &use;
    args.whole_area = c.whole_area;
    if (c.forced) args.forced_target = far;
    std::shared_ptr<act::action_t> order;
    EXPECT_EQ(run(args, order), c.answer);
    EXPECT_EQ(journal(*order), c.journal);
    EXPECT_EQ(orders.size(), c.answer ? 1u : 0u);
    orders.clear();
  }
}

// A strike with the real attack: the target loses the fixed damage from its
// HP as the rules read it, capped at its maximum, turns to the user and, at
// 10 HP, falls; its record carries the change that pops. A unit at full HP
// keeps the largest double as its HP, from which nothing could be taken.
TEST_F(UseEngine, AStrikeWithTheAttackHurtsTheTarget) {
  struct case_t {
    const char* name;
    float max_hp;
    double hp, after;
    std::int32_t popped, doa;
  } const cases[] = {
      {"10 of 10 HP", 10.0f, 10.0, -2.0, -12, 1},
      {"full at 50", 50.0f, DBL_MAX, 38.0, -12, 0},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    floor("#####\n#1ab#\n#####\n");
    auto a = put('a', rule_test::player);
    unit_row(0x100 + 'b').params[0] = c.max_hp;
    auto b = put('b', rule_test::enemy);
    b->hp_value = c.hp;
    const std::shared_ptr<act::action_t> order = strike_east(a);
    EXPECT_EQ(journal(*order),
              "use(use_state=2,at_user=false,cells=1,subjects=[subject(unit=\"b\",hit_state=2,turn_dir=6,"
              "forced_miss=false)])");
    EXPECT_DOUBLE_EQ(b->hp(), c.after);
    const act::subject_t& hit = order->targets.front();
    ASSERT_NE(hit.hp, nullptr);
    EXPECT_DOUBLE_EQ(hit.hp->amount, -12.0);
    EXPECT_EQ(hit.hp->shown_amount(), c.popped);
    EXPECT_EQ(hit.doa, c.doa);
  }
}

// The order is shown with the motion its row names; the "this row" word
// names the row's own id, and a replacement row's word is the one shown.
TEST_F(UseEngine, TheOrderTakesTheMotionItsRowNames) {
  floor("#####\n#1ab#\n#####\n");
  auto a = put('a', rule_test::player);
  put('b', rule_test::enemy);
  struct case_t {
    std::int32_t id, word, motion;
  } const cases[] = {{skill_id, 0, 0},
                     {skill_id + 1, 0x23000001, 0x23000001},
                     {skill_id + 2, 0x230000B6, 0x230000B6},
                     {skill_id + 3, 0x23FFFFFF, skill_id + 3}};
  std::vector<const rule_test::skill_row_t*> rows;
  for (const case_t& c : cases)
    rows.push_back(&skill(c.id).put<std::int32_t>(8, c.word).put<std::int32_t>(12, east_unit).code(2).flag(84, 0x30));
  table(rows);
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.motion, probe_use(a, c.id)->motion_number);
  }
  // A use shown as another row takes the shown row's motion.
  use_context_t use(&row(skill_id + 1), 0, nullptr, 0);
  use.origin = &row(skill_id + 3);
  use_args_t args;
  args.unit = a;
  args.use = &use;
  with_probes(args);
  std::shared_ptr<act::action_t> order;
  run(args, order);
  ASSERT_NE(nullptr, order);
  EXPECT_EQ(skill_id + 3, order->motion_number);
}

// Every party use carries the automatic capture: the player's strike that
// fells an enemy with all of its HP at once captures its kind as a valet,
// and a target the strike misses is not made a hit by it.
TEST_F(UseEngine, ThePlayersFellingStrikeCapturesTheEnemy) {
  floor("#####\n#1ab#\n#####\n");
  auto a = put('a', rule_test::player);
  auto b = put('b', rule_test::enemy);
  constexpr std::int32_t kind = 0x01000400;
  test_support::fld_record_t valet_row(76);
  valet_row.i32(0, kind).i32(8, 0x21FFFFFF).i32(12, 1).i32(16, 1);
  ASSERT_TRUE(test_support::put_fld_table("btUnit", 76, {valet_row}));
  capture_t capture;
  capture.key = 0x100 + 'b';
  capture.valet = kind;
  capture.limit = 3;
  captures({capture});
  texts({{2, 293, {"<unit> joins"}}});
  const std::shared_ptr<act::action_t> order = strike_east(a);
  ASSERT_EQ(order->targets.size(), 1u);
  EXPECT_EQ(order->targets.front().capture_kind, 4);
  EXPECT_NE(ostrel::data::valet_record(kind), nullptr);
  EXPECT_EQ(world->capture_count, 1);
  EXPECT_NE(log_lines(*order).find("joins"), std::string::npos) << log_lines(*order);
  EXPECT_LT(b->hp(), 1.0);
  ostrel::data::unit_entry_map().clear();
  ostrel::data::game_sections().cvalet.get_for_update().clear();
}

TEST_F(UseEngine, ThePlayerRemembersTheUnitsAMarkingRowReached) {
  floor("######\n#1ab1#\n######\n");
  auto p = player_unit('a');
  auto b = put('b', rule_test::enemy);
  // Row 1 marks (flag byte 3 bit 2); row 2 marks but skips the target's side.
  auto& marking = skill(skill_id).put<std::int32_t>(12, east_unit).code(30).flag(83, 0x04).flag(84, 0x30);
  auto& skipping =
      skill(skill_id + 1).put<std::int32_t>(12, east_unit).code(30).flag(83, 0x04).flag(84, 0x30).relation(0x02);
  auto& plain = skill(skill_id + 2).put<std::int32_t>(12, east_unit).code(30).flag(84, 0x30);
  table({&marking, &skipping, &plain});
  for (const std::int32_t id : {skill_id, skill_id + 1, skill_id + 2}) {
    SCOPED_TRACE(id - skill_id);
    use_context_t use(&row(id), 0, nullptr, 0);
    use_args_t args;
    args.unit = p;
    args.use = &use;
    std::shared_ptr<act::action_t> order;
    run(args, order);
    ASSERT_EQ(order->targets.size(), 1u);
    EXPECT_EQ(order->targets.front().hits, id == skill_id + 1 ? 0 : 2);
    EXPECT_EQ(p->marks.count(static_cast<std::int32_t>(b->serial)), id == skill_id ? 1u : 0u);
    clear_use_lists(*world);
    EXPECT_TRUE(p->marks.empty()) << "a new use forgets them";
  }
}

// The use message: the use's own line, the alternative line, the chosen
// cells line, the deferred line and the lines by the row's flags, each with
// the user's coloured name.
TEST_F(UseEngine, TheUseMessageFollowsTheUseAndItsRow) {
  struct case_t {
    const char* name;
    std::size_t flag_offset;
    std::uint8_t flag_bits;
    std::int32_t text_id;
    std::uint8_t alt;
    bool named;  // the row has a name in group 1
    std::uint8_t show;
    const char* lines;
  };
  const case_t cases[] = {
      {"own line with the row's text", 84, 0x01, 900, 0, true, 1, "own [80ffff]Ann[] Bash"},
      {"alternative line", 80, 0, 0, 1, false, 1, "alt [80ffff]Ann[]"},
      {"chosen cells", 84, 0x80, 0, 0, false, 1, "cells [80ffff]Ann[]"},
      {"deferred to the targets", 87, 0x80, 0, 0, true, 1, "later [80ffff]Ann[]"},
      {"the row's own line", 84, 0x01, 0, 0, true, 1, "row [80ffff]Ann[] [ff80ff]Bash[]"},
      {"a party user's line", 81, 0x10, 0, 0, true, 1, "party [80ffff]Ann[] [ff80ff]Bash[]"},
      {"announced", 85, 0x01, 0, 0, true, 1, "announce [80ffff]Ann[] [ff80ff]Bash[]"},
      {"the row named as an item", 85, 0x04, 0, 0, true, 1, "item [80ffff]Ann[] [ffff40]Bash[]"},
      {"no flag, no line", 80, 0, 0, 0, true, 1, ""},
      {"a row without a name", 85, 0x01, 0, 0, false, 1, ""},
      {"not asked to show", 85, 0x01, 0, 0, true, 0, ""},
  };
  floor("######\n#1ab1#\n######\n");
  auto a = put('a', rule_test::player);
  put('b', rule_test::enemy);
  std::vector<test_support::text_entry_t> entries{
      {1, 0x161, {"Ann"}},         {1, 900, {"own <unit> <str>"}},       {1, 151, {"alt <unit>"}},
      {1, 152, {"cells <unit>"}},  {1, 203, {"later <unit>"}},           {1, 155, {"row <unit> <skill>"}},
      {1, 229, {"party <unit> <skill>"}}, {1, 230, {"other <unit> <skill>"}}, {1, 153, {"announce <unit> <skill>"}},
      {1, 154, {"item <unit> <item>"}}};
  std::vector<const rule_test::skill_row_t*> rows;
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const std::int32_t id = skill_id + static_cast<std::int32_t>(n);
    auto& s = skill(id).put<std::int32_t>(12, east_unit).code(30).flag(84, 0x30);
    rows.push_back(&s.flag(cases[n].flag_offset, cases[n].flag_bits));
    if (cases[n].named) entries.push_back({1, id, {"Bash"}});
  }
  texts(entries);
  table(rows);
  for (std::size_t n = 0; n < std::size(cases); ++n) {
    const case_t& c = cases[n];
    SCOPED_TRACE(c.name);
    use_context_t use(&row(skill_id + static_cast<std::int32_t>(n)), 0, nullptr, 0);
    use.text_id = c.text_id;
    use.alt_message = c.alt;
    use_args_t args;
    args.unit = a;
    args.use = &use;
    args.show_flags = c.show;
    std::shared_ptr<act::action_t> order;
    run(args, order);
    EXPECT_EQ(log_lines(*order), c.lines);
  }
}

// A target whose passive 139 names the used skill lets it pass: no hit, no
// compute; another skill still reaches it.
TEST_F(UseEngine, APassive139TargetLetsTheNamedSkillPass) {
  floor("######\n#1ab1#\n######\n");
  auto a = put('a', rule_test::player);
  auto b = put('b', rule_test::enemy);
  passive(*b, 139, skill_id);
  auto& named = skill(skill_id).put<std::int32_t>(12, east_unit).code(30).param(1, 1).flag(84, 0x30);
  auto& other = skill(skill_id + 1).put<std::int32_t>(12, east_unit).code(30).param(1, 2).flag(84, 0x30);
  table({&named, &other});
  for (const std::int32_t id : {skill_id, skill_id + 1}) {
    SCOPED_TRACE(id - skill_id);
    journal_.clear();
    const auto order = probe_use(a, id);
    ASSERT_EQ(order->targets.size(), 1u);
    EXPECT_EQ(order->targets.front().hits, id == skill_id ? 0 : 2);
    const std::vector<std::string> want =
        id == skill_id ? std::vector<std::string>{"1.before", "1.after 2"}
                       : std::vector<std::string>{"2.before", "2.compute", "2.after 2"};
    EXPECT_EQ(journal_, want);
  }
}

// The closing records: the world's pending discard goes with the first use
// that reaches something, a loud row leaves the user's cell on the floor's
// record, and a warped unit is put back.
TEST_F(UseEngine, TheUseClosesWithTheFloorRecords) {
  floor("#######\n#1ab11#\n#######\n");
  auto a = put('a', rule_test::player);
  auto b = put('b', rule_test::enemy);
  auto& loud = skill(skill_id).put<std::int32_t>(12, east_unit).code(30).flag(84, 0x30);
  table({&loud});
  const auto pending = std::make_shared<int>(0);
  world->pending_discard = pending;
  ostrel::data::dung2_section().word_queue.clear();
  relocation_t moved;
  moved.from = {{b->x, b->y}, b->dir};
  moved.to = {{4, 1}, 2};
  moved.unit = b;
  moved.origin = b;
  use_context_t use(&row(skill_id), 0, nullptr, 0);
  use_args_t args;
  args.unit = a;
  args.use = &use;
  args.with_self = std::make_shared<warping_t>(moved);
  EXPECT_EQ(b->cell(), (ostrel::stratum::point_t{4, 1}));
  std::shared_ptr<act::action_t> order;
  EXPECT_EQ(run(args, order), 1);
  EXPECT_EQ(world->pending_discard, nullptr);
  const auto* discard = dynamic_cast<const act::discard_object_t*>(order->suborders.front().get());
  ASSERT_NE(discard, nullptr);
  EXPECT_EQ(discard->held_object, pending);
  EXPECT_EQ(discard->timing_point, 2);
  EXPECT_EQ(ostrel::data::dung2_section().word_queue,
            std::deque<std::uint32_t>{static_cast<std::uint32_t>(ostrel::stratum::to_grid_no(cell_of('a')))});
  EXPECT_EQ(b->cell(), cell_of('b')) << "the warp step put it back";
  use_context_t again(&row(skill_id), 0, nullptr, 0);
  args.use = &again;
  args.with_self = nullptr;
  run(args, order);
  EXPECT_EQ(ostrel::data::dung2_section().word_queue.size(), 1u) << "a cell is kept once";
}

// The used item lying on the floor counts down: a stack loses one piece, the
// last piece leaves the floor. Either way the order lists the object as used.
TEST_F(UseEngine, AnItemUsedFromTheFloorCountsDown) {
  floor("#####\n#1ab#\n#####\n");
  auto a = put('a', rule_test::player);
  put('b', rule_test::enemy);
  auto& s = skill(skill_id).put<std::int32_t>(12, east_unit).code(30).flag(84, 0x30);
  table({&s});
  auto& item_row = unit_row(0x06000001);
  item_row.kind = 6;
  for (const std::int32_t count : {3, 1}) {
    SCOPED_TRACE(count);
    ostrel::battle::unit::object_args_t object_args;
    object_args.system = world.get();
    object_args.data = &item_row;
    object_args.serial = ostrel::battle::unit::make_serial(world->stratum_cell);
    auto item = std::make_shared<ostrel::battle::unit::litem_t>(object_args, cell_of('a'),
                                                                 battle_test::test_item(0x06000001, false));
    item->item.set_count(count);
    world->cell_index.add(item);
    use_context_t use(std::static_pointer_cast<ostrel::battle::unit::object_t>(item), &row(skill_id), 0);
    use_args_t args;
    args.unit = a;
    args.use = &use;
    std::shared_ptr<act::action_t> order;
    EXPECT_EQ(run(args, order), 1);
    const bool lying = world->cell_index.any_at(ostrel::stratum::to_grid_no(cell_of('a')),
                                                [&](const auto& o) { return o == item; });
    EXPECT_EQ(item->item.count, count == 3 ? 2 : 1);
    EXPECT_EQ(lying, count == 3);
    ASSERT_NE(order->item_use, nullptr);
    EXPECT_EQ(order->item_use->slot, use_context_t::no_slot);
    ASSERT_EQ(order->item_use->used.size(), 1u);
    EXPECT_EQ(order->item_use->used.front().serial, item->serial);
    EXPECT_EQ(order->item_use->used.front().object, item);
    world->cell_index.erase_serial(item->serial);
  }
}

// In the world's own-cells mode a unit on the user's cell is passed over:
// a subject that is not affected, without computes.
TEST_F(UseEngine, TheOwnCellsModePassesOverTheUsersCell) {
  floor("####\n#1a#\n####\n");
  auto a = put('a', rule_test::player);
  auto& s = skill(skill_id).code(30).flag(84, 0x30);
  table({&s});
  for (const bool own_cells : {false, true}) {
    SCOPED_TRACE(own_cells);
    world->own_cells = own_cells;
    journal_.clear();
    use_context_t use(&row(skill_id), 0, nullptr, 0);
    use_args_t args;
    args.unit = a;
    args.use = &use;
    args.forced_target = a;
    with_probes(args);
    std::shared_ptr<act::action_t> order;
    run(args, order);
    ASSERT_NE(order, nullptr);
    ASSERT_EQ(order->targets.size(), 1u);
    EXPECT_EQ(order->targets.front().hits, own_cells ? 1 : 2);
    const std::vector<std::string> want = own_cells
                                              ? std::vector<std::string>{"0.before", "0.after 1"}
                                              : std::vector<std::string>{"0.before", "0.compute", "0.after 2"};
    EXPECT_EQ(journal_, want);
  }
  world->own_cells = false;
}

TEST_F(UseEngine, ARandomTurnNeverKeepsTheFacing) {
  floor("#####\n#1a1#\n#####\n");
  auto a = put('a', rule_test::player);
  auto& s = skill(skill_id).put<std::int32_t>(12, east_cells).code(30);
  table({&s});
  for (std::uint32_t seed = 1; seed < 40; ++seed) {
    seed_streams(seed);
    a->dir = static_cast<std::int32_t>(seed % 7);
    const std::int32_t before = a->dir;
    use_context_t use(&row(skill_id), 0, nullptr, 0);
    const use_turn_flags_t flags{0, 1};
    use_args_t args;
    args.unit = a;
    args.use = &use;
    args.turn_flags = &flags;
    std::shared_ptr<act::action_t> order;
    EXPECT_EQ(run(args, order), 1) << "a random turn makes the own cell part of the area";
    EXPECT_NE(a->dir, before);
    EXPECT_GE(a->dir, 0);
    EXPECT_LE(a->dir, 7);
  }
}

}  // namespace
