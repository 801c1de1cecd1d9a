/*
 * Builds and updates the status displays: HP panels, MP, TP, floor and DP. A setter clamps its
 * input and hands the target to a follow value, shown_; advance steps that value and rewrites the
 * widgets as it moves, so numbers run towards their targets. Loss is applied as alpha when a
 * display refreshes, rebuilds or updates its loss. Drawers own their widgets through members,
 * since the child list holds them weakly.
 */
#include "interface/hud_status.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "core/graphic.h"
#include "data/btConfig.h"
#include "data/deviltry.h"
#include "data/image_table.h"
#include "interface/actor_table.h"
#include "ui/widget/image_box.h"
#include "ui/widget/image_text.h"
#include "ui/widget/solid_box.h"
#include "ui/widget/widget_base.h"

namespace ostrel::Interface {

const hp_panel_layout_t player_panel_layout = {
    1100, 2, 1000, {40, 27}, {40, 27}, 3, 4, {193, 22}, {136, 23, 252, 27}, 0xFF36C100u, 0xFFF2BE17u};
const hp_panel_layout_t valet_panel_layout = {
    1109, 2, 1000, {38, 22}, {38, 23}, 4, 7, {114, 17}, {76, 19, 148, 21}, 0xFF36C100u, 0xFFF2BE17u};

namespace {

constexpr std::int32_t mp_priority = 0x7FFF800B;
constexpr std::int32_t status_priority = 0x7FFF800C;
constexpr std::int32_t align_left = -1, align_centre = 0, align_right = 1;

std::shared_ptr<widget::image_box_t> hud_picture(std::int32_t id, D3DXVECTOR2 at, double alpha = 1.0, float scale = 1.0f) {
  return std::make_shared<widget::image_box_t>(id, at, alpha, scale);
}

std::shared_ptr<widget::image_text_t> hud_number(std::int32_t set, D3DXVECTOR2 at, std::int32_t align,
                                                  float scale = 1.0f) {
  auto text = std::make_shared<widget::image_text_t>(set, at, 1.0, scale);
  text->set_align(align, 1);
  return text;
}

// A flash over a pip: it swells to four times its size and fades out.
class flasher_t final : public advancer::node_t, public suicider::node_t {
 public:
  static constexpr double duration = 0.75;
  // The flasher owns the picture. The MP drawer only lists it weakly, so the picture lives as long
  // as the flasher does.
  explicit flasher_t(std::shared_ptr<widget::image_box_t> picture) : advancer::node_t(0), picture_(std::move(picture)) {}
  void advance(inputter::state_t& state) override {
    if (!state.process_enabled) return;
    elapsed_ += state.dt;
    if (elapsed_ >= duration) {
      suicide();
      return;
    }
    // The square root makes the flash quick at first and slower later: at 0.1875 s, a quarter of
    // the time, c is 0.5, the scale 2.5 and the alpha 0.5.
    const double c = std::sqrt(elapsed_ / duration);
    picture_->set_scale(static_cast<float>(1.0 + 3.0 * c)).set_alpha(1.0 - c);
  }

