// What the sprite benchmarks share: shared sprite data made in memory from a
// file of the test writer, sprites of it, the --short switch and the median.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "bench/paired_timing.h"
#include "bench/short_run.h"
#include "scenario/sprites/ISprite.h"
#include "tests/support/sprite_files.h"

namespace bench {

// Data of a file of `frames` one-cell frames of 16 x 16 and one animation.
inline SpriteData* MakeSpriteData(int frames, const std::string& text) {
  auto data = std::make_unique<SpriteData>();
  data->path = "sprite\\bench.spr";
  const std::string bytes = test_support::simple_sprite("SPA4", frames, 16, 16, {{"a", text}}).bytes();
  if (!data->Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())) return nullptr;
  return data.release();
}

// `count` sprites of the data (each with a reference), playing its animation.
inline std::vector<std::unique_ptr<ISprite>> MakeSprites(SpriteData* data, int count, DWORD flags) {
  std::vector<std::unique_ptr<ISprite>> sprites;
  for (int i = 0; i < count; ++i) {
    auto s = std::make_unique<ISprite>();
    s->data = com_ptr<SpriteData>::share(data);
    s->x = static_cast<float>((i * 37) % 1200);
    s->y = static_cast<float>((i * 53) % 700);
    // Start times spread so the sprites do not turn frames together.
    s->SetAnimation("a", (i % 4) * 0.005, flags);
    sprites.push_back(std::move(s));
  }
  return sprites;
}

}  // namespace bench
