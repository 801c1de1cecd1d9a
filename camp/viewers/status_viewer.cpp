/*
 * Draws the status panel as two groups of text widgets, the upper lines and the lower lines, each
 * rebuilt as a whole. refresh rebuilds both, while rebuild_lower replaces only the status values,
 * equipment and underline. Previews and underlines are tokens owned by their callers; the panel
 * keeps weak pointers to them and shows the newest live one. A released underline refreshes the
 * panel from its own destructor, whereas the end of a preview is noticed in advance. The base
 * class supplies the frame and the helpers that place each widget relative to the panel's top left
 * corner.
 */
#include "camp/viewers/status_viewer.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/float_cast.h"
#include "camp/facilitator.h"
#include "camp/system.h"
#include "core/core.h"
#include "core/devices.h"
#include "core/draw_nodes.h"
#include "core/graphic.h"
#include "data/btText.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/image_table.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "scenario/state/ScriptVariables.h"
#include "ui/widget/font_text.h"
#include "ui/widget/frame_box.h"
#include "ui/widget/line_segment.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kPanelFontSize = 20;
constexpr std::int32_t kPanelIconImage = 1013;
constexpr std::int32_t kPanelIconsFlag = 0x800;
constexpr std::uint32_t kPanelTextColour = 0xffffffffu;
constexpr std::uint32_t kPanelOutlineColour = 0xff000000u;
constexpr std::uint32_t kUnderlineColour = 0xff6e69f1u;

// Rounded to the panel_nearest integer, halves to the even neighbour, in single
// precision.
float panel_nearest(float v) { return std::nearbyint(v); }

// The y of upper line n.
float upper_line(int n) { return panel_nearest(static_cast<float>(n) * kPanelLineHeight + 10.0f); }
// The y of status line i (0 to 3), of equipment line k (0 to 2) and of the
// extra line.
float status_line(int i) {
  // Half a line is left free after the three upper lines at 10, 34 and 58, so the status lines
  // stand at 94, 118, 142 and 166.
  return panel_nearest(3.0f * kPanelLineHeight + 10.0f + 0.5f * kPanelLineHeight) + kPanelLineHeight * static_cast<float>(i);
}
float equipment_line(int k) {
  // Another half line separates the equipment from the status values: the lines stand at 202, 226
  // and 250.
  return status_line(0) + 4.0f * kPanelLineHeight + panel_nearest(0.5f * kPanelLineHeight) +
         kPanelLineHeight * static_cast<float>(k);
}
// This gives 286, one and a half lines below the last equipment line.
float extra_line() { return panel_nearest(11.0f * kPanelLineHeight + 10.0f + 0.5f * kPanelLineHeight); }
// Both values must be non-zero. The panel's height and the drawing of the line use this same test.
bool has_extra_line() { return data::ivalue(16) != 0 && data::ivalue(15) != 0; }

const basic_string_t& panel_text(std::int32_t group, std::int32_t id) { return data::text_t::instance().find(group, id); }

// The icon code of a picture-table record; 0 without the record.
std::int32_t panel_icon_code(std::int32_t image) {
  const imageinf_t* record = find_image(image);
  return record ? record->second_word : 0;
}

// The empty slot's icon of equipment line k: the weapon by the kinds the
// player's row may wield (0 when it names none), then the shield and the
// accessory.
std::int32_t empty_slot_icon(int k, const info::unitinf_t* player_row) {
  if (k == 1) return panel_icon_code(0x21000030);
  if (k == 2) return panel_icon_code(0x21000040);
  // Only bits 0 to 4 choose a picture and the lowest one set wins: a mask of 0x06 gives image
  // 0x21000021. Without a row the mask is 0 and so is the icon.
  const std::uint32_t kinds = player_row ? static_cast<std::uint32_t>(player_row->weapon_mask) & 0xFFu : 0u;
  for (int bit = 0; bit < 5; ++bit) {
    if (kinds & (1u << bit)) return panel_icon_code(0x21000020 + bit);
  }
  return 0;
}

