// The youkon menu (command 73): the valet list showing each valet's youkon
// sum, and beside it for the chosen valet the youkon sub menu: distribute
// youkon from the player's pool to the valet's three parts (the distribute
// menu), reset the valet's youkon back to the pool, or close. While the list
// is open the barn's youkon panel shows the player's pool.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/items/itemlike_menu.h"
#include "camp/valets/valet_step_menu.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/money_viewer.h"

namespace ostrel::camp {

class youkon_menu_t : public valet_step_menu_t {
 public:
  class data_t : public valet_step_menu_t::data_t {
   public:
    data_t(system_t* owner, std::weak_ptr<itemlike_menu_t> menu, std::int32_t valet_id)
        : valet_step_menu_t::data_t(owner, std::move(menu), valet_id, 2) {}

    // The sum of the three parts; "0" without a record.
    basic_string_t count_text() const override;
    // Opens the sub menu beside the list.
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }
    // The sheet twice (as stored, and with the stored youkon shown as the
    // change), and the popup of the valet's reached ranks.
    void describe_valet(parts_t& parts, balloon_viewer_t* viewer) const override;
  };

  class plugin_t : public valet_step_menu_t::plugin_t<data_t> {
   public:
    // Turns the barn's youkon panel to the player's pool while it lives.
    explicit plugin_t(system_t* system);
    ~plugin_t() override;
    basic_string_t header_text() override;
    basic_string_t header_right_text() override;

    std::shared_ptr<dynamic_youkon_viewer_t::target_t> pool_token;
  };
};

// The three commands for one valet: distribute (76), reset (75), close (57).
class youkon_sub_menu_t : public menu_node_t {
 public:
  youkon_sub_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                    std::int32_t valet_id);

  void build() override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool flag) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;

  std::int32_t valet_id;
  point_t anchor;
};

// Every youkon of the valet goes back to the pool, within the pool's limit
// (the rest is lost): "ef098", the parts 0. Nothing without a record.
void reset_valet_youkon(std::int32_t valet_id);

// The question before a valet's youkon changes: text (0, id) formatted with
// the valet's name; "se001" as it opens. The box's token, or null.
std::shared_ptr<void> ask_valet_question(system_t& system, std::int32_t text_id, std::int32_t valet_id,
                                         std::function<void(bool yes)> on_answer);

}  // namespace ostrel::camp
