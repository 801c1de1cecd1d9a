// Cost of drawing text with a warm glyph cache: 2,000 lines of 40 mixed
// kana, kanji and ASCII characters per frame on the GL device (off-screen on
// a headless machine), against a hand-written GL loop drawing the same glyph
// quads, with the same sheet switches and blending, in the same context. The
// quads are those the font sends the device in one frame, recorded. Prints
// microseconds per glyph for the draw calls alone and with the frame
// finished on the device, both frame times, the goal, worst_ratio= and, last,
// ratio=<device frame / raw GL frame> (the median of rounds' ratios, a round
// four frames of each path, the two alternating). With "--png FILE" a sample
// of marked-up text is also saved as a picture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/screenshot.h"
#include "base/smart_ptr.h"
#include "bench/frame_compare.h"
#include "bench/paired_timing.h"
#include "bench/recording_device.h"
#include "host/gpu/format.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "host/gpu/gpu.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "bench/short_run.h"

namespace {

// A short run draws a tenth of the lines: the same paths, sheets and
// comparison, at a tenth of the software rasteriser's work.
int g_lines = 2000;  // 200 in a short run
constexpr int kCharsPerLine = 40;
int g_rounds = 20;  // 1 in a short run
// Frames a round times on each side, the two paths alternating frame by
// frame. Every frame draws the same text, so what one frame's wall time
// varies by is the machine (the driver's threads waiting on cores): one
// frame's ratio ran from 0.9 to 1.5 within a run. A round's ratio is that of
// its frames' sums, so that its worst round tells about the drawing.
int g_frames_per_round = 4;  // 1 in a short run
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr DWORD kBackground = 0xFF202040;
constexpr int kMaxQuadsPerDraw = 16384;
// The device's cost for glyph quads at most 20 % over the raw GL loop's at
// the median, and 30 % in the worst round.
constexpr double kGoal = 1.2, kWorstGoal = 1.3;

// Characters the lines are made of: within one glyph sheet, so the cache
// stays warm.
const char* const kPieces[] = {"あ", "い", "う", "え", "お", "か", "き", "く", "け", "こ", "ア", "イ", "ウ", "エ",
                               "オ", "漢", "字", "日", "本", "語", "文", "章", "表", "示", "A",  "b",  "C",  "d",
                               "1",  "2",  "3",  "x",  "y",  "Z",  "!",  "?",  "。", "、", "「", "」"};

std::vector<std::string> MakeLines() {
  std::vector<std::string> lines;
  unsigned seed = 12345;
  const std::size_t count = sizeof(kPieces) / sizeof(kPieces[0]);
  for (int i = 0; i < g_lines; ++i) {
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
  device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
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

// One recorded draw for the raw path: which of its textures, and the quads.
struct RawDraw {
  int texture;
  const RecordedQuads* quads;
};

// Gives the raw path a copy of every sheet the font drew from, as BGRA
// texels; a sheet drawn with the colour from the stage constant (white) keeps
// only its alpha. Returns the draws in order, or nothing when a sheet cannot
// be read.
std::vector<RawDraw> LoadSheets(const std::vector<RecordedQuads>& recorded, host::gpu::x::raw_quads_t& raw) {
  std::vector<RawDraw> draws;
  std::map<std::pair<IDirect3DBaseTexture9*, bool>, int> indices;
  for (const RecordedQuads& quads : recorded) {
    const bool white = quads.colorArg1 == D3DTA_CONSTANT;
    auto [it, added] = indices.try_emplace({quads.texture, white}, static_cast<int>(indices.size()));
    if (added) {
      auto* texture = static_cast<IDirect3DTexture9*>(quads.texture);
      D3DSURFACE_DESC desc{};
      D3DLOCKED_RECT locked{};
      if (!texture || FAILED(texture->GetLevelDesc(0, &desc)) ||
          FAILED(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY)))
        return {};
      const UINT bpp = host::gpu::format_info(desc.Format).bytes_per_pixel;
      std::vector<DWORD> texels;
      for (UINT y = 0; y < desc.Height; ++y) {
        const BYTE* row = static_cast<const BYTE*>(locked.pBits) + static_cast<std::size_t>(y) * locked.Pitch;
        for (UINT x = 0; x < desc.Width; ++x) {
          const DWORD c = host::gpu::decode_color(desc.Format, row + x * bpp);
          texels.push_back(white ? (c | 0x00FFFFFF) : c);
        }
      }
      texture->UnlockRect(0);
      raw.set_texture(it->second, static_cast<int>(desc.Width), static_cast<int>(desc.Height), texels.data());
    }
    draws.push_back(RawDraw{it->second, &quads});
  }
  return draws;
}

}  // namespace

int main(int argc, char** argv) {
  const char* png = bench::OptionValue(argc, argv, "--png");
  const char* backend = bench::OptionValue(argc, argv, "--backend", "gl");
  if (bench::ShortRun(argc, argv)) {
    g_rounds = 1;
    g_frames_per_round = 1;
    g_lines = 200;
  }
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);

