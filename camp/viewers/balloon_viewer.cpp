/*
 * Runs a text box whose visibility, transparency and content all follow the lifetimes of tokens
 * that callers hold. The viewer keeps weak pointers to those tokens, so releasing one is the
 * signal to hide, to turn opaque again or to drop an entry. Callers open an entry with begin_entry
 * and fill it through add_text and add_under_line, which only record parts. advance then does the
 * visible work step by step: it fades the box toward target_alpha and turns the newest live
 * entry's parts into draw nodes under root.
 */
#include "camp/viewers/balloon_viewer.h"

#include <cmath>

#include "base/float_cast.h"
#include "camp/system.h"
#include "core/devices.h"
#include "core/draw_nodes.h"
#include "core/graphic.h"
#include "data/btConfig.h"
#include "data/camp_io.h"
#include "platform/d3d/d3d_font.h"
#include "ui/widget/balloon_box.h"
#include "ui/widget/font_text.h"
#include "ui/widget/line_segment.h"

namespace ostrel::camp {

namespace {

// The balloon area of the 1280 x 720 screen: 896 x 144, centred, its bottom
// 16.2 pixels above the screen's.
constexpr float kBalloonWidth = 2.0f * 448.0f;
constexpr float kBalloonHeight = 144.0f;
constexpr std::int32_t kIconSheetImage = 1013;
constexpr std::int32_t kBalloonFontSize = 20;
constexpr std::uint32_t kTagsFlag = 0x2000000;
constexpr std::uint32_t kGreyIconsFlag = 0x800;
constexpr std::uint32_t kOutlineColour = 0xfff0f1dau;

// Rounded to the nearest integer, halves to the even neighbour, in single
// precision.
float nearest_float(float v) { return std::nearbyint(v); }

// The y of a row's bottom edge: a line is 28 pixels, a row unit a quarter.
float row_bottom(std::int32_t row) {
  // Works out to row * 7 + 16.25: row 1 gives 23.25 and row 5 gives 51.25, one 28-pixel line
  // lower. The integer division is exact here, 20 * 140 / 100 being 28.
  return static_cast<float>(row) * (static_cast<float>(kBalloonFontSize * 140 / 100) * 0.25f) +
         static_cast<float>(kBalloonFontSize) - 3.75f;
}

// Counts serials on, skipping 0 (which stands for no entry) on wrapping.
std::int32_t next_serial(std::int32_t serial) {
  // The addition is done unsigned because signed overflow is undefined. A serial of -1 would step
  // to 0 and so becomes 1.
  const auto next = static_cast<std::int32_t>(static_cast<std::uint32_t>(serial) + 1u);
  return next == 0 ? 1 : next;
}

// The token of a show: the balloon hides when the last copy goes.
class show_t {
 public:
  explicit show_t(std::weak_ptr<balloon_viewer_t> viewer) : viewer_(std::move(viewer)) {}
  ~show_t() {
    if (std::shared_ptr<balloon_viewer_t> viewer = viewer_.lock()) viewer->root->alpha = 0.0;
  }
  // A copy would hide the balloon when it died, while the original token was still held.
  show_t(const show_t&) = delete;
  show_t& operator=(const show_t&) = delete;

 private:
  // Weak, so a token that outlives the viewer neither keeps it alive nor touches it on release.
  std::weak_ptr<balloon_viewer_t> viewer_;
};

}  // namespace

// self must point to this very object, since it is cast down to balloon_viewer_t for the advance
// list. The dungeon state is read once here, so outlined keeps its value for the viewer's
// lifetime; without an io it is false.
balloon_viewer_t::balloon_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system)
    : base_viewer_t(self, system, kDrawPriority),
      advancer::node_t(kAdvancePriority),
      icon_sheet(widget::font_text_t::make_icons(kIconSheetImage)),
      outlined(system->io && system->io->in_dungeon()) {
  // Gives left = 192 and top = 560 (559.8 before rounding), so the area starts on whole design
  // pixels.
  const float left = nearest_float((1280.0f - kBalloonWidth) * 0.5f);
  const float top = nearest_float(720.0f - kBalloonHeight - 16.2f);
  root->transform = graphic::make_translation(left, top);
  root->alpha = 0.0;
  system->advance_nodes().push(std::static_pointer_cast<balloon_viewer_t>(self));
  // Four physical pixels inside the area.
  const float inset = static_cast<float>(4.0 / graphic::display_scale());
  // Dividing by the display scale keeps the margin constant on the screen: at a scale of 2 the
  // inset is 2 and the box spans 2, 2 to 894, 142.
  box = std::make_shared<widget::balloon_box_t>(
      widget::rect_t{inset, inset, kBalloonWidth - inset, kBalloonHeight - inset});
  root->add(box);
}

balloon_viewer_t::~balloon_viewer_t() = default;

