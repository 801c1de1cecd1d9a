// The base of every visual effect and the one program-wide effect table:
// registration, the per-frame update by update group and the per-layer draw
// passes.
#pragma once

#include <cstdint>
#include <vector>

#include "effect/slot_table.h"
#include "host/gpu/x/d3dx_math.h"

// A screen rectangle an effect covers: left, top, right, bottom.
struct EffectScreenRect {
  float left, top, right, bottom;
};

class CEffect {
 public:
  static constexpr std::uint32_t kRegistered = 1u << 0;
  static constexpr std::uint32_t kUpdatedOnce = 1u << 1;
  static constexpr std::uint32_t kKeep = 1u << 2;
  // The effect's Draw may join a draw held back by HoldEffectDraw (see
  // there): an effect without it makes the pass give the held draw out first.
  static constexpr std::uint32_t kJoinsHeldDraw = 1u << 3;

  // Register kind 0 leaves the effect unregistered; 1 to 5 register it.
  CEffect(int layer, std::uint32_t update_mask, std::uint32_t draw_mask, double time, int register_kind);
  virtual ~CEffect();
  CEffect(const CEffect&) = delete;
  CEffect& operator=(const CEffect&) = delete;

  // The controls through which an owner steers a long-lived effect.
  virtual void SetPosition(const D3DXVECTOR3* position) { (void)position; }
  virtual void SetScale(float scale) { (void)scale; }
  virtual void SetColor(std::uint32_t argb) { (void)argb; }
  virtual void SetAlpha(int alpha) { (void)alpha; }
  virtual bool SetSwitch(int on, int unused) {
    (void)on;
    (void)unused;
    return false;
  }
  virtual void Control() {}
  // True while the effect lives.
  virtual bool Update(double dt) = 0;
  virtual bool Draw() { return true; }
  virtual int Query() { return 1; }
  virtual void AddScreenRects(std::vector<EffectScreenRect>& rects) { (void)rects; }

  std::int32_t m_tableIndex = -1;
  std::int32_t m_layer;
  std::uint32_t m_flags = 0;
  std::uint32_t m_updateMask;
  std::uint32_t m_drawMask;
  std::int32_t m_volume;
  double m_time;
};

// The position setter the long-lived effects whose position is their first
// field share: the point is copied into that field and nothing else changes
// (pieces already spawned stay where they are); a null point is ignored.
inline void CopyEffectPosition(D3DXVECTOR3& field, const D3DXVECTOR3* point) {
  if (point) field = *point;
}

inline constexpr int kEffectLayerCount = 17;
inline constexpr int kEffectLogicLayer = 16;

extern SlotTable<CEffect> EffectTable;
extern std::int32_t EffectLayerCounts[kEffectLayerCount];
extern double EffectFrameTime;
extern std::uint32_t EffectUpdateMask;
extern std::int32_t EffectDrawLayer;
extern std::uint32_t EffectDrawMask;
extern std::uint8_t EffectSpawnGroup2;
extern std::int32_t EffectVolume;

void RegisterEffect(CEffect* effect, int kind);
// Told of every effect the table takes in (tools and tests that list what an
// effect number built); null tells nobody. Returns the observer it replaces.
using EffectTableObserver = void (*)(const CEffect& effect);
EffectTableObserver SetEffectTableObserver(EffectTableObserver observer);
std::int32_t EffectTableInsert(CEffect* effect);
std::int32_t EffectTableInsertFront(CEffect* effect);
std::int32_t EffectTableAppend(CEffect* effect);
void UnregisterEffect(CEffect* effect);
// Whether an effect its owner holds is still in the table.
bool IsEffectRegistered(const CEffect* effect);
// Whether any effect is in the table.
bool AnyEffectAlive();

// A draw an effect holds back while a pass walks the table, so that the
// effects after it can join theirs to it (bolts of one texture drawn as one
// strip): the pass calls give_out before any effect without kJoinsHeldDraw
// draws and before the pass ends, so the device sees the same draws in the
// same order and state, only fewer calls. Only the effect a pass is drawing
// may hold its draw (EffectDrawMayBeHeld): drawn outside a pass, or by
// another effect's Draw, it draws at once.
bool EffectDrawMayBeHeld(const CEffect* effect);
void HoldEffectDraw(void (*give_out)());

bool UpdateEffects(double dt);
bool UpdateEffectsFwd(double dt);
bool DrawEffectLayer(int layer, std::uint32_t draw_mask);
void DestroyAllEffects();
