/*
 * Turns the keyword text of a field definition into an SFieldSetting. LoadFieldDefinitionForModel
 * resets g_FieldSetting, builds and checks the path, and passes it to LoadFieldDefinition, which
 * runs a CFieldExtend over the file. Parse then takes one keyword at a time, looks up its reader
 * and lets that reader consume its own arguments. Readers write straight into the setting, so
 * entries take effect in file order and a later entry replaces what an earlier one set.
 */
#include "field/field_definition.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/inside_name.h"
#include "base/log_print.h"
#include "field/field_keywords.h"
#include "field/field_path.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "platform/files/data_path.h"
#include "platform/files/file_access.h"

namespace {

// These values are positions in FieldKeywordTable: kwTitle is "@title" at 51 and the rest count up
// in table order. A word inserted in the table needs its name inserted at the same place here.
enum : int {
  kwTitle = 51, kwBgImage, kwBgColor, kwBgForm, kwFlat, kwPipe, kwSphere, kwLandscape, kwSky, kwCamera,
  kwCameraPos, kwCameraAxis, kwCameraAngle, kwCameraZoom, kwCameraSpeed, kwCameraOffset, kwPerspective, kwLight,
  kwLightDiffuse, kwLightSpecular, kwLightAmbient, kwLightDir, kwAmbient, kwSpecular, kwFog, kwShadow,
  kwShadowMap, kwGlare,
};
// Catches an enum and a table of different length, but not two names in swapped order.
static_assert(kwGlare == kFieldKeywordCount - 1);

constexpr double kPi = 3.14159265358979323846;
// The mesh folder's row of the path table.
constexpr int kMeshPathRow = 21;

// The product is formed in double and rounded to float once; 180 gives 3.1415927.
float Radians(float degrees) { return static_cast<float>(degrees * kPi / 180.0); }

// A unit vector with y up: azimuth 0 and elevation 0 give (1, 0, 0), and an elevation of a quarter
// turn gives nearly (0, 1, 0).
D3DVECTOR Direction(float azimuth, float elevation) {
  const float c = std::cos(elevation);
  return {std::cos(azimuth) * c, std::sin(elevation), std::sin(azimuth) * c};
}

}  // namespace

SFieldSetting g_FieldSetting;

// The sizes are cast before dividing, because 640 / 480 in integers would give 1 instead of 1.333.
// A zero width or height takes the fallback, so nothing is divided by zero.
float ScreenAspect() {
  const UINT w = g_PresentParameters.BackBufferWidth, h = g_PresentParameters.BackBufferHeight;
  return (w && h) ? static_cast<float>(w) / static_cast<float>(h) : 4.0f / 3.0f;
}

// Light 0 gets a valid type and direction although it stays disabled, because "@light_diffuse"
// alone may enable it later without setting either.
SFieldSetting::SFieldSetting() : aspect(ScreenAspect()) {
  D3DLIGHT9& l = lights[0];
  l.Type = D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {0.7f, 0.7f, 0.7f, 1.0f};
  l.Direction = {1.0f, 1.0f, 1.0f};
}

// Relies on each reader stopping exactly before the next keyword, pushing back a token it does not
// want. The first error ends the parse, and a null first token counts as an empty, valid
// definition.
bool CFieldExtend::Parse(char* first) {
  for (char* t = first; t; t = NextToken()) {
    // An unknown word gives -1, which has no reader, so it fails just like a material keyword or a
    // value word such as "flat" standing where an entry should start.
    const KeywordReader read = FindKeywordReader(FindFieldKeyword(t));
    if (!read) return Fail("拡張データの記述が間違ってます。");
    if (!read(*this, *m_Setting)) return false;
  }
  return true;
}

// Stops at the first bad number with out partly filled. The readers therefore read into a local
// array and copy to the setting only after success.
bool CFieldExtend::ReadReals(float* out, int count, const char* message) {
  for (int i = 0; i < count; ++i)
    if (!ReadReal(out[i], message)) return false;
  return true;
}

