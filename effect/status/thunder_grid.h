// Thunder grids: a square or diamond block of cells struck with lightning
// at once: two or three bolts fall into every cell from 40 units above, a
// flash ring opens on the ground and a thunder ball sits where they hit.
#pragma once

#include "host/gpu/x/d3dx_math.h"

// The grid spans n - 1 cells each way from the centre, `spacing` apart; n of
// 0 or less makes no cells, and above the largest grid the largest is made.
// A diamond keeps the cells within n - 1 steps and adds a third bolt to each.
// Every piece waits `delay` seconds.
inline constexpr int kThunderGridLargest = 7;
void SpawnThunderGrid(const D3DXVECTOR3& centre, int n, float strength, bool blue, bool diamond, float ball_factor,
                      float spacing, bool centre_ball_only, double delay);
// The blue grid with its sounds, light and heavy.
void SpawnThunderStrike(const D3DXVECTOR3& centre, int n, float strength, bool diamond);
void SpawnThunderStrikeHeavy(const D3DXVECTOR3& centre, int n, float strength, bool diamond);
