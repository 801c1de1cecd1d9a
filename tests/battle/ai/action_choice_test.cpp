#include "battle/ai/action_choice.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/ai/warpable.h"
#include "battle/ai/weighted_choice.h"
#include "battle/logic/turn/turn_upkeep.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"
#include "data/game_document.h"
#include "tests/battle/support/ai_fixture.h"
#include "tests/battle/support/range_docs.h"
#include "tests/support/record_printer.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
using engine64_t = ostrel::Xorshift::xorshift_t<64>;

// Ranges: the cell ahead, three cells ahead, the eight cells around, the
// own cell and the cell ahead, and one cell (a secondary pattern).
constexpr std::int32_t ahead = 0x22000301;
constexpr std::int32_t line_ahead = 0x22000302;
constexpr std::int32_t around = 0x22000303;
constexpr std::int32_t self_and_ahead = 0x22000304;
constexpr std::int32_t one_cell = 0x22000305;
constexpr std::int32_t far_ahead = 0x22000306;

constexpr std::int32_t bite = 0x10000101;
constexpr std::int32_t claw = 0x10000102;
constexpr std::int32_t spit = 0x10000103;
constexpr std::int32_t tail = 0x10000104;

class ActionChoice : public ai_test::AiTest {
 protected:
  void SetUp() override {
    AiTest::SetUp();
    battle_test::range_doc_t()
        .pattern(ahead, 1, 0, {{0, -1}, {1, -1}})
        .pattern(line_ahead, 1, 0, {{0, -1, 0, -2, 0, -3}, {1, -1, 2, -2, 3, -3}})
        .pattern(around, 1, 0, {{-1, -1, 0, -1, 1, -1, -1, 0, 1, 0, -1, 1, 0, 1, 1, 1}})
        .pattern(self_and_ahead, 1, 0, {{0, 0, 0, -1}, {0, 0, 1, -1}})
        .pattern(one_cell, 1, 0, {{0, 0}})
        .pattern(far_ahead, 1, 0, {{0, -3}, {3, -3}})
        .put();
  }
  // An attack the AI may use on the other side: the range, a fixed damage
  // that tells the skills apart, defence ignored.
  rule_test::skill_row_t& attack(std::int32_t id, std::int32_t range, float damage) {
    auto& s = skill(id).put<std::int32_t>(12, range).code(2).flag(84, 0x20).flag(85, 0x10);
    s.put<std::uint8_t>(32, 0x90).real(0, 1.0f).real(1, damage).real(2, 1.0f).put<std::int32_t>(68, -1);
    return s;
  }
  std::shared_ptr<ostrel::battle::unit::player_unit_t> the_player(char letter) {
    // A maximum of 100 as well: the rules read the HP capped at it.
    unit_row(1).params[0] = 100.0f;
    auto p = player_unit(letter);
    ostrel::battle::unit::player_status::set_hp(*p, 100.0);
    names_[p->serial] = letter;
    return p;
  }
  std::shared_ptr<ai_test::ai_unit_t> ai_unit(char letter, std::uint32_t type, std::int32_t row_id = 0) {
    auto u = npc(letter, type, row_id);
    u->max_hp_value = u->hp_value = 100.0;
    names_[u->serial] = letter;
    return u;
  }
  std::int32_t choose(ai_test::ai_unit_t& u, ostrel::battle::unit::unit_t* target, bool blind = false,
                      std::int32_t min_count = 2) {
    warpable_t context;
    return choose_and_use_action(orders, &action, u, target, 0, context, blind, min_count);
  }
  // The turn's orders: each use with its user's facing and its subjects
  // (letter, hit state, HP change).
  std::string journal() const {
    std::string out;
    for (const auto& order : orders) {
      const auto* use = dynamic_cast<const act::action_t*>(order.get());
      if (!use) {
        out += "order;";
        continue;
      }
      ostrel::test::record_printer_t p("use");
      p.field("user", letter(static_cast<std::uint32_t>(use->user.serial))).field("facing", use->user.direction);
      std::string subjects;
      for (const act::subject_t& s : use->targets) {
        ostrel::test::record_printer_t one("subject");
        one.field("unit", letter(s.serial)).field("hit_state", s.hits);
        if (s.hp) one.field("hp", static_cast<std::int32_t>(s.hp->amount));
        subjects += one.str();
      }
      p.raw("subjects", "[" + subjects + "]");
      out += p.str() + ";";
    }
    return out;
  }
  std::string letter(std::uint32_t serial) const {
    const auto it = names_.find(serial);
    return it == names_.end() ? "?" : std::string(1, it->second);
  }

