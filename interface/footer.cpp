/*
 * Keeps a panel of text and an HP gauge under a unit's feet, in two slots whose widgets are built
 * lazily. The setters only store values in a slot's drawer; draw() then calls refresh_parts(),
 * which builds or releases widgets for dirty drawers, and places the panel at the projected foot
 * point. An input node shared by the footers of one core decides in its input pass whether details
 * show. The actor's operations at the end create the footer on first use and replace it when the
 * actor's footer kind has changed.
 */
#include "interface/footer.h"

#include <cmath>
#include <cstdio>

#include "base/float_cast.h"
#include "base/installed.h"
#include "base/registry_store.h"
#include "core/core.h"
#include "core/devices.h"
#include "interface/actor.h"
#include "interface/actor_table.h"
#include "interface/battle_screen.h"
#include "interface/overlays.h"
#include "interface/screen_point.h"
#include "puppet/puppet.h"
#include "ui/widget/font_text.h"
#include "ui/widget/image_box.h"

namespace ostrel::Interface {

namespace {

// Children draw frames first, then gauges, then texts.
constexpr std::int32_t frame_order = 0;
constexpr std::int32_t gauge_order = 1;
constexpr std::int32_t text_order = 2;
constexpr std::int32_t footer_priority = 0x7FFF8001;

using weak_list_t = std::vector<std::weak_ptr<void>>;

// Drops expired owners from the back only, so one below a live owner stays until that owner goes.
// This is enough for callers that ask just whether the list is empty: what is left after pruning
// ends in a live owner.
void prune_tail(weak_list_t& list) {
  while (!list.empty() && list.back().expired()) list.pop_back();
}

weak_list_t& detail_requests() {
  static weak_list_t list;
  // The static initialiser runs once, so the clearing is registered on the first call and not
  // again.
  static const bool registered = (on_restore([] { list.clear(); }), true);
  (void)registered;
  return list;
}

}  // namespace

footer_pictures_t footer_pictures(std::int32_t kind, bool red) {
  // The red set lies five numbers higher: kind 8 gives 1215 and 1225, or 1220 and 1230 when red.
  const int r = red ? 5 : 0;
  switch (kind) {
    case 8: return {1215 + r, 1225 + r};
    case 9:
    case 10:
    case 11: return {1216 + r, 1226 + r};
    case 12: return {1213 + r, 1223 + r};
    case 13: return {1212 + r, 1222 + r};
    default: return {1214 + r, 1224 + r};
  }
}

// Members are initialised in the order of their declaration, and kind is declared before lower,
// numbered and kind2, which are derived from it. Keep that order. A null actor gives kind 0.
footer_t::footer_t(core::core_t* core, const std::shared_ptr<actor_t>& actor, const std::int32_t* display_flags)
    : kind(actor ? actor->footer_kind : 0),
      lower(kind >= 6 && kind <= 13),
      numbered(kind >= 6 && kind <= 11),
      kind2(kind == 2),
      actor_(actor),
      display_flags_(display_flags),
      core_(core) {
  std::shared_ptr<input_t> shared = input_t::of(core);
  text_slot = {lower, shared, false, nullptr};
  // Without an input node refresh() never changes `shown`, so the gauge of a lower kind stays on
  // whatever the details say, while its text still follows them.
  gauge_slot = {lower, lower ? nullptr : shared, false, nullptr};
}

std::shared_ptr<footer_t> footer_t::make(core::core_t* core, const std::shared_ptr<actor_t>& actor,
                                         const std::int32_t* display_flags) {
  auto made = std::make_shared<footer_t>(core, actor, display_flags);
  if (core) core->draw_nodes().push(std::static_pointer_cast<draw::node_t>(made));
  return made;
}

std::shared_ptr<footer_t::text_t> footer_t::text_part() const {
  // The unchecked cast relies on this slot holding nothing but a text_t, which is what set_text()
  // puts there. An empty slot gives null.
  return std::static_pointer_cast<text_t>(text_slot.drawer);
}

std::shared_ptr<footer_t::hp_t> footer_t::gauge_part() const {
  return std::static_pointer_cast<hp_t>(gauge_slot.drawer);
}

void footer_t::set_text(const basic_string_t& text, bool number, std::uint32_t colour) {
  std::shared_ptr<text_t> part = text_part();
  if (!part) {
    part = std::make_shared<text_t>();
    part->text = text;
    part->number = number;
    part->colour = colour;
    text_slot.drawer = part;
    return;
  }
  // Equal values leave the part clean, so repeating a call causes no rebuild. A new part needs no
  // mark, as `dirty` starts out true.
  if (part->text.view() != text.view() || part->number != number || part->colour != colour) {
    part->text = text;
    part->number = number;
    part->colour = colour;
    part->dirty = true;
  }
}

void footer_t::show_text(const basic_string_t& text) {
  // Lets go of the frame and gauge even if another holder keeps the drawer alive. A later set_hp()
  // starts with a fresh part.
  if (gauge_slot.drawer) gauge_slot.drawer->release();
  gauge_slot.drawer.reset();
  set_text(text, false, footer_white);
}

void footer_t::set_hp(const actorinf_t* definition, std::int32_t mode, double maximum, double value) {
  if (definition && (definition->flags & actorinf_t::footer_3)) return;
  // The maximum is raised to at least 1, also for NaN, so the division below never has a zero
  // divisor.
  const double m = maximum < 1.0 || std::isnan(maximum) ? 1.0 : maximum;
  // The negated test sends NaN to 0 too. With a maximum of 80, a value of 50 gives 62 percent, 0.5
  // gives 0 and 90 gives 100.
  const double v = !(value >= 1.0) ? 0.0 : std::min(value, m);
  const std::int32_t percent = saturate_to_int32(std::trunc(v * 100.0 / m));
  const bool red = mode == 1;
  std::shared_ptr<hp_t> part = gauge_part();
  if (!part) {
    part = std::make_shared<hp_t>();
    part->red = red;
    part->value.set(percent, false);
    if (core_) core_->advance_nodes().push(std::static_pointer_cast<advancer::node_t>(part));
    gauge_slot.drawer = part;
  } else {
    // A new value sets no dirty mark here; advance() does so when step() returns true.
    part->value.set(percent, false);
    if (part->red != red) {
      part->red = red;
      // The pictures are chosen only when the widgets are created, so a colour change has to drop
      // them before build() can use the other set.
      part->release();
      part->dirty = true;
    }
  }
  if (!numbered) return;
  std::int32_t n = 0;
  // NaN or a value below 1 fails this test and prints 0. Otherwise the number is cut to a whole
  // one and kept between 1 and the whole maximum: 99.9 of 80.5 prints 80.
  if (value >= 1.0) {
    const std::int32_t top = std::max<std::int32_t>(1, saturate_to_int32(std::trunc(m)));
    n = std::clamp<std::int32_t>(saturate_to_int32(std::trunc(value)), 1, top);
  }
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", n);
  set_text(basic_string_t(digits), true, red ? footer_danger : footer_white);
}

bool footer_t::text_t::build(footer_t& footer, std::int32_t build_kind) {
  // refresh() passes kind 0 when the part is off; a footer whose own kind is 0 ends up here as
  // well.
  if (build_kind == 0) {
    release();
    return false;
  }
  bool made = false;
  if (!widget) {
    const float y = number ? 3.0f * 125.0f / 100.0f : 0.0f;
    widget = std::make_shared<widget::font_text_t>(number ? 12 : 15, D3DXVECTOR2(0.0f, y), 0xFFFFFFFFu, 1.0);
    widget->effect = widget::font_text_t::kOutline;
    widget->set_align(0, -1);
    widget->set_order(text_order, 0.0f);
    footer.add(widget);
    made = true;
  }
  widget->set_text(text);
  widget->set_color(colour);
  return made;
}

bool footer_t::hp_t::build(footer_t& footer, std::int32_t build_kind) {
  if (build_kind == 0) {
    release();
    return false;
  }
  const footer_pictures_t pictures = footer_pictures(build_kind, red);
  bool made = false;
  if (!frame) {
    frame = std::make_shared<widget::image_box_t>(pictures.frame, D3DXVECTOR2(0.0f, 0.0f), 1.0, 1.0f);
    frame->set_order(frame_order, 0.0f);
    footer.add(frame);
    made = true;
  }
  if (!gauge) {
    gauge = std::make_shared<widget::image_gauge_t>(pictures.gauge, widget::directional_t::right,
                                                    D3DXVECTOR2(0.0f, 0.0f), 1.0f, 1.0);
    gauge->set_range(0.0, 100.0);
    gauge->set_order(gauge_order, 0.0f);
    footer.add(gauge);
    made = true;
  }
  // The gauge moves in whole percent, and NaN is turned into 0 before it can reach the widget.
  gauge->set_value(std::trunc(std::isnan(value.current) ? 0.0 : value.current));
  return made;
}

void footer_t::hp_t::advance(inputter::state_t& state) {
  // While processing is disabled the value is not stepped, so the gauge keeps its last reading.
  if (state.process_enabled && value.step(state.dt)) dirty = true;
}

std::shared_ptr<footer_t::input_t> footer_t::input_t::of(core::core_t* core) {
  static std::weak_ptr<input_t> scene;
  std::shared_ptr<input_t> live = scene.lock();
  // The static pointer is weak, so it is the footers' slots that keep the node alive. A node of
  // another core is not reused, because it was registered with that core's input nodes.
  if (live && live->core == core) return live;
  live = std::make_shared<input_t>(core);
  if (core) core->input_nodes().push(std::static_pointer_cast<inputter::node_t>(live));
  scene = live;
  return live;
}

void footer_t::input_t::input(inputter::state_t&) {
  // The battle option, or the fast-forward key held, shows every detail.
  if (RegReadMainDword("BtlTextVisible", 1) != 0 || core::fast_forward_held()) {
    details = true;
    return;
  }
  weak_list_t& list = detail_requests();
  prune_tail(list);
  details = !list.empty();
}

// An owner that is already gone is not added. The request takes effect when input() next runs.
void footer_t::hold_details(const std::weak_ptr<void>& owner) {
  weak_list_t& list = detail_requests();
  prune_tail(list);
  if (!owner.expired()) list.push_back(owner);
}

// Only records the owner. Each footer must be told through its own hold_gauge_hidden().
void footer_t::hide_gauges(const std::weak_ptr<void>& owner) {
  if (owner.expired()) return;
  weak_list_t& list = hud_hidden_tokens();
  prune_tail(list);
  list.push_back(owner);
}

// Drops the widgets at once; refresh_parts() then withholds the gauge drawer while a hide lives.
// If none does, the next refresh_parts() brings the gauge back.
void footer_t::hold_gauge_hidden() {
  if (gauge_hidden || (kind != 12 && kind != 13)) return;
  gauge_hidden = true;
  if (gauge_slot.drawer) gauge_slot.drawer->release();
}

// Takes over a change of details or, for kind 2, of the display flag, then rebuilds a dirty
// drawer. The slot's state is followed even without a drawer, so one added later is built for the
// current state.
bool footer_t::refresh(slot_t& slot, drawer_t* drawer) {
  if (slot.input && slot.input->details != slot.shown) {
    slot.shown = slot.input->details;
    slot.flag_seen = flag_bit();
    if (drawer) drawer->dirty = true;
  } else if (kind2 && slot.flag_seen != flag_bit()) {
    slot.flag_seen = flag_bit();
    if (drawer) drawer->dirty = true;
  }
  if (!drawer) return false;
  if (drawer->dirty) {
    drawer->dirty = false;
    // Kind 2 needs both `shown` and the display flag; the other kinds need only `shown`.
    const bool off = !slot.shown || (kind2 && !flag_bit());
    drawer->build(*this, off ? 0 : kind);
  }
  return drawer->has_widgets();
}

bool footer_t::refresh_parts() {
  if (gauge_hidden) {
    weak_list_t& list = hud_hidden_tokens();
    prune_tail(list);
    if (list.empty()) {
      gauge_hidden = false;
      // release() does not mark the part, so without this a clean drawer would not be rebuilt.
      if (gauge_slot.drawer) gauge_slot.drawer->dirty = true;
    }
  }
  // Both refreshes run before the "or". Inside it, a gauge with widgets would short-circuit and
  // leave the text stale.
  const bool gauge_widgets = refresh(gauge_slot, gauge_hidden ? nullptr : gauge_slot.drawer.get());
  const bool text_widgets = refresh(text_slot, text_slot.drawer.get());
  return gauge_widgets || text_widgets;
}

void footer_t::draw(draw::state_t& state) {
  if (refresh_parts()) {
    std::shared_ptr<actor_t> a = actor_.lock();
    if (!a || !a->puppet) {
      if (gauge_slot.drawer) gauge_slot.drawer->release();
      if (text_slot.drawer) text_slot.drawer->release();
    } else {
      const puppet::implement_t& figure = **a->puppet;
      D3DXVECTOR3 screen;
      // The figure's own height is left out, so the panel stays at ground level when the figure
      // rises.
      const D3DXVECTOR3 foot(figure.base_position.x, 0.05f, figure.base_position.z);
      // A foot above the view's top edge is a unit out of the picture: its
      // panel, which hangs below the feet, would show alone along the edge.
      if (!project_to_screen(foot, screen) || !(screen.z > 0.0f && screen.z < 1.0f) || screen.y < view_top()) {
        // Only the alpha hides the panel here. The widgets stay and need no rebuild when the foot
        // comes back into view.
        alpha = 0.0;
      } else {
        if (draw::node_t::priority != footer_priority || depth != screen.z) set_order(footer_priority, screen.z);
        const std::int32_t x = round_even(screen.x);
        const std::int32_t y = round_even(screen.y);
        // Positions are compared in whole pixels, so smaller movements keep the matrix. The null
        // test covers the first placement, which could fall on the initial (0, 0).
        if (x != last_x_ || y != last_y_ || !transform) {
          last_x_ = x;
          last_y_ = y;
          const float d = lower ? 10.0f : -4.0f;
          auto m = std::make_shared<D3DXMATRIX>();
          D3DXMatrixTranslation(m.get(), virtual_x(static_cast<float>(x)), virtual_y(static_cast<float>(y) + d), 0.0f);
          transform = std::move(m);
        }
        alpha = figure.alpha;
      }
    }
  }
  has_children_t::draw(state);
}

// ---- the actor's footer operations ----------------------------------------------------------

namespace {

footer_t& footer_of(actor_t& a) {
  // A footer's kind is const, so a new kind needs a new footer, which starts without text or HP.
  if (a.footer && a.footer->kind != a.footer_kind) a.footer.reset();
  if (!a.footer) {
    // With another kind of facade the cast gives null; without a display word flag_bit() is false,
    // and kind 2 shows nothing.
    const auto* screen = dynamic_cast<const battle_screen_t*>(a.facade());
    a.footer = footer_t::make(a.scene().core, a.shared_from_this(), screen ? screen->display_word() : nullptr);
  }
  return *a.footer;
}

}  // namespace

void actor_t::set_footer_text(const basic_string_t& text) { footer_of(*this).show_text(text); }

void actor_t::set_footer_hp(std::int32_t mode, double maximum, double value) {
  footer_of(*this).set_hp(definition, mode, maximum, value);
}

void actor_t::set_footer_text_hp(const basic_string_t& text, std::int32_t mode, double maximum, double value) {
  // set_hp() ignores an actor with this flag, so such an actor gets the text instead.
  if (definition && (definition->flags & actorinf_t::footer_3)) {
    set_footer_text(text);
  } else {
    set_footer_hp(mode, maximum, value);
  }
}

}  // namespace ostrel::Interface
