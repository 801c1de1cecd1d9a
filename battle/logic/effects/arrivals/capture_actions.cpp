/*
 * Turns enemies into valets in two ways: by a capture effect that tests a chance, and by an
 * automatic capture of an enemy that is already defeated. Both read the unit's capture row, draw
 * from one shared engine, register the valet through create_valet, clear the unit's own passives
 * and report the outcome in subject.capture_kind. In the capture effect the hit test and the
 * compute ask for the same code, which is worked out once per target and kept by unit serial.
 * Skill ids are gathered before a valet is registered, so that the new ones can be logged
 * afterwards.
 */
#include "battle/logic/effects/arrivals/capture_actions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "battle/act/action.h"
#include "battle/act/participants.h"
#include "battle/btSystem.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/condition_changes.h"
#include "battle/logic/roster/defeat_presentation.h"
#include "battle/logic/roster/summons.h"
#include "battle/logic/roster/valet_arrival.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/use_context.h"
#include "battle/rewards/hit_table.h"
#include "battle/stratum/grid.h"
#include "battle/unit/hug.h"
#include "battle/unit/object.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/deviltry.h"
#include "data/dropped.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/random_draws.h"
#include "data/text_args.h"
#include "data/valets.h"

namespace ostrel::battle::logic {

namespace {

constexpr std::int32_t dark_condition = 0x24000028;

// The capture row decoded into named values. The fields are read by byte offset, so read_row has
// to change together with the layout of the row.
struct capture_row_t {
  std::int32_t valet = 0;
  std::int32_t limit = 0;
  float shape[4] = {0, 0, 0, 0};
  float automatic = 0.0f;
};

capture_row_t read_row(const info::captureinf_t& row) {
  capture_row_t r;
  r.valet = row_field<std::int32_t>(&row, 4);
  r.limit = row_field<std::int32_t>(&row, 8);
  for (int i = 0; i < 4; ++i) r.shape[i] = row_field<float>(&row, 12 + 4 * static_cast<std::size_t>(i));
  r.automatic = row_field<float>(&row, 28);
  return r;
}

// Null when the unit's data id has no capture row, so callers test the result before read_row.
const info::captureinf_t* capture_row_of(const unit::unit_t& u) {
  return fld_t<info::captureinf_t>::instance().find(u.data_id());
}

const info::unitinf_t* master_of(std::int32_t kind) {
  return kind != 0 ? fld_t<info::unitinf_t>::instance().find(kind) : nullptr;
}

// The engine belongs to the dungeon section and both kinds of capture draw from it. One draw more
// or less anywhere shifts the results of later captures.
Xorshift::xorshift_t<32>& capture_engine() { return data::dungeon_section().get_for_update().capture_rng(); }

// The level a newly registered valet may start at: the player's, or no cap
// without an active player.
std::int32_t start_cap(const unit::unit_t& u) {
  if (!u.system || !u.system->active_player()) return std::numeric_limits<std::int32_t>::max();
  return data::pc_section().level;
}

// Collects the skill ids now in the hit table, passing over empty slots and id 0. Callers take
// this set before create_valet; taken afterwards, it would hold the new skills too and
// log_new_skills would find nothing to report.
std::set<std::int32_t> table_skills(system_t& world) {
  std::set<std::int32_t> ids;
  for (const auto& entry : hit_table(world).entries)
    if (entry.slot && entry.slot->skill_id != 0) ids.insert(entry.slot->skill_id);
  return ids;
}

// One line per skill the capture added to the table.
void log_new_skills(act::action_t* order, system_t& world, const std::set<std::int32_t>& before) {
  if (!order) return;
  for (std::int32_t id : table_skills(world)) {
    if (before.count(id)) continue;
    text_args_t text(291, 0);
    text.set_narrow(text_args_t::skill, data::text_t::instance().find(1, id).c_str(), text_args_t::skill_colour);
    push_show_log_at(*order, text.to_narrow(), 8);
  }
}

void note_capture(system_t& world, std::int32_t kind, const unit::unit_t& u) {
  world.capture_notes.emplace_back(kind, static_cast<std::uint32_t>(stratum::float_to_grid_no(stratum::rect_centre(u.area))));
}

bool off_level() { return info::dungeon_context().dungeon_level != 0; }

}  // namespace

// Works in two steps, base and then wound factor. With a 0.2, b 0.6, limit 5 and attempt 3, t is
// 2/4 and the base 0.4. With c 0.5, d 1.0, danger ratio 0.2 and HP ratio 0.6, the factor is 1.0 -
// 0.5 * 0.4 / 0.8 = 0.75, so the chance is about 0.3.
double capture_chance(const unit::unit_t& u, const info::captureinf_t& source, std::int32_t attempts) {
  const capture_row_t row = read_row(source);
  const double a = row.shape[0], b = row.shape[1], c = row.shape[2], d = row.shape[3];
  const double r = std::clamp(u.hp() / std::max(1.0, u.max_hp()), 0.0, 1.0);
  double base = b;
  if (!data::valet_record(row.valet)) {
    // A limit of 1 would divide by zero, so it counts as the end of the range and gives b.
    const double t = row.limit == 1 ? 1.0 : static_cast<double>(attempts - 1) / static_cast<double>(row.limit - 1);
    // a may be larger than b, and std::clamp needs its bounds in order, hence the min and max. The
    // same holds for c and d below.
    base = std::clamp(a + (b - a) * t, std::min(a, b), std::max(a, b));
  }
  const double danger = data::config_t::instance().get_double(26, 0.2);
  // At or below the danger ratio the base counts in full; the factor from c and d applies only
  // above it.
  if (r <= danger) return base;
  const double f = std::clamp(d + (c - d) * (r - danger) / std::max(1.0 - danger, std::numeric_limits<double>::min()),
                              std::min(c, d), std::max(c, d));
  return base * f;
}

// ---- capture_t ----

std::int32_t capture_t::capture_code(unit_status_t& target) {
  const std::uint32_t serial = target.unit->serial;
  // A second request returns the stored code. Without this, is_hit and compute would each raise
  // the attempt count and draw again, and could disagree about the same target.
  if (const auto it = codes_.find(serial); it != codes_.end()) return it->second;
  const unit::unit_t& u = *target.unit;
  std::int32_t code = -1;
  const info::captureinf_t* source = capture_row_of(u);
  if (is_player(u)) {
    code = -1;
  } else if (has_party_bit_1(u)) {
    // A unit with party bit 1 gets the success code without a draw and without raising the attempt
    // count.
    code = 0;
  } else if (&u == user->unit.get()) {
    code = -1;
  } else if (off_level()) {
    code = -4;
  } else if ((hostile_byte(u) & 0x06u) != 0 || !source || !master_of(read_row(*source).valet)) {
    code = -1;
  } else {
    const capture_row_t row = read_row(*source);
    // The count is a reference into saved data, kept per valet kind and not per unit, and it is
    // raised before the test. With limit 3, attempts 1 and 2 use t 0 and 0.5, and attempt 3 is
    // certain.
    std::int32_t& count = data::game_sections().cvalet.get_for_update()[row.valet];
    if (count < std::numeric_limits<std::int32_t>::max()) ++count;
    const double p = count >= row.limit ? 1.0 : capture_chance(u, *source, count);
    // Only a chance strictly between 0 and 1 uses up a draw; certain and impossible captures leave
    // the engine where it was.
    if (p >= 1.0 || (p > 0.0 && data::chance_below(capture_engine(), p)))
      code = 0;
    else
      code = u.in_danger() ? 1 : -2;
  }
  codes_[serial] = code;
  return code;
}

bool capture_t::is_hit(unit_status_t& target) {
  if (!target.unit) return false;
  // Any code but 0 is a miss here; compute reads the same stored code again to choose the matching
  // log line.
  return memo_hit(target, [&] { return capture_code(target) == 0; });
}

bool capture_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (!target.unit || target.unit->hp() < 1.0) return false;
  unit::unit_t& u = *target.unit;
  const bool valet = has_party_bit_1(u);
  std::int32_t code = capture_code(target);
  system_t* world = u.system;
  // A code of 0 is not enough: the subject must also have hit and the unit must belong to a
  // system. Otherwise control falls to the failure lines below.
  if (subject.hits >= hit_hit && code == 0 && world) {
    const std::set<std::int32_t> skills_before = table_skills(*world);
    // A unit that takes no part in effects has no capture info: there is no
    // kind to register, and the capture fails below with its own line.
    const info::captureinf_t* source = capture_row_of(u);
    const std::int32_t kind = is_unaffected(u) ? 0 : is_party(u) ? u.data_id() : source ? read_row(*source).valet : 0;
    const data::valet_made_t made = kind != 0 ? data::create_valet(kind, start_cap(u)) : data::valet_made_t{};
    if (!made.record) {
      if (subject.hits == hit_missed) subject.hits = hit_not_affected;
      log_unit_line(order, 116, u, 7);
      return false;
    }
    release_hold(order, u, 5);
    // The dark sub-order is pushed only when the condition was really removed and there is an
    // order to carry it.
    if (strip_condition(u, dark_condition).removed && order) push_dark_so(*world, *order);
    if (made.made_now) {
      ++world->capture_count;
      note_capture(*world, kind, u);
      log_new_skills(order, *world, skills_before);
    } else if (valet) {
      subject.valet_returned = true;
    }
    replace_own_passives(u, {});
    // 3 is a unit that already was a valet, 1 a newly registered kind, 2 an enemy whose kind had a
    // record before. The automatic capture reports 4.
    subject.capture_kind = valet ? 3 : made.made_now ? 1 : 2;
    if (made.made_now)
      log_unit_line(order, summoning_forbidden() ? 271 : 232, u, 7);
    else if (valet)
      log_unit_line(order, 289, u, 7);
    return true;
  }
  // Code 0 gets here when the capture could not go ahead, so it is reported as a plain failure
  // with text 120.
  if (code == 0) code = 1;
  switch (code) {
    case -4:
      log_unit_line(order, 308, u);
      break;
    case -2:
      log_unit_line(order, 120, u);
      log_unit_line(order, 307, u);
      break;
    case -1:
      log_unit_line(order, 116, u);
      break;
    default:
      log_unit_line(order, 120, u);
      break;
  }
  return false;
}

