// A pose from a ".pose3.json" file: groups of alternative parts (an arm
// down, the same arm raised) of which one shows. The part whose parameter
// (the same id) is set shows: it fades in over the pose's fade time while
// the others of its group fade out so that no two of them add up to more
// than fully opaque. Linked parts follow their part's opacity.
#pragma once

#include "host/live2d/cubism_id.h"
#include "host/live2d/cubism_types.h"

namespace Live2D::Cubism::Framework {

class CubismModel;

class CubismPose {
 public:
  // The pose, or null (logged) when the bytes are no JSON object, "Groups"
  // is no array of arrays, or a part has no id.
  static CubismPose* Create(const csmByte* buffer, csmSizeInt size);
  static void Delete(CubismPose* pose);

  void UpdateParameters(CubismModel* model, csmFloat32 deltaTimeSeconds);
  // Shows the first part of each group (or the one already set) at once.
  void Reset(CubismModel* model);
  csmFloat32 GetFadeInTime() const { return fadeInSeconds_; }

 private:
  struct part_t {
    CubismIdHandle id;
    csmInt32 firstLink, linkCount;  // into links_
  };
  struct group_t {
    csmInt32 firstPart, partCount;  // into parts_
  };
  void CopyToLinks(CubismModel* model, const part_t& part);

  csmFloat32 fadeInSeconds_ = 0.5f;
  csmVector<part_t> parts_;
  csmVector<CubismIdHandle> links_;
  csmVector<group_t> groups_;
  const CubismModel* lastModel_ = nullptr;
};

}  // namespace Live2D::Cubism::Framework
