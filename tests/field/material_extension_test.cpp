// Material extensions of a model: sections, every attribute keyword with its
// values and its message, the look-up of a subset's record and the helpers
// the renderer takes from here.
#include "field/material_extension.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "field/field_keywords.h"
#include "host/gpu/x/d3dx_mesh.h"
#include "host/text/text.h"
#include "tests/support/temp_roots.h"

namespace {

// Opens the reader to the tests: Read feeds text straight from memory, and the PrintError override
// collects each message in lines, so a test can check the exact wording and the number of
// messages.
class Extension : public CXFileExtend {
 public:
  bool Read(const std::string& text) { return LoadMemory(text.data(), text.size()); }
  int PrintError(const char* line) override {
    // Messages arrive in code page 932, while the expected texts below are compared as UTF-8, so
    // they are converted before they are kept.
    lines.push_back(host::text::cp932_to_utf8(line));
    return 0;
  }
  // The only record of a one-section text.
  const SXFileExtendRecord& Only() const { return Records().at(0); }
  std::vector<std::string> lines;
};

// Attribute and definition keywords share one numbering, the definition ones starting at
// kFirstDefinitionKeyword. The look-up folds case, as "@Glare" shows, and answers -1 for both an
// unknown word and a null pointer.
TEST(MaterialExtension, KeywordTableHasBothGrammars) {
  EXPECT_EQ(FindFieldKeyword("@TEXTURE"), 0);
  EXPECT_EQ(FindFieldKeyword("@light_disable"), 50);
  EXPECT_EQ(FindFieldKeyword("@title"), kFirstDefinitionKeyword);
  EXPECT_EQ(FindFieldKeyword("@Glare"), 78);
  EXPECT_EQ(FindFieldKeyword("@nothing"), -1);
  EXPECT_EQ(FindFieldKeyword(nullptr), -1);
}

TEST(MaterialExtension, SectionsAndDefaults) {
  Extension e;
  // Three sections come out of this text, because a repeated name starts a new record instead of
  // adding to the first. The material in the middle has no attributes, so its record shows the
  // defaults.
  ASSERT_TRUE(e.Read("@texture floor.png @material wall\r\n@texture floor.png @blend add"));
  ASSERT_EQ(e.Records().size(), 3u);
  const SXFileExtendRecord& r = e.Records()[1];
  EXPECT_EQ(r.kind, CXFileExtend::kMaterialSection);
  EXPECT_EQ(r.name, "wall");
  EXPECT_EQ(r.blend, kBlendCopy);
  // The default is 0x1 together with the caster and receiver bits 0x3000: the attribute table
  // below gets plain 0x1 once "@caster 0 @receiver 0" has cleared both.
  EXPECT_EQ(r.flags, 0x3001u);
  EXPECT_EQ(r.zTest, kExtendUnset);
  EXPECT_EQ(r.bumpStrength, 255);
  EXPECT_FLOAT_EQ(r.transValue1, 4.0f);
  EXPECT_FLOAT_EQ(r.transValue2, 0.4f);
  EXPECT_FLOAT_EQ(r.waterValue1, 0.06f);
  // The first of two same sections is the one found; names fold case.
  const SXFileExtendRecord* found = e.FindExtension(CXFileExtend::kTextureSection, "FLOOR.PNG");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->blend, kBlendCopy);
  // The kind is part of the key: "wall" exists as a material, so asking for a texture of that name
  // finds nothing.
  EXPECT_EQ(e.FindExtension(CXFileExtend::kTextureSection, "wall"), nullptr);
  EXPECT_NE(e.FindExtension(CXFileExtend::kMaterialSection, "Wall"), nullptr);
  // Full-width letters fold too: "ａ" (0x82 0x81) and "Ａ" (0x82 0x60).
  Extension wide;
  ASSERT_TRUE(wide.Read("@material \x82\x81"));
  EXPECT_NE(wide.FindExtension(CXFileExtend::kMaterialSection, "\x82\x60"), nullptr);
  // Copies keep every record.
  const CXFileExtend copy = e;
  EXPECT_EQ(copy.Records().size(), 3u);
}

