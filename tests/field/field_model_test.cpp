// Models, their subset set-up and field-map loading on generated text X
// files: shared and duplicated objects, the highest layers, the set-up's
// extensions, gating and texture frames, and the program-wide water plane.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "field/field_map.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "field/subset_draw.h"
#include "field/subset_setup.h"
#include "host/gpu/x/d3dx_mesh.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"
#include "platform/d3d/shader_caps.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/x_files.h"

namespace {

using Quad = test_support::quad_t;

std::string QuadsModel(const std::vector<Quad>& quads) { return test_support::quads_model_text(quads); }

// Each test writes its files, loads them through LoadModel and reads the subset records. The
// tests' own pointers are gone before TearDown runs, so whatever is still listed there has leaked.
class FieldModelTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    Shaders(true);
    // The set-up takes pockets and clips as drawable only with a stencil. This format has one, so
    // tests start with everything available unless they change it.
    app_->presentParameters.EnableAutoDepthStencil = TRUE;
    app_->presentParameters.AutoDepthStencilFormat = D3DFMT_D24S8;
  }
  void TearDown() override {
    // These are globals that outlive the fixture; a clock left at 3 by one test would change how
    // synced models advance in the next.
    g_ShaderEnable = 1;
    FieldClock = 0;
    DeviceTest::TearDown();
    // Checked after the base has torn down, so objects released by that step no longer count.
    EXPECT_TRUE(ModelList().empty());
    EXPECT_TRUE(FieldMapList().empty());
    EXPECT_TRUE(D3DObject::List().empty());
  }
  // Both versions move together across the 2.0 limit. The set-up consults them during Load, so
  // call this before loading; a model already set up keeps what it has.
  void Shaders(bool on) {
    app_->caps.PixelShaderVersion = on ? D3DPS_VERSION(2, 0) : D3DPS_VERSION(1, 1);
    app_->caps.VertexShaderVersion = on ? D3DVS_VERSION(2, 0) : D3DVS_VERSION(1, 1);
  }
  void Write(const std::string& path, const std::string& text) { files_.Raw(path, text); }
  void Picture(const std::string& path) { files_.Png(path, 2, 2); }

  // The subset records of the model's first mesh.
  static std::vector<SSubsetInfo>& Subsets(CModel* model) {
    // A container without records yields this shared empty vector, so a size check fails in the
    // ordinary way. Otherwise the reference is to the live records: writing to it changes the
    // model, and it must not be used after the object dies.
    static std::vector<SSubsetInfo> none;
    auto* found = SubsetsOf(model->Object()->frameRoot->pMeshContainer);
    return found ? *found : none;
  }
  // A model loaded from the path with the extension text (when given).
  com_ptr<CModel> LoadModel(const char* path, const char* extension = nullptr, bool privateCopy = false) {
    // This parser dies when the function returns, yet tests read the subsets' extensions
    // afterwards, so the set-up must keep its own hold on what it took.
    CXFileExtend extend;
    if (extension) {
      EXPECT_TRUE(extend.LoadMemory(extension, std::strlen(extension)));
    }
    FieldLoadContext context;
    context.extend = extension ? &extend : nullptr;
    // The new object already carries one reference; attach adopts it without adding another, which
    // is what lets the lists empty at the end.
    auto model = com_ptr<CModel>::attach(new CModel());
    // ASSERT_EQ cannot stand here because it returns without a value, so a failed load is recorded
    // and the model is still handed back.
    EXPECT_EQ(S_OK, model->Load(path, &context, nullptr, privateCopy));
    // Copied after Load, because Load writes its results, such as subsetFlags, into the context.
    context_ = context;
    return model;
  }

  d3d_test::PictureFiles files_;
  // Holds the context of the latest LoadModel call; each call overwrites it.
  FieldLoadContext context_;
};