// ---- auto_capture_t ----

bool auto_capture_t::compute(act::subject_t& subject, unit_status_t& target) {
  if (!target.unit || !user || !user->unit) return false;
  unit::unit_t& u = *target.unit;
  system_t* world = u.system;
  // Runs only on a defeated unit, with HP below 1, the reverse of capture_t::compute, which
  // refuses such a unit.
  if (!world || u.hp() >= 1.0 || is_unaffected(u) || is_party(u) || (hostile_byte(u) & 0x02u) != 0) return false;
  if (!is_party(*user->unit) || summoning_forbidden() || off_level()) return false;
  const info::captureinf_t* source = capture_row_of(u);
  if (!source) return false;
  const capture_row_t row = read_row(*source);
  // A kind that already has a valet record is never captured automatically, and no draw is spent
  // on it.
  if (row.valet == 0 || data::valet_record(row.valet)) return false;
  // Both sides drop their fractions first: damage 100.1 against maximum HP 100.9 compares 100 with
  // 100 and counts as a whole blow.
  const bool whole_blow = std::trunc(target.damage_taken) >= std::trunc(target.max_hp);
  // After a whole blow `sure` alone decides and nothing is drawn; otherwise the row's automatic
  // chance is drawn.
  const bool success = whole_blow ? sure : data::chance_below(capture_engine(), row.automatic);
  if (!success) return false;
  const std::set<std::int32_t> skills_before = table_skills(*world);
  const data::valet_made_t made = data::create_valet(row.valet, start_cap(u));
  if (!made.record) return false;
  if (made.made_now) note_capture(*world, row.valet, u);
  ++world->capture_count;
  log_new_skills(order, *world, skills_before);
  replace_own_passives(u, {});
  subject.capture_kind = 4;
  log_unit_line(order, 293, u, 7);
  return true;
}

}  // namespace ostrel::battle::logic
