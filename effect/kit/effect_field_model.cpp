/*
 * Loads a field model into a holder and fades it, either evenly through its materials' diffuse
 * alpha or as a gradient through the alpha of its vertex colours. Loading also measures the box
 * that the gradient runs along, so it has to come before a gradient. The two fade setters record
 * their values in the holder, where a null or set curve picks the mode, and the walk hands the
 * model's mesh containers to ApplyFieldModelFade. Gradients start from colours saved per
 * container, which are dropped together with the model.
 */
#include "effect/kit/effect_field_model.h"

#include <algorithm>
#include <cfloat>
#include <cstring>
#include <utility>

#include "base/float_cast.h"
#include "base/smart_ptr.h"
#include "core/field3d.h"
#include "host/gpu/x/d3dx_frame.h"
#include "platform/files/data_path.h"

namespace {

// The product is saturated before the clamp, so a huge value ends at 255 and a negative one at 0.
std::int32_t fade_byte(double v) { return std::clamp(ostrel::saturate_to_int32(v * 255), 0, 255); }

// Offsets of the position and of colour 0 in a vertex; -1 when absent.
void element_offsets(const D3DVERTEXELEMENT9* decl, int& position, int& color) {
  position = color = -1;
  // The list ends at the entry whose stream is 0xFF; the size bound stops the scan if no such
  // entry turns up.
  for (int i = 0; i < static_cast<int>(MAX_FVF_DECL_SIZE) && decl[i].Stream != 0xFF; ++i) {
    if (decl[i].Usage == D3DDECLUSAGE_POSITION && decl[i].UsageIndex == 0 && decl[i].Type == D3DDECLTYPE_FLOAT3)
      position = decl[i].Offset;
    if (decl[i].Usage == D3DDECLUSAGE_COLOR && decl[i].UsageIndex == 0 && decl[i].Type == D3DDECLTYPE_D3DCOLOR)
      color = decl[i].Offset;
  }
}

// Gives the container's mesh a colour element (opaque white, the colour a
// material shows unchanged) when it has none.
bool ensure_vertex_colors(D3DXMESHCONTAINER* container) {
  ID3DXMesh* mesh = container->MeshData.pMesh;
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  if (!mesh || FAILED(mesh->GetDeclaration(decl))) return false;
  int position, color;
  element_offsets(decl, position, color);
  if (color >= 0) return true;
  int end = 0;
  while (end < static_cast<int>(MAX_FVF_DECL_SIZE) - 1 && decl[end].Stream != 0xFF) ++end;
  // Two entries have to fit, the new colour and the end marker behind it, so a declaration without
  // that room is refused.
  if (end >= static_cast<int>(MAX_FVF_DECL_SIZE) - 1) return false;
  // The old vertex size becomes the colour's offset, which puts it behind the existing data: a
  // 32-byte vertex gets its colour at byte 32 and grows to 36.
  const WORD offset = static_cast<WORD>(mesh->GetNumBytesPerVertex());
  decl[end] = {0, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0};
  decl[end + 1] = D3DDECL_END();
  com_ptr<IDirect3DDevice9> device;
  mesh->GetDevice(&device);
  com_ptr<ID3DXMesh> clone;
  const HRESULT hr = mesh->CloneMesh(mesh->GetOptions(), decl, device, &clone);
  if (FAILED(hr) || !clone) return false;
  BYTE* bytes = nullptr;
  if (SUCCEEDED(clone->LockVertexBuffer(0, reinterpret_cast<void**>(&bytes)))) {
    const std::uint32_t white = 0xFFFFFFFF;
    for (DWORD v = 0; v < clone->GetNumVertices(); ++v)
      std::memcpy(bytes + v * clone->GetNumBytesPerVertex() + offset, &white, sizeof white);
    clone->UnlockVertexBuffer();
  }
  // The container's reference moves to the clone; the old mesh's goes with
  // this holder.
  const auto replaced = com_ptr<ID3DXMesh>::attach(std::exchange(container->MeshData.pMesh, clone.detach()));
  return true;
}

void walk_model(EffectFieldModel& holder) {
  if (!holder.model) return;
  ostrel::core::field3d().WalkMeshContainers(
      *holder.model, [&holder](D3DXMESHCONTAINER* container) { ApplyFieldModelFade(container, holder); });
}

}  // namespace

EffectFieldModel::EffectFieldModel() = default;
EffectFieldModel::~EffectFieldModel() { ReleaseEffectFieldModel(*this); }

void ReleaseEffectFieldModel(EffectFieldModel& holder) {
  // The map's keys point at containers that belong to the model, so they must not outlive the
  // holder's reference to it.
  holder.storedColors.clear();
  holder.model = nullptr;
}

