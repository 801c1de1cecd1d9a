// The youriki menu (command 80): the valet list showing each valet's youriki
// rank, and beside it for the chosen valet the rank list: every rank from 1
// to the valet's limit with the skill it grants and whether it can be
// bought, a reset back to rank 0 (the money is not returned) and the back
// row. A rank bought pays every rank from the current one up to it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "camp/items/itemlike_menu.h"
#include "camp/valets/valet_step_menu.h"
#include "camp/viewers/balloon_viewer.h"

namespace ostrel::info {
struct skillinf_t;
}

namespace ostrel::camp {

class youriki_menu_t : public valet_step_list_t<youriki_menu_t> {
 public:
  // One rank row.
  struct skill_t {
    std::int32_t skill = 0;
    const info::skillinf_t* skill_row = nullptr;
    // 0 can be bought; 1 the valet takes no youriki ranks; 2 reached; 3 the
    // youriki value is too low; 4 the money is short.
    std::int32_t state = 0;
    std::int32_t rank = 0;
    std::int32_t rank_gain = 0;
    std::int32_t required_youriki = 0;
    // From the current rank; from rank 0 for a rank already reached.
    std::int32_t price = 0;
  };

  class data_t : public valet_step_menu_t::data_t {
   public:
    data_t(system_t* owner, std::weak_ptr<itemlike_menu_t> menu, std::int32_t valet_id)
        : valet_step_menu_t::data_t(owner, std::move(menu), valet_id, 3) {}

    // The stored youriki rank.
    basic_string_t count_text() const override;
    // Grey for a valet without youriki ranks.
    std::uint32_t colour(bool enabled) const override;
    std::int32_t execute(itemlike_menu_t& menu, menu2::CMenu2Item& item, inputter::state_t& state,
                         bool extra) const override;
    void clone(std::unique_ptr<itemlike_data_t>& out) const override { out = std::make_unique<data_t>(*this); }
    // The sheets, the next rank's price and the rank popup.
    void describe_valet(parts_t& parts, balloon_viewer_t* viewer) const override;
    // What going from rank a to rank t shows: the sheet with the change, its
    // price and the rank popup.
    void preview(parts_t& parts, balloon_viewer_t* viewer, std::int32_t from, std::int32_t to) const;
  };

  class plugin_t : public valet_step_menu_t::plugin_t<data_t> {
   public:
    explicit plugin_t(system_t* system) : itemlike_plugin_t(system), valet_step_menu_t::plugin_t<data_t>(system) {}
    basic_string_t header_text() override;
    basic_string_t header_right_text() override;
    bool has_back_row() override { return true; }
  };

  youriki_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                 const itemlike_data_t& row);
  ~youriki_menu_t() override;

  void build() override;
  void on_decide(const menu2::CMenu2Item* item, const any::CAny* value, inputter::state_t& state,
                 bool flag) override;
  void on_cursor(const any::CAny* value, keep_t& keep) override;

  // The rank rows of a valet at its stored rank, youriki and the money.
  static std::vector<skill_t> rank_rows(std::int32_t valet_id);

  std::vector<skill_t> rows;
  const data_t* row;
  std::int32_t current_rank = 0;

 private:
  // A notice over the menu; what the cursor showed stays while it is open.
  void explain(std::int32_t text_id);
  // What the cursor showed, kept while a box is open.
  std::shared_ptr<keep_t> take_restore();
  void restore(const std::shared_ptr<keep_t>& saved);
};

}  // namespace ostrel::camp
