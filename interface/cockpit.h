// The heads-up display's owner: the battle log and its history, the light
// that model figures draw under, the status displays of the player and the
// floor, the caption band, and the column of companion panels with the DP
// stocks. The displayed numbers follow their targets through follow_value_t.
// Its parts join the scene core it is attached to; before that (and on the
// facade double) lines only reach the history and no display is made.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "host/gpu/x/d3dx_math.h"

namespace ostrel::core {
class core_t;
}
namespace ostrel::graphic {
class file_texture_t;
}

namespace ostrel::Interface {

// The darkness as model figures see it: whether a darkness is applied, the
// light slot of its light (which figures are drawn without) and the
// stage's own ambient colour (which they are drawn with meanwhile).
struct dark_state_t {
  bool applied = false;
  std::int32_t light_slot = -1;
  std::uint32_t ambient = 0;
};

class dynamic_log_t;
class stable_log_t;
class pc_drawer_t;
class mp_drawer_t;
class tp_drawer_t;
class floor_drawer_t;
class dp_drawer_t;
class caption_drawer_t;
class vl_drawer_t;
class valet_relocater_t;
class radar_t;
class manual_t;
class battle_screen_t;
class scope_t;
class loss_t;
class dark_t;
class alert_t;
class miasma_t;
struct status_values_t;

// A companion's place in the column: order number (compared as unsigned;
// -1 unbound) and order flag (flagged panels come after the others).
struct valet_order_t {
  std::int32_t number = -1;
  bool flag = false;
};

class cockpit_t {
 public:
  struct log_entry_t {
    std::uint64_t key;
    const std::string* text;  // pooled, never empty
  };

  cockpit_t();
  virtual ~cockpit_t();
  cockpit_t(const cockpit_t&) = delete;
  cockpit_t& operator=(const cockpit_t&) = delete;

  // The scene core the display's parts join and the battle screen whose
  // camera and actors the overlays watch.
  void attach(core::core_t* core, battle_screen_t* screen = nullptr) {
    core_ = core;
    screen_ = screen;
  }
  core::core_t* core() const { return core_; }
  battle_screen_t* screen() const { return screen_; }

  // Writes one line: trimmed, kept in the history under the key unless
  // empty, written to the program's log as "battle log: <text>" without its
  // markup, and shown in the scrolling log. An empty line with a live hold
  // keeps an empty row until the hold ends; without one nothing happens.
  void log(std::uint64_t key, std::string_view text, std::weak_ptr<void> hold = {});
  // The key of the line last kept in the history (0 before the first).
  std::uint64_t last_log_key() const { return last_log_key_; }
  // The history sorted stably by key (unsigned).
  const std::vector<log_entry_t>& sorted_log_history();
  // "<key as signed>: <text>\r\n" per entry, in sorted order.
  void write_log_history(std::ostream& out);
  // Opens the history window (direction above 0: at the first line, else at
  // the last); null when the history is empty or no core is attached.
  std::shared_ptr<stable_log_t> show_log_history(std::int32_t direction, std::function<void()> close);
  // Opens the operation table on the core; `on_end` hears when the player
  // closes it. Empty when no core is attached.
  std::weak_ptr<manual_t> show_manual(std::function<void()> on_end);
  // The DP last asked for, which a DP display made later starts from.
  std::int32_t last_dp() const { return last_dp_; }
  void set_last_dp(std::int32_t dp) { last_dp_ = dp; }
  // Keeps the DP and shows it on the DP display when there is one.
  void change_dp(std::int32_t dp, bool immediate);
  // The bouncing "!" over a place on the ground (nothing without a core).
  void pop_exclamation(const D3DXVECTOR3& anchor);
  // The scrolling log now on screen (null when none).
  std::shared_ptr<dynamic_log_t> scrolling_log() const { return scrolling_log_.lock(); }


  // ---- status displays ---------------------------------------------------------------
  // The player panel, MP, TP and floor displays and the caption band of a new
  // floor, replacing the last floor's (nothing without a core).
  void make_status_drawers(std::int32_t unit_id, std::int32_t level, const status_values_t& current,
                           const status_values_t& maximum, std::uint32_t floor);
  pc_drawer_t* pc_drawer() const { return pc_.get(); }
  mp_drawer_t* mp_drawer() const { return mp_.get(); }
  tp_drawer_t* tp_drawer() const { return tp_.get(); }
  floor_drawer_t* floor_drawer() const { return floor_.get(); }
  caption_drawer_t* caption_drawer() const { return caption_.get(); }
  std::shared_ptr<dp_drawer_t> dp_drawer() const { return dp_drawer_.lock(); }

