// Cost of drawing text with a warm glyph cache: 2,000 lines of 40 mixed
// kana, kanji and ASCII characters per frame on the GL device (off-screen on
// a headless machine). Prints microseconds per glyph for the draw calls alone
// and with the frame finished on the device; the last line is the latter.
// With "--png FILE" the last frame is also saved as a picture.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/screenshot.h"
#include "host/gpu/gpu.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/font_descriptions.h"

namespace {

constexpr int kLines = 2000;
constexpr int kCharsPerLine = 40;
constexpr int kFrames = 20;

// Characters the lines are made of: within one glyph sheet, so the cache
// stays warm.
const char* const kPieces[] = {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ", "ア", "イ", "ウ", "エ",
                               "オ", "漢", "字", "日", "本", "語", "文", "章", "表", "示", "A",  "b",  "C",  "d",
                               "1",  "2",  "3",  "x",  "y",  "Z",  "!",  "?",  "。", "、", "「", "」"};

std::vector<std::string> MakeLines() {
  std::vector<std::string> lines;
  unsigned seed = 12345;
  const std::size_t count = sizeof(kPieces) / sizeof(kPieces[0]);
  for (int i = 0; i < kLines; ++i) {
    std::string utf8;
    for (int c = 0; c < kCharsPerLine; ++c) {
      seed = seed * 1103515245u + 12345u;
      utf8 += kPieces[(seed >> 16) % count];
    }
    lines.push_back(host::text::utf8_to_cp932(utf8));
  }
  return lines;
}

void DrawFrame(IDirect3DDevice9* device, D3DFont* font, const std::vector<std::string>& lines) {
  device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202040, 1.0f, 0);
  device->BeginScene();
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float y = static_cast<float>((i % 34) * 21 + 4);
    const float x = static_cast<float>((i / 34) % 2 * 8 + 4);
    const std::string& text = lines[i];
    font->Draw(x, y, nullptr, 0, text.data(), text.data() + text.size(), nullptr, 0, 0xFFFFFFFF, nullptr, nullptr,
               nullptr);
  }
  device->EndScene();
}

// Waits for the device by reading one pixel of the back buffer back.
void Finish(IDirect3DDevice9* device) {
  IDirect3DSurface9* back = nullptr;
  IDirect3DSurface9* copy = nullptr;
  if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back)) &&
      SUCCEEDED(device->CreateOffscreenPlainSurface(1280, 720, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &copy, nullptr)))
    device->GetRenderTargetData(back, copy);
  if (copy) copy->Release();
  if (back) back->Release();
}

}  // namespace

int main(int argc, char** argv) {
  const char* png = nullptr;
  const char* backend = "gl";
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--png") == 0) png = argv[i + 1];
    if (std::strcmp(argv[i], "--backend") == 0) backend = argv[i + 1];
  }
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);

  IDirect3D9* d3d = host::gpu::create_direct3d(backend);
  if (!d3d) {
    std::fprintf(stderr, "text_draw: no %s back end\n", backend);
    return 1;
  }
  g_D3DApplication = new D3DApplication();
  g_D3DApplication->direct3d = d3d;
  D3DPRESENT_PARAMETERS params = g_PresentParameters;
  params.BackBufferWidth = 1280;
  params.BackBufferHeight = 720;
  params.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  if (FAILED(D3DApp::SetDevice(&params, D3DDEVTYPE_HAL))) {
    std::fprintf(stderr, "text_draw: no device\n");
    return 1;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  GdiplusInit();
  D3DFontDesc desc = GuiFontDescription().variants[0];
  desc.logFont.lfHeight = 18;
  D3DFont* font = nullptr;
  if (FAILED(D3DFont::GetShared(desc, &font, 0))) {
    std::fprintf(stderr, "text_draw: no font\n");
    return 1;
  }
  const std::vector<std::string> lines = MakeLines();
  DrawFrame(device, font, lines);  // warms the glyph cache
  Finish(device);

  using clock = std::chrono::steady_clock;
  double drawSeconds = 0, frameSeconds = 0;
  for (int f = 0; f < kFrames; ++f) {
    const auto start = clock::now();
    DrawFrame(device, font, lines);
    const auto drawn = clock::now();
    Finish(device);
    const auto finished = clock::now();
    drawSeconds += std::chrono::duration<double>(drawn - start).count();
    frameSeconds += std::chrono::duration<double>(finished - start).count();
  }
  const double glyphs = static_cast<double>(kFrames) * kLines * kCharsPerLine;
  std::printf("backend=%s frames=%d lines_per_frame=%d glyphs_per_line=%d font_height=%d\n", backend, kFrames,
              kLines, kCharsPerLine, static_cast<int>(desc.logFont.lfHeight));
  std::printf("draw_calls_us_per_glyph=%.4f\n", drawSeconds * 1e6 / glyphs);
  std::printf("ms_per_frame=%.2f\n", frameSeconds * 1e3 / kFrames);

  if (png) {
    // A readable sample rather than the overdrawn benchmark frame.
    const char* const sample[] = {"Text: 日本語のテキストと ASCII text 123",
                                  "[ffff4040]赤い文字[]と白い文字、[ff40ff40]緑[ff4080ff]青",
                                  "かな・カナ・漢字「東京」。句読点、記号！？",
                                  "\\[escaped] brackets and a back\\\\slash"};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF202040, 1.0f, 0);
    device->BeginScene();
    const D3DXVECTOR2 shadow[2] = {D3DXVECTOR2(2.0f, 2.0f), D3DXVECTOR2(0.0f, 0.0f)};
    for (int i = 0; i < 4; ++i) {
      const std::string text = host::text::utf8_to_cp932(sample[i]);
      font->Draw(20.0f, 20.0f + 30.0f * static_cast<float>(i), i == 3 ? shadow : nullptr, i == 3 ? 2 : 0,
                 text.data(), text.data() + text.size(), nullptr, 0, 0xFFFFFFFF, nullptr, nullptr, nullptr);
    }
    device->EndScene();
    if (!SaveScreenshotTo(png)) std::fprintf(stderr, "text_draw: cannot save %s\n", png);
  }
  font->Release();
  D3DFont::ReleaseAll();
  GdiplusUninit();
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  std::printf("us_per_glyph=%.4f\n", frameSeconds * 1e6 / glyphs);
  return 0;
}
