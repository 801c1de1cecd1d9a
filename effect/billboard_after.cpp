/*
 * Drops a frozen plain copy each time the billboard's time moves into another interval, unless the
 * base update has ended the billboard.
 */
#include "effect/billboard_after.h"

#include <cstring>

#include "base/float_cast.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_texture.h"

bool CBBAfter::Update(double dt) {
  if (!CBillboard::Update(dt)) return false;
  if (m_afterInterval == 0) return true;
  // An interval of 0.1 and a step from 0.15 to 0.35 give 1 and 3, which still spawns a single
  // copy.
  const std::int32_t before = ostrel::saturate_to_int32((m_time - dt) / m_afterInterval);
  const std::int32_t now = ostrel::saturate_to_int32(m_time / m_afterInterval);
  return before != now ? SpawnAfterimage() : true;
}

bool CBBAfter::SpawnAfterimage() {
  const double duration = m_duration;
  // The copy takes its duration from this field, so the afterimage's is swapped in and then
  // restored.
  m_duration = m_afterDuration;
  CBillboard* copy = CopyAsPlain();
  m_duration = duration;
  copy->m_flags &= ~(kHeld | kKeep);
  copy->m_slotIndex = -1;
  copy->m_extendedTracks = 0;
  copy->m_time = 0;
  AddBillboard(copy);
  std::memcpy(copy->m_base.position, m_cur.position, sizeof copy->m_base.position);
  std::memcpy(copy->m_cur.position, m_cur.position, sizeof copy->m_cur.position);
  copy->m_tracks[kTrackPosition].interpolator = TrackHold;
  return true;
}
