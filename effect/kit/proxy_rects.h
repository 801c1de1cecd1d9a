// The screen rectangles an effect reports through a proxy billboard of its
// own (one it advances itself and never draws): the proxy's whole
// rectangle, its middle 60 % on both axes, or the rectangle of a strike's
// streak grown by half its height above and below. An effect whose proxy is
// gone adds nothing.
#pragma once

#include <vector>

class CBillboard;
struct EffectScreenRect;

void ProxyScreenRect(const CBillboard* proxy, std::vector<EffectScreenRect>& rects);
void ProxyScreenRectShrunk(const CBillboard* proxy, std::vector<EffectScreenRect>& rects);
void StrikeScreenRects(const CBillboard* proxy, std::vector<EffectScreenRect>& rects);
