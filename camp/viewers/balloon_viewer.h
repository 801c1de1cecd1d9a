// The description box at the bottom of the camp screen: while a menu keeps
// a show token it is visible; menus hand it the content of the focused row
// as entries (the newest live entry is shown, one step after it changed);
// while a sheer token lives the box is see-through over a blurred
// background.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/basic_string.h"
#include "camp/viewers/base_viewer.h"
#include "core/nodes.h"

class D3DFont_UserIcon;

namespace ostrel::widget {
class balloon_box_t;
}

namespace ostrel::camp {

class balloon_viewer_t : public base_viewer_t, public advancer::node_t {
 public:
  class part_t;
  class text_part_t;
  class under_line_part_t;
  class sheer_t;
  class bokeh_t;
  using parts_t = std::vector<std::shared_ptr<part_t>>;
  using made_t = std::vector<std::shared_ptr<draw::node_t>>;
  using sheer_token_t = std::shared_ptr<std::pair<std::shared_ptr<sheer_t>, std::shared_ptr<bokeh_t>>>;

  struct entry_t {
    parts_t parts;
    std::weak_ptr<int> token;
    std::int32_t serial = 0;
  };
  // What a text builder fills: the entry lives while the menu keeps the token.
  struct entry_handle_t {
    std::shared_ptr<int> token;
    parts_t* parts = nullptr;
  };

  static constexpr std::int32_t kDrawPriority = 0x7fff800f;
  static constexpr std::int32_t kAdvancePriority = 0x7ffffffb;

  balloon_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system);
  ~balloon_viewer_t() override;

  // The balloon shows while any copy of the token lives; a live token is
  // handed out again rather than starting the fade anew.
  std::shared_ptr<void> show();
  // See-through with a blurred background while the token lives: the alpha
  // of btConfig 214 (215 for the second kind), 0.5 when absent.
  sheer_token_t sheer(bool second);
  // The box moves toward the newest live sheer's alpha, or 1.0.
  void refresh_alpha();

  entry_handle_t begin_entry();
  // Appends the text at the row (quarter lines) and answers the row after
  // it; nothing for a handle without parts.
  std::int32_t add_text(const entry_handle_t& entry, std::int32_t row, std::int32_t align,
                        const basic_string_t& text, bool split, bool tags, double x);
  std::int32_t add_text_left(const entry_handle_t& entry, std::int32_t row, const basic_string_t& text, bool split,
                             bool tags, double x) {
    return add_text(entry, row, -1, text, split, tags, x);
  }
  // Right-aligned texts are never cut into lines.
  std::int32_t add_text_right(const entry_handle_t& entry, std::int32_t row, const basic_string_t& text, double x) {
    return add_text(entry, row, 1, text, false, false, x);
  }
  void add_under_line(const entry_handle_t& entry, std::int32_t row, float width, double x0, double x1);

  void advance(inputter::state_t& state) override;

  std::weak_ptr<void> show_token;
  std::weak_ptr<bokeh_t> bokeh;
  std::vector<std::weak_ptr<sheer_t>> sheers;
  double target_alpha = 1.0;
  bool snap = true;
  std::shared_ptr<D3DFont_UserIcon> icon_sheet;
  std::int32_t serial_counter = 0;
  std::map<std::int32_t, entry_t> entries;
  std::int32_t shown_serial = 0;
  made_t made;
  std::int32_t rebuild_countdown = 0;
  std::shared_ptr<widget::balloon_box_t> box;
  // Inside a dungeon every text is outlined.
  bool outlined;
  std::vector<std::weak_ptr<int>> token_history;
  // A text part takes the sheet on top when it is made.
  std::vector<std::shared_ptr<D3DFont_UserIcon>> icon_sheets;
};

class balloon_viewer_t::part_t {
 public:
  virtual ~part_t() = default;
  virtual void build(draw::has_children_t& root, made_t& made, balloon_viewer_t& viewer) = 0;
};

class balloon_viewer_t::text_part_t : public part_t {
 public:
  void build(draw::has_children_t& root, made_t& made, balloon_viewer_t& viewer) override;

  // Left or right edge, in half characters of 10 pixels.
  double x = 0.0;
  // Bottom edge, in quarter lines.
  std::int32_t row = 0;
  // -1 the left edge at x, 1 the right edge.
  std::int32_t align = -1;
  basic_string_t text;
  // Quarter lines to the next piece.
  std::int32_t advance = 4;
  std::uint32_t colour = 0xff000000u;
  // The text may carry angle-bracket tags.
  bool tags = false;
  std::shared_ptr<D3DFont_UserIcon> sheet;
};

class balloon_viewer_t::under_line_part_t : public part_t {
 public:
  void build(draw::has_children_t& root, made_t& made, balloon_viewer_t& viewer) override;

  double x0 = 0.0;
  double x1 = 0.0;
  std::int32_t row = 0;
  // Thickness in design pixels.
  float width = 1.0f;
  std::uint32_t colour = 0xff4937ecu;
};

class balloon_viewer_t::sheer_t {
 public:
  sheer_t(std::weak_ptr<balloon_viewer_t> viewer, double value) : viewer(std::move(viewer)), value(value) {}
  ~sheer_t();
  sheer_t(const sheer_t&) = delete;
  sheer_t& operator=(const sheer_t&) = delete;

  std::weak_ptr<balloon_viewer_t> viewer;
  double value;
};

// The box's blurred background, on while this lives.
class balloon_viewer_t::bokeh_t {
 public:
  explicit bokeh_t(const std::shared_ptr<widget::balloon_box_t>& box);
  ~bokeh_t();
  bokeh_t(const bokeh_t&) = delete;
  bokeh_t& operator=(const bokeh_t&) = delete;

  std::weak_ptr<widget::balloon_box_t> box;
};

}  // namespace ostrel::camp
