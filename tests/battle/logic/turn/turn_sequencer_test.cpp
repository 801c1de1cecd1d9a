#include "battle/logic/turn/turn_sequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/log_order.h"
#include "battle/act/orders.h"
#include "battle/log_serial.h"
#include "battle/logic/action.h"
#include "battle/logic/turn/turn_acting_order.h"
#include "battle/logic/turn/turn_upkeep.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "battle/use_request.h"
#include "data/game_sections.h"
#include "data/master_rows.h"
#include "tests/battle/support/ai_floor.h"
#include "tests/battle/support/rule_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/rules_double.h"

namespace {

using namespace ostrel::battle::logic;
namespace act = ostrel::battle::act;
namespace unit = ostrel::battle::unit;
using ostrel::stratum::point_t;

using rule_test::place_at;

template <class T>
std::size_t count_of(const orders_t& orders) {
  std::size_t n = 0;
  for (const auto& o : orders) n += dynamic_cast<const T*>(o.get()) ? 1 : 0;
  return n;
}

// An enemy whose thinks the test scripts; it counts them. Without a script
// the AI decides.
class scripted_enemy_t : public unit::enemy_unit_t {
 public:
  using unit::enemy_unit_t::enemy_unit_t;
  std::optional<std::int32_t> scripted_think(orders_t& orders) override {
    ++thinks;
    return answer(orders);
  }
  virtual std::optional<std::int32_t> answer(orders_t&) { return std::nullopt; }
  std::size_t thinks = 0;
};

class TurnSequencer : public rule_test::RuleTest {
 protected:
  void SetUp() override {
    RuleTest::SetUp();
    floor("############\n"
          "#1pabcd1...#\n"
          "############\n");
    rules = std::make_shared<ostrel::test::rules_double_t>();
    ostrel::test::rules_double_t::install(*world, rules);
    ASSERT_TRUE(ai_floor::put_tables());
    // A maximum as large as the HP: the rules read the HP capped at it.
    unit_row(1).params[0] = 1.0e9f;
    player = player_unit('p');
    unit::player_status::set_hp(*player, 1.0e9);
    ostrel::data::result_section().result = -1;
    // A new world starts with both sides' extra-action upkeep pending; these
    // turns start after it.
    world->first_turn_flag = world->second_turn_flag = false;
  }
  // A floor object at the letter's cell that stops a step there.
  void blocking_object(char letter) {
    unit::object_args_t args{world.get(), 0, &unit_row(0x03000001), nullptr};
    std::int32_t counter = 900;
    args.serial = unit::make_serial(counter);
    world->cell_index.add(world->make_ltrap(args, cell_of(letter), 0, false, unit::ltrap_t::no_count));
  }
  // A companion the AI drives, with the four strikes of the AI floor's rows,
  // at the letter's cell and the act-order rank.
  std::shared_ptr<unit::valet_unit_t> valet(char letter, std::uint32_t rank) {
    unit::valet_args_t a;
    static_cast<unit::unit_args_t&>(a) =
        world_unit_args(&unit_row(ai_floor::valet_row + static_cast<std::int32_t>(rank) - 1), cell_of(letter),
                        rule_test::valet);
    a.order = rank;
    auto v = world->make_valet_unit(a);
    world->units[static_cast<std::int32_t>(v->serial)] = v;
    world->add_to_act_order(v);
    return v;
  }
  // An enemy with the four strikes (of the class given, for a scripted one).
  template <class Enemy = unit::enemy_unit_t>
  std::shared_ptr<Enemy> foe(char letter) {
    unit::enemy_args_t a;
    static_cast<unit::unit_args_t&>(a) = world_unit_args(&unit_row(ai_floor::enemy_row), cell_of(letter), rule_test::enemy);
    auto e = std::make_shared<Enemy>(a);
    e->race_data().hp = 90000.0;
    world->units[static_cast<std::int32_t>(e->serial)] = e;
    return e;
  }
  void extra_action(unit::unit_t& u) {
    ostrel::info::passiveinf_t& row = extra_rows_.emplace_back();
    row.owner_id = u.data_id();
    row.kind = 27;
    ostrel::data::passive_map_t table = u.passives() ? *u.passives() : ostrel::data::passive_map_t{};
    table.emplace(27, std::make_pair(ostrel::data::passive_t{row.owner_id, 0, &row}, 1u));
    u.set_passives(table);
  }
  // What the turn showed, in order: each unit's use and step, and the start
  // of an enemy's turn end (the one order its upkeep always gives), with
  // the unit letters for their serials. A companion's upkeep shows only what
  // changed.
  std::vector<std::string> trace(const orders_t& orders) const {
    std::vector<std::string> out;
    for (const auto& order : orders) {
      const act::order_t* o = order.get();
      if (const auto* use = dynamic_cast<const act::action_t*>(o))
        out.push_back(lettered("use(" + std::to_string(use->user.serial) + ")"));
      else if (const auto* step = dynamic_cast<const act::move_t*>(o))
        out.push_back(lettered("move(" + std::to_string(step->serial) + ")"));
      else if (dynamic_cast<const act::on_enemy_t*>(o))
        out.push_back("enemy_turn_end");
    }
    return out;
  }
  std::string lettered(std::string line) const {
    for (const auto& [letter, serial] : names_) {
      const std::string s = std::to_string(serial);
      for (std::size_t at = line.find(s); at != std::string::npos; at = line.find(s, at + 1)) {
        const bool left = line[at - 1] == '(' || line[at - 1] == ',';
        const bool right = at + s.size() < line.size() && (line[at + s.size()] == ',' || line[at + s.size()] == ')');
        if (left && right) line.replace(at, s.size(), 1, letter);
      }
    }
    return line;
  }
  void name(char letter, const unit::object_t& u) { names_[letter] = u.serial; }
  static player_action_t no_action() { return {}; }

