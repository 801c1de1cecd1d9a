// The uses the menus choose inside a dungeon: the usability tests they ask
// first, the use operations, and the two ways a use enters the battle (at
// once for an instant row, else as the player's turn).
#include <algorithm>
#include <memory>

#include "base/log_print.h"
#include "battle/act/action.h"
#include "battle/act/order.h"
#include "battle/act/run_context.h"
#include "battle/act/show_log.h"
#include "battle/act/suborders.h"
#include "battle/btSystem.h"
#include "battle/log_serial.h"
#include "battle/logic/range/usability.h"
#include "battle/logic/use/use_entries.h"
#include "battle/logic/use_context.h"
#include "battle/rewards/hit_table.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "battle/unit/unit_memory.h"
#include "battle/world/game_io.h"
#include "battle/world/lifecycle.h"
#include "battle/world/main_node.h"
#include "data/btConfig.h"
#include "data/dungeon_record.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/random_draws.h"
#include "data/text_args.h"

namespace ostrel::battle {

namespace {

// The skill row an item uses: the row whose id is the item's id.
const info::skillinf_t* item_row(std::int32_t id) { return fld_t<info::skillinf_t>::instance().find(id); }

// Unlike in most lookups, a null result is no refusal here: usable_kind accepts an item without a
// master row and leaves the decision to the search for its skill row.
const info::unitinf_t* master_of(const data::item_t& item) {
  return item.master ? item.master : data::find_unit_row(item.id);
}

// Items without a master row, or of kinds 6 to 10, are used through their
// skill row.
bool usable_kind(const data::item_t& item) {
  const info::unitinf_t* master = master_of(item);
  return !master || (master->kind >= 6 && master->kind <= 10);
}

// Bit 1 of byte 87 marks the row as instant. enter_use reads it to choose between running the
// orders on the spot and handing the use to the player's turn.
bool instant_row(const info::skillinf_t& row) { return (reinterpret_cast<const std::uint8_t*>(&row)[87] & 0x02u) != 0; }

// A bad index is logged and gives null. A good one gives a pointer into the list, which stays
// valid only while the list is not changed.
const data::item_t* belongings_entry(std::int32_t index, const char* operation) {
  const auto& items = data::game_sections().items.get().items;
  if (index < 0 || static_cast<std::size_t>(index) >= items.size()) {
    print_log("%s: belongings index %d outside the list of %zu; refused", operation, index, items.size());
    return nullptr;
  }
  return &items[static_cast<std::size_t>(index)];
}

void set_identified(data::item_t& item) {
  // One bit is cleared while the other is set, so an item never ends up marked both identified and
  // unidentified here.
  item.flags = (item.flags & ~data::item_t::kUnidentified) | data::item_t::kIdentified;
}

// A log line of the battle messages at timing point 4 of the use's order.
void push_use_line(act::action_t& order, const std::string& text) {
  order.suborders.push_back(
      std::make_unique<act::show_log_t<4>>(basic_string_t(std::string_view(text)), std::weak_ptr<void>{}, 4));
}

}  // namespace

// ---- usability ----

bool io_t::dungeon_set_check(const info::skillinf_t* skill) { return logic::dungeon_set_check(*system, skill); }

bool io_t::hit_table_check(const info::skillinf_t* skill) {
  const auto player = system->active_player();
  if (!skill || !player || !logic::can_use_skill_now(*player, *skill, false)) return false;
  // The first slot with this skill id decides through its flag, and later slots with the same id
  // are not looked at. A skill missing from the table gives false.
  for (const info::slot_ref_t& entry : hit_table(*system).entries)
    if (entry.slot && entry.slot->skill_id == skill->id) return entry.flag != 0;
  return false;
}

bool io_t::skill_usable(const data::item_t* item) {
  const auto player = system->active_player();
  if (!item || !player || !usable_kind(*item)) return false;
  // Having the row is not enough: the player must also be able to pay for it. The item may come
  // from the floor, since no place in the belongings is asked for.
  const info::skillinf_t* row = item_row(item->id);
  return row && logic::can_afford_skill(*player, *row);
}

// There are three answers: 0 when the entry cannot be used at all, -1 when it could be used but
// the player cannot afford it, and 1 when it can be used now. can_use_item treats 0 and -1 alike.
std::int32_t io_t::item_use_state(std::int32_t index) {
  const data::item_t* entry = belongings_entry(index, "item_use_state");
  if (!entry || !usable_kind(*entry)) return 0;
  const info::skillinf_t* row = item_row(entry->id);
  const auto player = system->active_player();
  if (!row || !player) return 0;
  const auto& items = data::game_sections().items.get().items;
  if (std::none_of(items.begin(), items.end(), [row](const data::item_t& e) { return e.id == row->id; })) return 0;
  return logic::can_afford_skill(*player, *row) ? 1 : -1;
}

bool io_t::can_use_item(std::int32_t index) { return item_use_state(index) > 0; }

// ---- uses ----

std::int32_t io_t::run_use(const info::skillinf_t* skill, inputter::state_t& input) { return run_use_2(skill, input); }

std::int32_t io_t::run_use_2(const info::skillinf_t* skill, inputter::state_t& input) {
  const auto player = system->active_player();
  if (!skill || !player) return -1;
  // The context is a local object passed by reference, so the use has to be taken over before
  // enter_use returns.
  logic::use_context_t use(skill, 0, nullptr, 0);
  enter_use(*player, input, use);
  return 6;
}

// This goes straight to run_command and past enter_use, so even an instant row is handled as the
// player's command. That is why a main node is required here.
std::int32_t io_t::use_turn(const info::skillinf_t* skill, std::int32_t value, inputter::state_t& input) {
  const auto player = system->active_player();
  if (!player || !main) return -1;
  logic::use_context_t use(skill, value, nullptr, 0);
  main->run_command(*player, input, {logic::player_command_t::KIND::use, -1, &use});
  return 6;
}

std::int32_t io_t::use_item_turn(const info::skillinf_t* skill, std::int32_t index, inputter::state_t& input) {
  const auto player = system->active_player();
  if (!player) return -1;
  const data::item_t* entry = belongings_entry(index, "use_skill_on_item");
  if (!entry) return -1;
  logic::use_context_t use(skill, 0, nullptr, 0);
  use.slot = logic::use_context_t::no_slot;
  use.enabled = 1;
  // The item the skill acts on: its id and its place in the belongings.
  use.item = std::make_shared<data::item_t>(*entry);
  // belongings_entry has already refused negative indexes, so the cast to unsigned keeps the
  // value. Together with the copied item it still names the target if the list changes later.
  use.aux1 = static_cast<std::uint32_t>(index);
  enter_use(*player, input, use);
  return 6;
}

std::int32_t io_t::use_item(std::int32_t index, inputter::state_t& input, const data::item_t* second,
                            const data::item_t* third) {
  const data::item_t* entry = belongings_entry(index, "use_item");
  if (!entry) return -1;
  // The entry is copied because the use may change the belongings and leave the pointer dangling,
  // while enter_item_use still reads the item.
  const data::item_t copy = *entry;
  const info::skillinf_t* row = item_row(copy.id);
  const auto player = system->active_player();
  if (!row || !player) return -1;
  logic::use_context_t use(index, row, 0);
  enter_item_use(*player, copy, use, input, second, third);
  return 6;
}

std::int32_t io_t::use_item_turn_2(std::int32_t index, std::int32_t value, inputter::state_t& input) {
  const data::item_t* entry = belongings_entry(index, "use_item_turn");
  if (!entry) return -1;
  const info::skillinf_t* row = item_row(entry->id);
  const auto player = system->active_player();
  if (!row || !player || !main) return -1;
  // The context carries the index, so the use knows which entry it comes from. As in use_turn, the
  // command is run directly and the instant test is skipped.
  logic::use_context_t use(index, row, value);
  main->run_command(*player, input, {logic::player_command_t::KIND::use, -1, &use});
  return 6;
}

std::int32_t io_t::use_skill(const data::item_t* floor_item, inputter::state_t& input, const data::item_t* second,
                             const data::item_t* third) {
  const auto player = system->active_player();
  if (!player || !floor_item) return -1;
  // The menu's record only describes the item; the use needs the object on the board. If it no
  // longer lies under the player, nothing happens and the result is -1.
  const auto object = find_floor_item(*floor_item);
  if (!object) return -1;
  const info::skillinf_t* row = item_row(object->item.id);
  if (!row || !logic::can_afford_skill(*player, *row)) return -1;
  // For a floor item the context is built around the object instead of a belongings index.
  logic::use_context_t use(std::static_pointer_cast<unit::object_t>(object), row, 0);
  enter_item_use(*player, *floor_item, use, input, second, third);
  return 6;
}

std::int32_t io_t::use_skill_turn(const data::item_t* floor_item, std::int32_t value, inputter::state_t& input) {
  const auto player = system->active_player();
  if (!player || !floor_item || !main) return -1;
  const auto object = find_floor_item(*floor_item);
  if (!object) return -1;
  const info::skillinf_t* row = item_row(object->item.id);
  // The cost is tested here because the command goes directly to the main node, with no further
  // test in this function.
  if (!row || !logic::can_afford_skill(*player, *row)) return -1;
  logic::use_context_t use(std::static_pointer_cast<unit::object_t>(object), row, value);
  main->run_command(*player, input, {logic::player_command_t::KIND::use, -1, &use});
  return 6;
}

// ---- the battle's side ----

void io_t::enter_use(unit::player_unit_t& player, inputter::state_t& input, logic::use_context_t& use) {
  // Three kinds of use go through the turn: one without a skill, one whose row is not instant, and
  // one with a replacement skill, even if its own row is instant.
  if (!use.skill || !instant_row(*use.skill) || use.replacement) {
    if (main) main->run_command(player, input, {logic::player_command_t::KIND::use, -1, &use});
    return;
  }
  // An instant use happens at once, outside the turn order.
  logic::clear_use_lists(&player);
  logic::order_list_t orders;
  // A shared pointer made from the player itself keeps the unit alive while its orders are built
  // and run.
  const auto kept = std::static_pointer_cast<unit::unit_t>(player.shared_from_this());
  logic::run_unit_use(orders, kept, use, nullptr, 0);
  // No orders means that the use did nothing, so there is no autosave, no recorded action and no
  // end of command.
  if (orders.empty()) return;
  // The save comes after the use was worked out and before its orders are run.
  autosave(true, true, false);
  act::run_orders_now(system->interface, orders);
  if (main) {
    main->last_action = {main_t::ACTION_KIND::use, 0};
    main->finish_command(input, false);
  }
  // An instant use normally leaves the turn count alone. If the player is blocked from acting
  // after it, the count goes up by one.
  if (logic::act_block_reason(player) != 0) ++system->pc_turn;
}

void io_t::enter_item_use(unit::player_unit_t& player, const data::item_t& item, logic::use_context_t& use,
                          inputter::state_t& input, const data::item_t* second, const data::item_t* third) {
  const info::unitinf_t* master = master_of(item);
  // Only stack items with a master row get the extra completion steps. Single items, and effect
  // kinds that lack the second or third item they need, go straight to enter_use at the end.
  if (master && !item.single()) {
    const std::int32_t use_kind = master->effect_present;
    if (use_kind == 1 && third) {
      // The map is shared because the completion step reads it after this function has returned.
      auto identified = std::make_shared<identified_t>();
      data::item_t target = *third;
      identify_item(*identified, target);
      // Without a configured value the chance is 0.0. The draw comes from the dungeon record's own
      // stream for uses, and it is made once, before the use starts.
      const double chance = data::config_t::instance().get_double(76, 0.0);
      data::dungeon_record_t& record = data::dungeon_section().get_for_update();
      const bool all = data::chance_below(record.stream(data::stream_word::use), chance);
      if (all) {
        for (data::item_t& entry : data::game_sections().items.get_for_update().items) {
          // Empty entries and those already known are passed over, so they get no line of their
          // own in the completion step.
          if (entry.id == 0 || entry.identified()) continue;
          if (entry.single()) {
            set_identified(entry);
          } else {
            data::identify_kind(entry.id);
          }
          // emplace keeps the first item stored under an id. The target stays as it was entered,
          // and several items of one id give a single line.
          identified->emplace(entry.id, entry);
        }
        const info::skillinf_t* copied = use.replacement ? use.replacement : use.skill;
        if (copied) use.owned.push_back(std::make_shared<info::skillinf_t>(*copied));
      }
      system_t* world = system;
      // This runs with the use's order as its argument and adds the lines and labels to it, so
      // they play together with the use. The map and the system pointer are captured by value, as
      // the locals will be gone.
      use.on_done = [identified, all, world](const std::shared_ptr<void>& completion) {
        auto* order = static_cast<act::action_t*>(completion.get());
        if (!order) return;
        for (const auto& [id, entry] : *identified) {
          text_args_t line(130, 0);
          line.set_item(entry);
          push_use_line(*order, line.to_narrow());
        }
        if (all) push_use_line(*order, text_args_t(313, 0).to_narrow());
        // Item objects on the floor of a kind now known show their new name.
        for (const cell_index_t::entry_t& entry : world->cell_index.entries()) {
          auto* lying = dynamic_cast<unit::litem_t*>(entry.object.get());
          // Single items are identified one by one, so knowing their kind changes nothing for
          // those on the floor. Only stacks whose id is in the map are updated.
          if (!lying || lying->item.single() || !identified->count(lying->item.id)) continue;
          if (lying->item.identified()) continue;
          set_identified(lying->item);
          auto label = std::make_unique<act::footer_so>();
          label->serial = lying->serial;
          // The name is read after the flag was set; read earlier, the label would still carry the
          // old name.
          label->text = lying->display_name();
          order->suborders.push_back(std::move(label));
        }
      };
      // The completion step has to be in place before this call, because an instant use builds and
      // runs its orders inside it.
      enter_use(player, input, use);
      return;
    }
    if (use_kind == 3 && second && third) {
      // Both items are copied into the completion step, since the use may change the entries these
      // pointers refer to. The line names the second item first and the third after it.
      const data::item_t a = *second, b = *third;
      use.on_done = [a, b](const std::shared_ptr<void>& completion) {
        auto* order = static_cast<act::action_t*>(completion.get());
        if (!order) return;
        text_args_t line(134, 0);
        line.set_item(a);
        line.set_item(b);
        push_use_line(*order, line.to_narrow());
      };
    } else if (use_kind == 6 && third) {
      // The item it acts on is kept for the length of the use.
      auto kept = std::make_shared<data::item_t>(*third);
      use.on_done = [kept](const std::shared_ptr<void>&) { (void)kept; };
    }
  }
  enter_use(player, input, use);
}

void io_t::identify_item(identified_t& map, data::item_t& item) {
  // For a stack the whole kind becomes known, and the flag is also set on this item so that the
  // stored copy shows it. An empty single item keeps its flags but is still entered, under id 0.
  if (!item.single()) {
    data::identify_kind(item.id);
    item.flags = (item.flags & ~data::item_t::kUnidentified) | data::item_t::kIdentified;
  } else if (item.id != 0) {
    set_identified(item);
  }
  map.emplace(item.id, item);
}

std::shared_ptr<unit::litem_t> io_t::find_floor_item(const data::item_t& item) {
  const auto player = system->active_player();
  if (!player) return {};
  std::vector<cell_index_t::object_ptr> found;
  system->cell_index.collect_in_rect(player->area, found);
  const auto exact = [&item](const data::item_t& other) {
    // Only the low eight flag bits take part: 0x105 and 0x205 count as equal, since both leave
    // 0x05. Single items are then compared by holder, level and two appends, stacks by count and
    // float value.
    if (other.id != item.id || (other.flags & 0xFFu) != (item.flags & 0xFFu)) return false;
    if (item.single())
      return other.holder == item.holder && other.level == item.level && other.appends[0] == item.appends[0] &&
             other.appends[1] == item.appends[1];
    return other.count == item.count && other.float_value == item.float_value;
  };
  std::shared_ptr<unit::litem_t> similar;
  for (const auto& object : found) {
    auto lying = std::dynamic_pointer_cast<unit::litem_t>(object);
    if (!lying) continue;
    if (exact(lying->item)) return lying;
    // The first item that could share a stack is remembered but not returned yet, because an exact
    // match may follow. It serves when, for instance, the count has changed since the record was
    // made.
    if (!similar && lying->item.same_stack(item)) similar = lying;
  }
  return similar;
}

std::shared_ptr<unit::ltrap_t> io_t::find_floor_trap(const info::unitinf_t* record) {
  const auto player = system->active_player();
  if (!player) return {};
  std::vector<cell_index_t::object_ptr> found;
  system->cell_index.collect_in_rect(player->area, found);
  for (const auto& object : found) {
    auto trap = std::dynamic_pointer_cast<unit::ltrap_t>(object);
    // The row is compared by address, not by id, so the caller must pass the same row the trap
    // points to. With several such traps under the player, the first one collected is returned.
    if (trap && trap->data == record) return trap;
  }
  return {};
}

}  // namespace ostrel::battle
