// Field definition files: every keyword's values and messages, the edge
// cases of the optional lists, and the reset of a failed file.
#include "field/field_definition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "host/text/text.h"
#include "tests/support/temp_roots.h"

namespace {

constexpr float kDegree = 3.14159265358979f / 180.0f;

// Reads a definition from a string into its own record and collects the messages in place of
// printing them, so each test can look at both.
class Definition : public CFieldExtend {
 public:
  // The base is constructed before setting, so the pointer refers to storage whose constructor has
  // yet to run; the record's defaults are filled in afterwards.
  Definition() : CFieldExtend(&setting) {}
  bool Read(const std::string& text) { return LoadMemory(text.data(), text.size()); }
  int PrintError(const char* line) override {
    // Messages arrive in code page 932 and are converted so they can be compared with the UTF-8
    // literals in this file.
    lines.push_back(host::text::cp932_to_utf8(line));
    return 0;
  }
  SFieldSetting setting;
  std::vector<std::string> lines;
};

TEST(FieldDefinition, DefaultsOfTheRecord) {
  const SFieldSetting s;
  EXPECT_EQ(s.bgColor, 0u);
  EXPECT_FLOAT_EQ(s.elevationMin, 20 * kDegree);
  EXPECT_FLOAT_EQ(s.azimuthMax, 2 * 3.14159265f);
  EXPECT_FLOAT_EQ(s.fieldOfView, 3.14159265f / 16);
  EXPECT_FLOAT_EQ(s.aspect, ScreenAspect());
  EXPECT_EQ(s.lights[0].Type, D3DLIGHT_DIRECTIONAL);
  EXPECT_FLOAT_EQ(s.lights[0].Diffuse.r, 0.7f);
  EXPECT_FLOAT_EQ(s.lights[0].Direction.y, 1.0f);
  // A zero Type is none of the Direct3D light types, which start at 1: only the first light has
  // usable defaults.
  EXPECT_EQ(s.lights[1].Type, 0);
  EXPECT_EQ(s.ambient, 0xFF000000u);
  EXPECT_FLOAT_EQ(s.shadowValue3, 0.1f);
  EXPECT_EQ(s.glareCount1, 0);
}

TEST(FieldDefinition, KeywordsStoreTheirValues) {
  // Colour numbers outside 0 to 255 keep their low byte: in "300 0 -1", 300 becomes 300 - 256 = 44
  // (0x2C) and -1 becomes 0xFF, giving 0xFF2C00FF.
  const struct {
    const char* text;
    std::function<void(const SFieldSetting&)> check;
  } cases[] = {
      {"@title \"名前\" 1 2 3 4 5 6", [](const SFieldSetting& s) { EXPECT_TRUE(s.bgImage.empty()); }},
      {"@title n 1 2 3 4 5 6 7 8 9 10 11 12 extra @specular", [](const SFieldSetting& s) { EXPECT_EQ(s.specularEnabled, 1); }},
      {"@bg_image sky.png 2 3",
       [](const SFieldSetting& s) {
         EXPECT_EQ(s.bgImage, "sky.png");
         EXPECT_FLOAT_EQ(s.bgImageValue2, 3);
         // An image without a colour of its own turns the background white from the default 0. The
         // next case shows that a colour set before the image is kept.
         EXPECT_EQ(s.bgColor, 0xFFFFFFFFu);
       }},
      {"@bg_color 1 2 3 @bg_image a 1 1", [](const SFieldSetting& s) { EXPECT_EQ(s.bgColor, 0xFF010203u); }},
      {"@bg_color 300 0 -1", [](const SFieldSetting& s) { EXPECT_EQ(s.bgColor, 0xFF2C00FFu); }},
      {"@bg_form PIPE", [](const SFieldSetting& s) { EXPECT_EQ(s.bgForm, 1); }},
      {"@bg_form landscape 2.5",
       [](const SFieldSetting& s) {
         // Form names are matched without regard to case, as PIPE shows. The number after
         // landscape is optional, and a following keyword is read as a keyword, not as a bad
         // number.
         EXPECT_EQ(s.bgForm, 3);
         EXPECT_FLOAT_EQ(s.bgFormValue, 2.5f);
       }},
      {"@bg_form landscape @specular", [](const SFieldSetting& s) { EXPECT_EQ(s.specularEnabled, 1); }},
      {"@sky cloud 0.5 .25",
       [](const SFieldSetting& s) {
         EXPECT_EQ(s.sky, "cloud");
         // The second of the two numbers; a fraction without a leading zero is accepted.
         EXPECT_FLOAT_EQ(s.skyValue2, 0.25f);
       }},
      {"@camera 1 2 3 90 45 100",
       [](const SFieldSetting& s) {
         EXPECT_FLOAT_EQ(s.cameraTarget.z, 3);
         // Angles are written in degrees and stored in radians, while the target and the distance
         // are stored as written.
         EXPECT_FLOAT_EQ(s.azimuth, 90 * kDegree);
         EXPECT_FLOAT_EQ(s.elevation, 45 * kDegree);
         EXPECT_FLOAT_EQ(s.distance, 100);
       }},
      {"@camera_pos -1 -2 -3 1 2 3",
       [](const SFieldSetting& s) {
         // The first three numbers form the lower corner of the range and the last three the upper
         // one.
         EXPECT_FLOAT_EQ(s.cameraPosMin.y, -2);
         EXPECT_FLOAT_EQ(s.cameraPosMax.z, 3);
       }},
      {"@camera_axis 350 10",
       [](const SFieldSetting& s) {
         EXPECT_FLOAT_EQ(s.azimuthMin, 350 * kDegree);
         // A maximum below the minimum is raised by whole turns to keep the range in order: 350 to
         // 10 becomes 350 to 370. In the next case, 10 to 350 is already in order and stays as it
         // is.
         EXPECT_NEAR(s.azimuthMax, 370 * kDegree, 1e-5);
       }},
      {"@camera_axis 10 350", [](const SFieldSetting& s) { EXPECT_FLOAT_EQ(s.azimuthMax, 350 * kDegree); }},
      // Many turns below the minimum are raised at once.
      {"@camera_axis 0 -1e30", [](const SFieldSetting& s) { EXPECT_GE(s.azimuthMax, s.azimuthMin); }},
      {"@camera_angle 10 80",
       [](const SFieldSetting& s) {
         EXPECT_FLOAT_EQ(s.elevationMin, 10 * kDegree);
         EXPECT_FLOAT_EQ(s.elevationMax, 80 * kDegree);
       }},
      {"@camera_zoom 50 500", [](const SFieldSetting& s) { EXPECT_FLOAT_EQ(s.distanceMax, 500); }},
      {"@camera_speed 1 2 3 4 5 6", [](const SFieldSetting& s) { EXPECT_FLOAT_EQ(s.cameraSpeed[5], 6); }},
      {"@camera_offset 0 10 0", [](const SFieldSetting& s) { EXPECT_FLOAT_EQ(s.cameraOffset.y, 10); }},
      {"@perspective 45 2 3000 1.5",
       [](const SFieldSetting& s) {
         EXPECT_FLOAT_EQ(s.fieldOfView, 45 * kDegree);
         EXPECT_FLOAT_EQ(s.farPlane, 3000);
         // The aspect is the optional fourth number; without it the screen's aspect is used, as
         // the following case checks.
         EXPECT_FLOAT_EQ(s.aspect, 1.5f);
       }},
      {"@perspective 45 2 3000", [](const SFieldSetting& s) { EXPECT_FLOAT_EQ(s.aspect, ScreenAspect()); }},
      {"@light 255 0 51 0 90",
       [](const SFieldSetting& s) {
         const D3DLIGHT9& l = s.lights[0];
         EXPECT_EQ(s.lightEnabled[0], 1);
         EXPECT_FLOAT_EQ(l.Diffuse.r, 1);
         // One colour feeds all three parts of the light. Blue 51 gives 51 / 255 = 0.2 in the
         // specular part, while the ambient part gets a tenth of the colour, alpha included.
         EXPECT_FLOAT_EQ(l.Specular.b, 0.2f);
         EXPECT_FLOAT_EQ(l.Ambient.r, 0.1f);
         EXPECT_FLOAT_EQ(l.Ambient.a, 0.1f);
         // The last two numbers are azimuth and elevation, so 0 and 90 point along +y. The
         // comparison has a tolerance because the cosine of 90 degrees is not exactly 0 in
         // floating point.
         EXPECT_NEAR(l.Direction.y, 1, 1e-6);
         EXPECT_NEAR(l.Direction.x, 0, 1e-6);
       }},
      {"@light_diffuse 0 255 0",
       [](const SFieldSetting& s) {
         // Giving a diffuse colour switches the light on.
         EXPECT_EQ(s.lightEnabled[0], 1);
         EXPECT_FLOAT_EQ(s.lights[0].Diffuse.g, 1);
       }},
      {"@light_specular 255 255 255", [](const SFieldSetting& s) { EXPECT_FLOAT_EQ(s.lights[0].Specular.a, 1); }},
      {"@light_ambient 0 0 255", [](const SFieldSetting& s) { EXPECT_FLOAT_EQ(s.lights[0].Ambient.b, 1); }},
      {"@light_dir 90 0",
       [](const SFieldSetting& s) {
         EXPECT_NEAR(s.lights[0].Direction.z, 1, 1e-6);
         // A direction alone does not switch the light on, unlike @light and @light_diffuse.
         EXPECT_EQ(s.lightEnabled[0], 0);
       }},
      {"@ambient 16 32 48", [](const SFieldSetting& s) { EXPECT_EQ(s.ambient, 0xFF102030u); }},
      {"@fog 10 500 255 0 0",
       [](const SFieldSetting& s) {
         EXPECT_EQ(s.fogEnabled, 1);
         EXPECT_FLOAT_EQ(s.fogEnd, 500);
         // The three colour numbers follow the two distances, and the stored colour always gets
         // full alpha.
         EXPECT_EQ(s.fogColor, 0xFFFF0000u);
       }},
      {"@shadow 1 2", [](const SFieldSetting& s) { EXPECT_FLOAT_EQ(s.shadowValue3, 0.1f); }},
      {"@shadow 1 2 3", [](const SFieldSetting& s) { EXPECT_FLOAT_EQ(s.shadowValue3, 3); }},
      {"@shadowmap 0.5 0.02",
       [](const SFieldSetting& s) {
         EXPECT_FLOAT_EQ(s.shadowMapStrength, 0.5f);
         EXPECT_FLOAT_EQ(s.shadowMapBias, 0.02f);
       }},
      {"@shadowmap @specular",
       [](const SFieldSetting& s) {
         // Without numbers the keyword supplies its own values, and the next keyword on the line
         // is still carried out.
         EXPECT_FLOAT_EQ(s.shadowMapStrength, 0.7f);
         EXPECT_FLOAT_EQ(s.shadowMapBias, 0.01f);
         EXPECT_EQ(s.specularEnabled, 1);
       }},
      {"@glare",
       [](const SFieldSetting& s) {
         // The bare keyword turns glare on with these values; the record's own default for this
         // count is 0.
         EXPECT_EQ(s.glareCount1, 4);
         EXPECT_EQ(s.glareCount2, 2);
         EXPECT_FLOAT_EQ(s.glareValue1, 0.3f);
         EXPECT_FLOAT_EQ(s.glareValue2, 0);
         EXPECT_FLOAT_EQ(s.glareValue3, 0.06f);
       }},
      {"@glare 0.5 0.1 0.2 8 3",
       [](const SFieldSetting& s) {
         // The three real values come first and the two counts last, so 8 is the fourth number.
         EXPECT_EQ(s.glareCount1, 8);
         EXPECT_FLOAT_EQ(s.glareValue3, 0.2f);
       }},
      {"// a comment\n@SPECULAR @Fog 1 2 0 0 0 @fog 3 4 0 0 0",
       [](const SFieldSetting& s) {
         EXPECT_EQ(s.specularEnabled, 1);
         // A repeated keyword overwrites the earlier one, so the second @fog wins with 3.
         EXPECT_FLOAT_EQ(s.fogStart, 3);
       }},
  };
  for (const auto& c : cases) {
    // A new reader and record for each text, so no case sees values or messages left by another.
    Definition d;
    EXPECT_TRUE(d.Read(c.text)) << c.text;
    EXPECT_TRUE(d.lines.empty()) << c.text << ": " << (d.lines.empty() ? "" : d.lines[0]);
    SCOPED_TRACE(c.text);
    c.check(d.setting);
  }
}

TEST(FieldDefinition, EveryKeywordLogsItsMessage) {
  // The text, the line's message with its token.
  const struct {
    const char* text;
    // The message ends with the token that broke the rule, or with null when the text ran out.
    // Where the values are optional, as for @shadowmap, a stray word is left for the keyword
    // reader and gets the general message. Numbers too large for the type and NaN are rejected
    // like words.
    const char* message;
  } cases[] = {
      {"@title", "タイトルの指定が間違ってます。null"},
      {"@title t 1 2 3 4 5", "タイトルの指定が間違ってます。null"},
      {"@title t 1 2 3 4 5 6 7 x", "タイトルの指定が間違ってます。x"},
      {"@bg_image a 1", "バックグラウンド画像の指定が間違ってます。null"},
      {"@bg_image @sky", "バックグラウンド画像の指定が間違ってます。@sky"},
      {"@bg_color 1 2 x", "バックグラウンド色の指定が間違ってます。x"},
      {"@bg_form cube", "バックグラウンド形状の指定が間違ってます。cube"},
      {"@bg_form landscape high", "バックグラウンド形状の指定が間違ってます。high"},
      {"@sky s 1", "空の指定が間違ってます。null"},
      {"@camera 1 2 3 4 5", "カメラの指定が間違ってます。null"},
      {"@camera_pos 1 2 3 4 5 z", "カメラ位置範囲の指定が間違ってます。z"},
      {"@camera_axis 1", "カメラ方角範囲の指定が間違ってます。null"},
      {"@camera_axis 0 1e999", "カメラ方角範囲の指定が間違ってます。1e999"},
      {"@camera_axis +nan 10", "カメラ方角範囲の指定が間違ってます。+nan"},
      {"@camera_angle 1", "カメラ仰角範囲の指定が間違ってます。null"},
      {"@camera_zoom a", "カメラズーム範囲の指定が間違ってます。a"},
      {"@camera_speed 1", "カメラ速度の指定が間違ってます。null"},
      {"@camera_offset 1 2", "カメラオフセットの指定が間違ってます。null"},
      {"@perspective 1 2", "パースの指定が間違ってます。null"},
      {"@perspective 1 2 3 wide", "パースの指定が間違ってます。wide"},
      {"@light 1 2 3 4", "ライトの指定が間違ってます。null"},
      {"@light_diffuse 1 2", "ライトのディフューズの指定が間違ってます。null"},
      {"@light_specular x", "ライトのスペキュラの指定が間違ってます。x"},
      {"@light_ambient 1", "ライトのアンビエントの指定が間違ってます。null"},
      {"@light_dir 1", "ライトの方向の指定が間違ってます。null"},
      {"@ambient 1 2", "アンビエントの指定が間違ってます。null"},
      {"@fog 1 2 3 4", "フォグの指定が間違ってます。null"},
      {"@shadow 1", "影の指定が間違ってます。null"},
      {"@shadow 1 2 dark", "影の指定が間違ってます。dark"},
      {"@glare 1 2 3 4 x", "グレアの指定が間違ってます。x"},
      {"@shadowmap x", "拡張データの記述が間違ってます。x"},
      {"@texture a", "拡張データの記述が間違ってます。@texture"},
      {"@specular flat", "拡張データの記述が間違ってます。flat"},
      {"word", "拡張データの記述が間違ってます。word"},
  };
  for (const auto& c : cases) {
    Definition d;
    EXPECT_FALSE(d.Read(c.text)) << c.text;
    // Reading stops at the first error, so there is exactly one message. The ASSERT also protects
    // the access to lines[0] below.
    ASSERT_EQ(d.lines.size(), 1u) << c.text;
    // Text read from memory has no file name, which shows as "*", and each text is a single line.
    EXPECT_EQ(d.lines[0], std::string("CFieldExtend: error: file(*): line(1): ") + c.message);
  }
}

TEST(FieldDefinition, ValuesBeforeAnErrorStayInTheRecord) {
  Definition d;
  EXPECT_FALSE(d.Read("@ambient 1 2 3\n@fog 1"));
  // The first line had been carried out before the second one failed, and LoadMemory does not undo
  // it.
  EXPECT_EQ(d.setting.ambient, 0xFF010203u);
  EXPECT_EQ(d.setting.fogEnabled, 0);
  // A keyword whose list breaks off keeps none of the values it read.
  Definition speed;
  EXPECT_FALSE(speed.Read("@camera_speed 2 2 2 x"));
  // The default of 1 is still in every slot, including the three for which a 2 had been read.
  for (float v : speed.setting.cameraSpeed) EXPECT_EQ(v, 1.0f);
}

TEST(FieldDefinition, PathOfAModel) {
  EXPECT_EQ(FieldDefinitionPath("map\\D01\\D01.x"), "map\\D01\\D01_env.txt");
  // Only a dot in the last path part counts as the start of an extension. The dot in the folder
  // a.b must survive.
  EXPECT_EQ(FieldDefinitionPath("a.b\\model"), "a.b\\model_env.txt");
}

TEST(FieldDefinition, ForAModelFailedOrMissingFilesLeaveTheDefaults) {
  test_support::temp_roots_t roots;
  const std::filesystem::path folder = roots.root(host::fs::folder_t::data) + "mesh/T";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "good_env.txt") << "@ambient 1 2 3\n@glare\n";
  // The first line is valid and the second is not, so this file changes the record before it
  // fails.
  std::ofstream(folder / "bad_env.txt") << "@ambient 1 2 3\n@texture a\n";