  orders_t orders;
  std::shared_ptr<act::action_t> action;
  std::map<std::uint32_t, char> names_;
};

// An enemy south of the player turns north and bites it: one use through the
// engine, and the memory's two engines move on one step each.
TEST_F(ActionChoice, AnEnemyChoosesAndUsesASkillThroughTheEngine) {
  floor("########\n"
        "#111111#\n"
        "#11p111#\n"
        "#11e111#\n"
        "#111111#\n"
        "########\n");
  auto p = the_player('p');
  auto e = ai_unit('e', rule_test::enemy);
  e->dir = 4;
  // Spit reaches three cells ahead but its rate is 0: only bite is taken.
  skill_table({&attack(bite, ahead, 12.0f), &attack(spit, line_ahead, 5.0f)});
  give(*e, {{bite, 100.0f}, {spit, 0.0f}});
  const engine64_t act_before = e->get_ai().action_rng;
  const engine64_t spare_before = e->get_ai().spare_rng;

  EXPECT_EQ(choose(*e, p.get(), false, 3), 1);
  EXPECT_EQ(journal(), "use(user=\"e\",facing=0,subjects=[subject(unit=\"p\",hit_state=2,hp=-12)]);");
  EXPECT_EQ(e->dir, 0);
  EXPECT_EQ(action, orders.front()) << "the use's order went to the slot";
  EXPECT_DOUBLE_EQ(p->hp(), 88.0);
  ostrel::battle::logic::ai_t& ai = e->get_ai();
  EXPECT_EQ(ai.last_skill, 0) << "an AI-usable row of a plain enemy is not remembered";
  engine64_t act_after = act_before, spare_after = spare_before;
  act_after.step();
  spare_after.step();
  EXPECT_EQ(ai.action_rng.state(), act_after.state());
  EXPECT_EQ(ai.spare_rng.state(), spare_after.state());
}

// The choice follows from the memory and the world alone: two runs from the
// same start use the same skill in the same facing on the same targets.
TEST_F(ActionChoice, TheSameMemoryAndWorldGiveTheSameChoice) {
  auto run = [this] {
    ostrel::data::clear_game_data();
    orders.clear();
    names_.clear();
    floor("#########\n"
          "#1111111#\n"
          "#11abc11#\n"
          "#11dEf11#\n"
          "#11ghi11#\n"
          "#1111111#\n"
          "#########\n");
    the_player('a');
    for (char c : {'b', 'c', 'd', 'f', 'g', 'h', 'i'}) ai_unit(c, rule_test::valet);
    auto boss = ai_unit('E', rule_test::boss);
    skill_table({&attack(bite, ahead, 3.0f), &attack(claw, around, 2.0f), &attack(tail, line_ahead, 4.0f)});
    give(*boss, {{bite, 60.0f}, {claw, 60.0f}, {tail, 60.0f}});
    choose(*boss, world->active_player().get());
    return journal() + " facing=" + std::to_string(boss->dir) + " last=" + std::to_string(boss->get_ai().last_skill);
  };
  const std::string first = run();
  EXPECT_EQ(run(), first);
  EXPECT_NE(first.find("use("), std::string::npos) << first;
}

