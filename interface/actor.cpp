/*
 * Runs one battle figure: it builds the puppet that draws the figure from a definition row and
 * keeps position, scale, shadow, auras and motions in step with it. The constructor sets
 * everything up from the battle's record and the placement; change_appearance later swaps in
 * another puppet and carries the running state across. Most effects are handles: the actor or a
 * caller holds a shared pointer, the lists keep weak ones, and letting go withdraws the effect. An
 * actor can lack a puppet, so the methods check for one before use. The aura makers and the random
 * generator are shared by all actors until the restore step resets them.
 */
#include "interface/actor.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/installed.h"
#include "data/xorshift.h"
#include "effect/effect_state_guard.h"
#include "host/gpu/d3d9_types.h"
#include "interface/actor_holders.h"
#include "interface/actor_hug.h"
#include "interface/actor_table.h"
#include "interface/auras.h"
#include "interface/implement.h"
#include "puppet/definitions.h"
#include "puppet/holder.h"
#include "puppet/puppet.h"

namespace ostrel::Interface {

namespace {

// The literal does not fit a signed 32-bit value and wraps to -2147450881, far below the 2 and 3
// that set_hungry and request_freeze pass.
constexpr std::int32_t opening_priority = 0x80007FFF;
// Radians: a step of 10 degrees, and below it a base of 270 degrees.
constexpr float yaw_step = 0.17453292f;
constexpr float yaw_base = 4.712389f;

// Every kind starts with its maker from the aura table; tests may put
// another in its place until the restore step.
std::map<std::int32_t, aura_maker_t> default_aura_makers() {
  std::map<std::int32_t, aura_maker_t> table;
  // Starts at 1: kind 0 has a slot but no maker, so switching it on leaves the slot empty.
  for (std::int32_t kind = 1; kind < actor_t::aura_slots; ++kind) {
    table[kind] = [](actor_t& actor, std::int32_t k, float param) { return make_aura(actor, k, param); };
  }
  return table;
}

std::map<std::int32_t, aura_maker_t>& aura_makers() {
  static std::map<std::int32_t, aura_maker_t> table = default_aura_makers();
  // The comma expression registers the reset on the first call only. The reset assigns into the
  // same map, so references to the table stay good.
  static const bool registered = (on_restore([] { table = default_aura_makers(); }), true);
  (void)registered;
  return table;
}

std::unique_ptr<Xorshift::xorshift_t<64>>& random_slot() {
  static std::unique_ptr<Xorshift::xorshift_t<64>> slot;
  return slot;
}

// Placements use NaN for "not given"; one such coordinate is enough to discard the whole position.
bool any_nan(const D3DXVECTOR3& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

}  // namespace

// Codes outside 0 to 9 give the empty name at index 0. Codes 4 and 8 share DAMAGE, so a name
// cannot be turned back into its code.
const basic_string_t& motion_state(std::int32_t code) {
  static const basic_string_t names[10] = {"",      "STAND", "HUNGRY", "FREEZE", "DAMAGE",
                                           "DEAD",  "CHARGE", "CAST",   "DAMAGE", "RUN"};
  return names[code >= 0 && code < 10 ? code : 0];
}

// An empty maker removes the entry, after which switch_aura finds nothing and leaves the slot
// empty. Auras already running stay as they are.
void set_aura_maker(std::int32_t kind, aura_maker_t maker) {
  if (maker) {
    aura_makers()[kind] = std::move(maker);
  } else {
    aura_makers().erase(kind);
  }
}

// Made and seeded on first use, and again on the first use after a restore has dropped it. Do not
// keep the reference across a restore.
Xorshift::xorshift_t<64>& actor_random() {
  auto& slot = random_slot();
  if (!slot) {
    static const bool registered = (on_restore([] { random_slot().reset(); }), true);
    (void)registered;
    slot = std::make_unique<Xorshift::xorshift_t<64>>();
    slot->seed_random();
  }
  return *slot;
}

std::shared_ptr<puppet::puppet_t> make_actor_puppet(const actor_scene_t& scene, const actorinf_t* definition,
                                                    bool role_flag, float scale, bool puppet_option, bool flag) {
  // Null here or from a failed build is an expected result: the constructor then stops early and
  // change_appearance keeps the old figure.
  if (!definition) return nullptr;
  const float puppet_scale = scale * definition->scale;
  if (definition->kind == 'E') {
    // An effect figure: its number is the effect's, the role flag keeps the
    // effect out of the battle's effect group.
    return puppet::puppet_t::make_effect(scene.core, scene.layer, definition->number, role_flag, puppet_scale, 0,
                                         definition->effect_a, definition->effect_b, !flag);
  }
  char path[64];
  if (definition->kind == 'M') {
    // The name field may fill all its bytes without a terminator; the extra zeroed byte ends the
    // string.
    char name[sizeof definition->model_name + 1] = {};
    std::memcpy(name, definition->model_name, sizeof definition->model_name);
    std::snprintf(path, sizeof path, "%s\\%s", definition->model_folder(), name);
  } else if (definition->kind == 'S' && definition->number == -1) {
    std::snprintf(path, sizeof path, "BATTLE\\ITEM");
  } else {
    // Padded to at least three digits: 7 gives UNIT\CH007 and 1234 gives UNIT\CH1234.
    std::snprintf(path, sizeof path, "UNIT\\CH%03d", definition->number);
  }
  return puppet::puppet_t::make(scene.core, scene.layer, definition->kind, puppet_scale, basic_string_t(path),
                                !puppet_option, !flag);
}

// ---- residuum --------------------------------------------------------------------------------

residuum_t::residuum_t(const actor_t& actor)
    : definition_(actor.definition), position_(actor.position), base_position_(actor.base_position) {
  // Copied at once, because drawn_scale returns the address of a member that its next call
  // overwrites.
  scale_ = *actor.drawn_scale();
  depth_ = actor.depth_factor();
}

// ---- the actor ---------------------------------------------------------------------------------

actor_t::actor_t(const std::shared_ptr<actor_t>& self, implement_t* facade, const actor_scene_t& scene,
                 std::weak_ptr<residua_t> residua_map, const unit_actor_init_t& init,
                 const actor_placement_t& placement)
    : facade_(facade), scene_(scene) {
  // Kept as a weak pointer; a strong one would make the actor own itself and never be destroyed.
  weak_this_ = self;
  // The battle's record: serial is the unit, actor_id the row, actor_kind
  // the footer kind, area_size the side, stage_value the shadow density,
  // first_flag the flag byte, mode and mode_value the aura, third_flag the
  // puppet option, fourth_flag the role flag.
  const actorinf_t* row = placement.definition;
  unit_id = init.serial;
  definition_id = init.actor_id;
  definition = row;
  size = init.area_size;
  shadow_density = init.stage_value;
  flag_a = init.first_flag;
  aura_param = init.mode_value;
  puppet_option = placement.puppet_option;
  role_flag = placement.role_flag;
  residua = std::move(residua_map);

  puppet = make_actor_puppet(scene_, row, role_flag, init.scale, puppet_option, true);

  // Moves from the base position to the middle of a square of size x size cells, 5 units each:
  // size 1 gives 0, size 2 gives 2.5 and size 3 gives 5, towards +x and -z.
  const float half = static_cast<float>(size - 1) * 5.0f * 0.5f;
  offset = D3DXVECTOR3(half, 0.0f, -half);
  position = base_position + offset;
  initial_scale = scale_value = init.scale;
  initial_footer_kind = init.actor_kind;
  // The row's flag overrides the record's kind. initial_footer_kind keeps the record's own, which
  // change_appearance falls back on.
  footer_kind = row && (row->flags & actorinf_t::footer_3) ? 3 : init.actor_kind;
  final_kind = footer_kind == 13;

  if (row && (row->flags & actorinf_t::fixed_facing)) {
    const double u = actor_random().canonical();
    // Picks one of 13 directions: r runs from 0 to 12, so the yaw lies between 270 - 60 and 270 +
    // 60 degrees. The min guards against a draw that rounds up to 13.
    const int r = std::min(12, static_cast<int>(u * 13.0));
    yaw_offset = static_cast<float>(r - 6) * yaw_step + yaw_base;
  }
  if (!(placement.cell == cell)) {
    cell = placement.cell;
    cell_index = placement.cell_index;
  }
  // Everything below needs both. Without them the actor keeps the fields set so far but gets no
  // motion, shadow or aura.
  if (!puppet || !row) return;
  puppet::implement_t& p = **puppet;
  char opening[sizeof row->opening_motion + 1] = {};
  std::memcpy(opening, row->opening_motion, sizeof row->opening_motion);
  if (opening[0] != '\0') holds.push_back(p.request_motion(basic_string_t(opening), {}, opening_priority, true));
  // Without a world position the base stays at its default and the puppet is not moved.
  if (!any_nan(placement.world)) {
    base_position = placement.world;
    position = base_position + offset;
    p.base_position = position;
  }
  if (p.holder) {
    // A given facing is added to the random yaw. Without one the holder is touched only if there
    // is a yaw, so it otherwise keeps its own facing.
    if (!std::isnan(placement.facing)) {
      p.holder->facing = yaw_offset + placement.facing;
    } else if (yaw_offset != 0.0f) {
      p.holder->facing = yaw_offset;
    }
  }
  // Only the height offset follows the figure's scale; the depth offset is used as it stands.
  p.local_offset = D3DXVECTOR3(0.0f, row->y_offset * init.scale, row->z_offset);
  p.angle = 0.01f;
  p.set_depth(row->depth_pull, 1.0f);
  if (row->kind == 'M' || row->kind == 'm') install_render_callback();
  set_shadow_from_row();
  if (p.holder) {
    facing = p.holder->facing;
    facing_bias = p.holder->facing_bias;
  }
  // Mode 0 means no aura. If the row's flags name the same kind again, the second call changes
  // nothing, since switch_aura leaves a filled slot alone.
  if (init.mode != 0) switch_aura(init.mode, true, aura_param);
  if (row->flags & actorinf_t::aura_1) switch_aura(1, true, aura_param);
  if (row->flags & actorinf_t::aura_3) switch_aura(3, true, aura_param);
  if (row->flags & actorinf_t::aura_4) switch_aura(4, true, aura_param);
  set_floating((row->flags & actorinf_t::floats) != 0);
}

actor_t::~actor_t() {
  // Ends the hug only when this actor is the one held; one in which it is not goes on.
  if (std::shared_ptr<hug_t> live = hug.lock()) {
    if (live->held_ptr == this) live->end_hug(false);
  }
  // Has to run while the puppet still exists, because the residuum reads scale and depth from it.
  // An entry already there for this unit is kept.
  if (std::shared_ptr<residua_t> map = residua.lock()) map->try_emplace(unit_id, *this);
  while (!holds.empty()) holds.pop_back();
  // The puppet is shared and may outlive the actor, so the callback is taken off.
  if (puppet) (*puppet)->set_render_callback({});
}

// The result points at a member refreshed by each call: copy the value before calling again.
const D3DXVECTOR2* actor_t::drawn_scale() const {
  scale_read_ = puppet ? D3DXVECTOR2((*puppet)->scale_x, (*puppet)->scale_y) : D3DXVECTOR2(1.0f, 1.0f);
  return &scale_read_;
}

float actor_t::depth_factor() const { return puppet ? (*puppet)->depth : 1.0f; }

void actor_t::set_shadow_from_row() {
  if (!puppet || !definition) return;
  (*puppet)->set_shadow(definition->shadow_size, static_cast<float>(shadow_density),
                        D3DXVECTOR3(0.0f, 0.0f, -definition->z_offset));
}

void actor_t::install_render_callback() {
  if (!puppet) return;
  // The actor owns the puppet and the puppet owns the callback, so a strong pointer here would
  // close a cycle and neither would be freed.
  std::weak_ptr<actor_t> weak = weak_from_this();
  (*puppet)->set_render_callback([weak](const puppet::render_callback_param_t& param) {
    if (std::shared_ptr<actor_t> self = weak.lock()) return self->model_render(param.begin);
    return false;
  });
}

// Called in pairs around the drawing of a figure: begin changes the device state and notes what it
// changed, end puts back just that. The result is false on every path.
bool actor_t::model_render(bool begin) {
  IDirect3DDevice9* device = EffectDevice();
  if (begin) {
    if (!facade_) return false;
    // Under a darkness the figures keep their light: its light is off and
    // the stage's own ambient on while they draw.
    const dark_state_t query = facade_->cockpit().dark_state();
    if (!query.applied || !device) return false;
    BOOL enabled = FALSE;
    // A negative slot means there is no light to switch. The light is noted only if it was on, so
    // the end call never turns on one that was off before.
    if (query.light_slot >= 0 && SUCCEEDED(device->GetLightEnable(static_cast<DWORD>(query.light_slot), &enabled)) &&
        enabled) {
      device->LightEnable(static_cast<DWORD>(query.light_slot), FALSE);
      saved_light = query.light_slot;
      light_switched = true;
    }
    DWORD ambient = 0;
    if (SUCCEEDED(device->GetRenderState(D3DRS_AMBIENT, &ambient))) {
      saved_ambient = ambient;
      if (ambient != query.ambient) {
        ambient_switched = true;
        device->SetRenderState(D3DRS_AMBIENT, query.ambient);
      }
    }
    return false;
  }
  // Goes by the notes and not by the current darkness, so the state comes back even if the
  // darkness ended in between. The notes are cleared even without a device.
  if (ambient_switched) {
    ambient_switched = false;
    if (device) device->SetRenderState(D3DRS_AMBIENT, saved_ambient);
  }
  if (light_switched) {
    light_switched = false;
    if (device) device->LightEnable(static_cast<DWORD>(saved_light), TRUE);
  }
  return false;
}

// Safe to repeat: switching on a running aura keeps it with its old parameter, and kinds out of
// range are ignored. To change the parameter, switch off first.
void actor_t::switch_aura(std::int32_t kind, bool on, float param) {
  if (kind < 0 || kind >= aura_slots) return;
  std::shared_ptr<aura_t>& slot = auras[static_cast<std::size_t>(kind)];
  if (!on) {
    slot.reset();
    return;
  }
  if (slot) return;
  auto& makers = aura_makers();
  auto found = makers.find(kind);
  if (found != makers.end() && found->second) slot = found->second(*this, kind, param);
}

void actor_t::change_appearance(std::int32_t new_id, float new_scale, std::int32_t new_footer_kind) {
  bool occupied[aura_slots];
  for (int i = 0; i < aura_slots; ++i) occupied[i] = auras[static_cast<std::size_t>(i)] != nullptr;
  const actorinf_t* row = actorinf_t::find(new_id);
  if (!row) return;
  // The new puppet is complete before the actor changes, so an unknown id or a failed build leaves
  // the old appearance whole.
  std::shared_ptr<puppet::puppet_t> made = make_actor_puppet(scene_, row, role_flag, new_scale, puppet_option, true);
  if (!made) return;
  // Freeze and inversion act on a puppet, so they are applied anew to the one about to take over.
  if (std::shared_ptr<stop_passive_t> holder = stop_passive.lock()) holder->reapply(made.get());
  if (std::shared_ptr<invert_color_t> holder = invert_color.lock()) holder->reapply(made.get());
  puppet::implement_t& to = **made;
  if (puppet) {
    puppet::implement_t& from = **puppet;
    to.base_position = from.base_position;
    to.local_offset = from.local_offset;
    if (to.holder && from.holder) {
      to.holder->facing = from.holder->facing;
      to.holder->facing_bias = from.holder->facing_bias;
    }
    to.angle = from.angle;
    to.set_depth(from.depth, 1.0f);
    using list_t = puppet::implement_t::modifier_list_t;
    to.adopt_colours(from.snapshot_modifiers(list_t::colour));
    to.adopt_brightness(from.snapshot_modifiers(list_t::brightness));
    for (const auto& alpha : from.snapshot_modifiers(list_t::alpha)) {
      if (!alpha) continue;
      if (!to.alpha_mods) to.alpha_mods = std::make_unique<std::vector<std::weak_ptr<const double>>>();
      // Stored weakly, so each fade still ends when its owner lets go and not when the puppet was
      // changed.
      to.alpha_mods->push_back(std::static_pointer_cast<const double>(alpha));
    }
    // Something else may still hold the old puppet; it must no longer call into this actor.
    from.set_render_callback({});
  }
  scale_value = new_scale;
  definition_id = row->id;
  definition = row;
  puppet = std::move(made);
  // Relative to the first scale: from 1.0 to 1.5 gives 1.5, which height() multiplies in.
  scale_ratio = new_scale / initial_scale;
  if (row->kind == 'M' || row->kind == 'm') install_render_callback();
  set_shadow_from_row();
  // Puts the slots back as they were on entry. Auras still running are not made again;
  // figure_changed tells them of the new puppet instead.
  for (int i = 0; i < aura_slots; ++i) switch_aura(i, occupied[i], aura_param);
  for (const auto& aura : auras) {
    if (aura) aura->figure_changed(*this);
  }
  set_floating((row->flags & actorinf_t::floats) != 0);
  footer_kind = new_footer_kind != 0 ? new_footer_kind : initial_footer_kind;
  // Kinds 1 to 6 keep the unit's marker and final_kind; for others both are dropped.
  if (footer_kind >= 1 && footer_kind <= 6) return;
  final_kind = false;
  if (facade_) facade_->markers().erase(unit_id);
}

// An unchanged position returns early and does not set moved_mark. While the actor is held its own
// position is updated but the puppet stays where it is.
void actor_t::set_base_position(const D3DXVECTOR3& p) {
  if (p == base_position) return;
  base_position = p;
  position = p + offset;
  if (!is_held() && puppet) (*puppet)->base_position = position;
  if (moved_mark) *moved_mark = true;
}

// Has no early return, unlike set_base_position, so it can bring the puppet back in line after a
// hold or a change of offset. It leaves moved_mark alone.
void actor_t::update_position() {
  position = base_position + offset;
  if (!is_held() && puppet) (*puppet)->base_position = position;
}

// The newest publisher still alive wins; expired ones on top are dropped on the way. The pointer
// belongs to that publisher and is good only while it lives. Null means nobody publishes.
const D3DXVECTOR3* actor_t::current_position() {
  while (!position_publishers.empty()) {
    if (std::shared_ptr<D3DXVECTOR3> live = position_publishers.back().lock()) return live.get();
    position_publishers.pop_back();
  }
  return nullptr;
}

bool actor_t::is_held() const {
  std::shared_ptr<hug_t> live = hug.lock();
  return live && live->held_ptr == this && live->state != hug_t::done;
}

// For example a drawn scale of 1.2, a row height of 2 and a ratio of 1.5 give 3.6. Without a
// usable row height or a puppet the answer is 1.
float actor_t::height() const {
  if (!definition || std::isnan(definition->height) || !puppet) return 1.0f;
  return (*puppet)->scale_y * definition->height * scale_ratio;
}

void actor_t::refresh_scale() {
  float s = scale_anim;
  // Removes dead factors and multiplies the live ones in the same pass: scale_anim 1 with factors
  // 0.5 and 3 gives 1.5.
  std::erase_if(scale_factors, [&s](const std::weak_ptr<float>& w) {
    std::shared_ptr<float> f = w.lock();
    if (!f) return true;
    s *= *f;
    return false;
  });
  if (!puppet) return;
  (*puppet)->scale_x = s;
  (*puppet)->scale_y = s;
}

// The caller owns the factor and the list only watches it. Changing or dropping it shows at the
// next refresh_scale, not at once.
std::shared_ptr<float> actor_t::add_scale_factor(float f) {
  auto factor = std::make_shared<float>(f);
  scale_factors.push_back(factor);
  if (f != 1.0f) refresh_scale();
  return factor;
}

std::shared_ptr<double> actor_t::add_alpha_factor(double v) {
  // Without a puppet the caller still gets a valid handle, though nothing reads it.
  if (!puppet) return std::make_shared<double>(v);
  return (*puppet)->add_alpha(v);
}

void actor_t::set_hungry(bool on) {
  if (!on) {
    hungry_motion.reset();
    return;
  }
  // A second call while hungry keeps the running request. Without a puppet nothing is stored, so a
  // later call can try again.
  if (hungry_motion || !puppet) return;
  current_holds.clear();
  hungry_motion = (*puppet)->request_motion(motion_state(2), {}, 2, true);
}

// Works on the puppet it is given, not the actor's own, so it can also serve one not yet
// installed. The caller must keep the handle.
std::shared_ptr<void> actor_t::request_freeze(puppet::puppet_t& target) {
  return target->request_motion(motion_state(3), {}, 3, false);
}

// Inversion is added in either case, the stop only with freeze. Both are tied to the owner, so a
// null one is refused.
void actor_t::take_along(std::shared_ptr<const void> owner, bool freeze) {
  if (!owner) return;
  invert_color_t::add(*this, owner, freeze);
  if (freeze) stop_passive_t::add(*this, owner);
}

}  // namespace ostrel::Interface