bool LoadEffectFieldModel(EffectFieldModel& holder, const char* name, int path_entry, bool bypass_cache) {
  // The old model goes first, so a load that fails at a later step leaves the holder empty and not
  // showing the previous model.
  ReleaseEffectFieldModel(holder);
  if (!name) return false;
  const char* path = DataPathA(g_PathTableA, path_entry, name);
  if (!path) return false;
  ostrel::core::field3d_t& field = ostrel::core::field3d();
  if (!bypass_cache) holder.model = field.Find(path);
  if (!holder.model) holder.model = field.LoadFieldModel(path);
  if (!holder.model) return false;
  // The box starts inside out, the usual seed for growing one by minimum and maximum: the first
  // point replaces both corners.
  holder.boxMin = D3DXVECTOR3(FLT_MAX, FLT_MAX, FLT_MAX);
  holder.boxMax = D3DXVECTOR3(-FLT_MAX, -FLT_MAX, -FLT_MAX);
  field.ComputeBoundingBox(*holder.model, holder.boxMin, holder.boxMax);
  return true;
}

void SetFieldModelAlpha(EffectFieldModel& holder, float value) {
  // Both ends are compared, so an even alpha of 1 still goes through after a gradient from 1 to 0.
  if (value == holder.highValue && value == holder.lowValue) return;
  holder.highValue = holder.lowValue = value;
  holder.curve = nullptr;
  walk_model(holder);
}

// `high` is reached at the box's upper end along y and `low` at its lower end.
void StartFieldModelGradient(EffectFieldModel& holder, float high, float low) {
  if (high == holder.highValue && low == holder.lowValue) return;
  holder.highValue = high;
  holder.lowValue = low;
  holder.curve = EaseLinear;
  holder.axis = 1;
  walk_model(holder);
}

void ApplyFieldModelFade(D3DXMESHCONTAINER* container, EffectFieldModel& holder) {
  if (!container) return;
  if (!holder.curve) {
    const float alpha = static_cast<float>(fade_byte(holder.highValue)) / 255.0f;
    for (DWORD i = 0; i < container->NumMaterials; ++i) container->pMaterials[i].MatD3D.Diffuse.a = alpha;
    return;
  }
  // This may put a clone in place of the container's mesh, so the mesh pointer and the declaration
  // are fetched only afterwards.
  if (!ensure_vertex_colors(container)) return;
  ID3DXMesh* mesh = container->MeshData.pMesh;
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  mesh->GetDeclaration(decl);
  int position, color;
  element_offsets(decl, position, color);
  if (position < 0 || color < 0) return;
  BYTE* bytes = nullptr;
  if (FAILED(mesh->LockVertexBuffer(0, reinterpret_cast<void**>(&bytes)))) return;
  const DWORD stride = mesh->GetNumBytesPerVertex();
  std::vector<std::uint32_t>& stored = holder.storedColors[container];
  // The colours are saved once, and later fades scale these and not the faded ones; otherwise two
  // fades at 0.5 would leave a quarter of the alpha.
  if (stored.empty()) {
    stored.resize(mesh->GetNumVertices());
    for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) std::memcpy(&stored[v], bytes + v * stride + color, 4);
  }
  const int axis = std::clamp(holder.axis, 0, 2);
  const double low = holder.boxMin[axis];
  const double extent = static_cast<double>(holder.boxMax[axis]) - low;
  const DWORD count = std::min<DWORD>(mesh->GetNumVertices(), static_cast<DWORD>(stored.size()));
  for (DWORD v = 0; v < count; ++v) {
    float p[3];
    std::memcpy(p, bytes + v * stride + position, sizeof p);
    // A flat box has no extent along the axis: every vertex sits at its low end.
    const double c = extent != 0 ? (p[axis] - low) / extent : 0.0;
    // With a box from y 0 to 10, high 1, low 0.5 and a curve that returns its input, a vertex at y
    // 5 has c 0.5 and f 0.75, so a saved alpha of 128 becomes 96.
    const double f = std::clamp(holder.lowValue + (holder.highValue - holder.lowValue) * holder.curve(c), 0.0, 1.0);
    const std::uint32_t s = stored[v];
    const auto alpha = std::clamp(ostrel::saturate_to_int32((s >> 24) * f), 0, 255);
    const std::uint32_t out = static_cast<std::uint32_t>(alpha) << 24 | (s & 0xFFFFFF);
    std::memcpy(bytes + v * stride + color, &out, 4);
  }
  mesh->UnlockVertexBuffer();
}

void PlaceFieldModel(EffectFieldModel& holder, const D3DXMATRIX& world) {
  if (holder.model) ostrel::core::field3d().SetFieldModelMatrix(*holder.model, world);
}

void SetFieldModelAnimation(EffectFieldModel& holder, std::int32_t index) {
  if (holder.model) ostrel::core::field3d().SetFieldModelAnimation(*holder.model, index);
}

void SetFieldModelAnimated(EffectFieldModel& holder, bool animated) {
  if (holder.model) ostrel::core::field3d().SetFieldModelAnimated(*holder.model, animated);
}