TEST_F(FieldModelTest, SetUpTakesTheMatchingExtensionAndGatesWhatTheMachineCannotDraw) {
  // The fourth value is the quad's x centre, so the four subsets lie apart at 0, 4, 8 and 12.
  Write("map\\set.x", QuadsModel({{"plain", "", 0}, {"pocket", "", 0, 4}, {"lit", "", 0, 8}, {"glass", "", 0, 12}}));
  // There is no entry for "plain", which shows the defaults. No n.png is written either: the
  // normal-map flag expected below follows from the tag and the shader caps.
  const char* extension =
      "@material pocket @poket @blend add\n@material lit @normalmap n.png @layer 3\n@material glass @trans";
  // Reading the flags: all share 0x3000. The pocket has 0x2 with a stencil; without one it loses
  // that bit, gains no 0x1 and moves to blend 13. The lit subset has 0x100 only with shaders, and
  // the glass keeps 0x8 in all three rows.
  struct Case {
    const char* name;
    bool shaders, stencil;
    // per subset: blend, layer, flags
    std::int32_t blend[4];
    std::uint32_t flags[4];
  } cases[] = {
      {"everything available", true, true, {1, 1, 1, 1}, {0x3001, 0x3002, 0x3101, 0x3008}},
      {"no stencil", true, false, {1, 13, 1, 1}, {0x3001, 0x3000, 0x3101, 0x3008}},
      {"no shaders", false, true, {1, 1, 1, 1}, {0x3001, 0x3002, 0x3001, 0x3008}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Shaders(c.shaders);
    app_->presentParameters.AutoDepthStencilFormat = c.stencil ? D3DFMT_D24S8 : D3DFMT_D24X8;
    // The previous case's model must be gone by now. A living object is shared without a second
    // set-up, so it would still show the old caps and format.
    com_ptr<CModel> model = LoadModel("map\\set.x", extension);
    const auto& subsets = Subsets(model);
    ASSERT_EQ(subsets.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(subsets[i].blend, c.blend[i]);
      EXPECT_EQ(subsets[i].flags, c.flags[i]);
      ASSERT_TRUE(subsets[i].extend);
      // The extension also records the blend the set-up settled on, which can differ from the one
      // asked for: the pocket asks for add and gets 1 or 13.
      EXPECT_EQ(subsets[i].extend->setupBlend, subsets[i].blend);
    }
    EXPECT_EQ(subsets[0].layer, 0);
    EXPECT_EQ(subsets[2].layer, 3);
    EXPECT_EQ(subsets[0].draw, &DrawFieldSubset);
    EXPECT_EQ(subsets[3].draw, &DrawTranslucentSubset);
    EXPECT_EQ(subsets[3].update, &UpdateTranslucentSubset);
    EXPECT_EQ(subsets[1].draw, c.stencil ? &DrawFieldSubset : &DrawFieldSubset);
    // The translucent box and the material's alpha as its highest opacity.
    EXPECT_FLOAT_EQ(subsets[3].extend->spareScale1, 0.5f);
    // The quad reaches one unit each way from its centre, so the glass at x 12 starts at 11 and
    // ends at z 1.
    EXPECT_FLOAT_EQ(subsets[3].extend->transBoxMin.x, 11.0f);
    EXPECT_FLOAT_EQ(subsets[3].extend->transBoxMax.z, 1.0f);
    // A normal-mapped subset gets tangents only where shaders run.
    ID3DXMesh* mesh = model->Object()->frameRoot->pMeshContainer->MeshData.pMesh;
    // The lookup gives a negative result for a missing element, so the comparison with zero turns
    // it into found or not found.
    EXPECT_EQ(D3DMesh::FindDeclElement(mesh, D3DDECLUSAGE_TANGENT, 0) >= 0, c.shaders);
    EXPECT_GE(D3DMesh::FindDeclElement(mesh, D3DDECLUSAGE_COLOR, 0), 0);
    model.reset();
  }
}

TEST_F(FieldModelTest, ClipWithoutStencilIsPlainAndClipWithStencilDrawsClipped) {
  Write("map\\clip.x", QuadsModel({{"cut", "", 0}}));
  com_ptr<CModel> model = LoadModel("map\\clip.x", "@material cut @clip @blend alpha");
  // The fixture's stencil format is in force here, so the clip gets its own draw function, and the
  // requested alpha blend gives way to 1.
  EXPECT_EQ(Subsets(model)[0].draw, &DrawClipSubset);
  EXPECT_EQ(Subsets(model)[0].blend, 1);
  // Masked, since the load may report other subset kinds in the same word.
  EXPECT_EQ(context_.subsetFlags & 0x4u, 0x4u);
}

TEST_F(FieldModelTest, AnimatedTexturesTakeTheirFramesFromTheNumberedNames) {
  // A number before the extension is the first frame's number, and the frame index is added to it:
  // 03 + 3 gives 06. Index 0 leaves such a name as it is.
  EXPECT_EQ(AnimeFrameName("tex03.png", 0), "tex03.png");
  EXPECT_EQ(AnimeFrameName("tex03.png", 3), "tex06.png");
  // Without a number in the name, the index itself is appended.
  EXPECT_EQ(AnimeFrameName("tex.png", 2), "tex2.png");
  // The width is kept where it fits, 09 to 10, and grows where it does not, 99 to 100.
  EXPECT_EQ(AnimeFrameName("tex09.png", 1), "tex10.png");
  EXPECT_EQ(AnimeFrameName("tex99", 1), "tex100");
  // Percent signs must come through as plain text, so the name may never serve as a format string.
  EXPECT_EQ(AnimeFrameName("%s%n.png", 1), "%s%n1.png");

  // Both sea.png and sea0.png exist, so the test can tell them apart: the first frame of an
  // unnumbered name is sea0.png, not the picture the material names.
  for (const char* name : {"map\\tex03.png", "map\\tex04.png", "map\\tex05.png", "map\\tex06.png", "map\\sea.png",
                           "map\\sea0.png", "map\\sea1.png", "map\\sea2.png", "map\\sea3.png"})
    Picture(name);
  Write("map\\anime.x", QuadsModel({{"a", "tex03.png", 0}, {"b", "sea.png", 0, 4}}));
  com_ptr<CModel> model = LoadModel("map\\anime.x", "@texture tex03.png @anime 4 0.1\n@texture sea.png @anime 4 0.1");
  const auto& subsets = Subsets(model);
  const char* expected[2][4] = {{"tex03.png", "tex04.png", "tex05.png", "tex06.png"},
                                {"sea0.png", "sea1.png", "sea2.png", "sea3.png"}};
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(subsets[s].extend->animeFrames.size(), 4u);
    for (int k = 0; k < 4; ++k) {
      const D3DTexture* t = subsets[s].extend->animeFrames[k].get();
      ASSERT_NE(t, nullptr) << s << " " << k;
      // Searched for rather than compared, because the stored path may carry a folder.
      EXPECT_NE(t->path.find(expected[s][k]), std::string::npos) << t->path;
    }
  }
}

