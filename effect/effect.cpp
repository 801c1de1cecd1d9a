#include "effect/effect.h"

#include <algorithm>
#include <climits>
#include <cstddef>

#include "base/installed.h"
#include "effect/effect_camera.h"
#include "effect/effect_resources.h"
#include "effect/effect_sound_list.h"
#include "effect/effect_state_guard.h"
#include "platform/d3d/d3d_application.h"

SlotTable<CEffect> EffectTable;
std::int32_t EffectLayerCounts[kEffectLayerCount] = {};
double EffectFrameTime = 0;
std::uint32_t EffectUpdateMask = 0xFFFFFFFF;
std::int32_t EffectDrawLayer = 16;
std::uint32_t EffectDrawMask = 0xFFFFFFFF;
std::uint8_t EffectSpawnGroup2 = 0;
std::int32_t EffectVolume = 100;

namespace {

EffectTableObserver g_table_observer = nullptr;
// Counts every registration and removal, so a walk over the table can tell
// whether the table changed under it.
std::uint64_t g_table_changes = 0;

bool layer_in_range(std::int32_t layer) { return layer >= 0 && layer < kEffectLayerCount; }

// The layer of the effect in each slot of the table (kNoLayer where the
// slot is empty), kept beside the table by the functions that fill and
// empty its slots: a draw pass walks the table once for each layer, and
// reading each effect's own layer would wait on memory for every effect of
// every other layer. An effect's layer never changes once it is made.
constexpr std::int32_t kNoLayer = INT32_MIN;
std::vector<std::int32_t> g_slot_layers;

void note_slot(std::int32_t index, const CEffect* effect) {
  if (index < 0) return;
  const auto at = static_cast<std::size_t>(index);
  if (at >= g_slot_layers.size()) g_slot_layers.resize(at + 1, kNoLayer);
  g_slot_layers[at] = effect ? effect->m_layer : kNoLayer;
}

// Whether the slot may hold an effect of the layer: false only where the
// layers beside the table say it does not.
bool slot_may_be_on(std::int32_t index, std::int32_t layer) {
  const auto at = static_cast<std::size_t>(index);
  return g_slot_layers.size() != EffectTable.slots.size() || g_slot_layers[at] == layer;
}

void count_layer(std::int32_t layer, int delta) {
  if (layer_in_range(layer)) EffectLayerCounts[layer] += delta;
}

// Thousands of effects lie wherever they were allocated: a walk over the
// table asks for the head of the effect a few slots ahead (its virtual
// table, layer, flags and time, and the first fields of its own that an
// update or draw reads) before it gets there. The most numerous effects of
// a heavy frame are bolts, whose update reads their points and the curve
// after them (a bolt of 8 segments reaches past 370 bytes) and whose draw
// reads the points alone (past 260): the walks ask for that much, through
// the line holding its last byte, as the effect seldom starts a line.
// Forced inline: the compiler counts a prefetch as no effect, and drops a
// call it kept out of line.
constexpr std::int32_t kPrefetchAhead = 4;
constexpr std::size_t kUpdatePrefetchBytes = 384;
constexpr std::size_t kDrawPrefetchBytes = 320;

template <std::size_t kBytes>
[[gnu::always_inline]] inline void prefetch_effect(std::int32_t index) {
  if (index >= EffectTable.Count()) return;
  if (const CEffect* effect = EffectTable.slots[static_cast<std::size_t>(index)]) {
    const char* bytes = reinterpret_cast<const char*>(effect);
    for (std::size_t at = 0; at < kBytes; at += 64) __builtin_prefetch(bytes + at);
    __builtin_prefetch(bytes + kBytes - 1);
  }
}

void update_one_effect(CEffect* effect) {
  if (!effect) return;
  double step = (effect->m_updateMask & EffectUpdateMask) ? EffectFrameTime : 0.0;
  if (effect->m_time < 0) {
    effect->m_time += step;
    if (effect->m_time < 0) return;
    step = effect->m_time;
    effect->m_time = 0;
  }
  if (!(effect->m_flags & CEffect::kUpdatedOnce)) step = 0;
  const std::int32_t saved_volume = EffectVolume;
  if (effect->m_updateMask & 2) EffectSpawnGroup2 = 1;
  EffectVolume = effect->m_volume;
  effect->m_time += step;
  if (effect->Update(step)) {
    effect->m_flags |= CEffect::kUpdatedOnce;
  } else if (effect->m_flags & CEffect::kKeep) {
    UnregisterEffect(effect);
    effect->m_flags |= CEffect::kUpdatedOnce;
  } else {
    delete effect;
  }
  EffectSpawnGroup2 = 0;
  EffectVolume = saved_volume;
}

// The draw held back in the pass now walking, and the effect the walk is
// drawing (only it may hold its draw back, not one it draws itself).
void (*g_held_draw)() = nullptr;
const CEffect* g_walk_drawing = nullptr;

void give_out_held_draw() {
  if (void (*give_out)() = g_held_draw) {
    g_held_draw = nullptr;
    give_out();
  }
}

void draw_one_effect(CEffect* effect) {
  if (!effect) return;
  if (effect->m_time < 0 || !(effect->m_drawMask & EffectDrawMask) || effect->m_layer != EffectDrawLayer ||
      !(effect->m_flags & CEffect::kUpdatedOnce))
    return;
  if (g_held_draw && !(effect->m_flags & CEffect::kJoinsHeldDraw)) give_out_held_draw();
  const CEffect* outer = g_walk_drawing;
  g_walk_drawing = effect;
  effect->Draw();
  g_walk_drawing = outer;
}

// A pass draws the effects of one layer, often a few batchers near the front
// of a table of thousands of pieces: the walk ends once it has passed every
// effect counted on that layer. Should the table change during the walk (a
// draw that starts or ends an effect), the counts no longer say where the
// last one is, and the walk goes on to the end.
void draw_every_effect_walk() {
  const std::int32_t layer = EffectDrawLayer;
  if (!layer_in_range(layer)) {
    for (std::int32_t i = 0; i < EffectTable.Count(); ++i) draw_one_effect(EffectTable.slots[i]);
    return;
  }
  std::int32_t left = EffectLayerCounts[layer];
  if (left <= 0) return;
  const std::uint64_t changes = g_table_changes;
  for (std::int32_t i = 0; i < EffectTable.Count(); ++i) {
    if (!slot_may_be_on(i, layer)) continue;
    if (i + kPrefetchAhead < EffectTable.Count() && slot_may_be_on(i + kPrefetchAhead, layer))
      prefetch_effect<kDrawPrefetchBytes>(i + kPrefetchAhead);
    CEffect* effect = EffectTable.slots[i];
    if (!effect) continue;
    const bool on_layer = effect->m_layer == layer;
    draw_one_effect(effect);
    if (on_layer && --left <= 0 && g_table_changes == changes) return;
  }
}

// The walk, with what it held back given out before the pass's own states
// are put back.
void draw_every_effect() {
  draw_every_effect_walk();
  give_out_held_draw();
}

// The pass's own render states, restored in reverse order on the way out.
void draw_layer_with_states(int layer) {
  switch (layer) {
    case 0: {
      SavedRenderState alpha_ref(D3DRS_ALPHAREF, 8);
      SavedRenderState alpha_func(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
      SavedRenderState alpha_test(D3DRS_ALPHATESTENABLE, TRUE);
      SavedRenderState blend(D3DRS_ALPHABLENDENABLE, TRUE);
      SavedRenderState source(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
      SavedRenderState destination(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
      draw_every_effect();
      break;
    }
    case 4:
    case 5: {
      SavedTextureStageState color_op(D3DTSS_COLOROP, D3DTOP_MODULATE2X);
      draw_every_effect();
      break;
    }
    case 7: {
      SavedRenderState specular(D3DRS_SPECULARENABLE, FALSE);
      SavedRenderState fog(D3DRS_FOGENABLE, FALSE);
      SavedRenderState lighting(D3DRS_LIGHTING, FALSE);
      draw_every_effect();
      break;
    }
    default:
      draw_every_effect();
      break;
  }
}

}  // namespace

CEffect::CEffect(int layer, std::uint32_t update_mask, std::uint32_t draw_mask, double time, int register_kind)
    : m_layer(layer), m_drawMask(draw_mask), m_volume(EffectVolume), m_time(time) {
  m_updateMask = (EffectSpawnGroup2 && update_mask != 0xFFFFFFFF) ? 2u : update_mask;
  if (register_kind != 0) RegisterEffect(this, register_kind);
}

CEffect::~CEffect() { UnregisterEffect(this); }

std::int32_t EffectTableInsert(CEffect* effect) {
  const std::int32_t index = EffectTable.Insert(effect);
  note_slot(index, effect);
  return index;
}

std::int32_t EffectTableAppend(CEffect* effect) {
  const std::int32_t index = EffectTable.Append(effect);
  note_slot(index, effect);
  return index;
}

std::int32_t EffectTableInsertFront(CEffect* effect) {
  auto& slots = EffectTable.slots;
  slots.insert(slots.begin(), effect);
  if (g_slot_layers.size() + 1 == slots.size())
    g_slot_layers.insert(g_slot_layers.begin(), effect ? effect->m_layer : kNoLayer);
  for (std::int32_t& index : EffectTable.freed) ++index;
  for (std::size_t i = 1; i < slots.size(); ++i)
    if (slots[i] && (slots[i]->m_flags & CEffect::kRegistered)) slots[i]->m_tableIndex = static_cast<std::int32_t>(i);
  return 0;
}

EffectTableObserver SetEffectTableObserver(EffectTableObserver observer) {
  EffectTableObserver previous = g_table_observer;
  static const bool restorable = (ostrel::on_restore([] { g_table_observer = nullptr; }), true);
  (void)restorable;
  g_table_observer = observer;
  return previous;
}

void RegisterEffect(CEffect* effect, int kind) {
  if (!effect || (effect->m_flags & CEffect::kRegistered)) return;
  const bool front_layers = effect->m_layer == 1 || effect->m_layer == 2;
  if (kind == 4) kind = front_layers ? 2 : 1;
  if (kind == 5) kind = front_layers ? 3 : 1;
  std::int32_t index;
  switch (kind) {
    case 1:
      index = EffectTableInsert(effect);
      break;
    case 2:
      index = EffectTableInsertFront(effect);
      break;
    case 3:
      index = EffectTableAppend(effect);
      break;
    default:
      return;
  }
  effect->m_flags |= CEffect::kRegistered;
  effect->m_tableIndex = index;
  count_layer(effect->m_layer, +1);
  ++g_table_changes;
  if (g_table_observer) g_table_observer(*effect);
}

void UnregisterEffect(CEffect* effect) {
  if (!effect || !(effect->m_flags & CEffect::kRegistered)) return;
  effect->m_flags &= ~CEffect::kRegistered;
  EffectTable.Free(effect->m_tableIndex);
  note_slot(effect->m_tableIndex, nullptr);
  count_layer(effect->m_layer, -1);
  ++g_table_changes;
}

bool IsEffectRegistered(const CEffect* effect) {
  return effect && std::find(EffectTable.slots.begin(), EffectTable.slots.end(), effect) != EffectTable.slots.end();
}

bool AnyEffectAlive() { return !EffectTable.Empty(); }

bool EffectDrawMayBeHeld(const CEffect* effect) { return effect && effect == g_walk_drawing; }

void HoldEffectDraw(void (*give_out)()) {
  if (g_held_draw && g_held_draw != give_out) give_out_held_draw();
  g_held_draw = give_out;
}

bool UpdateEffects(double dt) {
  AdvanceCameraAnimation(dt);
  ApplyCameraAnimation();
  EffectFrameTime = dt;
  const std::int32_t count = EffectTable.Count();
  for (std::int32_t i = 0; i < count; ++i) {
    prefetch_effect<kUpdatePrefetchBytes>(i + kPrefetchAhead);
    update_one_effect(EffectTable.slots[i]);
  }
  AgeRecentSounds(dt);
  if (dt != 0) StepTimedSounds(dt);
  EffectFrameTime = 0;
  return true;
}

bool UpdateEffectsFwd(double dt) { return UpdateEffects(dt); }

bool DrawEffectLayer(int layer, std::uint32_t draw_mask) {
  // Layer 16 holds logic-only effects: no pass draws it.
  if (!layer_in_range(layer) || layer == kEffectLogicLayer) return true;
  const bool with_layer3 = layer == 2 || layer == 5;
  const std::int32_t live = EffectLayerCounts[layer] + (with_layer3 ? EffectLayerCounts[3] : 0);
  if (live == 0 || EffectTable.Empty()) return true;
  UpdateEffectCamera();
  D3DApplication* app = g_D3DApplication;
  D3DXMATRIX saved_world;
  D3DXMatrixIdentity(&saved_world);
  if (app) saved_world = app->world;
  EffectDrawLayer = layer;
  EffectDrawMask = draw_mask;
  draw_layer_with_states(layer);
  if (with_layer3) {
    EffectDrawLayer = 3;
    draw_every_effect();
    EffectDrawLayer = layer;
  }
  if (app) app->SetTransform(D3DTS_WORLD, &saved_world);
  ClearEffectCameraChanged();
  return true;
}

void DestroyAllEffects() {
  // A destructor may leave an effect of its own behind (a boss move fades
  // the field back), in a slot already passed: the sweep runs again until
  // the table is empty.
  for (bool deleted = true; deleted;) {
    deleted = false;
    for (std::int32_t i = 0; i < EffectTable.Count(); ++i) {
      if (CEffect* effect = EffectTable.slots[i]) {
        delete effect;
        deleted = true;
      }
    }
  }
  EffectTable.Clear();
  std::vector<std::int32_t>().swap(g_slot_layers);
  std::fill(std::begin(EffectLayerCounts), std::end(EffectLayerCounts), 0);
  SharedEffectResources().Clear();
  ForgetEffectTextureNames();
  ReleaseEffectCameraTexture();
  ClearRecentSounds();
  ClearTimedSounds();
  EffectVolume = 100;
  ResetCameraAnimation();
}
