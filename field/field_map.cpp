/*
 * Keeps the list of living field maps and loads a model into each. Constructors and destructors
 * maintain the list, and its becoming empty or non-empty decides when shared render state is reset
 * and shared resources are released. Load gathers feature flags and water sums in a context and
 * merges them into that shared state.
 */
#include "field/field_map.h"

#include <algorithm>
#include <optional>

#include "field/field_targets.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "field/model_batch.h"
#include "platform/d3d/d3d_object.h"
#include "platform/d3d/d3d_texture.h"

namespace {

bool SamePath(const std::string& a, const char* b) {
  return d3d_object_detail::LowerName(a.c_str()) == d3d_object_detail::LowerName(b);
}

}  // namespace

// Built on first use, so it exists even for a map constructed during static initialisation.
std::vector<CFieldMap*>& FieldMapList() {
  static std::vector<CFieldMap*> list;
  return list;
}

CFieldMap::CFieldMap() : m_Delete([](CFieldMap* map) { delete map; }) {
  // Must run before the map is added: the first map starts from a fresh state, without flags or
  // water from earlier fields.
  if (FieldMapList().empty()) GetFieldRenderState() = FieldRenderState();
  FieldMapList().push_back(this);
}

CFieldMap::~CFieldMap() {
  // Released by hand because members are destroyed only after this body, which would be after the
  // shared targets and batches are gone.
  m_Model.reset();
  auto& list = FieldMapList();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (list.empty()) {
    // The renderer's targets and pictures live as long as some map does.
    ReleaseFieldTargets();
    ReleaseModelBatches();
  }
}

CFieldMap* CFieldMap::Find(const char* path) {
  if (!path) return nullptr;
  for (CFieldMap* map : FieldMapList())
    if (map->m_Model && map->m_Model->Object() && SamePath(map->m_Model->Object()->path, path)) return map;
  return nullptr;
}

CModel* CFieldMap::Load(const char* path, CXFileExtend* extend, void* user, const D3DXMATRIX* local,
                        bool privateCopy) {
  // The set-up may take from the records; the caller sees them as they were.
  std::optional<CXFileExtend> kept;
  if (extend) kept.emplace(*extend);
  FieldLoadContext context;
  context.extend = extend;
  context.user = user;
  // The old model goes first, so a null path or a failed load leaves the map empty.
  m_Model.reset();
  m_Path.clear();
  if (!path) return nullptr;
  bool shared = false;
  for (CFieldMap* other : FieldMapList())
    if (other != this && !other->m_Path.empty() && SamePath(other->m_Path, path)) shared = true;
  auto model = com_ptr<CModel>::attach(new CModel());
  const HRESULT hr = model->Load(path, &context, local, privateCopy);
  // Restored before the result is tested, so a failed load gives the records back too.
  if (extend) *extend = *kept;
  if (FAILED(hr)) return nullptr;
  m_Model = std::move(model);
  // Set only on success; the search for a shared path above relies on a non-empty path meaning a
  // loaded model.
  m_Path = path;
  // Another map with this path has already contributed, and merging its water again would count it
  // twice in the averages.
  if (!shared) {
    GetFieldRenderState().featureFlags |= context.subsetFlags | kFieldConstantFeatures;
    if (context.waterCount > 0) MergeWaterResults(context);
  }
  // The map keeps its reference, so the pointer is only good until the next Load or the map's end,
  // unless the caller takes its own.
  return m_Model.get();
}

void MergeWaterResults(const FieldLoadContext& context) {
  if (context.waterCount == 0) return;
  D3DXVECTOR3 normal = context.waterNormal;
  // Water whose vertices have no upward normal says nothing of its plane.
  if (D3DXVec3Length(&normal) == 0.0f) return;
  D3DXVec3Normalize(&normal, &normal);
  const float n = static_cast<float>(context.waterCount);
  // x and z are sums and are divided by the count, 40 over 4 giving 10; y is taken as it stands.
  const D3DXVECTOR3 top(context.waterTop.x / n, context.waterTop.y, context.waterTop.z / n);
  const D3DXVECTOR3 base(context.waterBase.x / n, context.waterBase.y, context.waterBase.z / n);
  FieldRenderState& state = GetFieldRenderState();
  // A zero normal marks a state without water yet. Otherwise old and new are averaged, so the
  // newest water has half the weight: heights 0, 4 and 8 give 2, then 5.
  if (D3DXVec3Length(&state.waterNormal) != 0.0f) {
    state.waterTop = (state.waterTop + top) * 0.5f;
    state.waterBase = (state.waterBase + base) * 0.5f;
    state.waterNormal = (state.waterNormal + normal) * 0.5f;
  } else {
    state.waterTop = top;
    state.waterBase = base;
    state.waterNormal = normal;
  }
  D3DXPlaneFromPointNormal(&state.waterPlane, &state.waterBase, &state.waterNormal);
}
