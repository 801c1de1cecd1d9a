// Small function objects the turn code, the AI and the action rules make on
// the spot: the two callbacks of the sight step, and the visitors of passive
// rows that fill the barred and gated id sets of the passive filter.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "battle/battle_fwd.h"
#include "data/data_fwd.h"

namespace ostrel::battle::logic {

class ai_t;
struct scoped_t;

using orders_t = std::vector<std::shared_ptr<act::order_t>>;
using id_set_t = std::set<std::int32_t>;

// Turns what a scope collected into standalone orders aimed at the serials
// (the first flag starts them at once, the second forces the markers), with
// blind mode 1 when the player's pass-limit flag is set and 2 otherwise.
struct scope_callback_t {
  orders_t& orders;
  std::vector<std::uint32_t>& serials;
  bool& hide_variant;
  std::pair<std::int32_t, bool>& pass_limit;
  bool& force;
  void operator()(scoped_t&& scope) const;
};

// Appends the scope order of a unit through its world's turn code.
struct unit_scope_callback_t {
  orders_t& orders;
  void operator()(unit::unit_t& unit, std::int32_t value, const std::shared_ptr<std::uint32_t>& counter,
                  bool flag) const;
};

// Every visitor answers false, so the walk visits every row of the kind.
// Bars the first parameter unless value_a < fraction <= value_b.
struct passive117_visitor_t {
  const double& hp_fraction;
  id_set_t& barred;
  bool operator()(const info::passiveinf_t& row) const;
};

// Bars or gates the second parameter while the unit holds (word at 24 not
// 0) or lacks (0) the condition of the first.
struct passive87_visitor_t {
  const unit::unit_t& unit;
  id_set_t& barred;
  id_set_t& gated;
  bool operator()(const info::passiveinf_t& row) const;
};

// With the AI memory's gate set, a row applies by a chance drawn once per
// row id and remembered; a row that applies bars (second parameter not 0)
// or gates the first parameter.
struct passive122_visitor_t {
  const unit::unit_t& unit;
  ai_t& ai;
  id_set_t& barred;
  id_set_t& gated;
  bool operator()(const info::passiveinf_t& row) const;
};

}  // namespace ostrel::battle::logic
