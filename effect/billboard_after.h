// A billboard that leaves afterimages: every interval of its life it hands a
// plain copy of itself, frozen where it stands, to its layer's batcher. It
// has a file of its own because it is the one billboard that adds
// billboards: the plain billboards stay free of the batchers that hold them.
#pragma once

#include "effect/billboard.h"

class CBBAfter : public CBillboard {
 public:
  CBBAfter(double duration, const BillboardDesc& desc, int layer)
      : CBillboard(duration, desc, layer), m_afterDuration(duration) {}
  bool Update(double dt) override;
  virtual bool SpawnAfterimage();

  double m_afterInterval = 0.1;
  double m_afterDuration;
};
