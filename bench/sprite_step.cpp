// The frame's sprite pass under load: 2,000 looping sprites of four 20 ms
// frames with one move, stepped by ISprite::StepAll once per 60 Hz frame.
// Prints the median and best pass and, last, step_ms=<median>.
#include <cstdio>

#include "bench/sprite_bench.h"

int main(int argc, char** argv) {
  const bool quick = bench::ShortRun(argc, argv);
  const int count = quick ? 50 : 2000;
  const int frames = quick ? 5 : 600;
  auto data = com_ptr<SpriteData>::attach(bench::MakeSpriteData(4, "p1-4m8,0"));
  if (!data) {
    std::printf("the sprite file was refused\nstep_ms=nan\n");
    return 1;
  }
  auto sprites = bench::MakeSprites(data, count, ISprite::kPlaying | ISprite::kLoop);
  data.reset();  // the sprites hold their own references

  for (int i = 0; i < 10 && !quick; ++i) ISprite::StepAll(1.0 / 60);  // warm up
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) times.push_back(bench::TimeMs([] { ISprite::StepAll(1.0 / 60); }));
  const double median = bench::Median(times);
  std::printf("sprites: %d looping, 4 frames of 20 ms and one move; %d frames at 60 Hz\n", count, frames);
  std::printf("StepAll: %.4f ms median, %.4f ms best\n", median, *std::min_element(times.begin(), times.end()));
  std::printf("step_ms=%.4f\n", median);
  return 0;
}
