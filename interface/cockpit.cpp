/*
 * Takes in battle log lines and hands the status displays their values. A logged line is trimmed
 * and pooled, then goes to the history, the program's log and, with a core attached, the scrolling
 * log, which is made on demand. The history is sorted only when someone reads it. The
 * follow_value_t methods at the end animate a displayed number: set stores a target, step moves
 * toward it, and the results tell the caller when to redraw.
 */
#include "interface/cockpit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <string>

#include "base/log_print.h"

#include "interface/battle_log.h"
#include "interface/caption.h"
#include "interface/click_wait.h"
#include "interface/facade_types.h"
#include "interface/hud_status.h"
#include "interface/hud_valets.h"
#include "interface/pop_any.h"
#include "interface/radar.h"
#include "platform/d3d/d3d_font.h"

namespace ostrel::Interface {

namespace {

// The shown integer: truncated toward zero, a NaN as none.
double shown(double value) { return std::isnan(value) ? value : std::trunc(value); }

// Two NaNs count as equal here, though == denies it; 7.2 and 7.9 match as well, both being shown
// as 7.
bool same_shown(double a, double b) {
  const double x = shown(a);
  const double y = shown(b);
  return x == y || (std::isnan(x) && std::isnan(y));
}

// A shown line also goes to the program's log as one row without its colour
// and icon codes, so a bug report or a scripted run reads what the player
// read, in the same order.
void write_to_program_log(std::string_view text) {
  // One byte more than the text leaves room for the terminator that strlen looks for below.
  std::string plain(text.size() + 1, '\0');
  D3DFont::CopyText(plain.data(), text.data(), text.data() + text.size(), 0);
  plain.resize(std::strlen(plain.c_str()));
  std::replace_if(plain.begin(), plain.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
  print_log("battle log: %s", plain.c_str());
}

}  // namespace

cockpit_t::cockpit_t() = default;
cockpit_t::~cockpit_t() = default;

void cockpit_t::log(std::uint64_t key, std::string_view text, std::weak_ptr<void> hold) {
  const std::string_view trimmed = trim_cp932(text);
  if (trimmed.empty() && hold.expired()) return;
  // A repeated text reuses its pooled string. Set elements keep their address through a rehash, so
  // history entries can point at them; erasing one would leave those pointers dangling.
  const std::string& pooled = *text_pool_.emplace(trimmed).first;
  if (!pooled.empty()) {
    history_.push_back({key, &pooled});
    history_unsorted_ = true;
    last_log_key_ = key;
    write_to_program_log(pooled);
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
    // Lines with equal keys stay in the order they were logged: keys 5, 3, 5 become 3, 5, 5 with
    // the earlier 5 still first.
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

std::weak_ptr<manual_t> cockpit_t::show_manual(std::function<void()> on_end) {
  if (!core_) return {};
  return manual_t::create(*core_, std::move(on_end));
}

void cockpit_t::write_log_history(std::ostream& out) {
  // Texts of any length are written whole.
  for (const log_entry_t& entry : sorted_log_history())
    out << static_cast<std::int64_t>(entry.key) << ": " << *entry.text << "\r\n";
}


void cockpit_t::pop_exclamation(const D3DXVECTOR3& anchor) {
  if (core_) make_exclamation(*core_, anchor);
}

void cockpit_t::change_dp(std::int32_t dp, bool immediate) {
  last_dp_ = dp;
  if (auto shown = dp_drawer_.lock()) shown->set(dp, immediate);
}

void cockpit_t::make_status_drawers(std::int32_t unit_id, std::int32_t level, const status_values_t& current,
                                    const status_values_t& maximum, std::uint32_t floor) {
  if (!core_) return;
  // The last floor's player panel leaves the self-removal registry with it.
  if (pc_ && pc_->registered()) pc_->detach();
  pc_ = make_drawer<pc_drawer_t>(*core_, unit_id, level, current.hp, maximum.hp);
  mp_ = make_drawer<mp_drawer_t>(*core_, current.mp, maximum.mp);
  tp_ = make_drawer<tp_drawer_t>(*core_, current.tp, maximum.tp);
  // Clamped before the cast, so a floor of 0x80000000 becomes 2147483647 and not a negative
  // number.
  floor_ = make_drawer<floor_drawer_t>(*core_, static_cast<std::int32_t>(std::min<std::uint32_t>(floor, 0x7FFFFFFFu)));
  caption_ = make_drawer<caption_drawer_t>(*core_);
}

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
    // Left moving although already there, so that the next step finds no distance, reports true
    // and stops.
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
  // The speed falls with the distance. From 0 to 16 with dt 0.1, the first step moves about 8 *
  // 0.1 * 15 = 12; the next could cover about 4.2 but is capped at the 4 left, so it never
  // overshoots.
  const double speed = std::pow(std::fabs(d), 0.75) * dt * 15.0;
  const double move = std::min(std::fabs(d), speed);
  const double before = current;
  current += d < 0.0 ? -move : move;
  return !same_shown(before, current);
}

}  // namespace ostrel::Interface
