#include "interface/cockpit.h"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "interface/battle_log.h"

namespace ostrel::Interface {

namespace {

// The shown integer: truncated toward zero, a NaN as none.
double shown(double value) { return std::isnan(value) ? value : std::trunc(value); }

bool same_shown(double a, double b) {
  const double x = shown(a);
  const double y = shown(b);
  return x == y || (std::isnan(x) && std::isnan(y));
}

}  // namespace

cockpit_t::cockpit_t() = default;
cockpit_t::~cockpit_t() = default;

void cockpit_t::log(std::uint64_t key, std::string_view text, std::weak_ptr<void> hold) {
  const std::string_view trimmed = trim_cp932(text);
  if (trimmed.empty() && hold.expired()) return;
  const std::string& pooled = *text_pool_.emplace(trimmed).first;
  if (!pooled.empty()) {
    history_.push_back({key, &pooled});
    history_unsorted_ = true;
  }
  if (!core_) return;
  auto shown = scrolling_log_.lock();
  if (!shown) {
    shown = dynamic_log_t::create(*core_);
    scrolling_log_ = shown;
  }
  shown->add_line(pooled, std::move(hold));
}

const std::vector<cockpit_t::log_entry_t>& cockpit_t::sorted_log_history() {
  if (history_unsorted_) {
    history_unsorted_ = false;
    std::stable_sort(history_.begin(), history_.end(),
                     [](const log_entry_t& a, const log_entry_t& b) { return a.key < b.key; });
  }
  return history_;
}

std::shared_ptr<stable_log_t> cockpit_t::show_log_history(std::int32_t direction, std::function<void()> close) {
  if (history_.empty() || !core_) return nullptr;
  std::vector<std::string_view> texts;
  texts.reserve(history_.size());
  for (const log_entry_t& entry : sorted_log_history()) texts.emplace_back(*entry.text);
  return stable_log_t::create(*core_, direction, std::move(close), texts);
}

void cockpit_t::write_log_history(std::ostream& out) {
  // Texts of any length are written whole.
  for (const log_entry_t& entry : sorted_log_history())
    out << static_cast<std::int64_t>(entry.key) << ": " << *entry.text << "\r\n";
}

void cockpit_t::remove_valet(std::uint32_t, bool) {}

bool follow_value_t::set(std::int32_t new_target, bool immediate) {
  target = new_target;
  if (std::isnan(current)) {
    const double before = current;
    current = target;
    moving = false;
    return !same_shown(before, current);
  }
  if (immediate) {
    current = target;
    moving = true;
    return true;
  }
  moving = static_cast<double>(target) != current;
  return false;
}

bool follow_value_t::step(double dt) {
  if (!moving) return false;
  const double d = static_cast<double>(target) - current;
  if (std::fabs(d) < 1.0) {
    current = target;
    moving = false;
    return true;
  }
  const double speed = std::pow(std::fabs(d), 0.75) * dt * 15.0;
  const double move = std::min(std::fabs(d), speed);
  const double before = current;
  current += d < 0.0 ? -move : move;
  return !same_shown(before, current);
}

}  // namespace ostrel::Interface