// The rules of the choice, one case each. The enemy 'e' stands south of the
// player 'p' and faces south unless a case turns it; a case names the uses
// it expects (by their damage) or none.
TEST_F(ActionChoice, TheChoiceFollowsItsRules) {
  using ai_test::engine_where;
  // The usage draws come from a copy of the spare engine; these give a first
  // draw in the range named.
  const engine64_t draw_99 = engine_where([](double u) { return u >= 0.99; });
  const engine64_t draw_50s = engine_where([](double u) { return u > 0.45 && u < 0.6; });
  const engine64_t draw_60s = engine_where([](double u) { return u > 0.62 && u < 0.73; });
  const engine64_t draw_90s = engine_where([](double u) { return u > 0.91 && u < 0.99; });

  struct world_t {
    std::shared_ptr<ai_test::ai_unit_t> unit;
    ostrel::battle::unit::unit_t* target = nullptr;
    bool blind = false;
    std::int32_t min_count = 3;
  };
  struct case_t {
    const char* name;
    std::function<void(world_t&)> setup;
    std::int32_t answer;
    const char* journal;
  };
  const std::string bite_player = "use(user=\"e\",facing=0,subjects=[subject(unit=\"p\",hit_state=2,hp=-12)]);";
  // The default ground: bite (the cell ahead, 12), claw (three cells ahead, 7).
  auto ground = [this](world_t& w, std::uint32_t type = rule_test::enemy) {
    floor("#########\n"
          "#1111111#\n"
          "#1111111#\n"
          "#111p111#\n"
          "#111e111#\n"
          "#1111111#\n"
          "#########\n");
    w.target = the_player('p').get();
    w.unit = ai_unit('e', type);
    w.unit->dir = 4;
  };
  auto rest_phase = [this](world_t& w) {
    passive(*w.unit, 28, 1);
    w.unit->get_ai().rest_phase = 1;
  };
  const case_t cases[] = {
      {"every rate 0",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 0.0f}});
       },
       0, ""},
      {"every rate 0 but an always allowed row",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f), &attack(claw, line_ahead, 7.0f).flag(84, 0x80)});
         give(*w.unit, {{bite, 0.0f}, {claw, 0.0f}});
       },
       1, "use(user=\"e\",facing=0,subjects=[subject(unit=\"p\",hit_state=2,hp=-7)]);"},
      {"rate 0 kept by a minimum count of 2 for a facing candidate",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f).flag(80, 0x40)});
         give(*w.unit, {{bite, 0.0f}});
         w.min_count = 2;
       },
       1, bite_player.c_str()},
      {"rate 100",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 100.0f}});
         w.unit->get_ai().spare_rng = draw_99;
       },
       1, bite_player.c_str()},
      {"rate 50 misses a high draw",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 50.0f}});
         w.unit->get_ai().spare_rng = draw_99;
       },
       0, ""},
      {"rate 50 with passive 103 (2 x 0.25) always passes",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 50.0f}});
         passive(*w.unit, 103, bite, 0.25f, 2);
         w.unit->get_ai().spare_rng = draw_99;
       },
       1, bite_player.c_str()},
      {"a resting boss: 0.4 without the rest",
       [&](world_t& w) {
         ground(w, rule_test::boss);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 40.0f}});
         w.unit->get_ai().spare_rng = draw_50s;
       },
       0, ""},
      {"a resting boss: 0.4 becomes 0.65",
       [&](world_t& w) {
         ground(w, rule_test::boss);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 40.0f}});
         rest_phase(w);
         w.unit->get_ai().spare_rng = draw_50s;
       },
       1, bite_player.c_str()},
      {"a resting boss: 0.6 without the rest",
       [&](world_t& w) {
         ground(w, rule_test::boss);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 60.0f}});
         w.unit->get_ai().spare_rng = draw_60s;
       },
       0, ""},
      {"a resting boss: 0.6 becomes 0.75",
       [&](world_t& w) {
         ground(w, rule_test::boss);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 60.0f}});
         rest_phase(w);
         w.unit->get_ai().spare_rng = draw_60s;
       },
       1, bite_player.c_str()},
      {"a resting boss: 0.9 stays",
       [&](world_t& w) {
         ground(w, rule_test::boss);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 90.0f}});
         rest_phase(w);
         w.unit->get_ai().spare_rng = draw_90s;
       },
       0, ""},
      {"passive 93 with an applicable count of 0 blocks attacks",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 100.0f}});
         passive(*w.unit, 93, 0);
       },
       0, ""},
      {"passive 93 with a count of 1",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 100.0f}});
         passive(*w.unit, 93, 0).args[1] = 1;
       },
       1, bite_player.c_str()},
      {"the last skill is skipped",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f).flag(84, 0x10), &attack(claw, line_ahead, 7.0f)});
         give(*w.unit, {{bite, 100.0f}, {claw, 100.0f}});
         w.unit->get_ai().last_skill = bite;
         w.min_count = 2;
       },
       1, "use(user=\"e\",facing=0,subjects=[subject(unit=\"p\",hit_state=2,hp=-7)]);"},
      {"the last skill stays below the minimum count",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f).flag(84, 0x10), &attack(claw, line_ahead, 7.0f)});
         give(*w.unit, {{bite, 100.0f}, {claw, 100.0f}});
         w.unit->get_ai().last_skill = bite;
         w.min_count = 3;
       },
       1, bite_player.c_str()},
      {"passive 98 forces a skill past its usage draw",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 1.0f}});
         passive(*w.unit, 98, bite, 1.0f);
         w.unit->get_ai().spare_rng = draw_99;
       },
       1, bite_player.c_str()},
      {"blind, facing away",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 100.0f}});
         w.blind = true;
       },
       0, ""},
      {"blind, facing the player",
       [&](world_t& w) {
         ground(w);
         skill_table({&attack(bite, ahead, 12.0f)});
         give(*w.unit, {{bite, 100.0f}});
         w.unit->dir = 0;
         w.blind = true;
       },
       1, bite_player.c_str()},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::data::clear_game_data();
    orders.clear();
    action.reset();
    names_.clear();
    world_t w;
    c.setup(w);
    EXPECT_EQ(choose(*w.unit, w.target, w.blind, w.min_count), c.answer);
    EXPECT_EQ(journal(), c.journal);
  }
}

