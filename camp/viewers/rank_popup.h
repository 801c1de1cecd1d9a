// The valet rank popups: a small table in a tooltip balloon at a fixed place
// left of the valet menus. The youriki popup lists a valet's youriki ranks
// with the youriki value each needs and the skill it grants; the youkon
// popup lists, for one youkon part or for all three, the ranks the part's
// value reaches. A pending change shows in colour: ranks gained in blue,
// ranks lost in red, ranks out of reach in grey. A menu keeps the returned
// token while the popup should show; releasing it deletes the balloon, and
// the balloon's deletion frees the popup.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/basic_string.h"

struct D3DFont;
class D3DFont_UserIcon;

namespace ostrel::camp {

struct popup_cell_t {
  // Null text: an empty cell.
  basic_string_t text;
  // The drawn width, set by the layout.
  std::int32_t width = 0;
  // -1 left, 0 centred, 1 right within the column.
  std::int32_t align = -1;
  // 1 adds a gap after the column.
  std::int32_t gap = 0;
};

struct popup_line_t {
  std::vector<popup_cell_t> cells;
  std::uint32_t colour = 0xff000000u;
  std::int32_t height = 0;
  // The line's cells count for the column widths.
  bool measured = false;
};

class rank_popup_t {
 public:
  static constexpr std::uint32_t kHeaderColour = 0xff3f7f3fu;
  static constexpr std::uint32_t kBlack = 0xff000000u;
  static constexpr std::uint32_t kGrey = 0xffa0a0a0u;
  static constexpr std::uint32_t kGained = 0xff3f7fffu;
  static constexpr std::uint32_t kLost = 0xffff3f3fu;

  // Sizes from the display scale; the popup's font and icon sheet. Without
  // a font the popup stays empty.
  explicit rank_popup_t(double scale);
  ~rank_popup_t();
  rank_popup_t(const rank_popup_t&) = delete;
  rank_popup_t& operator=(const rank_popup_t&) = delete;

  void add_header(const basic_string_t& text);
  void add_youriki_rank(popup_cell_t number, const basic_string_t& text);
  void add_youkon_rank(std::int32_t rank, const basic_string_t& text, std::uint32_t colour);

  // The valet's youriki ranks with their numbers; a change `d` shows the
  // skills of rank + d (blue for the new ones, grey beyond).
  void build_youriki(std::int32_t valet_id, std::int32_t change);
  // Part 1 to 3: its ranks up to the value with the change `changes[part]`
  // (changes holds four words, word 0 unused; null: none), the rank gained
  // last blue for a positive sign, the first lost red for a negative one.
  // Any other part: the reached ranks of all three under their headers.
  void build_youkon(std::int32_t valet_id, std::int32_t part, const std::int32_t* changes, std::int32_t sign);

  // Column widths and the height from the lines.
  void layout();
  // Draws the table with its top left content corner at (x, y).
  void draw(std::int32_t x, std::int32_t y) const;

  double scale;
  std::int32_t font_size;
  std::int32_t row_height;
  std::int32_t width;
  std::int32_t height = 0;
  std::int32_t margin;
  std::shared_ptr<D3DFont> font;
  std::shared_ptr<D3DFont_UserIcon> icons;
  std::uint32_t draw_flags = 0x10c00;
  std::vector<popup_line_t> lines;
  std::vector<std::int32_t> column_widths;

 private:
  std::int32_t text_width(const basic_string_t& text) const;
};

// The number cell of a youriki rank: the youriki value it needs, or an
// empty cell beyond the rank count (btConfig 187) or without a value.
popup_cell_t youriki_number_cell(std::int32_t rank);

// The youriki popup of a stored valet and a rank change; null when the id
// is 0 or has no record, or nothing could be shown.
std::shared_ptr<void> show_youriki_ranks(std::int32_t valet_id, std::int32_t change);
// The youkon popup of a valet (see build_youkon); part 4 is the total.
std::shared_ptr<void> show_youkon_ranks(std::int32_t valet_id, std::int32_t part, const std::int32_t* changes,
                                        std::int32_t sign);

// The popups' screen places, each fixed at its first use: a later display
// switch does not move them.
struct popup_places_t {
  bool youriki_set = false;
  bool youkon_set = false;
  std::int32_t youriki_x = 0, youriki_y = 0;
  std::int32_t youkon_x = 0, youkon_y = 0;
};
popup_places_t& popup_places();

}  // namespace ostrel::camp
