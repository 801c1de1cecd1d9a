// The field camera of one frame: easing the camera and the perspective of a
// field definition towards their targets, and the view built from it.
#pragma once

#include "host/base/win_types.h"

struct SFieldSetting;

// The six values a camera eases towards, in the order x, y, z, azimuth,
// elevation, distance (angles in radians).
struct SFieldCameraTarget {
  float x, y, z, azimuth, elevation, distance;
};

// The four values a perspective eases towards.
struct SFieldPerspectiveTarget {
  float fieldOfView, aspect, nearPlane, farPlane;
};

// Moves the setting's camera towards the target by the elapsed time over the
// nominal frame time `unit` (0 snaps everything); true while any component
// with a follow speed above 1 is still more than 0.01 away.
bool FollowFieldCamera(SFieldSetting* setting, const SFieldCameraTarget& target, double elapsed, double unit);
// The same for the field of view, aspect, near and far planes.
bool FollowFieldPerspective(SFieldSetting* setting, double elapsed, double unit,
                            const SFieldPerspectiveTarget& target);
// Sets the device camera: the eye orbits the camera target at the setting's
// azimuth, elevation and distance, and looks at the target plus the camera
// offset, shaken by the setting's shake amplitude.
HRESULT SetFieldCamera(const SFieldSetting* setting);
