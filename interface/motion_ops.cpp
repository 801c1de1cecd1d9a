// The battle screen's motions, fades and death, motion requests and poses,
// warp holds and the tokens handed to actors. Every one traces the line of
// the facade's default body.
#include <cmath>

#include "core/core.h"
#include "core/pre_shared.h"
#include "core/util/helpers.h"
#include "interface/actor.h"
#include "interface/actor_motions.h"
#include "interface/battle_screen.h"
#include "interface/describe.h"
#include "interface/fader.h"
#include "interface/screen_point.h"
#include "interface/warp.h"
#include "platform/d3d/d3d_application.h"
#include "puppet/playing.h"
#include "puppet/puppet.h"

namespace ostrel::Interface {

namespace {

// The motion must get its screen and line before it is returned, because the caller receives it
// only as a plain handle_t.
handle_t traced(const battle_screen_t* screen, std::string line, motion_handle_t motion) {
  motion->set_trace(screen, std::move(line));
  return motion;
}

// One cell along a direction, on the unit circle.
std::pair<float, float> direction_unit(std::int32_t direction) {
  // Indexed by direction: 0 is (0, -1), 2 is (1, 0), and odd values are the diagonals between
  // their neighbours.
  static constexpr int offsets[8][2] = {{0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}};
  // The unsigned cast lets one comparison reject both ends: -1 becomes 4294967295 and fails like 8
  // does. The zero vector then means no displacement, and the table is never read out of range.
  if (static_cast<std::uint32_t>(direction) >= 8u) return {0.0f, 0.0f};
  const float x = static_cast<float>(offsets[direction][0]), y = static_cast<float>(offsets[direction][1]);
  // A diagonal offset has length 1.414, so (1, 1) becomes about (0.707, 0.707). Without the
  // division a diagonal hop would reach farther than a straight one for the same distance.
  const float length = std::sqrt(x * x + y * y);
  return {x / length, y / length};
}

}  // namespace

// ---- motions ----------------------------------------------------------------------------

namespace {

// Bundles the three forms of a target, the cell, its world position at height 0 and its index, so
// that the motions taking a destination_t get them from one place and in agreement.
destination_t destination(const battle_screen_t& screen, cell_t cell) {
  return {cell, screen.cell_world(cell, 0.0f), screen.cell_index(cell)};
}

}  // namespace

handle_t battle_screen_t::fly(std::uint32_t serial, cell_t to, double seconds) {
  return traced(this, describe("fly", serial, to, seconds), make_fly(this, serial, destination(*this, to), seconds));
}

handle_t battle_screen_t::run(std::uint32_t serial, cell_t to, double seconds_per_cell) {
  return traced(this, describe("run", serial, to, seconds_per_cell),
                make_run(this, serial, destination(*this, to), seconds_per_cell));
}

handle_t battle_screen_t::launch(std::uint32_t serial, double value) {
  return traced(this, describe("launch", serial, value), make_launch(this, serial));
}

handle_t battle_screen_t::toss(std::uint32_t serial, float height, double arc, double seconds) {
  return traced(this, describe("toss", serial, height, arc, seconds), make_toss(this, serial, height, arc, seconds));
}

handle_t battle_screen_t::subside(std::uint32_t serial, double fall) {
  return traced(this, describe("subside", serial, fall), make_subside(this, serial, fall));
}

handle_t battle_screen_t::drop(std::uint32_t serial, double fall) {
  return traced(this, describe("drop", serial, fall), make_drop(this, serial, fall));
}

handle_t battle_screen_t::blur(std::uint32_t serial, std::weak_ptr<void> watched) {
  // The line is built in its own statement because watched is moved afterwards. Function arguments
  // have no fixed order of evaluation, so within one call the move could empty watched before
  // describe() read it. The other methods here that move an argument keep the same order.
  std::string line = describe("blur", serial, watched);
  return traced(this, std::move(line), make_blur(this, serial, std::move(watched)));
}

handle_t battle_screen_t::hiscale(std::uint32_t serial, std::weak_ptr<void> watched, float height, float scale) {
  std::string line = describe("hiscale", serial, watched, height, scale);
  return traced(this, std::move(line), make_hiscale(this, serial, std::move(watched), height, scale));
}

namespace {

// Shared by step() and step2(), so both work out the landing cell and the hop point in the same
// way. The heights, durations and hold pass through unchanged.
step_shape_t step_shape(const battle_screen_t& screen, cell_t cell, std::int32_t direction, float height1,
                        float height2, double duration1, double duration2, double hold, float distance,
                        const std::pair<float, float>* hop) {
  step_shape_t shape;
  shape.to = destination(screen, cell);
  // An explicit hop point wins, and direction and distance then have no effect on the shape. It is
  // given in cell coordinates, fractions allowed, and converted to world space here.
  if (hop) {
    shape.hop = screen.cell_world(hop->first, hop->second, 0.0f);
  } else {
    const auto [ux, uy] = direction_unit(direction);
    // From cell (4, 6) with distance 0.5, direction 2 gives (4.5, 6) and direction 3 gives about
    // (4.354, 6.354). A direction outside 0 to 7 leaves the hop point at the cell's own
    // coordinates.
    shape.hop = screen.cell_world(static_cast<float>(cell.x) + distance * ux, static_cast<float>(cell.y) + distance * uy,
                                  0.0f);
  }
  shape.height1 = height1;
  shape.height2 = height2;
  shape.duration1 = duration1;
  shape.duration2 = duration2;
  shape.hold = hold;
  return shape;
}

}  // namespace

handle_t battle_screen_t::step(std::uint32_t serial, cell_t cell, std::int32_t direction, float height1,
                               float height2, double duration1, double duration2, double hold, float distance,
                               std::shared_ptr<warp_t> warp, const float_point_t* hop) {
  // The trailing flag tells an absent hop from an explicit (0, 0), since both put the same point
  // in the line. The pointer is read during this call only, so it need not outlive it.
  std::string line = describe("step", serial, cell, direction, height1, height2, duration1, duration2, hold, distance,
                              warp, hop ? *hop : float_point_t{}, hop != nullptr);
  return traced(this, std::move(line),
                make_step(this, serial,
                          step_shape(*this, cell, direction, height1, height2, duration1, duration2, hold, distance, hop),
                          std::move(warp)));
}

handle_t battle_screen_t::step2(std::uint32_t serial, cell_t cell, std::int32_t direction, float height1,
                                float height2, double duration1, double duration2, double hold, float distance,
                                const float_point_t* hop) {
  std::string line = describe("step2", serial, cell, direction, height1, height2, duration1, duration2, hold,
                              distance, hop ? *hop : float_point_t{}, hop != nullptr);
  // Builds the same motion as step() but with a null warp, so a change to make_step() or
  // step_shape() affects both.
  return traced(this, std::move(line),
                make_step(this, serial,
                          step_shape(*this, cell, direction, height1, height2, duration1, duration2, hold, distance, hop),
                          nullptr));
}

handle_t battle_screen_t::move2(std::uint32_t serial, cell_t to, std::int32_t direction, double seconds, bool smoke) {
  return traced(this, describe("move2", serial, to, direction, seconds, smoke),
                make_move2(this, serial, destination(*this, to), direction, seconds, smoke));
}

handle_t battle_screen_t::recipro(std::uint32_t serial, cell_t home, float_point_t far_point, double t1, double t2,
                                  double t3) {
  // Both ends are turned into world positions now, when the motion is made. The home end is a
  // whole cell, while the far end may lie between cells.
  return traced(this, describe("recipro", serial, home, far_point, t1, t2, t3),
                make_recipro(this, serial, cell_world(home, 0.0f), cell_world(far_point.first, far_point.second, 0.0f),
                             t1, t2, t3));
}

handle_t battle_screen_t::dynamic(std::uint32_t serial, std::int32_t first, std::int32_t second, std::int32_t third,
                                  std::uint32_t partner, std::int32_t part, float apex, double seconds) {
  return traced(this, describe("dynamic", serial, first, second, third, partner, part, apex, seconds),
                make_dynamic(this, serial, partner, part, apex, seconds));
}

handle_t battle_screen_t::unit_wait(std::uint32_t serial, std::weak_ptr<void> watched) {
  std::string line = describe("unit_wait", serial, watched);
  return traced(this, std::move(line), make_unit_wait(this, serial, std::move(watched)));
}

// ---- fades and death ------------------------------------------------------------------------

bool battle_screen_t::is_hidden(std::uint32_t serial) {
  note(describe("is_hidden", serial));
  std::shared_ptr<actor_t> a = actor(serial);
  // An actor that is missing or has no fader counts as not hidden; the tests must stay in this
  // order, since each one guards the next access.
  return a && a->fader && a->fader->hiding();
}

// Tests a single point, the one rect_to_world_ gives for the area, and not its corners. An area
// that is partly on screen can therefore still give false.
bool battle_screen_t::in_camera_view(rect_t area) {
  note(describe("in_camera_view", area));
  D3DXVECTOR3 at;
  // A missing converter, a missing application or a failed projection all count as out of view.
  // The order matters: the converter is checked before it is called, and the application before
  // its viewport is read below.
  if (!rect_to_world_ || !g_D3DApplication || !project_to_screen(rect_to_world_(area, 0.0f), at)) return false;
  const D3DVIEWPORT9& view = g_D3DApplication->viewport;
  // The range includes its start and excludes its end: with from 0 and size 800, 0 and 799.5 are
  // inside and 800 is not. The sum is taken in float, so it cannot wrap as a DWORD sum could.
  const auto inside = [](float v, DWORD from, DWORD size) {
    return v >= static_cast<float>(from) && v < static_cast<float>(from) + static_cast<float>(size);
  };
  // Behind the camera the projection mirrors the point: its depth leaves 0 to 1.
  return at.z >= 0.0f && at.z <= 1.0f && inside(at.x, view.X, view.Width) && inside(at.y, view.Y, view.Height);
}

// Common end of the hide and show calls, which differ in the hide flag and in how they fill the
// other fields. The command keeps only a weak reference, so a waiting fade does not prolong the
// owner's life.
handle_t battle_screen_t::fade_command(std::string line, std::uint32_t serial, std::weak_ptr<void> owner, bool hide,
                                       bool instant, bool snap, std::int32_t key) {
  return actor_command(std::move(line), serial, [owner = std::move(owner), hide, instant, snap, key](actor_t& a) {
    // Checked when the command runs, not when it is made. An owner that has gone in between, or
    // was null from the start, leaves the fader untouched, for a show as well as for a hide.
    if (owner.expired()) return;
    actor_t::fader_t::of(a).push({owner, key, hide, instant, snap});
  });
}

// A hide and a show with the same owner and key differ only in the boolean after the owner, so
// keep the argument order in step with fade_command().
handle_t battle_screen_t::hide(std::uint32_t serial, const std::weak_ptr<void>& owner, bool instant, bool snap,
                               std::int32_t key) {
  return fade_command(describe("hide", serial, owner, instant, snap, key), serial, owner, true, instant, snap, key);
}

handle_t battle_screen_t::show(std::uint32_t serial, const std::weak_ptr<void>& owner, bool instant, bool snap,
                               std::int32_t key) {
  return fade_command(describe("show", serial, owner, instant, snap, key), serial, owner, false, instant, snap, key);
}

// The request maps onto the plain form: token is the owner, flag1 is instant, flag2 is snap and
// mode is the key.
handle_t battle_screen_t::hide(std::uint32_t serial, visibility_t request) {
  std::string line = describe("hide", serial, request);
  return fade_command(std::move(line), serial, request.token, true, request.flag1, request.flag2, request.mode);
}

handle_t battle_screen_t::make_show_callback(std::uint32_t serial, visibility_t request) {
  std::string line = describe("make_show_callback", serial, request);
  return fade_command(std::move(line), serial, request.token, false, request.flag1, request.flag2, request.mode);
}

// The short form fixes the rest: neither instant nor snap, and key 0.
handle_t battle_screen_t::show(std::uint32_t serial, std::weak_ptr<void> token) {
  std::string line = describe("show", serial, token);
  return fade_command(std::move(line), serial, std::move(token), false, false, false, 0);
}

// The command does not keep the handle alive; someone else must hold it at least until the command
// runs. A null handle gives an expired owner, so no request is pushed.
handle_t battle_screen_t::make_hide_callback(std::uint32_t serial, handle_t handle, bool flag1, bool flag2,
                                             std::int32_t mode) {
  std::string line = describe("make_hide_callback", serial, handle, flag1, flag2, mode);
  // The handle is the owner: the actor stays hidden while it is kept.
  return fade_command(std::move(line), serial, std::weak_ptr<void>(handle), true, flag1, flag2, mode);
}

handle_t battle_screen_t::dead(std::uint32_t serial, bool at_once) {
  return traced(this, describe("dead", serial, at_once), make_dead(this, serial, at_once));
}

// ---- motion requests and poses --------------------------------------------------------------

handle_t battle_screen_t::motion(std::uint32_t serial, std::int32_t state, std::weak_ptr<void> owner,
                                 std::shared_ptr<void> hold) {
  // Must come before the lambda below, whose captures move owner and hold away.
  std::string line = describe("motion", serial, state, owner, hold);
  return actor_command(std::move(line), serial,
                       [name = motion_state(state), state, owner = std::move(owner), hold = std::move(hold)](actor_t& a) {
                         // A request needs a figure, a known name for the state and an owner still
                         // alive at this moment. If one is lacking, only the holds below change.
                         if (a.puppet && !name.empty() && !owner.expired()) {
                           auto request = (*a.puppet)->request_motion(name, {}, state, false);
                           if (request && a.scene().core) {
                             // The local request handle would be released at the end of this
                             // block, so the watcher made for the owner takes it into its held
                             // list. Without a core there is no watcher, and the handle is dropped
                             // here.
                             auto watcher = pre_shared::make_pre_shared<general::watcher_1_t>(*a.scene().core, owner);
                             watcher->held.push_back(std::move(request));
                           }
                         }
                         // The new hold replaces the earlier ones even when no motion was
                         // requested. A null hold therefore just releases what the actor held
                         // before.
                         a.current_holds.clear();
                         if (hold) a.current_holds.push_back(hold);
                       });
}

handle_t battle_screen_t::pose_command(std::string line, std::uint32_t serial, std::string name, bool forward,
                                       std::shared_ptr<void> hold, double time) {
  // The name is converted once, when the command is made, and the lambda owns the result, so the
  // caller's string may go.
  return actor_command(std::move(line), serial,
                       [name = basic_string_t(name), forward, hold = std::move(hold), time](actor_t& a) {
                         // An empty name or a missing figure skips the pose, but the holds are
                         // still replaced below, just as in motion().
                         if (!name.empty() && a.puppet) (*a.puppet)->pose(name, forward, time);
                         a.current_holds.clear();
                         if (hold) a.current_holds.push_back(hold);
                       });
}

handle_t battle_screen_t::pose(std::uint32_t serial, std::string name, bool forward, std::shared_ptr<void> hold,
                               double time) {
  std::string line = describe("pose", serial, name, forward, hold, time);
  return pose_command(std::move(line), serial, std::move(name), forward, std::move(hold), time);
}

handle_t battle_screen_t::damage_pose(std::uint32_t serial, double time, std::shared_ptr<void> hold) {
  std::string line = describe("damage_pose", serial, time, hold);
  // Uses the name of motion state 8 and passes false for forward. The view is copied into a string
  // of its own, so the pose does not depend on the storage behind it.
  return pose_command(std::move(line), serial, std::string(motion_state(8).view()), false, std::move(hold), time);
}

// Has an effect only while something is playing that is both locked and has its tail set;
// otherwise the figure goes on undisturbed.
handle_t battle_screen_t::proceed(std::uint32_t serial) {
  return actor_command(describe("proceed", serial), serial, [](actor_t& a) {
    if (!a.puppet) return;
    puppet::implement_t& figure = **a.puppet;
    // A pose that has started all its steps gives way to the requests.
    if (figure.now_playing && figure.now_playing->locked && figure.now_playing->tail) figure.reevaluate(false);
  });
}

// ---- holds and tokens -------------------------------------------------------------------------

handle_t battle_screen_t::hold(std::uint32_t serial, std::shared_ptr<warp_t> warp, std::shared_ptr<void> owner) {
  std::string line = describe("hold", serial, warp, owner);
  // A null warp gives a dummy handle instead of a null one, so the caller still gets an object
  // back. It also makes the dereference of warp in the lambda valid.
  if (!warp) return std::make_shared<driver::dummy_t>();
  // The lambda holds a strong reference to owner, so the owner cannot go before the command itself
  // is destroyed, even if the caller lets go at once. The watch below takes a weak reference, as a
  // strong one would keep alive the very object it waits for.
  return actor_command(std::move(line), serial, [this, warp, owner](actor_t& a) {
    std::shared_ptr<warp_executor_t> executor = warp_executor_for(*warp, a);
    // Without an executor nothing is queued, and the owner is not watched.
    if (!executor) return;
    // The executor lasts until the owner has gone and the callback has run.
    container()->push(watch(std::weak_ptr<void>(owner)))->push(callback(std::shared_ptr<void>(std::move(executor))));
  });
}

// The actor shares ownership of the token, so it lives at least as long as its entry in the list.
// A null token is ignored, while the same token attached twice is stored twice.
handle_t battle_screen_t::attach_command(std::string line, std::uint32_t serial, std::shared_ptr<void> token) {
  return actor_command(std::move(line), serial, [token = std::move(token)](actor_t& a) {
    if (token) a.tokens.push_back(token);
  });
}

handle_t battle_screen_t::attach(std::uint32_t serial, std::shared_ptr<void> token) {
  std::string line = describe("attach", serial, token);
  return attach_command(std::move(line), serial, std::move(token));
}

// Handles and other tokens end up in the same list; attach(), attach_to_actor() and
// actor_callback() differ only in parameter type and in the described line.
handle_t battle_screen_t::attach_to_actor(std::uint32_t serial, handle_t handle) {
  std::string line = describe("attach_to_actor", serial, handle);
  return attach_command(std::move(line), serial, std::move(handle));
}

handle_t battle_screen_t::actor_callback(std::uint32_t serial, std::shared_ptr<void> held) {
  std::string line = describe("actor_callback", serial, held);
  return attach_command(std::move(line), serial, std::move(held));
}

// Move tokens are weak, so the actor does not keep them alive. Expired ones are removed from the
// back only, up to the first live one: live, expired, expired becomes live, new, whereas expired,
// live becomes expired, live, new. Code that reads the list must still expect expired entries.
handle_t battle_screen_t::add_move_token(std::uint32_t serial, std::weak_ptr<void> token) {
  std::string line = describe("add_move_token", serial, token);
  return actor_command(std::move(line), serial, [token = std::move(token)](actor_t& a) {
    // A token that has gone before the command runs leaves the list as it is, without the cleanup
    // below.
    if (token.expired()) return;
    while (!a.move_tokens.empty() && a.move_tokens.back().expired()) a.move_tokens.pop_back();
    a.move_tokens.push_back(token);
  });
}

}  // namespace ostrel::Interface
