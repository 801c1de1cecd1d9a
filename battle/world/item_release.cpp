// The item operations the camp menus call inside a dungeon: tests on the
// belongings and on the items under the player, equipment changes, the drop
// beside the player, the exchange with a floor item, the release of an item
// for a throw or another use, notices, log lines and the operation table.
// What they change in the saved item lists happens at once; what the player
// sees is queued on the presentation facade and plays after the menu closes.
#include <memory>
#include <utility>

#include "base/log_print.h"
#include "battle/board/cell_index.h"
#include "battle/btSystem.h"
#include "battle/input/battle_input.h"
#include "battle/log_serial.h"
#include "battle/logic/action_helpers.h"
#include "battle/logic/placement.h"
#include "battle/logic/range/range_effect_area.h"
#include "battle/logic/range/range_effect_cells.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/sides.h"
#include "battle/logic/use_context.h"
#include "battle/rewards/reward_items.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit.h"
#include "battle/world/game_io.h"
#include "battle/world/main_node.h"
#include "core/driver/driver.h"
#include "data/btText.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_rows.h"
#include "data/passives.h"
#include "data/text_args.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

// kind_skill ends on this row in three cases: the item has no master row, its kind has no skill of
// its own, or the row chosen for it is not in the skill table.
constexpr std::int32_t fallback_kind_skill = 0x10000030;

// A row already linked to the item wins, and the search by id runs only without one. The result
// can still be null, so a caller must test it or work on an entry that passed usable_entry.
const info::unitinf_t* item_master(const data::item_t& item) {
  return item.master ? item.master : data::find_unit_row(item.id);
}

// Byte 68 bit 7: the item can be released in battle (thrown, placed).
bool releasable(const info::unitinf_t* row) { return row && (row->flags68 & 0x80u) != 0; }
// Byte 71 bit 2: the item is meant for friendly targets.
bool for_friends(const info::unitinf_t* row) { return row && (row_field<std::uint8_t>(row, 71) & 0x04u) != 0; }
// Byte 85 bit 2: the skill is aimed at friends.
bool aimed_at_friends(const info::skillinf_t* row) { return row && (row_field<std::uint8_t>(row, 85) & 0x04u) != 0; }

data::item_list_t& belongings_for_update() { return data::game_sections().items.get_for_update(); }
const std::vector<data::item_t>& belongings() { return data::game_sections().items.get().items; }

// Entry n of the belongings, or null (logged) when n lies outside the list.
const data::item_t* belongings_at(std::int32_t index, const char* operation) {
  // The pointer returned below points into the vector itself. Erasing or adding an entry can
  // invalidate it, so callers that change the list go on with the index or with a copy.
  const auto& items = belongings();
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
    print_log("%s: belongings index %d outside the list of %zu; refused", operation, index, items.size());
    return nullptr;
  }
  return &items[static_cast<std::size_t>(index)];
}

// A usable entry: inside the list, with a master row, and not a sealed
// single item that someone wears.
const data::item_t* usable_entry(std::int32_t index, const char* operation) {
  const data::item_t* entry = belongings_at(index, operation);
  // The row is required here because callers pass item_master(*entry) on or dereference it without
  // another test.
  if (!entry || !item_master(*entry)) return nullptr;
  // Both bits must be set together, hence the comparison with the whole mask. A sealed stack
  // passes, and so does a sealed single item whose holder is 0.
  constexpr std::uint32_t sealed_single = data::item_t::kSingle | data::item_t::kSealed;
  if ((entry->flags & sealed_single) == sealed_single && entry->holder != 0) return nullptr;
  return entry;
}

// A player with passive 25 may not use items while any of its entries
// holds a value.
bool item_use_allowed(const unit::unit_t& player) {
  if (!player.has_passive(25)) return true;
  // The flag only ever goes from false to true, so one row with a value is enough to bar the
  // player, whatever the other rows hold.
  bool barred = false;
  player.for_each_passive(25, [&barred](const info::passiveinf_t& row) {
    barred = barred || row.value != 0;
    return barred;
  });
  return !barred;
}

