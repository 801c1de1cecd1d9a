#include "core/input_info.h"

#include "core/core_hooks.h"

namespace ostrel::input_info {

void input_inf_t::cursor_t::update() {
  int cx = 0;
  int cy = 0;
  auto& hooks = core::core_hooks();
  if (!hooks.cursor_client_position(cx, cy)) return;
  const float nx = static_cast<float>(cx) + 0.5f;
  const float ny = static_cast<float>(cy) + 0.5f;
  if (nx == x && ny == y) return;
  x = nx;
  y = ny;
  const core::viewport_t vp = hooks.viewport();
  inside = cx >= vp.left && cx < vp.right && cy >= vp.top && cy < vp.bottom;
  ++owner->cursor_changes;
}

void input_inf_t::update() {
  if (++update_counter == 0) ++update_counter;
  core::core_hooks().update_input_record(*this);
  if (++cursor.wanted == 0) ++cursor.wanted;
}

}  // namespace ostrel::input_info
