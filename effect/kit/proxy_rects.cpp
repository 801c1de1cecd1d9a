/*
 * Appends one rectangle per call to the caller's list, taken from a billboard's screen rectangle
 * and resized in proportion to it.
 */
#include "effect/kit/proxy_rects.h"

#include "effect/billboard.h"
#include "effect/effect.h"

void ProxyScreenRect(const CBillboard* proxy, std::vector<EffectScreenRect>& rects) {
  if (!proxy) return;
  float r[4];
  proxy->GetScreenRect(r);
  rects.push_back({r[0], r[1], r[2], r[3]});
}

void ProxyScreenRectShrunk(const CBillboard* proxy, std::vector<EffectScreenRect>& rects) {
  if (!proxy) return;
  float r[4];
  proxy->GetScreenRect(r);
  const float dx = 0.2f * (r[2] - r[0]), dy = 0.2f * (r[3] - r[1]);
  rects.push_back({r[0] + dx, r[1] + dy, r[2] - dx, r[3] - dy});
}

void StrikeScreenRects(const CBillboard* proxy, std::vector<EffectScreenRect>& rects) {
  if (!proxy) return;
  float r[4];
  proxy->GetScreenRect(r);
  // Half the height on each side doubles it: 100 to 140 becomes 80 to 160.
  const float h = (r[3] - r[1]) / 2;
  rects.push_back({r[0], r[1] - h, r[2], r[3] + h});
}
