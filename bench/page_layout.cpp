// Cost of a story page: ten queued lines of 28 columns (kana, kanji, ruby,
// colour tags and a global word) laid out and rendered into the message
// window's page texture with the device's font on the GL device (off-screen
// on a headless machine), the way a page reaches the screen at the fastest
// text speed: both passes of every line, the reading of every ruby group.
// Against it, in the same run, the same lines already laid out, one text
// draw each into the same texture. Then a text of 64 KB (the short page's
// lines over and over, one queued line) laid out and rendered the same way,
// whose cost a byte is held against the short page's (goal: at most twice).
// Last, the page's lines laid out alone (no drawing) in the window's font
// and in the largest font a script can ask for, whose cost a byte is held
// against the window font's the same way (goal: at most twice): a message
// of any font lays out in the time of one of the window's. Prints the
// medians, the long text's and the largest font's figures and, last,
// ratio=<page ms / baseline ms>.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "bench/frame_compare.h"
#include "bench/short_run.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "host/text/font_raster.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_texture.h"
#include "scenario/state/MessageSettings.h"
#include "scenario/state/ScenarioState.h"
#include "scenario/state/ScriptVariables.h"
#include "scenario/message/MessageWindow.h"
#include "scenario/text/WindowRecords.h"
#include "scenario/text/WindowFont.h"
#include "scenario/text/TextLayout.h"
#include "scenario/message/PageLayout.h"
#include "scenario/message/PageRender.h"
#include "scenario/sprites/ISprite.h"
#include "scenario/sprites/SpriteData.h"
#include "tests/support/sprite_files.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

const char* const kLines[] = {
    "「今日は{良/よ}い天気ですね。[FFFF8080]散歩[]に行きましょう」",
    "森の入口で{小鳥/ことり}が#0羽、楽しそうに歌っていた。",
    "「[FF80C0FF]地図[]によれば、この先に{古/ふる}い橋があるはずだ」",
    "川の流れは穏やかで、水面に光が踊っている。",
    "「少し休みませんか。{疲/つか}れたでしょう？」と彼女は言った。",
    "木陰に腰を下ろし、二人は[FFFFFF80]お茶[]を分け合った。",
    "遠くで鐘の音が響き、{夕暮/ゆうぐ}れが近いことを告げる。",
    "「明日はあの山を越えよう。きっと[FF80FF80]町[]が見えるはず」",
    "空には{一番星/いちばんぼし}が光り、風が少し冷たくなってきた。",
    "二人は荷物をまとめ、ゆっくりと帰り道を歩き出した。",
};

// The lines the page's layout draws, each with its place, laid out once.
struct Piece {
  int x, y;
  Script::TextFont* font;
  std::string text;
};

std::vector<Piece> LayOut(const std::vector<std::string>& lines, Script::TextFont* font = nullptr) {
  std::vector<Piece> pieces;
  const Script::DrawLineFn capture = [&pieces](int x, int y, Script::TextFont* font, D3DCOLOR, D3DCOLOR*,
                                               const std::string& text) { pieces.push_back({x, y, font, text}); };
  int number = 1;
  for (const std::string& line : lines) {
    std::size_t consumed = 0;
    while (consumed < line.size()) {
      std::string buffer = "\x81\x40";
      Script::LayoutPage(235, 39 * number, std::string_view(line).substr(consumed), consumed, buffer, 0xFFFFFFFF,
                         nullptr, true, capture, font, false, false, number);
      ++number;
    }
  }
  return pieces;
}

}  // namespace

