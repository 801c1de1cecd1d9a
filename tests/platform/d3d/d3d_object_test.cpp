// X-file objects: loading with the program's templates, animation with
// cross-fades and events, skinning at once and by the pool, duplicates,
// alpha, and one lit model on screen.
#include "platform/d3d/d3d_object.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/sys/sys.h"
#include "platform/d3d/d3d_mesh.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/x_files.h"

namespace {

// Declares the layouts of the program's own data blocks. The text reader needs them before the
// data that uses them, so ModelWithEvents puts them right after the file header.
const char kProgramTemplates[] = R"(
template ObjectTransform { <DC2BED6E-02A4-41C5-98E9-A38269DE0459>
  FLOAT sx; FLOAT sy; FLOAT sz; FLOAT rx; FLOAT ry; FLOAT rz; FLOAT tx; FLOAT ty; FLOAT tz; }
template AnimationEvents { <46787183-A277-4CCB-B4FB-FA4ECA5676F6>
  STRING set; DWORD mode; DWORD count; array DWORD entries[count][3]; }
template MeshMaterialName { <DC475F64-B932-4f21-95D2-9254B8D0157D> DWORD nMaterials; array STRING names[nMaterials]; }
)";

// The skinned model with the program's templates: Walk holds its last
// frame and plays sound 7 at tick 15 and event (3, 9) at tick 20; Jump loops
// with event (5, 1) at tick 10.
std::string ModelWithEvents(const char* transform = nullptr) {
  std::string text = test_support::kSkinnedModelText;
  // The header "xof 0303txt 0032" is 16 characters and its line end makes 17, so the templates
  // land at the start of the second line.
  text.insert(17, kProgramTemplates);
  // After the set's name come the mode, the number of entries and then three numbers for each
  // entry: time, kind and parameter. Thus 15, 0, 7 is sound 7 at tick 15.
  text += "AnimationEvents { \"Walk\"; 1; 2; 15, 0, 7, 20, 3, 9;; }\n";
  text += "AnimationEvents { \"Jump\"; 0; 1; 10, 5, 1;; }\n";
  if (transform) text += transform;
  const std::string header = "XSkinMeshHeader { 1; 1; 2; }";
  // Placed beside the skin header, inside the mesh block, so that the names belong to that mesh.
  // The model text must contain the header exactly as written. Three names are given for two
  // materials on purpose.
  text.insert(text.find(header) + header.size(), "\n    MeshMaterialName { 3; \"skin\"; \"cloth\"; \"extra\"; }");
  return text;
}

// Filled in by the sound hooks that ObjectTest installs: the path of each sound made and the
// number of times one was played.
struct SoundLog {
  std::vector<std::string> made;
  int played = 0;
};

// Replaces sound output with hooks that write to a log, and checks after each test that no object
// or mesh is left. Tests own the objects they load and must release them.
class ObjectTest : public d3d_test::DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    sounds_ = std::make_shared<SoundLog>();
    // The hooks sit in a global object. Holding the log weakly means they neither keep it alive
    // nor touch it once the fixture is gone.
    std::weak_ptr<SoundLog> log = sounds_;
    D3DObjectSound().CreateWaveBuffer = [log](const char* path) -> std::shared_ptr<void> {
      if (auto l = log.lock()) l->made.push_back(path);
      // Any non-null pointer will do as the sound; Play ignores what it points to.
      return std::make_shared<int>(7);
    };
    D3DObjectSound().Play = [log](void*) {
      if (auto l = log.lock()) ++l->played;
    };
  }
  void TearDown() override {
    D3DObjectSound() = {};
    // A test that stops between setting the depth and clearing it must not leave the next one
    // queueing its skinning.
    g_SkinningBatchDepth = 0;
    DeviceTest::TearDown();
    // Checked after the base teardown, so an object or mesh that a test or the skinning queue
    // still holds shows up here.
    EXPECT_TRUE(D3DObject::List().empty());
    EXPECT_TRUE(D3DMesh::List().empty());
  }

  // Returns an object with one reference for the caller to release. Events are assigned only when
  // there is a controller, because a model without animation has none. The checks are EXPECT since
  // ASSERT cannot be used in a function that returns a value.
  D3DObject* Load(const std::string& text, const char* path = "model\\body.x") {
    auto* o = new D3DObject();
    EXPECT_EQ(S_OK, o->LoadObjectFromMemory(text.data(), static_cast<DWORD>(text.size()), path));
    if (o->controller) {
      EXPECT_EQ(S_OK, o->AssignEvent());
    }
    return o;
  }

  // The cast is unchecked and expects the mesh to hang on the root frame, as it does in the models
  // used here.
  static D3DMesh* Body(D3DObject* o) { return static_cast<D3DMesh*>(o->frameRoot->pMeshContainer); }

  // Copies the first 12 bytes of the vertex, its position as three floats, using the mesh's own
  // stride because the vertex layout differs between models.
  static D3DXVECTOR3 Vertex(ID3DXMesh* mesh, DWORD v) {
    D3DXVECTOR3 p;
    std::memcpy(&p, &mesh->vertex_bytes()[v * mesh->GetNumBytesPerVertex()], 12);
    return p;
  }

  std::shared_ptr<SoundLog> sounds_;
};

