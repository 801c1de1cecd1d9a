// The acting unit: the base of the player, the valets and the other
// non-player units, and the enemies. It adds to the floor object an area of
// cells, a facing, a private random engine, the unit type word, the battle
// memories, the hold link, and the operations through which the rules ask
// for levels, hit points, danger, the basic attack, passives and cached
// values. The concrete classes fill the abstract operations.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "battle/battle_fwd.h"
#include "battle/stratum/grid_types.h"
#include "battle/unit/advance_conditions.h"
#include "battle/unit/hug.h"
#include "battle/unit/object.h"
#include "data/conditions.h"
#include "data/data_fwd.h"
#include "data/master_tables.h"
#include "data/passives.h"
#include "data/unit_params.h"
#include "data/xorshift.h"

namespace ostrel::battle::unit {

struct has_area_t {
  has_area_t(stratum::point_t p, std::int32_t size) : size(size), area{p.x, p.y, p.x + size, p.y + size} {}
  std::int32_t size;
  stratum::rect_t area;
  std::int32_t& x = area.x0;
  std::int32_t& y = area.y0;
  // Moves the area to a new top-left cell, keeping its size.
  void move_to(stratum::point_t p) { area = {p.x, p.y, p.x + size, p.y + size}; }
};

struct has_dir_t {
  explicit has_dir_t(std::int32_t dir) : dir(dir) {}
  std::int32_t dir;
};

class has_seeds_t {
 public:
  explicit has_seeds_t(const Xorshift::xorshift_t<64>& seeds) : seeds(seeds) {}
  virtual ~has_seeds_t() = default;
  // Drifts the engine by the clock: 0 to 12 steps.
  virtual void stir_seeds() { seeds.stir(); }

  Xorshift::xorshift_t<64> seeds;
  Xorshift::xorshift_t<64>& engine = seeds;
};

struct unit_args_t : object_args_t {
  stratum::point_t cell{0, 0};
  std::int32_t dir = 4;
  std::uint32_t seed_first = 0;
  std::uint32_t seed_second = 0;
  std::uint32_t type = 0;
  std::shared_ptr<logic::log_t> log;
  std::shared_ptr<logic::ai_t> ai;
  std::shared_ptr<logic::pc_t> pc;
  std::int32_t general = 0;
  std::shared_ptr<hug_t> hug;
};

class unit_t;

// The record of a new unit: a new serial from the counter, engine words from
// the serial and the seed table; with a source unit (a unit re-made from
// another) its pending item, plain and AI memories, general value and the
// relation it holds.
unit_args_t unit_args_new(system_t* world, std::int32_t& serial_counter, const info::unitinf_t* row,
                          stratum::point_t cell, std::int32_t dir, std::uint32_t type,
                          const std::uint32_t (&seed_table)[4], const unit_t* source = nullptr);

// The engine words of a new unit from its serial and the seed table.
std::pair<std::uint32_t, std::uint32_t> unit_seed_words(std::uint32_t serial, const std::uint32_t (&seed_table)[4]);

// The cached basic attack: the skill id, its row, and the row's code.
struct basic_attack_t {
  std::int32_t id = 0;
  const info::skillinf_t* row = nullptr;
  std::int32_t code = 0;
};

using passive_rows_t = std::set<const info::passiveinf_t*>;

struct attack_profile_t {
  std::uint8_t own_flag = 0;
  std::int32_t code = 0;
  passive_rows_t rows86;
  std::int32_t reserved = 0;
  std::uint8_t own_attack = 0;
};

// The skills a unit may use (entries point at master-row slots or at the
// unit's own copies).
struct skill_list_t {
  std::vector<info::slot_ref_t> entries;
  // The largest reach radius of the entries.
  std::int32_t range_info = 0;
};

struct skill_cache_t {
  std::int32_t nesting = 0;  // counted in the outer block only
  info::skill_slot_t attack_copy{};
  std::int32_t flag = 0;
  std::unique_ptr<skill_list_t> list;
};

// (changed, the distinct passive kinds of the condition table before the
// change, ascending; filled only when something changed).
struct table_change_t {
  bool changed = false;
  std::vector<std::int32_t> kinds;
};

class unit_t : public object_t, public has_area_t, public has_dir_t, public has_seeds_t {
 public:
  static constexpr std::int32_t condition_mute = 0x24000005;
  static constexpr std::int32_t condition_charmed = 0x24000002;
  static constexpr std::int32_t condition_special = 0x24000019;
  static constexpr std::int32_t condition_fading = 0x24000015;

