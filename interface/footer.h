// The panel under a unit's feet: a line of text (a name, or the HP number)
// and an HP gauge in a frame. Its look follows the marker kind; some kinds
// always show the gauge, the others only while details are asked for.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/basic_string.h"
#include "core/draw_nodes.h"
#include "core/nodes.h"
#include "interface/cockpit.h"

namespace ostrel::core {
class core_t;
}
namespace ostrel::widget {
class font_text_t;
class image_box_t;
class image_gauge_t;
}  // namespace ostrel::widget

namespace ostrel::Interface {

class actor_t;
struct actorinf_t;

// The frame and gauge pictures of a kind (the second colour set when red).
struct footer_pictures_t {
  std::int32_t frame;
  std::int32_t gauge;
};
footer_pictures_t footer_pictures(std::int32_t kind, bool red);

inline constexpr std::uint32_t footer_white = 0xFFFFFFFFu;
inline constexpr std::uint32_t footer_danger = 0xFFFF952Bu;

class footer_t : public draw::has_children_t {
 public:
  class drawer_t {
   public:
    virtual ~drawer_t() = default;
    virtual bool has_widgets() const = 0;
    virtual void release() = 0;
    // Makes what is missing; true when widgets were created.
    virtual bool build(footer_t& footer, std::int32_t kind) = 0;
    bool dirty = true;
  };
  class text_t;
  class hp_t;
  class input_t;

  footer_t(core::core_t* core, const std::shared_ptr<actor_t>& actor, const std::int32_t* display_flags);
  // Made and registered with the core's draw nodes (they hold it weakly).
  static std::shared_ptr<footer_t> make(core::core_t* core, const std::shared_ptr<actor_t>& actor,
                                        const std::int32_t* display_flags);

  void set_text(const basic_string_t& text, bool number, std::uint32_t colour);
  void show_text(const basic_string_t& text);
  void set_hp(const actorinf_t* definition, std::int32_t mode, double maximum, double value);
  void draw(draw::state_t& state) override;
  // The per-frame part of the draw before placement: ends the gauge hide
  // when no hide lives, refreshes both parts; true when one has widgets.
  bool refresh_parts();

  // While the owner lives every footer shows its details.
  static void hold_details(const std::weak_ptr<void>& owner);
  // While the owner lives the gauges of kinds 12 and 13 stay hidden.
  static void hide_gauges(const std::weak_ptr<void>& owner);
  // Hides this footer's gauge under the live gauge hides.
  void hold_gauge_hidden();

  struct slot_t {
    bool shown = false;
    std::shared_ptr<input_t> input;
    bool flag_seen = false;
    std::shared_ptr<drawer_t> drawer;
  };

  const std::int32_t kind;
  const bool lower;
  const bool numbered;
  const bool kind2;
  slot_t text_slot;
  slot_t gauge_slot;
  bool gauge_hidden = false;
  std::shared_ptr<text_t> text_part() const;
  std::shared_ptr<hp_t> gauge_part() const;

 private:
  bool refresh(slot_t& slot, drawer_t* drawer);
  void sort_children();
  bool flag_bit() const { return display_flags_ && (*display_flags_ & 0x20) != 0; }

  std::weak_ptr<actor_t> actor_;
  const std::int32_t* display_flags_;
  std::int32_t last_x_ = 0;
  std::int32_t last_y_ = 0;
  core::core_t* core_;
};

class footer_t::text_t final : public footer_t::drawer_t {
 public:
  bool has_widgets() const override { return widget != nullptr; }
  void release() override { widget.reset(); }
  bool build(footer_t& footer, std::int32_t kind) override;

  std::shared_ptr<widget::font_text_t> widget;
  basic_string_t text;
  std::uint32_t colour = footer_white;
  bool number = false;
};

class footer_t::hp_t final : public footer_t::drawer_t, public advancer::node_t {
 public:
  hp_t() : advancer::node_t(0) {}
  bool has_widgets() const override { return gauge != nullptr; }
  void release() override {
    gauge.reset();
    frame.reset();
  }
  bool build(footer_t& footer, std::int32_t kind) override;
  void advance(inputter::state_t& state) override;

  follow_value_t value;
  bool red = false;
  std::shared_ptr<widget::image_box_t> frame;
  std::shared_ptr<widget::image_gauge_t> gauge;
};

// One per scene: whether details are shown this frame (the option
// "BtlTextVisible", the fast-forward key held or a live detail request).
class footer_t::input_t final : public inputter::node_t {
 public:
  explicit input_t(core::core_t* core) : inputter::node_t(0), core(core) {}
  void input(inputter::state_t& state) override;
  // The scene's node, made anew for another core.
  static std::shared_ptr<input_t> of(core::core_t* core);

  bool details = false;
  core::core_t* core;
};

}  // namespace ostrel::Interface