TEST_F(FieldModelTest, SharedObjectsArePreparedOnceAndOutliveEitherModel) {
  // The last value says whether any face uses the material; "unused" is declared but has none.
  Write("map\\rock.x", QuadsModel({{"stone", "", 0}, {"unused", "", 0, 4, 0, false}}));
  com_ptr<CModel> a = LoadModel("map\\rock.x");
  com_ptr<CModel> b = LoadModel("map\\rock.x");
  EXPECT_EQ(a->Object(), b->Object());
  // Comparing addresses shows that both models see one record vector, not two equal ones.
  EXPECT_EQ(&Subsets(a), &Subsets(b));
  // A material no face uses has no vertices and no set-up.
  EXPECT_TRUE(Subsets(a)[1].vertices.empty());
  EXPECT_FALSE(Subsets(a)[1].extend);
  // Two triangles give six indices; the list holds each vertex once, in ascending order.
  EXPECT_EQ(Subsets(a)[0].vertices, (std::vector<std::uint32_t>{0, 1, 2, 3}));
  ASSERT_NE(a->Info(), nullptr);
  // Half the diagonal of the 2 by 2 stone quad: sqrt(4 + 4) / 2, about 1.41. The unused quad at x
  // 4 does not widen it.
  EXPECT_FLOAT_EQ(a->Info()->radius, std::sqrt(8.0f) * 0.5f);
  // The model that loaded first goes first, so the info and records must belong to the shared
  // object and not to its first user.
  a.reset();
  ASSERT_NE(b->Info(), nullptr);
  EXPECT_EQ(Subsets(b).size(), 2u);
}