// Packs three integers as opaque ARGB: 255 128 0 becomes 0xFFFF8000. Only the low byte of each
// counts, so 256 wraps to 0 and -1 to 255. The output stays untouched unless all three are read.
bool CFieldExtend::ReadColor(std::uint32_t& out, const char* message) {
  std::int32_t c[3];
  for (std::int32_t& v : c)
    if (!ReadInt(v, message)) return false;
  out = 0xFF000000u | ((static_cast<std::uint32_t>(c[0]) & 0xFF) << 16) |
        ((static_cast<std::uint32_t>(c[1]) & 0xFF) << 8) | (static_cast<std::uint32_t>(c[2]) & 0xFF);
  return true;
}

// Maps 255 to 1.0 without clamping, so 510 gives a light of strength 2.0.
bool CFieldExtend::ReadLightColor(D3DCOLORVALUE& out, const char* message) {
  std::int32_t c[3];
  for (std::int32_t& v : c)
    if (!ReadInt(v, message)) return false;
  out = {static_cast<float>(c[0]) / 255.0f, static_cast<float>(c[1]) / 255.0f, static_cast<float>(c[2]) / 255.0f,
         1.0f};
  return true;
}

// The readers are lambdas without captures, so they convert to plain function pointers, and being
// written inside this member function they may call the private Read helpers.
CFieldExtend::KeywordReader CFieldExtend::FindKeywordReader(int keyword) {
  struct entry_t {
    int keyword;
    KeywordReader read;
  };
  // Every keyword that opens an entry of a definition, with the reader of
  // its arguments. The value words ("flat" to "landscape") open none.
  static constexpr entry_t kReaders[] = {
      {kwTitle,
       [](CFieldExtend& in, SFieldSetting&) {
         const char* msg = "タイトルの指定が間違ってます。";
         // The title's name and numbers are read only to move past them; nothing reaches the
         // setting.
         std::string name;
         std::int32_t n = 0;
         if (!in.ReadName(name, msg)) return false;
         for (int i = 0; i < 6; ++i)
           if (!in.ReadInt(n, msg)) return false;
         for (int i = 0; i < 6; ++i) {
           const int got = in.ReadOptionalInt(n, msg);
           // A result of 0 ends the optional numbers without an error, while a negative one fails
           // the parse.
           if (got <= 0) return got == 0;
         }
         // After the twelfth number one more token belongs to the title.
         if (const char* t = in.NextToken(); t && in.IsKeyword(t)) in.PushBack();
         return true;
       }},
      {kwBgImage,
       [](CFieldExtend& in, SFieldSetting& s) {
         const char* msg = "バックグラウンド画像の指定が間違ってます。";
         float f[2] = {};
         if (!in.ReadName(s.bgImage, msg) || !in.ReadReals(f, 2, msg)) return false;
         s.bgImageValue1 = f[0];
         s.bgImageValue2 = f[1];
         // ReadColor always sets the alpha byte, so 0 can only mean that no colour was given.
         // White then keeps the picture's own colours; a "@bg_color" before or after this entry
         // still wins.
         if (s.bgColor == 0) s.bgColor = 0xFFFFFFFFu;
         return true;
       }},
      {kwBgColor,
       [](CFieldExtend& in, SFieldSetting& s) {
         return in.ReadColor(s.bgColor, "バックグラウンド色の指定が間違ってます。");
       }},
      {kwBgForm,
       [](CFieldExtend& in, SFieldSetting& s) {
         const char* msg = "バックグラウンド形状の指定が間違ってます。";
         // At the end of the text NextToken gives null, which FindFieldKeyword turns into -1, so a
         // missing word fails the range test too.
         const int word = FindFieldKeyword(in.NextToken());
         if (word < kwFlat || word > kwLandscape) return in.Fail(msg);
         // The form number is the word's distance from "flat": "sphere" is 57 - 55 = 2. The four
         // value words must stay adjacent and in this order.
         s.bgForm = word - kwFlat;
         if (word == kwLandscape) return in.ReadOptionalReal(s.bgFormValue, msg) >= 0;
         return true;
       }},
      {kwSky,
       [](CFieldExtend& in, SFieldSetting& s) {
         const char* msg = "空の指定が間違ってます。";
         float f[2] = {};
         if (!in.ReadName(s.sky, msg) || !in.ReadReals(f, 2, msg)) return false;
         s.skyValue1 = f[0];
         s.skyValue2 = f[1];
         return true;
       }},
      {kwCamera,
       [](CFieldExtend& in, SFieldSetting& s) {
         float f[6] = {};
         if (!in.ReadReals(f, 6, "カメラの指定が間違ってます。")) return false;
         // The angles are degrees in the file and radians in the setting. The values are stored as
         // given, without holding them to the camera limits.
         s.cameraTarget = {f[0], f[1], f[2]};
         s.azimuth = Radians(f[3]);
         s.elevation = Radians(f[4]);
         s.distance = f[5];
         return true;
       }},
      {kwCameraPos,
       [](CFieldExtend& in, SFieldSetting& s) {
         float f[6] = {};
         if (!in.ReadReals(f, 6, "カメラ位置範囲の指定が間違ってます。")) return false;
         s.cameraPosMin = {f[0], f[1], f[2]};
         s.cameraPosMax = {f[3], f[4], f[5]};
         return true;
       }},
      {kwCameraAxis,
       [](CFieldExtend& in, SFieldSetting& s) {
         float f[2] = {};
         if (!in.ReadReals(f, 2, "カメラ方角範囲の指定が間違ってます。")) return false;
         const double turn = 2.0 * kPi;
         // The range runs upwards from low, so a maximum below it is raised by whole turns: 350 to
         // 10 degrees becomes 350 to 370.
         const double low = f[0] * kPi / 180.0;
         double high = f[1] * kPi / 180.0;
         // Whole turns at once: a far-off maximum is raised in one step, not
         // by a loop that a large value would never leave.
         if (high < low) high += std::ceil((low - high) / turn) * turn;
         // For very large angles rounding can leave the raised maximum just under low; this keeps
         // the range from being inverted.
         if (high < low) high = low;
         s.azimuthMin = static_cast<float>(low);
         s.azimuthMax = static_cast<float>(high);
         return true;
       }},
      {kwCameraAngle,
       [](CFieldExtend& in, SFieldSetting& s) {
         float f[2] = {};
         if (!in.ReadReals(f, 2, "カメラ仰角範囲の指定が間違ってます。")) return false;
         s.elevationMin = Radians(f[0]);
         s.elevationMax = Radians(f[1]);
         return true;
       }},
      {kwCameraZoom,
       [](CFieldExtend& in, SFieldSetting& s) {
         float f[2] = {};
         if (!in.ReadReals(f, 2, "カメラズーム範囲の指定が間違ってます。")) return false;
         s.distanceMin = f[0];
         s.distanceMax = f[1];
         return true;
       }},
      {kwCameraSpeed,
       [](CFieldExtend& in, SFieldSetting& s) {
         float f[6] = {};
         if (!in.ReadReals(f, 6, "カメラ速度の指定が間違ってます。")) return false;
         // Ease snaps at a speed of 1 or less. Above that a larger number is slower: 9 covers 1 /
         // (9 + 1), a tenth of the remaining way, in a frame of nominal length.
         std::copy(f, f + 6, s.cameraSpeed);
         return true;
       }},
      {kwCameraOffset,
       [](CFieldExtend& in, SFieldSetting& s) {
         float f[3] = {};
         if (!in.ReadReals(f, 3, "カメラオフセットの指定が間違ってます。")) return false;
         s.cameraOffset = {f[0], f[1], f[2]};
         return true;
       }},
      {kwPerspective,
       [](CFieldExtend& in, SFieldSetting& s) {
         const char* msg = "パースの指定が間違ってます。";
         float f[4] = {};
         if (!in.ReadReals(f, 3, msg)) return false;
         s.fieldOfView = Radians(f[0]);
         s.nearPlane = f[1];
         s.farPlane = f[2];
         const int got = in.ReadOptionalReal(f[3], msg);
         // Without a fourth number the aspect is taken from the screen as it is now, replacing one
         // set by an earlier "@perspective".
         s.aspect = got > 0 ? f[3] : ScreenAspect();
         return got >= 0;
       }},
      {kwLight,
       [](CFieldExtend& in, SFieldSetting& s) {
         const char* msg = "ライトの指定が間違ってます。";
         D3DCOLORVALUE c;
         float f[2] = {};
         if (!in.ReadLightColor(c, msg) || !in.ReadReals(f, 2, msg)) return false;
         // This entry sets the colours and the direction of light 0 together, so "@light_diffuse",
         // "@light_specular", "@light_ambient" and "@light_dir" last only when they come after it.
         D3DLIGHT9& light = s.lights[0];
         light.Diffuse = c;
         light.Specular = c;
         // Ambient is a tenth of the light's colour: 255 gives a diffuse of 1.0 and an ambient of
         // 0.1.
         light.Ambient = {c.r / 10.0f, c.g / 10.0f, c.b / 10.0f, 0.1f};
         light.Direction = Direction(Radians(f[0]), Radians(f[1]));
         s.lightEnabled[0] = 1;
         return true;
       }},
      {kwLightDiffuse,
       [](CFieldExtend& in, SFieldSetting& s) {
         if (!in.ReadLightColor(s.lights[0].Diffuse, "ライトのディフューズの指定が間違ってます。")) return false;
         // Diffuse switches the light on; the specular, ambient and direction entries do not, so a
         // file with only those leaves lighting off.
         s.lightEnabled[0] = 1;
         return true;
       }},
      {kwLightSpecular,
       [](CFieldExtend& in, SFieldSetting& s) {
         return in.ReadLightColor(s.lights[0].Specular, "ライトのスペキュラの指定が間違ってます。");
       }},
      {kwLightAmbient,
       [](CFieldExtend& in, SFieldSetting& s) {
         return in.ReadLightColor(s.lights[0].Ambient, "ライトのアンビエントの指定が間違ってます。");
       }},
      {kwLightDir,
       [](CFieldExtend& in, SFieldSetting& s) {
         float f[2] = {};
         if (!in.ReadReals(f, 2, "ライトの方向の指定が間違ってます。")) return false;
         s.lights[0].Direction = Direction(Radians(f[0]), Radians(f[1]));
         return true;
       }},
      {kwAmbient,
       [](CFieldExtend& in, SFieldSetting& s) { return in.ReadColor(s.ambient, "アンビエントの指定が間違ってます。"); }},
      {kwSpecular,
       [](CFieldExtend&, SFieldSetting& s) {
         s.specularEnabled = 1;
         return true;
       }},
      {kwFog,
       [](CFieldExtend& in, SFieldSetting& s) {
         const char* msg = "フォグの指定が間違ってます。";
         float f[2] = {};
         // The distances come before the colour in the file. Fog is enabled only after all five
         // numbers are read.
         if (!in.ReadReals(f, 2, msg) || !in.ReadColor(s.fogColor, msg)) return false;
         s.fogStart = f[0];
         s.fogEnd = f[1];
         s.fogEnabled = 1;
         return true;
       }},
      {kwShadow,
       [](CFieldExtend& in, SFieldSetting& s) {
         const char* msg = "影の指定が間違ってます。";
         float f[2] = {};
         if (!in.ReadReals(f, 2, msg)) return false;
         s.shadowValue1 = f[0];
         s.shadowValue2 = f[1];
         // The third number may be left out; the setting starts with 0.1 for it.
         return in.ReadOptionalReal(s.shadowValue3, msg) >= 0;
       }},
      {kwShadowMap,
       [](CFieldExtend& in, SFieldSetting& s) {
         // No message of its own: a token that is no number ends the list and
         // is read again as a keyword.
         float values[2] = {0.7f, 0.01f};
         // A bare "@shadowmap" turns the shadow map on with strength 0.7 and bias 0.01, whereas a
         // file without the keyword keeps strength 0, which means none.
         for (float& v : values) {
           const char* t = in.NextToken();
           if (!t) break;
           // A number too large for a float becomes infinity and is pushed back as well; Parse
           // then rejects it because it is no keyword.
           if (!in.IsNumberOrDot(t) || !std::isfinite(std::strtof(t, nullptr))) {
             in.PushBack();
             break;
           }
           v = std::strtof(t, nullptr);
         }
         s.shadowMapStrength = values[0];
         s.shadowMapBias = values[1];
         return true;
       }},
      {kwGlare,
       [](CFieldExtend& in, SFieldSetting& s) {
         const char* msg = "グレアの指定が間違ってます。";
         float values[3] = {0.3f, 0.0f, 0.06f};
         std::int32_t counts[2] = {4, 2};
         // Starts at 1 so that the first read takes place. Once a read gives 0 or less the later
         // ones are skipped and keep their defaults, so a lone "@glare" still has the non-zero
         // counts 4 and 2 that drawing needs.
         int got = 1;
         for (float& v : values)
           if (got > 0) got = in.ReadOptionalReal(v, msg);
         for (std::int32_t& c : counts)
           if (got > 0) got = in.ReadOptionalInt(c, msg);
         s.glareValue1 = values[0];
         s.glareValue2 = values[1];
         s.glareValue3 = values[2];
         s.glareCount1 = counts[0];
         s.glareCount2 = counts[1];
         return got >= 0;
       }},
  };
  // A linear search is enough, as it runs once per entry while loading.
  for (const entry_t& e : kReaders)
    if (e.keyword == keyword) return e.read;
  return nullptr;
}

