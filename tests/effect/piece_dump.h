// Text dumps of the pieces the spawn functions and emitters built, for
// golden comparisons: every billboard held by the layer batchers (kind,
// layer, description, colour, time, depth, texture, orientation, sheet and
// tracks), and picture files for the effect textures so their names show.
#pragma once

#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include "base/random.h"
#include "effect/billboard.h"
#include "effect/billboard_track.h"
#include "effect/ease.h"
#include "effect/vertex_mgr.h"
#include "platform/d3d/d3d_texture.h"
#include "tests/platform/d3d/d3d_fixture.h"

namespace effect_test {

inline const char* InterpolatorName(TrackInterpolator f) {
  struct entry_t {
    TrackInterpolator f;
    const char* name;
  };
  static const entry_t names[] = {
      {LerpFloat, "LerpFloat"},         {VelocityFloat, "VelocityFloat"}, {FadeInOut, "FadeInOut"},
      {LerpVec2, "LerpVec2"},           {LerpVec3, "LerpVec3"},           {BallisticVec3, "BallisticVec3"},
      {VelocityVec3, "VelocityVec3"},   {LerpFloat4, "LerpFloat4"},       {VelocityFloat4, "VelocityFloat4"},
      {OrbitVec3, "OrbitVec3"},         {TrackHold, "TrackHold"},
  };
  for (const entry_t& e : names)
    if (e.f == f) return e.name;
  return "other";
}

inline const char* CurveName(EaseFunc f) {
  struct entry_t {
    EaseFunc f;
    const char* name;
  };
  static const entry_t names[] = {
      {EaseLinear, "Linear"},     {EaseSqrt, "Sqrt"},       {EaseSqrtSqrt, "SqrtSqrt"}, {EaseSquare, "Square"},
      {EaseFlicker, "Flicker"},   {EaseRoot8, "Root8"},     {EaseCube, "Cube"},         {nullptr, "none"},
  };
  for (const entry_t& e : names)
    if (e.f == f) return e.name;
  return "other";
}

// A number as printf's "%.*g" writes it (std::to_chars promises the same
// text), without printf's cost: journals write millions of them.
inline void AppendNumber(std::string& out, double v, int digits) {
  char buffer[48];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, digits).ptr;
  out.append(buffer, end);
}

inline void AppendFloats(std::string& out, const char* label, const float* v, int n, int digits = 6) {
  out += label;
  out += '(';
  for (int i = 0; i < n; ++i) {
    if (i) out += ',';
    AppendNumber(out, static_cast<double>(v[i]), digits);
  }
  out += ')';
}

// Floats with `digits` significant digits (journals use 5, so a last-bit
// difference of the platform's maths does not show).
// The billboard's line, appended to `out`.
inline void AppendBillboard(std::string& out, const CBillboard& b, int digits = 6) {
  static const int widths[kTrackCount] = {3, 2, 2, 1, 4, 1, 4};
  static const char* track_names[kTrackCount] = {"pos", "size", "off", "rot", "color", "alpha", "rect"};
  const char* kind = "CBillboard";
  if (dynamic_cast<const CPRSprite*>(&b)) kind = "CPRSprite";
  else if (dynamic_cast<const CPrimitive*>(&b)) kind = "CPrimitive";
  else if (dynamic_cast<const CBBSprite*>(&b)) kind = "CBBSprite";
  char buffer[160];
  out += kind;
  std::snprintf(buffer, sizeof buffer, " L%d d=", b.m_layer);
  out += buffer;
  AppendNumber(out, b.m_duration, digits);
  out += " t=";
  AppendNumber(out, b.m_time, digits);
  std::snprintf(buffer, sizeof buffer, " c=%08X z=%d ", b.m_base.color, b.m_depthTest);
  out += buffer;
  const char* texture = b.m_texture ? b.m_texture->LogName() : nullptr;
  out += "tex=";
  out += texture ? texture : "-";
  AppendFloats(out, " p", b.m_base.position, 3, digits);
  AppendFloats(out, " s", b.m_base.size, 2, digits);
  AppendFloats(out, " o", b.m_base.offset, 2, digits);
  AppendFloats(out, " r", &b.m_base.rotation, 1, digits);
  AppendFloats(out, " uv", b.m_base.rect, 4, digits);
  if (const auto* p = dynamic_cast<const CPrimitive*>(&b)) {
    const float facing[3] = {p->m_facing.x, p->m_facing.y, p->m_facing.z};
    AppendFloats(out, " f", facing, 3, digits);
    std::snprintf(buffer, sizeof buffer, " axis=%d cam=%d", p->m_axisMode, p->m_faceCamera);
    out += buffer;
  }
  if (const auto* s = dynamic_cast<const CBBSprite*>(&b)) {
    std::snprintf(buffer, sizeof buffer, " sheet(%d,%g,%g,%g,%u,%u,%d,%d,%s)", s->m_sheet.mode, s->m_sheet.duration,
                  s->m_sheet.cellWidth, s->m_sheet.cellHeight, s->m_sheet.columns, s->m_sheet.rows,
                  s->m_sheet.frameCount, s->m_sheet.firstFrame, CurveName(s->m_sheet.curve));
    out += buffer;
  }
  for (int t = 0; t < kTrackCount; ++t) {
    const BillboardTrack& track = b.m_tracks[t];
    if (!track.interpolator) continue;
    out += " ";
    out += track_names[t];
    out += "=";
    out += InterpolatorName(track.interpolator);
    out += "/";
    out += CurveName(track.user.curve);
    AppendFloats(out, "", track.a, widths[t], digits);
    AppendFloats(out, "", track.b, widths[t], digits);
  }
  out += "\n";
}