TEST(MaterialExtension, AttributesStoreTheirValues) {
  using R = SXFileExtendRecord;
  // Each text holds the attributes of one material section, and its check reads the record they
  // leave. Where two small values are checked together they are packed as zTest * 10 + zWrite, so
  // 22 means both are 2, and 1 means zTest 0 with zWrite 1.
  const struct {
    const char* text;
    std::function<void(const R&)> check;
  } cases[] = {
      {"@blend ALPHA", [](const R& r) { EXPECT_EQ(r.blend, kBlendAlpha); }},
      {"@blend copya", [](const R& r) { EXPECT_EQ(r.blend, kBlendCopyA); }},
      {"@blend add0", [](const R& r) { EXPECT_EQ(r.blend, kBlendAdd0); }},
      {"@blend none", [](const R& r) { EXPECT_EQ(r.blend, kBlendNone); }},
      {"@layer 15", [](const R& r) { EXPECT_EQ(r.layer, 15); }},
      {"@zenable usew @zwrite only", [](const R& r) { EXPECT_EQ(r.zTest * 10 + r.zWrite, 22); }},
      {"@zenable false @zwrite true", [](const R& r) { EXPECT_EQ(r.zTest * 10 + r.zWrite, 1); }},
      {"@cull ccw_cw", [](const R& r) { EXPECT_EQ(r.cull, 13); }},
      {"@cull none", [](const R& r) { EXPECT_EQ(r.cull, 1); }},
      {"@poket", [](const R& r) { EXPECT_EQ(r.flags, 0x3002u); }},
      {"@clip", [](const R& r) { EXPECT_EQ(r.flags, 0x3004u); }},
      {"@trans",
       [](const R& r) {
         // From the default 0x3001, trans swaps the bit 0x1 for 0x8, just as poket swaps it for
         // 0x2 and clip for 0x4. These low bits exclude each other, while the caster and receiver
         // bits stay.
         EXPECT_EQ(r.flags, 0x3008u);
         EXPECT_FLOAT_EQ(r.transValue1, 4.0f);
       }},
      {"@trans 2 51 7",
       [](const R& r) {
         EXPECT_FLOAT_EQ(r.transValue1, 2);
         // The second number is written on a scale of 255 and stored as a fraction: 51 / 255 =
         // 0.2. The default of 0.4 corresponds to 102.
         EXPECT_FLOAT_EQ(r.transValue2, 0.2f);
         EXPECT_EQ(r.transValue3, 7);
       }},
      {"@water",
       [](const R& r) {
         // Unlike trans, water keeps the bit 0x1 and adds its own two. Without numbers the record
         // has 0.06 and 0.02.
         EXPECT_EQ(r.flags, 0x3001u | 0x10 | 0x4000000);
         EXPECT_FLOAT_EQ(r.waterValue1, 0.06f);
         EXPECT_FLOAT_EQ(r.waterValue2, 0.02f);
       }},
      {"@water 0.1 0",
       [](const R& r) {
         // A second number of 0 leaves 0x4000000 clear. Leaving the number out, as the next row
         // does by going straight on to another keyword, keeps that bit set, so zero and absent
         // are different things.
         EXPECT_EQ(r.flags & 0x4000010u, 0x10u);
         EXPECT_FLOAT_EQ(r.waterValue1, 0.1f);
       }},
      {"@water 0.1 @reflect", [](const R& r) { EXPECT_EQ(r.flags & 0x4000030u, 0x4000030u); }},
      {"@reflect_caster 1 @reflect_caster 0", [](const R& r) { EXPECT_EQ(r.flags & 0x600u, 0x600u); }},
      {"@bump b.png",
       [](const R& r) {
         EXPECT_EQ(r.bumpTexture, "b.png");
         // Naming the picture also sets the bit that marks it as present. The cube map, normal map
         // and multi rows below check the same pairing with 0x800, 0x100 and 0x40.
         EXPECT_EQ(r.flags & 0x80u, 0x80u);
       }},
      {"@bumpmap b.png 100", [](const R& r) { EXPECT_EQ(r.bumpStrength, 100); }},
      {"@cubemap sky.dds",
       [](const R& r) {
         EXPECT_EQ(r.cubeMapTexture, "sky.dds");
         EXPECT_EQ(r.flags & 0x800u, 0x800u);
       }},
      {"@normalmap n.png 0.5",
       [](const R& r) {
         EXPECT_EQ(r.normalMapTexture, "n.png");
         EXPECT_FLOAT_EQ(r.normalMapValue, 0.5f);
         EXPECT_EQ(r.flags & 0x100u, 0x100u);
       }},
      {"@multi m.png 2 3",
       [](const R& r) {
         EXPECT_EQ(r.multiTexture, "m.png");
         EXPECT_FLOAT_EQ(r.multiValue2, 3);
         EXPECT_EQ(r.flags & 0x40u, 0x40u);
       }},
      {"@scroll 2 0.1 0.2 0.3",
       [](const R& r) {
         EXPECT_EQ(r.scrollMode, 2);
         EXPECT_FLOAT_EQ(r.scrollValue3, 0.3f);
       }},
      {"@anime 4 0.25",
       [](const R& r) {
         // The count sizes the frame list at once, before any picture is loaded into it. The rows
         // after this one show that a later count of 0 empties the list again and that 1024 is
         // still accepted.
         EXPECT_EQ(r.animeFrames.size(), 4u);
         EXPECT_FLOAT_EQ(r.animeInterval, 0.25f);
       }},
      {"@anime 4 1 @anime 0 1", [](const R& r) { EXPECT_TRUE(r.animeFrames.empty()); }},
      {"@anime 1024 1", [](const R& r) { EXPECT_EQ(r.animeFrames.size(), 1024u); }},
      {"@caster 0 @receiver 0", [](const R& r) { EXPECT_EQ(r.flags, 0x1u); }},
      {"@caster 0 @caster 5", [](const R& r) { EXPECT_EQ(r.flags, 0x3001u); }},
      {"@zbias 20", [](const R& r) { EXPECT_FLOAT_EQ(r.zBias, 16); }},
      {"@zbias -3", [](const R& r) { EXPECT_FLOAT_EQ(r.zBias, 0); }},
      {"@zbias 2.5", [](const R& r) { EXPECT_FLOAT_EQ(r.zBias, 2.5f); }},
      {"@trace 1 0 1", [](const R& r) { EXPECT_EQ(r.flags & 0xE0000u, 0xA0000u); }},
      {"@effect_only @normal_light @fog_disable @light_disable",
       [](const R& r) { EXPECT_EQ(r.flags, 0x3001u | 0x4000 | 0x8000 | 0x10000 | 0x100000); }},
  };
  for (const auto& c : cases) {
    Extension e;
    // The section header in front is needed, since an attribute outside a section is an error of
    // its own.
    EXPECT_TRUE(e.Read(std::string("@material m ") + c.text)) << c.text;
    EXPECT_TRUE(e.lines.empty()) << c.text << ": " << (e.lines.empty() ? "" : e.lines[0]);
    // This has to stop the test on failure, because Only() reads record 0 with at(), which throws
    // on an empty list.
    ASSERT_EQ(e.Records().size(), 1u) << c.text;
    // The checks are lambdas that know nothing of their text, so the trace is what tells which row
    // a failure belongs to.
    SCOPED_TRACE(c.text);
    c.check(e.Only());
  }
}

