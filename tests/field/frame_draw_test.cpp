// The field's frame draw on a null device: the blend-mode draws (layer by
// layer over every model, translucent subsets far to near), the scene
// pass's stages, the clear colour, and the culling of a subset's draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "field/blend_draw.h"
#include "field/field_definition.h"
#include "field/field_map.h"
#include "field/field_targets.h"
#include "field/frame_draw.h"
#include "field/material_extension.h"
#include "field/model.h"
#include "field/model_batch.h"
#include "field/geometry.h"
#include "field/scene_pass.h"
#include "field/subset_draw.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_mesh.h"
#include "platform/d3d/d3d_object.h"
#include "tests/field/journal_device.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/x_files.h"

namespace {

using Lines = std::vector<std::string>;

Lines g_Drawn;

// Journals the view depth of each subset it is asked to draw.
int RecordDepth(CModel*, D3DXFRAME*, D3DXMESHCONTAINER*, SSubsetInfo* subset, void*) {
  D3DXVECTOR3 v;
  const D3DXMATRIX toView = g_D3DApplication->world * g_D3DApplication->view;
  D3DXVec3TransformCoord(&v, &subset->center, &toView);
  g_Drawn.push_back(std::to_string(static_cast<int>(std::lround(v.z))));
  return 1;
}

class FieldFrameDraw : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    g_Drawn.clear();
    // Looking along +z from the origin: view depth is world z.
    const D3DXVECTOR3 eye(0, 0, 0), at(0, 0, 1), up(0, 1, 0);
    app_->SetCamera(&eye, &at, &up);
    app_->SetPerspective(0.8f, 16.0f / 9.0f, 1.0f, 1000.0f);
  }
  // Draws go through a journal until the returned scope ends. The meshes
  // made meanwhile hold the journal: they and the batches go before it does.
  struct DrawJournal {
    FieldFrameDraw* test;
    IDirect3DDevice9* inner;
    std::unique_ptr<field_test::JournalDevice> device;
    ~DrawJournal() {
      test->models_.clear();
      ReleaseModelBatches();
      test->app_->device = inner;
    }
  };
  std::unique_ptr<DrawJournal> JournalDraws() {
    std::unique_ptr<DrawJournal> scope(new DrawJournal{this, app_->device, nullptr});
    scope->device = std::make_unique<field_test::JournalDevice>(app_->device);
    scope->device->journalDraws = true;
    app_->device = scope->device.get();
    return scope;
  }
  void TearDown() override {
    models_.clear();
    ReleaseFieldTargets();
    GetFieldRenderState() = FieldRenderState();
    DeviceTest::TearDown();
    EXPECT_TRUE(ModelList().empty());
  }
  CModel* Load(const std::string& name, const std::vector<test_support::quad_t>& quads, const char* extension) {
    models_.push_back(com_ptr<CModel>::attach(new CModel()));
    LoadInto(*models_.back(), name, quads, extension);
    return models_.back().get();
  }
  void LoadInto(CModel& model, const std::string& name, const std::vector<test_support::quad_t>& quads,
                const char* extension) {
    files_.Raw("map\\" + name, test_support::quads_model_text(quads));
    CXFileExtend extend;
    EXPECT_TRUE(extend.LoadMemory(extension, std::strlen(extension)));
    FieldLoadContext context;
    context.extend = &extend;
    EXPECT_EQ(S_OK, model.Load(("map\\" + name).c_str(), &context, nullptr, false));
  }
  static void Journal(CModel* model, const char* name) {
    model->m_DrawHook = [name](CModel*, int phase, std::int32_t, std::int32_t layer, std::uint32_t, void*, void*) {
      if (phase == 1) g_Drawn.push_back(std::string(name) + std::to_string(layer));
      return 0;
    };
  }

  d3d_test::PictureFiles files_;
  std::vector<com_ptr<CModel>> models_;
};

TEST_F(FieldFrameDraw, EveryModelsLayerZeroComesBeforeAnyLayerOne) {
  CModel* a = Load("a.x", {{"low", "", 0, 0, 20}, {"high", "", 0, 0, 22}},
                   "@material low @blend add @material high @blend add @layer 1");
  CModel* b = Load("b.x", {{"low", "", 0, 3, 20}}, "@material low @blend add");
  Journal(a, "a");
  Journal(b, "b");
  DrawBlendGroup(kBlendAdd, kEveryLayer, 9, nullptr);
  EXPECT_EQ(g_Drawn, (Lines{"a0", "b0", "a1", "b1"}));
  g_Drawn.clear();
  // A blend mode no model uses draws nothing and calls no hook.
  DrawBlendGroup(kBlendSub, kEveryLayer, 9, nullptr);
  EXPECT_TRUE(g_Drawn.empty());
  // A model that is not drawn is skipped.
  b->m_Flags &= ~CModel::kDrawn;
  DrawBlendGroup(kBlendAdd, 0, 9, nullptr);
  EXPECT_EQ(g_Drawn, (Lines{"a0"}));
}