TEST_F(ObjectTest, ProgramTemplatesGiveTransformEventsAndMaterialNames) {
  D3DObject* o = Load(ModelWithEvents("ObjectTransform { 2.0; 2.0; 2.0; 0.0; 90.0; 0.0; 10.0; 0.0; 0.0; }\n"));
  EXPECT_EQ("body.x", o->name);
  ASSERT_TRUE(o->events);
  ASSERT_EQ(2u, o->events->size());
  const D3DObjectEventRecord& walk = o->events->at("Walk");
  EXPECT_EQ(1u, walk.mode);
  ASSERT_EQ(2u, walk.entries.size());
  EXPECT_EQ(15u, walk.entries[0].time);
  EXPECT_NE(nullptr, walk.entries[0].sound);
  EXPECT_EQ(nullptr, walk.entries[1].sound);  // kind 3 makes no sound
  ASSERT_EQ(1u, sounds_->made.size());
  EXPECT_NE(std::string::npos, sounds_->made[0].find("se007"));
  // Scale 2, then 90 degrees about y, then (10, 0, 0): Bone1's (1, 0, 0) lands at (10, 0, -2).
  o->flags |= D3DObject::kWorldDirty;
  o->Advance(0.0);
  // The lookup accepts part of a name in either case: "ONE1" finds Bone1.
  const D3DXMATRIX& bone = static_cast<D3DFrame*>(o->FindFrame("ONE1"))->combined;
  EXPECT_NEAR(10.0f, bone._41, 1e-4);
  EXPECT_NEAR(-2.0f, bone._43, 1e-4);
  // MeshMaterialName gives as many names as the mesh has materials.
  D3DMesh* m = Body(o);
  ASSERT_TRUE(m->hasMaterialNames);
  ASSERT_EQ(2u, m->materialNames.size());
  EXPECT_EQ("skin", m->materialNames[0]);
  EXPECT_EQ("cloth", m->materialNames[1]);
  EXPECT_EQ(0, o->FindAnimation("WALK"));
  EXPECT_EQ(1, o->FindAnimation("jump"));
  EXPECT_EQ(-1, o->FindAnimation("run"));
  EXPECT_EQ(o, D3DObject::Find("BODY.X"));
  o->Release();
}

TEST_F(ObjectTest, TextureNamesTakeTagsAndAtSigns) {
  d3d_test::PictureFiles pictures;
  // Both pictures go in the folder of the default model path, as the folder named inside the model
  // is not used.
  pictures.Png("model\\base.png", 2, 2);
  pictures.Png("model\\@glow.png", 2, 2);
  const std::string text = R"(xof 0303txt 0032
Frame F { Mesh M {
  3; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 0.0;1.0;0.0;;
  3; 3; 0,1,2;, 3; 0,2,1;, 3; 1,0,2;;
  MeshMaterialList { 3; 3; 0, 1, 2;;
    Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "C:\\art\\base#skin.png"; } }
    Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "#cloth.tga"; } }
    Material { 1.0;1.0;1.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; TextureFilename { "@glow.png"; } }
  }
} }
)";
  D3DObject* o = Load(text);
  D3DMesh* m = Body(o);
  ASSERT_EQ(3u, m->NumMaterials);
  ASSERT_NE(nullptr, m->textures[0]);
  // The folder and the part from # to the extension are dropped, so C:\art\base#skin.png becomes
  // base.png. In "#cloth.tga" nothing stands before the tag, so that material gets no texture. The
  // @ stays part of the file name and sets the material's flag.
  EXPECT_NE(std::string::npos, m->textures[0]->path.find("base.png"));
  EXPECT_EQ(nullptr, m->textures[1]);
  ASSERT_NE(nullptr, m->textures[2]);
  EXPECT_EQ((std::vector<INT>{0, 0, 1}), m->atFlags);
  EXPECT_EQ(nullptr, m->pMaterials[0].pTextureFilename);
  // Materials in an X file carry no ambient colour, so the loader fills it from the diffuse one.
  EXPECT_FLOAT_EQ(m->pMaterials[0].MatD3D.Diffuse.r, m->pMaterials[0].MatD3D.Ambient.r);
  o->Release();
}