// The released piece stays out of sight until the use shows it: hidden
// behind its appearance, or at once when it has none.
void hide_until_used(Interface::interface_t& facade, std::uint32_t serial, const std::shared_ptr<void>& hold,
                     const Interface::handle_t& shown) {
  // The hide step gets only a weak pointer. The strong one stays with the release record or the
  // use, so the queued step does not lengthen the life of that marker.
  const Interface::handle_t hide = facade.hide(serial, std::weak_ptr<void>(hold), true, true, -1);
  if (shown) {
    shown->push(hide);
  } else {
    facade.actor_container()->push(hide);
  }
}

// Lines are pushed with the current value of the shared serial. command_flow raises it before its
// step, which gives the lines of that command a number of their own.
void log_message(Interface::interface_t& facade, const std::string& text) {
  facade.container()->push(facade.log(logic::show_log_serial, text));
}

std::string item_message(std::int32_t id, const data::item_t& item) {
  text_args_t line(id, 0);
  line.set_item(item);
  return line.to_narrow();
}

// Takes a worn entry off when it may be taken off: the holder word goes and
// the cached passives are dropped. True when it was taken off.
bool take_off(data::item_list_t& list, data::item_t& entry) {
  // Zero from can_unequip means allowed, and any other value leaves the entry untouched. A stack
  // or a single item nobody wears also ends in true, with nothing to change, so callers may
  // refresh the HP without need.
  if (list.can_unequip(entry) != 0) return false;
  if (entry.single() && entry.holder != 0) {
    entry.holder = 0;
    data::invalidate_passives();
  }
  return true;
}

constexpr std::int32_t sealed_notice = 245;  // "It is sealed to its bearer."

// unequip, drop_item and place_item ask this before they touch the list, so a refused command
// shows the notice and leaves everything as it was.
bool sealed_on_bearer(const data::item_t& entry) { return entry.single() && entry.sealed() && entry.holder != 0; }

// Does the area's unit list hold a unit of the side?
bool holds_side(const logic::effect_area_t& area, bool hostile) {
  // Empty pointers in the list are skipped, and an empty list gives false for either side.
  for (const auto& unit : area.units)
    if (unit && (hostile ? logic::is_hostile(*unit) : logic::is_party(*unit))) return true;
  return false;
}

}  // namespace

// ---- the use modes and the skills items act through ----

const info::skillinf_t* io_t::mode_skill(std::int32_t mode) {
  // Only the modes -1 to 2 have a row. For any other mode the result is null, which the tests and
  // the releases take as a refusal before they change anything.
  std::int32_t id = 0;
  switch (mode) {
    case -1: id = 0x1000002b; break;
    case 0: id = 0x10000020; break;
    case 1: id = 0x10000029; break;
    case 2: id = 0x1000002a; break;
    default: return nullptr;
  }
  return fld_t<info::skillinf_t>::instance().find(id);
}

// The id is chosen first, from the item's kind, and looked up afterwards: the stronger row for
// passive 128, then the plain row, then the fallback. Callers still test for null, since even the
// fallback may be absent from the table.
const info::skillinf_t* io_t::kind_skill(std::int32_t item_id) {
  auto& skills = fld_t<info::skillinf_t>::instance();
  const info::unitinf_t* master = data::find_unit_row(item_id);
  std::int32_t id = fallback_kind_skill;
  if (master) {
    switch (master->kind) {
      case 6: id = 0x10000034; break;
      case 7: id = 0x10000031; break;
      case 8: id = 0x10000032; break;
      case 9: id = 0x10000033; break;
      case 10:
        // These two aliases act through a skill row with the item's own id. That row is returned
        // at once, so passive 128 does not alter it; without such a row the fallback id stays in
        // place.
        if (master->alias_id == 0x21000060 || master->alias_id == 0x21000061) {
          if (const info::skillinf_t* own = skills.find(item_id)) return own;
        } else if (master->alias_id == 0x21000062) {
          id = 0x10000035;
        } else if (master->alias_id == 0x21000063) {
          // The low 16 bits of the item id are merged into the skill id: low bits 0x0005 give
          // 0x10000045.
          id = static_cast<std::int32_t>(0x10000040u | (static_cast<std::uint32_t>(item_id) & 0xFFFFu));
        }
        break;
      default: break;
    }
  }
  const auto player = system->active_player();
  // The stronger rows lie 0x30 above the plain ones, so kind 7 goes from 0x10000031 to 0x10000061.
  // If no row exists there, or there is no active player, the plain id is used.
  if (player && player->has_passive(128))
    if (const info::skillinf_t* stronger = skills.find(id + 0x30)) return stronger;
  if (const info::skillinf_t* row = skills.find(id)) return row;
  return skills.find(fallback_kind_skill);
}