  explicit unit_t(const unit_args_t& args);
  ~unit_t() override;

  // A unit's own engine does not drift; enemies stir theirs when made.
  void stir_seeds() override {}

  // The unit's battle memory, made on first use: the player's memory for the
  // player, the AI memory for an npc unit, else a plain one. Never null.
  virtual logic::log_t& get_log();

  // ---- object slots ----
  // The acting unit's save record (defined with the other unit records).
  void write(odlWriter& map) const override;
  bool relink(const serial_map_t& old_to_new, const serial_map_t& new_to_old) override;
  voice_requests_t voice_requests(std::int32_t kind, std::int32_t extra) const override;
  void add_voice_request(voice_requests_t& list, std::int32_t kind, std::int32_t extra) const override;
  bool may_voice(std::int32_t kind) const override;
  stratum::point_t* left_top() override { return reinterpret_cast<stratum::point_t*>(&area); }

  // ---- levels ----
  virtual std::int32_t level() const = 0;
  virtual std::int32_t record_level() const = 0;
  virtual std::int32_t highest_level() const = 0;
  virtual std::int32_t level_cap() const = 0;
  virtual info::level_result_t set_level(std::int32_t level) = 0;
  virtual info::level_result_t add_exp(std::int32_t amount) = 0;
  virtual void settle_exp(bool reset) = 0;
  virtual std::int32_t sub_id() const;
  virtual std::int32_t effective_sub_id() const;

  // ---- hit points ----
  virtual double hp_within(double limit) const;
  virtual double hp_capped() const;
  virtual double hp() const = 0;
  virtual double max_hp() const;
  virtual double nominal_max_hp() const;
  virtual bool set_hp_capped(double value, bool heal, double cap) = 0;
  virtual bool set_hp(double value, bool heal) = 0;
  virtual bool in_danger() const;

  // ---- attack ----
  virtual void attack_profile(attack_profile_t& out, std::int32_t& second) const;
  virtual attack_profile_t attack_profile_main() const;
  virtual bool has_attack_override() const;
  virtual std::pair<std::int32_t, bool> pass_limit() const = 0;
  // One turn of the unit's timed conditions and of its passive-28 rest.
  virtual std::unique_ptr<advance_conditions_result_t> advance_conditions();

  // ---- parameters and equipment ----
  virtual void passive_bonus(data::param_block_t& out, const data::param_block_t& base) const;
  virtual void own_equipment_bonus(data::param_block_t& out) const;
  virtual void equipment_bonus(data::param_block_t& out, const data::param_block_t& base) const = 0;
  virtual void apply_equipment(data::param_block_t& inout, const data::param_block_t& base) const = 0;

  virtual std::vector<std::int32_t> ai_list() const;
  virtual bool change_data(const info::unitinf_t* row, bool flag, std::int32_t extra);
  // Meddling: the data's flag byte 70 bit 0x2 and, for enemies, also while
  // condition 0x24000019 holds. Relation mode 8 refuses such a target.
  virtual bool is_meddling() const;
  virtual bool special_condition() const;
  virtual bool special_2() const;
  virtual bool special_unless_race() const;
  virtual bool is_hidden() const;
  // The memory's rest phase, first cleared when the unit lacks passive 28.
  virtual std::int32_t rest_phase_now();

  // ---- passives and conditions ----
  virtual data::passive_map_ptr passives() const = 0;
  // The table passives() would answer, when the unit already keeps it, lent
  // without a share of its ownership for the look-ups asked thousands of
  // times a turn; null when passives() must be asked.
  virtual const data::passive_map_t* kept_passives() const { return nullptr; }
  virtual data::condition_list_t& conditions_for_update() = 0;
  virtual void passive_32_ids(std::vector<std::int32_t>& out) const;
  // Null when the unit keeps no table of its own.
  virtual const data::condition_list_t* conditions() const = 0;
  virtual void free_caches();
  // Gives the unit a copy of `table` as its passives: the copy stays through
  // cleared caches and form changes, where the unit's own table is rebuilt
  // from its rows; the lists built from the passives go.
  void set_passives(const data::passive_map_t& table);
  virtual std::int32_t level_for_skills() const;
  virtual std::int32_t valet_extra() const;