  EXPECT_TRUE(LoadFieldDefinitionForModel("T\\good.x"));
  EXPECT_EQ(g_FieldSetting.ambient, 0xFF010203u);
  EXPECT_EQ(g_FieldSetting.glareCount1, 4);

  // The ambient colour had already been read when the file failed. Finding the default here shows
  // that the global record is reset, not left half filled.
  EXPECT_FALSE(LoadFieldDefinitionForModel("T\\bad.x"));
  EXPECT_EQ(g_FieldSetting.ambient, 0xFF000000u);
  EXPECT_FALSE(LoadFieldDefinitionForModel("T\\missing.x"));
  EXPECT_EQ(g_FieldSetting.glareCount1, 0);
  // Names from data stay in the mesh folder.
  EXPECT_FALSE(LoadFieldDefinitionForModel("..\\T\\good.x"));
  EXPECT_FALSE(LoadFieldDefinitionForModel("\\T\\good.x"));

  SFieldSetting kept;
  kept.ambient = 0xFF123456u;
  // With a record of the caller's own, a missing file leaves the contents alone, where the loader
  // for a model goes back to the defaults. The path here includes the mesh folder, which the
  // loader for a model adds itself.
  EXPECT_FALSE(LoadFieldDefinition(&kept, "mesh\\T\\missing_env.txt"));
  EXPECT_EQ(kept.ambient, 0xFF123456u);
  EXPECT_TRUE(LoadFieldDefinition(&kept, "mesh\\T\\good_env.txt"));
  EXPECT_EQ(kept.ambient, 0xFF010203u);
}

}  // namespace