TEST_F(ObjectTest, AnimationSwitchesFadesAndHoldsItsLastFrame) {
  D3DObject* o = Load(ModelWithEvents());
  D3DXFRAME* bone = o->FindFrame("Bone1");
  std::vector<std::pair<std::string, void*>> events;
  o->eventCallback = [&](D3DObject*, const char* set, void* datum, void*) { events.emplace_back(set, datum); };
  const INT walk = o->FindAnimation("walk"), jump = o->FindAnimation("jump");
  // No animation yet: the switch is at once, whatever the transition.
  ASSERT_EQ(S_OK, o->SetAnimation(walk, 0.5));
  o->Advance(0.0);
  EXPECT_NEAR(1.0f, bone->TransformationMatrix._41, 1e-5);
  for (int i = 0; i < 60; ++i) o->Advance(1.0 / 30.0);  // two seconds: Walk stops at its end
  EXPECT_NEAR(3.0f, bone->TransformationMatrix._41, 1e-4);
  // The sound at tick 15 goes to the player and not to the callback, which is why the callback saw
  // only two events.
  EXPECT_EQ(1, sounds_->played);
  ASSERT_EQ(2u, events.size());  // entry (3, 9), then the end key
  EXPECT_EQ("Walk", events[0].first);
  EXPECT_EQ(3u, static_cast<D3DObjectEvent*>(events[0].second)->kind);
  EXPECT_EQ(nullptr, events[1].second);
  // A transition longer than Jump's period is cut to it; halfway the pose is the mean.
  events.clear();
  ASSERT_EQ(S_OK, o->SetAnimation(jump, 5.0));
  // The transition asked for lasts 5 s but is cut to Jump's 1 s, so 0.5 s is halfway: x is the
  // mean of Walk's held 3 and Jump's 1, which is 2.
  o->Advance(0.5);
  EXPECT_NEAR(2.0f, bone->TransformationMatrix._41, 1e-3);
  EXPECT_NEAR(1.0f, bone->TransformationMatrix._42, 1e-3);
  // 45 steps of 1/30 s add 1.5 s to the 0.5 s above, enough for two passes of Jump. An event
  // without a datum is the end of a pass.
  for (int i = 0; i < 45; ++i) o->Advance(1.0 / 30.0);  // to 2 s after the switch
  EXPECT_NEAR(1.0f, bone->TransformationMatrix._41, 1e-4);
  EXPECT_NEAR(2.0f, bone->TransformationMatrix._42, 1e-4);
  // Jump loops: its event and end key once per pass.
  int marks = 0, ends = 0;
  for (const auto& e : events) (e.second ? marks : ends) += 1;
  EXPECT_EQ(2, marks);
  EXPECT_EQ(2, ends);
  EXPECT_DOUBLE_EQ(1.0, o->GetAnimationPeriod(-1));
  o->Release();
}

