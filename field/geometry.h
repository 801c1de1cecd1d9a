// Small vector, matrix and mesh operations that the effects, the field
// renderer and the collision meshes share: turning one frame onto another,
// picking rays, triangle and segment tests, and bounding boxes of meshes.
// Row vectors and 4x4 row-major matrices, translation in the fourth row.
#pragma once

#include <cstdint>
#include <vector>

#include "host/base/win_types.h"

struct D3DXVECTOR3;
struct D3DXMATRIX;
struct D3DXMESHCONTAINER;
class ID3DXMesh;

// The rotation that turns unit vector a onto unit vector b: the axis a x b
// (not normalised) and the angle between them. Parallel vectors get an axis
// perpendicular to a and the angle 0, or pi when they point apart.
void AxisAngleBetween(D3DXVECTOR3* axis, float* angle, const D3DXVECTOR3& a, const D3DXVECTOR3& b);
// The rotation that turns fromForward onto toForward and then the turned
// fromUp onto toUp (all unit vectors); returns out.
D3DXMATRIX* MatrixRotationAlign(D3DXMATRIX* out, const D3DXVECTOR3& fromForward, const D3DXVECTOR3& fromUp,
                                const D3DXVECTOR3& toForward, const D3DXVECTOR3& toUp);
// The unit vector of v less its part along the unit vector n; when v lies
// along n, the same of the y axis (or of the z axis when n is the y axis).
D3DXVECTOR3* Vec3Perpendicular(D3DXVECTOR3* out, const D3DXVECTOR3& n, const D3DXVECTOR3& v);
// The picking ray through a point of the rectangle (null: the whole back
// buffer), x and y counted from the rectangle's own top-left corner, under
// the device record's world, view and projection: the origin is the camera,
// the direction not normalised. Returns 1 (0, the outputs untouched, before
// there is a device record).
int ScreenToRay(D3DXVECTOR3* origin, D3DXVECTOR3* direction, float x, float y, const RECT* rect);
// Whether p lies in the triangle abc seen from above (y ignored); edges and
// corners count as inside, a degenerate triangle holds no point.
bool PointInTriangleXZ(const D3DXVECTOR3& p, const D3DXVECTOR3& a, const D3DXVECTOR3& b, const D3DXVECTOR3& c);
// The closest points of the lines p0 + s (p1 - p0) and q0 + t (q1 - q0), with
// s and t unclamped; false (outputs untouched) when the lines are parallel.
bool ClosestPointsOfSegments(D3DXVECTOR3* onFirst, D3DXVECTOR3* onSecond, float* s, float* t, const D3DXVECTOR3& p0,
                             const D3DXVECTOR3& p1, const D3DXVECTOR3& q0, const D3DXVECTOR3& q1);
// The box of every vertex position of the mesh, each transformed by the
// matrix when one is given; a mesh without vertices gives the inverted box
// (minimum +FLT_MAX, maximum -FLT_MAX). Returns the lock's failure, if any.
HRESULT MeshBoundingBox(ID3DXMesh* mesh, D3DXVECTOR3* minimum, D3DXVECTOR3* maximum, const D3DXMATRIX* matrix);
// The box of the listed vertices of the container's mesh, starting inverted;
// an index past the mesh's vertices is skipped. The numbers are 32-bit, as
// the subsets' vertex lists are, so meshes past 65,535 vertices box right.
HRESULT VertexListBoundingBox(const D3DXMESHCONTAINER* holder, const std::vector<std::uint32_t>& vertices,
                              D3DXVECTOR3* minimum, D3DXVECTOR3* maximum);
