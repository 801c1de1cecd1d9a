// White smoke puffs of the skill effects, the entry point the puppets' smoke
// events call.
#pragma once

#include "host/gpu/x/d3dx_math.h"

// Spawns white smoke puffs (colour 0xA0F0F0F0) at the world position, scaled
// by the size.
void SpawnWhiteSmoke(const D3DXVECTOR3& position, float size);
