// A change of a unit's conditions shown in the turn flow, outside a use: every
// consequence a whole order of the turn's list, aimed at the scope's units
// or at the unit. A valet or an enemy the change leaves fallen leaves the
// floor by its own rule, so this sits with the units that enter and leave
// it; inside a running use the change is the kit's (condition_changes.h).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/basic_string.h"
#include "battle/battle_fwd.h"
#include "battle/logic/condition_changes.h"
#include "battle/logic/order_makers.h"
#include "data/master_tables.h"

namespace ostrel::battle::logic {

// Shown as whole orders of the list, aimed at the scope's units when one is
// given (else at the unit).
struct unit_change_orders_t {
  system_t& world;
  order_list_t& orders;
  std::shared_ptr<unit::unit_t> unit;
  const std::vector<unit::unit_t*>* scope = nullptr;

  void level_change(const info::level_result_t& result, const basic_string_t& text) const;
  // A valet or an enemy falls by its own rule; other units do not.
  bool fallen() const;
  void aura(bool flag) const;
  // An npc's bookkeeping at its cell; with the flag its hug ends there.
  void moved(const std::shared_ptr<unit::unit_t>& moved_unit, bool flag) const;
  // The player's scope at its own cell.
  void player_moved(bool flag) const;
  // The unit's HP gauge, its new look with its footer, and its size aura.
  void footer(const changed_look_t& look, const act::footer_value_t& footer) const;
  void finish(bool) const {}
  void log(const basic_string_t& text, std::int32_t timing, bool flag) const;
};

// Every consequence a standalone order of the list, aimed at the acting
// unit's actors when one is given, else at the unit.
void push_unit_change_orders(orders_t& orders, unit::unit_t& unit, const condition_ids_t& before,
                             const condition_ids_t& after, const silent_ids_t& silent = {},
                             unit::unit_t* acting = nullptr);

// The unit's condition 0x24000007 taken in and written down as orders.
void emit_condition_change(order_list_t& orders, unit::unit_t& unit);

}  // namespace ostrel::battle::logic
