// The small panel above the status panel that shows what the place counts:
// the money, the kotodama items carried or the kotodama count of the script
// variable "TMP_KOTODAMA", and in the camp and the barn the youkon pool.
// Shops and the refinery preview a change: a menu pushes the change and
// keeps the token while it should show (current amount, the change coloured
// by its sign, the amount after it); the newest live token is shown. A menu
// that commits a trade writes the amount through set_value, then refresh.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>

#include "camp/viewers/status_viewer.h"
#include "core/nodes.h"

class D3DFont_UserIcon;

namespace ostrel::camp {

// The amount of a kind: 0 money (game variable 3), 1 kotodama items in the
// belongings, 2 the script variable "TMP_KOTODAMA"; any other kind 0.
std::int32_t money_of_kind(std::int32_t kind);

class money_viewer_t : public base_status_viewer_t {
 public:
  money_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system, std::int32_t kind, float top,
                 float bottom);

  virtual void set_value(std::int32_t amount) { (void)amount; }
  // Shows nothing here: the token holds 0.
  virtual std::shared_ptr<void> push_change(std::int32_t delta);
  virtual void refresh() {}
  std::int32_t value() const { return money_of_kind(kind); }

  std::int32_t kind;
};

// One line, built once: the money of the place.
class static_money_viewer_t : public money_viewer_t {
 public:
  static_money_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system, float margin);

  widgets_t widgets;
};

// The money moved left, with the player's youkon pool at the right.
class static_youkon_viewer_t : public static_money_viewer_t {
 public:
  static_youkon_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system);

  std::shared_ptr<D3DFont_UserIcon> icon_sheet;
};

class dynamic_money_viewer_t : public money_viewer_t, public advancer::node_t {
 public:
  // A change shown while its holder keeps it.
  struct money_t {
    std::int32_t id = 0;
    std::int32_t delta = 0;
  };
  // The change colours: a gain, a loss, and the amount after the change.
  static constexpr std::uint32_t kGainColour = 0xff6ab5ffu;
  static constexpr std::uint32_t kLossColour = 0xffff796au;
  static constexpr std::uint32_t kAfterColour = 0xffffc060u;

  dynamic_money_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system, std::int32_t kind, float margin,
                         bool refresh_now);

  // Kind 0 the money, kind 1 removes kotodama items down to the amount
  // (never adds), kind 2 the script variable. The panel is not refreshed.
  void set_value(std::int32_t amount) override;
  std::shared_ptr<void> push_change(std::int32_t delta) override;
  // Typed form of push_change.
  std::shared_ptr<money_t> push_money(std::int32_t delta);
  void refresh() override;
  void advance(inputter::state_t& state) override;

  float margin;
  // The three labels; the panel holds its texts only while a list does.
  widgets_t label_widgets;
  widgets_t value_widgets;
  std::int32_t shown_change_id = 0;
  std::deque<std::weak_ptr<money_t>> changes;

 protected:
  // The money part: the amount and the newest live change at x.
  void refresh_money();
};

// The barn's panel: the money, and while a youkon menu names a target, the
// target's pool with its modification.
class dynamic_youkon_viewer_t : public dynamic_money_viewer_t {
 public:
  // The player's youkon pool.
  static constexpr std::int32_t kPoolTarget = -2;
  using target_t = std::int32_t;
  struct modify_t {
    std::int32_t delta = 0;
    std::shared_ptr<target_t> target;
  };

  dynamic_youkon_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system, std::int32_t kind);

  void refresh() override;
  void advance(inputter::state_t& state) override;
  std::shared_ptr<target_t> push_target(std::shared_ptr<target_t> target, bool refresh_now);
  std::shared_ptr<modify_t> push_modify(std::shared_ptr<modify_t> modify);
  // A change of the player's pool.
  std::shared_ptr<modify_t> modify_pool(std::int32_t delta);

  std::deque<std::weak_ptr<modify_t>> modifies;
  std::deque<std::weak_ptr<target_t>> targets;
  bool modify_shown = false;
  std::weak_ptr<modify_t> shown_modify;
  bool target_shown = false;
  std::weak_ptr<target_t> shown_target;
  std::shared_ptr<D3DFont_UserIcon> icon_sheet;
};

// The ids of the changes count from 1 again for every new dynamic panel.
std::int32_t& money_change_counter();

}  // namespace ostrel::camp