// ---- tests on belongings entries ----

bool io_t::can_drop(std::int32_t index) { return usable_entry(index, "can_part_with_item") != nullptr; }

bool io_t::can_use_equipment(std::int32_t index, bool friendly_only) {
  const data::item_t* entry = usable_entry(index, "item_usable_in_battle");
  if (!entry) return false;
  const info::unitinf_t* master = item_master(*entry);
  // With friendly_only the row needs the byte 71 bit as well as the release bit. The passive 25
  // test comes last because it needs the active player.
  if (!releasable(master) || (friendly_only && !for_friends(master))) return false;
  const auto player = system->active_player();
  return player && item_use_allowed(*player);
}

// This takes the item itself instead of an index, so the list bounds and the rule for sealed worn
// items are not applied. An item without a master row fails inside releasable.
bool io_t::item_flag_usable(const data::item_t* item) {
  if (!item || !releasable(item_master(*item))) return false;
  const auto player = system->active_player();
  return player && item_use_allowed(*player);
}

bool io_t::place_near_player(std::int32_t index) {
  const data::item_t* entry = usable_entry(index, "can_drop_item");
  const auto player = system->active_player();
  if (!entry || !player) return false;
  // The origin, direction and placement are the same as in drop_item, so on an unchanged board the
  // answer here matches what the drop will find. The second member tells whether a cell was found.
  return logic::find_place_spiral(player->cell(), static_cast<std::uint32_t>(player->dir),
                                  placement_of(*system, *item_master(*entry)))
      .second;
}

// True means that no party unit stands where the use would act. False covers two cases the caller
// cannot tell apart: the entry or mode was refused, or a party unit is inside the area.
bool io_t::item_use_area(std::int32_t index, std::int32_t mode) {
  if (!mode_skill(mode)) return false;
  const auto player = system->active_player();
  const data::item_t* entry = usable_entry(index, "item_use_area");
  if (!player || !entry || belongings_for_update().can_erase(*entry) != 0) return false;
  const info::skillinf_t* kind = kind_skill(entry->id);
  if (!kind) return false;
  // This pairing of skill and item is settled without looking at the board, so the areas are not
  // computed for it.
  if (aimed_at_friends(kind) && !for_friends(item_master(*entry))) return true;
  const logic::effect_cells_t area = logic::effect_area_of(*kind, *player, player->dir);
  // Without any area no party unit can be reached, hence true. item_use_range looks for a target
  // instead and answers false in the same case.
  if (area.areas.empty()) return true;
  if (mode == 0) {
    // Only the entry nearest to the player counts; the first of equals.
    const logic::effect_area_t* nearest = nullptr;
    // The start value is not compared with anything, because the first area is taken whatever its
    // distance. With distances 3, 1, 1 the second area is kept: the third is not strictly smaller.
    std::int32_t best = 0;
    for (const auto& a : area.areas) {
      const std::int32_t d = logic::area_distance(a.rect, player->area);
      if (!nearest || d < best) {
        nearest = &a;
        best = d;
      }
    }
    return !holds_side(*nearest, false);
  }
  // In the other modes each area counts, and one party unit in any of them makes the answer false.
  for (const auto& a : area.areas)
    if (holds_side(a, false)) return false;
  return true;
}

// The counterpart of item_use_area: it asks whether the use would reach a unit of the wanted side,
// and a refused entry gives false as well.
bool io_t::item_use_range(std::int32_t index, std::int32_t mode) {
  if (!mode_skill(mode)) return false;
  const auto player = system->active_player();
  const data::item_t* entry = usable_entry(index, "item_use_range");
  if (!player || !entry || belongings_for_update().can_erase(*entry) != 0) return false;
  const info::skillinf_t* kind = kind_skill(entry->id);
  if (!kind) return false;
  const logic::effect_cells_t area = logic::effect_area_of(*kind, *player, player->dir);
  if (area.areas.empty()) return false;
  // Party units are sought only when the skill has its byte 85 bit and the item lacks its byte 71
  // bit. The other three combinations look for hostile units.
  const bool hostile = !aimed_at_friends(kind) || for_friends(item_master(*entry));
  if (area.areas.size() == 1) return holds_side(area.areas.front(), hostile);
  for (const auto& a : area.areas)
    if (holds_side(a, hostile)) return true;
  return false;
}