// A hook that ends or makes a model while a blend mode draws: the walk goes
// on by place over the list as it now stands, skipping what moved into a
// place already passed and meeting what was added at the end.
TEST_F(FieldFrameDraw, AHookThatChangesTheListMidDrawLeavesTheWalkByPlace) {
  const char* twoLayers = "@material low @blend add @material high @blend add @layer 1";
  struct Case {
    const char* name;
    int actor;       // the model whose hook acts, at layer 0
    int ended;       // the model it ends, or -1
    bool makes;      // whether it makes a model "e" as well
    Lines expected;
  } cases[] = {
      {"a later model ends", 0, 1, false, {"a0", "c0", "d0", "a1", "c1", "d1"}},
      {"an earlier model ends: the next one moves into a passed place", 2, 0, false,
       {"a0", "b0", "c0", "b1", "c1", "d1"}},
      {"a model is made", 1, -1, true, {"a0", "b0", "c0", "d0", "e0", "a1", "b1", "c1", "d1", "e1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<CModel*> models;
    for (const char* name : {"a", "b", "c", "d"}) {
      models.push_back(Load(std::string(name) + ".x", {{"low", "", 0, 0, 20}, {"high", "", 0, 0, 22}}, twoLayers));
      Journal(models.back(), name);
    }
    // Draw once first: the walk then starts from what it kept.
    DrawBlendGroup(kBlendAdd, kEveryLayer, 9, nullptr);
    g_Drawn.clear();
    CModel* actor = models[static_cast<std::size_t>(c.actor)];
    CModel* ended = c.ended < 0 ? nullptr : models[static_cast<std::size_t>(c.ended)];
    const Case* now = &c;
    actor->m_DrawHook = [this, now, ended, twoLayers](CModel* self, int phase, std::int32_t, std::int32_t layer,
                                                      std::uint32_t, void*, void*) {
      if (phase != 1) return 0;
      g_Drawn.push_back(std::string(1, static_cast<char>('a' + now->actor)) + std::to_string(layer));
      if (layer != 0 || self->m_HookData) return 0;
      self->m_HookData = self;  // once
      if (now->makes) Journal(Load("e.x", {{"low", "", 0, 0, 20}, {"high", "", 0, 0, 22}}, twoLayers), "e");
      if (ended)
        models_.erase(std::find_if(models_.begin(), models_.end(),
                                   [ended](const com_ptr<CModel>& m) { return m.get() == ended; }));
      return 0;
    };
    DrawBlendGroup(kBlendAdd, kEveryLayer, 9, nullptr);
    EXPECT_EQ(g_Drawn, c.expected);
    g_Drawn.clear();
    models_.clear();
  }
}

// What decides whether a model takes part in a blend mode may change
// between frames: its subsets' modes, its object, the list. Each draw sees
// the models as they stand.
TEST_F(FieldFrameDraw, AModelTakesPartOnceItHasTheBlendMode) {
  Load("a.x", {{"glow", "", 0, 0, 20}}, "@material glow @blend add");
  CModel* b = Load("b.x", {{"plain", "", 0, 0, 30}}, "@material plain");
  const auto drawn = [this] {
    for (const auto& model : models_)
      for (SSubsetInfo& r : *SubsetsOf(model->RootFrame()->pMeshContainer)) r.draw = RecordDepth;
    g_Drawn.clear();
    DrawBlendGroup(kBlendAdd, kEveryLayer, 9, nullptr);
    return g_Drawn;
  };
  EXPECT_EQ(drawn(), (Lines{"20"}));
  // The subset's mode changes, as a fading subset's does; the advance takes
  // the highest layers again.
  SSubsetInfo& plain = (*SubsetsOf(b->RootFrame()->pMeshContainer))[0];
  plain.blend = kBlendAdd;
  MarkMaxLayersStale();
  AdvanceFieldMap(nullptr, 0);
  EXPECT_EQ(drawn(), (Lines{"20", "30"}));
  // A model made after the last draw.
  Load("c.x", {{"glow", "", 0, 0, 40}}, "@material glow @blend add");
  EXPECT_EQ(drawn(), (Lines{"20", "30", "40"}));
  // A model that shows an object without the mode, then one with it.
  CModel* d = Load("d.x", {{"plain", "", 0, 0, 50}}, "@material plain");
  EXPECT_EQ(drawn(), (Lines{"20", "30", "40"}));
  // A hook takes part in every mode, and goes with the hook.
  Journal(d, "d");
  EXPECT_EQ(drawn(), (Lines{"20", "30", "40", "d0"}));
  d->m_DrawHook = nullptr;
  EXPECT_EQ(drawn(), (Lines{"20", "30", "40"}));
  ASSERT_EQ(S_OK, d->Load("map\\a.x", nullptr, nullptr, false));
  EXPECT_EQ(drawn(), (Lines{"20", "30", "40", "20"}));
}

// The sorted draws remember each model's view test while the view stays:
// what moves the model or changes the view is tested again.
TEST_F(FieldFrameDraw, ASortedDrawTestsTheViewAgainOnceTheModelOrTheViewChanges) {
  CModel* model = Load("a.x", {{"pane", "", 0, 0, 20}}, "@material pane @blend alpha");
  (*SubsetsOf(model->RootFrame()->pMeshContainer))[0].draw = RecordDepth;
  const D3DXVECTOR3 eye(0, 0, 0), ahead(0, 0, 1), up(0, 1, 0);
  IDirect3DDevice9* device = app_->device;
  D3DXMATRIX home, away;
  D3DXMatrixIdentity(&home);
  D3DXMatrixTranslation(&away, 0, 0, -100);
  const float fogEnd = 5.0f;
  DWORD fogEndBits;
  std::memcpy(&fogEndBits, &fogEnd, sizeof fogEndBits);
  struct Case {
    const char* name;
    void (*change)(D3DApplication& app, CModel& model, const D3DXMATRIX& away);
    Lines expected;
  } cases[] = {
      {"nothing changes", [](D3DApplication&, CModel&, const D3DXMATRIX&) {}, {"20"}},
      {"the model moves behind the eye", [](D3DApplication&, CModel& m, const D3DXMATRIX& a) { m.SetMatrix(a); }, {}},
      {"the camera turns round",
       [](D3DApplication& app, CModel&, const D3DXMATRIX&) {
         const D3DXVECTOR3 e(0, 0, 0), b(0, 0, -1), u(0, 1, 0);
         app.SetCamera(&e, &b, &u);
       },
       {}},
      {"the far plane comes nearer",
       [](D3DApplication& app, CModel&, const D3DXMATRIX&) { app.SetPerspective(0.8f, 16.0f / 9.0f, 1.0f, 10.0f); },
       {}},
      {"the fog ends before it",
       [](D3DApplication& app, CModel&, const D3DXMATRIX&) { app.device->SetRenderState(D3DRS_FOGENABLE, TRUE); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app_->SetCamera(&eye, &ahead, &up);
    app_->SetPerspective(0.8f, 16.0f / 9.0f, 1.0f, 1000.0f);
    device->SetRenderState(D3DRS_FOGENABLE, FALSE);
    device->SetRenderState(D3DRS_FOGEND, fogEndBits);
    model->SetMatrix(home);
    g_Drawn.clear();
    EXPECT_EQ(S_OK, DrawBlendGroupSorted(kBlendAlpha, kEveryLayer, 9, nullptr));
    EXPECT_EQ(g_Drawn, Lines{"20"});
    c.change(*app_, *model, away);
    g_Drawn.clear();
    EXPECT_EQ(S_OK, DrawBlendGroupSorted(kBlendAlpha, kEveryLayer, 9, nullptr));
    EXPECT_EQ(g_Drawn, c.expected);
  }
  device->SetRenderState(D3DRS_FOGENABLE, FALSE);
}

TEST_F(FieldFrameDraw, SortedSubsetsOfAllModelsDrawFarthestFirst) {
  Load("a.x", {{"near", "", 0, 0, 10}, {"far", "", 0, 0, 30}}, "@material near @blend alpha @material far @blend alpha");
  Load("b.x", {{"mid", "", 0, 0, 20}}, "@material mid @blend alpha");
  for (const auto& model : models_)
    for (D3DXMESHCONTAINER* c = model->RootFrame()->pMeshContainer; c; c = c->pNextMeshContainer)
      for (SSubsetInfo& r : *SubsetsOf(c)) r.draw = RecordDepth;
  EXPECT_EQ(S_OK, DrawBlendGroupSorted(kBlendAlpha, kEveryLayer, 9, nullptr));
  EXPECT_EQ(g_Drawn, (Lines{"30", "20", "10"}));
}

TEST_F(FieldFrameDraw, TheScenePassCallsEveryStageAndStopsWhenTheOwnerSaysSo) {
  Load("a.x", {{"plain", "", 0, 0, 20}}, "@material plain");
  std::vector<int> stages;
  int stopAt = -1;
  GetFieldRenderState().stageCallback = [&](int stage, std::uint32_t, CFieldMap*) {
    stages.push_back(stage);
    return stage == stopAt ? 0 : 1;
  };
  EXPECT_EQ(DrawFieldScene(nullptr), 1);
  EXPECT_EQ(stages, (std::vector<int>{32, 1, 5, 8, 12, 6, 14, 9, 10, 13, 11}));
  stages.clear();
  stopAt = 1;
  EXPECT_EQ(DrawFieldScene(nullptr), 0);
  EXPECT_EQ(stages, (std::vector<int>{32, 1}));
}

TEST_F(FieldFrameDraw, ClearColourFallsBackAndScales) {
  struct Case {
    D3DCOLOR background;
    bool fog;
    float scale;
    D3DCOLOR expected;
  } cases[] = {
      {0xFF102030, false, 1.0f, 0xFF102030},
      {0, true, 1.0f, 0x00405060},   // the fog colour
      {0, false, 1.0f, 0xFF000000},  // opaque black
      {0xFF804020, false, 0.5f, 0x80402010},  // alpha too
      {0xFF804020, false, 4.0f, 0xFFFFFF80},  // each channel saturates
  };
  for (const Case& c : cases) {
    SFieldSetting s;
    s.bgColor = c.background;
    s.lightScale = c.scale;
    EXPECT_EQ(FieldClearColor(s, c.fog, 0x00405060), c.expected) << std::hex << c.background << " " << c.scale;
  }
}

TEST_F(FieldFrameDraw, TwoSidedCullingDrawsBackFacesFirstInEveryView) {
  CModel* model = Load("a.x", {{"plain", "", 0, 0, 20}}, "@material plain");
  SSubsetInfo& subset = (*SubsetsOf(model->RootFrame()->pMeshContainer))[0];
  auto journal = std::make_unique<field_test::JournalDevice>(app_->device);
  IDirect3DDevice9* inner = app_->device;
  app_->device = journal.get();
  const std::string cw = "state " + std::to_string(D3DRS_CULLMODE) + " 0x2";
  const std::string ccw = "state " + std::to_string(D3DRS_CULLMODE) + " 0x3";
  struct Case {
    std::int32_t cull;
    bool reflection, mirrored;
    Lines expected;  // the cull modes of the draws, then the restored one
  } cases[] = {
      {12, false, false, {cw, ccw}},
      {12, true, false, {ccw, cw}},
      {12, false, true, {ccw, cw}},
      {13, false, false, {ccw, cw}},
      {2, false, true, {ccw}},   // a mirrored model culls the other way round
      {2, true, false, {cw}},    // the reflection alone does not
  };
  for (const Case& c : cases) {
    subset.extend->cull = c.cull;
    inner->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    journal->journal.clear();
    DrawSubsetWithStates(model->RootFrame()->pMeshContainer, &subset, c.reflection, c.mirrored);
    Lines expected = c.expected;
    expected.push_back("state " + std::to_string(D3DRS_CULLMODE) + " 0x1");
    EXPECT_EQ(journal->journal, expected) << c.cull << " " << c.reflection << c.mirrored;
  }
  app_->device = inner;
}

TEST_F(FieldFrameDraw, ATranslucentSubsetFadesWhileItHidesTheTargetAndIsDrawnAsAlpha) {
  CModel* model = Load("glass.x", {{"glass", "", 0}}, "@material glass @trans 4 40");
  SSubsetInfo& subset = (*SubsetsOf(model->RootFrame()->pMeshContainer))[0];
  ASSERT_NE(subset.update, nullptr);
  EXPECT_EQ(GetMaxLayer(kBlendAlpha), -1);
  // The eye above the pane, the point it looks at below it.
  const D3DXVECTOR3 eye(0, 10, 0), at(0, -10, 0), up(0, 0, 1);
  app_->SetCamera(&eye, &at, &up);
  AdvanceFieldMap(nullptr, 0.1);
  EXPECT_NEAR(subset.extend->spareScale2, 0.8f, 1e-5);
  EXPECT_EQ(subset.blend, kBlendAlpha);
  EXPECT_EQ(GetMaxLayer(kBlendAlpha), 0) << "the faded subset is drawn with the translucent groups";
  // Looking away, it comes back at the same rate and takes its own mode again.
  const D3DXVECTOR3 aside(20, 10, 0);
  app_->SetCamera(&eye, &aside, &up);
  AdvanceFieldMap(nullptr, 0.5);
  EXPECT_EQ(subset.extend->spareScale2, 1.0f);
  EXPECT_EQ(subset.blend, subset.extend->setupBlend);
  EXPECT_EQ(GetMaxLayer(kBlendAlpha), -1);
}

// The draws of one frame's "copy" and "add" groups: one line per draw with
// its triangle count.
Lines DrawnTriangles(field_test::JournalDevice& journal) {
  journal.journal.clear();
  DrawFieldMap(nullptr, nullptr, nullptr, nullptr);
  Lines draws;
  for (const std::string& line : journal.journal)
    if (line.rfind("draw ", 0) == 0) draws.push_back(line.substr(5));
  return draws;
}

TEST_F(FieldFrameDraw, PiecesSharingAnObjectDrawAsOneBatch) {
  const std::unique_ptr<DrawJournal> drawJournal = JournalDraws();
  field_test::JournalDevice* journal = drawJournal->device.get();
  const char* extension = "@material floor @material glow @blend add";
  std::vector<CModel*> pieces;
  for (int i = 0; i < 9; ++i) {
    pieces.push_back(Load("tile.x", {{"floor", "", 0, 0, 20}, {"glow", "", 1, 0, 20}}, extension));
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, static_cast<float>(i) * 4.0f, 0, 0);
    pieces.back()->SetMatrix(at);
  }
  // Nine pieces: each subset is one draw of all nine quads.
  EXPECT_EQ(DrawnTriangles(*journal), (Lines{"18", "18"}));
  EXPECT_EQ(ModelBatchCount(), 1u);
  EXPECT_EQ(BatchedModelCount(), 9u);

  // A piece that moves is joined again where it stands now.
  D3DXMATRIX far;
  D3DXMatrixTranslation(&far, 100.0f, 0, 0);
  pieces[8]->SetMatrix(far);
  EXPECT_EQ(DrawnTriangles(*journal), (Lines{"18", "18"}));
  const std::vector<ModelBatchPart>* parts = LedBatchParts(pieces[0]);
  ASSERT_NE(parts, nullptr);
  D3DXVECTOR3 low, high;
  ASSERT_EQ(MeshBoundingBox(parts->front().joined->MeshData.pMesh, &low, &high, nullptr), S_OK);
  EXPECT_FLOAT_EQ(low.x, -1.0f);
  EXPECT_FLOAT_EQ(high.x, 101.0f);

  // A mirrored piece draws alone; eight stay a batch.
  pieces[3]->m_Flags |= CModel::kMirrored;
  EXPECT_EQ(DrawnTriangles(*journal), (Lines{"16", "2", "16", "2"}));
  pieces[3]->m_Flags &= ~CModel::kMirrored;

  // A piece that goes between the batches' update and the draw: the others
  // draw alone until the next frame joins them again.
  DrawnTriangles(*journal);
  models_.erase(models_.begin() + 4);
  journal->journal.clear();
  DrawBlendGroup(kBlendCopy, kEveryLayer, 9, nullptr);
  EXPECT_EQ(journal->journal, Lines(7, "draw 2")) << "the far piece is out of view";
  EXPECT_EQ(DrawnTriangles(*journal), (Lines{"16", "16"}));

  // Below eight pieces, each draws alone.
  models_.resize(7);
  EXPECT_EQ(DrawnTriangles(*journal).size(), 14u);
  EXPECT_EQ(ModelBatchCount(), 0u);
}

// Still frames keep the batch as it was joined; whatever changes after them,
// the next frame joins the pieces as they now stand.
TEST_F(FieldFrameDraw, ABatchFollowsAChangeAfterStillFrames) {
  const std::unique_ptr<DrawJournal> drawJournal = JournalDraws();
  field_test::JournalDevice* journal = drawJournal->device.get();
  const char* extension = "@material floor @material glow @blend add";
  enum class Change { kMove, kHide, kMirror, kHook, kAdd, kRemove };
  struct Case {
    const char* name;
    Change change;
    std::size_t batched;
    Lines draws;
    float right;  // the joined mesh's right edge
  } cases[] = {
      {"the last piece moves far", Change::kMove, 9, {"18", "18"}, 101.0f},
      {"a piece is hidden", Change::kHide, 8, {"16", "16"}, 33.0f},
      {"a piece is mirrored", Change::kMirror, 8, {"16", "2", "16", "2"}, 33.0f},
      {"a piece gets a hook", Change::kHook, 8, {"16", "2", "16", "2"}, 33.0f},
      {"a tenth piece comes", Change::kAdd, 10, {"20", "20"}, 37.0f},
      {"the last piece goes", Change::kRemove, 8, {"16", "16"}, 29.0f},
  };
  const auto place = [](CModel* piece, float x) {
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, x, 0, 0);
    piece->SetMatrix(at);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    models_.clear();
    std::vector<CModel*> pieces;
    for (int i = 0; i < 9; ++i) {
      pieces.push_back(Load("tile.x", {{"floor", "", 0, 0, 20}, {"glow", "", 1, 0, 20}}, extension));
      place(pieces.back(), static_cast<float>(i) * 4.0f);
    }
    for (int frame = 0; frame < 3; ++frame) EXPECT_EQ(DrawnTriangles(*journal), (Lines{"18", "18"}));
    switch (c.change) {
      case Change::kMove: place(pieces[8], 100.0f); break;
      case Change::kHide: pieces[3]->m_Flags &= ~CModel::kDrawn; break;
      case Change::kMirror: pieces[3]->m_Flags |= CModel::kMirrored; break;
      case Change::kHook:
        pieces[3]->m_DrawHook = [](CModel*, int, std::int32_t, std::int32_t, std::uint32_t, void*, void*) { return 0; };
        break;
      case Change::kAdd:
        place(Load("tile.x", {{"floor", "", 0, 0, 20}, {"glow", "", 1, 0, 20}}, extension), 36.0f);
        break;
      case Change::kRemove: models_.pop_back(); break;
    }
    EXPECT_EQ(DrawnTriangles(*journal), c.draws);
    EXPECT_EQ(BatchedModelCount(), c.batched);
    const std::vector<ModelBatchPart>* parts = LedBatchParts(pieces[0]);
    ASSERT_NE(parts, nullptr);
    D3DXVECTOR3 low, high;
    ASSERT_EQ(MeshBoundingBox(parts->front().joined->MeshData.pMesh, &low, &high, nullptr), S_OK);
    EXPECT_FLOAT_EQ(high.x, c.right);
  }
}

// Pieces sharing an object: after the advance the object and its frames
// stand where the last piece in the list stands, as when every piece placed
// it in turn; each piece's clock moves on. A subset that updates each frame
// sees every piece's own placement.
namespace {
int g_UpdatedAt[3];
int g_Updates = 0;
void RecordPlacement(CModel*, D3DXFRAME* frame, D3DXMESHCONTAINER*, SSubsetInfo*, void*, double) {
  if (g_Updates < 3) g_UpdatedAt[g_Updates] = static_cast<int>(static_cast<D3DFrame*>(frame)->combined._41);
  ++g_Updates;
}
}  // namespace

TEST_F(FieldFrameDraw, AnObjectSharedByPiecesStandsWhereTheLastOneAdvancedStands) {
  for (float x : {10.0f, 30.0f, 20.0f}) {
    CModel* piece = Load("post.x", {{"post", "", 0, 0, 0}}, "@material post");
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, x, 0, 0);
    piece->SetMatrix(at);
  }
  D3DObject* object = models_[0]->Object();
  ASSERT_EQ(object, models_[2]->Object());
  for (bool updating : {false, true}) {
    std::vector<SSubsetInfo>& subsets = *SubsetsOf(models_[0]->RootFrame()->pMeshContainer);
    // An update runs for a subset with faces and flags.
    for (SSubsetInfo& r : subsets) {
      r.update = updating ? RecordPlacement : nullptr;
      r.flags = updating ? 1u : 0u;
    }
    models_[1]->ApplyRootTransform();  // the object left where the middle piece stands
    g_Updates = 0;
    AdvanceFieldMap(nullptr, 0.5);
    EXPECT_EQ(object->world._41, 20.0f) << updating;
    EXPECT_EQ(static_cast<D3DFrame*>(object->frameRoot)->combined._41, 20.0f) << updating;
    for (const auto& model : models_) EXPECT_EQ(model->m_Time, updating ? 1.0 : 0.5);
    if (updating) {
      ASSERT_EQ(g_Updates, 3);
      EXPECT_EQ(std::vector<int>(g_UpdatedAt, g_UpdatedAt + 3), (std::vector<int>{10, 30, 20}));
    }
    for (SSubsetInfo& r : subsets) r.update = nullptr, r.flags = 0;
  }
}

TEST_F(FieldFrameDraw, SortedPiecesOfOneObjectDrawEachWhereItStands) {
  // Three pieces, too few for a batch, share the object and its frames.
  for (float z : {10.0f, 30.0f, 20.0f}) {
    CModel* piece = Load("pane.x", {{"pane", "", 0, 0, 0}}, "@material pane @blend alpha");
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, 0, 0, z);
    piece->SetMatrix(at);
  }
  for (SSubsetInfo& r : *SubsetsOf(models_[0]->RootFrame()->pMeshContainer)) r.draw = RecordDepth;
  EXPECT_EQ(S_OK, DrawBlendGroupSorted(kBlendAlpha, kEveryLayer, 9, nullptr));
  EXPECT_EQ(g_Drawn, (Lines{"30", "20", "10"}));
}

