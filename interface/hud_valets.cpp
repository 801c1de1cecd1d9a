/*
 * Draws the companion panels and keeps them in a sorted column under the DP stocks. The cockpit
 * reaches its panels through two weak maps, one by companion id and one by the unit a companion is
 * bound to. Adding, binding and removing change panels and maps at once but leave the layout to
 * request_relocation, which keeps a single relocater waiting. When that node ends itself,
 * relocate_valets sorts the panels and gives each its row; settle_valets forces the same path to
 * run within the call.
 */
#include "interface/hud_valets.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "ui/widget/image_box.h"
#include "ui/widget/image_text.h"
#include "ui/widget/solid_box.h"

namespace ostrel::Interface {

namespace {

constexpr float off_screen_x = -300.0f;

// Row 0 is at 52, row 1 at 78 and row 2 at 104. While a companion is shown, row 0 is left to the
// DP stocks.
float row_y(std::int32_t row) { return static_cast<float>(52 + 26 * row); }

}  // namespace

// The start at y = -100 is more than a hidden spot: place() reads a negative y as "never placed".
// The HP is set before the rebuilds because rebuild_hp reads the maximum and the shown value.
vl_drawer_t::vl_drawer_t(std::int32_t id, std::int32_t level_value, double hp, double max_hp)
    : base_hp_drawer_t(D3DXVECTOR2(off_screen_x, -100.0f), valet_panel_layout), valet_id(id), level(level_value) {
  background_group_ = add(std::make_shared<draw::has_children_t>());
  face_group_ = add(std::make_shared<draw::has_children_t>());
  level_group_ = add(std::make_shared<draw::has_children_t>());
  hp_group_ = add(std::make_shared<draw::has_children_t>());
  set_hp(hp, max_hp, true);
  rebuild_face();
  rebuild_level(true);
  rebuild_hp(true);
}

vl_drawer_t::~vl_drawer_t() = default;

// make_face may give null; the old face is gone by then, so the panel simply has none.
void vl_drawer_t::rebuild_face() {
  if (background_) background_group_->remove(background_.get());
  background_ = background_group_->add(std::make_shared<widget::image_box_t>(
      layout_->background_image, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f));
  if (face_) face_group_->remove(face_.get());
  if ((face_ = make_face(valet_id))) face_group_->add(face_);
}

// Label and number are created together, so testing the label covers both. Unforced, an existing
// pair stays and just the digits change.
void vl_drawer_t::rebuild_level(bool force) {
  if (force || !level_label_) {
    if (level_label_) level_group_->remove(level_label_.get());
    if (level_text_) level_group_->remove(level_text_.get());
    level_label_ = level_group_->add(
        std::make_shared<widget::image_box_t>(layout_->level_label_image, layout_->level_label_at, 1.0, 1.0f));
    level_text_ = level_group_->add(
        std::make_shared<widget::image_text_t>(layout_->level_glyphs, layout_->level_number_at, 1.0, 1.0f));
    level_text_->set_align(-1, 1);
  }
  level_text_->set_number(level);
}

// Both numbers sit at the same point with opposite alignment, so they grow away from each other
// around the glyph drawn before the maximum. Text and gauge use the gliding HP, not its target.
void vl_drawer_t::rebuild_hp(bool force) {
  if (force || !max_text_ || !hp_text_) {
    if (max_text_) hp_group_->remove(max_text_.get());
    if (hp_text_) hp_group_->remove(hp_text_.get());
    max_text_ = hp_group_->add(
        std::make_shared<widget::image_text_t>(layout_->max_hp_glyphs, layout_->hp_numbers_at, 1.0, 1.0f));
    max_text_->set_align(-1, 1).set_before(hud_glyph_ten);
    hp_text_ = hp_group_->add(
        std::make_shared<widget::image_text_t>(layout_->hp_glyphs, layout_->hp_numbers_at, 1.0, 1.0f));
    hp_text_->set_align(1, 1);
  }
  max_text_->set_number(maximum_).set_alpha(loss);
  hp_text_->set_number(shown_whole(shown_)).set_alpha(loss);
  if (force || !frame_ || !gauge_) {
    if (frame_) hp_group_->remove(frame_.get());
    if (gauge_) hp_group_->remove(gauge_.get());
    frame_ = hp_group_->add(std::make_shared<widget::solid_box_t>(frame_rect(), 0xFF000000u, 1.0));
    gauge_ = hp_group_->add(
        std::make_shared<widget::solid_gauge_t>(gauge_rect(), widget::directional_t::right, 0xFF404040u, 1.0));
  }
  gauge_->set_max(static_cast<double>(maximum_));
  gauge_->set_value(static_cast<double>(shown_whole(shown_)));
  gauge_->set_color(gauge_color()).set_alpha(loss);
  frame_->set_alpha(loss);
}

// A panel that is leaving must not be called back into the column, so a dead one is skipped.
void vl_drawer_t::place(std::int32_t row, bool immediate) {
  if (!alive || !registered()) return;
  const float y = row_y(row);
  // The first jump puts the panel at its row's height while still off screen, so the glide that
  // follows runs straight in from the left instead of diagonally from y = -100.
  if (position().y < 0.0f && !immediate) move_to(D3DXVECTOR2(off_screen_x, y), true, false);
  move_to(D3DXVECTOR2(0.0f, y), immediate, false);
  rebuild_face();
  rebuild_level(true);
  rebuild_hp(true);
}

// The unsigned comparison puts -1 behind 5, as 4294967295. The pointer comparison at the end
// separates two panels with equal keys and id, so the sort has a strict order.
bool valet_panel_less(const vl_drawer_t& a, const vl_drawer_t& b) {
  if (a.order.number == b.order.number && a.order.flag == b.order.flag)
    return a.valet_id != b.valet_id ? a.valet_id < b.valet_id : std::less<const vl_drawer_t*>()(&a, &b);
  if (a.order.flag != b.order.flag) return !a.order.flag;
  return static_cast<std::uint32_t>(a.order.number) < static_cast<std::uint32_t>(b.order.number);
}

valet_relocater_t::valet_relocater_t(std::weak_ptr<cockpit_t*> cockpit, bool immediate_flag)
    : advancer::node_t(0), immediate(immediate_flag), cockpit_(std::move(cockpit)) {}

void valet_relocater_t::advance(inputter::state_t&) { suicide(); }

// The column is laid out here and not in advance(), so a step and settle_valets share one path.
// Clearing the flag first keeps it to one run, and the weak cockpit pointer skips a cockpit that
// is gone.
void valet_relocater_t::on_suicide(bool by_owner) {
  if (!pending || by_owner) return;
  pending = false;
  if (auto cockpit = cockpit_.lock()) (*cockpit)->relocate_valets(immediate);
}

// ---- the cockpit's companion column ------------------------------------------------------------

void cockpit_t::add_valet(std::int32_t valet_id, std::int32_t level, bool immediate, double hp, double maximum) {
  // Id 0 stands for no companion. A living panel is updated in place and keeps its row, so that
  // branch asks for no relocation.
  if (valet_id == 0) return;
  if (auto panel = find_valet_panel(valet_id); panel && panel->alive) {
    if (panel->level != level) {
      panel->level = level;
      panel->rebuild_level(false);
    }
    if (panel->set_hp(hp, maximum, immediate)) panel->rebuild_hp(false);
    return;
  }
  if (!core_) return;
  valet_panels_[valet_id] = make_drawer<vl_drawer_t>(*core_, valet_id, level, hp, maximum);
  request_relocation(immediate);
}

// valet_id goes both ways: a nonzero id binds that panel to the unit, while 0 unbinds the unit and
// returns the id of the panel it had, or stays 0 if there was none.
void cockpit_t::bind_valet(std::uint32_t unit, valet_order_t key, std::int32_t& valet_id, bool immediate) {
  if (unit == 0) return;
  if (valet_id == 0) {
    const auto bound = valet_bindings_.find(unit);
    if (bound == valet_bindings_.end()) return;
    if (auto panel = bound->second.lock()) {
      valet_id = panel->valet_id;
      panel->order = {};
    }
    valet_bindings_.erase(bound);
    request_relocation(immediate);
    return;
  }
  const auto found = valet_panels_.find(valet_id);
  if (found == valet_panels_.end()) return;
  auto panel = found->second.lock();
  if (!panel || !panel->alive || !panel->registered()) {
    valet_panels_.erase(found);
    return;
  }
  panel->order = key;
  // A new unit gets an empty slot here, which cannot equal the living panel, so it falls through
  // to the assignment.
  auto& slot = valet_bindings_[unit];
  if (slot.lock() == panel) return;
  slot = panel;
  request_relocation(immediate);
}

void cockpit_t::remove_valet(std::uint32_t unit, bool immediate) {
  std::int32_t valet_id = 0;
  // Unbinding with id 0 is how the companion's id is learned from its unit.
  bind_valet(unit, {}, valet_id, immediate);
  if (valet_id == 0) return;
  const auto found = valet_panels_.find(valet_id);
  if (found == valet_panels_.end()) return;
  if (auto panel = found->second.lock()) {
    if (panel->alive && panel->registered()) {
      // Once marked dead, the panel slides out along its own row while add_valet can already build
      // a new one for the same id.
      panel->alive = false;
      panel->move_to(D3DXVECTOR2(off_screen_x, panel->position().y), false, true);
    }
    std::erase_if(valet_bindings_, [&](const auto& entry) { return entry.second.lock() == panel; });
  }
  valet_panels_.erase(found);
  request_relocation(immediate);
}

std::shared_ptr<vl_drawer_t> cockpit_t::find_valet_panel(std::int32_t valet_id) const {
  const auto found = valet_panels_.find(valet_id);
  if (found == valet_panels_.end()) return nullptr;
  auto panel = found->second.lock();
  return panel && panel->registered() ? panel : nullptr;
}

// Visits in map order, not column order. The visitor must not remove a panel, as that would erase
// the entry the loop stands on.
void cockpit_t::for_each_valet_panel(const std::function<void(vl_drawer_t&)>& visit) const {
  for (const auto& [valet_id, weak] : valet_panels_) {
    if (const auto panel = weak.lock(); panel && panel->registered()) visit(*panel);
  }
}

std::shared_ptr<vl_drawer_t> cockpit_t::find_bound_valet_panel(std::uint32_t unit) const {
  const auto found = valet_bindings_.find(unit);
  if (found == valet_bindings_.end()) return nullptr;
  auto panel = found->second.lock();
  return panel && panel->registered() ? panel : nullptr;
}

// Requests merge, and immediate sticks: false, true, false before the next step gives one
// immediate relocation.
void cockpit_t::request_relocation(bool immediate) {
  if (auto pending = relocater_.lock()) {
    if (immediate) pending->immediate = true;
    return;
  }
  if (!core_) return;
  auto relocater = std::make_shared<valet_relocater_t>(life_, immediate);
  core_->advance_nodes().push(std::static_pointer_cast<advancer::node_t>(relocater));
  relocater->suicider::node_t::attach(core_->registry(), relocater);
  relocater_ = relocater;
}

// The request makes sure a relocater exists and is immediate; ending it lays out the column before
// this returns. The reset lets the next change start a new one.
void cockpit_t::settle_valets() {
  request_relocation(true);
  if (auto pending = relocater_.lock()) pending->suicide();
  relocater_.reset();
}

void cockpit_t::relocate_valets(bool immediate) {
  std::vector<std::shared_ptr<vl_drawer_t>> panels;
  for (const auto& [id, weak] : valet_panels_)
    if (auto panel = weak.lock()) panels.push_back(std::move(panel));
  std::sort(panels.begin(), panels.end(), [](const auto& a, const auto& b) { return valet_panel_less(*a, *b); });
  auto dp = dp_drawer_.lock();
  std::int32_t row = 0;
  // With no panels left the stocks get 0.1 s before hiding, and a countdown already running is not
  // restarted.
  if (panels.empty()) {
    if (dp) {
      if (immediate)
        dp->hide(true);
      else if (dp->countdown < 0.0)
        dp->countdown = 0.1;
    }
  } else {
    if (dp && dp->registered()) {
      if (dp->countdown >= 0.0) dp->show(immediate);
    } else if (core_) {
      // A new drawer knows no DP yet, so it is given the last value the cockpit holds.
      dp = make_drawer<dp_drawer_t>(*core_, loss_value());
      dp_drawer_ = dp;
      dp->show(immediate);
      dp->set(last_dp_, false);
    }
    row = 1;
  }
  for (const auto& panel : panels) panel->place(row++, immediate);
}

}  // namespace ostrel::Interface
