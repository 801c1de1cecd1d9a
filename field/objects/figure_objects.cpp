/*
 * Loads the two sorts of figure and carries their state into a sprite or model at each update.
 * CreateSceneObject loads an object and lists it; SetMotion then only records a wanted motion and
 * calls Update with a negative time, and Update compares wanted and current motion, starts a new
 * one, steps it and writes out placement and colour. For a sprite, the facing minus the camera
 * azimuth goes through SnapSpriteAngle and SpritePictureFor to choose the picture. Both loaders
 * change the global texture divisor for the length of a load and set it back to 1.
 */
#include "field/objects/figure_objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <strings.h>

#include "base/checked_format.h"
#include "base/log_print.h"
#include "base/registry_store.h"
#include "core/field3d.h"
#include "field/field_definition.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"
#include "platform/d3d/d3d_texture.h"
#include "platform/files/data_path.h"
#include "scenario/sprites/ISprite.h"

namespace pashen {

namespace {

constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kFullTurn = 6.2831855f;
constexpr int kMeshFolderRow = 21;
// Motion names are kept to 31 characters.
constexpr std::size_t kMotionNameLength = 31;
// A new model animation blends in over this long from the one before.
constexpr double kMotionBlendSeconds = 0.2;
// Sprite play flags: drawn and playing, and looping.
constexpr DWORD kSpritePlayFlags = ISprite::kAutoDraw | ISprite::kPlaying;

// The divisor a picture load takes from a reduction setting: 2 to its power.
UINT ReductionDivisor(const char* setting) {
  // The cap of 30 keeps the shift below the width of the integer, where it would be undefined. A
  // setting of 0 gives 1, and 3 gives 8.
  const DWORD level = std::min<DWORD>(RegReadMainDword(setting, 0), 30);
  return std::max<UINT>(1, 1u << level);
}

// Compares the first count characters without regard to case. A name shorter than count is a
// mismatch, so passing the longer of the two lengths tests whole names, and a count of 0 matches
// everything.
bool SameName(const std::string& a, const std::string& b, std::size_t count) {
  if (a.size() < count || b.size() < count) return false;
  return strncasecmp(a.c_str(), b.c_str(), count) == 0;
}

// Siblings are walked by the loop and children by recursion, so only the depth of the tree uses
// stack. The cast relies on each container having been made as a D3DMesh.
void VisitContainers(D3DXFRAME* frame, const std::function<void(D3DMesh*)>& visit) {
  for (; frame; frame = frame->pFrameSibling) {
    for (D3DXMESHCONTAINER* c = frame->pMeshContainer; c; c = c->pNextMeshContainer) visit(static_cast<D3DMesh*>(c));
    VisitContainers(frame->pFrameFirstChild, visit);
  }
}

// Writes the colour into every vertex of a mesh that has vertex colours.
void PaintMesh(ID3DXMesh* mesh, DWORD color) {
  if (!mesh) return;
  // The byte offset of the colour within one vertex; a negative one means the mesh has no vertex
  // colour and is left as it is.
  const INT offset = D3DMesh::FindDeclElement(mesh, D3DDECLUSAGE_COLOR, 0);
  if (offset < 0) return;
  BYTE* vertices = nullptr;
  if (FAILED(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&vertices)))) return;
  const DWORD stride = mesh->GetNumBytesPerVertex();
  for (DWORD v = 0; v < mesh->GetNumVertices(); ++v)
    std::memcpy(vertices + static_cast<std::size_t>(v) * stride + offset, &color, sizeof(color));
  mesh->UnlockVertexBuffer();
}

}  // namespace

// Replaces an angle near a multiple of 45 degrees with a fixed one beside it, on the side that the
// remembered angle favours. With 350 remembered, an angle of 10 gives 359, so the mirroring does
// not flip; with 30 remembered it gives 1. The results lie a degree off the multiple, so
// truncating them on the next call still finds the same side. Angles in the gaps, such as 22, come
// back unchanged.
float SnapSpriteAngle(float angle, float remembered) {
  const int d = static_cast<int>(std::trunc(angle / kRadiansPerDegree));
  const int p = static_cast<int>(std::trunc(remembered / kRadiansPerDegree));
  int snapped;
  if (d < 21 || d > 339)
    snapped = p < 180 ? 1 : 359;
  else if (d >= 70 && d <= 110)
    snapped = 91;
  else if (d >= 160 && d <= 200)
    snapped = p < 180 ? 179 : 181;
  else if (d >= 250 && d <= 290)
    snapped = 269;
  else if (d >= 25 && d <= 65)
    snapped = p >= 45 && p <= 224 ? 46 : 44;
  else if (d >= 115 && d <= 155)
    snapped = p >= 135 && p <= 314 ? 136 : 134;
  else if (d >= 205 && d <= 245)
    snapped = p >= 45 && p <= 224 ? 224 : 226;
  else if (d >= 295 && d <= 335)
    snapped = p >= 135 && p <= 314 ? 314 : 316;
  else
    return angle;
  return static_cast<float>(snapped) * kRadiansPerDegree;
}