  std::shared_ptr<ostrel::test::rules_double_t> rules;
  std::shared_ptr<unit::player_unit_t> player;
  std::deque<ostrel::info::passiveinf_t> extra_rows_;
  std::map<char, std::uint32_t> names_;
};

// A scripted enemy's think answers 1 with a still order, as one that acted.
class acting_enemy_t : public scripted_enemy_t {
 public:
  using scripted_enemy_t::scripted_enemy_t;
  std::optional<std::int32_t> answer(orders_t& orders) override {
    orders.push_back(std::make_shared<act::still_t>());
    return 1;
  }
};

TEST_F(TurnSequencer, ThePhaseTableWalksValetsReArmsTheExtraActionThenEnemies) {
  auto v = valet('a', 1);
  auto w = valet('b', 2);
  auto e = foe('c');
  extra_action(*v);
  name('P', *player), name('V', *v), name('W', *w), name('E', *e);
  const std::uint32_t pc_turn = world->pc_turn, en_turn = world->en_turn;
  const orders_t orders = run_turn(*player, no_action(), false, false);
  // W strikes E beside it; V, out of reach, stays. The valets' extra action
  // is re-armed with W the last actor (V's upkeep, with nothing to show),
  // then E strikes back.
  EXPECT_EQ(trace(orders), (std::vector<std::string>{"use(W)", "use(E)"}));
  EXPECT_FALSE(world->first_turn_flag) << "the re-arm was consumed by the valets' next entry";
  ASSERT_FALSE(orders.empty());
  const auto* end = dynamic_cast<const act::turnend_t*>(orders.back().get());
  ASSERT_NE(end, nullptr);
  EXPECT_TRUE(end->flag);
  EXPECT_TRUE(end->reset_streak);
  EXPECT_EQ(world->pc_turn, pc_turn + 1);
  EXPECT_EQ(world->en_turn, en_turn + 1);
}

// An enemy beside the player whose usage draws all failed used nothing and
// left the engines of its choice as they were, so a turn with no refresh
// before it fails the same draws again; the refresh between rounds arms its
// upkeep, which moves them on, and it strikes in a later round.
TEST_F(TurnSequencer, AnEnemyWhoseDrawsFailedStrikesInALaterRound) {
  auto e = foe('a');
  name('E', *e);
  std::uint64_t seed = 1;
  for (;; ++seed) {
    ASSERT_LT(seed, 256u) << "no start whose draws all fail";
    e->get_ai().action_rng.set_state(seed);
    e->get_ai().spare_rng.set_state(seed);
    if (trace(run_turn(*player, no_action(), false, false)).empty()) break;
  }
  EXPECT_EQ(e->get_ai().action_rng.state(), seed) << "a choice that used nothing takes no step";
  EXPECT_EQ(e->get_ai().spare_rng.state(), seed);
  EXPECT_TRUE(trace(run_turn(*player, no_action(), false, false)).empty()) << "the same draws fail again";
  int rounds = 0;
  for (std::vector<std::string> shown; rounds < 30; ++rounds) {
    round_refresh(*world);
    shown = trace(run_turn(*player, no_action(), false, false));
    if (std::find(shown.begin(), shown.end(), "use(E)") != shown.end()) break;
  }
  EXPECT_LT(rounds, 30) << "the enemy struck in a later round";
}

TEST_F(TurnSequencer, TheTurnReachesTheAiOnlyThroughTheWorldsRules) {
  auto w = valet('b', 1);
  auto e = foe('c');
  run_turn(*player, no_action(), false, false);
  // Every unit the program moves thinks through the door the double journals.
  std::set<std::uint32_t> thinkers;
  for (const std::string& line : rules->journal)
    if (line.rfind("think_npc(", 0) == 0) thinkers.insert(static_cast<std::uint32_t>(std::stoul(line.substr(10))));
  EXPECT_EQ(thinkers, (std::set<std::uint32_t>{w->serial, e->serial}));

  // With the neutral door nobody the program moves uses or steps.
  world->rules.ai = std::make_shared<ai_rules_t>();
  const point_t w_at = w->cell(), e_at = e->cell();
  const std::vector<std::string> quiet = trace(run_turn(*player, no_action(), false, false));
  EXPECT_EQ(std::count_if(quiet.begin(), quiet.end(), [](const std::string& line) { return line != "enemy_turn_end"; }),
            0);
  EXPECT_EQ(w->cell(), w_at);
  EXPECT_EQ(e->cell(), e_at);
}

TEST_F(TurnSequencer, TheTurnsEdgesDecideWhoActsAndWhatCounts) {
  struct case_t {
    const char* name;
    bool skip_others, no_player;
    // Run inside the player's action.
    std::function<void()> during_action;
    std::vector<std::string> acts;
    std::uint32_t pc_counted, en_counted;
  };
  std::shared_ptr<unit::valet_unit_t> v;
  const case_t cases[] = {
      // V cannot reach E two cells off and stays; E steps up to it.
      {"all phases", false, false, {}, {"move(E)"}, 1, 1},
      // The pending upkeep runs before anyone acts: V's has nothing to show,
      // E's turn end starts with no one acting.
      {"an upkeep left pending by an earlier turn runs first", false, false,
       [this] { world->first_turn_flag = world->second_turn_flag = true; },
       {"enemy_turn_end", "move(E)"}, 1, 1},
      // Nobody acts in the entry (0, 0): E does not come.
      {"skip_others: only the entry (0, 0), valets only", true, false, {}, {}, 1, 1},
      {"no_player: an acted valet is left out, no player turn counted", false, true,
       [&v] { v->get_ai().acted = true; }, {"move(E)"}, 0, 1},
      {"a result decided during the player's action: no phase", false, false,
       [] { ostrel::data::result_section().result = 1; }, {}, 1, 1},
      // Only the valets' first entry: V follows the player, E stays.
      {"the player's step ends on a blocking object: cut short", false, false,
       [this] { place_at(*player, cell_of('d')); }, {"move(V)"}, 1, 0},
  };
  blocking_object('d');
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::data::result_section().result = -1;
    place_at(*player, cell_of('p'));
    world->units.clear();
    world->units[static_cast<std::int32_t>(player->serial)] = player;
    v = valet('a', 1);
    auto e = foe('c');
    name('P', *player), name('V', *v), name('E', *e);
    if (c.no_player) v->get_ai().acted = true;
    const std::uint32_t pc_turn = world->pc_turn, en_turn = world->en_turn;
    player_action_t action = [&c](orders_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
      if (c.during_action) c.during_action();
      return false;
    };
    const orders_t orders = run_turn(*player, action, c.skip_others, c.no_player);
    EXPECT_EQ(trace(orders), c.acts);
    EXPECT_EQ(world->pc_turn - pc_turn, c.pc_counted);
    EXPECT_EQ(world->en_turn - en_turn, c.en_counted);
    ASSERT_FALSE(orders.empty());
    EXPECT_NE(dynamic_cast<const act::turnend_t*>(orders.back().get()), nullptr) << "every turn ends with its end";
  }
}

