// What the rule tests read off an order: its sub-orders of one kind, and its
// log lines, each after its timing point.
#pragma once

#include <string>
#include <vector>

#include "battle/act/action.h"
#include "battle/act/show_log.h"

namespace rule_test {

template <class T>
std::vector<const T*> suborders_of(const ostrel::battle::act::action_t& order) {
  std::vector<const T*> out;
  for (const auto& s : order.suborders)
    if (auto* t = dynamic_cast<const T*>(s.get())) out.push_back(t);
  return out;
}

inline std::vector<std::string> timed_log_lines(const ostrel::battle::act::action_t& order) {
  std::vector<std::string> out;
  for (const auto* log : suborders_of<ostrel::battle::act::show_log_t<0>>(order))
    out.push_back(std::to_string(log->timing_point) + " " + log->text.c_str());
  return out;
}

}  // namespace rule_test