// A valet's skill under the friendly-target filter never aims at the player:
// with only the player in reach it finds nothing.
TEST_F(ActionChoice, AValetsFriendlyFilterLeavesThePlayerOut) {
  for (const bool filtered : {false, true}) {
    SCOPED_TRACE(filtered ? "filtered" : "plain");
    ostrel::data::clear_game_data();
    orders.clear();
    names_.clear();
    floor("#########\n"
          "#111111x#\n"
          "#1111111#\n"
          "#111p111#\n"
          "#111v111#\n"
          "#1111111#\n"
          "#########\n");
    auto p = the_player('p');
    ai_unit('x', rule_test::enemy);  // in the valet's reach, not in the skill's
    auto v = ai_unit('v', rule_test::valet);
    // Preferred and usable on either side (relation mode 3).
    auto& cheer = attack(bite, ahead, 1.0f).flag(84, 0x10);
    if (filtered) cheer.flag(81, 0x40);
    skill_table({&cheer});
    give(*v, {{bite, 100.0f}});
    warpable_t context;
    const std::int32_t answer = choose_and_use_action(orders, &action, *v, p.get(), 0, context, false, 2);
    EXPECT_EQ(answer, filtered ? 0 : 1);
    EXPECT_EQ(journal(), filtered ? "" : "use(user=\"v\",facing=0,subjects=[subject(unit=\"p\",hit_state=2,hp=-1)]);");
  }
}

