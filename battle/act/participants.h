// The participants of an order: copies of the battle units an order
// concerns, taken when the rules build it, so that the presentation never
// reads a live unit that may have moved, changed or died since. The rules
// fill the change records while they compute; the orders read them later.
#pragma once

#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "data/data_fwd.h"
#include "interface/facade_types.h"

namespace ostrel::driver {
class node_t;
}
namespace ostrel::Interface {
class implement_t;
}

namespace ostrel::battle::act {

struct stage_t;
struct timing_t;

using area_t = stratum::rect_t;

// No value yet, in the 32-bit slots of the change records.
inline constexpr std::int32_t no_value = static_cast<std::int32_t>(0x80000000u);

// One unit's HP change over one order, shared with the rules until the
// order runs: `before` keeps the value before the first change.
struct hp_ex {
  double before = std::numeric_limits<double>::quiet_NaN();
  double after = 0.0;
  double max = 0.0;
  double amount = 0.0;
  bool full = false;
  std::int32_t danger = 0;

  // The figure the pop-up shows.
  std::int32_t shown_amount() const;
  // The HP the unit really gained or lost, within 0 and the maximum.
  std::int32_t changed_amount() const;
};

// One gauge's change over an order; `first` and `last` read no_value until
// the gauge changes.
struct gauge_entry_t {
  std::int32_t first = no_value;
  std::int32_t last = no_value;
  std::int32_t max = 0;
  std::int32_t total = 0;

  bool present() const { return first != no_value; }
};

// The player's MP, TP and DP changes (the rules' stat codes 24, 25, 26).
struct gauges_t {
  gauge_entry_t mp;
  gauge_entry_t tp;
  gauge_entry_t dp;
};

// Written by the knock-back part.
struct crash_timing_t {
  double duration = 0.0;
  double fraction = 1.0;
  // Seconds after the hit at which the crash shows.
  double crash_time = 0.0;
  double next_start = 0.0;
};

class pileup_t;

// A unit that crashed: its HP change, then who and where.
struct crash_record_t : hp_ex {
  std::weak_ptr<pileup_t> pileup;
  std::uint32_t serial = 0;
  std::uint32_t kind_flags = 0;
  area_t area_before{0, 0, 0, 0};
  area_t area_after{0, 0, 0, 0};
  std::int32_t facing = 0;
  // Not 0 when the crash defeated the unit.
  std::int32_t defeat = 0;
  // The crash stopped the flight: the unit bounces back where it was.
  bool stops = false;
};

// Values the rules set while they build entries; never carried over by a
// copy or a move.
struct entry_state_t {
  entry_state_t() = default;
  entry_state_t(const entry_state_t&) {}
  entry_state_t& operator=(const entry_state_t&) { return *this; }

  std::int32_t first = 0;
  std::int32_t second = 0;
  bool flag = false;
};

namespace detail {

class pre_unit_t {
 public:
  pre_unit_t() = default;
  explicit pre_unit_t(const unit::unit_t& unit);
  virtual ~pre_unit_t() = default;

  std::uint32_t serial = 0;
  std::int32_t data_id = 0;
  const info::unitinf_t* data = nullptr;
  // Bit 0 the player's unit, bit 1 a companion; the second byte: hostile.
  std::uint32_t kind_flags = 0;
  // The unit carries the mute condition 0x24000005.
  bool no_voice = false;
  // False for the player's unit.
  bool ai_flag = false;
};

}  // namespace detail

class pre_unit_t : public detail::pre_unit_t {
 public:
  pre_unit_t() = default;
  // Both areas are the unit's area now.
  explicit pre_unit_t(const unit::unit_t& unit);
  pre_unit_t(const unit::unit_t& unit, const area_t& area_before, const area_t& area_after);

  virtual bool is_subject() const { return false; }

  area_t area_before{0, 0, 0, 0};
  area_t area_after{0, 0, 0, 0};
  std::vector<std::int32_t> voices;
  // The units that may answer the speech.
  std::set<std::uint32_t> speech_options;
  // One of these is picked at random and spoken.
  std::vector<std::int32_t> voice_candidates;
  entry_state_t entry_state;
};

class unit_t : public pre_unit_t {
 public:
  using pre_unit_t::pre_unit_t;

  // Whether and how the unit is defeated; 1 when an HP change left it below 1.
  std::int32_t doa = 0;
  std::int32_t manner = 0;
  std::int32_t dead_reason = 0;
  std::shared_ptr<hp_ex> hp;
  // A second amount popped after the HP figure (0: none).
  double extra = 0.0;
  std::map<std::int32_t, std::int32_t> values;
  bool no_reaction = false;
  // Units that travel with this one through a warp: serial to the cells
  // before and after.
  std::map<std::uint32_t, std::pair<stratum::point_t, stratum::point_t>> companions;
  // A hit cured a condition of the unit; was decisive; was reflected.
  bool cured = false;
  bool decisive = false;
  bool reflected = false;

  // Plays this participant's reaction to the use on the stage's second
  // timeline; true when something was shown.
  virtual bool present_hit(Interface::implement_t& facade, stage_t& stage, const timing_t& timing,
                           const action_t& action) const;
  // Pops the HP change (and the extra figure) behind `node`, which then
  // moves on past the figures; true when something was shown.
  virtual bool present_change(Interface::implement_t& facade, std::shared_ptr<driver::node_t>& node,
                              const action_t& action, double lead) const;
};

// The acting unit of a use.
class user_t : public unit_t {
 public:
  user_t() = default;
  explicit user_t(const unit::unit_t& unit);