// Positive modes can mirror one picture to serve both sides, while the negative modes never
// mirror. For 100 degrees, mode 4 has q = 1 and gives picture 1 mirrored, mode 8 falls in sector 1
// and gives picture 2 mirrored, and mode -4 gives picture 7 unmirrored.
SpritePicture SpritePictureFor(int mode, float degrees) {
  const float D = degrees;
  const bool left = D < 180.0f;
  // The eight sectors of 45 degrees centred on 45, 90, ... 315, then the
  // one around 0.
  auto sector = [D]() {
    if (D >= 22.5f && D < 67.5f) return 0;
    if (D >= 67.5f && D < 112.5f) return 1;
    if (D >= 112.5f && D < 157.5f) return 2;
    if (D >= 157.5f && D < 202.5f) return 3;
    if (D >= 202.5f && D < 247.5f) return 4;
    if (D >= 247.5f && D < 292.5f) return 5;
    if (D >= 292.5f && D < 337.5f) return 6;
    // What remains is the sector across 0, from 337.5 up and below 22.5, which no single range
    // could test.
    return 7;
  };
  const int q = static_cast<int>(std::trunc(D / 90.0f));
  switch (mode) {
    case 1:
      return {1, false};
    case 2:
      return {1, left};
    case 4:
      return {q == 1 || q == 2 ? 1 : 3, left};
    case 8: {
      static constexpr SpritePicture kEight[8] = {{3, true}, {2, true}, {1, true}, {0, false},
                                                  {1, false}, {2, false}, {3, false}, {4, false}};
      return kEight[sector()];
    }
    case -1:
      return {0, false};
    case -2:
      return {static_cast<int>(std::trunc(D / 180.0f)) == 1 ? 7 : 1, false};
    case -4: {
      static constexpr int kFour[4] = {5, 7, 1, 3};
      // The clamp keeps the index inside the table when the angle is exactly 360, where q is 4.
      return {kFour[std::clamp(q, 0, 3)], false};
    }
    case -8: {
      static constexpr int kEight[8] = {5, 6, 7, 0, 1, 2, 3, 4};
      return {kEight[sector()], false};
    }
    default:
      return {0, false};
  }
}

// The sprite object.

CSpriteObj::CSpriteObj() : CObject(kSpriteObjectKind) {}
CSpriteObj::~CSpriteObj() { Release(); }

void CSpriteObj::Release() { m_Sprite.reset(); }

bool CSpriteObj::Load(const char* path) {
  // The old sprite goes first, so a failed load leaves the object empty and not with its former
  // art.
  Release();
  g_TextureDivisor = ReductionDivisor("CharReduce");
  ISprite* sprite = ISprite::Create(path, 1);
  // The divisor is global, so it is put back before the failure test; otherwise a failed load
  // would leave it in force for later pictures.
  g_TextureDivisor = 1;
  if (!sprite) return false;
  m_Sprite.reset(sprite, [](ISprite* s) { delete s; });
  sprite->pixelsPerUnit = kPixelsPerUnit;
  // This object steps and draws its sprite; the frame leaves it alone.
  sprite->owned = 1;
  m_DrawLayer = 1;
  return true;
}

// The negative time tells Update to start that far in without stepping: a start time of 0.5 sets
// the new animation at 0.5 and then steps by 0. Asking for the motion already playing does not
// restart it unless ClearMotion is called first. On an inactive object the name is only stored,
// and a later Update picks it up.
void CSpriteObj::SetMotion(const char* name, bool loop, double startTime) {
  m_Desired = name ? name : "";
  if (m_Sprite) m_Sprite->flags = kSpritePlayFlags | (loop ? ISprite::kLoop : 0);
  Update(-startTime);
}

double CSpriteObj::GetMotionLength(const char* name) {
  if (!m_Sprite) return 0.0;
  const SpriteAnimation* record =
      name ? m_Sprite->FindAnimationRecord(name, -1) : m_Sprite->FindAnimationRecord(m_Sprite->animation);
  return record ? record->totalMs * 0.001 : 0.0;
}

