// The two lists a skill opens to choose its target: the summon list (one
// row per stored unit; choosing one calls it into the dungeon) and the food
// list (the belongings, of which the food items can be chosen; the skill
// acts on the chosen one). The actions belong to the game-state interface:
// outside a dungeon it refuses them, so every summon row is grey there.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/items/itemlike.h"

namespace ostrel::info {
struct skillinf_t;
}

namespace ostrel::camp {

// The summon skill and the skill that turns food into sweets.
inline constexpr std::int32_t kSummonSkill = 0x1000002C;
inline constexpr std::int32_t kFoodSkill = 0x10050008;

struct summon2_menu_t {
  // One stored unit; `skill_row` is set only when the skill could be used
  // when the list was filled.
  class data_t : public itemlike_data_t {
   public:
    data_t(system_t* system, std::int32_t unit_id, const info::skillinf_t* skill_row)
        : system(system), unit_id(unit_id), skill_row(skill_row) {}

    std::pair<std::int32_t, std::int32_t> key() const override;
    basic_string_t label() const override;
    // Text (0, 177) with the stored level (1 without a record).
    basic_string_t count_text() const override;
    bool enabled() const override;
    // Yellow for a unit already in the dungeon, whether it can be chosen or not.
    std::uint32_t colour(bool enabled) const override;
    void describe_item(parts_t& parts, std::int32_t mode) const override {
      (void)parts;
      (void)mode;
    }
    void describe(parts_t& parts) const override;
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }

    system_t* system;
    std::int32_t unit_id;
    const info::skillinf_t* skill_row;
  };

  class plugin_t : public virtual itemlike_plugin_t {
   public:
    // The skill's record is the table's row of exactly that id, or none.
    plugin_t(system_t* system, std::int32_t skill);
    plugin_t(system_t* system, std::int32_t skill, const info::skillinf_t* skill_row)
        : itemlike_plugin_t(system), skill(skill), skill_row(skill_row) {}

    // Over the list it came from, 68 pixels right of its left edge.
    float offset_x(float left, float width, float gap) override {
      (void)width;
      (void)gap;
      return left + 68.0f;
    }
    basic_string_t header_text() override;
    basic_string_t header_right_text() override;
    // Every stored unit that is not excluded, by ascending id.
    void add_rows(widget::menu::menu_t& menu, itemlike_menu_t& item_menu) override;
    bool has_back_row() override { return true; }
    bool rebuild_on_player_switch() override { return true; }

    std::int32_t skill;
    const info::skillinf_t* skill_row;
  };
};

struct food2sweets_menu_t {
  // A belongings row: enabled for food (kind 6 to 10, class 0x21000060) as
  // the list holds it now.
  class data_t : public belongings_item_data_t {
   public:
    data_t(system_t* system, const data::item_t& item, std::uint32_t index, std::int32_t skill,
           const info::skillinf_t* skill_row)
        : belongings_item_data_t(system, item, index), skill(skill), skill_row(skill_row) {}

    bool enabled() const override;
    bool can_shortcut() const override { return false; }
    void describe(parts_t& parts) const override { describe_item(parts, 1); }
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }

    std::int32_t skill;
    const info::skillinf_t* skill_row;
  };

  class plugin_t : public belongings_plugin_t {
   public:
    plugin_t(system_t* system, std::int32_t skill, const info::skillinf_t* skill_row)
        : itemlike_plugin_t(system), belongings_plugin_t(system), skill(skill), skill_row(skill_row) {}

    float offset_x(float left, float width, float gap) override {
      (void)width;
      (void)gap;
      return left + 68.0f;
    }
    basic_string_t header_text() override;
    bool rebuild_on_player_switch() override { return true; }
    bool allows_shortcuts() override { return false; }
    std::int32_t auto_tidy_policy() override { return 2; }
    std::vector<std::int32_t> tidy_keys() override { return {}; }
    void make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item, std::uint32_t index) override;

    std::int32_t skill;
    const info::skillinf_t* skill_row;
  };
};

}  // namespace ostrel::camp