std::shared_ptr<void> balloon_viewer_t::show() {
  if (std::shared_ptr<void> live = show_token.lock()) return live;
  auto token = std::make_shared<show_t>(std::static_pointer_cast<balloon_viewer_t>(shared_from_this()));
  show_token = token;
  // The root stays invisible until the next processed advance, which sees snap, sets it to 1.0 and
  // puts the box straight at target_alpha without a fade.
  root->alpha = 0.0;
  snap = true;
  return token;
}

balloon_viewer_t::sheer_token_t balloon_viewer_t::sheer(bool second) {
  // One blur is shared by all live sheer tokens, whatever their alphas, so the backdrop goes off
  // only with the last of them.
  std::shared_ptr<bokeh_t> blur = bokeh.lock();
  if (!blur) {
    blur = std::make_shared<bokeh_t>(box);
    bokeh = blur;
  }
  const double alpha = data::config_t::instance().get_double(second ? 215 : 214, 0.5);
  while (!sheers.empty() && sheers.back().expired()) sheers.pop_back();
  std::shared_ptr<sheer_t> shared;
  if (!sheers.empty()) {
    std::shared_ptr<sheer_t> newest = sheers.back().lock();
    // Only the newest live sheer can be shared. With 0.5 on top, a request for 0.505 reuses it,
    // while 0.52 pushes a new one that takes over until it is released.
    if (newest && std::fabs(newest->value - alpha) <= 0.01) shared = newest;
  }
  if (!shared) {
    shared = std::make_shared<sheer_t>(std::static_pointer_cast<balloon_viewer_t>(shared_from_this()), alpha);
    sheers.push_back(shared);
  }
  refresh_alpha();
  // The caller's token owns both halves; the viewer's own references are weak, so dropping it ends
  // the sheer and the blur together.
  return std::make_shared<std::pair<std::shared_ptr<sheer_t>, std::shared_ptr<bokeh_t>>>(shared, blur);
}

void balloon_viewer_t::refresh_alpha() {
  while (!sheers.empty() && sheers.back().expired()) sheers.pop_back();
  // Only the back is trimmed, so an expired sheer under a live one stays in the list until it
  // reaches the back. It is never picked, because the back is live or the list is empty.
  std::shared_ptr<sheer_t> newest = sheers.empty() ? nullptr : sheers.back().lock();
  target_alpha = newest ? newest->value : 1.0;
}

balloon_viewer_t::sheer_t::~sheer_t() {
  // The weak pointers to this sheer have already expired when its destructor runs, so
  // refresh_alpha skips it and falls back to the one before it, or to 1.0.
  if (std::shared_ptr<balloon_viewer_t> v = viewer.lock()) v->refresh_alpha();
}

balloon_viewer_t::bokeh_t::bokeh_t(const std::shared_ptr<widget::balloon_box_t>& box_in) : box(box_in) {
  if (box_in) box_in->set_backdrop(true);
}

balloon_viewer_t::bokeh_t::~bokeh_t() {
  if (std::shared_ptr<widget::balloon_box_t> b = box.lock()) b->set_backdrop(false);
}

balloon_viewer_t::entry_handle_t balloon_viewer_t::begin_entry() {
  // Sweeps expired entries from the whole map, whereas advance drops them only from the end.
  for (auto it = entries.begin(); it != entries.end();) {
    if (it->second.token.expired())
      it = entries.erase(it);
    else
      ++it;
  }
  // Keys start at 0 again once the map is empty, so advance recognises a change by the serial and
  // not by the key.
  serial_counter = next_serial(serial_counter);
  auto token = std::make_shared<int>(0);
  const std::int32_t key = entries.empty() ? 0 : entries.rbegin()->first + 1;
  entry_t& entry = entries[key];
  entry.token = token;
  entry.serial = serial_counter;
  while (!token_history.empty() && token_history.back().expired()) token_history.pop_back();
  token_history.push_back(token);
  // The parts pointer stays valid while other entries come and go, since map nodes do not move. It
  // dangles once the entry is erased, so use it only while the token is held.
  return {token, &entry.parts};
}

std::int32_t balloon_viewer_t::add_text(const entry_handle_t& entry, std::int32_t row, std::int32_t align,
                                        const basic_string_t& text, bool split, bool tags, double x) {
  if (!entry.parts) return row;
  // row is captured by reference, so each part moves the next one down. From row 5, advances of 4
  // and 1 place parts at 5 and 9 and return 10.
  const auto add_part = [&](const basic_string_t& line, std::int32_t advance) {
    auto part = std::make_shared<text_part_t>();
    part->x = x;
    part->row = row;
    part->align = align;
    part->text = line;
    part->advance = advance;
    part->tags = tags;
    // The sheet is fixed when the part is made, not when it is built; a null one falls back to the
    // viewer's icon_sheet in build.
    part->sheet = icon_sheets.empty() ? nullptr : icon_sheets.back();
    entry.parts->push_back(part);
    row += advance;
  };
  if (!split) {
    add_part(text, 4);
    return row;
  }
  for (const auto& [line, advance] : split_lines(text)) add_part(line, advance);
  return row;
}