// A null model path is treated as an empty one, so the string constructor never receives null.
std::string FieldDefinitionPath(const char* modelPath) {
  return PathWithoutExtension(modelPath ? modelPath : "") + "_env.txt";
}

// Testing for the file first means that a model without a definition returns before a loader
// exists, leaving the setting as it was.
bool LoadFieldDefinition(SFieldSetting* setting, const char* path) {
  if (!setting || !path) return false;
  ArchiveFindDataA find{};
  int inArchive = 0;
  if (!FileExists(path, &find, &inArchive)) return false;
  CFieldExtend loader(setting);
  return loader.LoadFile(path);
}

bool LoadFieldDefinitionForModel(const char* modelPath) {
  // Reset before any check, so that even a null or refused path drops the previous field's values.
  g_FieldSetting = SFieldSetting();
  if (!modelPath) return false;
  std::string path = FieldDefinitionPath(modelPath);
  // Model names come from scripts and data: they resolve in the mesh folder
  // and may not climb out of it.
  if (!ostrel::stays_inside_folder(path)) {
    print_log("LoadFieldDefinitionForModel: the path \"%s\" leaves the mesh folder", path.c_str());
    return false;
  }
  // Joined to the mesh folder only after the check above, which has to see the relative path as it
  // came.
  path = DataPathA(g_PathTableA, kMeshPathRow, path.c_str());
  const bool loaded = LoadFieldDefinition(&g_FieldSetting, path.c_str());
  // A parse error leaves the entries read before it in place; this second reset removes that
  // half-filled state.
  if (!loaded) g_FieldSetting = SFieldSetting();
  return loaded;
}