TEST_F(FieldFrameDraw, ALevelSortedSubsetOfABatchIsOneDraw) {
  const std::unique_ptr<DrawJournal> drawJournal = JournalDraws();
  field_test::JournalDevice* journal = drawJournal->device.get();
  std::vector<CModel*> pieces;
  for (int i = 0; i < 9; ++i)
    pieces.push_back(Load("moss.x", {{"moss", "", 0, 0, 20}}, "@material moss @blend alpha"));
  struct Case {
    const char* name;
    float rise;  // the height step from one piece to the next
    Lines expected;
  } cases[] = {
      // Each subset draws its back faces, then its front faces.
      {"level pieces: one draw", 0.0f, {"18", "18"}},
      {"pieces at different heights: one draw each", 1.0f, Lines(18, "2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int i = 0; i < 9; ++i) {
      D3DXMATRIX at;
      D3DXMatrixTranslation(&at, static_cast<float>(i) * 2.0f - 8.0f, c.rise * static_cast<float>(i), 0);
      pieces[static_cast<std::size_t>(i)]->SetMatrix(at);
    }
    UpdateModelBatches();
    journal->journal.clear();
    EXPECT_EQ(S_OK, DrawBlendGroupSorted(kBlendAlpha, kEveryLayer, 9, nullptr));
    Lines draws;
    for (const std::string& line : journal->journal)
      if (line.rfind("draw ", 0) == 0) draws.push_back(line.substr(5));
    EXPECT_EQ(draws, c.expected);
    EXPECT_EQ(BatchedModelCount(), 9u);
  }
}

// Each layer's walk asks the batch afresh what it draws joined: a layer the
// pieces have no subset on leaves nothing behind for the next.
TEST_F(FieldFrameDraw, ASortedLayerAfterAnEmptyOneTakesEachPieceThatIsNotLevel) {
  const std::unique_ptr<DrawJournal> drawJournal = JournalDraws();
  field_test::JournalDevice* journal = drawJournal->device.get();
  for (int i = 0; i < 9; ++i) {
    CModel* piece = Load("post.x", {{"post", "", 0, 0, 20}}, "@material post @blend alpha @layer 1");
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, static_cast<float>(i) * 2.0f - 8.0f, static_cast<float>(i), 0);
    piece->SetMatrix(at);
  }
  UpdateModelBatches();
  ASSERT_EQ(BatchedModelCount(), 9u);
  journal->journal.clear();
  EXPECT_EQ(S_OK, DrawBlendGroupSorted(kBlendAlpha, kEveryLayer, 9, nullptr));
  Lines draws;
  for (const std::string& line : journal->journal)
    if (line.rfind("draw ", 0) == 0) draws.push_back(line.substr(5));
  EXPECT_EQ(draws, Lines(18, "2"));
}

