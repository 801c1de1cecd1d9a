/*
 * Makes new units next to a damaged target and clears the floor once no counted hostile unit
 * lives. Each spawn checks its request, makes a token, lets spawn_rows place the units and hand
 * them the token, then marks and logs the target and releases the token as its last step; when
 * nothing could be placed, the order gets none of this. Both clean-ups stop at once while
 * living_hostile_remains holds. After that they take the kind 4 objects out of the cell index, and
 * hide each hostile unit before dropping what it carried. The caller's order, or order list,
 * collects the results in the order they are to be played.
 */
#include "battle/logic/use/use_side_effects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>

#include "battle/act/action.h"
#include "battle/act/orders.h"
#include "battle/act/suborders.h"
#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/logic/effect_common.h"
#include "battle/logic/effects/belongings/item_loss_actions.h"
#include "battle/logic/placement.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/sides.h"
#include "battle/logic/unit_orders.h"
#include "battle/logic/unit_values.h"
#include "battle/logic/use_context.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/passives.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

using units_t = std::vector<std::shared_ptr<unit::unit_t>>;

// Takes any non-zero hostile byte, which is wider than the 0x02 test of living_hostile_remains.
// The shared pointers are copied out, so the clean-up loops do not walk world.units while
// callbacks and drops run.
units_t hostile_units(const system_t& world) {
  units_t out;
  for (const auto& [key, object] : world.units)
    if (auto u = std::dynamic_pointer_cast<unit::unit_t>(object); u && hostile_byte(*u) != 0) out.push_back(u);
  return out;
}

// Takes every floor object of data kind 4 out of the cell index: their serials.
std::vector<std::uint32_t> take_kind_4_objects(system_t& world) {
  // The serials are gathered first and erased afterwards, so the index does not change while its
  // entries are walked. An object with several entries is listed once.
  std::vector<std::uint32_t> serials;
  for (const auto& entry : world.cell_index.entries())
    if (entry.object && entry.object->data_kind() == 4 &&
        std::find(serials.begin(), serials.end(), entry.object->serial) == serials.end())
      serials.push_back(entry.object->serial);
  for (const std::uint32_t serial : serials) world.cell_index.erase_serial(serial);
  // An index that lost nothing is not bumped.
  if (!serials.empty()) world.cell_index.bump();
  return serials;
}

// A stored size of 0 or less becomes 1, so the placement search is not asked for an empty area.
std::int32_t row_size(const info::unitinf_t* row) { return std::max(1, row_field<std::int32_t>(row, 16)); }

// Moves the target's area to the origin for the placement search and puts it
// back on every exit.
class lifted_area_t {
 public:
  explicit lifted_area_t(unit::unit_t& unit) : unit_(unit), old_(unit.area) {
    unit_.area = {0, 0, unit_.size, unit_.size};
  }
  // Rebuilt from the old corner and the current size, not copied from old_. With corner (5, 7) and
  // size 2 the area becomes {5, 7, 7, 9}.
  ~lifted_area_t() { unit_.area = {old_.x0, old_.y0, old_.x0 + unit_.size, old_.y0 + unit_.size}; }
  lifted_area_t(const lifted_area_t&) = delete;
  lifted_area_t& operator=(const lifted_area_t&) = delete;
  const stratum::rect_t& old_area() const { return old_; }

 private:
  // Held by reference, so the unit must outlive this object.
  unit::unit_t& unit_;
  stratum::rect_t old_;
};

using hp_of_t = std::function<double(unit::unit_t& made, double h)>;

// The spawn steps all three share: one unit per row on the nine-cell search
// behind the target, each with the target's facing, level and counted side,
// its HP from the caller, and a subject in the order.
units_t spawn_rows(act::action_t& order, unit::unit_t& target, const std::vector<const info::unitinf_t*>& rows,
                   const hp_of_t& hp_of, const std::shared_ptr<std::int32_t>& token) {
  // Holds only the units that were really made, so it can be shorter than rows or empty. Callers
  // test it before they add anything that shows the spawn.
  units_t made;
  if (!target.system) return made;
  const data::passive_map_ptr passives = target.passives();
  system_t& world = *target.system;
  // A target that has already fallen still counts as 1 HP here, so a split or division never
  // starts from zero.
  const double h = std::max(target.hp_capped(), 1.0);
  // Lives until the function returns, so the target's area reads as the origin during the whole
  // loop. The real corner has to come from old_area().
  const lifted_area_t lifted(target);
  // The direction opposite to the target's facing, out of eight: facing 6 gives (6 + 4) % 8 = 2.
  const std::uint32_t start = static_cast<std::uint32_t>((target.dir + 4) % 8);
  const stratum::point_t at{lifted.old_area().x0, lifted.old_area().y0};
  for (const info::unitinf_t* row : rows) {
    if (!row) continue;
    placement_t request;
    request.kind = 1;
    request.size = row_size(row);
    request.id = row->id;
    request.battle = &world;
    const place_result_t place = find_place_near(at, start, request, 0, &at);
    // A row without a free place is skipped, and the rows after it are still tried.
    if (!place.second) continue;
    // Taken from the same 0x02 bit that living_hostile_remains tests, so units spawned from a
    // counted target hold back the clean-up too.
    const bool counted = (hostile_byte(target) & 0x02u) != 0;
    spawned_t spawned = create_enemy_unit(world, *row, place.first, target.dir, 0, target.level(), counted, false,
                                          true, {}, false, nullptr);
    if (!spawned.unit) continue;
    unit::unit_t& u = *spawned.unit;
    carry_hostile_bits_1_2(u, target);
    // Every unit of one spawn shares this token, so a single release covers them all.
    u.hide_token = token;
    // The passives go on before hp_of runs, because the multiplication reads the new unit's
    // maximum HP there.
    if (passives) u.set_passives(*passives);
    const double hp = hp_of(u, h);
    u.set_hp(hp, false);
    order.targets.emplace_back(u);
    push_changed_unit(spawned.unit);
    made.push_back(spawned.unit);
  }
  return made;
}