  // ---- screen overlays (nothing is made without a core) ---------------------------------
  // Shows the range scope of the size class while the holder lives; a scope
  // of another class replaces the one shown (which fades out).
  void scope(std::int32_t size_class, std::weak_ptr<void> holder, bool immediate);
  // Hides the status panels (and the footers of the party) or shows them
  // again; restoring without a loss overlay does nothing.
  void loss(bool hide, bool immediate);
  // The live loss overlay's value, 1 (fully shown) without one.
  double loss_value() const;
  // Sets (level above 0) or clears the darkness one source asks for; the
  // strongest asked for darkens the stage.
  void dark(std::int32_t key, float level);
  dark_state_t dark_state() const;
  // The levels asked for by source (null while none is).
  const std::unordered_map<std::int32_t, float>* dark_levels() const { return dark_levels_.get(); }
  void alert(bool on);
  void miasma(std::int32_t level, bool immediate);
  std::shared_ptr<scope_t> scope_overlay() const;
  std::shared_ptr<loss_t> loss_overlay() const;
  std::shared_ptr<dark_t> dark_overlay() const;
  std::shared_ptr<alert_t> alert_overlay() const;
  std::shared_ptr<miasma_t> miasma_overlay() const;

  // ---- counters ------------------------------------------------------------------------
  // The presentation resets counter 13 at the end of a skill.
  static constexpr std::size_t counter_count = 16;
  std::int32_t counter(std::size_t index) const { return index < counter_count ? counters_[index] : 0; }
  void reset_counter(std::size_t index) {
    if (index < counter_count) counters_[index] = 0;
  }
  void set_counter(std::size_t index, std::int32_t value) {
    if (index < counter_count) counters_[index] = value;
  }

  // ---- radar ------------------------------------------------------------------------
  // The radar once it was made (it lives as long as the cockpit), or null.
  radar_t* radar() const { return radar_.get(); }
  void set_radar(std::shared_ptr<radar_t> radar) { radar_ = std::move(radar); }

  // ---- companion panels ----------------------------------------------------------------
  // A new panel (then a relocation), or the level and HP of the live one.
  void add_valet(std::int32_t valet_id, std::int32_t level, bool immediate, double hp, double maximum);
  // Binds the unit to the companion's panel with the order key; with id 0
  // unbinds it and hands back the id that was bound.
  void bind_valet(std::uint32_t unit, valet_order_t key, std::int32_t& valet_id, bool immediate);
  // The unit's companion panel slides out and leaves the column.
  void remove_valet(std::uint32_t unit, bool immediate = false);
  // The live, registered panel of a companion or of a bound unit, or null.
  std::shared_ptr<vl_drawer_t> find_valet_panel(std::int32_t valet_id) const;
  std::shared_ptr<vl_drawer_t> find_bound_valet_panel(std::uint32_t unit) const;
  // One relocation on the next step (an immediate request upgrades it).
  void request_relocation(bool immediate);
  // Relocates now, without gliding, and leaves none pending.
  void settle_valets();
  // Lays out the column: the DP stocks at the top while a panel exists,
  // then the panels in valet_panel_less order.
  void relocate_valets(bool immediate);
  // Visits every live companion panel (in companion id order).
  void for_each_valet_panel(const std::function<void(vl_drawer_t&)>& visit) const;

 private:
  core::core_t* core_ = nullptr;
  // What the relocater holds of the cockpit: it expires with it.
  std::shared_ptr<cockpit_t*> life_ = std::make_shared<cockpit_t*>(this);
  std::shared_ptr<pc_drawer_t> pc_;
  std::shared_ptr<mp_drawer_t> mp_;
  std::shared_ptr<tp_drawer_t> tp_;
  std::shared_ptr<floor_drawer_t> floor_;
  std::shared_ptr<caption_drawer_t> caption_;
  std::weak_ptr<dp_drawer_t> dp_drawer_;
  std::map<std::int32_t, std::weak_ptr<vl_drawer_t>> valet_panels_;
  std::map<std::uint32_t, std::weak_ptr<vl_drawer_t>> valet_bindings_;
  std::weak_ptr<valet_relocater_t> relocater_;
  std::unordered_set<std::string> text_pool_;
  std::vector<log_entry_t> history_;
  bool history_unsorted_ = false;
  std::weak_ptr<dynamic_log_t> scrolling_log_;
  std::uint64_t last_log_key_ = 0;
  std::int32_t last_dp_ = 0;
  std::shared_ptr<radar_t> radar_;
  battle_screen_t* screen_ = nullptr;
  std::weak_ptr<scope_t> scope_;
  // The scope overlays' picture, made with the first of them.
  std::shared_ptr<graphic::file_texture_t> scope_picture_;
  std::weak_ptr<loss_t> loss_;
  std::weak_ptr<dark_t> dark_;
  std::unique_ptr<std::unordered_map<std::int32_t, float>> dark_levels_;
  std::weak_ptr<alert_t> alert_;
  std::weak_ptr<miasma_t> miasma_;
  std::array<std::int32_t, counter_count> counters_{};
};

// A displayed number that moves toward its target a little every step.
class follow_value_t {
 public:
  // Stores the target. A value never set jumps to it (true when the shown
  // integer changed); `immediate` makes the next step arrive (true);
  // otherwise the value starts moving (false).
  bool set(std::int32_t target, bool immediate);
  // Moves toward the target; true when the shown integer changed.
  bool step(double dt);

  std::int32_t target = static_cast<std::int32_t>(0x80000000u);
  double current = std::numeric_limits<double>::quiet_NaN();
  bool moving = false;
};

}  // namespace ostrel::Interface