// Pieces of one object share its frames: a sorted draw leaves the object
// where the last piece in view placed it, whether the piece's subsets were
// taken joined (level) or one by one.
TEST_F(FieldFrameDraw, ASortedDrawLeavesTheObjectWhereItsLastPieceInViewStands) {
  const std::unique_ptr<DrawJournal> drawJournal = JournalDraws();
  std::vector<CModel*> pieces;
  for (int i = 0; i < 9; ++i)
    pieces.push_back(Load("moss.x", {{"moss", "", 0, 0, 20}}, "@material moss @blend alpha"));
  Load("pane.x", {{"pane", "", 0, 0, 30}}, "@material pane @blend alpha");  // the last model in view
  for (float rise : {0.0f, 1.0f}) {
    SCOPED_TRACE(rise);
    for (int i = 0; i < 9; ++i) {
      D3DXMATRIX at;
      // The last piece stands behind the eye.
      const float z = i == 8 ? -100.0f : 0.0f;
      D3DXMatrixTranslation(&at, static_cast<float>(i) * 2.0f - 8.0f, rise * static_cast<float>(i), z);
      pieces[static_cast<std::size_t>(i)]->SetMatrix(at);
    }
    UpdateModelBatches();
    ASSERT_EQ(BatchedModelCount(), 9u);
    pieces[0]->ApplyRootTransform();
    EXPECT_EQ(S_OK, DrawBlendGroupSorted(kBlendAlpha, kEveryLayer, 9, nullptr));
    const D3DObject& object = *pieces[0]->Object();
    EXPECT_EQ(object.world._41, 6.0f);
    EXPECT_EQ(static_cast<D3DFrame*>(object.frameRoot)->combined._41, 6.0f);
  }
}