// A choice that uses nothing leaves the memory's engines as they were, so
// the same states fail the same draws again; the unit's own step of each
// turn moves them on, and an enemy beside the player whose only skill failed
// its usage draw draws afresh and strikes in a later turn.
TEST_F(ActionChoice, AFailedUsageDrawIsDrawnAfreshAfterTheUnitsTurnStep) {
  floor("#####\n"
        "#1p1#\n"
        "#1e1#\n"
        "#####\n");
  auto p = the_player('p');
  auto e = ai_unit('e', rule_test::enemy);
  skill_table({&attack(bite, ahead, 1.0f)});
  give(*e, {{bite, 25.0f}});
  // A start whose first draw fails.
  std::uint64_t seed = 1;
  for (;; ++seed) {
    ASSERT_LT(seed, 64u) << "no start with a failing draw";
    e->get_ai().action_rng.set_state(seed);
    e->get_ai().spare_rng.set_state(seed);
    orders.clear();
    if (choose(*e, p.get()) == 0) break;
  }
  EXPECT_EQ(e->get_ai().action_rng.state(), seed) << "no step after a choice without a use";
  EXPECT_EQ(e->get_ai().spare_rng.state(), seed);
  EXPECT_EQ(choose(*e, p.get()), 0) << "the same states fail the same draw";
  int turns = 0;
  for (; turns < 30; ++turns) {
    ostrel::battle::logic::npc_turn_step(*e);
    if (choose(*e, p.get()) != 0) break;
  }
  EXPECT_LT(turns, 30) << "the enemy struck in a later turn";
  EXPECT_EQ(journal(), "use(user=\"e\",facing=0,subjects=[subject(unit=\"p\",hit_state=2,hp=-1)]);");
}

// Passive 99 turns a row that carries its filter (and reaches the unit's own
// cell) on the unit itself: the use's focus, which the engine aims at, is
// the unit and no longer the player ahead of it.
TEST_F(ActionChoice, APassive99DrawTurnsTheSkillOnTheUnitItself) {
  for (const bool drawn : {false, true}) {
    SCOPED_TRACE(drawn ? "passive 99" : "plain");
    ostrel::data::clear_game_data();
    orders.clear();
    names_.clear();
    floor("#########\n"
          "#1111111#\n"
          "#111p111#\n"
          "#111e111#\n"
          "#1111111#\n"
          "#########\n");
    auto p = the_player('p');
    auto e = ai_unit('e', rule_test::enemy);
    skill_table({&attack(bite, self_and_ahead, 12.0f).flag(84, 0x10).flag(82, 0x10)});
    give(*e, {{bite, 100.0f}});
    if (drawn) passive(*e, 99, bite, 1.0f);
    EXPECT_EQ(choose(*e, p.get()), 1);
    ASSERT_EQ(orders.size(), 1u);
    const auto* use = dynamic_cast<const act::action_t*>(orders.front().get());
    ASSERT_NE(use, nullptr);
    std::string hit;
    for (const act::subject_t& s : use->targets) hit += letter(s.serial);
    EXPECT_EQ(hit, drawn ? "e" : "p");
  }
}

// For a skill whose second range is neither none nor aimed at units, the
// facing with the most targets wins, though the valet faces the other one
// and its facing is tried first.
TEST_F(ActionChoice, ThreeTargetsBeatOne) {
  floor("#########\n"
        "#111a11p#\n"
        "#111b111#\n"
        "#111c111#\n"
        "#111vd11#\n"
        "#1111111#\n"
        "#########\n");
  the_player('p');
  for (char c : {'a', 'b', 'c', 'd'}) ai_unit(c, rule_test::enemy);
  auto v = ai_unit('v', rule_test::valet);
  v->dir = 2;
  skill_table({&attack(bite, line_ahead, 3.0f).put<std::int32_t>(16, one_cell)});
  give(*v, {{bite, 100.0f}});
  warpable_t context;
  EXPECT_EQ(choose_and_use_action(orders, &action, *v, nullptr, 0, context, false, 2), 1);
  // North, with the nearest of the three as the focus the engine aims at.
  EXPECT_EQ(journal(), "use(user=\"v\",facing=0,subjects=[subject(unit=\"c\",hit_state=2,hp=-3)]);");
}

