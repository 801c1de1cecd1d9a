/*
 * Loads small .x models from strings in memory and checks the frames, mesh, materials, skinning
 * and animation that come out, and the refusal of damaged or oversized input. loaded_t runs the
 * loader, keeps the result code and frees what came back. In the shared skinned model, frame Root
 * holds the mesh Body and has a child Bone1, which the animation moves. Advancing the controller
 * writes new local matrices into the frames; skinned() combines them and moves the vertices, so it
 * shows the pose of the last AdvanceTime. Other inputs are built as text, and some are then turned
 * into binary or compressed form.
 */
#include "host/gpu/x/x_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/gpu/x/d3dx_frame.h"
#include "tests/support/x_files.h"

namespace {

using test_support::kSkinnedModelText;

// Works on text and binary alike, since deflate_file takes the finished bytes. EXPECT_EQ is used
// because the fatal ASSERT macros fit only functions that return void.
std::string compressed(const std::string& plain) {
  std::vector<std::uint8_t> out;
  EXPECT_EQ(S_OK, host::x::deflate_file(reinterpret_cast<const std::uint8_t*>(plain.data()), plain.size(), out));
  return {out.begin(), out.end()};
}

// One load and the ownership of its result. A failed load does not stop the test here: hr holds
// the code, and root and controller start as null, so the destructor can test them either way. The
// frames go back through the allocator that made them, which as a member is still alive while the
// destructor body runs.
struct loaded_t {
  host::x::basic_allocator_t alloc;
  D3DXFRAME* root = nullptr;
  ID3DXAnimationController* controller = nullptr;
  HRESULT hr = E_FAIL;
  explicit loaded_t(const std::string& file) {
    hr = D3DXLoadMeshHierarchyFromXInMemory(file.data(), static_cast<DWORD>(file.size()), D3DXMESH_MANAGED, nullptr,
                                            &alloc, nullptr, &root, &controller);
  }
  ~loaded_t() {
    if (root) D3DXFrameDestroy(root, &alloc);
    if (controller) controller->Release();
  }
};

// Lists f, its later siblings and all frames below them with their matrices in model space, parent
// before child. Siblings share the parent matrix in the loop; children get the combined one by
// recursion, and a null f ends both. The local matrix stands on the left because vectors are rows.
void combine(D3DXFRAME* f, const D3DXMATRIX& parent, std::vector<std::pair<std::string, D3DXMATRIX>>& out) {
  for (; f; f = f->pFrameSibling) {
    D3DXMATRIX m = f->TransformationMatrix * parent;
    out.emplace_back(f->Name ? f->Name : "", m);
    combine(f->pFrameFirstChild, m, out);
  }
}

// The skinned positions of Body with the frames as they are.
std::vector<D3DXVECTOR3> skinned(loaded_t& l) {
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  std::vector<std::pair<std::string, D3DXMATRIX>> combined;
  combine(l.root, identity, combined);
  D3DXMESHCONTAINER* c = l.root->pMeshContainer;
  ID3DXSkinInfo* skin = c->pSkinInfo;
  // A bone's matrix takes a vertex from mesh space to bone space by the offset matrix, and then to
  // where the frame of the same name now stands. If no frame has the name, the identity stands in
  // for the frame.
  std::vector<D3DXMATRIX> bones(skin->GetNumBones());
  for (DWORD b = 0; b < bones.size(); ++b) {
    D3DXMATRIX frame;
    D3DXMatrixIdentity(&frame);
    for (auto& [name, m] : combined)
      if (name == skin->GetBoneName(b)) frame = m;
    bones[b] = *skin->GetBoneOffsetMatrix(b) * frame;
  }
  ID3DXMesh* mesh = c->MeshData.pMesh;
  // Skinning writes to a separate buffer of the same size, so the mesh keeps its rest pose for the
  // next call.
  std::vector<BYTE> out(mesh->vertex_bytes().size());
  EXPECT_EQ(D3D_OK, skin->UpdateSkinnedMesh(bones.data(), nullptr, mesh->vertex_bytes().data(), out.data()));
  std::vector<D3DXVECTOR3> positions;
  for (DWORD v = 0; v < mesh->GetNumVertices(); ++v) {
    D3DXVECTOR3 p;
    // The position is the first 12 bytes of a vertex, and the stride steps over the rest.
    std::memcpy(&p, &out[v * mesh->GetNumBytesPerVertex()], 12);
    positions.push_back(p);
  }
  return positions;
}

TEST(XFile, TextBinaryAndCompressedFormsLoadTheSameModel) {
  const std::string text = kSkinnedModelText;
  const std::string binary = test_support::x_binary_from_text(text);
  const struct {
    const char* name;
    std::string bytes;
    bool binary, compressed;
  } cases[] = {{"text", text, false, false},
               {"binary", binary, true, false},
               {"tzip", compressed(text), false, true},
               {"bzip", compressed(binary), true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    host::x::file_t file;
    std::string error;
    // The parser runs alone first, so that the two format flags can be read and a parse error is
    // told apart from a failure to build the model.
    ASSERT_EQ(S_OK, host::x::parse(c.bytes.data(), c.bytes.size(), file, &error)) << error;
    EXPECT_EQ(c.binary, file.binary);
    EXPECT_EQ(c.compressed, file.compressed);
    loaded_t l(c.bytes);
    ASSERT_EQ(D3D_OK, l.hr) << host::x::last_load_error();
    ASSERT_STREQ("Root", l.root->Name);
    ASSERT_NE(nullptr, l.root->pFrameFirstChild);
    EXPECT_STREQ("Bone1", l.root->pFrameFirstChild->Name);
    // _41 is the x of the translation: Bone1 rests at 1 from Root.
    EXPECT_FLOAT_EQ(1.0f, l.root->pFrameFirstChild->TransformationMatrix._41);
    D3DXMESHCONTAINER* m = l.root->pMeshContainer;
    ASSERT_NE(nullptr, m);
    EXPECT_STREQ("Body", m->Name);
    EXPECT_EQ(5u, m->MeshData.pMesh->GetNumVertices());
    EXPECT_EQ(3u, m->MeshData.pMesh->GetNumFaces());
    EXPECT_EQ(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, m->MeshData.pMesh->GetFVF());
    ASSERT_EQ(2u, m->NumMaterials);
    EXPECT_STREQ("body.png", m->pMaterials[0].pTextureFilename);
    // The second material names no texture, which shows as a null pointer and not as an empty
    // string.
    EXPECT_EQ(nullptr, m->pMaterials[1].pTextureFilename);
    EXPECT_FLOAT_EQ(1.0f, m->pMaterials[1].MatD3D.Diffuse.g);
    DWORD ranges = 0;
    // With a null table the call only gives the number of ranges.
    m->MeshData.pMesh->GetAttributeTable(nullptr, &ranges);
    EXPECT_EQ(2u, ranges);
    ASSERT_NE(nullptr, m->pSkinInfo);
    EXPECT_EQ(2u, m->pSkinInfo->GetNumBones());
    EXPECT_STREQ("Bone1", m->pSkinInfo->GetBoneName(0));
    ASSERT_NE(nullptr, l.controller);
    EXPECT_EQ(2u, l.controller->GetNumAnimationSets());
  }
}

TEST(XFile, StandardTemplateNamesMatchInAnyLetterCase) {
  // Common exporters write "TextureFileName" and the like.
  std::string text = kSkinnedModelText;
  for (auto [from, to] : {std::pair<std::string, std::string>{"TextureFilename", "TextureFileName"},
                          {"MeshNormals", "meshnormals"},
                          {"FrameTransformMatrix", "FRAMETRANSFORMMATRIX"}}) {
    // The search goes on after the inserted text, so each match is changed once.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
      text.replace(at, from.size(), to);
  }
  for (const auto& [name, bytes] : {std::pair<const char*, std::string>{"text", text},
                                    {"binary", test_support::x_binary_from_text(text)}}) {
    SCOPED_TRACE(name);
    loaded_t l(bytes);
    ASSERT_EQ(D3D_OK, l.hr) << host::x::last_load_error();
    D3DXMESHCONTAINER* m = l.root->pMeshContainer;
    ASSERT_NE(nullptr, m);
    // Each check leans on one renamed block: the file name on TextureFileName, the normal bit of
    // the format on meshnormals, and the x of Bone1 on FRAMETRANSFORMMATRIX.
    EXPECT_STREQ("body.png", m->pMaterials[0].pTextureFilename);
    EXPECT_EQ(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, m->MeshData.pMesh->GetFVF());
    EXPECT_FLOAT_EQ(1.0f, l.root->pFrameFirstChild->TransformationMatrix._41);
  }
}

TEST(XFile, SkinnedMeshFollowsItsBonesAtKeyTimes) {
  loaded_t l(kSkinnedModelText);
  ASSERT_EQ(D3D_OK, l.hr);
  // advance is a step and not a time: the model is looked at after 0, 0.5 and 0.75 seconds, where
  // Bone1 stands at x 1 + 2 * t, so 1, 2 and 2.5.
  const struct {
    double advance;
    float bone_x;
  } steps[] = {{0.0, 1.0f}, {0.5, 2.0f}, {0.25, 2.5f}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.bone_x);
    ASSERT_EQ(D3D_OK, l.controller->AdvanceTime(s.advance, nullptr));
    const auto p = skinned(l);
    // Bone1 rests at x 1, so only its distance from there moves the vertices bound to it. At 0.5
    // seconds the shift is 1: vertex 1 goes from x 1 to 2 and vertex 4 from 2 to 3, while vertex 0
    // stays with Root.
    const float shift = s.bone_x - 1.0f;
    EXPECT_NEAR(0.0f, p[0].x, 1e-5);          // on Root
    EXPECT_NEAR(1.0f + shift, p[1].x, 1e-5);  // on Bone1
    EXPECT_NEAR(1.0f, p[2].y, 1e-5);
    EXPECT_NEAR(2.0f + shift, p[4].x, 1e-5);
  }
}

TEST(XFile, CrossFadeBlendsTwoTracksLinearly) {
  loaded_t l(kSkinnedModelText);
  ASSERT_EQ(D3D_OK, l.hr);
  ID3DXAnimationController* c = l.controller;
  ID3DXAnimationSet* jump = nullptr;
  ASSERT_EQ(D3D_OK, c->GetAnimationSetByName("Jump", &jump));
  c->SetTrackAnimationSet(1, jump);
  // This gives back the reference from the lookup; the controller still holds the set.
  jump->Release();
  c->SetTrackSpeed(0, 0.0f);  // Walk holds Bone1 at (1,0,0)
  c->SetTrackEnable(1, TRUE);
  c->SetTrackWeight(1, 0.0f);
  // Both weight keys start now and last one second, so the weights add up to 1 throughout. Jump
  // holds Bone1 at y 2 and Walk at y 0: after 0.25 seconds the blend is 0.25 * 2 = 0.5, after 0.5
  // it is 1.
  c->KeyTrackWeight(0, 0.0f, c->GetTime(), 1.0, D3DXTRANSITION_LINEAR);
  c->KeyTrackWeight(1, 1.0f, c->GetTime(), 1.0, D3DXTRANSITION_LINEAR);
  c->KeyTrackEnable(0, FALSE, c->GetTime() + 1.0);
  const D3DXFRAME* bone = D3DXFrameFind(l.root, "Bone1");
  // The last step goes past the end of the fade: the key has switched track 0 off by then, and y
  // stays at 2 on track 1 alone.
  const struct {
    double step;
    float y;
  } steps[] = {{0.25, 0.5f}, {0.25, 1.0f}, {0.5, 2.0f}, {0.5, 2.0f}};
  for (const auto& s : steps) {
    ASSERT_EQ(D3D_OK, c->AdvanceTime(s.step, nullptr));
    EXPECT_NEAR(s.y, bone->TransformationMatrix._42, 1e-5) << "at " << c->GetTime();
    EXPECT_NEAR(1.0f, bone->TransformationMatrix._41, 1e-5);
  }
  D3DXTRACK_DESC d;
  c->GetTrackDesc(0, &d);
  EXPECT_FALSE(d.Enable);
}

// Keeps the track and data pointer of each callback in the order they came, so a test can check
// both the count and the sequence.
struct counting_handler_t : ID3DXAnimationCallbackHandler {
  std::vector<std::pair<UINT, void*>> calls;
  HRESULT HandleCallback(UINT track, void* data) override {
    calls.emplace_back(track, data);
    return S_OK;
  }
};

TEST(XFile, CallbackKeysFireOncePerPass) {
  loaded_t l(kSkinnedModelText);
  ASSERT_EQ(D3D_OK, l.hr);
  ID3DXAnimationSet* walk = nullptr;
  l.controller->GetAnimationSet(0, &walk);
  ID3DXBuffer* data = nullptr;
  ASSERT_EQ(D3D_OK, walk->Compress(D3DXCOMPRESS_DEFAULT, 0.0f, nullptr, &data));
  // Only the address matters: it tells the calls of the first key from those of the second, whose
  // data is null.
  int marker = 0;
  // Key times are in ticks and the set runs at 30 a second, so 15 falls at 0.5 seconds and 29 at
  // about 0.97 of the one-second period.
  const D3DXKEY_CALLBACK keys[] = {{15.0f, &marker}, {29.0f, nullptr}};
  ID3DXAnimationSet* with_keys = nullptr;
  ASSERT_EQ(D3D_OK, D3DXCreateCompressedAnimationSet("Walk", 30.0, D3DXPLAY_LOOP, data, 2, keys, &with_keys));
  data->Release();
  EXPECT_DOUBLE_EQ(1.0, with_keys->GetPeriod());
  // The old set leaves the controller before the new one of the same name is registered; track 0
  // must then be pointed at the new set.
  l.controller->UnregisterAnimationSet(walk);
  walk->Release();
  l.controller->RegisterAnimationSet(with_keys);
  l.controller->SetTrackAnimationSet(0, with_keys);
  with_keys->Release();
  counting_handler_t handler;
  // 60 steps of 1/30 second cover two seconds, so each of the two keys is passed twice, which
  // makes four calls: marker, null, marker, null.
  for (int i = 0; i < 60; ++i) l.controller->AdvanceTime(1.0 / 30.0, &handler);  // two passes
  ASSERT_EQ(4u, handler.calls.size());
  EXPECT_EQ(&marker, handler.calls[0].second);
  EXPECT_EQ(nullptr, handler.calls[1].second);
  EXPECT_EQ(&marker, handler.calls[2].second);
  // The compressed set poses like the keyframed one.
  l.controller->SetTrackPosition(0, 0.5);
  // A step of 0 poses the frames at the position just set. Half a second in, Bone1 is at x 2, as
  // in the test of key times.
  l.controller->AdvanceTime(0.0, nullptr);
  EXPECT_NEAR(2.0f, D3DXFrameFind(l.root, "Bone1")->TransformationMatrix._41, 1e-5);
}

TEST(XFile, DamagedFilesFailWithAReason) {
  const std::string good = kSkinnedModelText;
  // Changes the first match in a copy of the good text. If from is not there, find gives npos and
  // replace throws, so a case cannot go on with nothing damaged.
  auto replaced = [&](const char* from, const char* to) {
    std::string s = good;
    s.replace(s.find(from), std::strlen(from), to);
    return s;
  };
  std::string deep = "xof 0303txt 0032\n";
  for (int i = 0; i < 200; ++i) deep += "Frame {";
  for (int i = 0; i < 200; ++i) deep += "}";
  // Each later template holds two of the one before, so a full T99 would take 2^99 numbers, and
  // its definition goes 100 levels deep.
  std::string deep_template = "xof 0303txt 0032\ntemplate T0 { <11111111-2222-3333-4444-555555555555> DWORD a; }\n";
  for (int i = 1; i < 100; ++i)
    deep_template += "template T" + std::to_string(i) + " { <11111111-2222-3333-4444-555555555555> T" +
                     std::to_string(i - 1) + " a; T" + std::to_string(i - 1) + " b; }\n";
  deep_template += "T99 { 1; }\n";
  // The index cases point past the end of what they index, such as vertex 9 of five, and the huge
  // array claims 4000000000 vertices where the text lists five.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no header", "hello world, this is not an X file"},
      {"truncated", good.substr(0, good.size() / 2)},
      {"vertex index", replaced("3; 1,4,2;;", "3; 1,9,2;;")},
      {"normal index", replaced("3; 0,0,0;;", "3; 0,7,0;;")},
      {"material index", replaced("2; 2; 0, 1;;", "2; 2; 0, 5;;")},
      {"weight above one", replaced("1.0, 1.0, 1.0;", "1.0, 3.5, 1.0;")},
      {"weight negative", replaced("1.0, 1.0, 1.0;", "1.0, -0.5, 1.0;")},
      {"skin vertex index", replaced("3; 1, 2, 4;", "3; 1, 2, 40;")},
      {"huge array", replaced("5; 0.0;0.0;0.0;,", "4000000000; 0.0;0.0;0.0;,")},
      {"unknown template", replaced("XSkinMeshHeader", "NoSuchTemplate")},
      {"unresolved reference", replaced("{ Bone1 } AnimationKey { 2; 2; 0; 3; 1.0, 0.0", "{ Bone9 } AnimationKey { 2; 2; 0; 3; 1.0, 0.0")},
      {"objects nested too deep", deep},
      {"templates nested too deep", deep_template},
      {"binary truncated", test_support::x_binary_from_text(good).substr(0, 300)},
      {"compressed damaged", [&] {
         // The good model is compressed whole, and then every seventh byte from byte 40 on is
         // changed; the first 40 bytes stay intact, so the damage begins further in.
         std::string z = compressed(good);
         for (std::size_t i = 40; i < z.size(); i += 7) z[i] = static_cast<char>(z[i] ^ 0x5A);
         return z;
       }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    loaded_t l(c.bytes);
    // A failed load hands out nothing half built: both pointers are null, and the reason can be
    // read afterwards.
    EXPECT_TRUE(FAILED(l.hr));
    EXPECT_EQ(nullptr, l.root);
    EXPECT_EQ(nullptr, l.controller);
    EXPECT_FALSE(host::x::last_load_error().empty());
  }
}

// Frames F1..Fn each name the one before twice, so Fn alone expands to
// 2^n - 1 frames; `mesh` puts a small mesh in F0.
std::string doubling_references(int n, bool mesh) {
  std::string s = "xof 0303txt 0032\nFrame F0 {";
  if (mesh) s += " Mesh M { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3; 0,1,2;; }";
  s += " }\n";
  // A frame counts itself and two copies of the one before, so the sizes run 1, 3, 7, 15. The text
  // names a frame only after defining it.
  for (int i = 1; i <= n; ++i)
    s += "Frame F" + std::to_string(i) + " { {F" + std::to_string(i - 1) + "} {F" + std::to_string(i - 1) + "} }\n";
  return s;
}

// Counts f, its later siblings and everything below them; null counts as 0.
int count_frames(const D3DXFRAME* f) {
  int n = 0;
  for (; f; f = f->pFrameSibling) n += 1 + count_frames(f->pFrameFirstChild);
  return n;
}

TEST(XFile, ReferencesExpandWithinABound) {
  {
    // A few references load as copies: F0..F3 hold 1 + 3 + 7 + 15 frames.
    loaded_t l(doubling_references(3, true));
    ASSERT_EQ(D3D_OK, l.hr) << host::x::last_load_error();
    // 1 + 3 + 7 + 15 = 26, so no extra frame is added to hold the four top-level ones.
    EXPECT_EQ(26, count_frames(l.root));
  }
  for (const bool mesh : {false, true}) {
    SCOPED_TRACE(mesh ? "with a mesh" : "frames only");
    // Under a kilobyte asking for 2^21 frames: refused at the bound, at once.
    const std::string file = doubling_references(20, mesh);
    // The file itself must be small, so that its length cannot be the reason for the refusal.
    ASSERT_LT(file.size(), 1024u);
    loaded_t l(file);
    EXPECT_TRUE(FAILED(l.hr));
    EXPECT_EQ(nullptr, l.root);
    // The message has to speak of frames and meshes, or some other failure could pass for this
    // bound.
    EXPECT_NE(std::string::npos, host::x::last_load_error().find("frames and meshes")) << host::x::last_load_error();
  }
}

// The bits of a float as the whole number a DWORD array holds.
std::string bits(float f) {
  // Copies the four bytes instead of converting the value: 1.0f becomes 1065353216, not 1.
  std::uint32_t u;
  std::memcpy(&u, &f, 4);
  return std::to_string(u);
}

// A quad whose normals and texture coordinates come only in a DeclData
// block, with a tangent after them; `elements` replaces the block's
// declaration when given, and only the first `words` data words are written.
std::string decl_data_quad(const std::string& elements = "", int words = 32) {
  const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
  std::string data;
  int written = 0;
  for (int v = 0; v < 4; ++v) {
    // Eight words for a vertex: three for the normal, two for the texture coordinates and three
    // for the tangent, so four vertices fill the default 32. A smaller count cuts the list short,
    // and the number written before the data says the same.
    for (float f : {0.0f, 0.0f, -1.0f, uv[v][0], uv[v][1], 1.0f, 0.0f, 0.0f}) {
      if (written++ >= words) continue;
      if (!data.empty()) data += ',';
      data += bits(f);
    }
  }
  return std::string("xof 0303txt 0032\nFrame Root {\n Mesh Quad {\n") +
         "  4; 0.0;0.0;0.0;, 1.0;0.0;0.0;, 1.0;1.0;0.0;, 0.0;1.0;0.0;;\n  1; 4; 0,1,2,3;;\n  DeclData {\n" +
         "   " + (elements.empty() ? "3; 2;0;3;0;, 1;0;5;0;, 2;0;6;0;;" : elements) + "\n   " +
         std::to_string(words) + "; " + data + ";\n  }\n }\n}\n";
}

// Exporters write tangents and more vertex data in DeclData blocks: the
// template is a standard one, its texture coordinates and normals are used
// and the rest skipped, and a block that cannot be read never refuses the mesh.
TEST(XFile, DeclDataGivesTheMeshItsTextureCoordinatesAndNormals) {
  for (const std::string& file : {decl_data_quad(), test_support::x_binary_from_text(decl_data_quad())}) {
    loaded_t l(file);
    ASSERT_EQ(D3D_OK, l.hr) << host::x::last_load_error();
    ID3DXMesh* mesh = l.root->pMeshContainer->MeshData.pMesh;
    ASSERT_EQ(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1, mesh->GetFVF());
    ASSERT_EQ(4u, mesh->GetNumVertices());
    const BYTE* v = mesh->vertex_bytes().data();
    const DWORD stride = mesh->GetNumBytesPerVertex();
    float normal[3], uv[2];
    // Vertex 2 is read by its offsets: the normal follows 12 bytes of position, and the texture
    // coordinates start at 24. Its pair in the uv table is (1, 0).
    std::memcpy(normal, v + 2 * stride + 12, 12);
    std::memcpy(uv, v + 2 * stride + 24, 8);
    EXPECT_EQ(-1.0f, normal[2]);
    EXPECT_EQ(1.0f, uv[0]);
    EXPECT_EQ(0.0f, uv[1]);
  }
  // Eight words are enough for one vertex of the four. In both cases the mesh still loads, but
  // with positions alone.
  const struct {
    const char* name;
    std::string file;
  } unread[] = {
      {"an unknown element type", decl_data_quad("2; 99;0;3;0;, 1;0;5;0;;")},
      {"too little data for the vertices", decl_data_quad("", 8)},
  };
  for (const auto& c : unread) {
    SCOPED_TRACE(c.name);
    loaded_t l(c.file);
    ASSERT_EQ(D3D_OK, l.hr) << host::x::last_load_error();
    EXPECT_EQ(static_cast<DWORD>(D3DFVF_XYZ), l.root->pMeshContainer->MeshData.pMesh->GetFVF());
  }
}

TEST(XFile, MeshClonesWithAddedElementsAndGeneratedNormals) {
  loaded_t l(kSkinnedModelText);
  ASSERT_EQ(D3D_OK, l.hr);
  ID3DXMesh* mesh = l.root->pMeshContainer->MeshData.pMesh;
  D3DVERTEXELEMENT9 decl[MAX_FVF_DECL_SIZE];
  mesh->GetDeclaration(decl);
  // n is the place of the end marker, which the new element takes over before the marker is
  // written again behind it. The tangent starts at the old vertex size, so the other elements keep
  // their offsets.
  const UINT n = D3DXGetDeclLength(decl);
  decl[n] = {0, static_cast<WORD>(D3DXGetDeclVertexSize(decl, 0)), D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT,
             D3DDECLUSAGE_TANGENT, 0};
  decl[n + 1] = D3DDECL_END();
  ID3DXMesh* clone = nullptr;
  ASSERT_EQ(D3D_OK, mesh->CloneMesh(D3DXMESH_MANAGED, decl, nullptr, &clone));
  // The flexible vertex format has no bit for a tangent, so the code is 0 and only the declaration
  // describes the clone.
  EXPECT_EQ(0u, clone->GetFVF());
  EXPECT_EQ(mesh->GetNumBytesPerVertex() + 12, clone->GetNumBytesPerVertex());
  ASSERT_EQ(D3D_OK, D3DXComputeNormals(clone, nullptr));
  ASSERT_EQ(D3D_OK, D3DXComputeTangent(clone, 0, 0, 0, 0, nullptr));
  float normal[3], tangent[3];
  // Position starts at 0, the normal at 12, texture coordinates at 24 and the added tangent at 32.
  std::memcpy(normal, &clone->vertex_bytes()[12], 12);
  std::memcpy(tangent, &clone->vertex_bytes()[32], 12);
  // The normal of the winding, cross(v1 - v0, v2 - v0), not the file's.
  EXPECT_NEAR(1.0f, normal[2], 1e-5);
  EXPECT_NEAR(1.0f, tangent[0], 1e-5);
  BOOL hit = FALSE;
  // 99 is no face of this mesh, so the 0 expected below must have been written by the call.
  DWORD face = 99;
  float dist = 0;
  const D3DXVECTOR3 from(0.75f, 0.25f, -5.0f), dir(0, 0, 1);
  ASSERT_EQ(D3D_OK, D3DXIntersectSubset(clone, 0, &from, &dir, &hit, &face, nullptr, nullptr, &dist, nullptr, nullptr));
  EXPECT_TRUE(hit);
  EXPECT_EQ(0u, face);
  EXPECT_NEAR(5.0f, dist, 1e-5);
  // The same ray misses subset 1, and the call must write FALSE over the TRUE left by the one
  // before.
  ASSERT_EQ(D3D_OK, D3DXIntersectSubset(clone, 1, &from, &dir, &hit, &face, nullptr, nullptr, &dist, nullptr, nullptr));
  EXPECT_FALSE(hit);
  clone->Release();
}

}  // namespace
