// What the valet menus (youkon, youriki, build-up) share: their rows are the
// player's stored valets instead of items, listed by the unit table's sort
// number, each describing its valet's sheet in the balloon while the cursor
// rests on it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "camp/items/itemlike.h"

namespace ostrel::camp {

class balloon_viewer_t;

// Marks a menu class as a valet menu; holds nothing.
class valetslike_menu_t {
 public:
  // One valet of a valet menu.
  class data_t : public itemlike_data_t {
   public:
    data_t(system_t* owner, std::weak_ptr<itemlike_menu_t> menu, std::int32_t valet_id, std::int32_t viewer_mode)
        : owner(owner), menu(std::move(menu)), key_id(valet_id), valet_id(valet_id), viewer_mode(viewer_mode) {}

    std::pair<std::int32_t, std::int32_t> key() const override { return {valet_id, 0}; }
    // The valet's name.
    basic_string_t label() const override;
    bool can_shortcut() const override { return false; }
    void describe_item(parts_t& parts, std::int32_t mode) const override;
    void describe(parts_t& parts) const override;
    // Appends the valet's description (its sheet) to the parts.
    virtual void describe_valet(parts_t& parts, balloon_viewer_t* viewer) const = 0;

    system_t* owner;
    // What the row last described.
    mutable std::vector<std::weak_ptr<void>> shown;
    // The list the row stands in: weak, as the list holds its rows.
    std::weak_ptr<itemlike_menu_t> menu;
    std::int32_t key_id;
    std::int32_t valet_id;
    std::int32_t viewer_mode;
  };
};

class base_valets_menu_t : public valetslike_menu_t {
 public:
  class data_t : public valetslike_menu_t::data_t {
   public:
    using valetslike_menu_t::data_t::data_t;
    // The stored level; empty for id 0 or a valet without a record.
    basic_string_t count_text() const override;
    // The balloon's sheet of the valet in the row's viewer mode.
    void describe_valet(parts_t& parts, balloon_viewer_t* viewer) const override;
  };

  // Fills a valet menu: one row per stored valet the unit table does not
  // exclude, by sort number, equal numbers by id, a valet without a unit
  // row last.
  class plugin_t : public virtual itemlike_plugin_t {
   public:
    explicit plugin_t(system_t* system) : itemlike_plugin_t(system) {}
    // Centred less 50: x 422, y 133 at the default width.
    void adjust_position(point_t& position) override;
    std::int32_t empty_text_id() override { return 179; }
    void add_rows(widget::menu::menu_t& menu, itemlike_menu_t& item_menu) override;
    virtual std::unique_ptr<itemlike_data_t> make_valet_row(itemlike_menu_t& item_menu, std::int32_t valet_id) = 0;
  };
};

// The stored valet ids in list order.
std::vector<std::int32_t> listed_valets();

}  // namespace ostrel::camp
