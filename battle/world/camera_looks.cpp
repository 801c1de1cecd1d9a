/*
 * Turns a script's look request into a chain of commands on the battle screen. Each look first
 * drops the followed actor, then pushes its camera, angle and perspective commands behind the
 * handle of the one before, which keeps them in order. world.look_handle is shared state:
 * look_boss fills it when it starts an effect, and look_player takes it out again to end that
 * effect.
 */
#include "battle/world/camera_looks.h"

#include <cmath>
#include <limits>
#include <vector>

#include "battle/btSystem.h"
#include "battle/stratum/grid.h"
#include "battle/unit/player_unit.h"
#include "battle/unit/unit.h"
#include "core/core.h"
#include "host/gpu/x/d3dx_math.h"
#include "interface/implement.h"

namespace ostrel::battle {

namespace {

using holder_t = std::shared_ptr<void>;

bool is_nan(float v) { return std::isnan(v); }

// The camera stops following its actor; the look's commands follow behind.
Interface::handle_t drop_regard(Interface::interface_t& screen) {
  return screen.container()->push(screen.make_unfocus_callback());
}

}  // namespace

bool look_player(system_t& world, float time) {
  // A held skip gives a real 0 and not NaN, so the default duration further down is not chosen.
  if (core::skip_held()) time = 0.0f;
  Interface::interface_t& screen = *world.interface;
  const Interface::camera_standard_t standard = screen.camera_standard();
  Interface::handle_t h = drop_regard(screen);
  if (world.look_handle) {
    // The move empties world.look_handle, so a second call queues no second end, and the next
    // effect of look_boss makes a new holder.
    auto holder = std::static_pointer_cast<holder_t>(std::move(world.look_handle));
    h = screen.push_after(h, screen.end_look_effect(std::move(holder)));
  }
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const float fnan = std::numeric_limits<float>::quiet_NaN();
  h = screen.push_after(h, screen.make_camera_perspective_callback(fnan, fnan, fnan));
  const double seconds = is_nan(time) ? 1.5 * standard.step : time;
  h = screen.push_after(h, screen.make_camera_view_callback(standard.yaw, standard.pitch, standard.distance,
                                                            static_cast<float>(seconds)));
  const auto player = world.active_player();
  if (!player) {
    // With no player the camera command still goes out, with NaN coordinates and serial 0.
    screen.push_after(h, screen.camera(nan, nan, nan, 0, seconds));
    return false;
  }
  const D3DXVECTOR3 at = stratum::rect_to_world(player->area);
  screen.push_after(h, screen.camera(at.x, at.y, at.z, player->serial, seconds));
  return true;
}

bool look_boss(system_t& world, std::int32_t target, float x, float y, float z, float yaw, float pitch,
               float distance, float view, float effect, float time) {
  if (core::skip_held()) time = 0.0f;
  Interface::interface_t& screen = *world.interface;
  const Interface::camera_standard_t standard = screen.camera_standard();
  D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
  std::uint32_t serial = 0;
  // Without a cached player the point starts at the origin with serial 0. Given coordinates
  // replace the position but leave the player's serial in the command.
  if (target == 0) {
    if (const auto player = std::dynamic_pointer_cast<unit::unit_t>(world.active_player_cache.lock())) {
      at = stratum::rect_to_world(player->area);
      serial = player->serial;
    }
    if (!is_nan(x)) at.x = x;
    if (!is_nan(y)) at.y = y;
    if (!is_nan(z)) at.z = z;
  } else {
    std::vector<D3DXVECTOR3> corners;
    for (const auto& [unit_serial, object] : world.units) {
      const auto* u = dynamic_cast<const unit::unit_t*>(object.get());
      // Written as a negated comparison so that a NaN hp is skipped like one below 1.
      if (!u || ((u->type >> 8) & 0x02u) == 0 || !(u->hp() >= 1.0)) continue;
      const stratum::rect_t& r = u->area;
      const auto fx = [](std::int32_t v) { return static_cast<float>(v); };
      // x1 and y1 lie one past the area, hence the -1: x0 = 4 and x1 = 6 give corners at 4 and 5.
      // A one-cell unit gives the same point four times.
      corners.emplace_back(fx(r.x0), 0.0f, fx(r.y0));
      corners.emplace_back(fx(r.x1 - 1), 0.0f, fx(r.y0));
      corners.emplace_back(fx(r.x0), 0.0f, fx(r.y1 - 1));
      corners.emplace_back(fx(r.x1 - 1), 0.0f, fx(r.y1 - 1));
    }
    if (corners.empty()) return false;
    D3DXVECTOR3 centre;
    float radius = 0.0f;
    if (FAILED(D3DXComputeBoundingSphere(corners.data(), static_cast<DWORD>(corners.size()), sizeof(D3DXVECTOR3),
                                         &centre, &radius)))
      return false;
    // Here x and z are offsets in cells, added before the conversion to world space; for target 0
    // they are world coordinates that replace the player's.
    if (!is_nan(x) && x != 0.0f) centre.x += x;
    if (!is_nan(z) && z != 0.0f) centre.z += z;
    at = stratum::point_to_world({centre.x, centre.z}, is_nan(y) ? y : y * 5.0f);
  }
  Interface::handle_t h = drop_regard(screen);
  h = screen.push_after(h, screen.camera(at.x, at.y, at.z, serial, time));
  if (!is_nan(yaw) || !is_nan(pitch) || !is_nan(distance))
    h = screen.push_after(h, screen.make_camera_view_callback(yaw, pitch, distance, time));
  if (!is_nan(view)) {
    // Only a quotient above 1 widens the view: 0.8 with 1.25 becomes 1.0, while 0.8 with 0.9 stays
    // 0.8.
    if (standard.aspect_quotient > 1.0) view = static_cast<float>(view * standard.aspect_quotient);
    const double seconds = is_nan(time) ? 2.0 * standard.step : time;
    h = screen.push_after(h, screen.make_camera_perspective_callback(view, std::numeric_limits<float>::quiet_NaN(),
                                                                     static_cast<float>(seconds)));
  }
  if (!is_nan(effect)) {
    Interface::look_record_t look;
    look.kind = 1;
    look.strength[0] = look.strength[1] = look.strength[2] = effect;
    look.scale = 1.0f;
    look.position[0] = look.position[1] = look.position[2] = std::numeric_limits<float>::quiet_NaN();
    look.second_scale = 1.0f;
    const float d = is_nan(distance) ? standard.current_distance : distance;
    const float limit = 1.8446743e19f;
    const float square = d * d;
    // The reach is a squared distance, so 10 gives 100. NaN needs its own test because it compares
    // false with the limit and would pass through.
    look.reach = is_nan(square) || square > limit ? limit : square;
    look.fade_in = look.fade_out = 0.5;
    // A holder already in place is used again, so several effect looks in a row share the one that
    // look_player later ends.
    if (!world.look_handle) world.look_handle = std::make_shared<holder_t>();
    screen.push_after(h, screen.look_effect(std::static_pointer_cast<holder_t>(world.look_handle), look));
  }
  return true;
}

}  // namespace ostrel::battle