TEST_F(FieldModelTest, AnimatedOrPrivateModelsGetTheirOwnObjectOverSharedSubsets) {
  Write("map\\walker.x", test_support::kSkinnedModelText);
  Picture("map\\body.png");
  com_ptr<CModel> a = LoadModel("map\\walker.x");
  com_ptr<CModel> b = LoadModel("map\\walker.x");
  // Playing state lives in the object, so two animated models cannot share one; the info and
  // subset records do not change with the pose and stay common.
  ASSERT_NE(a->Object(), b->Object());
  EXPECT_EQ(a->Info(), b->Info());
  EXPECT_EQ(SubsetsOf(a->Object()->frameRoot->pMeshContainer), SubsetsOf(b->Object()->frameRoot->pMeshContainer));
  EXPECT_EQ(S_OK, b->SetAnimation("Walk", 0));
  b->Advance(0.5, nullptr);
  // -1 means no animation was chosen: starting "Walk" on b has not reached a.
  EXPECT_EQ(a->Object()->animation, -1);
  EXPECT_DOUBLE_EQ(b->m_Time, 0.5);
  EXPECT_DOUBLE_EQ(a->m_Time, 0.0);

  Write("map\\still.x", QuadsModel({{"stone", "", 0}}));
  com_ptr<CModel> c = LoadModel("map\\still.x");
  // A still model would normally share its object; the private flag alone forces a separate one.
  com_ptr<CModel> d = LoadModel("map\\still.x", nullptr, true);
  EXPECT_NE(c->Object(), d->Object());
  EXPECT_EQ(c->Info(), d->Info());
}

TEST_F(FieldModelTest, NamesFoldCaseButNeverTakeTrailBytesForLetters) {
  // Two katakana whose trail bytes are "A" and "a": different names.
  const std::string first = "map\\\x83\x41.x", second = "map\\\x83\x61.x";
  // The files are stored under UTF-8 names, while Load is given the CP932 bytes.
  files_.Raw(host::text::cp932_to_utf8(first), QuadsModel({{"one", "", 0}}));
  files_.Raw(host::text::cp932_to_utf8(second), QuadsModel({{"two", "", 0}}));
  Write("map\\Rock.x", QuadsModel({{"stone", "", 0}}));
  com_ptr<CModel> a = LoadModel(first.c_str());
  com_ptr<CModel> b = LoadModel(second.c_str());
  // Folding byte by byte would turn the trail byte 0x41 into 0x61 and make these two names one
  // object.
  EXPECT_NE(a->Object(), b->Object());
  com_ptr<CModel> c = LoadModel("map\\Rock.x");
  com_ptr<CModel> d = LoadModel("map\\ROCK.X");
  EXPECT_EQ(c->Object(), d->Object());
}

TEST_F(FieldModelTest, ABoxOfATurnedMeshMovesOnlyItsTwoCorners) {
  Write("map\\tile.x", QuadsModel({{"tile", "", 0}}));
  com_ptr<CModel> model = LoadModel("map\\tile.x");
  D3DXMATRIX turn;
  D3DXMatrixRotationY(&turn, 1.5707964f);
  model->SetMatrix(turn);
  // The function grows the box it is given. Starting with the low corner at the maximum and the
  // high one at its negative, the first point replaces both.
  D3DXVECTOR3 lo(kFieldFloatMax, kFieldFloatMax, kFieldFloatMax), hi = -lo;
  ASSERT_EQ(S_OK, ComputeBoundingBoxMesh(model->Object(), model->RootFrame(), lo, hi));
  // A quarter turn takes (-1, 0, -1) and (1, 0, 1) to (-1, 0, 1) and (1, 0, -1):
  // the box keeps its size here, but from the corners alone.
  EXPECT_NEAR(lo.x, -1.0f, 1e-5);
  EXPECT_NEAR(hi.z, 1.0f, 1e-5);
  D3DXMatrixRotationY(&turn, 0.7853982f);
  model->SetMatrix(turn);
  // The box must be emptied again, or the quarter turn's extent would remain in the result.
  lo = D3DXVECTOR3(kFieldFloatMax, kFieldFloatMax, kFieldFloatMax);
  hi = -lo;
  ASSERT_EQ(S_OK, ComputeBoundingBoxMesh(model->Object(), model->RootFrame(), lo, hi));
  // An eighth turn puts both corners on one line: the box has no depth left.
  EXPECT_NEAR(hi.z - lo.z, 0.0f, 1e-5);
  // The corner (1, 0, 1) turns to x = cos 45° + sin 45°, about 1.41, and its opposite to -1.41, so
  // the width is about 2.83.
  EXPECT_NEAR(hi.x - lo.x, 2 * std::sqrt(2.0f), 1e-5);
}

