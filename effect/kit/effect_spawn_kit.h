// What every spawning piece of the effects shares: the emission count of a
// periodic emitter, the fresh random fraction, colour helpers and the set-up
// of the billboard tracks the spawn functions use again and again.
#pragma once

#include <cmath>
#include <cstdint>
#include <initializer_list>

#include "effect/billboard_track.h"

#include "effect/ease.h"
#include "effect/effect_random.h"
#include "host/gpu/x/d3dx_math.h"

class CBillboard;
class CPrimitive;
class CEffectModel;
struct ModelDesc;
struct EffectResources;

// The emissions of period `interval` in the step dt that ended at `time`:
// floor(time / interval) - floor((time - dt) / interval), each quotient as an
// unsigned 64-bit count. An interval of 0 emits nothing; a negative or NaN
// quotient counts 0, so a step never emits a wrapped-around count.
std::uint64_t EmissionCount(double time, double dt, double interval);
// The same count with each quotient truncated toward zero instead: a quotient
// between -1 and 0 counts 0, so a step that ends at 0 from below counts one
// tick and a delayed clock ticks while it is still negative. NaN quotients
// count 0 and huge ones saturate, so the result is never a wrapped count.
std::int64_t TruncatedTicks(double time, double dt, double interval);
// Whether the step dt that ended at `time` reached the moment `at`: the step
// covers (time - dt, time], so a step that ends exactly on the moment counts
// it and the next does not, even when time - dt rounds just below it; a step
// of 0 (an effect's first update) never does.
bool Crossed(double time, double dt, double at);

// One fresh fraction of the shared engine (0 to 1): the bolts draw some for
// each of their points every few frames.
inline float SpawnFraction() { return UnitFraction(); }
// A fraction for a full turn: never 1, so 2 pi times it stays below a turn.
float TurnFraction();

// The colour's red, green and blue under a new alpha byte.
inline std::uint32_t WithAlpha(std::uint32_t argb, std::uint32_t alpha) {
  return (argb & 0xFFFFFFu) | (alpha & 0xFFu) << 24;
}
inline std::uint32_t HalveAlpha(std::uint32_t argb) { return WithAlpha(argb, (argb >> 24) / 2); }
// The alpha k/5 of a colour: k times the truncated fifth of its alpha byte.
inline std::uint32_t AlphaFifths(std::uint32_t argb, std::uint32_t k) { return WithAlpha(argb, k * ((argb >> 24) / 5)); }

// The direction of a heading about the vertical axis: (sin a, 0, cos a).
inline D3DXVECTOR3 YawDirection(float angle) { return D3DXVECTOR3(std::sin(angle), 0, std::cos(angle)); }

// Track set-up: each track runs from the billboard's description value.
void LerpPositionTo(CBillboard* b, const D3DXVECTOR3& target, EaseFunc curve);
void LerpSizeTo(CBillboard* b, float w, float h, EaseFunc curve);
void LerpOffsetTo(CBillboard* b, float x, float y, EaseFunc curve);
void LerpRotationTo(CBillboard* b, float rotation, EaseFunc curve);
// Red, green, blue and alpha as fractions of 255.
void LerpColorTo(CBillboard* b, std::uint32_t argb, EaseFunc curve);
void LerpColorTo(CBillboard* b, const float* rgba, EaseFunc curve);
// The alpha (a fraction of 255) from the description's toward `alpha`.
void LerpAlphaTo(CBillboard* b, float alpha, EaseFunc curve);
// Alpha in over the fraction `in` of the life, out from the fraction `out`.
void FadeAlpha(CBillboard* b, float in, float out, EaseFunc curve = EaseLinear);
void MoveWithVelocity(CBillboard* b, const D3DXVECTOR3& velocity, EaseFunc curve);
void ThrowBallistic(CBillboard* b, const D3DXVECTOR3& velocity, const D3DXVECTOR3& gravity, EaseFunc curve);
// A linear-eased ballistic track given per life: velocity travel / D and
// acceleration pull / D^2. A life of 0 or less sets no track, so the piece
// is born dead instead of flying off to infinity.
void ThrowOverLife(CBillboard* b, const D3DXVECTOR3& travel, const D3DXVECTOR3& pull, double duration);
// A "ball_02" streak standing on `base` (its lower edge there) on layer 2
// without depth test: half-width w / 2 growing to 1.25 w by 5 w, half a turn
// to the left or the right, faded in over 0.4 and out from 0.9. Null when the
// picture is missing.
CBillboard* SpawnTurningStreak(const D3DXVECTOR3& base, double life, float w, std::uint32_t argb, bool left);
// The rotation turning at `rate` radians per second of the eased age.
void SpinAt(CBillboard* b, float rate, EaseFunc curve);
// A streak: the quad keeps the direction as its up edge and faces the camera.
void AlignStreak(CPrimitive* p, const D3DXVECTOR3& direction);

// A mesh effect's description: position, scale, rotation, the two colours
// and the texture rectangle (u0, v0, u1, v1).
ModelDesc MakeModelDesc(const D3DXVECTOR3& position, const D3DXVECTOR3& scale, float rotation, std::uint32_t color1,
                        std::uint32_t color2, std::initializer_list<float> rect);
// One track of a mesh effect with its values A (and B).
void SetModelTrack(CEffectModel* model, int track, TrackInterpolator interpolator, EaseFunc curve,
                   std::initializer_list<float> a, std::initializer_list<float> b = {});

// Keeps the named effect picture loaded in the holder while it lives.
void HoldEffectTexture(EffectResources& resources, const char* name);
