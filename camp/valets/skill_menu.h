// The lists of skills: the player's skills (command 50), its deviltry skills
// (51) and the repositioning skills (79, usable while a valet is active).
// Using a skill is the game-state interface's business: outside a dungeon it
// refuses every use, so these lists only inform there; the summon skill and
// the food skill open their target lists. Every row can go into a shortcut
// slot.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/items/itemlike.h"

namespace ostrel::info {
struct skillinf_t;
}

namespace ostrel::camp {

// The shortcut word of every skill that shares the common key.
inline constexpr std::int32_t kCommonSkillKey = 0x10000001;

// The fields of a skill row the lists read.
std::int32_t skill_cost(const info::skillinf_t& row);
std::int32_t skill_devil_cost(const info::skillinf_t& row);
bool skill_shares_key(const info::skillinf_t& row);
bool is_repos_skill(const info::skillinf_t& row);

// A skill row's base: its id and record, its name and description.
class skill_row_base_t : public itemlike_data_t {
 public:
  skill_row_base_t(system_t* system, std::int32_t skill);

  std::pair<std::int32_t, std::int32_t> key() const override { return {skill, 0}; }
  basic_string_t label() const override;
  bool can_shortcut() const override { return true; }
  void describe_item(parts_t& parts, std::int32_t mode) const override {
    (void)parts;
    (void)mode;
  }
  // The skill balloon and the skill's area around the player.
  void describe(parts_t& parts) const override;

  system_t* system;
  std::int32_t skill;
  const info::skillinf_t* skill_row;
};

// The plug-in the three lists share.
class skill_plugin_base_t : public virtual itemlike_plugin_t {
 public:
  skill_plugin_base_t(system_t* system, std::int32_t pending_cursor)
      : itemlike_plugin_t(system), pending_cursor(pending_cursor) {}
  std::int32_t visible_rows() override { return -1; }
  std::int32_t width() override { return -1; }
  bool has_back_row() override { return true; }
  bool allows_shortcuts() override { return true; }
  std::int32_t initial_cursor() override;

  std::int32_t pending_cursor;
};

// The plug-in of the lists of the player's own skills (skills and deviltry):
// the list follows the player shown, and the right header names the cost.
class own_skill_plugin_t : public skill_plugin_base_t {
 public:
  own_skill_plugin_t(system_t* system, std::int32_t pending_cursor)
      : itemlike_plugin_t(system), skill_plugin_base_t(system, pending_cursor) {}
  basic_string_t header_right_text() override;
  bool rebuild_on_player_switch() override { return true; }
};

struct skill_menu_t {
  class data_t : public skill_row_base_t {
   public:
    data_t(system_t* system, std::int32_t skill);
    // The common key for a skill that shares it.
    std::pair<std::int32_t, std::int32_t> key() const override;
    // "   0" without a record or on a free-cost difficulty, text (0, 236) for
    // the special cost, else the cost.
    basic_string_t count_text() const override;
    bool enabled() const override;
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }

    bool free_cost;
    bool summon;
  };
  class plugin_t : public own_skill_plugin_t {
   public:
    plugin_t(system_t* system, std::int32_t pending_cursor)
        : itemlike_plugin_t(system), own_skill_plugin_t(system, pending_cursor) {}
    basic_string_t header_text() override;
    void add_rows(widget::menu::menu_t& menu, itemlike_menu_t& item_menu) override;
  };
};

struct devil_menu_t {
  class data_t : public skill_row_base_t {
   public:
    data_t(system_t* system, std::int32_t skill, bool usable) : skill_row_base_t(system, skill), usable(usable) {}
    // The deviltry cost (text (0, 185) where the record says so).
    basic_string_t count_text() const override;
    bool enabled() const override;
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }

    bool usable;
  };
  class plugin_t : public own_skill_plugin_t {
   public:
    plugin_t(system_t* system, std::int32_t pending_cursor)
        : itemlike_plugin_t(system), own_skill_plugin_t(system, pending_cursor) {}
    basic_string_t header_text() override;
    void add_rows(widget::menu::menu_t& menu, itemlike_menu_t& item_menu) override;
  };
};

struct repos_menu_t {
  class data_t : public skill_row_base_t {
   public:
    using skill_row_base_t::skill_row_base_t;
    basic_string_t count_text() const override { return {}; }
    bool enabled() const override;
    // The area only while the row can be used, a party-wide use shown on
    // the party.
    void describe(parts_t& parts) const override;
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }
  };
  class plugin_t : public skill_plugin_base_t {
   public:
    plugin_t(system_t* system, std::int32_t pending_cursor)
        : itemlike_plugin_t(system), skill_plugin_base_t(system, pending_cursor) {}
    basic_string_t header_text() override;
    // Every skill of the table with the repositioning mark, in table order.
    void add_rows(widget::menu::menu_t& menu, itemlike_menu_t& item_menu) override;
  };
};

// Whether a valet is active ("avalet" holds one).
bool valet_active();

}  // namespace ostrel::camp
