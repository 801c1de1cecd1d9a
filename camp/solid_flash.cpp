/*
 * Ages a flash by the step time and draws it as one screen-sized quad. advance() moves elapsed and
 * ends the flash, while draw_toplevel() takes the matching faded colour from current_colour().
 */
#include "camp/solid_flash.h"

#include "base/float_cast.h"
#include "core/core.h"
#include "core/devices.h"
#include "core/graphic.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_vertex.h"

namespace ostrel::camp {

solid_flash_t::solid_flash_t(const std::shared_ptr<solid_flash_t>& self, core::core_t& core) {
  core.add_advancer(self);
}

void solid_flash_t::advance(inputter::state_t& state) {
  if (!state.process_enabled) return;
  elapsed += state.dt;
  if (elapsed >= duration) suicide();
}

std::uint32_t solid_flash_t::current_colour() const {
  // At 0.1 s of 0.5 s the factor is 0.8, so a start alpha of 255 gives about 204. Past the
  // duration the value turns negative, hence the clamp before the shift into the top byte.
  const double fade = static_cast<double>(colour >> 24) * (1.0 - elapsed / duration);
  std::int32_t alpha = saturate_to_int32(fade);
  if (alpha < 0) alpha = 0;
  if (alpha > 255) alpha = 255;
  return (colour & 0x00FFFFFFu) | (static_cast<std::uint32_t>(alpha) << 24);
}

void solid_flash_t::draw_toplevel() {
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!device) return;
  const core::viewport_t screen = core::viewport();
  const auto w = static_cast<float>(screen.width);
  const auto h = static_cast<float>(screen.height);
  const D3DCOLOR c = current_colour();
  const CVertex fan[4] = {
      {0.0f, 0.0f, 1.0f, 1.0f, c}, {w, 0.0f, 1.0f, 1.0f, c}, {w, h, 1.0f, 1.0f, c}, {0.0f, h, 1.0f, 1.0f, c}};
  graphic::scope_2d_t scope;
  // The vertices are read straight from this array during the call, so no vertex buffer is needed.
  device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(CVertex));
}

}  // namespace ostrel::camp
