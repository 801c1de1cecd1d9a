/*
 * Plays and draws a puppet's figure as an ISprite. A play call resolves the motion name to an
 * animation record for the current direction, sets or clears the sprite's end hook and starts the
 * record; advance then steps it, and the hook ends a counted play. place writes position, scale,
 * colour and mirroring into the sprite and swaps the image when the facing changes, and render
 * draws that state in the passes it handles. The private helpers expect a sprite to exist, so the
 * public methods test sprite_ before using them.
 */
#include "puppet/sprite.h"

#include <cfloat>
#include <cmath>
#include <optional>
#include <string>

#include "core/graphic.h"
#include "core/nodes.h"
#include "platform/d3d/d3d_application.h"
#include "puppet/puppet.h"
#include "scenario/sprites/ISprite.h"

namespace ostrel::puppet {

namespace {

// The sprite modes of the puppet's passes.
constexpr int kAlphaModes[2] = {0, 1};
// Mode numbers differ from pass numbers: pass 5 draws with mode 2 and pass 6 with mode 4.
constexpr int kPass3Mode = 3;
constexpr int kPass5Mode = 2;
constexpr int kPass6Mode = 4;

// A looping play, and a play that ends at the animation's end.
constexpr std::uint32_t kLoopFlags = ISprite::kStanding | ISprite::kLoop | ISprite::kPlaying;
constexpr std::uint32_t kOnceFlags = ISprite::kStanding | ISprite::kPlaying;

double seconds(const SpriteAnimation* record) { return record ? record->totalMs * 0.001 : 0.0; }

IDirect3DDevice9* device() { return g_D3DApplication ? g_D3DApplication->device : nullptr; }

// Fog off and the sprite marked as drawn by its owner for one draw.
class draw_scope_t {
 public:
  explicit draw_scope_t(ISprite& sprite) : sprite_(sprite) {
    states_.set_render(D3DRS_FOGENABLE, FALSE);
    sprite_.flags |= ISprite::kAutoDraw;
  }
  // The flag is cleared outright, not restored to an earlier value, so scopes on one sprite must
  // not be nested.
  ~draw_scope_t() { sprite_.flags &= ~ISprite::kAutoDraw; }

