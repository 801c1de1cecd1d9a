/*
 * Supplies the default behaviour of acting units, from building their construction record to
 * judging their state. Concrete classes answer hp() and level(); parameters() turns the level and
 * type word into base values, max_hp() layers passives and equipment on them, and the danger and
 * capped hit point checks measure hp() against that result. A changed data row or a replaced
 * passive table goes through free_caches(), so that lists built from the old one are not reused.
 * After serials are renumbered, relink() must run before the hold relation can be followed again.
 */
#include "battle/unit/unit.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "battle/unit/unit_memory.h"
#include "battle/stratum/grid.h"
#include "battle/btSystem.h"
#include "battle/unit/row_bytes.h"
#include "data/btConfig.h"
#include "data/game_sections.h"
#include "data/info_records.h"

namespace ostrel::battle::unit {

namespace {

std::int32_t row_word(const info::unitinf_t* row, std::size_t offset) { return row_field<std::int32_t>(row, offset); }
std::uint8_t row_byte(const info::unitinf_t* row, std::size_t offset) { return row_field<std::uint8_t>(row, offset); }

}  // namespace

// The serial picks table words and rotations, so the same serial and table give the same engine.
// Serial 10 gives q = 1: the second word is t[1] rotated by 1, the first is t[2] rotated by 10.
std::pair<std::uint32_t, std::uint32_t> unit_seed_words(std::uint32_t s, const std::uint32_t (&t)[4]) {
  const std::uint32_t q = s / 7u;
  std::uint32_t second = std::rotl(t[q % 4u], static_cast<int>(q % 32u));
  std::uint32_t first = std::rotl(t[s % 4u], static_cast<int>(s % 31u));
  // A xorshift state of zero only ever produces zero, so a fixed nonzero pair replaces it.
  if (first == 0 && second == 0) {
    first = 0xCBBF7A44u;
    second = 0x0139408Du;
  }
  return {first, second};
}

unit_args_t unit_args_new(system_t* world, std::int32_t& serial_counter, const info::unitinf_t* row,
                          stratum::point_t cell, std::int32_t dir, std::uint32_t type,
                          const std::uint32_t (&seed_table)[4], const unit_t* source) {
  unit_args_t args;
  args.system = world;
  args.serial = make_serial(serial_counter);
  args.data = row;
  args.cell = cell;
  args.dir = dir;
  args.type = type;
  const auto [first, second] = unit_seed_words(args.serial, seed_table);
  args.seed_first = first;
  args.seed_second = second;
  // The memories and the relation are shared with the source, not cloned, so a change through
  // either unit shows in both. The pc memory is not carried over.
  if (source) {
    args.pending = source->pending;
    args.log = source->log;
    args.ai = source->ai;
    args.general = source->general;
    args.hug = source->hug.hug;
  }
  return args;
}

namespace {
Xorshift::xorshift_t<64> engine_of(const unit_args_t& args) {
  Xorshift::xorshift_t<64> g;
  g.lo = args.seed_first;
  g.hi = args.seed_second;
  return g;
}
}  // namespace

unit_t::unit_t(const unit_args_t& args)
    : object_t(args),
      has_area_t(args.cell, row_word(args.data, 16)),
      has_dir_t(args.dir),
      has_seeds_t(engine_of(args)),
      type(args.type),
      log(args.log),
      ai(args.ai),
      pc(args.pc),
      general(args.general) {
  hug.hug = args.hug;
}

unit_t::~unit_t() {
  extra_skill_.reset();
  basic_attack_.reset();
  cache_b_.list.reset();
  cache_a_.list.reset();
  trail.clear();
  hug.reset();
  pc.reset();
  ai.reset();
  log.reset();
}

// ---- object slots ----

bool unit_t::relink(const serial_map_t& old_to_new, const serial_map_t&) {
  if (!hug.hug) return false;
  if (const auto holding = hug.lock(); holding && holding != hug.hug) return false;
  hug_t& relation = *hug.hug;
  // Both ends are translated before the holder test below, which compares against this unit's new
  // serial. A serial absent from the map stays as it is.
  if (const auto it = old_to_new.find(relation.holder.serial); it != old_to_new.end()) relation.holder.serial = it->second;
  if (const auto it = old_to_new.find(relation.held.serial); it != old_to_new.end()) relation.held.serial = it->second;
  // Only the holder rebuilds the link, and only when the held unit can be found by its new serial;
  // otherwise this unit gives up its share of the relation.
  if (relation.holder.serial == serial && system) {
    if (const auto held = system->unit_by_serial(relation.held.serial)) {
      rehug(*held, *this);
      return true;
    }
  }
  hug.hug.reset();
  return false;
}

voice_requests_t unit_t::voice_requests(std::int32_t kind, std::int32_t extra) const {
  if (!may_voice(kind)) return {};
  return object_t::voice_requests(kind, extra);
}

void unit_t::add_voice_request(voice_requests_t& list, std::int32_t kind, std::int32_t extra) const {
  if (may_voice(kind)) object_t::add_voice_request(list, kind, extra);
}

// Kinds 16 and 17 ignore hit points and are stopped only by mute, kind 22 ignores mute but needs
// at least one hit point, and the rest need both.
bool unit_t::may_voice(std::int32_t kind) const {
  if (kind == 16 || kind == 17) return !find_condition(condition_mute);
  if (kind == 22) return hp() >= 1.0;
  return hp() >= 1.0 && !find_condition(condition_mute);
}

// ---- levels ----

std::int32_t unit_t::sub_id() const { return row_word(data, 4); }
std::int32_t unit_t::effective_sub_id() const { return sub_id(); }

// ---- hit points ----

double unit_t::hp_within(double limit) const {
  const double h = hp();
  // A fraction below one hit point counts as none: 0.4 reads as 0, while 120 under a limit of 100
  // reads as 100.
  if (h < 1.0) return 0.0;
  return std::min(h, limit);
}

double unit_t::hp_capped() const { return hp_within(max_hp()); }

// Passives are worked out from the base and added first; equipment then adjusts the sum but still
// sees the untouched base. With base 50 and a passive bonus of 10, equipment starts from 60. The
// floor of 1 keeps the result usable as a divisor.
double unit_t::max_hp() const {
  const data::param_block_t& p = parameters();
  data::param_block_t b{};
  passive_bonus(b, p);
  data::param_block_t sum{};
  for (int i = 0; i < 4; ++i) sum[i] = p[i] + b[i];
  apply_equipment(sum, p);
  return std::max(1.0, sum[0]);
}

double unit_t::nominal_max_hp() const { return max_hp(); }

bool unit_t::in_danger() const {
  const double h = hp();
  if (h < 1.0) return true;
  const double m = std::max(1.0, max_hp());
  const double r = hp_within(m) / m;
  // The threshold itself counts as danger: at 0.2, 20 of 100 hit points is in danger and 21 is
  // not.
  return data::config_t::instance().get_double(26, 0.2) >= r;
}

bool unit_t::has_attack_override() const { return false; }

// ---- parameters ----

void unit_t::own_equipment_bonus(data::param_block_t& out) const { equipment_bonus(out, parameters()); }

std::vector<std::int32_t> unit_t::ai_list() const { return {}; }

bool unit_t::change_data(const info::unitinf_t* row, bool, std::int32_t) {
  // The same row keeps the caches. A new one does not resize the area, whose size was read at
  // construction.
  if (row == data) return false;
  data = row;
  free_caches();
  return true;
}

bool unit_t::is_meddling() const { return (row_byte(data, 70) & 0x02) != 0; }
bool unit_t::special_condition() const { return false; }
bool unit_t::special_2() const { return is_meddling(); }
bool unit_t::special_unless_race() const {
  // A missing race reads as zero and so does not cancel the data row's flag.
  return (row_byte(data, 70) & 0x02) != 0 && (row_byte(race, 69) & 0x40) == 0;
}
bool unit_t::is_hidden() const { return false; }

logic::log_t& unit_t::get_log() {
  if (!log) log = std::make_shared<logic::log_t>();
  return *log;
}

std::int32_t unit_t::rest_phase_now() {
  logic::log_t& memory = get_log();
  // The stored phase itself is cleared, so a unit that regains the passive starts again from 0.
  if (!has_passive(28)) memory.rest_phase = 0;
  return memory.rest_phase;
}

void unit_t::free_caches() {
  cache_a_.list.reset();
  cache_b_.list.reset();
  basic_attack_.reset();
}

void unit_t::set_passives(const data::passive_map_t& table) {
  written_passives_ = std::make_shared<data::passive_map_t>(table);
  free_caches();
}

std::int32_t unit_t::level_for_skills() const { return highest_level(); }
std::int32_t unit_t::valet_extra() const { return 0; }

const data::param_block_t& unit_t::parameters() const {
  const std::int32_t lv = level();
  // Level and type word are the whole cache key, so a race changed alone would not refresh the
  // values. The returned reference is to the member, which a later call may overwrite after either
  // key changes.
  if (lv != param_level_ || type != param_stamp_) {
    const bool friendly = (type & 0x0Cu) != 0;
    const bool hostile2 = (type & 0x0400u) != 0;
    const bool hostile3 = (type & 0x0800u) != 0;
    data::param_block_t base{};
    if (race)
      for (int i = 0; i < 4; ++i) base[i] = static_cast<double>(race->params[i]);
    const info::growinf_t* grow = race ? fld_t<info::growinf_t>::instance().find(race->grow_id) : nullptr;
    params_ = data::unit_params_at_level(lv, friendly, hostile2, hostile3, base, grow);
    param_level_ = lv;
    param_stamp_ = type;
  }
  return params_;
}

stratum::float_point_t unit_t::position() const { return stratum::rect_centre(area); }
stratum::float_point_t position_of(const unit_t& unit) { return unit.position(); }

// ---- free helpers ----

std::int32_t take_whole_steps(std::int32_t& value) {
  std::int32_t d = data::config_t::instance().get_int(105, 10000);
  if (d <= 0) d = 10000;  // a non-positive divisor would not count anything
  // Widened to 64 bits because the lowest 32-bit value has no positive counterpart.
  const std::int64_t v = value;
  const std::int64_t a = v < 0 ? -v : v;
  if (a < d) return 0;
  const std::int64_t rest = a % d;
  const std::int64_t steps = a / d;
  // The remainder keeps the sign and waits for the next call: with a divisor of 10000, -25000
  // returns -2 and leaves -5000.
  value = static_cast<std::int32_t>(v < 0 ? -rest : rest);
  return static_cast<std::int32_t>(v < 0 ? -steps : steps);
}

// Step n sets the base, then health above the threshold scales it. With threshold 0.2, low 1 and
// high 2, 60 of 100 hit points gives (0.6 - 0.2) / 0.8 = 0.5 and a factor of 1.5; at or below the
// threshold the base is returned unscaled.
double hp_scaled_value(std::int32_t key_id, const hp_rate_t& rate, std::int32_t n, double hp, double max_hp) {
  const double t = data::config_t::instance().get_double(26, 0.2);
  const double span = std::max(1.0 - t, DBL_MIN);
  const double r = std::clamp(hp / std::max(1.0, max_hp), 0.0, 1.0);
  const double start = rate.start;
  const double end = rate.end;
  double base;
  if (data::unit_entry_map().count(key_id) != 0) {
    base = end;
  } else {
    // A single step takes the end value, avoiding a division by zero. Step 3 of 5 from 10 to 20
    // gives 15.
    const double f = rate.steps == 1 ? 1.0 : static_cast<double>(n - 1) / static_cast<double>(rate.steps - 1);
    base = start + (end - start) * f;
    // The bounds are sorted because a rate may fall as well as rise; steps outside the range stop
    // at its ends.
    base = end == start ? start : std::clamp(base, std::min(start, end), std::max(start, end));
  }
  if (r <= t) return base;
  const double low = rate.low;
  const double high = rate.high;
  double factor = low + (r - t) / span * (high - low);
  factor = low == high ? low : std::clamp(factor, std::min(low, high), std::max(low, high));
  return base * factor;
}

}  // namespace ostrel::battle::unit