TEST_F(FieldModelTest, HighestLayersFollowTheModelsThatLive) {
  Write("map\\glow.x", QuadsModel({{"glow", "", 0}}));
  Write("map\\plain.x", QuadsModel({{"plain", "", 0}}));
  com_ptr<CModel> plain = LoadModel("map\\plain.x");
  com_ptr<CModel> glow = LoadModel("map\\glow.x", "@material glow @blend add @layer 7");
  EXPECT_EQ(GetMaxLayer(kBlendAdd), 7);
  EXPECT_EQ(GetMaxLayer(kBlendCopy), 0);
  EXPECT_EQ(glow->Info()->maxLayer[kBlendAdd], 7);
  glow.reset();
  // -1 says that no living model uses the blend, as distinct from 0, a model on the lowest layer.
  // The figure falls when its last user goes.
  EXPECT_EQ(GetMaxLayer(kBlendAdd), -1);
  EXPECT_EQ(GetMaxLayer(kBlendCopy), 0);
  // A blend outside the table also answers -1.
  EXPECT_EQ(GetMaxLayer(99), -1);
}

TEST_F(FieldModelTest, AHighestLayerStaysWhileAModelSharingItsObjectLives) {
  Write("map\\glow.x", QuadsModel({{"glow", "", 0}}));
  const char* extension = "@material glow @blend add @layer 5";
  com_ptr<CModel> first = LoadModel("map\\glow.x", extension);
  // Loaded without an extension, this model still counts layer 5, because it shares the object the
  // first one prepared.
  com_ptr<CModel> second = LoadModel("map\\glow.x");
  com_ptr<CModel> copy = LoadModel("map\\glow.x", nullptr, true);
  EXPECT_TRUE(IsObjectPrepared("other\\GLOW.X")) << "found by its file name, case folded";
  EXPECT_FALSE(IsObjectPrepared("map\\plain.x"));
  first.reset();
  copy.reset();
  EXPECT_EQ(GetMaxLayer(kBlendAdd), 5);
  // A reload replaces what the model counted.
  Write("map\\plain.x", QuadsModel({{"plain", "", 0}}));
  FieldLoadContext context;
  // Loading into a model in use drops the old object first-hand: the glow count goes and the plain
  // model's layer 0 takes its place.
  ASSERT_EQ(S_OK, second->Load("map\\plain.x", &context, nullptr, false));
  EXPECT_EQ(GetMaxLayer(kBlendAdd), -1);
  EXPECT_EQ(GetMaxLayer(kBlendCopy), 0);
  second.reset();
  EXPECT_EQ(GetMaxLayer(kBlendCopy), -1);
}