// Everything one spawn made waits for the hit to be shown: the spawn's
// order lets go of the token at the end of its sub-orders.
std::shared_ptr<std::int32_t> spawn_token() { return std::make_shared<std::int32_t>(0); }

// Drops what a hidden enemy carried; what cannot be dropped stays carried.
template <class Shown>
void drop_carried(Shown& shown, unit::unit_t& hidden) {
  // Only enemy units go through the drop; for any other hostile unit this function does nothing.
  auto* enemy = dynamic_cast<unit::enemy_unit_t*>(&hidden);
  if (!enemy) return;
  std::deque<data::item_t> kept;
  // An item with id 0 is neither dropped nor kept. One that fails to drop goes to kept and is
  // carried again below.
  for (const data::item_t& item : enemy->take_carried())
    if (item.id != 0 && !drop_carried_item(shown, hidden, item)) kept.push_back(item);
  // Carrying puts an item in front: back to front keeps the old order.
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) enemy->carry(*it);
}

// Reuses the record the order already has for this serial and overwrites only the first half of
// its entry state. A fresh record is built from the target when there is none.
void mark_target(act::action_t& order, const unit::unit_t& target) {
  auto it = order.others.find(target.serial);
  if (it == order.others.end()) it = order.others.emplace(target.serial, act::unit_t(target)).first;
  it->second.entry_state.first = act::no_value;
}

// The spawn's log line (a battle message naming the target), shown at the
// hit.
enum spawn_line_t : std::int32_t { line_multiplied = 142, line_divided = 206, line_split = 215 };
void log_spawn(act::action_t& order, const unit::unit_t& target, std::int32_t id) {
  text_args_t line(id, 0);
  unit::colored_name(line, target);
  push_show_log_at(order, line.to_narrow(), 4);
}

void push_shake(act::action_t& order, double strength) {
  auto shake = std::make_unique<act::shake_so>();
  shake->strength = strength;
  order.suborders.push_back(std::move(shake));
}

void push_sound(act::action_t& order, const char* name, float volume) {
  auto sound = std::make_unique<act::sound_so>();
  sound->sound = basic_string_t(name);
  sound->volume = volume;
  order.suborders.push_back(std::move(sound));
}

}  // namespace

// HP below 1 counts as fallen, so a unit at 0.5 does not hold the clean-up back. Neither does a
// living unit whose hostile byte lacks 0x02, although the clean-up will hide it.
bool living_hostile_remains(const system_t& world) {
  for (const auto& [key, object] : world.units) {
    const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
    if (u && (hostile_byte(*u) & 0x02u) != 0 && u->hp() >= 1.0) return true;
  }
  return false;
}

// The user only gives access to the world. The units are not taken out of world.units here.
void push_last_enemy_cleanup_so(act::action_t& order, unit::unit_t& user, const hide_callback_t& hide) {
  if (!user.system || living_hostile_remains(*user.system)) return;
  system_t& world = *user.system;
  if (auto serials = take_kind_4_objects(world); !serials.empty()) {
    auto erase = std::make_unique<act::erase_actors_t>();
    erase->serials = std::move(serials);
    order.suborders.push_back(std::move(erase));
  }
  for (const auto& u : hostile_units(world)) {
    mark_target(order, *u);
    auto hide_so = std::make_unique<act::dead_to_hide_like_so>();
    hide_so->serial = u->serial;
    hide_so->data_id = u->data_id();
    hide_so->animate = true;
    order.suborders.push_back(std::move(hide_so));
    // Runs once the hide sub-order is queued and before the items drop, so what the callback
    // appends comes between the two. An empty callback is allowed.
    if (hide) hide(order, *u);
    drop_carried(order, *u);
  }
}