TEST_F(ObjectTest, SkinnedVerticesFollowTheirBonesNowAndThroughThePool) {
  D3DObject* o = Load(test_support::kSkinnedModelText);
  ASSERT_EQ(S_OK, o->SetAnimation(o->FindAnimation("walk"), 0));
  o->Advance(0.5);  // Bone1 at (2, 0, 0)
  ASSERT_EQ(S_OK, D3DMesh::SkinNow(Body(o)));
  // Vertex 1 follows Bone1, whose x in Walk is 1 + 2t, so 2 at half a second. Vertex 0 is not
  // moved by it.
  EXPECT_NEAR(2.0f, Vertex(Body(o)->MeshData.pMesh, 1).x, 1e-5);
  EXPECT_NEAR(0.0f, Vertex(Body(o)->MeshData.pMesh, 0).x, 1e-5);
  // Many copies, each posed differently, skinned by the pool in one batch.
  std::vector<D3DObject*> copies;
  for (int i = 0; i < 12; ++i) {
    D3DObject* c = o->Duplicate();
    ASSERT_NE(nullptr, c);
    c->SetAnimation(c->FindAnimation("walk"), 0);
    c->Advance(i / 30.0);
    copies.push_back(c);
  }
  // A depth above zero makes QueueSkinning collect the meshes instead of skinning them at once;
  // WaitSkinning then returns when all of them are done.
  g_SkinningBatchDepth = 1;
  for (D3DObject* c : copies) {
    c->QueueSkinning(Body(c));
    c->QueueSkinning(Body(c));  // the second entry replaces the first
  }
  EXPECT_TRUE(g_SkinningPending);
  copies[3]->Release();  // the queue keeps it until it is skinned
  D3DObject::WaitSkinning();
  g_SkinningBatchDepth = 0;
  EXPECT_FALSE(g_SkinningPending);
  EXPECT_EQ(D3DObject::SkinningWorkerCount(host::sys::read_cpu().physical_cores),
            D3DObject::SkinningWorkersRunning());
  for (int i = 0; i < 12; ++i) {
    if (i == 3) continue;
    SCOPED_TRACE(i);
    // Each copy must show its own time: copy 6 was advanced 0.2 s and has x = 1 + 12 / 30 = 1.4. A
    // pose shared between copies would fail here.
    EXPECT_NEAR(1.0f + 2.0f * i / 30.0f, Vertex(Body(copies[i])->MeshData.pMesh, 1).x, 1e-4);
    copies[i]->Release();
  }
  // Only the source is left, so the queue has dropped the reference that kept copy 3 alive.
  EXPECT_EQ(1u, D3DObject::List().size());
  o->Release();
}

TEST_F(ObjectTest, PoolSizeFollowsTheCores) {
  // One worker fewer than there are cores, held between 2 and 8: 4 cores give 3, 16 give 8, and a
  // count of 0 still gives 2.
  const UINT cases[][2] = {{0, 2}, {1, 2}, {2, 2}, {3, 2}, {4, 3}, {8, 7}, {9, 8}, {16, 8}};
  for (const auto& c : cases) EXPECT_EQ(c[1], D3DObject::SkinningWorkerCount(c[0])) << c[0] << " cores";
}

TEST_F(ObjectTest, DuplicateKeepsItsSoundsAfterTheSourceGoes) {
  D3DObject* o = Load(ModelWithEvents());
  D3DObject* copy = o->Duplicate();
  ASSERT_NE(nullptr, copy);
  o->Release();
  ASSERT_EQ(S_OK, copy->SetAnimation(copy->FindAnimation("Walk"), 0));
  // Far enough to pass the sound at tick 15, which must still play although the object that loaded
  // it has been released.
  for (int i = 0; i < 20; ++i) copy->Advance(1.0 / 30.0);
  EXPECT_EQ(1, sounds_->played);
  copy->Release();
}

TEST_F(ObjectTest, AlphaScalesTheSavedVertexAlpha) {
  D3DObject* o = Load(test_support::kSkinnedModelText);
  D3DMesh* m = Body(o);
  ASSERT_TRUE(o->SetAlpha(255));  // gives the meshes a colour element, all white
  ASSERT_GE(D3DMesh::FindDeclElement(m->sourceMesh, D3DDECLUSAGE_COLOR, 0), 0);
  ASSERT_TRUE(o->SetAlpha(128));
  const INT offset = D3DMesh::FindDeclElement(m->sourceMesh, D3DDECLUSAGE_COLOR, 0);
  DWORD color = 0;
  // The colour of the first vertex: 255 scaled by 128 / 255 is 0x80, and red, green and blue stay
  // white.
  std::memcpy(&color, &m->sourceMesh->vertex_bytes()[offset], 4);
  EXPECT_EQ(0x80FFFFFFu, color);
  ASSERT_TRUE(o->SetAlpha(128));  // unchanged: nothing touched
  // Full alpha comes back only because each call scales the saved values; scaling the current 0x80
  // by 255 would leave it at 0x80.
  ASSERT_TRUE(o->SetAlpha(255));
  std::memcpy(&color, &m->sourceMesh->vertex_bytes()[offset], 4);
  EXPECT_EQ(0xFFFFFFFFu, color);
  o->Release();
}