int main(int argc, char** argv) {
  const bool quick = bench::ShortRun(argc, argv);
  const int runs = quick ? 2 : 200;
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (!bench::StartDevice("gl", kWidth, kHeight)) {
    std::fprintf(stderr, "page_layout: no GL device\n");
    return 1;
  }
  GdiplusInit();
  Script::SetDefaultMessageFont({GuiFontDescription().variants[0].logFont, 0.0f, 4});
  Script::MessageValues().TextSpeed = 12;
  Script::SetVar("Result", 3);

  // The window's default geometry and a frame made in memory.
  Script::LoadMessageFrame();
  Script::MessageWindow& w = Script::CurrentWindow();
  {
    auto data = std::make_unique<SpriteData>();
    const std::string bytes = test_support::simple_sprite("SPA4", 1, 16, 16, {{"FRAME", "p1"}}).bytes();
    data->Parse(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    w.frameSprite = std::make_unique<ISprite>();
    w.frameSprite->data = com_ptr<SpriteData>::attach(data.release());
  }
  Script::EnsureWindowFont();
  if (!w.textFont || !Script::PreparePageTexture()) {
    std::printf("set-up failed: no font or page texture\nratio=nan\n");
    return 1;
  }
  Script::ResetRenderTarget();

  std::vector<std::string> lines;
  for (const char* line : kLines) lines.push_back(host::text::utf8_to_cp932(line));
  const std::vector<Piece> pieces = LayOut(lines);

  IDirect3DDevice9* device = g_D3DApplication->device;
  auto pageFrame = [&] {
    device->BeginScene();
    w.pageLines = -1;
    for (const std::string& line : lines) Script::AppendText(line.c_str());
    Script::FlushTextQueue();
    Script::ResetRenderTarget();
    device->EndScene();
    host::gpu::x::gl_finish();
  };
  auto baselineFrame = [&] {
    device->BeginScene();
    g_D3DApplication->SetRenderTarget(w.pageTexture.get());
    w.pageTexture->ColorFill(nullptr, 0xFF000000);
    for (const Piece& p : pieces)
      p.font->Draw(static_cast<float>(p.x), static_cast<float>(p.y), p.text, 0xFFFFFFFF, Script::kColourPass, 0,
                   nullptr);
    Script::ResetRenderTarget();
    device->EndScene();
    host::gpu::x::gl_finish();
  };
  for (int i = 0; i < 3; ++i) {  // warm up: glyph cache, programs, buffers
    pageFrame();
    baselineFrame();
  }
  // Runs alternate, so both see the same load on a shared machine.
  std::vector<double> pageMs, baselineMs;
  for (int i = 0; i < runs; ++i) {
    pageMs.push_back(bench::TimeMs(pageFrame));
    baselineMs.push_back(bench::TimeMs(baselineFrame));
  }
  const double page = bench::Median(pageMs), baseline = bench::Median(baselineMs);
  std::printf("lines=%zu drawn_pieces=%zu runs=%d\n", lines.size(), pieces.size(), runs);
  std::printf("page: %.3f ms (median)\n", page);
  std::printf("pre-laid-out lines: %.3f ms (median)\n", baseline);

  // The 64 KB text: whole lines of the page, so no ruby or tag is cut.
  std::string longText;
  std::size_t pageBytes = 0;
  for (const std::string& line : lines) pageBytes += line.size();
  while (longText.size() < 64 * 1024)
    for (const std::string& line : lines) longText += line;
  auto longFrame = [&] {
    device->BeginScene();
    w.pageLines = -1;
    Script::AppendText(longText.c_str());
    Script::FlushTextQueue();
    Script::ResetRenderTarget();
    device->EndScene();
    host::gpu::x::gl_finish();
  };
  longFrame();
  std::vector<double> longMs;
  for (int i = 0; i < (quick ? 1 : 5); ++i) longMs.push_back(bench::TimeMs(longFrame));
  const double longPage = bench::Median(longMs);
  const double perByte = longPage / static_cast<double>(longText.size());
  const double pagePerByte = page / static_cast<double>(pageBytes);
  std::printf("64 KB text: %zu bytes, %.3f ms (median), %.3f us a byte against %.3f us on the page\n",
              longText.size(), longPage, perByte * 1000.0, pagePerByte * 1000.0);
  std::printf("long_text_cost=%.3f (a byte, against the page's; goal at most 2)\n", perByte / pagePerByte);

  // The same lines laid out alone, in the window's font and in the largest.
  Script::MessageFontDesc largestDesc = w.textFont->Desc();
  largestDesc.logFont.lfHeight = host::text::max_face_pixels;
  const com_ptr<Script::TextFont> largest = com_ptr<Script::TextFont>::attach(Script::MakeTextFont(largestDesc));
  if (!largest) {
    std::printf("set-up failed: no font of %d pixels\nratio=nan\n", static_cast<int>(host::text::max_face_pixels));
    return 1;
  }
  std::size_t largestPieces = 0;
  auto windowLayout = [&] { (void)LayOut(lines); };
  auto largestLayout = [&] { largestPieces = LayOut(lines, largest.get()).size(); };
  windowLayout();
  largestLayout();
  std::vector<double> windowMs, largestMs;
  for (int i = 0; i < (quick ? 1 : 20); ++i) {
    windowMs.push_back(bench::TimeMs(windowLayout));
    largestMs.push_back(bench::TimeMs(largestLayout));
  }
  const double windowLaidOut = bench::Median(windowMs), largestLaidOut = bench::Median(largestMs);
  std::printf("laid out alone: %.3f ms in the window's font, %.3f ms in the font of %d pixels (%zu pieces)\n",
              windowLaidOut, largestLaidOut, static_cast<int>(host::text::max_face_pixels), largestPieces);
  std::printf("largest_font_cost=%.3f (a byte, against the window font's; goal at most 2)\n",
              largestLaidOut / windowLaidOut);

  Script::ReleaseMessageWindows();
  D3DFont::ReleaseAll();
  GdiplusUninit();
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;
  std::printf("ratio=%.3f\n", page / baseline);
  return 0;
}