TEST(MaterialExtension, EveryKeywordLogsItsMessage) {
  // The message ends with the word that could not be used: the bad value, the next keyword when
  // the value was left out, or "null" when the text ended. With the accepted rows above, these
  // cases fix the ranges at 0 to 15 for layer and 0 to 1024 for anime. A count too large for 32
  // bits is refused too and quoted as it was written.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"@blend", "ブレンドの指定が間違ってます。null"},
      {"@blend @layer", "ブレンドの指定が間違ってます。@layer"},
      {"@blend true", "ブレンドの指定が間違ってます。true"},
      {"@layer 16", "レイヤーの指定が間違ってます。16"},
      {"@layer -1", "レイヤーの指定が間違ってます。-1"},
      {"@layer top", "レイヤーの指定が間違ってます。top"},
      {"@zenable only", "Ｚバッファチェックの指定が間違ってます。only"},
      {"@zwrite usew", "Ｚバッファ書き込みの指定が間違ってます。usew"},
      {"@cull", "カリングの指定が間違ってます。null"},
      {"@trans 1 x", "トランスの指定が間違ってます。x"},
      {"@water w", "水面の指定が間違ってます。w"},
      {"@reflect_caster", "特殊な映り込み対象物の指定が間違ってます。null"},
      {"@bump", "バンプの指定が間違ってます。null"},
      {"@bumpmap b.png strong", "バンプの指定が間違ってます。strong"},
      {"@cubemap @reflect", "キューブマップの指定が間違ってます。@reflect"},
      {"@normalmap n.png x", "法線マップの指定が間違ってます。x"},
      {"@multi", "マルチレイヤ－の指定が間違ってます。null"},
      {"@multi m.png 1 y", "マルチレイヤ－の指定が間違ってます。y"},
      {"@scroll 3", "スクロールの指定が間違ってます。3"},
      {"@scroll 1 0.5 z", "スクロールの指定が間違ってます。z"},
      {"@anime 2", "アニメーションの指定が間違ってます。null"},
      {"@anime -1 1", "アニメーションの指定が間違ってます。-1"},
      {"@anime 1025 1", "アニメーションの指定が間違ってます。1025"},
      {"@anime 99999999999 1", "アニメーションの指定が間違ってます。99999999999"},
      {"@caster", "キャスターの指定が間違ってます。null"},
      {"@receiver yes", "レシーバーの指定が間違ってます。yes"},
      {"@zbias", "Ｚバイアスの指定が間違ってます。null"},
      {"@trace 1 0", "トレースの指定が間違ってます。null"},
      {"@title x", "拡張データの記述が間違ってます。@title"},
      {"copy", "拡張データの記述が間違ってます。copy"},
      {"@unknown", "拡張データの記述が間違ってます。@unknown"},
  };
  for (const auto& c : cases) {
    Extension e;
    EXPECT_FALSE(e.Read(std::string("@material m ") + c.text)) << c.text;
    // Exactly one message per text: reading stops at the first error, so later words cannot add
    // follow-up messages.
    ASSERT_EQ(e.lines.size(), 1u) << c.text;
    // Text read from memory has no file name, and the message shows "*" in its place.
    EXPECT_EQ(e.lines[0], std::string("CXFileExtend: error: file(*): line(1): ") + c.message);
  }
}

