/*
 * Wakes a scene core by releasing what it held, reclaiming the cursor and refreshing the button
 * state before its next step.
 */
#include "core/stepping_core.h"

#include "core/devices.h"
#include "core/cursor_owner.h"

namespace ostrel::core::stepping {

core_t::~core_t() { held.reset(); }

void core_t::activate() {
  held.reset();
  // The core must already be owned by a shared_ptr, or shared_from_this fails.
  cursor_owner_stack().make_owner(shared_from_this());
  poll_mouse_buttons();
  state_maker().zero_first_step = true;
}

}  // namespace ostrel::core::stepping