// ---- tests on floor items ----

bool io_t::fits_belongings_2(const data::item_t* floor_item) {
  if (!floor_item || !system->active_player()) return false;
  const auto object = find_floor_item(*floor_item);
  // The tests run on the item of the object lying there, not on the record passed in, because
  // find_floor_item may settle for a similar stack whose count differs.
  if (!object || (object->item.single() && object->item.holder != 0)) return false;
  // Zero from can_add means that the list accepts the item.
  return belongings_for_update().can_add(object->item) == 0;
}

bool io_t::fits_belongings(const data::item_t* floor_item) {
  if (!fits_belongings_2(floor_item)) return false;
  // The second search cannot come back empty, since fits_belongings_2 has just found the same
  // object on an unchanged board. The check gets a copy, so the item on the floor keeps its state.
  data::item_t copy = find_floor_item(*floor_item)->item;
  return belongings_for_update().can_equip(copy, nullptr, player_id()) == 0;
}

bool io_t::holds_item_kind(const data::item_t* item) {
  if (!item || item->id == 0) return false;
  if (const info::unitinf_t* master = item_master(*item)) {
    // A linked row can belong to another id; such an item is refused before its kind is read.
    if (master->id != item->id) return false;
    const std::int32_t k = master->kind;
    // Single items pass with kinds 7 to 9, stacks with kinds 6, 10 and 11. A single item of kind 8
    // passes while a stack of kind 8 does not. An item without a master row skips this test.
    if (item->single() ? (k < 7 || k > 9) : (k != 6 && k != 10 && k != 11)) return false;
  }
  return !belongings().empty() && system->active_player() != nullptr;
}

bool io_t::lookup_entry(const info::unitinf_t* record) {
  return system->active_player() && find_floor_trap(record) != nullptr;
}

// ---- the floor item into the belongings ----

std::int32_t io_t::take_floor_item(const data::item_t& record, std::int32_t* equip_result, bool quiet,
                                   stratum::point_t* cell, std::int32_t* index) {
  // The result is 2 when the item was taken and -1 otherwise, and the callers test for -1. The
  // output pointers are optional, and each is written only when it is given.
  const auto player = system->active_player();
  if (!player || !main) return -1;
  const auto object = find_floor_item(record);
  if (!object) return -1;
  // The cell is read before the pick-up, which may take the object off the board. place_item needs
  // it afterwards to lay the exchanged item on the same spot.
  if (cell) *cell = object->cell();
  main_t::step_context_t context;
  const main_t::step_result result = main->pick_up_item(*object, *player, context);
  if (index) *index = result.index;
  const std::int32_t taken = result.taken ? 2 : -1;
  // Only a successful quiet pick-up loses its messages. After a failure they stay in the context,
  // so the player still learns why nothing was taken.
  if (quiet && taken == 2) context.messages.clear();
  close_step_context(*system, context, result);
  // Equipping waits until the step context is closed, because it needs the item's place in the
  // belongings. If that index lies outside the list, equip_result keeps the value the caller gave
  // it.
  if (equip_result && taken == 2) {
    data::item_list_t& list = belongings_for_update();
    if (result.index >= 0 && static_cast<std::size_t>(result.index) < list.items.size())
      *equip_result = list.equip(list.items[static_cast<std::size_t>(result.index)], player_id(), true,
                                 [] { return true; });
  }
  return taken;
}

std::int32_t io_t::log_use_2(const data::item_t* floor_item, std::uint8_t* out) {
  if (!floor_item) return -1;
  // The pick-up is not quiet here, so its own messages are shown. The flag behind out is cleared
  // only on success.
  const std::int32_t result = take_floor_item(*floor_item, nullptr, false, nullptr, nullptr);
  if (result != -1 && out) *out = 0;
  return result;
}

// ---- equipment ----