// Chains: a row naming itself runs once; a follow-up runs after a use that
// had an effect and its answer is not the choice's; skills naming each other
// end the chain at the first repeat.
TEST_F(ActionChoice, AChainedSkillRunsItsFollowUps) {
  struct case_t {
    const char* name;
    std::int32_t bite_follow, claw_follow;
    std::int32_t claw_range;
    const char* journal;
  };
  const std::string bite_use = "use(user=\"e\",facing=0,subjects=[subject(unit=\"p\",hit_state=2,hp=-12)]);";
  const std::string claw_use = "use(user=\"e\",facing=0,subjects=[subject(unit=\"p\",hit_state=2,hp=-7)]);";
  const std::string twice = bite_use + claw_use;
  const case_t cases[] = {
      {"naming itself", bite, 0, ahead, bite_use.c_str()},
      {"a follow-up", claw, 0, ahead, twice.c_str()},
      {"a follow-up that finds nothing", claw, 0, far_ahead, bite_use.c_str()},
      {"naming each other", claw, bite, ahead, twice.c_str()},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::data::clear_game_data();
    orders.clear();
    names_.clear();
    floor("#########\n"
          "#111p111#\n"
          "#111e111#\n"
          "#########\n");
    auto p = the_player('p');
    auto e = ai_unit('e', rule_test::enemy);
    auto& first = attack(bite, ahead, 12.0f).flag(80, 0x02);
    auto& first_link = skill(bite | 0x800000).code(50).param(0, c.bite_follow);
    auto& second = attack(claw, c.claw_range, 7.0f).flag(80, 0x02);
    auto& second_link = skill(claw | 0x800000).code(50).param(0, c.claw_follow);
    skill_table({&first, &first_link, &second, &second_link});
    give(*e, {{bite, 100.0f}});
    const engine64_t act_before = e->get_ai().action_rng;
    EXPECT_EQ(choose(*e, p.get()), 1);
    EXPECT_EQ(journal(), c.journal);
    engine64_t act_after = act_before;
    act_after.step();
    EXPECT_EQ(e->get_ai().action_rng.state(), act_after.state()) << "one step: no two-way follow-up was drawn";
  }
}

// A facing's area is built only when a unit that could be struck stands
// within its cells, and those units are read afresh at every choice: one
// that moved, fell or came since the last choice counts as it stands now.
TEST_F(ActionChoice, EachChoiceSeesTheUnitsAsTheyStandNow) {
  floor("##########\n"
        "#p111111w#\n"
        "#11111111#\n"
        "#111v1111#\n"
        "#11111111#\n"
        "#e11111f1#\n"
        "##########\n");
  the_player('p');
  auto v = ai_unit('v', rule_test::valet);
  auto e = ai_unit('e', rule_test::enemy);
  auto f = ai_unit('f', rule_test::valet);
  std::shared_ptr<ai_test::ai_unit_t> w;
  skill_table({&attack(bite, ahead, 12.0f)});
  give(*v, {{bite, 100.0f}});
  const ostrel::stratum::point_t at = cell_of('v');
  const auto near = [at](std::int32_t dx, std::int32_t dy) { return ostrel::stratum::point_t{at.x + dx, at.y + dy}; };
  struct step_t {
    const char* name;
    std::function<void()> change;
    const char* struck;  // the letter of the unit bitten, or none
  };
  const step_t steps[] = {
      {"the enemy ahead", [&] { rule_test::place_at(*e, near(0, -1)); }, "e"},
      {"the enemy moved away", [&] { rule_test::place_at(*e, near(-3, 2)); }, nullptr},
      {"the enemy moved behind", [&] { rule_test::place_at(*e, near(0, 1)); }, "e"},
      {"only another valet beside",
       [&] {
         rule_test::place_at(*e, near(-3, 2));
         rule_test::place_at(*f, near(1, 0));
       },
       nullptr},
      {"the enemy beside, fallen",
       [&] {
         rule_test::place_at(*e, near(-1, 0));
         e->hp_value = 0.0;
       },
       nullptr},
      {"an enemy that came",
       [&] {
         w = ai_unit('w', rule_test::enemy);
         rule_test::place_at(*w, near(1, 1));
       },
       "w"},
  };
  for (const step_t& step : steps) {
    SCOPED_TRACE(step.name);
    orders.clear();
    step.change();
    const std::int32_t answer = choose(*v, nullptr);
    if (!step.struck) {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(journal(), "");
      continue;
    }
    EXPECT_EQ(answer, 1);
    const std::string subject = std::string("subjects=[subject(unit=\"") + step.struck + "\",hit_state=2,hp=-12)]";
    EXPECT_NE(journal().find(subject), std::string::npos) << journal();
  }
}

}  // namespace