void CSpriteObj::Update(double dt) {
  if (!IsActive() || !m_Sprite) return;
  ISprite& sprite = *m_Sprite;
  // The facing as the camera sees it.
  float a = WrapAngle(GetYaw(), kFullTurn) - WrapAngle(g_FieldSetting.azimuth, kFullTurn);
  // The difference of two wrapped angles can be negative, so it is wrapped again: a yaw of 90
  // degrees against an azimuth of 270 gives -180, which becomes 180.
  a = WrapAngle(a, kFullTurn);
  std::string motion;
  bool mirrored;
  // A name ending in % and one more character is a pattern for the picture number: walk_%d with
  // picture 3 becomes walk_3. Other names are played as they stand, and the angle only decides
  // their mirroring.
  const bool formatted = m_Desired.size() >= 2 && m_Desired[m_Desired.size() - 2] == '%';
  if (formatted) {
    m_ViewAngle = SnapSpriteAngle(a, m_ViewAngle);
    const float degrees = WrapAngle(m_ViewAngle / kRadiansPerDegree, 360.0f);
    const SpritePicture picture = SpritePictureFor(m_Desc.directionMode, degrees);
    if (!ostrel::format_checked(motion, m_Desired.c_str(), {picture.index})) motion = m_Desired;
    mirrored = picture.mirrored;
  } else {
    m_ViewAngle = a;
    motion = m_Desired;
    mirrored = a / kRadiansPerDegree < 180.0f;
  }
  // Cut before the comparison, because m_Current holds the cut name; a longer one would otherwise
  // differ at each update and restart the motion.
  if (motion.size() > kMotionNameLength) motion.resize(kMotionNameLength);

  if (!m_Desired.empty()) {
    if (!SameName(m_Current, motion, std::max(m_Current.size(), motion.size()))) {
      // Only the direction changed: the motion goes on at its time.
      const bool turned = formatted && !m_Current.empty() && m_Current.size() == motion.size() &&
                          SameName(m_Current, motion, motion.size() >= 2 ? motion.size() - 2 : 0);
      // Going from walk_1 to walk_3 keeps the sprite's total time, so the stride is not broken. A
      // start time from SetMotion has no effect in that case.
      sprite.SetAnimation(motion, turned ? sprite.totalTime : std::fabs(dt), sprite.flags);
    }
    m_Current = motion;
  }
  // Both hooks are set again before each step, so a hook put on the sprite elsewhere lasts only
  // until the next update.
  sprite.eventHook = [](ISprite*, int) { return 1; };
  sprite.endHook = [](ISprite*, double) { return 1; };
  if (mirrored)
    sprite.flags |= ISprite::kMirrorX;
  else
    sprite.flags &= ~ISprite::kMirrorX;
  sprite.Step(m_Speed * std::max(dt, 0.0));

  // Yaw has already been spent on the choice of picture, so only the roll reaches the sprite. The
  // height offset is added unscaled.
  const D3DXVECTOR3 at = m_Position + m_Offset;
  sprite.x = at.x;
  sprite.y = at.y + m_Desc.heightOffset;
  sprite.z = at.z;
  sprite.scaleX = m_Desc.scale * m_Scale.x;
  sprite.scaleY = m_Desc.scale * m_Scale.y;
  sprite.color = PackObjectColor(m_Color);
  sprite.rotation = m_Rotation.z;
}

void CSpriteObj::Draw(int pass, int layer) {
  if (!IsVisible() || !m_Sprite || m_DrawLayer != layer) return;
  // Tests the alpha byte that the last Update packed: an alpha of 0.5 packs to 128 and counts as
  // translucent. Such a figure skips pass 0 and draws both parts in pass 1.
  if ((m_Sprite->color >> 24) == 0xFF) {
    m_Sprite->Draw3D(pass);
    return;
  }
  // A translucent figure is drawn with the blended parts only.
  if (pass == 0) return;
  if (pass == 1) {
    m_Sprite->Draw3D(0);
    m_Sprite->Draw3D(1);
    return;
  }
  m_Sprite->Draw3D(pass);
}

// The model object.

CModelObj::CModelObj() : CObject(kModelObjectKind) {}
CModelObj::~CModelObj() { Release(); }

void CModelObj::Release() { m_Map = nullptr; }