// "[aarrggbb]" and the rest: the colour tag of a preview.
std::string panel_coloured(std::uint32_t colour, const std::string& rest) {
  // The six in the format is only a minimum width. A colour with its alpha prints all eight
  // digits, 0xff6ab5ff as "[ff6ab5ff]", which with the terminator takes 11 of the 16 bytes.
  char tag[16];
  std::snprintf(tag, sizeof tag, "[%06x]", colour);
  return tag + rest;
}

}  // namespace

// One counter serves all viewers. It is raised before an id is taken, so the first preview gets 1
// and the initial shown_equipment_id of 0 matches none.
std::int32_t& equipment_counter() {
  static std::int32_t counter = 0;
  return counter;
}

// ---- the panel base ----

base_status_viewer_t::base_status_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system, float left,
                                           float top, float right, float bottom)
    : base_viewer_t(self, system, kDrawPriority), width(right - left) {
  // The root carries the panel's screen position, so the frame and all lines are placed from (0,
  // 0) at the panel's corner.
  root->transform = graphic::make_translation(left, top);
  frame = std::make_shared<widget::frame_box_t>(widget::rect_t{0.0f, 0.0f, width, bottom - top});
  root->add(frame);
}

base_status_viewer_t::~base_status_viewer_t() = default;

// The other text helpers all end up here, so font, colour and outline are set in one place. The
// list passed in decides which group of lines the widget is replaced with.
std::shared_ptr<widget::font_text_t> base_status_viewer_t::add_text(widgets_t& list, float x, float y,
                                                                     std::int32_t align) {
  auto widget = std::make_shared<widget::font_text_t>(kPanelFontSize, D3DXVECTOR2(x, y), kPanelTextColour, 1.0);
  widget->effect = widget::font_text_t::kOutline;
  widget->effect_color = kPanelOutlineColour;
  widget->set_halign(align);
  root->add(widget);
  list.push_back(widget);
  return widget;
}

std::shared_ptr<widget::font_text_t> base_status_viewer_t::add_string(widgets_t& list, float x, float y,
                                                                       std::int32_t align,
                                                                       const basic_string_t& value) {
  auto widget = add_text(list, x, y, align);
  widget->set_text(value);
  return widget;
}

std::shared_ptr<widget::font_text_t> base_status_viewer_t::add_text_id(widgets_t& list, float x, float y,
                                                                        std::int32_t align, std::int32_t id) {
  return add_string(list, x, y, align, panel_text(0, id));
}

std::shared_ptr<widget::font_text_t> base_status_viewer_t::add_format(widgets_t& list, float x, float y,
                                                                       std::int32_t align, const char* format,
                                                                       std::initializer_list<format_arg_t> values) {
  std::string out;
  format_checked(out, format, values);
  auto widget = add_text(list, x, y, align);
  widget->set_text(std::string_view(out));
  return widget;
}

std::shared_ptr<widget::font_text_t> base_status_viewer_t::add_format_id(widgets_t& list, float x, float y,
                                                                          std::int32_t align, std::int32_t id,
                                                                          std::initializer_list<format_arg_t> values) {
  return add_format(list, x, y, align, panel_text(0, id).c_str(), values);
}

// Here x is the right edge, so numbers of different lengths in one column end at the same place.
std::shared_ptr<widget::font_text_t> base_status_viewer_t::add_number(widgets_t& list, float x, float y,
                                                                       std::int32_t value) {
  auto widget = add_text(list, x, y, 1);
  widget->set_text(std::string_view(std::to_string(value)));
  return widget;
}

void base_status_viewer_t::add_underline(widgets_t& list, float y, float thickness) {
  // The line is placed in physical pixels: the letterbox offsets are taken
  // back out of the design position. A line's text is centred on its y with
  // the glyphs' feet about fourteen pixels lower (its edge two more): the
  // line goes sixteen below, under the ink rather than through it, and still
  // above the next line's text.
  const core::viewport_t vp = core::viewport();
  const double s = graphic::display_scale();
  // At scale 1.5 with a viewport left of 150 the line starts at -100 and ends at 190. With both
  // offsets 0, a text at y 94 gets its line at 110 from x 0 to 290.
  const double a = -static_cast<double>(vp.left) / s;
  const auto line_y = static_cast<float>(std::nearbyint(y - static_cast<double>(vp.top) / s + 16.0));
  const D3DXVECTOR2 from(static_cast<float>(std::nearbyint(a)), line_y);
  const D3DXVECTOR2 to(static_cast<float>(std::nearbyint(kPanelWidth + a)), line_y);
  auto line = std::make_shared<widget::line_segment_t>(from, to, kUnderlineColour,
                                                       static_cast<float>(thickness * s), 1.0);
  root->add(line);
  list.push_back(line);
}

