// The status displays of the player and the floor: the player panel (face,
// level, HP gauge and numbers), the MP pips and number, the TP and floor
// numbers at the right edge, and the DP stocks that head the companion
// column. Each is a drawer of the battle core; the numbers that move follow
// their targets a little every step.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "interface/cockpit.h"
#include "interface/hud_drawers.h"

namespace ostrel::widget {
struct rect_t;
class image_box_t;
class image_gauge_t;
class image_text_t;
class solid_box_t;
class solid_gauge_t;
}  // namespace ostrel::widget

namespace ostrel::Interface {

// Where an HP panel puts its level, numbers and gauge.
struct hp_panel_layout_t {
  std::int32_t background_image;
  std::int32_t level_glyphs;
  std::int32_t level_label_image;
  D3DXVECTOR2 level_number_at;
  D3DXVECTOR2 level_label_at;
  std::int32_t hp_glyphs;
  std::int32_t max_hp_glyphs;
  D3DXVECTOR2 hp_numbers_at;
  float gauge[4];  // left, top, right, bottom
  std::uint32_t gauge_normal;
  std::uint32_t gauge_low;
};
extern const hp_panel_layout_t player_panel_layout;
extern const hp_panel_layout_t valet_panel_layout;

// A whole number of a double for the displays: NaN as 0, the rest clamped
// to the int range (a cast of a value out of range would be undefined).
std::int32_t hud_whole(double value);
// The shown integer of a follow value (0 before the first value).
std::int32_t shown_whole(const follow_value_t& value);
// The glyph drawn before a maximum and after a percentage.
inline constexpr std::int32_t hud_glyph_ten = 10;

// The face picture of a unit's actor record (null without one).
std::shared_ptr<widget::image_box_t> make_face(std::int32_t unit_id);

// What the player panel and the companion panels share: the HP maximum and
// the shown HP that follows its target.
class base_hp_drawer_t : public movable_widgets_drawer_t, public has_update_loss_t {
 public:
  base_hp_drawer_t(D3DXVECTOR2 position, const hp_panel_layout_t& layout);

  // Stores the maximum (at least 1) and the HP within it as the target;
  // true when either changed. Immediate jumps to it.
  bool set_hp(double hp, double maximum, bool immediate);
  // The low colour while the shown HP is below the share of the maximum
  // that btConfig 26 gives, else the normal one.
  std::uint32_t gauge_color() const;

  const hp_panel_layout_t& layout() const { return *layout_; }
  // -1 until the first value.
  std::int32_t maximum() const { return maximum_; }
  const follow_value_t& shown() const { return shown_; }
  // Writes the shown HP when its whole number changes, then glides.
  void advance(inputter::state_t& state) override;

 protected:
  widget::rect_t gauge_rect() const;
  // The frame: the gauge grown by one screen pixel on every side.
  widget::rect_t frame_rect() const;
  // The shown HP into the current-HP number, the gauge and its colour.
  void write_shown();

  const hp_panel_layout_t* layout_;
  std::int32_t maximum_ = -1;
  follow_value_t shown_;
  std::shared_ptr<widget::image_text_t> hp_text_;
  std::shared_ptr<widget::solid_gauge_t> gauge_;
};

class pc_drawer_t final : public base_hp_drawer_t {
 public:
  pc_drawer_t(std::int32_t unit_id, std::int32_t level, double hp, double maximum);
  ~pc_drawer_t() override;

  // Loss as the numbers' and the gauge's alpha; the maximum and colour.
  void refresh();
  void update_loss() override { refresh(); }
  void show_level();
  void reload_face();

  std::int32_t level = 0;
  std::int32_t face_unit = 0;

 private:
  std::shared_ptr<widget::image_box_t> background_;
  std::shared_ptr<draw::has_children_t> face_group_;
  std::shared_ptr<widget::image_box_t> face_;
  std::shared_ptr<widget::image_text_t> level_text_;
  std::shared_ptr<widget::image_box_t> level_label_;
  std::shared_ptr<widget::solid_box_t> frame_;
  std::shared_ptr<widget::image_text_t> max_text_;
};

class mp_drawer_t final : public widgets_drawer_t, public has_update_loss_t, public advancer::node_t {
 public:
  // At most this many pips are drawn, whatever the maximum.
  static constexpr std::int32_t max_pips = 100;

