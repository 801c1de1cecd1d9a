// The companion panels: a column on the left edge under the player panel,
// headed by the DP stocks while a companion is shown. Panels slide in from
// the left, glide between rows when the order changes and slide out when a
// companion leaves. Every change only asks for a relocation; one relocater
// re-lays the column on the next step, so changes within a frame move it
// once.
#pragma once

#include <cstdint>
#include <memory>

#include "interface/hud_status.h"

namespace ostrel::Interface {

class vl_drawer_t final : public base_hp_drawer_t {
 public:
  using order_key_t = valet_order_t;

  vl_drawer_t(std::int32_t valet_id, std::int32_t level, double hp, double maximum);
  ~vl_drawer_t() override;

  void rebuild_face();
  void rebuild_level(bool force);
  void rebuild_hp(bool force);
  void update_loss() override { rebuild_hp(false); }
  // To its row of the column (y = 52 + 26 row); a panel never placed
  // slides in from the left unless immediate.
  void place(std::int32_t row, bool immediate);

  const std::int32_t valet_id;
  std::int32_t level = 0;
  bool alive = true;
  order_key_t order;

 private:
  std::shared_ptr<draw::has_children_t> background_group_;
  std::shared_ptr<widget::image_box_t> background_;
  std::shared_ptr<draw::has_children_t> face_group_;
  std::shared_ptr<widget::image_box_t> face_;
  std::shared_ptr<draw::has_children_t> level_group_;
  std::shared_ptr<widget::image_box_t> level_label_;
  std::shared_ptr<widget::image_text_t> level_text_;
  std::shared_ptr<draw::has_children_t> hp_group_;
  std::shared_ptr<widget::solid_box_t> frame_;
  std::shared_ptr<widget::image_text_t> max_text_;
};

// a before b in the column: panels without the order flag first, then by
// order number as unsigned, then by companion id, then by identity.
bool valet_panel_less(const vl_drawer_t& a, const vl_drawer_t& b);

// Re-lays the column once, when it removes itself on its first step.
class valet_relocater_t final : public advancer::node_t,
                                public suicider::node_t,
                                public suicider::has_on_suicide {
 public:
  valet_relocater_t(std::weak_ptr<cockpit_t*> cockpit, bool immediate);
  void advance(inputter::state_t& state) override;
  void on_suicide(bool by_owner) override;

  bool pending = true;
  bool immediate;

 private:
  std::weak_ptr<cockpit_t*> cockpit_;
};

}  // namespace ostrel::Interface
