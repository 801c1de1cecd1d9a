/*
 * Keeps at most one visual effect alive for a figure, driven by place(). The request's id doubles
 * as state: nonzero means an effect waits to be made, 0 that the attempt was made. Fading out
 * removes the effect and puts the number back, so the next visible placement makes a new one.
 */
#include "puppet/effect_part.h"

#include "effect/effect.h"
#include "effect/effect_request.h"

namespace ostrel::puppet {

namespace {

// Below this opacity the figure counts as faded out.
constexpr std::uint32_t kVisibleOpacity = 17;
// The table kind an effect the factory left unregistered joins.
constexpr int kRegisterKind = 1;

}  // namespace

effect_t::effect_t(std::int32_t number, bool keep_group, std::int32_t variant, float first, float second)
    : request_(std::make_unique<EffectRequest>()), effect_number_(number), keep_group_(keep_group) {
  request_->id = number;
  request_->variant = variant;
  request_->param1.f = first;
  request_->param2.f = second;
}

std::int32_t effect_t::pending() const { return request_->id; }

effect_t::~effect_t() { remove(); }

void effect_t::remove() {
  CEffect* effect = effect_;
  effect_ = nullptr;
  if (!effect) return;
  if (IsEffectRegistered(effect)) {
    UnregisterEffect(effect);
    // Read after unregistering: a registered effect is deleted here only if it carries kKeep,
    // which place() sets.
    if (effect->m_flags & CEffect::kKeep) delete effect;
  } else {
    delete effect;
  }
}

void effect_t::place(implement_t&, const D3DXVECTOR3& position, float, float scale_y, D3DXVECTOR3,
                     std::uint32_t colour) {
  // The top byte is the opacity: 0x10 (16) removes the effect, 0x11 (17) still shows it.
  if ((colour >> 24) < kVisibleOpacity) {
    remove();
    request_->id = effect_number_;
    return;
  }
  if (effect_) {
    if (position != request_->position) {
      request_->position = position;
      effect_->SetPosition(&request_->position);
    }
    if (scale_y != request_->scale) {
      request_->scale = scale_y;
      effect_->SetScale(scale_y);
    }
    return;
  }
  if (request_->id == 0) return;
  request_->position = position;
  request_->scale = scale_y;
  request_->direction.x = facing;
  const std::uint8_t group = EffectSpawnGroup2;
  // The spawn group is a global, so it is changed just for this creation and then put back.
  EffectSpawnGroup2 = keep_group_ ? 0 : 1;
  CEffect* made = CreateEffectById(*request_);
  EffectSpawnGroup2 = group;
  remove();
  // Cleared even when the creation gave null, so a failed effect is tried again only after a fade.
  request_->id = 0;
  effect_ = made;
  if (!effect_) return;
  if (!(effect_->m_flags & CEffect::kRegistered)) RegisterEffect(effect_, kRegisterKind);
  effect_->m_flags |= CEffect::kKeep;
  effect_->SetPosition(&request_->position);
  effect_->SetScale(request_->scale);
}

}  // namespace ostrel::puppet
