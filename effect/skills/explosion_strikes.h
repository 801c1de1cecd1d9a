// The strikes built on the blast: an orange ground flash and glow before an
// explosion, and the combined elemental strike (a fire storm, a glaciation
// burst, thirteen rising rocks and eight lightning strikes on a diamond
// grid, eight shrinking wind whirls) whose sizes are all fixed.
#pragma once

#include "host/gpu/x/d3dx_math.h"

struct EffectRequest;

void SpawnExplosionStrike(const EffectRequest& request);
void SpawnElementalStrike(const D3DXVECTOR3& position);