std::int32_t io_t::log_use(const data::item_t* floor_item, std::int32_t, inputter::state_t& input) {
  if (!floor_item) return -1;
  // The message number is read before the pick-up and again after it, so that only a message
  // brought by this change of equipment is logged.
  const std::int32_t before = equip_message();
  // finish_equip receives this 0 when the pick-up succeeded but gave no valid index to equip.
  std::int32_t equipped = 0;
  std::int32_t index = -1;
  if (take_floor_item(*floor_item, &equipped, true, nullptr, &index) == -1) return -1;
  Interface::interface_t& facade = *system->interface;
  const auto& items = belongings();
  // Without a valid index the line falls back to the record from the menu, so the log still names
  // an item.
  const bool inside = index >= 0 && static_cast<std::size_t>(index) < items.size();
  const data::item_t shown = inside ? items[static_cast<std::size_t>(index)] : *floor_item;
  log_message(facade, item_message(156, shown));
  const std::int32_t after = equip_message();
  // A message is logged only when it is new: 0 before and 7 after logs it, 7 before and 7 after
  // does not.
  if (after != 0 && after != before) log_message(facade, text_args_t(after, 0).to_narrow());
  return finish_equip(*facade.container(), equipped, input, shown.id);
}

std::int32_t io_t::equip(std::int32_t index, inputter::state_t& input) {
  if (!belongings_at(index, "equip")) return -1;
  // This must come before list.equip; read later, it would already be the new message and the
  // comparison below would find no difference.
  const std::int32_t before = equip_message();
  data::item_list_t& list = belongings_for_update();
  data::item_t& entry = list.items[static_cast<std::size_t>(index)];
  const std::int32_t result = list.equip(entry, player_id(), true, [] { return true; });
  // The copy is made after the equip call, so the line and the id passed to finish_equip come from
  // the entry in its new state.
  const data::item_t shown = list.items[static_cast<std::size_t>(index)];
  Interface::interface_t& facade = *system->interface;
  log_message(facade, item_message(156, shown));
  const std::int32_t after = equip_message();
  if (after != 0 && after != before) log_message(facade, text_args_t(after, 0).to_narrow());
  return finish_equip(*facade.container(), result, input, shown.id);
}

std::int32_t io_t::unequip(std::int32_t index) {
  const data::item_t* worn = belongings_at(index, "unequip");
  if (!worn) return -1;
  // A sealed item stays on its bearer: the player is told so, and nothing
  // changes.
  if (sealed_on_bearer(*worn)) {
    notice(data::text_t::instance().find(0, sealed_notice), nullptr);
    return -1;
  }
  // The list is opened for writing only after the bounds and the seal were tested. A stack or an
  // unworn item passes through unchanged and still gets the line and the result 2.
  data::item_t& entry = belongings_for_update().items[static_cast<std::size_t>(index)];
  if (entry.single() && entry.holder != 0) {
    entry.holder = 0;
    data::invalidate_passives();
  }
  // The refresh follows the change of holder and the dropped passives, so it works on the
  // equipment as it now stands.
  refresh_player_hp();
  log_message(*system->interface, item_message(157, belongings()[static_cast<std::size_t>(index)]));
  return 2;
}

// ---- the drop and the exchange ----

std::int32_t io_t::drop_item(std::int32_t index, std::uint8_t* out) {
  const data::item_t* worn = belongings_at(index, "drop_item");
  if (!worn) return -1;
  // usable_entry would also refuse this item, but silently. Testing the seal first lets the player
  // see the notice.
  if (sealed_on_bearer(*worn)) {
    notice(data::text_t::instance().find(0, sealed_notice), nullptr);
    return -1;
  }
  const data::item_t* entry = usable_entry(index, "drop_item");
  const auto player = system->active_player();
  if (!entry || !player) return -1;
  const info::unitinf_t* row = item_master(*entry);
  // The cell is found before the item is taken off or removed. When there is no room the command
  // ends here with the belongings and the equipment unchanged.
  const logic::place_result_t place = logic::find_place_spiral(
      player->cell(), static_cast<std::uint32_t>(player->dir), placement_of(*system, *row));
  if (!place.second) return -1;
  data::item_list_t& list = belongings_for_update();
  data::item_t& kept = list.items[static_cast<std::size_t>(index)];
  if (take_off(list, kept)) refresh_player_hp();
  // The copy is taken after take_off, so the item on the floor carries no holder. It also serves
  // the log line.
  const data::item_t dropped = kept;
  const auto [object, shown] = put_item(*system, row, place.first, dropped, nullptr, true);
  if (!object) return -1;
  push_presentation(*system, shown, *object, nullptr, 0.0);
  Interface::interface_t& facade = *system->interface;
  log_message(facade, item_message(14, dropped));
  facade.container()->push(facade.sound("sb050"));
  if (out) *out = 0;
  // The entry goes last, once the object lies on the board, so the item is not lost when put_item
  // yields no object. The entry is addressed by index again, and true removes all of it.
  list.erase(list.items[static_cast<std::size_t>(index)], true);
  return 2;
}

