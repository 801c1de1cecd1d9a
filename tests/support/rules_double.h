// A recording double of a battle world's rules for tests: every operation of
// the action rules and the AI appends one journal line `op(args)`. The action
// rules answer from a field the test sets (the neutral answer until it does);
// the AI's operations then run the AI itself, so a turn under the double
// moves its units as the game does. A test that needs an answer computed
// from the arguments derives the double and overrides the operation, calling
// the double's own first so the journal keeps the call.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "battle/ai/npc_ai.h"
#include "battle/btSystem.h"
#include "battle/logic/rules.h"
#include "battle/unit/object.h"
#include "data/info_records.h"
#include "data/item.h"

namespace ostrel::test {

class rules_double_t : public battle::logic::action_rules_t,
                       public battle::logic::ai_rules_t {
 public:
  using orders_t = battle::logic::orders_t;
  using pass_limit_t = battle::logic::pass_limit_t;
  using point_t = stratum::point_t;

  // Gives the world this double as every part of its rules.
  static void install(battle::system_t& world, const std::shared_ptr<rules_double_t>& rules) {
    world.rules = {rules, rules};
  }
  // Gives every world made from now until the test ends this double.
  static void install_for_new_worlds(const std::shared_ptr<rules_double_t>& rules) {
    struct maker_t : battle::logic::rules_maker_t {
      explicit maker_t(std::shared_ptr<rules_double_t> r) : rules(std::move(r)) {}
      battle::logic::rules_t make(battle::system_t&) override { return {rules, rules}; }
      std::shared_ptr<rules_double_t> rules;
    };
    battle::logic::rules_maker_slot().install(std::make_shared<maker_t>(rules));
  }

  std::vector<std::string> journal;

  // ---- the action rules ----
  void clear_rule_cache() override { note("clear_rule_cache"); }

  // ---- the AI ----
  std::int32_t think_npc(const battle::logic::think_args_t& args) override {
    note("think_npc", serial_of(args.unit), args.kind, args.phase, args.may_act, args.may_move, args.force);
    return ai_.think_npc(args);
  }
  bool ai_step(orders_t& orders, battle::unit::unit_t& unit, std::int32_t kind, std::int32_t avoid_marked,
               std::int32_t dir, bool no_deviation) override {
    note("ai_step", serial_of(unit), kind, avoid_marked, dir, no_deviation);
    return ai_.ai_step(orders, unit, kind, avoid_marked, dir, no_deviation);
  }

 protected:
  template <class... A>
  void note(const char* op, const A&... args) {
    std::ostringstream out;
    out << op << '(';
    bool first = true;
    ((out << (first ? "" : ","), put(out, args), first = false), ...);
    out << ')';
    journal.push_back(out.str());
  }

 private:
  battle::logic::npc_ai_t ai_;
  static std::uint32_t serial_of(const battle::unit::object_t& object) { return object.serial; }
  template <class T>
  static void put(std::ostringstream& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
      out << (value ? "true" : "false");
    } else if constexpr (std::is_same_v<T, point_t>) {
      out << '(' << value.x << ',' << value.y << ')';
    } else if constexpr (std::is_same_v<T, std::vector<std::int32_t>>) {
      out << '[';
      for (std::size_t i = 0; i < value.size(); ++i) out << (i ? "," : "") << value[i];
      out << ']';
    } else {
      out << value;
    }
  }
};

}  // namespace ostrel::test