TEST(FieldReflection, TheCameraIsMirroredInTheWaterPlane) {
  struct Case {
    const char* name;
    D3DXVECTOR3 base, normal, eye, lookAt;
    D3DXVECTOR3 eyeOut, lookAtOut, upOut;
  } cases[] = {
      {"level water", {0, 0, 0}, {0, 1, 0}, {0, 10, -20}, {0, 0, 0}, {0, -10, -20}, {0, 0, 0}, {0, 1, 0}},
      {"raised water", {3, 2, 7}, {0, 4, 0}, {0, 10, -20}, {1, 1, 1}, {0, -6, -20}, {1, 3, 1}, {0, 1, 0}},
      {"normal down", {0, 0, 0}, {0, -1, 0}, {0, 10, -20}, {0, 0, 0}, {0, -10, -20}, {0, 0, 0}, {0, 1, 0}},
      {"an upright mirror", {0, 0, 0}, {1, 0, 0}, {5, 1, 0}, {2, 0, 3}, {-5, 1, 0}, {-2, 0, 3}, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MirroredCamera m;
    ASSERT_TRUE(MirrorCameraInWater(c.eye, c.lookAt, c.base, c.normal, m));
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR((&m.eye.x)[i], (&c.eyeOut.x)[i], 1e-5);
      EXPECT_NEAR((&m.lookAt.x)[i], (&c.lookAtOut.x)[i], 1e-5);
      EXPECT_NEAR((&m.up.x)[i], (&c.upOut.x)[i], 1e-5);
    }
  }
  MirroredCamera m;
  EXPECT_FALSE(MirrorCameraInWater({0, 1, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, m));
}

TEST_F(FieldFrameDraw, ReflectionAndUnderWaterPassesComeBeforeTheMainPass) {
  // Water ahead and behind the eye, a piece reaching below the water's top
  // and one standing above it.
  CModel* water = Load("water.x", {{"water", "", 0, 0, 20}}, "@material water @water 0.06 0.02 @blend alpha");
  CModel* behind = Load("behind.x", {{"water", "", 0, 0, -50}}, "@material water @water 0.06 0.02 @blend alpha");
  CModel* low = Load("low.x", {{"plain", "", -2, 0, 20}}, "@material plain");
  CModel* high = Load("high.x", {{"plain", "", 2, 0, 20}}, "@material plain");
  FieldRenderState& state = GetFieldRenderState();
  std::vector<std::uint32_t> passes;
  state.stageCallback = [&](int stage, std::uint32_t flags, CFieldMap*) {
    if (stage == 32) passes.push_back(flags);
    return 1;
  };
  SFieldSetting s;
  struct Case {
    const char* name;
    D3DXPLANE plane;
    std::vector<CModel*> drawn;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {"water", {0, 1, 0, 0}, {water, low}, {0x20, 0x4000000, 0}},
      {"a plane of zeros reflects nothing", {0, 0, 0, 0}, {water, low}, {0x4000000, 0}},
      {"nothing below the water: no under-water pass", {0, 1, 0, 0}, {water, high}, {0x20, 0}},
      {"no water in view: neither pass", {0, 1, 0, 0}, {behind, low}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (CModel* m : {water, behind, low, high}) {
      const bool drawn = std::find(c.drawn.begin(), c.drawn.end(), m) != c.drawn.end();
      m->m_Flags = static_cast<std::uint8_t>(drawn ? m->m_Flags | CModel::kDrawn : m->m_Flags & ~CModel::kDrawn);
    }
    state.featureFlags = 0x3b000000u | kFeatureReflect | kFeatureWaves;
    state.waterNormal = {0, 1, 0};
    state.waterPlane = c.plane;
    passes.clear();
    DrawFieldMap(nullptr, &s, nullptr, nullptr);
    if (!state.reflect) GTEST_SKIP() << "the device draws no shaders";
    EXPECT_EQ(passes, c.expected);
  }
}

// The look for water keeps what it learnt while nothing changes; a change
// after still frames is seen by the next frame's look. Nine water pieces and
// nine floor pieces above the water's top, each nine a batch.
TEST_F(FieldFrameDraw, TheLookForWaterSeesAChangeAfterStillFrames) {
  const std::unique_ptr<DrawJournal> drawJournal = JournalDraws();
  FieldRenderState& state = GetFieldRenderState();
  std::vector<std::uint32_t> passes;
  state.stageCallback = [&](int stage, std::uint32_t flags, CFieldMap*) {
    if (stage == 32) passes.push_back(flags);
    return 1;
  };
  const auto frame = [&] {
    state.featureFlags = 0x3b000000u | kFeatureReflect | kFeatureWaves;
    state.waterNormal = {0, 1, 0};
    state.waterPlane = {0, 1, 0, 0};
    passes.clear();
    SFieldSetting s;
    DrawFieldMap(nullptr, &s, nullptr, nullptr);
    return passes;
  };
  const auto place = [](CModel* piece, float x, float y) {
    D3DXMATRIX at;
    D3DXMatrixTranslation(&at, x, y, 0);
    piece->SetMatrix(at);
  };
  const char* waterExtension = "@material water @water 0.06 0.02 @blend alpha";
  enum class Change { kFloorSinks, kLowPieceComes, kWaterHidden, kWaterTakesLowObject };
  struct Case {
    const char* name;
    Change change;
    std::vector<std::uint32_t> expected;
  } cases[] = {
      {"a floor piece sinks below the water's top", Change::kFloorSinks, {0x20, 0x4000000, 0}},
      {"a piece below the water's top comes", Change::kLowPieceComes, {0x20, 0x4000000, 0}},
      {"the water is hidden", Change::kWaterHidden, {0}},
      {"a water piece takes an object below the water's top", Change::kWaterTakesLowObject, {0x20, 0x4000000, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    models_.clear();
    std::vector<CModel*> water, floor;
    for (int i = 0; i < 9; ++i) {
      water.push_back(Load("water.x", {{"water", "", 0, 0, 20}}, waterExtension));
      place(water.back(), static_cast<float>(i) * 2.0f - 8.0f, 0.0f);
      floor.push_back(Load("floor.x", {{"plain", "", 0, 0, 20}}, "@material plain"));
      place(floor.back(), static_cast<float>(i) * 2.0f - 8.0f, 1.0f);
    }
    for (int still = 0; still < 3; ++still) {
      const std::vector<std::uint32_t> seen = frame();
      if (!state.reflect) GTEST_SKIP() << "the device draws no shaders";
      EXPECT_EQ(seen, (std::vector<std::uint32_t>{0x20, 0}));
    }
    EXPECT_EQ(BatchedModelCount(), 18u);
    switch (c.change) {
      case Change::kFloorSinks: place(floor[4], 0.0f, -3.0f); break;
      case Change::kLowPieceComes: Load("low.x", {{"plain", "", -2, 0, 20}}, "@material plain"); break;
      case Change::kWaterHidden:
        for (CModel* m : water) m->m_Flags &= ~CModel::kDrawn;
        break;
      case Change::kWaterTakesLowObject:
        LoadInto(*water[4], "low.x", {{"plain", "", -2, 0, 20}}, "@material plain");
        break;
    }
    EXPECT_EQ(frame(), c.expected);
  }
}

}  // namespace