float base_status_viewer_t::text_width(widget::font_text_t& text) const {
  // Before a device exists the screen transform is degenerate: the design
  // scale is measured instead.
  std::shared_ptr<const D3DXMATRIX> screen = core::shared_screen_transform();
  // Written as "not greater than zero" so that a NaN in the matrix is turned away as well as zero
  // and negative scales.
  if (!screen || !(screen->m[0][0] > 0.0f) || !(screen->m[1][1] > 0.0f)) screen = graphic::identity_matrix();
  return text.measured_width(screen);
}

// ---- the status panel ----

detail::status_viewer_t::status_viewer_t(io_t* io) {
  // With a null io the list of units stays empty.
  if (io) units = io->companion_list();
}

namespace {

// The last line is the third equipment line, or the extra line one and a
// half lines further down.
float panel_bottom(float top) {
  // For a top of 205 the bottom is 205 + 250 + 10 = 465, or 501 with the extra line at 286.
  const float last = has_extra_line() ? extra_line() : equipment_line(2);
  return base_status_viewer_t::bottom_holding(top, upper_line(0), last);
}

}  // namespace

// Makes the frame but no lines; those come with the first refresh. The pointer passed as self must
// be the one that owns this object, because it is cast to the full type and handed to the system's
// advance list.
status_viewer_t::status_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system)
    : detail::status_viewer_t(system->io),
      base_status_viewer_t(self, system, kPanelLeft, panel_nearest(205.0f), panel_nearest(kPanelLeft + kPanelWidth),
                           panel_bottom(panel_nearest(205.0f))),
      icon_sheet(widget::font_text_t::make_icons(kPanelIconImage)) {
  // The ids start over with the new viewer, whose shown_equipment_id also starts at 0.
  equipment_counter() = 0;
  system->advance_nodes().push(std::static_pointer_cast<status_viewer_t>(self));
}

status_viewer_t::~status_viewer_t() = default;

// The weak pointers to this token have already expired when its destructor runs, so the refresh
// passes over it and underlines the next live row, or none. If the viewer has gone first, nothing
// is done.
status_viewer_t::remarkable_t::~remarkable_t() {
  if (std::shared_ptr<status_viewer_t> v = viewer.lock()) v->refresh();
}