bool CModelObj::Load(const char* path) {
  Release();
  if (!path) return false;
  auto map = com_ptr<CFieldMap>::attach(new CFieldMap());
  const char* full = DataPathA(g_PathTableA, kMeshFolderRow, path);
  if (!full) return false;
  const std::string modelPath(full);
  // Set after the early returns above, so none of them can leave the divisor changed.
  g_TextureDivisor = ReductionDivisor("FieldReduce");
  std::unique_ptr<CXFileExtend> extend = LoadModelExtension(modelPath.c_str());
  CModel* model = map->Load(modelPath.c_str(), extend.get(), nullptr, nullptr, true);
  g_TextureDivisor = 1;
  if (!model) return false;
  // The object steps its model itself: the field's advance leaves it alone.
  model->m_Flags &= ~CModel::kAnimated;
  // Stored only once the model has loaded; until then the local reference owns the map, and a
  // failure frees it.
  m_Map = map;
  return true;
}

// The hold flag belongs to the whole object and changes at once, even when the named motion is
// already playing.
void CModelObj::SetMotion(const char* name, bool loop, double startTime) {
  m_Desired = name ? name : "";
  CModel* model = m_Map ? m_Map->Model() : nullptr;
  if (model && model->Object()) {
    if (loop)
      model->Object()->flags &= ~D3DObject::kHoldLastFrame;
    else
      model->Object()->flags |= D3DObject::kHoldLastFrame;
  }
  Update(-startTime);
}

double CModelObj::GetMotionLength(const char* name) {
  CModel* model = m_Map ? m_Map->Model() : nullptr;
  if (!model || !model->Object()) return 0.0;
  D3DObject* object = model->Object();
  if (!name) return object->GetAnimationPeriod(-1);
  const INT index = object->FindAnimation(name);
  return index < 0 ? 0.0 : object->GetAnimationPeriod(index);
}

void CModelObj::Update(double dt) {
  CModel* model = m_Map ? m_Map->Model() : nullptr;
  if (!IsActive() || !model) return;
  D3DObject* object = model->Object();
  if (object && object->controller && !m_Desired.empty() && m_Current != m_Desired) {
    // With no current motion, at first or after ClearMotion, there is nothing to blend from and
    // the blend time is 0. The name becomes current whatever SetAnimation makes of it, so an
    // unknown one is not tried again at each update.
    model->SetAnimation(m_Desired.c_str(), m_Current.empty() ? 0.0 : kMotionBlendSeconds);
    // Moves a new motion to its start offset. This time is not multiplied by the speed, unlike the
    // step at the end.
    if (std::fabs(dt) > 0.0) model->Advance(std::fabs(dt), nullptr);
    m_Current = m_Desired;
  }
  if (object) {
    object->eventCallback = [](D3DObject*, const char*, void*, void*) {};
    object->eventValue = this;
  }
  D3DXMATRIX scaling, placing, world;
  D3DXMatrixScaling(&scaling, m_Desc.scale * m_Scale.x, m_Desc.scale * m_Scale.y, m_Desc.scale * m_Scale.z);
  D3DXQUATERNION turn;
  D3DXQuaternionRotationYawPitchRoll(&turn, m_Rotation.y, m_Rotation.x, m_Rotation.z);
  D3DXVECTOR3 at = m_Position + m_Offset;
  at.y += m_Desc.heightOffset;
  D3DXMatrixAffineTransformation(&placing, 1.0f, &m_Pivot, &turn, &at);
  // Scaling comes first, so the pivot is measured in scaled units: at scale 2, a pivot 1 unit up
  // holds still the model point at 0.5.
  D3DXMatrixMultiply(&world, &scaling, &placing);
  model->SetMatrix(world);
  if (object) {
    const DWORD color = PackObjectColor(m_Color);
    // The object's colour reaches the model only by being written over its vertex colours, so each
    // update touches every vertex of both meshes.
    VisitContainers(model->RootFrame(), [color](D3DMesh* mesh) {
      PaintMesh(mesh->MeshData.pMesh, color);
      PaintMesh(mesh->sourceMesh.get(), color);
    });
  }
  model->Advance(m_Speed * std::max(dt, 0.0), nullptr);
}

std::shared_ptr<CObject> CreateSceneObject(int kind, const char* name) {
  std::shared_ptr<CObject> object;
  if (kind == kSpriteObjectKind)
    object = std::make_shared<CSpriteObj>();
  else if (kind == kModelObjectKind)
    object = std::make_shared<CModelObj>();
  else
    return {};
  // Only a loaded object gets into the list. Its descriptor still has direction mode 0, which
  // shows picture 0 from every side until SetDesc gives another.
  if (!object->Load(name)) return {};
  if (kind == kModelObjectKind) {
    auto* model = static_cast<CModelObj*>(object.get());
    // The model runs on its own animation time, not the field's clock.
    if (model->Map() && model->Map()->Model()) model->Map()->Model()->m_Flags &= ~CModel::kClockSynced;
  }
  SceneObjects().push_back(object);
  return object;
}

}  // namespace pashen