// Passive 127: after the player's use of one of the entry's skills hit a
// target of the side the entry's flag names, the unit's turn runs once more.
TEST_F(TurnSequencer, PassiveOneTwentySevenActsAgainAfterAUseThatHitTheNamedSide) {
  constexpr std::int32_t listed = 0x10000061;
  struct case_t {
    const char* name;
    std::uint8_t flags;
    char target;  // E itself, F its ally, P the player
    std::int32_t skill;
    std::int32_t hits;
    std::size_t thinks;
  };
  const case_t cases[] = {
      {"itself, bit 2", 0x04, 'E', listed, hit_hit, 2},
      {"itself, only bit 1", 0x02, 'E', listed, hit_hit, 1},
      {"the other side, bit 1", 0x02, 'P', listed, hit_critical, 2},
      {"the other side, only bit 0", 0x01, 'P', listed, hit_hit, 1},
      {"its own side, bit 0", 0x01, 'F', listed, hit_hit, 2},
      {"a skill the entry does not list", 0x07, 'E', listed + 1, hit_hit, 1},
      {"a target that was missed", 0x07, 'E', listed, hit_missed, 1},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = foe<acting_enemy_t>('c');
    auto f = foe('d');
    ostrel::info::passiveinf_t& row = extra_rows_.emplace_back();
    row.owner_id = e->data_id();
    row.kind = 127;
    row.args[0] = 0x10000001;
    row.args[2] = listed;
    row.flags = c.flags;
    e->set_passives({{127, {ostrel::data::passive_t{row.owner_id, 0, &row}, 1u}}});
    unit::unit_t& target = c.target == 'P'   ? static_cast<unit::unit_t&>(*player)
                           : c.target == 'E' ? static_cast<unit::unit_t&>(*e)
                                             : *f;
    ostrel::info::skillinf_t skill{};
    skill.id = c.skill;
    const player_action_t strike = [&](orders_t& orders, std::shared_ptr<act::action_t>& action, FLICK_WEAPON&) {
      action = std::make_shared<act::action_t>(*world, *player, skill, nullptr, 0, false);
      action->targets.emplace_back(target).hits = c.hits;
      orders.push_back(action);
      return true;
    };
    run_turn(*player, strike, false, false);
    EXPECT_EQ(e->thinks, c.thinks);
    // A fresh world for the next case.
    TearDown();
    SetUp();
  }
}