 private:
  ISprite& sprite_;
  graphic::state_saver_t states_;
};

}  // namespace

// Copies the playing state field by field, so a new ISprite field that affects the picture must be
// added here too. The end hook must stay out: it captures the source's sprite_t and would change
// that part when the copy's play ended.
std::unique_ptr<ISprite> copy_sprite(const ISprite& s) {
  auto c = std::make_unique<ISprite>();
  c->data = s.data;
  c->flags = s.flags;
  c->offsetX = s.offsetX;
  c->offsetY = s.offsetY;
  c->offsetZ = s.offsetZ;
  c->x = s.x;
  c->y = s.y;
  c->z = s.z;
  c->moveX = s.moveX;
  c->moveY = s.moveY;
  c->moveZ = s.moveZ;
  c->rotation = s.rotation;
  c->pivot = s.pivot;
  c->totalTime = s.totalTime;
  c->listDuration = s.listDuration;
  c->listTime = s.listTime;
  c->frame = s.frame;
  c->frameMs = s.frameMs;
  c->frameTime = s.frameTime;
  c->moveSteps = s.moveSteps;
  c->movesDone = s.movesDone;
  c->inList = s.inList;
  c->animation = s.animation;
  c->programStart = s.programStart;
  c->listCursor = s.listCursor;
  c->cursor = s.cursor;
  c->bounds = s.bounds;
  c->blend = s.blend;
  c->scaleX = s.scaleX;
  c->scaleY = s.scaleY;
  c->depthPull = s.depthPull;
  c->color = s.color;
  c->brightness = s.brightness;
  c->speed = s.speed;
  c->filter = s.filter;
  c->owned = 1;
  c->pixelsPerUnit = s.pixelsPerUnit;
  c->depthSpacing = s.depthSpacing;
  // Hooks belong to the source's owner; the copy only shows the frame.
  return c;
}

sprite_t::sprite_t(const basic_string_t& name, int suffix_index) : suffix_index_(suffix_index) {
  sprite_.reset(ISprite::Create(name.c_str(), 3));
  if (sprite_) {
    sprite_->flags &= ~ISprite::kAutoDraw;
    // The puppet steps and draws it; the frame's own passes leave it alone.
    sprite_->owned = 1;
  }
}

sprite_t::sprite_t(std::unique_ptr<ISprite> sprite, int suffix_index)
    : sprite_(std::move(sprite)), suffix_index_(suffix_index) {
  if (sprite_) sprite_->owned = 1;
}

sprite_t::~sprite_t() = default;

// The list receives a copy, so later steps and placements of this part do not change what was
// shared.
void sprite_t::share_drawables(drawables_t& list) {
  if (!sprite_) return;
  list.push_back(std::shared_ptr<ISprite>(copy_sprite(*sprite_)));
}

std::unique_ptr<holder_t> sprite_t::clone() const {
  if (!sprite_) return nullptr;
  auto c = std::make_unique<sprite_t>(copy_sprite(*sprite_), suffix_index_);
  c->direction = direction;
  c->facing = facing;
  c->facing_bias = facing_bias;
  c->flip = flip;
  c->plays_left_ = plays_left_;
  c->overlay_ = overlay_;
  return c;
}

// Looks up the name with this part's suffix and a direction digit; null when the sprite has no
// such animation.
const SpriteAnimation* sprite_t::find(const basic_string_t& name, int digit) const {
  return sprite_->FindAnimationRecord(suffixed_name(name, suffix_index_, digit).view());
}

double sprite_t::motion_length(const basic_string_t& name) {
  if (!sprite_) return 0.0;
  // The first direction that exists supplies the length for all of them; digit 0 is tried last.
  for (int digit : {1, 2, 3, 4, 0}) {
    if (const SpriteAnimation* r = find(name, digit)) return seconds(r);
  }
  return 0.0;
}

double sprite_t::exact_motion_length(const basic_string_t& name) {
  if (!sprite_) return 0.0;
  return seconds(sprite_->FindAnimationRecord(name.view()));
}

// Collects which of the five directions exist and lets choose_direction pick; on success the digit
// is read from direction.index. Otherwise the name is looked up unsuffixed, and the result may be
// null.
const SpriteAnimation* sprite_t::resolve(const basic_string_t& name) {
  bool exists[5];
  for (int digit = 0; digit < 5; ++digit) exists[digit] = find(name, digit) != nullptr;
  if (choose_direction(name, exists)) return find(name, direction.index);
  return sprite_->FindAnimationRecord(name.view());
}

// Callers set playing and the end hook beforehand; a failed start undoes both through stop.
bool sprite_t::start(const SpriteAnimation* record, std::uint32_t flags, double time) {
  if (!sprite_->PlayAnimation(record, time, flags)) {
    stop();
    return false;
  }
  return true;
}

// Leaves the end hook in place, because the hooks call this while they are running; stop clears
// the hook itself.
void sprite_t::finish() {
  sprite_->flags &= ~(ISprite::kPlaying | ISprite::kLoop);
  playing = false;
}

// The hooks end themselves: they clear the sprite's hook (which destroys the
// running closure) only after their last use of what they captured.
void sprite_t::set_counting_hook() {
  sprite_->endHook = [part = this](ISprite*, double) -> int {
    sprite_t* const self = part;
    // With plays_left_ at 3, the first two ends return 1 and keep the loop going; the third brings
    // it to 0, finishes the play and returns 0.
    if (--self->plays_left_ > 0) return 1;
    self->finish();
    self->sprite_->endHook = nullptr;
    return 0;
  };
}

void sprite_t::set_once_hook() {
  sprite_->endHook = [part = this](ISprite*, double) -> int {
    sprite_t* const self = part;
    self->finish();
    self->sprite_->endHook = nullptr;
    return 0;
  };
}

// A motion that cannot be found leaves the current play untouched, whereas play_loop_at stops it.
// The old hook is cleared so that an earlier counted play cannot end this loop.
bool sprite_t::play_loop(const basic_string_t& name, bool random) {
  if (!sprite_) return false;
  const SpriteAnimation* record = resolve(name);
  if (!record) return false;
  playing = true;
  sprite_->endHook = nullptr;
  return start(record, kLoopFlags, random ? random_start(seconds(record)) : 0.0);
}

bool sprite_t::play_loop_at(const basic_string_t& name, double time) {
  if (!sprite_) return false;
  const SpriteAnimation* record = resolve(name);
  if (record) {
    playing = true;
    sprite_->endHook = nullptr;
    if (sprite_->PlayAnimation(record, loop_start(seconds(record), time), kLoopFlags)) return true;
  }
  stop();
  return false;
}

// Plays the motion a given number of times by looping it and counting the ends in the hook. When
// normalising leaves no plays, or a time at or past the end, it starts one non-looping play just
// beyond the length, which shows the final frame and finishes.
bool sprite_t::play_count(const basic_string_t& name, double time, std::int32_t count) {
  if (!sprite_) return false;
  const SpriteAnimation* record = resolve(name);
  if (!record) return false;
  const double length = seconds(record);
  const counted_play_t play = normalise_counted_play(length, time, count);
  playing = true;
  bool started;
  if (play.count > 0 && play.time < length) {
    plays_left_ = play.count;
    set_counting_hook();
    started = start(record, kLoopFlags, play.time);
  } else {
    set_once_hook();
    started = start(record, kOnceFlags, next_double_up(length));
  }
  if (!started) return false;
  // The first step reads past a start at the very end, so a play shown at
  // its end ends at once.
  sprite_->Step(DBL_MIN);
  return true;
}

void sprite_t::stop() {
  if (!sprite_) return;
  sprite_->endHook = nullptr;
  finish();
}

void sprite_t::advance(double dt) {
  if (!sprite_) return;
  // A stopped sprite is still stepped, by zero time, so its frame does not move on.
  sprite_->Step(playing ? dt : 0.0);
}

void sprite_t::place(implement_t&, const D3DXVECTOR3& position, float scale_x, float scale_y, D3DXVECTOR3 rotation,
                     std::uint32_t colour) {
  if (!sprite_) return;
  // The direction is worked out again only when the facing or its bias has changed. If the new
  // direction has no animation, the old image goes on.
  if (facing != direction.last_facing || facing_bias != direction.last_bias) {
    const std::int32_t before = direction.index;
    flip = direction_rule(direction, facing, facing_bias);
    if (direction.index != before && direction.mode != 0) {
      if (const SpriteAnimation* record = find(direction.motion_name, direction.index)) {
        // The new image continues at the phase the old one had reached; a
        // play's end hook stays with it.
        const double length = seconds(record);
        // An old time of 2.5 s in a new image of 1.0 s continues at 0.5 s. A length of zero gives
        // 0, which also avoids a division by zero in fmod.
        const double at = length > 0.0 ? std::fmod(sprite_->totalTime, length) : 0.0;
        // A stopped sprite shows the new image's frame but stays stopped.
        ISprite::EndHook hook = std::move(sprite_->endHook);
        // A moved-from hook is not sure to be empty, so it is cleared explicitly before the new
        // animation starts.
        sprite_->endHook = nullptr;
        const DWORD flags = sprite_->flags;
        sprite_->PlayAnimation(record, std::isfinite(at) ? at : 0.0, flags | ISprite::kPlaying);
        if (!(flags & ISprite::kPlaying)) sprite_->flags &= ~ISprite::kPlaying;
        sprite_->endHook = std::move(hook);
      }
    }
  }
  // NaN in rotation.z is the signal for no ground cut; any number turns the cut on. The angle
  // itself is not used here.
  if (std::isnan(rotation.z)) {
    sprite_->flags &= ~ISprite::kGroundCut;
  } else {
    sprite_->flags |= ISprite::kGroundCut;
  }
  sprite_->color = colour;
  sprite_->x = position.x;
  sprite_->y = position.y;
  sprite_->z = position.z;
  sprite_->scaleX = scale_x;
  sprite_->scaleY = scale_y;
  if (flip) {
    sprite_->flags |= ISprite::kMirrorX;
  } else {
    sprite_->flags &= ~ISprite::kMirrorX;
  }
}

// Draws the sprite in two alpha-tested rounds. GREATER and LESSEQUAL against the same reference
// split the pixels, so none passes both tests.
void sprite_t::alpha_draw(std::int32_t opacity, render_param_t& params) {
  IDirect3DDevice9* d = device();
  if (!d) return;
  std::optional<graphic::auto_invert_texture01_t> invert;
  if (params.inverted()) invert.emplace();
  {
    graphic::state_saver_t states;
    // A figure that is not fully opaque gets the higher threshold, so fewer of its pixels write
    // depth.
    states.set_render(D3DRS_ALPHAREF, opacity < 255 ? 247 : 128);
    states.set_render(D3DRS_ALPHABLENDENABLE, TRUE);
    // The field's opaque groups leave the blend at one/zero: the soft edges
    // would cover what lies behind them with their black.
    states.set_render(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    states.set_render(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    states.set_render(D3DRS_ALPHATESTENABLE, TRUE);
    // These two states are set directly on the device below, so they are recorded first for the
    // saver to put back.
    states.keep_render(D3DRS_ALPHAFUNC);
    states.keep_render(D3DRS_ZWRITEENABLE);
    draw_scope_t scope(*sprite_);
    // Nearly opaque pixels first, writing depth; the soft edges after them
    // without it, so they never hide what lies behind.
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATER);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    for (int mode : kAlphaModes) sprite_->Draw3D(mode);
    d->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESSEQUAL);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    for (int mode : kAlphaModes) sprite_->Draw3D(mode);
  }
}

void sprite_t::render(const render::pass_t& pass, std::int32_t opacity, render_param_t& params) {
  if (!sprite_ || opacity == 0) return;
  switch (pass.pass) {
    case 1:
      // An overlay figure skips this pass and has its alpha draw in pass 5 instead.
      if (!overlay_) alpha_draw(opacity, params);
      break;
    case 3: {
      draw_scope_t scope(*sprite_);
      sprite_->Draw3D(kPass3Mode);
      break;
    }
    case 5: {
      if (overlay_) {
        graphic::blend_holder_t blend(-1, 0);
        alpha_draw(opacity, params);
      }
      // Made after alpha_draw, whose own scope clears the owner-draw flag when it ends.
      draw_scope_t scope(*sprite_);
      if (params.has_extra_height()) {
        const placement_t pulled = params.pulled_position();
        // The pulled position and scales apply to this one draw only; the placed values are put
        // back so that other passes still use them.
        const float x = sprite_->x, y = sprite_->y, z = sprite_->z;
        const float sx = sprite_->scaleX, sy = sprite_->scaleY;
        sprite_->x = pulled.position.x;
        sprite_->y = pulled.position.y;
        sprite_->z = pulled.position.z;
        sprite_->scaleX = pulled.scale_x;
        sprite_->scaleY = pulled.scale_y;
        sprite_->Draw3D(kPass5Mode);
        sprite_->x = x;
        sprite_->y = y;
        sprite_->z = z;
        sprite_->scaleX = sx;
        sprite_->scaleY = sy;
      } else {
        sprite_->Draw3D(kPass5Mode);
      }
      break;
    }
    case 6: {
      draw_scope_t scope(*sprite_);
      sprite_->Draw3D(kPass6Mode);
      break;
    }
    default:
      break;
  }
}

}  // namespace ostrel::puppet
