// The status panel at the right edge of the camp screen: the player's name
// and difficulty, level, best level and experience, the four status values
// and the three equipped items. Item rows ask it to preview a candidate
// (each value with the change equipping it would bring); the command menu
// asks it to underline one status row. A request answers a token: the
// preview or underline lasts while the token lives, and the newest live one
// is shown. base_status_viewer_t is the framed-panel base the money and
// youkon panels share.
#pragma once

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/basic_string.h"
#include "base/checked_format.h"
#include "camp/node.h"
#include "camp/viewers/base_viewer.h"
#include "core/nodes.h"
#include "data/camp_io.h"

class D3DFont_UserIcon;

namespace ostrel::widget {
class font_text_t;
class frame_box_t;
}  // namespace ostrel::widget

namespace ostrel::camp {

// The panels' layout on the 1280 x 720 screen: they span x 926 to 1216.
inline constexpr float kPanelLineHeight = 24.0f;
inline constexpr float kPanelWidth = 290.0f;
inline constexpr float kPanelLeft = 926.0f;

class base_status_viewer_t : public base_viewer_t {
 public:
  using widgets_t = std::vector<std::shared_ptr<draw::node_t>>;
  static constexpr std::int32_t kDrawPriority = 0x7fff8012;

  // The framed panel over the rectangle.
  base_status_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system, float left, float top,
                       float right, float bottom);
  ~base_status_viewer_t() override;

  // A text of font size 20 with a black outline at the position (x, y),
  // its left edge (align -1) or right edge (1) at x; added to the panel and
  // the list.
  std::shared_ptr<widget::font_text_t> add_text(widgets_t& list, float x, float y, std::int32_t align);
  std::shared_ptr<widget::font_text_t> add_string(widgets_t& list, float x, float y, std::int32_t align,
                                                  const basic_string_t& text);
  // Text (0, id).
  std::shared_ptr<widget::font_text_t> add_text_id(widgets_t& list, float x, float y, std::int32_t align,
                                                   std::int32_t id);
  // A format from the text table is checked against its values: one that
  // asks for other values shows nothing.
  std::shared_ptr<widget::font_text_t> add_format(widgets_t& list, float x, float y, std::int32_t align,
                                                  const char* format, std::initializer_list<format_arg_t> values);
  std::shared_ptr<widget::font_text_t> add_format_id(widgets_t& list, float x, float y, std::int32_t align,
                                                     std::int32_t id, std::initializer_list<format_arg_t> values);
  // "%d", right-aligned.
  std::shared_ptr<widget::font_text_t> add_number(widgets_t& list, float x, float y, std::int32_t value);
  // A line across the panel under a text line at y.
  void add_underline(widgets_t& list, float y, float thickness);
  // The width a text of the panel takes on this screen, in panel units: its
  // font follows the screen's vertical scale, so on a screen not shaped like
  // the 16:9 design a text may be wider than its design width.
  float text_width(widget::font_text_t& text) const;
  // The bottom of a panel from `top` whose lines stand at first_line to
  // last_line: it ends as far below its last line as its first line lies
  // below its top, so the frame holds the last line's text as it holds the
  // first's.
  static float bottom_holding(float top, float first_line, float last_line) { return top + last_line + first_line; }

  float width;
  std::shared_ptr<widget::frame_box_t> frame;
};

class status_viewer_t;

namespace detail {
// The stored units as the viewer was made.
class status_viewer_t {
 public:
  explicit status_viewer_t(io_t* io);
  std::vector<companion_t> units;
};
}  // namespace detail

class status_viewer_t : public detail::status_viewer_t,
                        public base_status_viewer_t,
                        public on_switch_player_t,
                        public advancer::node_t {
 public:
  // A preview: the player's status as it would be.
  struct equipment_t {
    std::int32_t id = 0;
    status_sheet_t status;
  };
  // An underlined status row while it lives.
  class remarkable_t {
   public:
    remarkable_t(std::weak_ptr<status_viewer_t> viewer, std::int32_t row) : viewer(std::move(viewer)), row(row) {}
    ~remarkable_t();
    remarkable_t(const remarkable_t&) = delete;
    remarkable_t& operator=(const remarkable_t&) = delete;

    std::weak_ptr<status_viewer_t> viewer;
    std::int32_t row;
  };

  // The preview colours: a value that grows, one that shrinks.
  static constexpr std::uint32_t kRiseColour = 0xff6ab5ffu;
  static constexpr std::uint32_t kFallColour = 0xffff796au;

  status_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system);
  ~status_viewer_t() override;

  // Builds the whole panel again (its first drawing is the first refresh).
  void refresh();
  // The status with the candidate (a belongings entry or a copy of one) or
  // without any: `flag` puts it in place of the worn item of its kind; the
  // sign colours the candidate's name. Shown while the token lives.
  std::shared_ptr<equipment_t> push_equipment(const data::item_t* candidate, bool flag, std::int32_t sign);
  // Underlines status row 0 to 3 (4 or more: none) while the token lives.
  std::shared_ptr<remarkable_t> remark(std::int32_t row);
  void on_switch_player(std::int32_t player) override;
  void advance(inputter::state_t& state) override;

  std::shared_ptr<D3DFont_UserIcon> icon_sheet;
  widgets_t upper_widgets;
  widgets_t lower_widgets;
  bool first_refresh = true;
  std::int32_t shown_equipment_id = 0;
  std::deque<std::weak_ptr<equipment_t>> equipments;
  std::vector<std::weak_ptr<remarkable_t>> remarkables;

 private:
  void rebuild_lower();
};

// The ids of the previews count from 1 again for every new viewer.
std::int32_t& equipment_counter();

}  // namespace ostrel::camp
