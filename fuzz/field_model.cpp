// A field model as the field loads it: a material extension and an X file,
// split at the first zero byte. A damaged file must fail cleanly and leave
// nothing behind; what loads goes through the subset set-up with shaders
// and stencil, and is advanced, walked and boxed.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "base/smart_ptr.h"
#include "field/field_map.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_roots.h"
#include "host/base/host_log.h"
#include "platform/d3d/d3d_object.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string& root = fuzz::TempRoot();
  static const bool device = [] {
    host::set_log_sink([](const char*) {});
    if (!fuzz::MakeNullDevice()) return false;
    g_D3DApplication->caps.PixelShaderVersion = D3DPS_VERSION(2, 0);
    g_D3DApplication->caps.VertexShaderVersion = D3DVS_VERSION(2, 0);
    g_D3DApplication->presentParameters.EnableAutoDepthStencil = TRUE;
    g_D3DApplication->presentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
    return true;
  }();
  if (!device) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const char* cut = static_cast<const char*>(std::memchr(bytes, 0, size));
  const std::size_t extension = cut ? static_cast<std::size_t>(cut - bytes) : 0;
  const std::size_t model = cut ? size - extension - 1 : size;
  host::fs::replace_file(root + "m.txt", std::string(bytes, extension));
  host::fs::replace_file(root + "m.x", std::string(cut ? cut + 1 : bytes, model));
  {
    auto map = com_ptr<CFieldMap>::attach(new CFieldMap());
    const auto extend = LoadModelExtension("m.x");
    if (CModel* loaded = map->Load("m.x", extend.get(), nullptr, nullptr, false)) {
      loaded->Advance(0.25, nullptr);
      D3DXVECTOR3 lo(kFieldFloatMax, kFieldFloatMax, kFieldFloatMax), hi = -lo;
      ComputeBoundingBoxMesh(loaded->Object(), loaded->RootFrame(), lo, hi);
      loaded->VisitSubsets([](CModel*, D3DXFRAME*, D3DXMESHCONTAINER*, SSubsetInfo*, void*) { return 1; }, nullptr);
    }
  }
  if (!ModelList().empty() || !FieldMapList().empty() || !D3DObject::List().empty()) __builtin_trap();
  return 0;
}