  std::int32_t direction = 0;
  std::int32_t chain_id = 0;
  std::int32_t copied_word = 0;
  bool rule_flag = false;
  std::map<std::int32_t, std::int32_t> copied_values;
  bool conditions_changed = false;
  std::vector<std::int32_t> conditions;
  std::vector<Interface::aura_request_t> condition_extras;
  std::shared_ptr<void> holder;

  // The snapshot of the unit at the use (logic::make_act_user); `direction`
  // above is its facing.
  system_t* world = nullptr;
  std::int32_t ai_value = 0;
  std::uint8_t flag = 0;
  std::vector<const info::passiveinf_t*> variant_passives;
  std::uint8_t with_keys = 0;
  std::vector<std::int32_t> keys;
  std::vector<std::pair<std::int32_t, std::int32_t>> key_pairs;
  std::int32_t extra_words[2] = {0, 0};
};

class pre_subject_t {
 public:
  explicit pre_subject_t(pre_unit_t* owner, std::int32_t subject_id = -1) : subject_id(subject_id), owner(owner) {}
  virtual ~pre_subject_t() = default;

  std::int32_t subject_id = -1;
  std::unique_ptr<crash_record_t> crash_record;
  // The first pile-up participant behind a subject, or the next one.
  std::shared_ptr<pileup_t> next;
  // The participant this part belongs to.
  pre_unit_t* owner = nullptr;
};

// One target of a use.
class subject_t : public unit_t, public pre_subject_t {
 public:
  explicit subject_t(const unit::unit_t& unit);
  // Takes the entries and change records over; the owner becomes this.
  subject_t(subject_t&& other) noexcept;
  subject_t& operator=(subject_t&& other) noexcept;

  bool is_subject() const override { return crash_record != nullptr; }

  std::unique_ptr<gauges_t> gauges;
  bool result_flag1 = false;
  bool result_flag2 = false;
  // No miss pop-up.
  bool quiet = false;
  // How often the use hit the target.
  std::int32_t hits = 0;
  // The direction the target turned to face the user, or -1.
  std::int32_t turn_dir = -1;
  // The target was made to miss (a trap's use, or a row that shows misses).
  bool forced_miss = false;
  // A capture: 1 a newly registered valet, 2 a known kind captured again, 3
  // a valet taken back, 4 captured after its defeat (0 none); and whether a
  // valet taken back returned to the party.
  std::int32_t capture_kind = 0;
  bool valet_returned = false;

  // Adds the gauges, the miss pop-up and its voice to the unit's reaction.
  bool present_hit(Interface::implement_t& facade, stage_t& stage, const timing_t& timing,
                   const action_t& action) const override;
  // Shows the crashes of the pile-up chain first.
  bool present_change(Interface::implement_t& facade, std::shared_ptr<driver::node_t>& node, const action_t& action,
                      double lead) const override;
};

// A unit another one crashed into.
class pileup_t : public pre_unit_t, public pre_subject_t, public crash_timing_t {
 public:
  // A voice kind of 0 adds none.
  pileup_t(const unit::unit_t& unit, std::int32_t index, const area_t& area_before, const area_t& area_after,
           std::int32_t voice);

  bool is_subject() const override { return crash_record != nullptr; }

  // The record the damage part reads as a crash.
  std::unique_ptr<crash_record_t> trailing;
};

// How long before the impact the reactions start, by the use's skill row.
double reaction_lead(const action_t& action, const timing_t& timing);

// Speaks the participant's reaction voices; `time` shifts the voices said
// with the impact.
void play_reaction_voices(Interface::implement_t& facade, const pre_unit_t& participant, double time,
                          const action_t& action, const timing_t& timing, stage_t& stage);

// Adds one HP change to the participant's record (made on the first).
void update_hp(unit_t& unit, double amount, std::int32_t danger, double before, double after, double max);

// Adds one gauge change: the first value stays, the last and the maximum
// are replaced, the amount is summed.
void update_gauge(gauge_entry_t& entry, std::int32_t before, std::int32_t after, std::int32_t max,
                  std::int32_t amount);

// Where a unit stood when an order was built.
struct unit_place_t {
  unit_place_t() = default;
  // Zeros for no unit.
  explicit unit_place_t(const std::shared_ptr<unit::unit_t>& unit);

  std::weak_ptr<unit::unit_t> unit;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t dir = 0;
};

// One participant as the attack presentation lists them.
struct participant_entry_t {
  // From a target; marked when asked or when the target has crash entries.
  participant_entry_t(const subject_t& subject, bool mark);
  // From the user, holding its shared reference.
  explicit participant_entry_t(const user_t& user);

  const unit_t* unit = nullptr;
  std::uint32_t serial = 0;
  std::int32_t data_id = 0;
  const info::unitinf_t* data = nullptr;
  area_t shown_area{0, 0, 0, 0};
  std::uint32_t kind_flags = 0;
  std::int32_t doa = 0;
  std::int32_t manner = 0;
  std::int32_t dead_reason = 0;
  std::uint8_t marked = 0;
  std::shared_ptr<void> holder;
};

// One target of a hit effect.
using target_record_t = Interface::hit_target_t;

Interface::rect_t to_facade(const area_t& area);

// The records of the map's units, in key order.
std::vector<target_record_t> target_records_of(const std::map<std::uint32_t, area_t>& areas);

// Sets bit 0, bit 1 to `first` and bit 2 to `second`; bits 3 to 7 stay.
void set_flag_byte(std::uint8_t& byte, bool first, bool second);

}  // namespace ostrel::battle::act
