/*
 * Copies battle units into participants when an order is built, gathers their HP and gauge
 * changes, and turns those into pop-ups and voices on the stage's second timeline. The rules fill
 * the records first through update_hp and update_gauge; present_hit and play_reaction_voices read
 * them later. A target's present_hit picks a start node from the skill's lead, lets present_change
 * place crashes and then the HP figure, and falls back to gauges or a miss. The node handed along
 * marks where the next pop-up goes, so crashes hang beside it while the HP figure moves it on.
 */
#include "battle/act/participants.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/float_cast.h"
#include "base/random.h"
#include "battle/act/action.h"
#include "battle/act/suborders.h"
#include "battle/act/timeline.h"
#include "battle/unit/npc_unit.h"
#include "battle/unit/unit.h"
#include "data/master_tables.h"
#include "interface/implement.h"

namespace ostrel::battle::act {

// Works in 64 bits on values already cut to 32, so the subtractions cannot overflow; the result is
// clamped again on return.
std::int32_t hp_ex::shown_amount() const {
  const std::int64_t b = saturate_to_int32(before);
  const std::int64_t a = saturate_to_int32(after);
  const std::int64_t m = saturate_to_int32(max);
  const std::int64_t n = saturate_to_int32(amount);
  std::int64_t shown = a - b;
  // When the change hits a limit, the rolled amount is shown instead of the HP that was left:
  // before 30, after 0, amount -50 gives min(-50, -30) = -50. A heal of 40 from 90 to a maximum of
  // 100 likewise shows 40, not 10.
  if (n < 0 && (full || a <= 0)) {
    shown = std::min(n, -b);
  } else if (n > 0 && (full || a >= m)) {
    shown = std::max(n, m - b);
  }
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(shown, INT32_MIN, INT32_MAX));
}

std::int32_t hp_ex::changed_amount() const {
  // Without a positive maximum only the lower bound applies. With before 30, after -20 and max 100
  // the result is 0 - 30 = -30, whatever amount was rolled.
  const auto within = [this](double v) { return std::max(0.0, max > 0.0 ? std::min(v, max) : v); };
  return saturate_to_int32(std::trunc(within(after) - within(before)));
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

// The areas come from the caller because the unit may already stand elsewhere when the entry is
// made; everything else is read from the unit as it is now.
pre_unit_t::pre_unit_t(const unit::unit_t& unit, const area_t& before, const area_t& after)
    : detail::pre_unit_t(unit), area_before(before), area_after(after) {}

user_t::user_t(const unit::unit_t& unit) : unit_t(unit), direction(unit.dir) {}

subject_t::subject_t(const unit::unit_t& unit) : unit_t(unit), pre_subject_t(this) {}

// The cast hands only the unit_t part over, so the remaining members of `other` are still intact
// for the lines below. The base pre_subject_t gets `this` as owner, since copying the old owner
// would leave a pointer to the moved-from object. entry_state starts at its defaults.
subject_t::subject_t(subject_t&& other) noexcept
    : unit_t(std::move(other)),
      pre_subject_t(this, other.subject_id),
      gauges(std::move(other.gauges)),
      result_flag1(other.result_flag1),
      result_flag2(other.result_flag2),
      quiet(other.quiet),
      hits(other.hits),
      turn_dir(other.turn_dir),
      forced_miss(other.forced_miss),
      capture_kind(other.capture_kind),
      valet_returned(other.valet_returned) {
  crash_record = std::move(other.crash_record);
  next = std::move(other.next);
}

// Must list the same members as the move constructor: a field added to the class and forgotten
// here silently keeps its old value. The owner is set to this object again, never taken from
// `other`.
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
  capture_kind = other.capture_kind;
  valet_returned = other.valet_returned;
  return *this;
}

// The index becomes the subject_id of the pile-up entry.
pileup_t::pileup_t(const unit::unit_t& unit, std::int32_t index, const area_t& before, const area_t& after,
                   std::int32_t voice)
    : pre_unit_t(unit, before, after), pre_subject_t(this, index) {
  if (voice != 0) voices.push_back(voice);
}