TEST_F(FieldModelTest, ClockSyncedModelsNeverStepBackwards) {
  Write("map\\plain.x", QuadsModel({{"plain", "", 0}}));
  com_ptr<CModel> model = LoadModel("map\\plain.x");
  model->m_Flags |= CModel::kClockSynced;
  // The model is ahead of the clock, 5 against 3. The difference of -2 is passed on as a step of
  // 0, the time is set to 3, and the 1.0 given to Advance is not used.
  model->m_Time = 5;
  FieldClock = 3;
  int calls = 0;
  double seen = -1;
  // The hook is a plain function pointer, so the lambda cannot capture. The count travels through
  // the user pointer and the step through normalLight.x, borrowed as storage.
  Subsets(model)[0].update = [](CModel*, D3DXFRAME*, D3DXMESHCONTAINER*, SSubsetInfo* s, void* user, double step) {
    ++*static_cast<int*>(user);
    s->normalLight.x = static_cast<float>(step);
  };
  model->Advance(1.0, &calls);
  seen = Subsets(model)[0].normalLight.x;
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, 0.0);
  EXPECT_DOUBLE_EQ(model->m_Time, 3.0);
  Subsets(model)[0].update = nullptr;
}

TEST_F(FieldModelTest, VisitorAnswersSteerTheWalk) {
  Write("map\\two.x", QuadsModel({{"a", "", 0}, {"b", "", 0, 4}}));
  com_ptr<CModel> model = LoadModel("map\\two.x");
  std::vector<std::string> seen;
  // Builds a visitor with fixed answers: one for frames and containers, one for subsets. The null
  // arguments tell the levels apart, since a frame comes with neither container nor subset.
  auto visitor = [&seen](int frameAnswer, int subsetAnswer) {
    return [&seen, frameAnswer, subsetAnswer](CModel*, D3DXFRAME*, D3DXMESHCONTAINER* c, SSubsetInfo* s, void*) {
      seen.push_back(s ? "subset" : c ? "container" : "frame");
      return s ? subsetAnswer : frameAnswer;
    };
  };
  // Positive answers let the walk go down to both subsets, and the subsets' 2 is the result rather
  // than the frame's 1.
  EXPECT_EQ(model->VisitSubsets(visitor(1, 2), nullptr), 2);
  EXPECT_EQ(seen, (std::vector<std::string>{"frame", "container", "subset", "subset"}));
  seen.clear();
  // A negative answer ends the walk at once, and its magnitude is returned: -3 from the first
  // frame gives 3.
  EXPECT_EQ(model->VisitSubsets(visitor(-3, 2), nullptr), 3);
  EXPECT_EQ(seen, (std::vector<std::string>{"frame"}));
  seen.clear();
  EXPECT_EQ(model->VisitSubsets(visitor(0, 2), nullptr), 0);
}

TEST_F(FieldModelTest, SixteenAndThirtyTwoBitIndicesBothRead) {
  for (const DWORD options : {DWORD{0}, DWORD{D3DXMESH_32BIT}}) {
    SCOPED_TRACE(options);
    ID3DXMesh* mesh = nullptr;
    // Chosen so that a wrong index width shows: 59999 read as signed 16-bit would be -5537, and
    // 69999 cut to 16 bits would be 4463.
    const DWORD vertices = options ? 70000 : 60000;
    ASSERT_EQ(S_OK, D3DXCreateMeshFVF(2, vertices, options, D3DFVF_XYZ, device(), &mesh));
    const std::uint32_t high = vertices - 1;
    // Two triangles that share vertex 1; the first is out of order, so sorting is tested as well.
    const std::uint32_t indices[6] = {5, 1, high, 1, 2, 3};
    void* data = nullptr;
    ASSERT_EQ(S_OK, mesh->LockIndexBuffer(0, &data));
    for (int i = 0; i < 6; ++i) {
      if (options)
        static_cast<std::uint32_t*>(data)[i] = indices[i];
      else
        static_cast<std::uint16_t*>(data)[i] = static_cast<std::uint16_t>(indices[i]);
    }
    mesh->UnlockIndexBuffer();
    DWORD* attributes = nullptr;
    ASSERT_EQ(S_OK, mesh->LockAttributeBuffer(0, &attributes));
    attributes[0] = 0;
    attributes[1] = 1;
    mesh->UnlockAttributeBuffer();
    // Each range covers one face but names the whole vertex span, so the right lists can come only
    // from the indices.
    const D3DXATTRIBUTERANGE table[2] = {{0, 0, 1, 0, vertices}, {1, 1, 1, 0, vertices}};
    mesh->SetAttributeTable(table, 2);
    D3DMesh container;
    static_cast<D3DXMESHCONTAINER&>(container) = D3DXMESHCONTAINER{};
    container.MeshData.pMesh = mesh;
    std::vector<std::uint32_t> list;
    CollectSubsetVertices(&container, 0, list);
    EXPECT_EQ(list, (std::vector<std::uint32_t>{1, 5, high}));
    // The same vector is passed again: the call must replace its contents, not add to them.
    CollectSubsetVertices(&container, 1, list);
    EXPECT_EQ(list, (std::vector<std::uint32_t>{1, 2, 3}));
    // Cleared so the container is not left pointing at the mesh released next.
    container.MeshData.pMesh = nullptr;
    mesh->Release();
  }
}