 private:
  std::shared_ptr<widget::image_box_t> picture_;
  double elapsed_ = 0.0;
};

}  // namespace

std::int32_t hud_whole(double value) {
  // NaN is handled first because clamping does not remove it, and the clamp comes before the cast
  // because casting an out-of-range double is undefined. So 7.9 gives 7 and 3e9 gives 2147483647.
  if (std::isnan(value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}

// Gives the number on display now, not the target: a value passing 41.7 shows 41.
std::int32_t shown_whole(const follow_value_t& value) { return hud_whole(std::trunc(value.current)); }

std::shared_ptr<widget::image_box_t> make_face(std::int32_t unit_id) {
  const actorinf_t* row = actorinf_t::find(unit_id);
  // An unknown unit has no face, so callers must accept null.
  if (!row) return nullptr;
  imageinf_t record{};
  record.id = 0;
  record.right = record.bottom = std::numeric_limits<float>::quiet_NaN();
  // The file name uses the row's number, not the unit id: number 7 gives ch007.
  std::snprintf(record.file, sizeof record.file, "battle\\ch%03d", static_cast<int>(row->number));
  return std::make_shared<widget::image_box_t>(&record, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f);
}

// ---- HP panels ----------------------------------------------------------------------------

base_hp_drawer_t::base_hp_drawer_t(D3DXVECTOR2 position, const hp_panel_layout_t& layout)
    : movable_widgets_drawer_t(position), layout_(&layout) {}

bool base_hp_drawer_t::set_hp(double hp, double maximum, bool immediate) {
  // The maximum is at least 1, also for NaN, which keeps the gauge ratio free of division by zero.
  // HP is then held within it: 150 of 100 becomes 100, and NaN becomes 0.
  const double top = std::isnan(maximum) ? 1.0 : std::max(maximum, 1.0);
  const double within = std::isnan(hp) ? 0.0 : std::clamp(hp, 0.0, top);
  const std::int32_t new_maximum = std::max(hud_whole(top), 1);
  const std::int32_t target = std::clamp(hud_whole(within), 0, new_maximum);
  // Compares with the old target, not the number on display, so repeating a call during a run
  // reports no change.
  const bool changed = target != shown_.target || new_maximum != maximum_;
  maximum_ = new_maximum;
  shown_.set(target, immediate);
  return changed;
}

std::uint32_t base_hp_drawer_t::gauge_color() const {
  // Uses the number on display, so the colour turns while the HP runs down, not when the hit is
  // set. A ratio equal to the threshold keeps the normal colour.
  const float ratio = static_cast<float>(shown_whole(shown_)) / static_cast<float>(std::max(maximum_, 1));
  const float threshold = data::config_t::instance().get_float(26, 0.0f);
  return ratio < threshold ? layout_->gauge_low : layout_->gauge_normal;
}

widget::rect_t base_hp_drawer_t::gauge_rect() const {
  const float* g = layout_->gauge;
  return {g[0], g[1], g[2], g[3]};
}

widget::rect_t base_hp_drawer_t::frame_rect() const {
  const double scale = graphic::display_scale();
  // One screen pixel in layout units, 0.5 at a display scale of 2. Taking the next float up keeps
  // rounding from making the border thinner than a pixel. A scale of 0 or less counts as 1.
  const float pixel = std::nextafter(static_cast<float>(1.0 / (scale > 0.0 ? scale : 1.0)),
                                     std::numeric_limits<float>::infinity());
  const widget::rect_t g = gauge_rect();
  return {g.left - pixel, g.top - pixel, g.right + pixel, g.bottom + pixel};
}

pc_drawer_t::pc_drawer_t(std::int32_t unit_id, std::int32_t level_value, double hp, double max_hp)
    : base_hp_drawer_t(D3DXVECTOR2(0.0f, 10.0f), player_panel_layout), level(level_value), face_unit(unit_id) {
  const hp_panel_layout_t& l = *layout_;
  background_ = add(hud_picture(l.background_image, {0, 0}));
  // The face sits in a group of its own, so reload_face can swap it without disturbing the panel's
  // other children.
  face_group_ = add(std::make_shared<draw::has_children_t>());
  if ((face_ = make_face(unit_id))) face_group_->add(face_);
  level_text_ = add(hud_number(l.level_glyphs, l.level_number_at, align_left));
  level_label_ = add(hud_picture(l.level_label_image, l.level_label_at));
  frame_ = add(std::make_shared<widget::solid_box_t>(frame_rect(), 0xFF000000u, 1.0));
  gauge_ = add(std::make_shared<widget::solid_gauge_t>(gauge_rect(), widget::directional_t::right, l.gauge_normal, 1.0));
  max_text_ = add(hud_number(l.max_hp_glyphs, l.hp_numbers_at, align_left));
  max_text_->set_before(hud_glyph_ten);
  hp_text_ = add(hud_number(l.hp_glyphs, l.hp_numbers_at, align_right));
  // The widgets must exist by now, since the calls below write to them. An immediate set makes the
  // first number the real HP instead of a run up to it.
  set_hp(hp, max_hp, true);
  show_level();
  write_shown();
  refresh();
}

pc_drawer_t::~pc_drawer_t() = default;

// Applies loss, maximum and colour but not the current HP number, which write_shown handles. It
// must run after maximum_ changes, or the gauge keeps its old range.
void pc_drawer_t::refresh() {
  hp_text_->set_alpha(loss);
  max_text_->set_alpha(loss).set_number(maximum_);
  frame_->set_alpha(loss);
  gauge_->set_alpha(loss).set_max(static_cast<double>(maximum_));
  gauge_->set_color(gauge_color());
}

void pc_drawer_t::show_level() {
  level_label_->set_alpha(1.0);
  level_text_->set_number(level);
}

void pc_drawer_t::reload_face() {
  background_->set_alpha(1.0);
  // The old face leaves the group while face_ still owns it; the assignment below then lets it go.
  // Without a row for the new unit the group stays empty.
  if (face_) face_group_->remove(face_.get());
  if ((face_ = make_face(face_unit))) face_group_->add(face_);
}

void base_hp_drawer_t::write_shown() {
  const std::int32_t hp = shown_whole(shown_);
  hp_text_->set_number(hp);
  gauge_->set_value(static_cast<double>(hp));
  gauge_->set_color(gauge_color());
}

void base_hp_drawer_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  if (shown_.step(state.dt)) write_shown();
  // This override replaces the movable drawer's advance, so it must run the glide itself or the
  // panel would never move.
  glide_step(state.dt);
}

// ---- MP --------------------------------------------------------------------------------------

mp_drawer_t::mp_drawer_t(std::int32_t mp, std::int32_t maximum)
    : widgets_drawer_t(mp_priority), advancer::node_t(0) {
  translate(280.0f, 10.0f);
  background_ = add(hud_picture(1101, {0, 0}));
  number_ = add(hud_number(11, {82, 23}, align_centre));
  set(mp, maximum, true);
  // set skips the rebuild when the given values equal the starting fields; this makes sure the
  // first build happens.
  if (rebuilds == 0) rebuild();
  number_->set_number(shown_whole(shown_));
}

mp_drawer_t::~mp_drawer_t() = default;

D3DXVECTOR2 mp_drawer_t::pip_position(std::int32_t pip) {
  // Pips zigzag in two rows: pip 0 is at (109, 9), pip 1 at (120, 21) and pip 2 at (131, 9).
  return D3DXVECTOR2(static_cast<float>(109 + 22 * (pip / 2) + 11 * (pip % 2)), static_cast<float>(9 + 12 * (pip % 2)));
}

void mp_drawer_t::set(std::int32_t mp, std::int32_t maximum, bool immediate) {
  const std::int32_t top = std::max(maximum, 0);
  const std::int32_t within = std::clamp(mp, 0, top);
  const bool same = within == value_ && top == maximum_;
  value_ = within;
  maximum_ = top;
  // Passed on even when nothing changed, so that an immediate call still reaches a number that is
  // running.
  shown_.set(within, immediate);
  if (!same) rebuild();
}

void mp_drawer_t::rebuild() {
  ++rebuilds;
  background_->set_alpha(1.0);
  // Old pips are taken out of the child list before clear drops their owning pointers. With MP 3
  // of 5, three new pips use picture 1004 and two use 1003, up to max_pips in all.
  for (const auto& pip : pips_) remove(pip.get());
  pips_.clear();
  const std::int32_t count = std::min(maximum_, max_pips);
  for (std::int32_t i = 0; i < count; ++i)
    pips_.push_back(add(hud_picture(i < value_ ? 1004 : 1003, pip_position(i), loss)));
  number_->set_alpha(loss);
}

void mp_drawer_t::update_loss() {
  for (const auto& pip : pips_) pip->set_alpha(loss);
  number_->set_alpha(loss);
}

void mp_drawer_t::mp_flash(std::int32_t pip, core::core_t& core) {
  auto shown = add(hud_picture(1004, pip_position(pip)));
  // Ownership of the picture moves to the flasher, which the core's registry then holds until it
  // removes itself.
  auto flasher = std::make_shared<flasher_t>(std::move(shown));
  core.advance_nodes().push(std::static_pointer_cast<advancer::node_t>(flasher));
  flasher->suicider::node_t::attach(core.registry(), flasher);
}

void mp_drawer_t::advance(inputter::state_t& state) {
  if (state.process_enabled && shown_.step(state.dt)) number_->set_number(shown_whole(shown_));
}

// ---- TP and floor ----------------------------------------------------------------------------

tp_drawer_t::tp_drawer_t(std::int32_t tp, std::int32_t maximum)
    : widgets_drawer_t(status_priority), advancer::node_t(0) {
  translate(1280.0f, 10.0f);
  picture_ = add(hud_picture(1103, {0, 0}));
  number_ = add(hud_number(5, {-38, 24}, align_right));
  shown_.set(std::clamp(tp, 0, std::max(maximum, 0)), true);
  number_->set_number(shown_whole(shown_));
  refresh();
}

tp_drawer_t::~tp_drawer_t() = default;

bool tp_drawer_t::set(std::int32_t tp, std::int32_t maximum) {
  // Written without std::clamp, which needs its lower bound not to exceed the upper. A negative
  // maximum gives 0 here, and TP 120 of 100 gives 100.
  const std::int32_t within = std::max(tp > maximum ? maximum : tp, 0);
  const std::int32_t before = shown_.target;
  shown_.set(within, false);
  if (within == before) return false;
  refresh();
  return true;
}

void tp_drawer_t::refresh() {
  picture_->set_alpha(1.0);
  // Only the number fades with loss; the picture stays at full alpha.
  number_->set_alpha(loss);
}

void tp_drawer_t::advance(inputter::state_t& state) {
  if (state.process_enabled && shown_.step(state.dt)) number_->set_number(shown_whole(shown_));
}

floor_drawer_t::floor_drawer_t(std::int32_t floor) : widgets_drawer_t(status_priority) {
  translate(1280.0f, 50.0f);
  picture_ = add(hud_picture(1105, {0, 0}));
  number_ = add(hud_number(6, {-38, 24}, align_right));
  // Floors below 1 are shown as 1.
  number_->set_number(std::max(floor, 1));
}

floor_drawer_t::~floor_drawer_t() = default;

// ---- DP --------------------------------------------------------------------------------------

dp_drawer_t::dp_drawer_t(double loss_value) : movable_widgets_drawer_t(D3DXVECTOR2(-300.0f, 50.0f)) {
  loss = loss_value;
  // The highest DP comes from the table's max_group; without the table, maximum_ keeps its
  // starting value.
  if (const auto table = info::deviltry_table(99)) maximum_ = std::max(table->max_group, 0);
  stock_size_ = std::max(maximum_ / 3, 1);
  divisor_ = data::config_t::instance().get_int(42, 100);
  base_ = add(hud_picture(1107, {0, 0}));
  for (int stock = 0; stock < 3; ++stock) {
    stocks_[stock] = add(hud_picture(1202, {65, 16}, 0.0));
    for (int part = 0; part < 3; ++part) {
      const int k = stock * 3 + part;
      auto segment = std::make_shared<widget::image_gauge_t>(1203 + k, widget::directional_t::right,
                                                             D3DXVECTOR2(65.0f, 16.0f), 1.0f, 0.0);
      // Each stock is cut into three ranges. With a stock size of 100 the first are 0 to 33, 33 to
      // 66 and 66 to 100; multiplying before dividing makes neighbours share their bounds.
      segment->set_range(static_cast<double>(k * stock_size_ / 3), static_cast<double>((k + 1) * stock_size_ / 3));
      segments_[k] = add(segment);
    }
  }
  percent_ = add(hud_number(2, {100, 10}, align_right, 0.8f));
  percent_->set_after(hud_glyph_ten);
}

dp_drawer_t::~dp_drawer_t() = default;

void dp_drawer_t::set(std::int32_t dp, bool immediate) {
  if (shown_.set(std::clamp(dp, 0, maximum_), immediate)) refresh();
}

std::int32_t dp_drawer_t::stock_count(std::int32_t shown, std::int32_t stock) {
  // Subtracting 1 keeps an exactly full stock current: with size 100, DP 100 gives 0, 101 gives 1
  // and 300 gives 2.
  return std::clamp((shown - 1) / std::max(stock, 1), 0, 2);
}

void dp_drawer_t::place_stock(int stock, D3DXVECTOR2 offset, float scale) {
  const float x = 65.0f + offset.x, y = 16.0f + offset.y;
  stocks_[stock]->set_position(x, y).set_scale(scale);
  // The three segments must move and scale with their stock picture, as they lie on the same spot.
  for (int part = 0; part < 3; ++part) segments_[stock * 3 + part]->set_position(x, y).set_scale(scale);
}

void dp_drawer_t::refresh() {
  const std::int32_t shown = shown_whole(shown_);
  count_ = stock_count(shown, stock_size_);
  // The current stock is drawn at full size and the filled ones before it smaller and shifted.
  // Later stocks need no placing, as their alpha is 0 below.
  if (count_ == 2) {
    place_stock(0, {26, 6}, 0.8f);
    place_stock(1, {12, 1}, 0.9f);
    place_stock(2, {-2, -5}, 1.0f);
  } else if (count_ == 1) {
    place_stock(0, {13, 4}, 0.9f);
    place_stock(1, {-1, -2}, 1.0f);
  } else {
    place_stock(0, {0, 0}, 1.0f);
  }
  for (int stock = 0; stock < 3; ++stock) {
    const double alpha = stock <= count_ ? loss : 0.0;
    stocks_[stock]->set_alpha(alpha);
    // Every segment receives the whole DP; the range set in the constructor picks out its own
    // part.
    for (int part = 0; part < 3; ++part) segments_[stock * 3 + part]->set_alpha(alpha).set_value(shown);
  }
  // A divisor of 0 shows 0 %.
  const std::int64_t percent = divisor_ == 0 ? 0 : static_cast<std::int64_t>(shown) * 100 / divisor_;
  // The product is taken in 64 bits so that a large DP cannot overflow, and the result is clamped
  // before narrowing. DP 150 with a divisor of 100 shows 150.
  percent_->set_alpha(loss).set_number(static_cast<std::int32_t>(
      std::clamp<std::int64_t>(percent, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max())));
}

void dp_drawer_t::show(bool immediate) {
  // A negative countdown stops a pending automatic hide, because advance only counts while it is
  // above 0.
  countdown = -1.0;
  move_to(D3DXVECTOR2(0.0f, 50.0f), immediate, false);
}

void dp_drawer_t::hide(bool immediate) {
  countdown = 0.0;
  // The drawer slides back to its starting place off the left edge and removes itself on arrival.
  move_to(D3DXVECTOR2(-300.0f, 50.0f), immediate, true);
}

void dp_drawer_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  if (countdown > 0.0) {
    countdown -= state.dt;
    // Hiding before glide_step lets the slide begin in the same step in which the countdown runs
    // out.
    if (countdown <= 0.0) hide(false);
  }
  if (shown_.step(state.dt)) refresh();
  glide_step(state.dt);
}

}  // namespace ostrel::Interface