// Two hits of -30 (100 to 70) and -20 (70 to 50) leave before 100, after 50 and amount -50. Danger
// and maximum come from the latest call, while `full` is left as it was.
void update_hp(unit_t& unit, double amount, std::int32_t danger, double before, double after, double max) {
  if (!unit.hp) {
    unit.hp = std::make_shared<hp_ex>(hp_ex{before, after, max, amount, false, danger});
    return;
  }
  hp_ex& hp = *unit.hp;
  // A record made elsewhere may still have its default NaN here; the first real change then
  // supplies the starting HP.
  if (std::isnan(hp.before)) hp.before = before;
  hp.after = after;
  hp.max = max;
  hp.danger = danger;
  hp.amount += amount;
}

// Changes of 20 to 15 and 15 to 18 leave first 20, last 18 and total -2. Setting `first` is also
// what makes present() true, even for a change of 0.
void update_gauge(gauge_entry_t& entry, std::int32_t before, std::int32_t after, std::int32_t max,
                  std::int32_t amount) {
  if (entry.first == no_value) entry.first = before;
  entry.last = after;
  entry.max = max;
  entry.total += amount;
}

// Keeps a weak reference, so the place does not prolong the unit's life; x and y are the first
// corner of its area.
unit_place_t::unit_place_t(const std::shared_ptr<unit::unit_t>& u) : unit(u) {
  if (!u) return;
  x = u->area.x0;
  y = u->area.y0;
  dir = u->dir;
}

// Stores a plain pointer to the subject, which must therefore outlive the entry and not be moved
// meanwhile.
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

// ---- hit presentation ---------------------------------------------------------------------

namespace {

// The skill row's flag bytes the reactions read (offsets 0x51 and 0x53).
std::uint8_t area_flags(const info::skillinf_t& skill) { return skill.pad81[0]; }
std::uint8_t lead_flags(const info::skillinf_t& skill) { return skill.pad81[2]; }

// The unit record lets the unit cry out when hit.
bool reaction_voiced(const info::unitinf_t* data) { return data && (data->pad70[0] & 0x20u) != 0; }

// Where each facing points on the grid.
constexpr std::int32_t facing_dx[8] = {0, 1, 1, 1, 0, -1, -1, -1};
// Read with the same index as facing_dx: facing 0 is (0, -1), facing 2 is (1, 0), and odd facings
// are diagonals.
constexpr std::int32_t facing_dy[8] = {-1, -1, 0, 1, 1, 1, 0, -1};

// A crash pops its figure where the unit struck: one cell back against its
// facing when it did not move (it bounced off), else where it ended.
area_t crash_area(const crash_record_t& r) {
  if (!(r.area_before == r.area_after)) return r.area_after;
  area_t area = r.area_after;
  // A unit off the grid has nowhere behind it.
  if (area.x0 == stratum::none || area.y0 == stratum::none) return area;
  // The mask keeps the index inside the tables, negative facings included. Both corners shift
  // equally, so the size stays: facing 2 takes a unit on x 5 to x 4.
  const std::int32_t f = r.facing & 7;
  area.x0 -= facing_dx[f];
  area.x1 -= facing_dx[f];
  area.y0 -= facing_dy[f];
  area.y1 -= facing_dy[f];
  return area;
}

// A record without a living pile-up counts as no delay.
double crash_time_of(const crash_record_t& r) {
  const std::shared_ptr<pileup_t> p = r.pileup.lock();
  return p ? p->crash_time : 0.0;
}

// Shows the crash `t` seconds after `node`, beside it: `node` stays.
void present_crash(Interface::implement_t& facade, const handle_t& node, const crash_record_t& r, double t,
                   std::uint32_t own_serial) {
  // The target's own crash never shows before its hit.
  if (r.serial == own_serial) t = std::max(1.0 / 60.0, t + 0.05);
  // A delay of 0 or less hangs the figure straight on the node, with no wait between.
  const handle_t at = t > 0.0 ? facade.push_after(node, facade.wait(t)) : node;
  show_hp_change(facade, at, r.serial, r.kind_flags, r.area_after, crash_area(r), &r, true, 0.0);
}

void speak_one(Interface::implement_t& facade, const handle_t& at, std::int32_t data_id, std::int32_t kind,
               const std::set<std::uint32_t>& replies) {
  auto list = std::make_shared<Interface::voice_list_t>(Interface::voice_list_t{{data_id, 0, kind}});
  facade.push_after(at, facade.speak(std::move(list), replies));
}

// Takes `kind` out of the sorted list; whether it was there.
bool take(std::vector<std::int32_t>& kinds, std::int32_t kind) {
  // Needs a sorted list, and erasing keeps it sorted for the next lookup. Only one copy goes, so
  // duplicates must be removed beforehand.
  const auto it = std::lower_bound(kinds.begin(), kinds.end(), kind);
  if (it == kinds.end() || *it != kind) return false;
  kinds.erase(it);
  return true;
}

bool holds(const std::vector<std::int32_t>& kinds, std::int32_t kind) {
  return std::binary_search(kinds.begin(), kinds.end(), kind);
}

// Sorting comes first because std::unique drops only neighbouring duplicates.
void sort_unique(std::vector<std::int32_t>& kinds) {
  std::sort(kinds.begin(), kinds.end());
  kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
}

}  // namespace

