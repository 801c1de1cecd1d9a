// A full-screen flash over everything: opaque white fading linearly to
// transparent in 0.5 s of running steps, then gone. Menus start it by making
// it and let it go; the scene's registry keeps it until it ends.
#pragma once

#include <cstdint>
#include <memory>

#include "camp/has_toplevel_draw.h"
#include "core/nodes.h"
#include "core/suicider.h"

namespace ostrel::core {
class core_t;
}

namespace ostrel::camp {

class solid_flash_t : public advancer::node_t, public suicider::node_t, public has_toplevel_draw_t {
 public:
  // `self` from the pre-shared construction: the flash joins the scene's
  // advancer container and registry at once.
  solid_flash_t(const std::shared_ptr<solid_flash_t>& self, core::core_t& core);

  // Time passes only in running steps.
  void advance(inputter::state_t& state) override;
  void draw_toplevel() override;
  // The colour with the alpha it has now.
  std::uint32_t current_colour() const;

  std::uint32_t colour = 0xFFFFFFFFu;
  double duration = 0.5;
  double elapsed = 0.0;
};

}  // namespace ostrel::camp