  if (!bench::StartDevice(backend, kWidth, kHeight)) {
    std::fprintf(stderr, "text_draw: no %s device\n", backend);
    return 1;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  GdiplusInit();
  D3DFontDesc desc = GuiFontDescription().variants[0];
  desc.logFont.lfHeight = 18;
  com_ptr<D3DFont> font;
  if (FAILED(D3DFont::GetShared(desc, font.put(), 0))) {
    std::fprintf(stderr, "text_draw: no font\n");
    return 1;
  }
  const std::vector<std::string> lines = MakeLines();
  DrawFrame(device, font, lines);  // warms the glyph cache
  host::gpu::x::gl_finish();

  // What the font sends the device in one frame.
  RecordingDevice recorder(device);
  g_D3DApplication->device = &recorder;
  DrawFrame(&recorder, font, lines);
  g_D3DApplication->device = device;
  host::gpu::x::gl_finish();

  // Destroyed before the device, whose GL context it draws in.
  auto raw = std::make_unique<host::gpu::x::raw_quads_t>();
  const char* why = "";
  std::vector<RawDraw> draws;
  if (!recorder.AllQuads() || recorder.Quads().empty())
    why = "the font drew no list of quads";
  else if (raw->init(kWidth, kHeight, &why) && (draws = LoadSheets(recorder.Quads(), *raw)).empty())
    why = "a glyph sheet cannot be read";
  if (draws.empty()) {
    std::printf("set-up failed: %s\nratio=nan\n", why);
    return 1;
  }

  double drawMs = 0;
  auto deviceFrame = [&] {
    drawMs += bench::TimeMs([&] { DrawFrame(device, font, lines); });
    host::gpu::x::gl_finish();
  };
  auto rawFrame = [&] {
    raw->begin_frame(kBackground);
    for (const RawDraw& d : draws) {
      const int quads = static_cast<int>(d.quads->vertices.size() / d.quads->stride / 4);
      for (int first = 0; first < quads; first += kMaxQuadsPerDraw)
        raw->draw_quads(d.texture, d.quads->vertices.data() + static_cast<std::size_t>(first) * 4 * d.quads->stride,
                        std::min(kMaxQuadsPerDraw, quads - first));
    }
    raw->end_frame();
  };
  for (int i = 0; i < 2; ++i) {  // warm up: programs, buffers, caches
    deviceFrame();
    rawFrame();
  }
  // The paths alternate frame by frame, so both see the same load on a
  // shared machine; each is timed on the wall clock (the driver draws on
  // threads of its own), and the main thread's own processor time is kept
  // beside it: what the two paths cost before the driver's threads.
  drawMs = 0;
  std::vector<double> deviceCpu, rawCpu;
  auto timed = [](auto& frame, std::vector<double>& cpu) {
    const double thread = bench::ThreadSeconds();
    const double ms = bench::TimeMs(frame);
    cpu.push_back(bench::ThreadSeconds() - thread);
    return ms * 1e-3;
  };
  bench::paired_t paired;
  std::vector<double> deviceMs, rawMs;
  for (int round = 0; round < g_rounds; ++round) {
    double device_seconds = 0, raw_seconds = 0;
    // One frame of a path: its wall time kept and added to the round's.
    const auto frame_of = [&](auto& frame, std::vector<double>& cpu, std::vector<double>& ms, double& sum) {
      const double seconds = timed(frame, cpu);
      ms.push_back(seconds * 1e3);
      sum += seconds;
    };
    for (int frame = 0; frame < g_frames_per_round; ++frame) {
      // The raw path first in every other frame, so neither always runs warm.
      const bool raw_first = (round + frame) % 2 != 0;
      if (raw_first) frame_of(rawFrame, rawCpu, rawMs, raw_seconds);
      frame_of(deviceFrame, deviceCpu, deviceMs, device_seconds);
      if (!raw_first) frame_of(rawFrame, rawCpu, rawMs, raw_seconds);
    }
    paired.subject.push_back(device_seconds);
    paired.baseline.push_back(raw_seconds);
  }
  const bench::paired_t pairedCpu{deviceCpu, rawCpu};

  const double frameDrawMs = drawMs;

  // Both paths must have drawn the same picture for the times to compare.
  deviceFrame();
  rawFrame();
  const std::vector<DWORD> devicePicture = bench::ReadBackBuffer(device);
  std::vector<DWORD> rawPicture(static_cast<std::size_t>(kWidth) * kHeight);
  raw->read_pixels(rawPicture.data());
  std::size_t matching = 0;
  for (std::size_t i = 0; i < devicePicture.size() && i < rawPicture.size(); ++i) {
    bool same = true;
    for (int shift = 0; shift < 24; shift += 8)
      same = same && std::abs(static_cast<int>((devicePicture[i] >> shift) & 0xff) -
                              static_cast<int>((rawPicture[i] >> shift) & 0xff)) <= 1;
    matching += same ? 1 : 0;
  }

  std::size_t quadCount = 0;
  for (const RawDraw& d : draws) quadCount += d.quads->vertices.size() / d.quads->stride / 4;
  const int frames = g_rounds * g_frames_per_round;
  const double glyphs = static_cast<double>(frames) * g_lines * kCharsPerLine;
  double deviceTotal = 0;
  for (double ms : deviceMs) deviceTotal += ms;
  std::printf("backend=%s frames=%d lines_per_frame=%d glyphs_per_line=%d font_height=%d\n", backend, frames,
              g_lines, kCharsPerLine, static_cast<int>(desc.logFont.lfHeight));
  std::printf("glyph quads per frame: %zu in %zu draws\n", quadCount, draws.size());
  std::printf("pixels matching the raw GL picture: %zu of %zu\n", matching, rawPicture.size());
  std::printf("draw_calls_us_per_glyph=%.4f\n", frameDrawMs * 1e3 / glyphs);
  std::printf("us_per_glyph=%.4f\n", deviceTotal * 1e3 / glyphs);
  const double deviceMedian = bench::Median(deviceMs), rawMedian = bench::Median(rawMs);
  std::printf("device: %.3f ms/frame (median of %zu, best %.3f)\n", deviceMedian, deviceMs.size(),
              *std::min_element(deviceMs.begin(), deviceMs.end()));
  std::printf("raw GL: %.3f ms/frame (median of %zu, best %.3f)\n", rawMedian, rawMs.size(),
              *std::min_element(rawMs.begin(), rawMs.end()));
  raw.reset();

  if (png) {
    // A readable sample rather than the overdrawn benchmark frame.
    const char* const sample[] = {"Text: 日本語のテキストと ASCII text 123",
                                  "[ffff4040]赤い文字[]と白い文字、[ff40ff40]緑[ff4080ff]青",
                                  "かな・カナ・漢字「東京」。句読点、記号！？",
                                  "\\[escaped] brackets and a back\\\\slash"};
    device->Clear(0, nullptr, D3DCLEAR_TARGET, kBackground, 1.0f, 0);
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
  font.reset();
  D3DFont::ReleaseAll();
  GdiplusUninit();
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  // The raw path stands for the device's only while it draws the same
  // quads: every glyph's, and the same picture.
  const std::size_t glyphQuads = static_cast<std::size_t>(g_lines) * kCharsPerLine;
  if (quadCount != glyphQuads || matching != rawPicture.size() || rawPicture.empty()) {
    std::printf("the raw GL path does not draw the device's quads (%zu quads for %zu glyphs, %zu of %zu pixels "
                "alike)\nratio=nan\n",
                quadCount, glyphQuads, matching, rawPicture.size());
    return 1;
  }
  std::printf("main thread's processor time against raw GL's: %.3f (median of the rounds' ratios)\n",
              pairedCpu.ratio());
  bench::PrintRatio(paired, kGoal, kWorstGoal);
  return 0;
}
