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

namespace ostrel::data {
struct item_t;
}
namespace ostrel::info {
struct skillinf_t;
struct skill_slot_t;
}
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

  // ---- the row descriptions (balloon_text.cpp) ----
  // Rows are quarter lines, a text's row its bottom edge: the name line
  // stands at 1, a description at 5, an item's attribute line at 13.
  // Columns are half characters. Each builder opens one entry and answers
  // its token, which the menu keeps while the row has the focus.
  using token_t = std::shared_ptr<void>;
  // A text cut at CR LF, a lone CR, a lone LF and "/": (line, quarter lines
  // to the next), 1 after a lone LF and 4 otherwise. Steps by CP932
  // characters, so a break byte inside a double-byte character is no break.
  static std::vector<std::pair<basic_string_t, std::int32_t>> split_lines(const basic_string_t& text);
  // A title at row 1 and a body (cut into lines) at row 5.
  token_t describe_texts(const basic_string_t& title, const basic_string_t& body, bool title_tags, bool body_tags);
  // Text (0, id) and its variant 1.
  token_t describe_text(std::int32_t id);
  // The same, both cut into lines, with what the item's kind adds under an
  // item command (ids 102 to 104).
  token_t describe_item_text(std::int32_t id, const data::item_t& item);
  // The item balloon: name, description, effect summary, attributes and
  // the stack limit or the passives. `compare_delta` is the strength change
  // against the worn item (0 shows none).
  token_t describe_item(const data::item_t& item, std::int32_t compare_delta);
  // The skill balloon; `shortcut_word` names the skill in the shortcut slots
  // (0 none).
  token_t describe_skill(std::int32_t skill_id, std::int32_t shortcut_word, const info::skillinf_t* row);
  // The one-line summary of what the skill's first telling effect row does,
  // at row 1, right-aligned at 89.
  void effect_summary(const entry_handle_t& entry, const info::skillinf_t& row, bool brief);
  // The item's attribute line at row 13; the row after it (13 when none).
  std::int32_t attribute_line(const entry_handle_t& entry, data::item_t& item, std::int32_t compare_delta);
  // The item's fixed modifiers and its passive attribute bonuses.
  static basic_string_t modifier_summary(const data::item_t& item);
  // Text (0, 186) with the key digit (slots 1 to 9, then 0) of the slot that
  // holds the word and option; empty when none does.
  static basic_string_t shortcut_marker(std::int32_t word, std::int32_t option);
  // Every match of the expression in text (0, 235) becomes one space; an
  // expression that does not compile is logged once and then matched as it
  // stands.
  static basic_string_t flatten_extra_text(const basic_string_t& text);

  // ---- the valet sheet (valet_balloon.cpp) ----
  // A change a menu is about to make, shown in colour on the sheet.
  struct youkon_change_t {
    // The deltas of parts 1 to 3 (null: none).
    const std::int32_t* deltas = nullptr;
    // Positive shows the youkon rising, negative falling, 0 by the deltas.
    std::int32_t direction = 0;
    // The stored youkon counts as 0.
    bool ignore_stored = false;
  };
  struct youriki_change_t {
    std::int32_t delta = 0;
    bool set = false;
  };
  struct valet_change_t {
    // Levels added (0: none).
    std::int32_t levels = 0;
    youkon_change_t youkon;
    youriki_change_t youriki;
    std::int32_t shortcut_word = 0;
    // 1 underlines the level, 2 the youkon, 3 the youriki; others nothing.
    std::int32_t mode = 4;
  };
  // The sheet of a stored valet with its figure: name, youkon and youriki,
  // levels, status, resistance chart, special tags and skills. Outside a
  // dungeon, while the newest description flag is true, the valet is shown
  // at the state the build-up raises. Null for id 0 or no record.
  token_t describe_valet(std::int32_t valet_id, const valet_change_t& change);
  token_t describe_valet(std::int32_t valet_id, std::int32_t mode) {
    valet_change_t change;
    change.mode = mode;
    return describe_valet(valet_id, change);
  }
  token_t describe_valet_levels(std::int32_t valet_id, std::int32_t levels, std::int32_t mode) {
    valet_change_t change;
    change.levels = levels;
    change.mode = mode;
    return describe_valet(valet_id, change);
  }
  // The sheet of the valet with its state given: `level_arg` above 0 is the
  // level shown, -1 drops the row of the level the experience reaches.
  token_t describe_valet_at(std::int32_t valet_id, std::int32_t level_arg, const valet_change_t& change);

  // Description flags: the newest live one decides whether the sheet shows
  // the build-up state; expired ones are dropped from the back.
  static std::vector<std::weak_ptr<bool>>& description_flags();
  static bool description_flag();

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

// One skill of a valet as the sheet and the youriki menu list it.
struct valet_skill_row_t {
  bool available = false;
  const info::skill_slot_t* slot = nullptr;
  basic_string_t text;
};
// The valet's skills up to its limits: the name (with the marker in front
// of a skill the target state adds, and the parenthesised passives of a
// passive skill), or text (0, 147) for one the target state does not reach.
void valet_skill_rows(std::int32_t valet_id, std::int32_t target_level, std::int32_t target_rank,
                      const basic_string_t& marker, std::vector<valet_skill_row_t>& out);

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
