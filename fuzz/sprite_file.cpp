// Sprite-animation files from the archives: a damaged file must be refused
// cleanly, and what is read must play every animation (looping, mirrored,
// with huge steps) and draw on screen and in the scene without reading
// outside its data.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz/fuzz_device.h"
#include "fuzz/fuzz_roots.h"
#include "host/base/host_log.h"
#include "platform/d3d/d3d_application.h"
#include "scenario/sprites/ISprite.h"
#include "scenario/sprites/SpriteData.h"

namespace {

bool Setup() {
  fuzz::TempRoot();
  host::set_log_sink([](const char*) {});
  if (!fuzz::MakeNullDevice()) return false;
  // A flat scene: world points are their own screen points.
  D3DXMatrixIdentity(&g_D3DApplication->worldToScreen);
  g_D3DApplication->viewport.MinZ = 0;
  g_D3DApplication->viewport.MaxZ = 1;
  g_D3DApplication->pixelsPerUnit = 64;
  g_D3DApplication->viewDirection = D3DXVECTOR3(0, 0, 1);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static const bool ready = Setup();
  (void)ready;
  auto data = std::make_unique<SpriteData>();
  data->path = "sprite\\fuzz.spr";
  if (!data->Parse(bytes, size)) return 0;
  const std::size_t animations = data->animations.size();
  ISprite sprite;
  sprite.data = com_ptr<SpriteData>::attach(data.release());
  sprite.z = 0.5f;
  sprite.depthSpacing = 0;
  int letters = 0;
  sprite.eventHook = [&letters](ISprite*, int) { return ++letters, 1; };
  for (std::size_t i = 0; i < animations && i < 8; ++i) {
    const SpriteAnimation& a = sprite.data->animations[i];
    const DWORD flags = ISprite::kPlaying | (i & 1 ? ISprite::kLoop : 0) | (i & 2 ? ISprite::kMirrorX : 0) |
                        (i & 4 ? ISprite::kStanding | ISprite::kMirrorY : 0);
    sprite.rotation = (i & 2) ? 0.5f : 0.0f;
    sprite.PlayAnimation(&a, i == 7 ? 1e9 : 0.0, flags);
    for (int k = 0; k < 12; ++k) {
      sprite.Step(k == 11 ? 100.0 : 0.017);
      sprite.Draw(true);
      sprite.Draw3D(kSpritePassAll);
      sprite.Draw3D(2);
    }
  }
  return 0;
}
