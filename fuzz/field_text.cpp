// The field's keyword texts, both grammars on every input: a material
// extension and a field definition. Damaged text must fail with a logged
// line, and what a definition stores must stay finite with the azimuth
// range in order.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "field/field_definition.h"
#include "field/material_extension.h"
#include "fuzz/fuzz_roots.h"

namespace {

bool Finite(const float* values, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (!std::isfinite(values[i])) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  CXFileExtend extension;
  extension.LoadMemory(data, size);
  for (const SXFileExtendRecord& r : extension.Records()) {
    if (r.layer < 0 || r.layer > 15 || r.zBias < 0 || r.zBias > 16) __builtin_trap();
    if (r.animeFrames.size() > static_cast<std::size_t>(kMaxAnimeFrames)) __builtin_trap();
    extension.FindExtension(r.kind, r.name.c_str());
    MakeSiblingPath("mesh\\map\\a.png", r.bumpTexture.c_str());
  }

  SFieldSetting setting;
  CFieldExtend definition(&setting);
  definition.LoadMemory(data, size);
  const float values[] = {setting.azimuth, setting.elevation, setting.distance, setting.azimuthMin,
                          setting.azimuthMax, setting.fieldOfView, setting.aspect, setting.nearPlane,
                          setting.farPlane, setting.fogStart, setting.fogEnd, setting.shadowMapStrength,
                          setting.lights[0].Direction.x, setting.lights[0].Direction.y,
                          setting.lights[0].Direction.z, setting.glareValue1, setting.cameraPosMin.x,
                          setting.cameraPosMax.z};
  if (!Finite(values, sizeof values / sizeof values[0])) __builtin_trap();
  if (setting.azimuthMax < setting.azimuthMin) __builtin_trap();
  return 0;
}