inline std::string DumpBillboard(const CBillboard& b, int digits = 6) {
  std::string out;
  AppendBillboard(out, b, digits);
  return out;
}

// Every held billboard, layer by layer in slot order.
inline std::vector<const CBillboard*> HeldPieces() {
  std::vector<const CBillboard*> out;
  for (int layer = 0; layer < kBillboardLayerCount; ++layer)
    if (const CVertexMgr* mgr = GetVertexMgr(layer))
      for (const CBillboard* b : mgr->m_billboards.slots)
        if (b) out.push_back(b);
  return out;
}

inline std::string DumpPieces() {
  std::string out;
  for (const CBillboard* b : HeldPieces()) AppendBillboard(out, *b);
  return out;
}

inline int CountPieces() { return static_cast<int>(HeldPieces().size()); }

// One small picture per effect texture name, so pieces show what they load.
inline void WriteEffectPictures(d3d_test::PictureFiles& files) {
  static const char* const names[] = {
      "ball_02",  "ball_03",  "ball_05",    "hit1",     "hit2",      "shine_00", "circle_11",
      "circle_18", "circle_30", "smoke",    "smoke_00", "spark_ball", "blood_00", "bubble_00",
      "explo_00", "s_ring0",  "effect06",   "wind_00",  "thunder_00", "thunder_04", "thunder_10",
      "circle_02", "effect09", "effect01", "circle_04", "stone_01",  "ice_01",   "beam_00",    "beam_02",
      "circle_01", "circle_19", "cross_01", "recite_0", "ring00", "wind_03", "ice_00", "cross_00",
      "explo_16", "circle_10", "circle_17", "mag_deff", "Bubble_add", "par01", "leaf00", "sakura", "maple",
      "ginkgo", "plume", "cutin", "blood_01", "musical01", "shikigami", "yinyang", "s_spiderweb", "frypan",
      "spear_p", "spear_n", "spear_f", "sword_n", "fuda", "heart_01", "galaxy01", "kyper0",
      "magic_00", "magic_01", "magic_02", "ice_04", "ice_05"};
  for (const char* name : names) files.Png(std::string("bmp\\effect\\") + name + ".png", 4, 4);
}

// A seed whose first draws already spread over [0, 1).
inline void SeedSpawnEngine() { ostrel::game_random = ostrel::xorshift128_t{0x12345678, 0x9ABCDEF0, 0x0F1E2D3C, 0x4B5A6978}; }

// The shared engine's words, which tell how many draws a spawn took.
inline std::string DumpEngine() {
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "engine %08X %08X %08X %08X\n", ostrel::game_random.x, ostrel::game_random.y,
                ostrel::game_random.z, ostrel::game_random.w);
  return buffer;
}

}  // namespace effect_test