std::int32_t io_t::place_item(const data::item_t* floor_item, std::uint8_t* out, std::int32_t index) {
  const data::item_t* offered = floor_item ? belongings_at(index, "place_item") : nullptr;
  if (!offered) return -1;
  // A sealed item cannot leave its bearer for the floor item either.
  if (sealed_on_bearer(*offered)) {
    notice(data::text_t::instance().find(0, sealed_notice), nullptr);
    return -1;
  }
  // The pick-up works on the board and the list, so the wanted item is copied first. The copy is
  // still needed for the log line after the exchange.
  const data::item_t wanted = *floor_item;
  data::item_list_t& list = belongings_for_update();
  // The whole list is kept, because the entry is removed before the pick-up is known to succeed. A
  // failed pick-up puts back its order, its counts and the holder.
  const std::vector<data::item_t> saved = list.items;
  // This copy is made before take_off changes the entry, which is why its holder is cleared
  // separately below.
  data::item_t given = list.items[static_cast<std::size_t>(index)];
  if (take_off(list, list.items[static_cast<std::size_t>(index)])) {
    given.holder = 0;
    refresh_player_hp();
  }
  // Removing the offered item first frees its place, so an exchange also works when the belongings
  // are full.
  list.items.erase(list.items.begin() + index);
  stratum::point_t cell{};
  if (take_floor_item(wanted, nullptr, true, &cell, nullptr) == -1) {
    belongings_for_update().items = saved;
    return -1;
  }
  data::item_t taken = wanted;
  const auto player = system->active_player();
  // With passive 144 the line must name the taken item as identified. For a stack the whole kind
  // becomes known; the flags are changed on the copy used for the text.
  if (player && player->has_passive(144) && !taken.identified()) {
    if (!taken.single()) data::identify_kind(taken.id);
    taken.flags = (taken.flags & ~data::item_t::kUnidentified) | data::item_t::kIdentified;
  }
  // The offered item goes to the cell the wanted one was taken from, so no search for a free place
  // is needed.
  const auto [object, shown] = put_item(*system, item_master(given), cell, given, nullptr, true);
  if (object) push_presentation(*system, shown, *object, nullptr, 0.0);
  text_args_t line(166, 0);
  // The order matters for the text: the item taken comes first, the item given second.
  line.set_item(taken);
  line.set_item(given);
  log_message(*system->interface, line.to_narrow());
  if (out) *out = 0;
  return 5;
}

// ---- releases for a use ----

bool io_t::release_item(std::int32_t index, release_record_t& record, std::int32_t mode) {
  // The record is filled while the tests run, so after false it may be partly filled and must not
  // be used. The belongings entry is reduced only after the last failure exit.
  record.mode_row = mode_skill(mode);
  if (!record.mode_row) return false;
  record.player = system->active_player();
  const data::item_t* entry = usable_entry(index, "use_item_record");
  if (!record.player || !entry) return false;
  data::item_list_t& list = belongings_for_update();
  if (list.can_erase(*entry) != 0 || !releasable(item_master(*entry))) return false;
  record.kind_row = kind_skill(entry->id);
  if (!record.kind_row) return false;
  data::item_t& kept = list.items[static_cast<std::size_t>(index)];
  if (take_off(list, kept)) refresh_player_hp();
  data::item_t piece = kept;
  // For a stack of 5 this is false: the piece gets count 1, and erase is not told to remove the
  // entry. A single item or a stack of 1 leaves the list as a whole.
  const bool last_piece = piece.single() || piece.count <= 1;
  if (!piece.single()) piece.set_count(1);
  auto [object, shown] = put_item(*system, item_master(piece), record.player->cell(), piece, nullptr, false);
  if (!object) return false;
  record.object = object;
  // The belongings shrink only after the object exists, so a failed put_item does not cost the
  // player the item.
  list.erase(list.items[static_cast<std::size_t>(index)], last_piece);
  record.hold = std::make_shared<std::int32_t>(0);
  hide_until_used(*system->interface, object->serial, record.hold, shown);
  return true;
}

