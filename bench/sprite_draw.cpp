// The frame's sprite draw pass on the null device: 1,000 one-cell sprites
// marked for automatic drawing, drawn by ISprite::DrawAll every frame.
// Prints the median and best pass and, last, ms_per_frame=<median>.
#include <cstdio>

#include "bench/sprite_bench.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_texture.h"

int main(int argc, char** argv) {
  const bool quick = bench::ShortRun(argc, argv);
  const int count = quick ? 20 : 1000;
  const int frames = quick ? 3 : 300;
  g_D3DApplication = new D3DApplication();
  g_D3DApplication->direct3d = host::gpu::create_direct3d("null");
  D3DPRESENT_PARAMETERS params = g_PresentParameters;
  if (!g_D3DApplication->direct3d || FAILED(D3DApp::SetDevice(&params, D3DDEVTYPE_HAL))) {
    std::printf("the null device cannot start\nms_per_frame=nan\n");
    return 1;
  }
  auto data = com_ptr<SpriteData>::attach(bench::MakeSpriteData(1, "p1"));
  if (!data) {
    std::printf("the sprite file was refused\nms_per_frame=nan\n");
    return 1;
  }
  D3DTexture* texture = nullptr;
  if (FAILED(D3DTexture::CreateNew(&texture, 16, 16, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED))) {
    std::printf("no texture\nms_per_frame=nan\n");
    return 1;
  }
  data->textures[0].texture = com_ptr<D3DTexture>::attach(texture);
  auto sprites = bench::MakeSprites(data, count, ISprite::kPlaying | ISprite::kAutoDraw);
  data.reset();  // the sprites hold their own references

  IDirect3DDevice9* device = g_D3DApplication->device;
  auto frame = [device] {
    device->BeginScene();
    ISprite::DrawAll();
    device->EndScene();
  };
  for (int i = 0; i < 10 && !quick; ++i) {
    ISprite::StepAll(0);
    frame();
  }
  std::vector<double> times;
  for (int i = 0; i < frames; ++i) {
    ISprite::StepAll(0);  // clears the drawn marks, as the frame's step does
    times.push_back(bench::TimeMs(frame));
  }
  const double median = bench::Median(times);
  std::printf("sprites: %d of one 16 x 16 cell, drawn automatically; %d frames on the null device\n", count, frames);
  std::printf("DrawAll: %.4f ms median, %.4f ms best\n", median, *std::min_element(times.begin(), times.end()));
  sprites.clear();
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  std::printf("ms_per_frame=%.4f\n", median);
  return 0;
}
