/*
 * Turns a battle unit or floor object into the start data of its screen actor, and queues the
 * commands that follow the actor's appearance. The two init builders queue nothing; the presenting
 * functions need world.interface and do nothing without it. Commands are linked through a handle:
 * each queued node becomes the new handle, so the next command goes behind it, and a caller has to
 * pass the same handle from step to step. During the run, the extras end with a sight refresh for
 * the active player.
 */
#include "battle/logic/roster/actor_setup.h"

#include <string>

#include "battle/act/order.h"
#include "battle/btSystem.h"
#include "battle/logic/range/range_order_scopes.h"
#include "battle/logic/range/range_sight.h"
#include "battle/logic/roster/spawn.h"
#include "battle/logic/rules.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/row_bytes.h"
#include "battle/unit/unit_memory.h"
#include "battle/unit/valet_unit.h"
#include "data/btConfig.h"
#include "data/info_records.h"
#include "interface/facade_types.h"

namespace ostrel::battle {

namespace {

constexpr std::int32_t kNoAlias = 0x21FFFFFF;

std::uint8_t flag_byte(const info::unitinf_t* row, std::size_t offset) { return row_field<std::uint8_t>(row, offset); }

// Without a floor model the value is 0.0, so an actor can be described before a floor exists.
double stage_value(const system_t& world) {
  const stratum::implement_t* floor = world.stratum.model;
  return floor ? floor->field().value : 0.0;
}

// The type packs its side bits by byte: the lowest for friends, the next for enemies. A type of
// 0x0400 gives friendly 0 and hostile 4, the hostile form.
std::uint32_t friendly_byte(const unit::unit_t& u) { return u.type & 0xFFu; }
std::uint32_t hostile_byte(const unit::unit_t& u) { return (u.type >> 8) & 0xFFu; }

// Queues the node behind the handle, which then names the node.
void chain(system_t& world, present_handle_t& handle, present_handle_t node) {
  // An empty node leaves the handle where it was, so a command that was not made does not cut the
  // chain for those after it.
  if (!world.interface || !node) return;
  handle = world.interface->push_after(handle, std::move(node));
}

}  // namespace

std::int32_t actor_id_of(const info::unitinf_t* row) {
  if (!row) return 0;
  return row->alias_id == kNoAlias ? row->id : row->alias_id;
}

// The order of the tests decides units with several bits: any friendly bit wins over the hostile
// ones, and the boss bit 0x02 wins over the hostile form bit 0x04.
std::int32_t unit_actor_kind(const unit::unit_t& u) {
  const std::uint32_t friendly = friendly_byte(u);
  const std::uint32_t hostile = hostile_byte(u);
  if (friendly != 0) return (friendly & 0x01u) != 0 ? 13 : 12;
  if (hostile == 0) return 0;
  if ((hostile & 0x02u) != 0) {
    switch (row_field<std::int32_t>(u.race, 16)) {
      case 1: return 9;
      case 2: return 10;
      case 3: return 11;
      // Sizes outside 1 to 3 go to the nearest end: 4 gives 11, while 0 or a negative size gives
      // 9.
      default: return row_field<std::int32_t>(u.race, 16) >= 1 ? 11 : 9;
    }
  }
  if ((hostile & 0x04u) != 0) return 8;
  return (flag_byte(u.data, 70) & 0x02u) != 0 ? 6 : 7;
}

// Item kinds are tested first, so kinds 6 to 11 give 2 even if the row carries the object actor
// bit. That bit in turn wins over the trap kinds.
std::int32_t lower_actor_kind(const info::unitinf_t* row) {
  const std::int32_t kind = row ? row->kind : 0;
  if (kind >= 6 && kind <= 11) return 2;
  if ((flag_byte(row, 70) & 0x01u) != 0) return 5;
  switch (kind) {
    case 3: return 1;
    case 4: return 4;
    case 5: return 3;
    default: return 0;
  }
}

std::shared_ptr<Interface::unit_actor_init_t> unit_actor_init(system_t& world, unit::unit_t& u) {
  auto init = std::make_shared<Interface::unit_actor_init_t>();
  const std::uint32_t friendly = friendly_byte(u);
  const std::uint32_t hostile = hostile_byte(u);
  const bool hostile_form = (hostile & 0x04u) != 0;
  init->serial = u.serial;
  init->actor_id = actor_id_of(u.data);
  init->actor_kind = unit_actor_kind(u);
  init->area_size = row_field<std::int32_t>(u.data, 16);
  init->stage_value = stage_value(world);
  init->scale = 1.0f;
  if ((friendly & 0x0Cu) != 0 || hostile_form) {
    // Entry 107 applies as soon as the unit has a friendly bit, even if it is also a hostile form;
    // 108 is for hostile forms alone. Both fall back to 1.0.
    init->scale = static_cast<float>(data::config_t::instance().get_double(friendly != 0 ? 107 : 108, 1.0));
  }
  init->first_flag = 0;
  init->second_flag = 1;
  init->mode = hostile_form ? 5 : 0;
  // The rate of passive 119 matters only together with mode 5; in mode 0 the value stays at the
  // neutral 1.0.
  init->mode_value = hostile_form ? u.passive_rate_119() : 1.0f;
  init->x = u.area.x0;
  init->y = u.area.y0;
  init->direction = u.dir;
  init->third_flag = (flag_byte(u.data, 70) & 0x08u) != 0 ? 1 : 0;
  init->fourth_flag = hostile != 0 ? 1 : 0;
  return init;
}

std::shared_ptr<Interface::unit_actor_init_t> lower_actor_init(system_t& world, unit::lower_t& object) {
  auto init = std::make_shared<Interface::unit_actor_init_t>();
  init->serial = object.serial;
  init->actor_id = actor_id_of(object.data);
  init->actor_kind = lower_actor_kind(object.data);
  init->area_size = 1;
  init->stage_value = stage_value(world);
  init->scale = 1.0f;
  // The same row bit makes present_lower_extras queue the ignite callback of a trap, so the two
  // readings must stay on the same byte and bit.
  init->first_flag = flag_byte(object.data, 71) & 0x01u;
  init->second_flag = 0;
  init->mode = 0;
  init->mode_value = 1.0f;
  init->x = object.x;
  init->y = object.y;
  init->direction = 4;
  init->third_flag = 0;
  init->fourth_flag = 1;
  return init;
}

// The cockpit panel is left out during the run, while the footer, the conditions and the aura are
// queued in every mode. The handle moves on with each, so their order here is their order in the
// chain.
void present_unit_extras(system_t& world, present_handle_t& handle, unit::unit_t& u, std::int32_t mode) {
  if (!world.interface) return;
  Interface::interface_t& facade = *world.interface;
  if (mode != present_during_run) {
    if (auto* valet = dynamic_cast<unit::valet_unit_t*>(&u)) {
      chain(world, handle,
            facade.add_valet_cockpit(valet->serial, valet->data_id(), valet->level(), valet->hp(), valet->max_hp(),
                                     valet->valet_extra(), valet->race_flag));
    }
  }
  // The footer is made by its first figures: without them a unit would show
  // no HP gauge until its HP first changed.
  chain(world, handle, facade.footer_hp(u.serial, u.hp(), u.max_hp(), u.in_danger() ? 1 : 0));
  chain(world, handle, facade.actor_condition(u.serial, u.sorted_keys()));
  // A unit gets its aura only while its contact state is above 0.
  if (u.get_log().contact_state > 0) chain(world, handle, facade.make_aura_callback(u.serial, u.passive_rate_119()));
  present_sight_change(world, handle, mode);
}

void present_lower_extras(system_t& world, present_handle_t& handle, unit::lower_t& object, std::int32_t mode) {
  if (!world.interface) return;
  Interface::interface_t& facade = *world.interface;
  // This difficulty flag suppresses only the trap's ignite callback; the object's actor entry and
  // the sight refresh still follow.
  const bool no_visibility = world.difficulty && (world.difficulty->flags & 0x01u) != 0;
  if (!no_visibility) {
    const auto* trap = dynamic_cast<const unit::ltrap_t*>(&object);
    if (trap && (flag_byte(object.data, 71) & 0x01u) != 0)
      chain(world, handle, facade.make_ignite_callback(object.serial, !trap->ext, true));
  }
  const basic_string_t description = object.display_name();
  chain(world, handle, facade.add_lower_actor(object.serial, object.data_id(), std::string(description.view())));
  present_sight_change(world, handle, mode);
}

// Callers need not test the mode, since anything but present_during_run returns at once. The
// changes are collected for the active player, turned into orders, and played in place instead of
// being handed to an order list.
void present_sight_change(system_t& world, present_handle_t& handle, std::int32_t mode) {
  if (mode != present_during_run || !world.interface) return;
  const std::shared_ptr<unit::player_unit_t> player = world.active_player();
  if (!player) return;
  logic::pc_t& pc = player->get_pc();
  logic::sight_changes_t batch;
  batch.marker_state = &pc;
  const logic::pass_limit_t pass = player->pass_limit();
  const stratum::implement_t* floor = world.stratum.model;
  // The player's corner cell names the room; without a floor it is -1, which leads to the
  // collection over everything below.
  const std::int32_t room = floor ? floor->grid_index({player->area.x0, player->area.y0}).first : -1;
  // The search is limited to one room only when that room is known and the pass limit's second
  // value is not set.
  if (room >= 0 && !pass.second)
    logic::collect_sight_changes(batch, world, *player, pass.first, pc.room_marks, room);
  else
    logic::collect_sight_changes_all(batch, world, *player, pass.first);
  logic::orders_t orders;
  logic::push_sight_order_group(orders, batch, {player->serial}, true, logic::blind_mode_of(pass), false);
  // The orders play in line with the appearance they follow.
  Interface::interface_t& facade = *world.interface;
  for (const auto& order : orders) {
    if (auto* toppable = dynamic_cast<act::toppable_t*>(order.get())) {
      // A fresh copy for each order: what execute leaves in it is dropped, so it is not carried
      // over to the next order.
      present_handle_t after = handle;
      toppable->execute(handle, facade, after);
    }
  }
}

present_handle_t present_unit_in_core(core::core_t* core, unit::unit_t& u, present_handle_t handle) {
  auto* world = dynamic_cast<system_t*>(core);
  if (!world || !world->interface) return handle;
  // The node returned by push_after is not kept, unlike in chain: the caller gets its own handle
  // back and goes on queueing behind that one, not behind the unit's presentation. A null core or
  // one of another type also just returns the handle.
  if (present_handle_t shown = present_unit(*world, u, present_during_run)) world->interface->push_after(handle, shown);
  return handle;
}

void refresh_enemy_plate(system_t& world, const std::shared_ptr<unit::enemy_unit_t>& enemy, present_handle_t& handle) {
  // Unlike the other presenters, this one also needs a handle that already names a node; an empty
  // one queues nothing.
  if (!enemy || !handle || !world.interface) return;
  const basic_string_t name = enemy->name();
  chain(world, handle,
        world.interface->enemy_plate(enemy->serial, std::string(name.view()), enemy->in_danger(), enemy->max_hp(),
                                     enemy->race_data().hp));
}

}  // namespace ostrel::battle