TEST_F(TurnSequencer, AnAiTurnThatPushesThePlayerOntoATrapStopsThePhasesAndTheFloorCount) {
  // The first enemy's turn pushes the player onto the trap at a.
  class pusher_t : public scripted_enemy_t {
   public:
    using scripted_enemy_t::scripted_enemy_t;
    std::optional<std::int32_t> answer(orders_t& orders) override {
      place_at(*pushed, to);
      orders.push_back(std::make_shared<act::still_t>());
      return 1;
    }
    unit::unit_t* pushed = nullptr;
    point_t to{};
  };
  auto e = foe<pusher_t>('c');
  auto f = foe<scripted_enemy_t>('d');
  e->pushed = player.get();
  e->to = cell_of('a');
  const unit::object_args_t args{world.get(), 0, &unit_row(0x300), nullptr};
  ASSERT_TRUE(world->cell_index.add(world->make_ltrap(args, cell_of('a'), 0, false, 1)));
  const std::uint32_t en_turn = world->en_turn;
  run_turn(*player, no_action(), false, false);
  EXPECT_EQ(e->thinks, 1u);
  EXPECT_EQ(f->thinks, 0u) << "no enemy thinks after the push";
  EXPECT_EQ(world->en_turn, en_turn);
}

TEST_F(TurnSequencer, ATurnLeftByAnExceptionStillCountsAndEnds) {
  class broken_t : public scripted_enemy_t {
   public:
    using scripted_enemy_t::scripted_enemy_t;
    std::optional<std::int32_t> answer(orders_t&) override { throw std::runtime_error("broken think"); }
  };
  foe<broken_t>('c');
  test_support::log_capture_t log;
  const std::uint32_t pc_turn = world->pc_turn;
  const orders_t orders = run_turn(*player, no_action(), false, false);
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_NE(dynamic_cast<const act::turnend_t*>(orders[0].get()), nullptr);
  EXPECT_EQ(world->pc_turn, pc_turn + 1);
  EXPECT_NE(log.text().find("broken think"), std::string::npos) << log.text();
}

