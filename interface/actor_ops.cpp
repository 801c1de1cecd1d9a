// The battle screen's operations on actors: turning, the moves, scaling,
// fades of a set time, changes of look, hugs, and adding and removing actors.
// Every one traces the line of the facade's default body.
#include <climits>
#include <cmath>
#include <limits>
#include <numbers>

#include "host/gpu/x/d3dx_math.h"
#include "interface/actor.h"
#include "interface/actor_hug.h"
#include "interface/actor_table.h"
#include "interface/battle_screen.h"
#include "interface/describe.h"
#include "interface/speech.h"
#include "platform/d3d/d3d_application.h"
#include "puppet/holder.h"
#include "puppet/puppet.h"

namespace ostrel::Interface {

namespace {

// Stands for "no value" in this file's floats; is_none tests for it, since NaN does not compare
// equal to itself.
constexpr float none_f = std::numeric_limits<float>::quiet_NaN();

// The figure follows the actor's facing unless the row fixes it or the actor is held.
bool figure_turns(const actor_t& actor) {
  if (actor.definition && (actor.definition->flags & actorinf_t::fixed_facing) != 0) return false;
  return !actor.is_held() && actor.puppet && (*actor.puppet)->holder;
}

// -1 degree when the figure is left and up or right and down on the screen,
// +1 degree otherwise.
float screen_bias(const actor_t& actor) {
  // Without the application there is no view to project through, and the bias is 0.
  if (!g_D3DApplication) return 0.0f;
  D3DXVECTOR3 at;
  D3DXMATRIX world;
  // The position is already in world space, so the world matrix must leave it unchanged.
  D3DXMatrixIdentity(&world);
  D3DXVec3Project(&at, &actor.position, &g_D3DApplication->viewport, &g_D3DApplication->projection,
                  &g_D3DApplication->view, &world);
  const bool left = at.x < static_cast<float>(g_D3DApplication->viewport.Width) * 0.5f;
  const bool upper = at.y < static_cast<float>(g_D3DApplication->viewport.Height) * 0.5f;
  constexpr float degree = 0.017453292f;
  // In a 1280 by 720 viewport, a point at (300, 200) is left and upper, so the two flags agree and
  // the result is -1 degree; at (300, 500) they differ and it is +1.
  return left == upper ? -degree : degree;
}

// Sets the screen bias first and the direction second, each on the actor and then on the figure if
// it may turn. A direction outside 0 to 7 stops after the bias, so the bias can be renewed without
// changing the facing.
void turn_actor(actor_t& actor, std::int32_t direction, bool by_screen, bool apply_now) {
  if (by_screen) {
    actor.facing_bias = screen_bias(actor);
    if (figure_turns(actor)) {
      puppet::holder_t& part = *(*actor.puppet)->holder;
      part.facing_bias = actor.facing_bias;
      if (apply_now) part.reset_turn();
    }
  }
  if (static_cast<std::uint32_t>(direction) >= 8u) return;
  // An eighth of a full turn per direction: 2 gives pi/2 and 7 gives 7pi/4.
  const float angle = static_cast<float>(direction) * 2.0f * std::numbers::pi_v<float> * 0.125f;
  // Stored before the test below, so the actor knows its facing even while the figure is held or
  // fixed.
  actor.facing = angle;
  if (!figure_turns(actor)) return;
  puppet::holder_t& part = *(*actor.puppet)->holder;
  part.facing = angle + actor.yaw_offset;
  if (apply_now) part.reset_turn();
}

bool is_none(float v) { return std::isnan(v); }

}  // namespace

// A command that has no screen leaves no trace.
void command_trace_t::write_trace() const {
  if (screen_) screen_->write_trace(line_);
}

// Returns a point of three NaNs when a coordinate or the conversion function is absent; place_on
// and move_point recognise that and leave the actor where it is.
D3DXVECTOR3 battle_screen_t::cell_world(float x, float y, float height) const {
  if (is_none(x) || is_none(y) || !point_to_world_) return {none_f, none_f, none_f};
  return point_to_world_(x, y, height);
}

D3DXVECTOR3 battle_screen_t::cell_world(cell_t cell, float height) const {
  // INT_MIN in either coordinate marks a cell that is none. It must be caught before the
  // conversion to float, which would make an ordinary large number of it.
  if (cell.x == INT_MIN || cell.y == INT_MIN) return {none_f, none_f, none_f};
  return cell_world(static_cast<float>(cell.x), static_cast<float>(cell.y), height);
}

// Gives -1 when no numbering function is set, the same value a destination_t starts with.
std::int32_t battle_screen_t::cell_index(cell_t cell) const { return cell_number_ ? cell_number_(cell) : -1; }

// ---- turning ----------------------------------------------------------------------------

handle_t battle_screen_t::turn(std::uint32_t serial, std::int32_t direction, bool by_screen, bool apply_now) {
  // The trace line is composed when the command is made, and the body takes its arguments by
  // value, so neither depends on the caller's variables later.
  return actor_command(describe("turn", serial, direction, by_screen, apply_now), serial,
                       [direction, by_screen, apply_now](actor_t& a) { turn_actor(a, direction, by_screen, apply_now); });
}

handle_t battle_screen_t::with_actor(std::uint32_t serial, std::int32_t direction, bool screen_side, bool at_once) {
  // Has the same effect as turn; only the name in the trace line differs.
  return actor_command(describe("with_actor", serial, direction, screen_side, at_once), serial,
                       [direction, screen_side, at_once](actor_t& a) { turn_actor(a, direction, screen_side, at_once); });
}

// ---- moves ------------------------------------------------------------------------------

namespace {

// Moves the ground point to the world point at the cell; nothing when the
// point is none.
void place_on(actor_t& actor, const D3DXVECTOR3& at, cell_t cell, std::int32_t index) {
  // Returns before the cell is touched, so the cell and the position never disagree because of a
  // missing point.
  if (is_none(at.x) || is_none(at.z)) return;
  if (actor.cell != cell) {
    actor.cell = cell;
    actor.cell_index = index;
  }
  actor.set_base_position(at);
}

}  // namespace

handle_t battle_screen_t::move(std::uint32_t serial, cell_t cell) {
  // Keeps the height the actor has when the body runs, not the one it had when the command was
  // made.
  return actor_command(describe("move", serial, cell), serial, [this, cell](actor_t& a) {
    place_on(a, cell_world(cell, a.base_position.y), cell, cell_index(cell));
  });
}

handle_t battle_screen_t::make_move_callback(std::uint32_t serial, cell_t cell) {
  return actor_command(describe("make_move_callback", serial, cell), serial, [this, cell](actor_t& a) {
    place_on(a, cell_world(cell, a.base_position.y), cell, cell_index(cell));
  });
}

handle_t battle_screen_t::move_height(std::uint32_t serial, cell_t cell, float height) {
  // A missing height means 0 here, unlike in move, which keeps the actor's current height.
  return actor_command(describe("move_height", serial, cell, height), serial, [this, cell, height](actor_t& a) {
    place_on(a, cell_world(cell, is_none(height) ? 0.0f : height), cell, cell_index(cell));
  });
}

handle_t battle_screen_t::move_point(std::uint32_t serial, float_point_t point, float height) {
  return actor_command(describe("move_point", serial, point, height), serial, [this, point, height](actor_t& a) {
    const D3DXVECTOR3 at = cell_world(point.first, point.second, is_none(height) ? 0.0f : height);
    // This test also guards the rounding below, since converting NaN to an integer is undefined: a
    // NaN coordinate has already produced a NaN point.
    if (is_none(at.x) || is_none(at.z)) return;
    // Ties go to the even cell.
    const cell_t cell{static_cast<std::int32_t>(std::nearbyint(point.first)),
                      static_cast<std::int32_t>(std::nearbyint(point.second))};
    // The actor stands at the exact point, while its cell is the nearest whole one: (2.5, 3.5) is
    // recorded as cell (2, 4).
    place_on(a, at, cell, cell_index(cell));
  });
}

namespace {

// Changes the height alone; the cell, x and z stay, and a missing height changes nothing.
void set_actor_height(actor_t& actor, float height) {
  if (is_none(height)) return;
  actor.set_base_position({actor.base_position.x, height, actor.base_position.z});
}

}  // namespace

handle_t battle_screen_t::set_height(std::uint32_t serial, float height) {
  return actor_command(describe("set_height", serial, height), serial,
                       [height](actor_t& a) { set_actor_height(a, height); });
}

handle_t battle_screen_t::make_place_callback(std::uint32_t serial, double height) {
  // The height is traced as a double and narrowed to float only in the body; NaN survives the
  // conversion and still means no change.
  return actor_command(describe("make_place_callback", serial, height), serial,
                       [height](actor_t& a) { set_actor_height(a, static_cast<float>(height)); });
}

// ---- scale, timed fades, look ------------------------------------------------------------

handle_t battle_screen_t::scale(std::uint32_t serial, float scale, double seconds) {
  return actor_command(describe("scale", serial, scale, seconds), serial, [scale, seconds](actor_t& a) {
    // A time of 0 or less, or NaN, sets the scale directly, and the refresh is skipped when the
    // value is already in place.
    if (seconds > 0.0) {
      a.scale(scale, seconds);
    } else if (a.scale_anim != scale) {
      a.scale_anim = scale;
      a.refresh_scale();
    }
  });
}

handle_t battle_screen_t::alpha(std::uint32_t serial, double first, double second, double third, double fourth) {
  return actor_command(describe("alpha", serial, first, second, third, fourth), serial,
                       [first, second, third, fourth](actor_t& a) { a.time_alpha(first, second, third, fourth); });
}

handle_t battle_screen_t::modify(std::uint32_t serial, std::int32_t definition_id, float scale,
                                 std::int32_t footer_kind) {
  return actor_command(describe("modify", serial, definition_id, scale, footer_kind), serial,
                       [definition_id, scale, footer_kind](actor_t& a) {
                         a.change_appearance(definition_id, scale, footer_kind);
                       });
}

handle_t battle_screen_t::make_modify_actor_callback(std::uint32_t serial, std::int32_t actor_id) {
  // The new figure keeps the scale the actor is drawn at.
  return actor_command(describe("make_modify_actor_callback", serial, actor_id), serial,
                       [actor_id](actor_t& a) { a.change_appearance(actor_id, a.scale_value, 0); });
}

// ---- hugs -------------------------------------------------------------------------------

handle_t battle_screen_t::begin_hug(std::uint32_t serial, std::uint32_t holder, bool skip_carry) {
  return actor_command(describe("begin_hug", serial, holder, skip_carry), serial,
                       [this, holder, skip_carry](actor_t& a) {
                         // The serial names the actor being held. The holder is looked up when the
                         // body runs, and if it is not found nothing happens.
                         if (std::shared_ptr<actor_t> h = actor(holder)) a.begin_hug(*h, skip_carry);
                       });
}

handle_t battle_screen_t::make_begin_hug_callback(std::uint32_t holder, std::uint32_t held, bool flag) {
  // The holder comes first in this signature, but the command is still made for the held actor, as
  // in begin_hug.
  return actor_command(describe("make_begin_hug_callback", holder, held, flag), held,
                       [this, holder, flag](actor_t& a) {
                         if (std::shared_ptr<actor_t> h = actor(holder)) a.begin_hug(*h, flag);
                       });
}

handle_t battle_screen_t::rehug(std::uint32_t serial, std::uint32_t holder) {
  return actor_command(describe("rehug", serial, holder), serial, [this, holder](actor_t& a) {
    // Needs the holder to be present at this moment; otherwise the actor is left as it was.
    if (std::shared_ptr<actor_t> h = actor(holder)) a.rehug(*h);
  });
}

namespace {

void end_actor_hug(actor_t& actor) {
  // The actor refers to its hug weakly. Locking it keeps the hug alive throughout end_hug, and an
  // actor without a live hug is left alone.
  if (std::shared_ptr<actor_t::hug_t> live = actor.hug.lock()) live->end_hug(false);
}

}  // namespace

handle_t battle_screen_t::end_hug(std::uint32_t serial) {
  return actor_command(describe("end_hug", serial), serial, [](actor_t& a) { end_actor_hug(a); });
}

handle_t battle_screen_t::make_end_hug_callback(std::uint32_t serial) {
  return actor_command(describe("make_end_hug_callback", serial), serial, [](actor_t& a) { end_actor_hug(a); });
}

// ---- adding and removing ------------------------------------------------------------------

handle_t battle_screen_t::add_actor_callback(std::shared_ptr<unit_actor_init_t> init) {
  // A null init is still traced, through the overload that takes the pointer, but its body then
  // adds nothing.
  std::string line = init ? describe("add_actor_callback", *init) : describe("add_actor_callback", init);
  // The body shares ownership of init, so the data lasts until the command is done with it.
  return make_command(std::move(line), [this, init] {
    if (init) make_actor(init);
  });
}

handle_t battle_screen_t::remove_actor(std::uint32_t serial) {
  // Built with make_command because it needs only the serial, not the actor itself.
  return make_command(describe("remove_actor", serial), [this, serial] { erase_actor(serial); }, {}, serial);
}

// ---- speech ---------------------------------------------------------------------------------

handle_t battle_screen_t::voice(std::uint32_t serial, std::int32_t kind) {
  return make_command(describe("voice", serial, kind), [this, serial, kind] {
    play_voice_request({static_cast<std::int32_t>(serial), 0, kind}, *core_, {});
  }, {}, serial);
}

handle_t battle_screen_t::voice(std::uint32_t serial, std::int32_t kind, serials_t replies) {
  // The replies appear in the trace line only; what is played is the same as in the overload
  // without them.
  return make_command(describe("voice", serial, kind, replies), [this, serial, kind] {
    play_voice_request({static_cast<std::int32_t>(serial), 0, kind}, *core_, {});
  }, {}, serial);
}

handle_t battle_screen_t::speak(std::shared_ptr<voice_list_t> voices, serials_t replies) {
  // Chooses between the list and the null pointer so that a missing list can be traced without
  // being dereferenced; the body then plays nothing.
  std::string line = voices ? describe("speak", *voices, replies) : describe("speak", voices, replies);
  return make_command(std::move(line), [this, voices] {
    if (voices) play_voice_list(*voices, *core_, {});
  });
}

handle_t battle_screen_t::speak_list(voice_list_t voices, serials_t replies) {
  // Must come before the next statement, which moves the list away.
  std::string line = describe("speak_list", voices, replies);
  // The list goes into shared storage, so copies of the body refer to one list instead of each
  // carrying its own.
  return make_command(std::move(line), [this, voices = std::make_shared<voice_list_t>(std::move(voices))] {
    play_voice_list(*voices, *core_, {});
  });
}

}  // namespace ostrel::Interface
