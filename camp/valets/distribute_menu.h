// The distribute menu: moves youkon from the player's pool into one valet's
// three parts in steps of 5. A grid of nine columns: per part line an add
// group, the value and a take-back group, then the confirm and the cancel
// buttons. Presses are queued by the grid's hooks and settled once per input
// step by the menu's own input node: the first allowed one acts, refused
// ones explain their reason (silently while a key only repeats). Nothing is
// written before the player answers yes to the question; the apply then
// checks the money and the pool once more.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "camp/menu_node.h"
#include "camp/valets/valet_step_menu.h"
#include "core/nodes.h"
#include "ui/menu2/appearance.h"
#include "ui/menu2/grid_menu.h"

namespace ostrel::camp {

// What decides the add and take-back cells: the pool, the pending total,
// the valet's youkon sum and its limit (0 without a record).
struct distribute_figures_t {
  std::int64_t pool = 0;
  std::int64_t pending = 0;
  std::int64_t sum = 0;
  std::int64_t limit = 0;
};

// -1 allowed; 1 the pool cannot cover 5 more; 2 the valet's limit would be
// passed.
std::int32_t distribute_add_state(const distribute_figures_t& figures);
// -1 allowed; 3 less than 5 pending on a part holding youkon; 4 on an empty
// part.
std::int32_t distribute_take_back_state(std::int64_t part, std::int64_t pending);
// The money the pending youkon costs (btConfig 178 per youkon a part really
// gains), in 64 bits. `pending` holds four words, word 0 unused.
std::int64_t distribute_cost(std::int32_t valet_id, const std::int32_t* pending);

class distribute_menu_t : public menu_node_t, public inputter::node_t, public buildup_effect_t {
 public:
  // Cell kinds.
  static constexpr std::int32_t kTakeBack = 1;
  static constexpr std::int32_t kAdd = 2;
  static constexpr std::int32_t kConfirm = 3;
  static constexpr std::int32_t kCancel = 4;
  static constexpr std::int32_t kConfirmLine = 3;
  static constexpr std::int32_t kCancelLine = 4;
  static constexpr std::int32_t kStep = 5;
  // Settles after the widget menus, which queue the presses.
  static constexpr std::int32_t kInputPriority = 1;

  // The value of every live cell.
  struct datum_t {
    std::int32_t kind = 0;
    // 0 to 2 the part lines, -1 the buttons.
    std::int32_t line = -1;
    // -1 allowed, else the refusal reason.
    std::int32_t state = -1;
  };
  struct event_t {
    datum_t datum;
    bool fresh = true;
  };

  // The cursor covers the whole add or take-back group of a part line and
  // the whole row on the button lines.
  class CCursorAppearance : public menu2::CStandardCursorAppearance {
   public:
    CCursorAppearance() : menu2::CStandardCursorAppearance(0.0f, 0.0f) {}
    void Update() override;
    // A new cursor cell asks for the shape again.
    void Advance(double dt) override;
    // Button mode: the whole row.
    void set_button_mode(bool on);

    std::int32_t last_column = 0;
    std::int32_t last_line = 0;
  };

  distribute_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                    std::int32_t valet_id);
  ~distribute_menu_t() override;

  void attach(bool keep_alive) override;
  void build() override;
  // The grid's own decide hook queues the presses.
  void on_decide(const menu2::CMenu2Item*, const any::CAny*, inputter::state_t&, bool) override {}
  // Settles the queued presses.
  void input(inputter::state_t& state) override;

  distribute_figures_t figures() const;
  std::int32_t add_state() const { return distribute_add_state(figures()); }
  std::int32_t take_back_state(std::int32_t line) const;
  // 5 with nothing pending.
  std::int32_t confirm_state() const;
  std::int64_t cost() const { return distribute_cost(valet_id, pending); }

  // The cells' states, colours and values; the preview also renews what the
  // cell under the cursor shows.
  void refresh_cells(bool preview);
  void renew_cursor_pieces();
  // The grid's input filter (see the toolkit's codes): 0 default handling,
  // -1 consumed, or a replacement code.
  menu2::Input_ID filter(menu2::CMenu2& grid, menu2::Input_ID id, bool repeat, bool by_mouse);
  void queue_cell(menu2::CMenu2& grid, menu2::Grid cell, bool fresh);
  // Money, pool and limits read again: false (nothing written) when they no
  // longer cover the change.
  bool apply();

  std::deque<event_t> events;
  std::int32_t pending[4] = {0, 0, 0, 0};
  keep_t kept;
  keep_t cursor_pieces;
  bool first_refresh = false;
  std::int32_t valet_id;
  std::shared_ptr<CCursorAppearance> cursor_look;

 private:
  void ask_confirmation();
  void step_part(std::int32_t line, std::int32_t delta);
  void preview(std::int64_t cost_value, const std::int32_t* values, std::int32_t part, std::int32_t step,
               std::int32_t help_id);
};

}  // namespace ostrel::camp