// The first set bit decides, from the longest lead down. With point1 at 0.2 and point4 at 1.0 the
// span is 0.8, giving leads of 0.8, 0.4 or 0.2; with the full span the reaction starts at point1.
double reaction_lead(const action_t& action, const timing_t& timing) {
  const std::uint8_t flags = lead_flags(action.skill);
  const double span = timing.point4 - timing.point1;
  if (flags & 0x20u) return span;
  if (flags & 0x40u) return span / 2.0;
  if (flags & 0x80u) return span / 4.0;
  return 0.0;
}

bool unit_t::present_hit(Interface::implement_t& facade, stage_t& stage, const timing_t& timing,
                         const action_t& action) const {
  const double lead = reaction_lead(action, timing);
  handle_t node = stage.second.at(timing.point4 - lead);
  return present_change(facade, node, action, lead);
}

bool unit_t::present_change(Interface::implement_t& facade, handle_t& node, const action_t& action, double) const {
  // Returning here leaves the node where it was, so whatever follows is not delayed.
  if (!hp && !(extra > 0.0)) return false;
  // A use marked at_user shows the figure at the user's area, though the serial and HP remain this
  // unit's.
  const pre_unit_t& placed = action.at_user ? static_cast<const pre_unit_t&>(action.user) : *this;
  const area_t& area = (area_flags(action.skill) & 0x01u) ? placed.area_before : placed.area_after;
  const handle_t shown = show_hp_change(facade, node, serial, kind_flags, area, hp.get(),
                                        info::condition_is_blocking(action.skill), extra);
  // Leaves 0.4 seconds after the figure before anything the caller chains on the node.
  node = facade.push_after(shown, facade.wait(0.4));
  return true;
}

bool subject_t::present_hit(Interface::implement_t& facade, stage_t& stage, const timing_t& timing,
                            const action_t& action) const {
  const double lead = reaction_lead(action, timing);
  handle_t node = stage.second.at(timing.point4 - lead);
  // present_change stands first so that it runs for every hit count. Two or more hits are never a
  // miss, even if no HP changed.
  bool missed = !present_change(facade, node, action, lead) && hits < 2;
  if (gauges) {
    const bool player = (kind_flags & 0x1u) != 0;
    // Saved before the gauges clear `missed`, so the MP change learns whether the HP part came out
    // as a miss.
    const bool was_missed = missed;
    // Each gauge change cancels the miss for any unit, but only the player's unit has its gauges
    // updated on screen.
    if (gauges->mp.present()) {
      if (player) facade.push_after(node, facade.change_mp(gauges->mp.last, gauges->mp.max, was_missed));
      missed = false;
    }
    if (gauges->tp.present()) {
      if (player) facade.push_after(node, facade.change_tp(serial, gauges->tp.last, gauges->tp.max));
      missed = false;
    }
    if (gauges->dp.present()) {
      if (player) facade.push_after(node, facade.make_dp_callback(gauges->dp.last));
      missed = false;
    }
  }
  if (!missed) return true;
  if (!quiet) node = facade.push_after(node, facade.pop_subject(to_facade(area_after), serial));
  // Compares whether the low byte of the kind flags is set, so a player's or companion's attack on
  // a unit with neither bit counts as differing sides.
  const bool sides_differ = ((action.user.kind_flags & 0xFFu) != 0) != ((kind_flags & 0xFFu) != 0);
  // A quiet target or one on the same side speaks only if the action is always voiced, and a muted
  // one not even then.
  if (((!quiet && sides_differ) || action.always_voiced) && !no_voice) {
    facade.push_after(stage.second.at(timing.point3),
                      facade.speak_list(Interface::voice_list_t{{data_id, 0, 14}}, {}));
  }
  return false;
}

