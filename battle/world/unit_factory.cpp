// The battle world's factories: every object of a floor is built here; the
// callers enter it in the unit list and the indexes.
#include "battle/btSystem.h"
#include "battle/unit/enemy_unit.h"
#include "battle/unit/object.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/valet_unit.h"

namespace ostrel::battle {

// Builds the players, enemies, valets and floor objects as shared pointers and trims them again
// when players or valets leave. The make functions hand the only owner to the caller and enter
// nothing in the unit list themselves. The player's one also calls get_log before handing the unit
// out. The two functions at the end work the other way: one erases from the unit list directly,
// the other goes through each_acting_unit and shortens a set that the caller owns.
std::shared_ptr<unit::player_unit_t> system_t::make_player_unit(const unit::unit_args_t& args) {
  auto u = std::make_shared<unit::player_unit_t>(args);
  u->get_log();
  return u;
}

std::shared_ptr<unit::enemy_unit_t> system_t::make_enemy_unit(const unit::enemy_args_t& args) {
  return std::make_shared<unit::enemy_unit_t>(args);
}

std::shared_ptr<unit::valet_unit_t> system_t::make_valet_unit(const unit::valet_args_t& args) {
  return std::make_shared<unit::valet_unit_t>(args);
}

std::shared_ptr<unit::lower_t> system_t::make_lower(const unit::object_args_t& args, stratum::point_t cell) {
  return std::make_shared<unit::lower_t>(args, cell);
}

std::shared_ptr<unit::ltrap_t> system_t::make_ltrap(const unit::object_args_t& args, stratum::point_t cell,
                                                    std::int32_t no, bool ext, std::int32_t rem) {
  return std::make_shared<unit::ltrap_t>(args, cell, no, ext, rem);
}

std::shared_ptr<unit::litem_t> system_t::make_litem(const unit::object_args_t& args, stratum::point_t cell,
                                                    const data::item_t& item) {
  return std::make_shared<unit::litem_t>(args, cell, item);
}

// The unit to keep is known by its address, not by its serial. Empty entries are erased on the way
// without a call to removed, which may itself be empty.
void system_t::drop_other_players(const unit::unit_t& keep, const std::function<void(std::uint32_t serial)>& removed) {
  for (auto it = units.begin(); it != units.end();) {
    const auto* u = dynamic_cast<const unit::unit_t*>(it->second.get());
    if (!it->second) {
      it = units.erase(it);
    } else if (u && u != &keep && (u->type & 0x01u) != 0) {
      // Copied first because the erase may destroy the unit. The callback then runs with the entry
      // already gone, and must not erase the entry the iterator now stands on.
      const std::uint32_t serial = u->serial;
      it = units.erase(it);
      if (removed) removed(serial);
    } else {
      ++it;
    }
  }
}

// The walk includes units below 1 hp, since passive 131 takes an id out of the set whatever the
// hp. For the other reasons 1.0 hp is enough and 0.5 is not.
void system_t::release_survivors(std::set<std::int32_t>& active_valets) {
  each_acting_unit(
      [&active_valets](const std::shared_ptr<unit::unit_t>& u) {
        const auto* valet = dynamic_cast<const unit::valet_unit_t*>(u.get());
        const bool kept = u->hp() >= 1.0 && ((valet && valet->race_flag) || u->has_passive(134));
        if (kept || u->has_passive(131)) active_valets.erase(u->data_id());
      },
      false);
}

}  // namespace ostrel::battle
