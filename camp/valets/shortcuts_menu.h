// The ten shortcut slots in slot order (labelled 1 to 9, then 0): what each
// names, an item, a skill, a deviltry skill or nothing, and its use. A held
// item is used, equipped or taken off, acted with or opens the list it
// needs; a skill acts as in its own list. A slot naming what is not at hand
// shows grey and does nothing. Opened by command 64 and, inside a dungeon,
// by the shortcut place with the cursor on the pressed slot.
#pragma once

#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "camp/items/itemlike.h"
#include "camp/items/summon_menu.h"
#include "camp/valets/skill_menu.h"

namespace ostrel::camp {

struct shortcuts_menu_t {
  // What every shortcut row adds: its slot number as labelled.
  class common_data_t {
   public:
    explicit common_data_t(std::int32_t slot) : slot(slot) {}
    virtual ~common_data_t() = default;
    std::int32_t slot;
  };

  // An item slot whose item is in the belongings.
  class have_data_t : public item_data_t, public item_data_t::holding_t, public common_data_t {
   public:
    have_data_t(system_t* system, const data::item_t& item, std::uint32_t index, std::int32_t slot);

    // "slot {holder icon}name", the name's icon codes left out.
    basic_string_t label() const override;
    basic_string_t count_text() const override { return {}; }
    bool enabled() const override { return decided_action() != 1; }
    void describe(parts_t& parts) const override;
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<have_data_t>(*this); }

    // 1 nothing now, 2 appraise list, 3 refused, 4 extra list, 5 use,
    // 6 equip, 7 take off, 8 to 10 the dungeon actions, 11 transfer list;
    // decided on first use and kept.
    std::int32_t decided_action() const;
    mutable std::int32_t action = 0;
  };

  // An item slot whose item is not at hand.
  class devoid_data_t : public item_data_t, public common_data_t {
   public:
    devoid_data_t(system_t* system, const data::item_t& item, std::int32_t slot)
        : item_data_t(system, item), common_data_t(slot) {}
    // "slot {00}name" and, for a refined single item, " %+d".
    basic_string_t label() const override;
    basic_string_t count_text() const override { return {}; }
    bool enabled() const override { return false; }
    void describe(parts_t& parts) const override;
    std::int32_t execute(itemlike_menu_t&, menu2::CMenu2Item&, inputter::state_t&, bool) const override {
      return -1;
    }
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<devoid_data_t>(*this); }
  };

  // An empty slot, or one naming an id without a unit-table row.
  class empty_data_t : public itemlike_data_t, public common_data_t {
   public:
    empty_data_t(system_t* system, std::int32_t slot) : common_data_t(slot), system(system) {}
    std::pair<std::int32_t, std::int32_t> key() const override { return {0, 0}; }
    basic_string_t label() const override;
    basic_string_t count_text() const override { return {}; }
    bool enabled() const override { return false; }
    void describe_item(parts_t&, std::int32_t) const override {}
    void describe(parts_t&) const override {}
    std::int32_t execute(itemlike_menu_t&, menu2::CMenu2Item&, inputter::state_t&, bool) const override {
      return -1;
    }
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<empty_data_t>(*this); }

    system_t* system;
  };

  // A skill slot as a row of the list the skill belongs to (the skill,
  // deviltry and repositioning lists, or the summon list for a skill slot
  // that names a stored unit); grey while the skill is not `available`.
  template <class menu_t>
  class skill_data_t : public menu_t::data_t, public common_data_t {
   public:
    using base_t = typename menu_t::data_t;
    template <class... args_t>
    skill_data_t(std::int32_t slot, bool available, args_t&&... args)
        : base_t(std::forward<args_t>(args)...), common_data_t(slot), available(available) {}

    basic_string_t label() const override;
    basic_string_t count_text() const override { return {}; }
    bool enabled() const override;
    bool can_shortcut() const override { return !std::is_same_v<menu_t, summon2_menu_t>; }
    void describe(itemlike_data_t::parts_t& parts) const override {
      if (available) base_t::describe(parts);
    }
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<skill_data_t>(*this); }

    bool available;
  };

  class plugin_t : public virtual itemlike_plugin_t {
   public:
    plugin_t(system_t* system, std::int32_t pending_cursor)
        : itemlike_plugin_t(system), pending_cursor(pending_cursor) {}
    std::int32_t visible_rows() override { return -1; }
    std::int32_t width() override { return -1; }
    void adjust_position(point_t& position) override {
      position.x = 160;
      position.y = 140;
    }
    basic_string_t header_text() override;
    void add_rows(widget::menu::menu_t& menu, itemlike_menu_t& item_menu) override;
    std::int32_t initial_cursor() override {
      const std::int32_t cursor = pending_cursor;
      pending_cursor = -1;
      return cursor;
    }
    bool has_back_row() override { return true; }
    bool number_keys_decide() override { return true; }
    bool rebuild_on_player_switch() override { return true; }
    bool shows_balloon() override { return false; }

    std::int32_t pending_cursor;
  };
};

// The shortcuts list as a place's first node (empty path), the cursor on the
// slot's row; null when none was made.
std::shared_ptr<itemlike_menu_t> open_shortcuts_menu(system_t& system, std::int32_t slot);

}  // namespace ostrel::camp