TEST(MaterialExtension, SectionErrorsAndValuesBeforeThem) {
  // The first two texts fail because no section is open yet, whether the word is a known attribute
  // or a bare name. The third opens a section but ends before its name.
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"@blend add", "拡張データの記述が間違ってます。@blend"},
      {"name", "拡張データの記述が間違ってます。name"},
      {"@texture", "名前の指定がありません。"},
  };
  for (const auto& c : cases) {
    Extension e;
    EXPECT_FALSE(e.Read(c.text));
    ASSERT_EQ(e.lines.size(), 1u);
    EXPECT_EQ(e.lines[0], std::string("CXFileExtend: error: file(*): line(1): ") + c.message);
  }
  Extension e;
  // The error on the third line ends the reading, yet the blend set on the second line stays in
  // the record. The section "b" after the error is never made, which is why one record remains.
  EXPECT_FALSE(e.Read("@texture a\n@blend add\n@layer 99\n@texture b"));
  ASSERT_EQ(e.Records().size(), 1u);
  EXPECT_EQ(e.Only().blend, kBlendAdd);
  EXPECT_EQ(e.lines.at(0), "CXFileExtend: error: file(*): line(3): レイヤーの指定が間違ってます。99");
}

TEST(MaterialExtension, LoadedBesideTheModel) {
  test_support::temp_roots_t roots;
  const std::filesystem::path folder = roots.root(host::fs::folder_t::data) + "mesh/T";
  std::filesystem::create_directories(folder);
  // The stream is a temporary, so the file is written out and closed at the end of this statement,
  // before it is loaded. The layer 77 breaks the second section: its record has already been made,
  // the third is never reached, and two are left.
  std::ofstream(folder / "floor.txt") << "@texture a.png @blend add\n@texture b.png @layer 77\n@texture c.png";
  std::unique_ptr<CXFileExtend> loaded = LoadModelExtension("mesh\\T\\floor.x");
  ASSERT_NE(loaded, nullptr);
  // A file that fails still gives what was read before the error.
  EXPECT_EQ(loaded->Records().size(), 2u);
  EXPECT_EQ(loaded->FilePath(), "mesh\\T\\floor.txt");
  // A model without a text beside it gives null, whereas a text with an error still gives an
  // object. Callers can tell the two apart.
  EXPECT_EQ(LoadModelExtension("mesh\\T\\none.x"), nullptr);
}

