#include "battle/act/participants.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/float_cast.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/unit.h"

namespace ostrel::battle::act {

std::int32_t hp_ex::shown_amount() const {
  const std::int64_t b = saturate_to_int32(before);
  const std::int64_t a = saturate_to_int32(after);
  const std::int64_t m = saturate_to_int32(max);
  const std::int64_t n = saturate_to_int32(amount);
  std::int64_t shown = a - b;
  if (n < 0 && (full || a <= 0)) {
    shown = std::min(n, -b);
  } else if (n > 0 && (full || a >= m)) {
    shown = std::max(n, m - b);
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(shown, INT32_MIN, INT32_MAX));
}

namespace detail {

pre_unit_t::pre_unit_t(const unit::unit_t& unit)
    : serial(unit.serial),
      data_id(unit.data_id()),
      data(unit.data),
      kind_flags(unit.type),
      no_voice(unit.find_condition(unit::unit_t::condition_mute)),
      ai_flag(dynamic_cast<const unit::npc_unit_t*>(&unit) != nullptr) {}

}  // namespace detail

pre_unit_t::pre_unit_t(const unit::unit_t& unit) : pre_unit_t(unit, unit.area, unit.area) {}

pre_unit_t::pre_unit_t(const unit::unit_t& unit, const area_t& before, const area_t& after)
    : detail::pre_unit_t(unit), area_before(before), area_after(after) {}

user_t::user_t(const unit::unit_t& unit) : unit_t(unit), direction(unit.dir) {}

subject_t::subject_t(const unit::unit_t& unit) : unit_t(unit), pre_subject_t(this) {}

subject_t::subject_t(subject_t&& other) noexcept
    : unit_t(std::move(other)),
      pre_subject_t(this, other.subject_id),
      gauges(std::move(other.gauges)),
      result_flag1(other.result_flag1),
      result_flag2(other.result_flag2),
      quiet(other.quiet),
      hits(other.hits),
      turn_dir(other.turn_dir),
      forced_miss(other.forced_miss) {
  crash_record = std::move(other.crash_record);
  next = std::move(other.next);
}

subject_t& subject_t::operator=(subject_t&& other) noexcept {
  if (this == &other) return *this;
  unit_t::operator=(std::move(other));
  subject_id = other.subject_id;
  crash_record = std::move(other.crash_record);
  next = std::move(other.next);
  owner = this;
  gauges = std::move(other.gauges);
  result_flag1 = other.result_flag1;
  result_flag2 = other.result_flag2;
  quiet = other.quiet;
  hits = other.hits;
  turn_dir = other.turn_dir;
  forced_miss = other.forced_miss;
  return *this;
}

pileup_t::pileup_t(const unit::unit_t& unit, std::int32_t index, const area_t& before, const area_t& after,
                   std::int32_t voice)
    : pre_unit_t(unit, before, after), pre_subject_t(this, index) {
  if (voice != 0) voices.push_back(voice);
}

void update_hp(unit_t& unit, double amount, std::int32_t danger, double before, double after, double max) {
  if (!unit.hp) {
    unit.hp = std::make_shared<hp_ex>(hp_ex{before, after, max, amount, false, danger});
    return;
  }
  hp_ex& hp = *unit.hp;
  if (std::isnan(hp.before)) hp.before = before;
  hp.after = after;
  hp.max = max;
  hp.danger = danger;
  hp.amount += amount;
}

void update_gauge(gauge_entry_t& entry, std::int32_t before, std::int32_t after, std::int32_t max,
                  std::int32_t amount) {
  if (entry.first == no_value) entry.first = before;
  entry.last = after;
  entry.max = max;
  entry.total += amount;
}

unit_place_t::unit_place_t(const std::shared_ptr<unit::unit_t>& u) : unit(u) {
  if (!u) return;
  x = u->area.x0;
  y = u->area.y0;
  dir = u->dir;
}

participant_entry_t::participant_entry_t(const subject_t& subject, bool mark)
    : unit(&subject),
      serial(subject.serial),
      data_id(subject.data_id),
      data(subject.data),
      shown_area(subject.area_after),
      kind_flags(subject.kind_flags),
      doa(subject.doa),
      manner(subject.manner),
      dead_reason(subject.dead_reason),
      marked(mark || subject.crash_record || subject.next ? 1 : 0) {}

participant_entry_t::participant_entry_t(const user_t& user)
    : unit(&user),
      serial(user.serial),
      data_id(user.data_id),
      data(user.data),
      shown_area(user.area_after),
      kind_flags(user.kind_flags),
      doa(user.doa),
      manner(user.manner),
      dead_reason(user.dead_reason),
      holder(user.holder) {}

Interface::rect_t to_facade(const area_t& area) { return {area.x0, area.y0, area.x1, area.y1}; }

std::vector<target_record_t> target_records_of(const std::map<std::uint32_t, area_t>& areas) {
  std::vector<target_record_t> records;
  records.reserve(areas.size());
  for (const auto& [serial, area] : areas) records.push_back({serial, to_facade(area)});
  return records;
}

bool unit_t::present_hit(Interface::implement_t&, stage_t&, const timing_t&, const action_t&) const { return false; }

bool unit_t::present_change(Interface::implement_t&, std::shared_ptr<driver::node_t>&, const action_t&, double) const {
  return false;
}

bool subject_t::present_hit(Interface::implement_t&, stage_t&, const timing_t&, const action_t&) const { return false; }

bool subject_t::present_change(Interface::implement_t&, std::shared_ptr<driver::node_t>&, const action_t&,
                               double) const {
  return false;
}

double reaction_lead(const action_t&, const timing_t&) { return 0.0; }

void play_reaction_voices(Interface::implement_t&, const pre_unit_t&, double, const action_t&, const timing_t&,
                          stage_t&) {}

void set_flag_byte(std::uint8_t& byte, bool first, bool second) {
  byte = static_cast<std::uint8_t>((byte & 0xF8u) | 0x01u | (first ? 0x02u : 0u) | (second ? 0x04u : 0u));
}

}  // namespace ostrel::battle::act