TEST_F(ObjectTest, DamagedModelsFailAndLeaveNoHierarchy) {
  test_support::log_capture_t log;
  std::string bad = test_support::kSkinnedModelText;
  // The quoted name is the skin's reference to its bone, so the frame itself keeps its name and
  // the reference finds nothing.
  bad.replace(bad.find("\"Bone1\""), 7, "\"NoBone\"");  // a bone without a frame
  // Besides the unknown bone: a text cut off after 200 characters, and a header that announces
  // binary data followed by a single byte.
  const std::string cases[] = {bad, std::string(test_support::kSkinnedModelText).substr(0, 200), "xof 0303bin 0032\x01"};
  for (const auto& text : cases) {
    auto* o = new D3DObject();
    EXPECT_TRUE(FAILED(o->LoadObjectFromMemory(text.data(), static_cast<DWORD>(text.size()), "model\\bad.x")));
    // A failed load must take down whatever it had built, so the object is empty but can still be
    // asked to render, which fails, and be released.
    EXPECT_EQ(nullptr, o->frameRoot);
    EXPECT_EQ(nullptr, o->controller);
    EXPECT_TRUE(FAILED(o->Render()));
    o->Release();
  }
  EXPECT_NE(std::string::npos, log.text().find("D3DObject::LoadObject"));
  EXPECT_NE(std::string::npos, log.text().find("D3DObject::Render"));
  D3DObject* missing = nullptr;
  EXPECT_TRUE(FAILED(D3DObject::Create(&missing, "model\\missing.x")));
  EXPECT_EQ(nullptr, missing);
}

class ObjectImageTest : public d3d_test::GlDeviceTest {
 protected:
  // In a 64 by 64 target, (32, 32) is in the middle of the quad.
  void SetUp() override { StartDevice(64, 64); }
};

TEST_F(ObjectImageTest, LitModelDrawsWithItsMaterial) {
  if (IsSkipped()) return;
  const std::string text = R"(xof 0303txt 0032
Frame Quad { Mesh {
  4; -1.0;-1.0;0.5;, 1.0;-1.0;0.5;, 1.0;1.0;0.5;, -1.0;1.0;0.5;;
  1; 4; 0,1,2,3;;
  MeshNormals { 1; 0.0;0.0;-1.0;; 1; 4; 0,0,0,0;; }
  MeshMaterialList { 1; 1; 0;; Material { 1.0;0.0;0.0;1.0;; 0.0; 0.0;0.0;0.0;; 0.0;0.0;0.0;; } }
} }
)";
  auto* o = new D3DObject();
  ASSERT_EQ(S_OK, o->LoadObjectFromMemory(text.data(), static_cast<DWORD>(text.size()), "quad.x"));
  D3DXMATRIX identity;
  // With identity view and projection the quad's corners at -1 and 1 fill the target, and its
  // depth of 0.5 lies inside the range.
  D3DXMatrixIdentity(&identity);
  device()->SetTransform(D3DTS_VIEW, &identity);
  device()->SetTransform(D3DTS_PROJECTION, &identity);
  device()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device()->SetRenderState(D3DRS_LIGHTING, TRUE);
  // No ambient light, so the pixel shows the directional light alone.
  device()->SetRenderState(D3DRS_AMBIENT, 0);
  D3DLIGHT9 light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Diffuse = {1, 1, 1, 1};
  light.Direction = {0.0f, -0.8660254f, 0.5f};  // 60 degrees off the normal: half the light
  device()->SetLight(0, &light);
  device()->LightEnable(0, TRUE);
  o->Advance(0.0);
  ASSERT_EQ(S_OK, o->Render());
  const D3DCOLOR pixel = BackBufferPixel(32, 32);
  // Half of 255 is 127.5, so 127 and 128 are both right. Green and blue must be 0 because the
  // material is pure red.
  EXPECT_LE(std::abs(static_cast<int>((pixel >> 16) & 0xFF) - 128), 1) << std::hex << pixel;
  EXPECT_EQ(0u, pixel & 0xFFFF) << std::hex << pixel;
  o->Release();
}

}  // namespace

namespace {

// Full-width letters move by 0x21, 0x8260 to 0x8281, and Greek by 0x20. Cyrillic moves by 0x30 up
// to 0x844E and by 0x31 from 0x844F on, because 0x7F is not a valid trail byte: 0x844F becomes
// 0x8480.
TEST(ObjectNames, LowerCaseFollowsCodePage932) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"WALK_01", "walk_01"},
      {"\x82\x60\x82\x79", "\x82\x81\x82\x9A"},  // full-width A and Z
      {"\x83\x41X", "\x83\x41x"},                // a trail byte that looks like 'A' stays
      {"\x83\x9F", "\x83\xBF"},                  // Greek
      {"\x84\x40\x84\x4F\x84\x60", "\x84\x70\x84\x80\x84\x91"},  // Cyrillic around the gap
  };
  for (const auto& c : cases) EXPECT_EQ(c.out, d3d_object_detail::LowerName(c.in)) << c.in;
}

}  // namespace
