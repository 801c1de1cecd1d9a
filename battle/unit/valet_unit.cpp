/*
 * Lets a valet fight as a unit while its level, hit points and conditions stay in the game data
 * under valet_id. Members look the record up on each call and keep no copy; changes go through the
 * update accessors so that the next save writes them. The constructor prepares the stored status
 * and joins the valet, and settle ends that stay. settle runs from both flush_to_actor and the
 * destructor, so it must bear being run twice. The passive table and the pass limit are caches
 * built on demand and dropped by free_caches.
 */
#include "battle/unit/valet_unit.h"

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <set>

#include "battle/btSystem.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "data/btConfig.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/status_record.h"
#include "data/valet_bookkeeping.h"
#include "data/valets.h"
#include "olib/odlWriter.h"

namespace ostrel::battle::unit {

std::uint32_t alive_changes = 0;

namespace {

constexpr std::int32_t condition_form = 0x24000012;

// The status of a valet, or null when it has none.
data::valet_status_content_t* valet_status(std::int32_t id) {
  // Looks up with find, since indexing the map would create a status for a valet that has none.
  auto& valets = data::status_section().get().valets;
  const auto it = valets.find(id);
  return it == valets.end() ? nullptr : &it->second.get();
}

// The status of a valet, made when missing; the stored bytes of the section
// and of the status are written again at the next save.
data::valet_status_content_t& valet_status_for_update(std::int32_t id) {
  auto& section = data::status_section();
  data::valet_status_t& status = section.get_for_update().valets[id];
  return status.get_for_update();
}

}  // namespace

valet_unit_t::valet_unit_t(const valet_args_t& args)
    : npc_unit_t(args),
      valet_id(race ? race->id : 0),
      tag(args.tag),
      order(args.order),
      held_back(args.held_back),
      race_flag((row_field<std::uint8_t>(race, 73) & 0x04u) != 0) {
  ++data_version;
  auto& valets = data::status_section().get_for_update().valets;
  // Must be asked before valet_status_for_update, which adds the entry and would make every valet
  // look known.
  const bool existed = valets.find(valet_id) != valets.end();
  data::valet_status_content_t& status = valet_status_for_update(valet_id);
  if (existed) {
    // A known valet enters with at least 1 HP: a stored -5 or 0.3 becomes 1, while 80 stays 80.
    status.hit_points = std::max(1.0, std::max(0.0, status.hit_points));
  } else {
    status.hit_points = DBL_MAX;
    if (data::valet_record_t* record = data::valet_record_for_update(valet_id)) {
      data::normalise_valet_exp(*record, false);
      record->levels.best_level = std::max(record->levels.best_level, record->levels.level);
    }
  }
  if (!joined) {
    joined = true;
    data::valet_bookkeeping().join_step(valet_id);
  }
  // Conditions are stored with the status and outlive the unit, so they decide the form bit,
  // whatever the given type word says. Caches made from the other row are dropped when data
  // changes.
  if (find_condition(condition_form)) {
    type |= 0x08u;
    if (data != race) {
      data = race;
      free_caches();
    }
  } else {
    type &= ~0x08u;
  }
  // Asked after the form step, because the passive table is built from data and type, which that
  // step may change.
  hidable = has_passive(91);
  watch_state = hidable ? -1 : 1;
}

// During destruction virtual calls still reach this class's own overrides, so settle works on the
// stored status as usual.
valet_unit_t::~valet_unit_t() {
  settle();
  ++data_version;
  passive_table_.reset();
}

void valet_unit_t::write(odlWriter& map) const {
  unit_t::write(map);
  map.PutString("valet");
  auto array = odlWriter::BeginArray(map);
  // read_acting_unit takes these three by position, so their order is part of the save format.
  array.PutUInt(order);
  array.PutBool(held_back);
  array.PutUInt(tag);
}

void valet_unit_t::flush_to_actor() {
  settle();
  clear_conditions();
  unit_t::flush_to_actor();
}

void valet_unit_t::settle() {
  // The fall is noted before the last step sets the stored HP back to DBL_MAX. A valet that ends
  // at 0.5 HP gets dead = true, and hp() keeps giving 0 although the stored value is now full.
  if (joined) {
    joined = false;
    dead = hp() < 1.0;
  }
  // Through the update path, so that the next save writes the table again.
  if (find_condition(condition_form)) remove_condition(condition_form);
  if (hp() < 1.0 && valet_id != 0) data::game_sections().avalet.get_for_update().erase(valet_id);
  if (valet_id != 0) {
    const data::valet_status_content_t* status = valet_status(valet_id);
    // Tests the stored value, not hp(), which stays 0 for a dead valet even after the reset. A
    // missing status counts as full, so none is created here.
    if ((status ? status->hit_points : DBL_MAX) < 1.0) valet_status_for_update(valet_id).hit_points = DBL_MAX;
  }
}

const info::level_record_t& valet_unit_t::valet_record() const {
  static const info::level_record_t none{1, 1, 0};
  const data::valet_record_t* record = data::valet_record(valet_id);
  return record ? record->levels : none;
}

std::int32_t valet_unit_t::level() const { return valet_record().level; }
std::int32_t valet_unit_t::record_level() const { return level(); }
std::int32_t valet_unit_t::highest_level() const { return valet_record().best_level; }
// Skills go by the best level: with level 20 and best level 30 this gives 30.
std::int32_t valet_unit_t::level_for_skills() const { return highest_level(); }
std::int32_t valet_unit_t::level_cap() const { return data::valet_max_level(); }

info::level_result_t valet_unit_t::set_level(std::int32_t new_level) {
  data::valet_record_t* record = valet_id != 0 ? data::valet_record_for_update(valet_id) : nullptr;
  if (!record) return {};
  // Compared before apply_level can change the stored level. Going from 12 to 10 gives 1; staying
  // at 10 gives 0.
  const std::int32_t flag = new_level < record->levels.level ? 1 : 0;
  const info::level_result_t result = info::apply_level(record->levels, new_level, level_cap(), flag);
  if (result.kind == 2) free_caches();
  return result;
}

info::level_result_t valet_unit_t::add_exp(std::int32_t amount) {
  data::valet_record_t* record = valet_id != 0 ? data::valet_record_for_update(valet_id) : nullptr;
  if (!record || amount == 0) return {};
  const info::level_result_t result = data::add_valet_exp(*record, amount);
  if (result.kind == 2) free_caches();
  // Only gains reach the hook; a negative amount changes the record without it.
  if (amount > 0) data::valet_bookkeeping().experience_hook(valet_id, amount);
  return result;
}

void valet_unit_t::settle_exp(bool reset) {
  if (data::valet_record_t* record = data::valet_record_for_update(valet_id)) data::normalise_valet_exp(*record, reset);
}

double valet_unit_t::hp() const {
  if (dead) return 0.0;
  const data::valet_status_content_t* status = valet_status(valet_id);
  return status ? std::max(0.0, status->hit_points) : 0.0;
}

// Like the player's, a valet's stored HP takes the value as given: the rules
// bound it before they store it.
bool valet_unit_t::set_hp_capped(double value, bool heal, double) { return set_hp(value, heal); }

bool valet_unit_t::set_hp(double value, bool) {
  data::valet_status_content_t& status = valet_status_for_update(valet_id);
  const double before = hp();
  // An exact 0 is stored as DBL_MIN, which is still below 1 and so counts as fallen. A negative
  // value is stored as it is and read as 0 by hp(). When the difficulty has flag 0x04, anything
  // below 1 becomes 1 instead.
  double v = value == 0.0 ? DBL_MIN : value;
  const info::difficultyinf_t* difficulty = system ? system->difficulty : nullptr;
  if (difficulty && (difficulty->flags & 0x04) != 0 && std::max(v, 0.0) < 1.0) v = 1.0;
  status.hit_points = v;
  // Counts crossings of 1 HP in either direction: 5 to 0.5 counts, 5 to 2 does not.
  if ((before >= 1.0) != (hp() >= 1.0)) ++alive_changes;
  return false;
}

std::pair<std::int32_t, bool> valet_unit_t::pass_limit() const {
  if (has_passive(29)) return {0, true};
  // 0 means not yet read, so a changed setting shows after free_caches. A configured 0 is simply
  // looked up on each call.
  if (pass_limit_cache_ == 0) pass_limit_cache_ = data::config_t::instance().get_int(89, 2);
  return {pass_limit_cache_, false};
}

void valet_unit_t::equipment_bonus(data::param_block_t& out, const data::param_block_t&) const { out = {0, 0, 0, 0}; }

void valet_unit_t::apply_equipment(data::param_block_t&, const data::param_block_t&) const {}

bool valet_unit_t::change_data(const info::unitinf_t* row, bool flag, std::int32_t) {
  return change_form(row, flag, 0x08u, [this] { free_caches(); });
}

data::passive_map_ptr valet_unit_t::passives() const {
  if (written_passives_) return written_passives_;
  if (passive_table_ || !data) return passive_table_;
  std::set<std::int32_t> listed;
  for (const info::slot_ref_t& entry : skill_list().entries)
    if (entry.slot) listed.insert(entry.slot->skill_id);
  // The table was empty before skill_list() ran, so finding one now means that call built it;
  // building again would replace it.
  if (passive_table_) return passive_table_;
  // True for bit 0x400 or for 0x04 or 0x08 in the low byte: 0x0A gives true, 0x02 false.
  const bool flag = ((type >> 8) & 0x04u) != 0 || (type & 0x0Cu) != 0;
  data::passive_map_ptr holder;
  data::passive_map_ptr table = data::unit_passives(holder, *data, listed, flag);
  if (!table) return nullptr;
  // The youkon values of the stored valet add their rows.
  if (const data::valet_record_t* record = data::valet_record(data_id())) {
    // A value of n adds rows 1 to n of its group. With youkon[2] = 3 the ids are 0x2C010201 to
    // 0x2C010203.
    for (std::int32_t w = 1; w <= 3; ++w)
      for (std::int32_t i = 1; i <= record->youkon[w]; ++i) data::add_passive_rows(*table, (0x2C0100 + w) * 0x100 + i, 1);
  }
  passive_table_ = table;
  return passive_table_;
}

const data::condition_list_t* valet_unit_t::conditions() const {
  // A shared empty list stands in for a missing status, so the result is never null.
  static const data::condition_list_t empty;
  const data::valet_status_content_t* status = valet_status(valet_id);
  return status ? &status->conditions : &empty;
}

data::condition_list_t& valet_unit_t::conditions_for_update() { return valet_status_for_update(valet_id).conditions; }

void valet_unit_t::free_caches() {
  passive_table_.reset();
  pass_limit_cache_ = 0;
  unit_t::free_caches();
}

std::int32_t valet_unit_t::valet_extra() const {
  const auto& map = data::game_sections().cvalet.get();
  const auto it = map.find(race_id());
  return it == map.end() ? 0 : it->second;
}

void valet_unit_t::chain_previous(std::shared_ptr<unit_t>& out, bool alive_only) {
  out = system ? system->previous_acting_unit(*this, alive_only) : nullptr;
}

void valet_unit_t::chain_next(std::shared_ptr<unit_t>& out, bool alive_only) {
  out = system ? system->next_acting_unit(*this, alive_only) : nullptr;
}

void valet_unit_t::chain_run(chain_run_t& out) { party_run(*this, out); }

}  // namespace ostrel::battle::unit