TEST_F(TurnSequencer, BothCapsStopARunawayTurn) {
  // On the valets' side: a think that queues more uses than a drain runs
  // (none can run: no row) and always adds an order without acting, so the
  // entry would repeat.
  class runaway_t : public scripted_enemy_t {
   public:
    using scripted_enemy_t::scripted_enemy_t;
    std::optional<std::int32_t> answer(orders_t& orders) override {
      for (int i = 0; i < 300; ++i) system->use_requests.push_back({user, aim, nullptr, request_counter});
      orders.push_back(std::make_shared<act::still_t>());
      return 0;
    }
    std::shared_ptr<unit::unit_t> user, aim;
  };
  auto e = foe('c');
  unit::enemy_args_t a;
  static_cast<unit::unit_args_t&>(a) = world_unit_args(&unit_row(ai_floor::enemy_row), cell_of('a'), rule_test::valet);
  auto v = std::make_shared<runaway_t>(a);
  world->units[static_cast<std::int32_t>(v->serial)] = v;
  v->user = e;
  v->aim = v;
  test_support::log_capture_t log;
  run_turn(*player, no_action(), true, false);
  EXPECT_TRUE(world->use_requests.empty());
  EXPECT_NE(log.text().find("44 queued uses dropped after 256"), std::string::npos) << log.text();
  EXPECT_NE(log.text().find("phase entry (0, 0) stopped after"), std::string::npos) << log.text();
  EXPECT_EQ(v->thinks, world->units.size() + entry_repeat_margin + 1);
  v->user.reset();
  v->aim.reset();
}

TEST_F(TurnSequencer, ABoundValetCostsDevilPointsEachCountedTurnAndLeavesWhenTheyRunOut) {
  texts({{2, 289, {"valet fell"}}});
  struct case_t {
    const char* name;
    float dp;
    bool cut_short;
    float dp_after;
    std::vector<std::string> shown;
  };
  const case_t cases[] = {
      {"points left: the gauge follows", 3.0f, false, 2.0f, {"change_dp 2"}},
      {"the points run out: the valet leaves", 1.5f, false, 0.5f,
       {"change_dp 0", "log valet fell", "singly 31 from the player", "dead_to_hide"}},
      {"already empty: no new gauge, the valet still leaves", 0.0f, false, 0.0f,
       {"log valet fell", "singly 31 from the player", "dead_to_hide"}},
      {"a turn the floor does not take drains nothing", 3.0f, true, 3.0f, {}},
  };
  blocking_object('d');
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    world->units.clear();
    world->units[static_cast<std::int32_t>(player->serial)] = player;
    place_at(*player, cell_of('p'));
    auto bound = unit('a', rule_test::valet);
    passive(*bound, 134);
    world->valets_by_id.clear();
    world->valets_by_id[1] = bound;
    ostrel::battle::unit::player_status::set_dp(c.dp);
    player_action_t action = [&](orders_t&, std::shared_ptr<act::action_t>&, FLICK_WEAPON&) {
      if (c.cut_short) place_at(*player, cell_of('d'));
      return false;
    };
    const orders_t orders = run_turn(*player, action, false, false);
    std::vector<std::string> shown;
    for (const auto& o : orders) {
      if (const auto* dp = dynamic_cast<const act::change_dp_t*>(o.get()))
        shown.push_back("change_dp " + std::to_string(dp->dp));
      else if (const auto* log = dynamic_cast<const act::log_t*>(o.get()))
        shown.push_back(std::string("log ") + log->text.c_str());
      else if (const auto* flash = dynamic_cast<const act::singly_od*>(o.get()))
        shown.push_back("singly " + std::to_string(flash->singly) +
                        (flash->unit == player->serial ? " from the player" : ""));
      else if (dynamic_cast<const act::dead_to_hide_t*>(o.get()))
        shown.push_back("dead_to_hide");
    }
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(ostrel::battle::unit::player_status::dp(), c.dp_after);
    EXPECT_EQ(world->units.count(static_cast<std::int32_t>(bound->serial)), c.shown.size() > 1 ? 0u : 1u);
  }
}

class FloorSpawns : public TurnSequencer {
 protected:
  void SetUp() override {
    TurnSequencer::SetUp();
    world->floor_record.row = &floor_row;
  }
  void spawn_row(std::int16_t interval, std::int8_t low, std::int8_t high) {
    std::memcpy(reinterpret_cast<unsigned char*>(&floor_row) + 0x60, &interval, 2);
    std::memcpy(reinterpret_cast<unsigned char*>(&floor_row) + 0x62, &low, 1);
    std::memcpy(reinterpret_cast<unsigned char*>(&floor_row) + 0x63, &high, 1);
  }
  // Whether the turn's spawn step drew its count.
  bool drew(std::uint32_t en_turn) {
    world->en_turn = en_turn;
    auto& engine = ostrel::data::dungeon_section().get_for_update().floor_spawn_rng();
    engine.x = 12345;
    run_turn(*player, no_action(), false, false);
    return ostrel::data::dungeon_section().get().floor_spawn_rng().x != 12345;
  }
  ostrel::info::floorinf_t floor_row{};
};

