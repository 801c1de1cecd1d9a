// Magic circles, charms and element lines: two pairs of counter-turning
// circles, a pentagram of light pillars, a thrown paper charm that sticks
// and flashes or drops, a line of one to seven elemental hits and three
// quick double flashes. Each spawns its pieces and keeps nothing.
#pragma once

#include <cstdint>

#include "host/gpu/x/d3dx_math.h"

// Four circles of size s growing to 2 s and turning two turns within 0.6 of
// their 2 s, each pair's shadow under it; a late glow and two chimes.
void SpawnTwinMagicCircles(const D3DXVECTOR3& position, float scale);
// A floor circle of radius 16 s turning from red to green, five rays of
// light pillars rising outwards and a ring of a hundred pillars drawn round
// over two seconds, with their sounds.
void SpawnPentagramPillars(const D3DXVECTOR3& position, float scale);

// The charm's colour of a variant (1 to 7; any other value white).
std::uint32_t CharmColor(int variant);
// One charm spinning in `delay` seconds late; stuck, it stays and flashes,
// otherwise it drops. The time at which it has landed (delay + 0.7).
double ThrowCharm(const D3DXVECTOR3& position, int variant, bool stuck, float scale, double delay);
// `count` charms 0.08 s apart and the landing sounds after the last: a stuck
// charm's flash, or the drop's.
void ThrowCharms(const D3DXVECTOR3& position, int variant, bool stuck, float scale, int count);

// The element of a line's hits: fire, strike, wind, thunder, the empty
// kind 5, crush and ice.
enum class ElementKind { kFire = 1, kStrike, kWind, kThunder, kNone, kCrush, kIce };
// A hit at the position; with two rows two more on each side along x, with
// three a third, max(4, s) apart and 0.18 s later and smaller per step; the
// kind's extra sounds for two and three rows. Kind 5 makes and plays nothing.
void SpawnElementLine(const D3DXVECTOR3& position, ElementKind kind, int rows, float scale);

// Three double flashes of a white glow and a ring, a third of their 0.13 s
// apart.
void SpawnBlinkFlashes(const D3DXVECTOR3& position, float scale);