  // ---- look-ups over both tables ----
  // The unit keeps its passive table and both it and its condition list are
  // empty, so every look-up below finds nothing (most units of a battle); a
  // unit whose table is not kept is asked in full.
  bool holds_no_passive() const;
  bool has_passive(std::int32_t kind) const;
  std::map<const info::passiveinf_t*, std::int32_t> passive_entries(std::int32_t kind) const;
  bool for_each_passive(std::int32_t kind, const data::passive_predicate_t& function) const;
  bool find_condition(std::int32_t condition_id) const;
  std::int32_t passive_27_state() const;
  std::int32_t passive_28_state() const;
  std::vector<std::int32_t> sorted_keys() const;
  float passive_rate_119() const;
  std::vector<std::pair<std::int32_t, float>> passive_95_list() const;
  const basic_attack_t& level_variant() const;
  std::pair<std::int32_t, passive_rows_t> variant_entries() const;
  const skill_list_t& skill_list() const;
  // The extra skill entry {id, levels 0 to 0x7FFF, 100}, replacing the last.
  const info::skill_slot_t* add_entry(std::int32_t skill_id) const;

  // ---- condition changes ----
  table_change_t insert_modifier(const info::conditioninf_t& condition, std::int32_t strength);
  table_change_t clear_conditions();
  table_change_t drop_marked_conditions();
  table_change_t remove_condition(std::int32_t condition_id);
  table_change_t tick_conditions();

  // Counts the timed conditions down (filling the result when the list
  // changed), then alternates the memory's rest phase by passive 28.
  void advance_unit_conditions(advance_conditions_result_t& result);

  // The base parameters at the unit's level (cached by level and type).
  const data::param_block_t& parameters() const;
  // The float centre of the area.
  stratum::float_point_t position() const;

  std::uint32_t type;
  std::shared_ptr<logic::log_t> log;
  std::shared_ptr<logic::ai_t> ai;
  std::shared_ptr<logic::pc_t> pc;
  hug_link_t hug;
  std::vector<std::weak_ptr<object_t>> trail;
  std::int32_t general;

 protected:
  // A form change: the form bit of the type word follows the flag (then
  // `form_changed` runs) and the data row becomes current (then the caches
  // go); true when either changed.
  template <class F>
  bool change_form(const info::unitinf_t* row, bool flag, std::uint32_t bit, F form_changed) {
    const bool flag_changed = flag != ((type & bit) != 0);
    if (flag_changed) {
      type = flag ? (type | bit) : (type & ~bit);
      form_changed();
    }
    if (row == data) return flag_changed;
    data = row;
    free_caches();
    return true;
  }

  // Set by set_passives; the units' passives() answer it before their own.
  data::passive_map_ptr written_passives_;
  mutable skill_cache_t cache_a_;
  mutable skill_cache_t cache_b_;
  mutable std::int32_t attack_override_flag_ = 0;
  mutable std::unique_ptr<basic_attack_t> basic_attack_;
  mutable std::uint32_t param_stamp_ = 0;
  mutable std::int32_t param_level_ = 0;
  mutable data::param_block_t params_{0.0, 0.0, 0.0, 0.0};
  mutable std::unique_ptr<info::skill_slot_t> extra_skill_;

 private:
  const skill_list_t& build_skill_list(skill_cache_t& block, std::int32_t flag) const;
};

stratum::float_point_t position_of(const unit_t& unit);

// Whole steps of a stored value counted in units of btConfig 105.
std::int32_t take_whole_steps(std::int32_t& value);

struct hp_rate_t {
  std::int32_t steps = 1;
  float start = 0, end = 0, high = 0, low = 0;
};
double hp_scaled_value(std::int32_t key_id, const hp_rate_t& rate, std::int32_t n, double hp, double max_hp);

}  // namespace ostrel::battle::unit