void balloon_viewer_t::add_under_line(const entry_handle_t& entry, std::int32_t row, float width, double x0,
                                      double x1) {
  if (!entry.parts) return;
  auto part = std::make_shared<under_line_part_t>();
  part->x0 = x0;
  part->x1 = x1;
  part->row = row;
  part->width = width;
  entry.parts->push_back(part);
}

void balloon_viewer_t::text_part_t::build(draw::has_children_t& root, made_t& made, balloon_viewer_t& viewer) {
  // A column is 10 pixels, so x = 89 lands at 890.
  const D3DXVECTOR2 position(nearest_float(static_cast<float>(x * 20.0 * 0.5)), nearest_float(row_bottom(row)));
  auto widget = std::make_shared<widget::font_text_t>(kBalloonFontSize, position, colour, 1.0);
  widget->set_text(text);
  widget->set_align(align, 1);
  widget->icons = sheet ? sheet : viewer.icon_sheet;
  widget->text_flags &= ~static_cast<std::int32_t>(kGreyIconsFlag);
  if (tags)
    widget->text_flags |= static_cast<std::int32_t>(kTagsFlag);
  else
    widget->text_flags &= ~static_cast<std::int32_t>(kTagsFlag);
  if (viewer.outlined) {
    widget->effect = widget::font_text_t::kRoundOutline;
    widget->effect_color = kOutlineColour;
  }
  root.add(widget);
  made.push_back(widget);
}

void balloon_viewer_t::under_line_part_t::build(draw::has_children_t& root, made_t& made, balloon_viewer_t&) {
  const core::viewport_t vp = core::viewport();
  const double s = graphic::display_scale();
  const float left = static_cast<float>(vp.left / s);
  const float top = static_cast<float>(vp.top / s);
  // A text aligned on its row's bottom stands with its glyphs' feet about
  // seven pixels lower (the cell keeps its descent below): the line goes
  // ten below, under the ink rather than through it.
  const float y = nearest_float(row_bottom(row) - top + 10.0f);
  // Both ends share one rounded y, which keeps the line level. The viewport offset is first
  // divided by the scale to bring it into design units, while the thickness is multiplied by the
  // scale.
  const D3DXVECTOR2 a(nearest_float(static_cast<float>(x0 * 10.0) - left), y);
  const D3DXVECTOR2 b(nearest_float(static_cast<float>(x1 * 10.0) - left), y);
  auto line = std::make_shared<widget::line_segment_t>(a, b, colour, static_cast<float>(width * s), 1.0);
  root.add(line);
  made.push_back(line);
}

void balloon_viewer_t::advance(inputter::state_t& state) {
  // While processing is disabled the fade and the rebuild countdown both stand still.
  if (!state.process_enabled) return;
  if (!show_token.expired() && box) {
    if (snap) {
      snap = false;
      root->alpha = 1.0;
      box->set_alpha(target_alpha);
    } else if (box->alpha() != target_alpha) {
      const double step = 2.0 * state.dt;
      const double current = box->alpha();
      // The clamp stops the box exactly at the target instead of swinging around it. Going from
      // 1.0 to 0.5 takes a total dt of 0.25.
      const double moved = current < target_alpha ? std::min(current + step, target_alpha)
                                                   : std::max(current - step, target_alpha);
      box->set_alpha(moved);
    }
  }
  while (!entries.empty() && std::prev(entries.end())->second.token.expired()) entries.erase(std::prev(entries.end()));
  // When the newest entry's token goes, an older live entry becomes the last one; its different
  // serial triggers a rebuild that brings its content back.
  const std::int32_t newest = entries.empty() ? 0 : entries.rbegin()->second.serial;
  if (newest != shown_serial) {
    shown_serial = newest;
    rebuild_countdown = 2;
  }
  if (rebuild_countdown < 1) return;
  // Changes within one step collapse into one rebuild, a step later.
  if (rebuild_countdown-- >= 2) return;
  if (entries.empty()) {
    shown_serial = 0;
    made.clear();
    return;
  }
  made_t fresh;
  // Parts must be in the entry by now: adding some later does not change the serial, so they would
  // not appear until another rebuild.
  for (const std::shared_ptr<part_t>& part : entries.rbegin()->second.parts) part->build(*root, fresh, *this);
  // The previous nodes move into fresh and are released on return, after their replacements have
  // been built.
  made.swap(fresh);
}

}  // namespace ostrel::camp