void status_viewer_t::refresh() {
  const std::int32_t difficulty = Script::GetVar("Difficulty");
  const info::difficultyinf_t* row = fld_t<info::difficultyinf_t>::instance().find_level(difficulty);
  // A difficulty without a record uses the default one, so row can be read below without further
  // tests.
  if (!row) row = &info::difficultyinf_t::default_record();
  // The panel registers for player switches just once; registering at every refresh would make one
  // switch rebuild it several times. The system gets a weak pointer and so does not keep the panel
  // alive.
  if (first_refresh) {
    first_refresh = false;
    system->switch_listeners.push_back(std::weak_ptr<on_switch_player_t>(
        std::static_pointer_cast<status_viewer_t>(shared_from_this())));
  }
  // The old lines stay on the screen until the new ones stand.
  widgets_t old_upper;
  old_upper.swap(upper_widgets);
  const level_info_t info = system->io->player_level_info();

  const std::int32_t unit = info.player_id;
  // The picture id is made from the low 20 bits of the unit id: unit 5 gives 0x21100005. Unit 0
  // asks for image 0 instead.
  const std::int32_t icon = panel_icon_code(unit != 0 ? static_cast<std::int32_t>(0x21100000u | (unit & 0xfffff)) : 0);
  auto name_line = add_format_id(upper_widgets, 0.0f, upper_line(0), -1, 354, {icon, panel_text(1, unit).c_str()});
  // The text holds an icon code, so this line needs both the icon flag and the sheet, as the
  // equipment lines do.
  name_line->text_flags |= kPanelIconsFlag;
  name_line->icons = icon_sheet;
  // The name sits in a fixed-size field that may be filled to its last byte without a terminator,
  // so the length search stops at the field's size.
  const std::string_view difficulty_name(reinterpret_cast<const char*>(row->pad160),
                                         strnlen(reinterpret_cast<const char*>(row->pad160), sizeof row->pad160));
  // Difficulty 0 shows no name, even when its record has one.
  if (difficulty != 0 && !difficulty_name.empty())
    add_string(upper_widgets, kPanelWidth, upper_line(0), 1, basic_string_t(difficulty_name));

  add_text_id(upper_widgets, 0.0f, upper_line(1), -1, 355);
  add_number(upper_widgets, panel_nearest(110.0f), upper_line(1), info.level);
  // A best level of 0 does not count as different. When opened by script, level 12 with best 15
  // shows the best level whatever the record's 0x08 flag says; with equal levels it shows only if
  // that flag is clear.
  const bool best_differs = info.best_level != 0 && info.best_level != info.level;
  if (system->facilitator->opened_by_script && (!(row->flags & 0x08) || best_differs))
    add_format_id(upper_widgets, panel_nearest(110.0f), upper_line(1), -1, 356, {info.best_level});

  // A record with flag 0x40 shows 0 here in place of the experience still needed.
  const std::int32_t to_next = (row->flags & 0x40) ? 0 : info.experience_to_next;
  add_format_id(upper_widgets, width, upper_line(2), 1, 357, {to_next});

  if (has_extra_line()) {
    const float y = extra_line();
    add_text_id(upper_widgets, 0.0f, y, -1, 190);
    // The second text starts 54 units in, two and a quarter line heights.
    const float x = 0.0f + panel_nearest(2.25f * kPanelLineHeight);
    // The name from the text table is used only when the stored id is the current player's;
    // otherwise text 149 stands in its place.
    const bool own = data::ivalue(16) == system->io->player_id();
    add_string(upper_widgets, x, y, -1, own ? panel_text(1, data::ivalue(15)) : panel_text(0, 149));
  }
  rebuild_lower();
}

void status_viewer_t::rebuild_lower() {
  while (!equipments.empty() && equipments.back().expired()) equipments.pop_back();
  // Expired tokens are dropped only from the end, so one in the middle stays until the newer ones
  // are gone. Locking the newest keeps its sheet alive while the lines are built.
  std::shared_ptr<equipment_t> preview = equipments.empty() ? nullptr : equipments.back().lock();
  // Remembered so that advance can tell when another preview has become the newest.
  if (preview) shown_equipment_id = preview->id;
  widgets_t old_lower;
  old_lower.swap(lower_widgets);
  io_t& io = *system->io;
  // A preview brings the sheet taken when it was pushed. Only without a preview is the status read
  // afresh.
  const status_sheet_t status = preview ? preview->status : io.status_sheet(nullptr, false, 0);
  // Until the io is ready, text 31 stands in for each value and no changes are shown.
  const bool shown = io.is_ready();
  while (!remarkables.empty() && remarkables.back().expired()) remarkables.pop_back();
  // Row 4 matches none of the rows 0 to 3, so without a live token nothing is underlined.
  std::int32_t underlined = 4;
  if (!remarkables.empty()) {
    if (std::shared_ptr<remarkable_t> r = remarkables.back().lock()) underlined = r->row;
  }

  for (int i = 0; i < 4; ++i) {
    const float y = status_line(i);
    add_text_id(lower_widgets, 0.0f, y, -1, 361 + i);
    const std::int32_t change = status.change[i];
    // A changed row shows three right-aligned parts: the present value ending at 110, the arrow at
    // 140 and the new value at 200. A value of 30 with a change of -4 shows 30, the arrow and 26,
    // the last two in the falling colour.
    if (change != 0 && shown) {
      const std::uint32_t colour = change > 0 ? kRiseColour : kFallColour;
      const std::string arrow = panel_coloured(colour, std::string(panel_text(0, 20).view()));
      add_string(lower_widgets, panel_nearest(140.0f), y, 1, basic_string_t(std::string_view(arrow)));
      // Added in 64 bits, so that the sum of two 32-bit values cannot overflow.
      const std::int64_t after = static_cast<std::int64_t>(status.now[i]) + change;
      const std::string value = panel_coloured(colour, std::to_string(after));
      add_string(lower_widgets, panel_nearest(200.0f), y, 1, basic_string_t(std::string_view(value)));
    }
    if (shown)
      add_number(lower_widgets, panel_nearest(110.0f), y, status.now[i]);
    else
      add_string(lower_widgets, panel_nearest(110.0f), y, 1, panel_text(0, 31));
    if (i == underlined) add_underline(lower_widgets, y, 1.75f);
  }

  const info::unitinf_t* player_row = data::find_unit_row(io.player_id());
  for (int k = 0; k < 3; ++k) {
    const float y = equipment_line(k);
    std::shared_ptr<widget::font_text_t> line;
    // An empty name means an empty slot, which shows an icon through text 150 instead. The
    // player's row matters only for the weapon slot, and it may be null.
    if (!status.names[k].empty())
      line = add_string(lower_widgets, 0.0f, y, -1, status.names[k]);
    else
      line = add_format_id(lower_widgets, 0.0f, y, -1, 150, {empty_slot_icon(k, player_row)});
    line->text_flags |= kPanelIconsFlag;
    line->icons = icon_sheet;
  }
}

