// The lists in which the player chooses the item another item or a floor
// object acts on: an appraisal identifies it, an extra item strengthens it or
// adds an append, a transfer item sends it to the storage from inside a
// dungeon. Each list is the belongings; every choice that succeeds ends with
// the source's use, whose result decides what the menus do.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/items/itemlike.h"

namespace ostrel::info {
struct skillinf_t;
}

namespace ostrel::camp {

// What acts: an item of the belongings (its id and its index when the list
// opened) or an object (the floor item under the player).
struct item_source_t {
  std::int32_t id = 0;
  std::int32_t index = 0;
  std::shared_ptr<const data::item_t> object;

  // The game id of what acts.
  std::int32_t source_id() const { return object ? object->id : id; }
  // The source's index in the belongings now (-1 for an object); false when
  // an item source has left the belongings.
  bool find(std::int32_t& current) const;
};

// The rows of the three lists: a belongings row that knows its source.
class target_row_t : public belongings_item_data_t {
 public:
  target_row_t(system_t* system, const data::item_t& item, std::uint32_t index, const item_source_t& source)
      : belongings_item_data_t(system, item, index), source(source) {}
  bool can_shortcut() const override { return false; }
  void describe(parts_t& parts) const override { describe_item(parts, 1); }

  item_source_t source;

 protected:
  // The source's use on the target: (nothing or the target before, the
  // target after).
  std::int32_t use_source(inputter::state_t& state, std::int32_t source_index, const data::item_t* before,
                          const data::item_t* after) const;
};

// The plug-in the three lists share.
class target_plugin_t : public belongings_plugin_t {
 public:
  target_plugin_t(system_t* system, std::int32_t source_id, std::int32_t source_index)
      : itemlike_plugin_t(system), belongings_plugin_t(system), source{source_id, source_index, nullptr} {}

  // Over the list it came from, 68 pixels in; beside it from the floor.
  float offset_x(float left, float width, float gap) override;
  // The source's name.
  basic_string_t header_text() override;
  bool has_back_row() override { return true; }
  bool rebuild_on_player_switch() override { return true; }
  bool allows_shortcuts() override { return false; }
  std::int32_t auto_tidy_policy() override { return 2; }
  std::vector<std::int32_t> tidy_keys() override { return {}; }

  item_source_t source;
  bool beside_parent = false;
};

struct appraise_menu_t {
  // Enabled for an unidentified target, which the choice identifies.
  class data_t : public target_row_t {
   public:
    using target_row_t::target_row_t;
    bool enabled() const override;
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }
  };
  class plugin_t : public target_plugin_t {
   public:
    plugin_t(system_t* system, std::int32_t source_id, std::int32_t source_index)
        : itemlike_plugin_t(system), target_plugin_t(system, source_id, source_index) {}
    void make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item, std::uint32_t index) override;
  };
};

struct extra_menu_t {
  // The source's skill strengthens the target (effect 14) or adds an append
  // to a weapon (15).
  class data_t : public target_row_t {
   public:
    data_t(system_t* system, const data::item_t& item, std::uint32_t index, const item_source_t& source);
    bool enabled() const override;
    // A strengthen previews the level it would reach.
    void adjust_describe_mode(std::int32_t& mode) const override;
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }

    const info::skillinf_t* skill;
  };
  class plugin_t : public target_plugin_t {
   public:
    plugin_t(system_t* system, std::int32_t source_id, std::int32_t source_index)
        : itemlike_plugin_t(system), target_plugin_t(system, source_id, source_index) {}
    void make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item, std::uint32_t index) override;
  };
};

struct transfer_menu_t {
  // Inside a dungeon: one unit of the target goes to the storage.
  class data_t : public target_row_t {
   public:
    using target_row_t::target_row_t;
    // Decided once and kept.
    bool enabled() const override;
    // The colour tags of a row that cannot be sent are darkened.
    basic_string_t label() const override;
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }

    // 0 not decided, 1 yes, -1 no.
    mutable std::int32_t movable = 0;
  };
  class plugin_t : public target_plugin_t {
   public:
    plugin_t(system_t* system, std::int32_t source_id, std::int32_t source_index)
        : itemlike_plugin_t(system), target_plugin_t(system, source_id, source_index) {}
    void make_row(std::unique_ptr<itemlike_data_t>& out, const data::item_t& item, std::uint32_t index) override;
  };
};

// Every hex digit d inside a colour tag "[...]" becomes (d + 1) / 2, so each
// channel is roughly halved; CP932 text is walked by characters.
basic_string_t darken_colour_tags(const basic_string_t& text);

}  // namespace ostrel::camp