void push_last_enemy_cleanup_orders(order_list_t& orders, unit::unit_t& user, unit::unit_t* killer, double delay) {
  if (!user.system || living_hostile_remains(*user.system)) return;
  system_t& world = *user.system;
  // Standalone orders name one unit each, so every serial gets an erase order of its own instead
  // of sharing one list.
  for (const std::uint32_t serial : take_kind_4_objects(world)) {
    auto erase = std::make_shared<act::del_unit_actor_t>();
    erase->unit = serial;
    erase->units = {serial};
    erase->target = serial;
    orders.push_back(std::move(erase));
  }
  for (const auto& u : hostile_units(world)) {
    auto hide = std::make_shared<act::dead_to_hide_like_t>();
    hide->unit = u->serial;
    hide->target = u->serial;
    hide->units = {u->serial};
    // The killer joins the units the hide concerns; with a null killer the hidden unit stands
    // there alone.
    if (killer) hide->units.push_back(killer->serial);
    hide->data_id = u->data_id();
    hide->animate = true;
    hide->delay = delay;
    orders.push_back(std::move(hide));
    drop_carried(orders, *u);
  }
}

std::vector<std::shared_ptr<unit::unit_t>> apply_split_spawn(act::action_t& order, act::user_t&,
                                                             spawn_target_t target) {
  if (!target.status || !target.status->unit || !target.requests || !target.requests->split) return {};
  unit::unit_t& t = *target.status->unit;
  // If no unit is made, nothing holds this token and the early return can skip its release.
  auto token = spawn_token();
  // The single row is wrapped in a list, and the new unit starts with the target's whole capped
  // HP, at least 1.
  auto made = spawn_rows(order, t, {target.requests->split}, [](unit::unit_t&, double h) { return h; }, token);
  if (made.empty()) return made;
  mark_target(order, t);
  log_spawn(order, t, line_split);
  effect_common::release_token(order, std::move(token));
  return made;
}

std::vector<std::shared_ptr<unit::unit_t>> apply_divide_spawn(act::action_t& order, act::user_t&,
                                                              spawn_target_t target) {
  if (!target.status || !target.status->unit || !target.requests || target.requests->divide.empty()) return {};
  unit::unit_t& t = *target.status->unit;
  auto token = spawn_token();
  // Each unit gets half of the target's HP rounded up for whole numbers, however many are made: 7
  // gives floor(8 * 0.5) = 4, 8 gives floor(4.5) = 4, and 1 gives 1.
  auto made = spawn_rows(
      order, t, target.requests->divide,
      [](unit::unit_t&, double h) { return std::max(std::floor((h + 1.0) * 0.5), 1.0); }, token);
  if (made.empty()) return made;
  mark_target(order, t);
  for (const auto& u : made)
    order.suborders.push_back(std::make_unique<act::show_hp_t>(*u, u->hp(), u->max_hp(), 0, false));
  log_spawn(order, t, line_divided);
  // Counts the units made, not the rows asked for: if only one found a place, there is neither
  // shake nor sound.
  if (made.size() > 1) {
    const double n = static_cast<double>(made.size());
    // Two units give 0.5 * 0 + 0.5 = 0.5; three or more give the full 1.0.
    push_shake(order, 0.5 * std::clamp(n - 2.0, 0.0, 1.0) + 0.5);
    push_sound(order, "sc165", 1.0f);
  }
  effect_common::release_token(order, std::move(token));
  return made;
}

std::vector<std::shared_ptr<unit::unit_t>> apply_multiply_spawn(act::action_t& order, act::user_t&,
                                                                spawn_target_t target) {
  if (!target.status || !target.status->unit || !target.requests || !target.requests->multiply) return {};
  unit::unit_t& t = *target.status->unit;
  const multiply_request_t& request = *target.requests->multiply;
  const double fraction = request.fraction;
  auto token = spawn_token();
  auto made = spawn_rows(
      order, t, request.rows,
      [fraction](unit::unit_t& u, double) {
        const double max = u.max_hp();
        // Depends on the new unit's own maximum, not on the target's HP. A maximum of 10 with
        // fraction 0.25 gives floor(2.5) = 2; a result below 1 is raised to 1, and a fraction
        // above 1 is cut to the maximum.
        return std::min(std::max(1.0, std::floor(max * fraction)), std::max(max, 1.0));
      },
      token);
  if (made.empty()) return made;
  mark_target(order, t);
  log_spawn(order, t, line_multiplied);
  if (t.size > 1) push_shake(order, 0.5);
  if (request.sound >= 0) {
    // Large enough for any non-negative cue: "sc", at most ten digits and the terminator take 13
    // bytes. Cue 7 becomes "sc007".
    char name[16];
    std::snprintf(name, sizeof name, "sc%03d", request.sound);
    const double size = static_cast<double>(t.size);
    // The volume grows with the target's size: 0.75 at size 1, 0.875 at 2, and 1.0 from 3 up.
    push_sound(order, name, static_cast<float>(0.75 + 0.25 * std::clamp((size - 1.0) * 0.5, 0.0, 1.0)));
  }
  effect_common::release_token(order, std::move(token));
  return made;
}

}  // namespace ostrel::battle::logic