std::int32_t io_t::item_use(std::int32_t index, inputter::state_t& input, std::int32_t mode) {
  release_record_t record;
  if (!release_item(index, record, mode)) return -1;
  // The marker moves from the record into the use. From here on its life follows the use, and the
  // weak pointer given to the hide step expires with it.
  logic::item_use_t use(std::static_pointer_cast<unit::object_t>(record.object), record.mode_row, record.kind_row,
                        std::move(record.hold));
  enter_use(*record.player, input, use);
  return 6;
}

std::int32_t io_t::cell_query(const data::item_t* floor_item, std::int32_t, inputter::state_t& input,
                              std::int32_t mode) {
  const info::skillinf_t* mode_row = mode_skill(mode);
  const auto player = system->active_player();
  if (!floor_item || !mode_row || !player) return -1;
  bool acted = false;
  // The visit stops at the first object it acted on.
  system->cell_index.any_in_rect(player->area, [&](const cell_index_t::object_ptr& candidate) {
    if (acted) return true;
    auto object = std::dynamic_pointer_cast<unit::litem_t>(candidate);
    // Only the id is compared, so any releasable object of that id under the player will do,
    // whatever its count or flags.
    if (!object || object->item.id != floor_item->id || !releasable(item_master(object->item))) return false;
    const info::skillinf_t* kind = kind_skill(object->item.id);
    if (!kind) return false;
    // A single item or the last piece is used as the object already lying there. Nothing new is
    // created, so nothing has to be hidden and the marker is null.
    if (object->item.single() || object->item.count < 2) {
      logic::item_use_t use(std::static_pointer_cast<unit::object_t>(object), mode_row, kind, nullptr);
      enter_use(*player, input, use);
      acted = true;
      return true;
    }
    // One piece of a larger stack is released on the stack's cell.
    data::item_t piece = object->item;
    piece.set_count(1);
    auto [released, shown] = put_item(*system, item_master(piece), object->cell(), piece, nullptr, true);
    if (!released) return false;
    // The stack is reduced only once the new object exists. A stack of 3 becomes 2, with one
    // separate piece for the use; if the object could not be made, the stack stays at 3.
    object->item.set_count(object->item.count - 1);
    std::shared_ptr<void> hold = std::make_shared<std::int32_t>(0);
    hide_until_used(*system->interface, released->serial, hold, shown);
    logic::item_use_t use(std::static_pointer_cast<unit::object_t>(released), mode_row, kind, std::move(hold));
    enter_use(*player, input, use);
    acted = true;
    return true;
  });
  return acted ? 6 : -1;
}

// ---- a floor command, notices, lines and the operation table ----

std::int32_t io_t::command_flow(const info::unitinf_t* record) {
  const auto player = system->active_player();
  if (!player || !main) return -1;
  const auto trap = find_floor_trap(record);
  if (!trap) return -1;
  // Raising the serial before the step separates the lines of this command from those logged
  // earlier.
  ++logic::show_log_serial;
  main_t::step_context_t context;
  const main_t::step_result result = main->trigger_floor_object(*trap, *player, context);
  // The step counts as a command if it left a node, a live box, a restart or a freeze. Without any
  // of these the result is -1, though the step was still run and closed.
  const bool reported = result.node || !result.box.expired() || result.restart || result.frozen_only;
  close_step_context(*system, context, result);
  return reported ? 6 : -1;
}

void io_t::notice(const basic_string_t& text, std::function<void()> on_close) {
  // Without a main node there is nobody to hold the window, so no notice opens and on_close is not
  // called.
  if (!main) return;
  main->hold_window(system->interface->notice_msgbox(text.c_str(), std::move(on_close)));
}

void io_t::log_line(const basic_string_t& text) {
  Interface::interface_t& facade = *system->interface;
  facade.container()->push(facade.make_log_callback(logic::show_log_serial, text.c_str()));
}

std::int32_t io_t::facade_call(inputter::state_t& input, std::int32_t) {
  // The result is 6 in each case, even without a main node or when no window could be made.
  if (!main) return 6;
  main->key_latch = false;
  if (const std::shared_ptr<Interface::window_t> table = system->interface->manual())
    adopt_window(*main, input, table);
  return 6;
}

}  // namespace ostrel::battle