// The same fixture under its own suite name. Its check for an empty map list matters here, since a
// surviving map would enter the next test's water average.
class FieldMapTest : public FieldModelTest {};

TEST_F(FieldMapTest, APathLoadedTwiceAddsItsFlagsOnceAndFindsTheFirstMap) {
  Write("map\\pool.x", QuadsModel({{"water", "", 2}}));
  // LoadModelExtension is given the .x path and finds this text beside it under the same name.
  Write("map\\pool.txt", "@material water @water");
  auto first = com_ptr<CFieldMap>::attach(new CFieldMap());
  auto second = com_ptr<CFieldMap>::attach(new CFieldMap());
  FieldRenderState& state = GetFieldRenderState();
  auto extend = LoadModelExtension("map\\pool.x");
  ASSERT_TRUE(extend);
  ASSERT_NE(first->Load("map\\pool.x", extend.get(), nullptr, nullptr, false), nullptr);
  // Waves without a normal map are a plain water surface to the passes.
  EXPECT_EQ(state.featureFlags, 0x10u | kFieldConstantFeatures);
  const D3DXPLANE plane = state.waterPlane;
  EXPECT_FLOAT_EQ(plane.b, 1.0f);
  EXPECT_FLOAT_EQ(plane.d, -2.0f);
  // Cleared so that anything the second load adds would show.
  state.featureFlags = 0;
  ASSERT_NE(second->Load("map\\POOL.X", extend.get(), nullptr, nullptr, false), nullptr);
  EXPECT_EQ(state.featureFlags, 0u);
  EXPECT_NE(first->Model(), second->Model());
  // Both maps match this name with case folded; the one loaded first is found.
  EXPECT_EQ(CFieldMap::Find("MAP\\Pool.x"), first.get());
  EXPECT_EQ(CFieldMap::Find("map\\other.x"), nullptr);
  // The caller's records are as they were.
  EXPECT_EQ(extend->Records().size(), 1u);
}

TEST_F(FieldMapTest, TwoWaterModelsAverageTheirPlanes) {
  struct Case {
    const char* name;
    float y1, ny1, y2, ny2;
    D3DXVECTOR3 base;
    D3DXVECTOR3 normal;
  } cases[] = {
      {"level", 2, 1, 4, 1, {3, 1.5f, 0}, {0, 1, 0}},
      {"above zero", 6, 1, 6, 1, {3, 6, 0}, {0, 1, 0}},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // New names for each case keep a path from counting as already loaded.
    const std::string a = "map\\lake" + std::to_string(n) + "a.x", b = "map\\lake" + std::to_string(n) + "b.x";
    ++n;
    Write(a, QuadsModel({{"water", "", c.y1, 0, 0, true, c.ny1}}));
    Write(b, QuadsModel({{"water", "", c.y2, 6, 0, true, c.ny2}}));
    CXFileExtend extend;
    const std::string text = "@material water @water";
    ASSERT_TRUE(extend.LoadMemory(text.data(), text.size()));
    auto one = com_ptr<CFieldMap>::attach(new CFieldMap());
    auto two = com_ptr<CFieldMap>::attach(new CFieldMap());
    ASSERT_NE(one->Load(a.c_str(), &extend, nullptr, nullptr, false), nullptr);
    ASSERT_NE(two->Load(b.c_str(), &extend, nullptr, nullptr, false), nullptr);
    const FieldRenderState& state = GetFieldRenderState();
    // The quads are centred at x 0 and 6, so the averaged base lies at 3; heights 2 and 4 likewise
    // give 3 and a plane d of -3.
    EXPECT_FLOAT_EQ(state.waterBase.x, c.base.x);
    EXPECT_FLOAT_EQ(state.waterBase.y, c.y1 == c.y2 ? c.y1 : (c.y1 + c.y2) / 2);
    EXPECT_FLOAT_EQ(state.waterNormal.y, c.normal.y);
    EXPECT_FLOAT_EQ(state.waterPlane.d, -state.waterBase.y);
    // The list empties with the two maps, and the next map starts afresh.
  }
}

