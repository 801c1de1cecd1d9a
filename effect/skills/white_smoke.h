// The pale smoke of the skills: the dust at a walking unit's feet and the
// puppets' smoke. Both keep nothing; what they spawn runs on its own.
#pragma once

#include "host/gpu/x/d3dx_math.h"

// Two soft puffs (colour 0xA0F0F0F0) at the point, `scale` the cloud's size.
void SpawnWhiteSmoke(const D3DXVECTOR3& position, float scale);
// A short burst of many puffs near the full radius `scale` around the point.
void SpawnWhiteSmokeCloud(const D3DXVECTOR3& position, float scale);