  mp_drawer_t(std::int32_t mp, std::int32_t maximum);
  ~mp_drawer_t() override;

  // The MP within 0..max(maximum, 0); the pips are rebuilt when the pair
  // changed, the number follows in every case.
  void set(std::int32_t mp, std::int32_t maximum, bool immediate);
  void rebuild();
  void update_loss() override;
  // A filled pip that swells and fades over 0.75 s at the pip's place.
  void mp_flash(std::int32_t pip, core::core_t& core);
  void advance(inputter::state_t& state) override;

  static D3DXVECTOR2 pip_position(std::int32_t pip);
  std::int32_t value() const { return value_; }
  std::int32_t maximum() const { return maximum_; }
  const std::vector<std::shared_ptr<widget::image_box_t>>& pips() const { return pips_; }
  const follow_value_t& shown() const { return shown_; }
  std::int32_t rebuilds = 0;

 private:
  std::shared_ptr<widget::image_box_t> background_;
  std::vector<std::shared_ptr<widget::image_box_t>> pips_;
  std::int32_t value_ = 0;
  std::int32_t maximum_ = 0;
  std::shared_ptr<widget::image_text_t> number_;
  follow_value_t shown_;
};

class tp_drawer_t final : public widgets_drawer_t, public advancer::node_t, public has_update_loss_t {
 public:
  tp_drawer_t(std::int32_t tp, std::int32_t maximum);
  ~tp_drawer_t() override;

  // The TP within 0..maximum; true when the target changed.
  bool set(std::int32_t tp, std::int32_t maximum);
  void refresh();
  void update_loss() override { refresh(); }
  void advance(inputter::state_t& state) override;
  const follow_value_t& shown() const { return shown_; }

 private:
  std::shared_ptr<widget::image_box_t> picture_;
  std::shared_ptr<widget::image_text_t> number_;
  follow_value_t shown_;
};

class floor_drawer_t final : public widgets_drawer_t {
 public:
  explicit floor_drawer_t(std::int32_t floor);
  ~floor_drawer_t() override;

 private:
  std::shared_ptr<widget::image_box_t> picture_;
  std::shared_ptr<widget::image_text_t> number_;
};

class dp_drawer_t final : public movable_widgets_drawer_t, public has_update_loss_t {
 public:
  explicit dp_drawer_t(double loss_value);
  ~dp_drawer_t() override;

  // The DP within 0..the DP maximum.
  void set(std::int32_t dp, bool immediate);
  void refresh();
  void update_loss() override { refresh(); }
  void show(bool immediate);
  void hide(bool immediate);
  void advance(inputter::state_t& state) override;

  // The full stocks behind the newest: (shown - 1) / stock within 0..2.
  static std::int32_t stock_count(std::int32_t shown, std::int32_t stock);
  // The largest skill group of the deviltry table of 99 (0 without one).
  std::int32_t maximum() const { return maximum_; }
  // At least 1, so the stocks never divide by zero.
  std::int32_t stock_size() const { return stock_size_; }
  // Seconds until it hides; below 0 when none runs.
  double countdown = -1.0;
  const follow_value_t& shown() const { return shown_; }
  // The full stocks behind the newest (0 to 2) of the last refresh.
  std::int32_t count() const { return count_; }

 private:
  void place_stock(int stock, D3DXVECTOR2 offset, float scale);

  follow_value_t shown_;
  std::int32_t maximum_ = 0;
  std::int32_t stock_size_ = 1;
  std::int32_t divisor_ = 100;
  std::int32_t count_ = 0;
  std::shared_ptr<widget::image_box_t> base_;
  std::shared_ptr<widget::image_box_t> stocks_[3];
  std::shared_ptr<widget::image_gauge_t> segments_[9];
  std::shared_ptr<widget::image_text_t> percent_;
};

}  // namespace ostrel::Interface