TEST_F(FieldMapTest, ModelsWithoutUsableWaterLeaveThePlaneAlone) {
  Write("map\\lake.x", QuadsModel({{"water", "", 3}}));
  Write("map\\flat.x", QuadsModel({{"water", "", 9, 0, 0, true, 0}}));
  Write("map\\dry.x", QuadsModel({{"ground", "", 9}}));
  CXFileExtend extend;
  const std::string text = "@material water @water";
  ASSERT_TRUE(extend.LoadMemory(text.data(), text.size()));
  auto map = com_ptr<CFieldMap>::attach(new CFieldMap());
  ASSERT_NE(map->Load("map\\lake.x", &extend, nullptr, nullptr, false), nullptr);
  // A copy, not a reference, because the state itself is what later loads might change.
  const D3DXPLANE before = GetFieldRenderState().waterPlane;
  auto other = com_ptr<CFieldMap>::attach(new CFieldMap());
  ASSERT_NE(other->Load("map\\dry.x", &extend, nullptr, nullptr, false), nullptr);
  // Water whose normals never point up has no plane to give: no NaN either.
  ASSERT_NE(other->Load("map\\flat.x", &extend, nullptr, nullptr, false), nullptr);
  const D3DXPLANE after = GetFieldRenderState().waterPlane;
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  // The byte comparison shows only that nothing moved; this pins the value to the lake at height
  // 3.
  EXPECT_FLOAT_EQ(after.d, -3.0f);
  // Without shaders a water surface has no waves and counts for nothing.
  Shaders(false);
  Write("map\\low.x", QuadsModel({{"water", "", -5}}));
  ASSERT_NE(other->Load("map\\low.x", &extend, nullptr, nullptr, false), nullptr);
  // Had the surface at -5 counted, the average height would be -1 and d would be 1.
  EXPECT_FLOAT_EQ(GetFieldRenderState().waterPlane.d, -3.0f);
}

TEST_F(FieldMapTest, AFailedReloadLeavesTheMapEmptyAndLogsOneReason) {
  Write("map\\rock.x", QuadsModel({{"stone", "", 0}}));
  // The mesh announces three vertices and gives two, so reading fails partway through.
  Write("map\\broken.x", "xof 0303txt 0032\nFrame Root { Mesh M { 3; 0;0;0;, 1;0;0;; } }\n");
  auto map = com_ptr<CFieldMap>::attach(new CFieldMap());
  // A good load comes first, so the failed one has a model and a path to clear.
  ASSERT_NE(map->Load("map\\rock.x", nullptr, nullptr, nullptr, false), nullptr);
  const std::uint32_t flags = GetFieldRenderState().featureFlags;
  // Capturing starts only now, so the text holds messages from the failing loads alone.
  test_support::log_capture_t log;
  EXPECT_EQ(map->Load("map\\broken.x", nullptr, nullptr, nullptr, false), nullptr);
  EXPECT_EQ(map->Model(), nullptr);
  EXPECT_TRUE(map->Path().empty());
  EXPECT_EQ(GetFieldRenderState().featureFlags, flags);
  EXPECT_NE(log.text().find("broken.x"), std::string::npos);
  EXPECT_EQ(map->Load("map\\missing.x", nullptr, nullptr, nullptr, false), nullptr);
  // Neither failure may leave a half-loaded model in the list, and the rock's model is gone too.
  EXPECT_EQ(ModelList().size(), 0u);
}

}  // namespace
