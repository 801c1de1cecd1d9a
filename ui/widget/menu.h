// A grid menu in a scene's widget tree: rows of texts (and, in two-column
// mode, values beside them) with one value per row, the font scaled with the
// draw transform, the menu sized from a font size, a row-height percentage
// and a number of visible rows, placed by position and alignment, and
// decide and cancel turned into calls of the owner's callbacks. Item texts
// may be split into fields by a backquote.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/any.h"
#include "core/nodes.h"
#include "ui/menu2/grid_menu.h"
#include "ui/widget/widget_base.h"

class D3DFont_UserIcon;
struct D3DTexture;

namespace ostrel::widget::menu {

class menu_t final : public draw::node_t,
                     public inputter::node_t,
                     public std::enable_shared_from_this<menu_t>,
                     public writable_position_t<menu_t>,
                     public writable_align_t<menu_t> {
 public:
  static constexpr std::int32_t kNoRow = static_cast<std::int32_t>(0x80000000u);
  // Items whose text holds a backquote are drawn field by field.
  static constexpr std::int32_t kBackquoted = 0x40000000;

  // Sees every queued input before the grid menu: it may rewrite the input
  // and its flags and report the event handled; false keeps the event from
  // the grid menu.
  using input_hook_t = std::function<bool(inputter::state_t&, menu2::CMenu2&, menu2::Input_ID&, std::uint32_t& flags,
                                          bool& handled)>;
  using layout_hook_t = std::function<void(menu2::CMenu2&)>;
  using cursor_hook_t = std::function<void(menu2::CMenu2&, bool two_column, std::int32_t row)>;
  // The item of column 0 at the chosen row (null without one), its value
  // (null without one) and the chosen column (-1 without a cell).
  using choice_t =
      std::function<void(inputter::state_t&, const menu2::CMenu2Item* item, const any::CAny* value, int column)>;
  // Called on every input pass of the menu, before anything else, with the
  // step's state (its time and the frame's input).
  using frame_hook_t = std::function<void(inputter::state_t&, menu_t&)>;

  // NaN coordinates of the position stand for the screen's centre
  // (640, 360); a NaN width makes the menu as wide as its widest row;
  // negative visible rows show every row.
  menu_t(std::int32_t input_priority, std::int32_t font_size, bool two_column, D3DXVECTOR2 position, float width,
         std::int32_t visible_rows, std::int32_t halign, std::int32_t valign);
  ~menu_t() override;

  // Rows.
  menu_t& add(menu2::CMenu2Item item, menu2::CMenu2Item value_item, const any::CAny& value);
  menu_t& set_title(menu2::CMenu2Item item, menu2::CMenu2Item value_item);
  menu_t& add_text(const std::string& text, std::uint32_t colour);
  menu_t& add_aligned(int mode, const std::string& text, const any::CAny& value, std::uint32_t colour,
                      std::int32_t flags);
  // The label takes the item flags, the value text the same flags aligned
  // right.
  menu_t& add_pair(const std::string& label, const std::string& value_text, const any::CAny& value,
                   std::uint32_t colour, std::int32_t flags = 0);
  menu_t& add_line(const std::string& text, const any::CAny& value);

  // Every row and its value go; the titles stay.
  void clear_rows();
  std::size_t item_count() const;
  const any::CAny* value_of(const menu2::CMenu2Item& item) const;
  const any::CAny* value_at(std::int32_t row) const;
  // Stops at the first false answer; the value item is null in one-column mode.
  void for_each(const std::function<bool(const any::CAny&, const menu2::CMenu2Item&, const menu2::CMenu2Item*)>&
                    visitor);
  static void reset_shadow_colour(menu2::CMenu2& grid);

  // Scrolling and the cursor, applied at the next update.
  float scroll_y();
  std::int32_t row_in_view();
  void set_pending_row(std::int32_t row) { pending_row_ = row; }
  // kNoRow while none is pending.
  std::int32_t pending_row() const { return pending_row_; }
  void set_pending_scroll(float y) { pending_scroll_ = y; }
  void set_pending_placement(std::int32_t placement) { pending_placement_ = placement; }
  void notify_cursor();

  void set_icon_image(const std::string& picture);
  void set_row_height(std::int32_t percent);
  void set_highlight_style(bool on) { highlight_style_ = on; }

  // Hands the grid menu to the widget container at the front.
  void show();
  void push_decide() { commands_.push_back(command_t{menu2::kInputDecide, 0, 0}); }
  void push_cancel() { commands_.push_back(command_t{menu2::kInputCancel, 0, kNoRow}); }

  // Draw and input nodes.
  void prepare(draw::state_t& state) override;
  void draw(draw::state_t& state) override;
  void input(inputter::state_t& state) override;

  menu2::CMenu2& grid() const { return *grid_; }
  bool two_column() const { return static_cast<bool>(pair_); }
  // The width after the last update, in unscaled pixels.
  float width() const { return width_; }
  std::int32_t font_size() const { return current_font_size_; }
  const std::string& indent() const { return indent_; }

  input_hook_t input_hook;
  layout_hook_t layout_hook;
  cursor_hook_t cursor_hook;
  choice_t on_decide;
  choice_t on_cancel;
  frame_hook_t frame_hook;

  // Program-wide: the shadow colour new menus give their items (0: none),
  // the scene flag that gives new menus a blurred backdrop, the texture the
  // backdrop hook draws behind menus, the count of live menus, and whether
  // any menu is shown.
  static std::uint32_t& default_shadow_colour();
  static bool& scene_flag();
  static std::weak_ptr<D3DTexture>& backdrop_texture();
  static int live_count();
  static bool any_shown();

 private:
  struct pair_record_t {
    std::shared_ptr<menu2::CTextStyle> style;
    float gap = 0.0f;
  };
  struct event_t {
    menu2::Input_ID id;
    std::uint32_t flags;
  };
  struct notification_t {
    bool decided;
    std::int32_t column, row;
  };
  struct command_t {
    menu2::Input_ID id;
    std::uint32_t flags;
    std::int32_t row;
  };

  void lay_out(const D3DXVECTOR3& scale);
  void place(const draw::state_t& state);
  void set_font(int size);
  void dispatch(inputter::state_t& state);
  void draw_item(const menu2::CMenu2& grid, const menu2::CMenu2Item::SDrawParam& param) const;
  bool draw_backdrop(const menu2::CMenu2& grid, bool mask_pass) const;
  menu2::Input_ID two_column_filter(menu2::Input_ID id, bool from_drag) const;

  std::unique_ptr<pair_record_t> pair_;
  float requested_width_;
  float width_ = 0.0f;
  std::int32_t visible_rows_;
  std::int32_t base_font_size_;
  std::int32_t row_height_percent_ = 120;
  std::int32_t row_height_;
  counter_copy_t geometry_copy_;
  std::int32_t pending_row_ = kNoRow;
  float pending_scroll_;
  std::int32_t pending_placement_ = 0;
  bool first_update_ = true;
  bool highlight_style_ = false;
  std::int32_t current_font_size_ = 0;
  D3DXVECTOR3 cache_translation_{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 cache_scale_{1.0f, 1.0f, 1.0f};
  std::deque<event_t> events_;
  std::deque<notification_t> notifications_;
  std::deque<command_t> commands_;
  std::shared_ptr<void> shown_token_;
  std::string indent_ = "  ";
  std::string icon_picture_;
  std::int32_t icon_cell_width_ = 0;
  std::shared_ptr<D3DFont_UserIcon> icons_;
  std::vector<any::CAny> values_;
  std::shared_ptr<menu2::CMenu2> grid_;
  std::uint32_t shadow_;
};

}  // namespace ostrel::widget::menu