// Takes the status sheet now and shows it at once. Only a weak pointer is kept, so the preview
// ends when the caller drops the returned token.
std::shared_ptr<status_viewer_t::equipment_t> status_viewer_t::push_equipment(const data::item_t* candidate, bool flag,
                                                                              std::int32_t sign) {
  while (!equipments.empty() && equipments.back().expired()) equipments.pop_back();
  // A sign of 0 passes colour 0, neither rising nor falling.
  const std::uint32_t colour = sign > 0 ? kRiseColour : sign < 0 ? kFallColour : 0u;
  auto preview = std::make_shared<equipment_t>();
  preview->status = system->io->status_sheet(candidate, flag, colour);
  preview->id = ++equipment_counter();
  // The preview must be in the list before the rebuild, which shows whatever stands last there.
  equipments.push_back(preview);
  rebuild_lower();
  return preview;
}

std::shared_ptr<status_viewer_t::remarkable_t> status_viewer_t::remark(std::int32_t row) {
  while (!remarkables.empty() && remarkables.back().expired()) remarkables.pop_back();
  auto underline =
      std::make_shared<remarkable_t>(std::static_pointer_cast<status_viewer_t>(shared_from_this()), row);
  // Added before the refresh for the same reason. The local pointer keeps the token alive
  // meanwhile, and shared_from_this requires the viewer to be owned by a shared_ptr already.
  remarkables.push_back(underline);
  refresh();
  return underline;
}

// The player passed in is not used: refresh reads the current one from the io.
void status_viewer_t::on_switch_player(std::int32_t) { refresh(); }

void status_viewer_t::advance(inputter::state_t& state) {
  // An empty list means that no preview is on the screen, because rebuild_lower removes expired
  // tokens from the end itself before it draws.
  if (!state.process_enabled || equipments.empty()) return;
  while (!equipments.empty() && equipments.back().expired()) equipments.pop_back();
  // The last preview has ended since the previous call, so the lower lines go back to the plain
  // status.
  if (equipments.empty()) {
    rebuild_lower();
    return;
  }
  std::shared_ptr<equipment_t> newest = equipments.back().lock();
  // If previews 3 and 4 exist and 4 is released, 3 becomes the newest, differs from the shown id 4
  // and is drawn. If 3 is released while 4 lives, nothing changes and no rebuild is made.
  if (newest && newest->id != shown_equipment_id) rebuild_lower();
}

}  // namespace ostrel::camp
