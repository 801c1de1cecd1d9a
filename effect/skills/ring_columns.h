// Pillars of magic and water bubbles: ten flat rings stacked up a column
// with soft streaks rising around them (doubled, or five thin columns round
// a bright one), a bubble drifting up while it wobbles, and a bursting
// spray of bubbles with flashes and streaks.
#pragma once

#include "effect/billboard_track.h"
#include "host/gpu/x/d3dx_math.h"

struct EffectRequest;

void SpawnRingColumn(const D3DXVECTOR3& position, const char* texture, float size, float height);
void SpawnColumnStreak(const D3DXVECTOR3& position, float radius, float height, float width, double delay);
void SpawnRingColumnDouble(const D3DXVECTOR3& position, float scale);
void SpawnRingColumnCluster(const D3DXVECTOR3& position, float scale);
void SpawnWobbleBubble(const D3DXVECTOR3& position, float scale);
void SpawnBubbleBurst(const EffectRequest& request);

// The straight path to A with a sideways swing along B that grows with time
// and changes sides one and a half times.
bool TrackWobbleTo(float* out, const float* base, double time, double duration, const TrackUserWord& user,
                   const float* a, const float* b);