TEST_F(FloorSpawns, TheIntervalIsHalvedWithThePlayersExtraActionAndAZeroIntervalNeverSpawns) {
  spawn_row(3, 0, 1);
  EXPECT_FALSE(drew(2));
  EXPECT_TRUE(drew(3));
  ostrel::data::invalidate_passives();
  player_passive(27);
  ASSERT_EQ(player->passive_27_state(), 1);
  EXPECT_TRUE(drew(2)) << "turns 1, interval 1";
  spawn_row(0, 0, 1);
  EXPECT_FALSE(drew(6));
}

TEST_F(FloorSpawns, ACountdownThatRunsOutAlertsOnceWithItsMessage) {
  texts({{2, 187, {"They are coming."}}});
  spawn_row(0, 0, 0);
  world->spawn_countdown = std::make_unique<ostrel::battle::system_t::spawn_countdown_t>();
  world->spawn_countdown->turns = 2;
  std::size_t alerts = 0, lines = 0;
  for (int turn = 0; turn < 3; ++turn) {
    const orders_t orders = run_turn(*player, no_action(), false, false);
    alerts += count_of<act::show_alert_t>(orders);
    lines += count_of<act::log_t>(orders);
  }
  EXPECT_EQ(alerts, 1u);
  EXPECT_EQ(lines, 1u);
  EXPECT_EQ(world->spawn_countdown, nullptr);
}

// An enemy's turn end comes with its side's first phase entry only when the
// side is armed: a new world is, a re-arm for an extra action is, and the
// refresh between two rounds arms both sides again. So a sleeper with the
// player beside it sleeps on through a round that nothing armed, and wakes
// at the turn end of the round after the refresh, with its line in the log.
TEST_F(TurnSequencer, TheRoundRefreshArmsTheTurnEndsSoASleeperBesideThePlayerWakes) {
  class resting_enemy_t : public scripted_enemy_t {
   public:
    using scripted_enemy_t::scripted_enemy_t;
    std::optional<std::int32_t> answer(orders_t&) override { return -1; }
  };
  ASSERT_TRUE(test_support::put_fld_table("btCondition", 54,
                                          {test_support::fld_record_t(54).i32(0, 0x24000019)}));
  ASSERT_TRUE(test_support::put_fld_table(
      "btPassive", 48, {test_support::fld_record_t(48).i32(0, 0x24000019).i32(12, 50)}));
  auto e = foe<resting_enemy_t>('a');
  ostrel::info::passiveinf_t& row = extra_rows_.emplace_back();
  row.owner_id = e->data_id();
  row.kind = 84;
  row.factor = 1.0f;
  ostrel::data::passive_map_t table = e->passives() ? *e->passives() : ostrel::data::passive_map_t{};
  table.emplace(84, std::make_pair(ostrel::data::passive_t{row.owner_id, 0, &row}, 1u));
  e->set_passives(table);
  const ostrel::info::conditioninf_t* sleep = ostrel::data::find_condition_row(0x24000019);
  ASSERT_NE(sleep, nullptr);
  ASSERT_TRUE(e->insert_modifier(*sleep, 0x7FFFFFFF).changed);
  name('E', *e);
  test_support::log_capture_t log;

  EXPECT_TRUE(trace(run_turn(*player, no_action(), false, false)).empty());
  EXPECT_TRUE(e->find_condition(0x24000019)) << "no turn end ran: it sleeps on beside the player";
  EXPECT_EQ(log.text().find("wakes up"), std::string::npos) << log.text();

  e->get_ai().acted = true;
  const std::uint64_t serial = show_log_serial;
  round_refresh(*world);
  EXPECT_TRUE(world->first_turn_flag && world->second_turn_flag);
  EXPECT_FALSE(e->get_ai().acted) << "the round's per-turn state is cleared";
  EXPECT_EQ(show_log_serial, serial + 1);

  const orders_t orders = run_turn(*player, no_action(), false, false);
  EXPECT_EQ(trace(orders), std::vector<std::string>{"enemy_turn_end"});
  EXPECT_FALSE(e->find_condition(0x24000019));
  EXPECT_NE(log.text().find("wakes up"), std::string::npos) << log.text();
  EXPECT_FALSE(world->second_turn_flag) << "the enemies' entry took the arming";
}

}  // namespace
