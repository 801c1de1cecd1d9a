/*
 * Builds tables of ranks as lines of cells, measures them and shows each one in a balloon. A show
 * function fixes the screen place, creates a rank_popup_t and has a build method fill its lines.
 * The build method ends with layout, because draw uses the widths found there and open_popup uses
 * the height. open_popup then cuts the table to the screen and gives it to a balloon, whose
 * callback draws it and finally deletes it. The two places live in one shared popup_places_t for
 * the whole run.
 */
#include "camp/viewers/rank_popup.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "base/checked_format.h"
#include "camp/valets/valet_progress.h"
#include "camp/viewers/balloon_viewer.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/info_records.h"
#include "data/valets.h"
#include "data/youkon.h"
#include "platform/d3d/d3d_font.h"
#include "platform/files/data_path.h"
#include "ui/balloon.h"
#include "ui/menu2/font.h"
#include "ui/screen_metrics.h"
#include "ui/text_measure.h"

namespace ostrel::camp {

namespace {

// A slot whose first_level holds this value is a rank entry: its end_level is then read as a
// youriki rank, see is_rank_entry.
constexpr std::int16_t kPopupRankLevel = 0x7fff;
constexpr std::uint32_t kPopupBalloonFlags = 0x4010000u;
constexpr double kPopupX = 192.0;
constexpr double kPopupY = 360.0;
constexpr const char* kPopupIconSheet = "battle\\bt_icons16";

basic_string_t popup_string(const std::string& s) { return basic_string_t(std::string_view(s)); }

// Each component takes two hex digits, so (0x3f, 0x7f, 0xff) gives "[3f7fff]". The tag is put
// inside the text itself and so can change the colour of one cell without touching the line's
// colour.
std::string colour_tag(int r, int g, int b) {
  std::string out;
  format_checked(out, "[%02x%02x%02x]", {r, g, b});
  return out;
}

const basic_string_t& popup_text(std::int32_t group, std::int32_t id, std::int32_t variant = 0) {
  return data::text_t::instance().find_variant(group, id, variant);
}

// Text (0, 216) used as a format for the part's name, text (0, 361 + part).
basic_string_t part_header(std::int32_t part) {
  std::string out;
  // Part 1 takes its name from text 362, part 3 from text 364.
  format_checked(out, popup_text(0, 216).c_str(), {popup_text(0, 361 + part).c_str()});
  return popup_string(out);
}

// The text of a youkon part's rank: variant 1 of its bonus text.
const basic_string_t& youkon_rank_text(std::int32_t part, std::int32_t rank) {
  return popup_text(1, youkon_step_text_id(part, rank), 1);
}

// The slot may be null and is tested first. An end_level of 0, or of 10 and above, does not count
// as a rank.
bool is_rank_entry(const valet_skill_row_t& row) {
  return row.slot && row.slot->first_level == kPopupRankLevel && row.slot->end_level != 0 && row.slot->end_level < 10;
}

// The user pointer is the rank_popup_t given to CreateFrame. Code 2 brings the position to draw at
// as two ints, x then y. Code 3 ends the popup's life, so nothing may use the popup after it.
int popup_callback(CBalloon* balloon, int code, const void* arg, void* user) {
  auto* popup = static_cast<rank_popup_t*>(user);
  switch (code) {
    case 0: balloon->noTail = 1; return 0;
    case 2:
      if (popup && arg) {
        const int* at = static_cast<const int*>(arg);
        popup->draw(at[0], at[1]);
      }
      return 0;
    case 3: delete popup; return 0;
    default: return 0;
  }
}

// Halves go to the even neighbour in the default rounding mode: 100.5 gives 100 and 101.5 gives
// 102.
std::int32_t popup_nearest(double v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

// Opens the popup as a balloon at (x, y); the popup is freed with the
// balloon, or at once when nothing is shown. A table taller than the
// screen loses its last lines rather than reaching past the balloon.
std::shared_ptr<void> open_popup(rank_popup_t* popup, std::int32_t x, std::int32_t y) {
  const RECT screen = ui::ScreenMetrics().screen_rect;
  // The room leaves out both margins and 24 scaled pixels at each end. At scale 1 on a screen 720
  // high, with margin 0, that is 720 - 48 = 672, which holds a header of 30 and 26 rows of 24.
  const std::int32_t room = static_cast<std::int32_t>(screen.bottom - screen.top) - 2 * popup->margin -
                            2 * static_cast<std::int32_t>(std::lround(24.0 * popup->scale));
  // The height falls by exactly the height of the line removed, so it stays the sum of the lines
  // left. The column widths are not measured again, so a removed line may still have set the width
  // of a column.
  while (popup->height > room && !popup->lines.empty()) {
    popup->height -= popup->lines.back().height;
    popup->lines.pop_back();
  }
  // The height is 0 when there was no font or no line to list. No balloon owns the popup yet, so
  // it has to be deleted here.
  if (popup->height <= 0) {
    delete popup;
    return nullptr;
  }
  // The frame is the content plus a margin on both sides. The content width is the fixed one from
  // the constructor, not the sum of the columns.
  CBalloon* balloon = CBalloon::CreateFrame(x, y, popup->width + 2 * popup->margin, popup->height + 2 * popup->margin,
                                            &popup_callback, popup, kPopupBalloonFlags);
  if (!balloon) {
    delete popup;
    return nullptr;
  }
  // Turned into a shared_ptr<void>, the token keeps its deleter, so a caller can release the
  // balloon without knowing its type.
  return std::shared_ptr<CBalloon>(balloon, menu2::CBalloonDeleter{});
}

// Works out a place once and then leaves it alone, as the set flag ends later calls early. At
// scale 1.5 on a screen starting at (0, 0) the place is (288, 540).
void popup_place(bool& set, std::int32_t& x, std::int32_t& y) {
  if (set) return;
  const ui::screen_metrics_t& m = ui::ScreenMetrics();
  const double s = m.screen_scale;
  x = popup_nearest(s * kPopupX + static_cast<double>(m.screen_rect.left));
  y = popup_nearest(s * kPopupY + static_cast<double>(m.screen_rect.top));
  set = true;
}

}  // namespace

popup_places_t& popup_places() {
  static popup_places_t places;
  return places;
}

// The members are initialised in their declared order, and font_size must stay declared before
// row_height and width, which are computed from it. Scale 1 gives font 20, row 24, width 240 and
// margin 0; scale 1.5 gives 30, 36, 360 and 4. The margin reaches 8 at scale 1.875 and turns
// negative for scales well below 1.
rank_popup_t::rank_popup_t(double s)
    : scale(s),
      font_size(static_cast<std::int32_t>(s * 20.0)),
      row_height(font_size * 120 / 100),
      width(font_size * 12),
      margin(static_cast<std::int32_t>((s - 1.0) / 0.875 * 8.0 + 0.0)) {
  menu2::GetFontCached(font, menu2::font_desc_t{font_size, 2, 0, 1, 512, __builtin_nanf(""), 0});
  // The icons are loaded only along with a font, since draw returns at once without one.
  if (font) icons = std::make_shared<D3DFont_UserIcon>(DataPathA(g_PathTableA, 18, kPopupIconSheet), 20);
}

rank_popup_t::~rank_popup_t() = default;

// The line stays unmeasured, so a long title runs on over the next columns instead of widening the
// first. Its height is a quarter more than a row's: 30 for a row of 24.
void rank_popup_t::add_header(const basic_string_t& text) {
  popup_line_t line;
  line.cells = {popup_cell_t{text, 0, -1, 1}, popup_cell_t{}};
  line.colour = kHeaderColour;
  line.height = row_height * 5 / 4;
  lines.push_back(std::move(line));
}

void rank_popup_t::add_youriki_rank(popup_cell_t number, const basic_string_t& text) {
  popup_line_t line;
  line.cells = {std::move(number), popup_cell_t{text, 0, -1, 1}};
  line.colour = kBlack;
  line.height = row_height;
  line.measured = true;
  lines.push_back(std::move(line));
}

// The number is right-aligned in a column of its own, so that one-digit and two-digit ranks end at
// the same x. Only the number is followed by a gap; the label stands directly before its column.
void rank_popup_t::add_youkon_rank(std::int32_t rank, const basic_string_t& text, std::uint32_t colour) {
  popup_line_t line;
  line.cells = {popup_cell_t{popup_text(0, 210), 0, -1, 0}, popup_cell_t{popup_string(std::to_string(rank)), 0, 1, 1},
                popup_cell_t{text, 0, -1, 1}};
  line.colour = colour;
  line.height = row_height;
  line.measured = true;
  lines.push_back(std::move(line));
}

popup_cell_t youriki_number_cell(std::int32_t rank) {
  const std::int32_t count = data::config_t::instance().get_int(187, 0);
  // A rank outside 1 to count gets an empty cell rather than no cell, which keeps the skill text
  // in the second column.
  if (rank < 1 || rank > count || count == 0) return popup_cell_t{};
  return popup_cell_t{popup_string(std::to_string(data::youriki_rank_threshold(rank))), 0, 1, 1};
}

// Lists the rank entries among the valet's skill rows. With a change the rows are asked for twice:
// first up to the changed rank with the blue tag, to remember the texts available there, then up
// to the valet's own limit with the grey tag, to get the list itself. Without a change only the
// second request is made.
void rank_popup_t::build_youriki(std::int32_t valet_id, std::int32_t change) {
  if (!font) return;
  add_header(popup_text(0, 80));
  const std::int32_t limit = data::valet_youriki_rank_limit(valet_id);
  const std::int32_t level_limit = data::valet_max_level();
  const basic_string_t grey = popup_string(colour_tag(0xa0, 0xa0, 0xa0));
  std::map<std::int32_t, basic_string_t> remembered;
  std::int64_t reached = 0;
  if (change != 0) {
    // The sum is made in 64 bits so that a large change cannot overflow, then clamped to the
    // 32-bit range for the call.
    reached = static_cast<std::int64_t>(data::valet_youriki_rank(valet_id)) + change;
    const auto bound = static_cast<std::int32_t>(std::clamp<std::int64_t>(reached, INT32_MIN, INT32_MAX));
    std::vector<valet_skill_row_t> within;
    valet_skill_rows(valet_id, level_limit, bound, popup_string(colour_tag(0x3f, 0x7f, 0xff)), within);
    // The texts are keyed by rank; if two available rows share a rank, the later one stays.
    for (const valet_skill_row_t& row : within)
      if (is_rank_entry(row) && row.available) remembered[row.slot->end_level] = row.text;
  }
  std::vector<valet_skill_row_t> all;
  valet_skill_rows(valet_id, level_limit, limit, grey, all);
  for (const valet_skill_row_t& row : all) {
    if (!is_rank_entry(row)) continue;
    const std::int32_t rank = row.slot->end_level;
    basic_string_t text = row.text;
    if (change != 0) {
      // With rank 3 and a change of 2, reached is 5. A remembered text replaces the row's own, a
      // rank from 6 up that was not remembered gets the grey tag in front, and a rank up to 5 that
      // was not remembered keeps its text.
      const auto found = remembered.find(rank);
      if (found != remembered.end())
        text = found->second;
      else if (reached < rank)
        text = popup_string(std::string(grey.view()) + std::string(row.text.view()));
    }
    add_youriki_rank(youriki_number_cell(rank), text);
  }
  layout();
}

// For a single part the list runs over all ranks up to the top and greys those above the value.
// For the total it stops at the higher of the values before and after the change, so unreached
// ranks do not appear.
void rank_popup_t::build_youkon(std::int32_t valet_id, std::int32_t part, const std::int32_t* changes,
                                std::int32_t sign) {
  if (!font) return;
  const std::int32_t top = data::config_t::instance().get_int(177, 50);
  if (part >= 1 && part <= 3) {
    add_header(part_header(part));
    const std::int64_t value =
        static_cast<std::int64_t>(data::valet_youkon(valet_id, part)) + (changes ? changes[part] : 0);
    // The colour searches below start here, after the header.
    const std::size_t first = lines.size();
    for (std::int32_t r = 1; r <= top; ++r) {
      const basic_string_t& text = youkon_rank_text(part, r);
      // A rank without text is left out, so the listed numbers may have gaps.
      if (!text.empty()) add_youkon_rank(r, text, r <= value ? kBlack : kGrey);
    }
    if (sign > 0) {
      // Searching from the end finds the highest listed rank that is reached. With value 5 and
      // texts for ranks 1 to 8, rank 5 turns blue.
      for (std::size_t i = lines.size(); i > first; --i)
        if (lines[i - 1].colour == kBlack) {
          lines[i - 1].colour = kGained;
          break;
        }
    } else if (sign < 0) {
      // The first grey line is the lowest listed rank above the value: with value 5 and a text for
      // rank 6, rank 6 turns red.
      for (std::size_t i = first; i < lines.size(); ++i)
        if (lines[i].colour == kGrey) {
          lines[i].colour = kLost;
          break;
        }
    }
  } else {
    for (std::int32_t q = 1; q <= 3; ++q) {
      const std::int64_t current = data::valet_youkon(valet_id, q);
      const std::int64_t delta = changes ? changes[q] : 0;
      const std::int64_t after = current + delta;
      // For a loss the list runs to the old value, so that the lost ranks can still be shown. From
      // 7 with a change of -3, ranks 1 to 4 are black and 5 to 7 red; from 4 with +2, ranks 5 and
      // 6 are blue.
      const std::int64_t last = std::min<std::int64_t>(delta < 0 ? current : after, top);
      bool headed = false;
      for (std::int32_t r = 1; r <= last; ++r) {
        const basic_string_t& text = youkon_rank_text(q, r);
        if (text.empty()) continue;
        // The header waits for the first rank with a text, so a part with nothing to list leaves
        // no header behind.
        if (!headed) {
          // The space between two parts is added to the last line of the earlier one, 8 pixels for
          // font size 20. This must come before add_header, after which the last line would be the
          // new header.
          if (!lines.empty()) lines.back().height += font_size * 2 / 5;
          add_header(part_header(q));
          headed = true;
        }
        add_youkon_rank(r, text, r > current ? kGained : r > after ? kLost : kBlack);
      }
    }
  }
  layout();
}

std::int32_t rank_popup_t::text_width(const basic_string_t& text) const {
  if (!font || text.empty()) return 0;
  int w = 0, h = 0;
  ui::MeasureText(font.get(), text.c_str(), text.c_str() + text.size(), &w, &h);
  return w;
}

// Starts from nothing each time, so it may be called again after the lines change. Every cell gets
// its own width, which draw needs for alignment, but only measured lines widen the columns.
void rank_popup_t::layout() {
  column_widths.clear();
  height = 0;
  for (popup_line_t& line : lines) {
    if (column_widths.size() < line.cells.size()) column_widths.resize(line.cells.size(), 0);
    for (std::size_t k = 0; k < line.cells.size(); ++k) {
      popup_cell_t& cell = line.cells[k];
      cell.width = text_width(cell.text);
      if (line.measured) column_widths[k] = std::max(column_widths[k], cell.width);
    }
    height += line.height;
  }
}

void rank_popup_t::draw(std::int32_t px, std::int32_t py) const {
  if (!font) return;
  const std::int32_t x0 = px + margin + static_cast<std::int32_t>(scale * 4.0);
  std::int32_t y = py - static_cast<std::int32_t>(scale * 2.0) + margin;
  // A quarter of the font size, 5 for size 20, and at least one pixel for very small fonts.
  const std::int32_t gap = std::max(1, font_size / 4);
  for (const popup_line_t& line : lines) {
    // Before a layout there are no column widths, and nothing is drawn.
    const std::size_t n = std::min(column_widths.size(), line.cells.size());
    std::int32_t x = x0;
    for (std::size_t k = 0; k < n; ++k) {
      const popup_cell_t& cell = line.cells[k];
      const std::int32_t w = column_widths[k];
      if (!cell.text.empty()) {
        // In a column 60 wide, a text 40 wide starts 10 in when centred and 20 in when
        // right-aligned.
        const std::int32_t at = cell.align == 0 ? x + (w - cell.width) / 2 : cell.align == 1 ? x + w - cell.width : x;
        font->Draw(static_cast<float>(at), static_cast<float>(y), nullptr, 0, cell.text.c_str(),
                   cell.text.c_str() + cell.text.size(), nullptr, draw_flags, line.colour, nullptr, nullptr,
                   icons.get());
      }
      // An empty cell still moves x on by its column's width, which keeps the later cells in their
      // columns.
      x += w + (cell.gap == 1 ? gap : 0);
    }
    y += line.height;
  }
}

std::shared_ptr<void> show_youriki_ranks(std::int32_t valet_id, std::int32_t change) {
  // Tested before the place is set, so a refused call does not fix the popup's position.
  if (valet_id == 0 || !data::valet_record(valet_id)) return nullptr;
  popup_places_t& places = popup_places();
  popup_place(places.youriki_set, places.youriki_x, places.youriki_y);
  auto* popup = new rank_popup_t(ui::ScreenMetrics().screen_scale);
  popup->build_youriki(valet_id, change);
  return open_popup(popup, places.youriki_x, places.youriki_y);
}

std::shared_ptr<void> show_youkon_ranks(std::int32_t valet_id, std::int32_t part, const std::int32_t* changes,
                                        std::int32_t sign) {
  popup_places_t& places = popup_places();
  popup_place(places.youkon_set, places.youkon_x, places.youkon_y);
  auto* popup = new rank_popup_t(ui::ScreenMetrics().screen_scale);
  popup->build_youkon(valet_id, part, changes, sign);
  // open_popup takes over the raw pointer, whether or not a balloon comes of it; the popup must
  // not be used here afterwards.
  return open_popup(popup, places.youkon_x, places.youkon_y);
}

}  // namespace ostrel::camp