TEST(MaterialExtension, SiblingPathsStayInTheFolder) {
  const struct {
    const char* reference;
    const char* name;
    const char* path;
  } cases[] = {
      {"mesh\\map\\D01\\floor.png", "water.png", "mesh\\map\\D01\\water.png"},
      {"mesh\\map\\D01\\floor.png", "..\\..\\secret\\w.png", "mesh\\map\\D01\\w.png"},
      {"mesh\\map\\D01\\floor.png", "C:\\w.png", "mesh\\map\\D01\\w.png"},
      {"mesh\\map\\D01\\floor.png", "..", ""},
      {"mesh\\map\\D01\\floor.png", "sub\\", ""},
      {"floor.png", "w.png", "w.png"},
      {"\x95\x5c\\a.png", "b.png", "\x95\x5c\\b.png"},  // a trail byte 0x5C is no folder mark
  };
  // The result joins the folder of the reference with the last part of the name, so climbing, a
  // drive or subfolders in the name have no effect. A name whose last part is empty or ".." gives
  // an empty path.
  for (const auto& c : cases) EXPECT_EQ(MakeSiblingPath(c.reference, c.name), c.path) << c.name;
  // The limit counts the whole path, folder included: 5002 characters are cut to 4095.
  EXPECT_EQ(MakeSiblingPath("a\\b.png", std::string(5000, 'x').c_str()).size(), 4095u);
}

TEST(MaterialExtension, ScrollMatrix) {
  const D3DXMATRIX plain = ScrollTextureMatrix(0.25f, -0.5f, 3.0f, false, false);
  // The offset is speed times time, 0.25 * 3 = 0.75. The other one is -0.5 * 3 = -1.5 and comes
  // out as 0.5, so whole repeats are dropped and a negative offset is brought back above zero.
  EXPECT_FLOAT_EQ(plain._31, 0.75f);
  EXPECT_FLOAT_EQ(plain._32, 0.5f);
  EXPECT_FLOAT_EQ(plain._11, 1.0f);
  EXPECT_FLOAT_EQ(plain._33, 1.0f);
  const D3DXMATRIX coarse = ScrollTextureMatrix(0.0f, 0.0f, 1.0f, false, true);
  // With the last argument set, the matrix also turns and scales. The angle at time 1 is about 2
  // pi / 100, and the scale is 0.6 by 0.5, or 0.98 when the fourth argument is set as well.
  EXPECT_NEAR(coarse._11, 0.6f * std::cos(0.0628318f), 1e-6);
  EXPECT_NEAR(coarse._22, 0.5f * std::cos(0.0628318f), 1e-6);
  EXPECT_FLOAT_EQ(coarse._33, 0.0f);
  const D3DXMATRIX fine = ScrollTextureMatrix(0.5f, 0.0f, 1.0f, true, true);
  EXPECT_NEAR(fine._11, 0.98f * std::cos(0.0628318f), 1e-6);
  EXPECT_FLOAT_EQ(fine._31, 0.5f);
}

TEST(MaterialExtension, VertexNormalsOverwritten) {
  ID3DXMesh* mesh = nullptr;
  ASSERT_EQ(S_OK, D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ | D3DFVF_NORMAL, nullptr, &mesh));
  // Index 900 lies far beyond the three vertices. It must be skipped without a write and without
  // turning the result into a failure.
  EXPECT_EQ(S_OK, SetVertexNormals(mesh, {0, 2, 900}, D3DXVECTOR3(0, 1, 0)));
  // A vertex of this format is six floats, three of position and then three of normal, so the
  // normal's y of vertex n is at 6 * n + 4.
  const float* v = reinterpret_cast<const float*>(mesh->vertex_bytes().data());
  EXPECT_FLOAT_EQ(v[4], 1.0f);       // vertex 0's normal y
  EXPECT_FLOAT_EQ(v[6 + 4], 0.0f);   // vertex 1 untouched
  EXPECT_FLOAT_EQ(v[12 + 4], 1.0f);  // vertex 2
  mesh->Release();
  ASSERT_EQ(S_OK, D3DXCreateMeshFVF(1, 3, 0, D3DFVF_XYZ, nullptr, &mesh));
  // A mesh whose format has no normal gives nothing to write to, and the call reports that instead
  // of overwriting positions.
  EXPECT_EQ(E_FAIL, SetVertexNormals(mesh, {0}, D3DXVECTOR3(0, 1, 0)));
  mesh->Release();
}

}  // namespace