bool subject_t::present_change(Interface::implement_t& facade, handle_t& node, const action_t& action,
                               double lead) const {
  // The node lies `lead` seconds before the impact, so the lead is added back: lead 0.4 and crash
  // time 0.1 show the crash 0.5 after the node. This must precede the base call, which moves the
  // node on.
  if (crash_record) present_crash(facade, node, *crash_record, lead + crash_time_of(*crash_record), serial);
  for (const pileup_t* p = next.get(); p; p = p->next.get()) {
    if (p->crash_record) present_crash(facade, node, *p->crash_record, lead + crash_time_of(*p->crash_record), serial);
    if (p->trailing) present_crash(facade, node, *p->trailing, lead + crash_time_of(*p->trailing), serial);
  }
  // Only the HP figure decides the result; crashes shown above do not count.
  return unit_t::present_change(facade, node, action, lead);
}

void play_reaction_voices(Interface::implement_t& facade, const pre_unit_t& p, double time, const action_t& action,
                          const timing_t& timing, stage_t& stage) {
  if (p.no_voice || !reaction_voiced(p.data)) return;
  if (p.voices.empty() && p.voice_candidates.empty()) return;
  std::vector<std::int32_t> kinds = p.voices;
  if (!p.voice_candidates.empty()) {
    std::vector<std::int32_t> candidates = p.voice_candidates;
    // Removing duplicates gives each kind the same chance. A leading 0 stands for no voice and is
    // dropped: 15, 0, 15, 16 leaves 15 and 16 to pick from.
    sort_unique(candidates);
    if (candidates.front() == 0) candidates.erase(candidates.begin());
    if (!candidates.empty()) kinds.push_back(candidates[game_random.next() % candidates.size()]);
  }
  // The pick was appended at the end and may repeat a fixed voice, while the lookups below need
  // sorted, unique kinds.
  sort_unique(kinds);
  // The stronger cry of a pair wins.
  if (holds(kinds, 33)) take(kinds, 34);
  // Kinds 15, 16 and 17 form a ladder of which one survives: 15 removes both others, and 16
  // removes 17 when there is no 15.
  if (holds(kinds, 15)) take(kinds, 16);
  if (holds(kinds, 15)) take(kinds, 17);
  if (holds(kinds, 16)) take(kinds, 17);
  // Kinds spoken at a special time are taken out, so they are not said again at point6. Without
  // the flag they stay and are spoken there with the rest.
  if (action.voice_flags & 0x01u) {
    for (const std::int32_t kind : {12, 13}) {
      if (take(kinds, kind)) speak_one(facade, stage.second.at(time + timing.point3), p.data_id, kind, p.speech_options);
    }
  }
  if (action.voice_flags & 0x02u) {
    for (const std::int32_t kind : {33, 34}) {
      if (take(kinds, kind)) speak_one(facade, stage.second.at(timing.point7), p.data_id, kind, p.speech_options);
    }
  }
  if (kinds.empty()) return;
  const handle_t at = stage.second.at(timing.point6);
  for (const std::int32_t kind : kinds) speak_one(facade, at, p.data_id, kind, p.speech_options);
}

// Clears the low three bits before setting them, so old flags do not linger: 0x0E with first false
// and second true becomes 0x08 | 0x01 | 0x04 = 0x0D.
void set_flag_byte(std::uint8_t& byte, bool first, bool second) {
  byte = static_cast<std::uint8_t>((byte & 0xF8u) | 0x01u | (first ? 0x02u : 0u) | (second ? 0x04u : 0u));
}

}  // namespace ostrel::battle::act
