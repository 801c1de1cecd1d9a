// What the rule tests read off an order: its sub-orders of one kind, and its
// log lines: bare, counted by a part of their text, or each after its timing
// point.
#pragma once

#include <cstddef>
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

inline std::vector<std::string> log_texts(const ostrel::battle::act::action_t& order) {
  std::vector<std::string> out;
  for (const auto* log : suborders_of<ostrel::battle::act::show_log_t<0>>(order)) out.emplace_back(log->text.c_str());
  return out;
}

inline std::size_t log_lines_with(const ostrel::battle::act::action_t& order, const std::string& part) {
  std::size_t n = 0;
  for (const std::string& line : log_texts(order)) n += line.find(part) != std::string::npos ? 1 : 0;
  return n;
}

inline std::vector<std::string> timed_log_lines(const ostrel::battle::act::action_t& order) {
  std::vector<std::string> out;
  for (const auto* log : suborders_of<ostrel::battle::act::show_log_t<0>>(order))
    out.push_back(std::to_string(log->timing_point) + " " + log->text.c_str());
  return out;
}

}  // namespace rule_test
