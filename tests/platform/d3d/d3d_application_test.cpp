#include "platform/d3d/d3d_application.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/smart_ptr.h"
#include "base/smart_ptr.h"
#include "host/fs/fs.h"
#include "platform/d3d/d3d_effect.h"
#include "platform/d3d/d3d_font.h"
#include "platform/d3d/d3d_object.h"
#include "platform/d3d/d3d_plane.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_roots.h"

namespace {

using d3d_test::DeviceTest;

// One event list for a reset: the callbacks and the recording effect add
// their lines; before each line, a watched plane whose surface went or came
// back since the last line adds "planes lost" or "planes restored".
struct ResetEvents {
  void Add(const std::string& line) {
    // The plane reports nothing itself, so a change is noticed when the next line is added. A
    // surface that went and came back between two lines would leave no trace.
    if (plane && (plane->surface != nullptr) != planeHasSurface) {
      planeHasSurface = !planeHasSurface;
      // The flag has just been flipped, so it already describes the new state.
      lines.push_back(planeHasSurface ? "planes restored" : "planes lost");
    }
    lines.push_back(line);
  }
  std::vector<std::string> lines;
  // Stays null in tests that watch no plane, which turns the check in Add off.
  D3DPlane* plane = nullptr;
  bool planeHasSurface = false;
};

// Points at the running test's list. Record and the effect use it unchecked, so it must be set
// before a reset can call either of them.
ResetEvents* g_events = nullptr;

// The user data is the tag given at registration, which tells apart several registrations of this
// one function. Phase 0 comes before the reset and phase 1 after it, with the outcome in success.
void Record(int phase, int success, void* userData) {
  g_events->Add(std::string(static_cast<const char*>(userData)) + " phase " + std::to_string(phase) +
                " success " + std::to_string(success));
}

// An effect object that notes when a reset reaches it; the rest does nothing.
struct RecordingEffect : ID3DXEffect {
  // The counts are fixed because the object is a member of the fixture: a Release through a
  // com_ptr must not delete it.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  D3DXHANDLE GetTechniqueByName(const char*) override { return nullptr; }
  D3DXHANDLE GetParameterByName(D3DXHANDLE, const char*) override { return nullptr; }
  HRESULT SetTechnique(D3DXHANDLE) override { return S_OK; }
  D3DXHANDLE GetCurrentTechnique() override { return nullptr; }
  HRESULT SetFloat(D3DXHANDLE, float) override { return S_OK; }
  HRESULT SetFloatArray(D3DXHANDLE, const float*, UINT) override { return S_OK; }
  HRESULT SetVector(D3DXHANDLE, const D3DXVECTOR4*) override { return S_OK; }
  HRESULT SetMatrix(D3DXHANDLE, const D3DXMATRIX*) override { return S_OK; }
  HRESULT SetInt(D3DXHANDLE, INT) override { return S_OK; }
  HRESULT SetBool(D3DXHANDLE, BOOL) override { return S_OK; }
  HRESULT SetValue(D3DXHANDLE, const void*, UINT) override { return S_OK; }
  HRESULT SetTexture(D3DXHANDLE, IDirect3DBaseTexture9*) override { return S_OK; }
  HRESULT GetFloat(D3DXHANDLE, float*) override { return S_OK; }
  HRESULT Begin(UINT*, DWORD) override { return S_OK; }
  HRESULT BeginPass(UINT) override { return S_OK; }
  HRESULT CommitChanges() override { return S_OK; }
  HRESULT EndPass() override { return S_OK; }
  HRESULT End() override { return S_OK; }
  HRESULT OnLostDevice() override {
    g_events->Add("effects lost");
    return S_OK;
  }
  HRESULT OnResetDevice() override {
    // The line is added before the result is returned, so a failing restore still shows up in the
    // list.
    g_events->Add("effects restored");
    return restoreResult;
  }
  HRESULT restoreResult = S_OK;
};

// Records reset callbacks, an effect and a plane into one event list, and
// takes the callbacks away again at the end of the test.
class ResetTest : public DeviceTest {
 protected:
  void SetUp() override {
    // The device has to exist first; the tests register and reset only after this.
    DeviceTest::SetUp();
    g_events = &events_;
  }
  void TearDown() override {
    // A tag may be registered more than once and one call removes one entry, so the loop runs
    // until the call returns 0.
    for (const char* tag : tags_)
      while (D3DApplication::RemoveResetCallback(&Record, const_cast<char*>(tag))) {
      }
    g_events = nullptr;
    DeviceTest::TearDown();  // the device's teardown releases what the records hold
  }
  void Register(const char* tag) {
    // The same pointer is remembered here and handed over as user data, so a tag must live until
    // TearDown; the tests pass string literals.
    tags_.push_back(tag);
    D3DApplication::AddResetCallback(&Record, const_cast<char*>(tag));
  }
  // One effect record around the recording effect, and one plane whose
  // D3DPOOL_DEFAULT surface a reset takes and gives back.
  void WatchEffectsAndPlanes(HRESULT effectRestoreResult = S_OK) {
    // A real effect file is needed because D3DEffect::Create has to succeed before its inner
    // effect can be swapped.
    ASSERT_TRUE(host::fs::replace_file(roots_.root(host::fs::folder_t::data) + "watch.fx", d3d_test::kPlainEffect));
    ASSERT_EQ(S_OK, D3DEffect::Create(effect_.put(), "watch.fx"));
    recorder_.restoreResult = effectRestoreResult;
    // From here a reset that reaches this effect record ends up in the recorder, which adds the
    // "effects" lines.
    effect_->effect = com_ptr<ID3DXEffect>::attach(&recorder_);  // the loaded effect goes
    plane_ = com_ptr<D3DPlane>::attach(new D3DPlane());
    D3DPlane* plane = plane_.get();
    ASSERT_EQ(S_OK, plane->CreateSurface(8, 8, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, "watched"));
    // A D3DPOOL_DEFAULT surface cannot survive a device reset, so the copy has to exist before one
    // starts.
    ASSERT_NE(nullptr, plane->surfaceCopy);
    events_.plane = plane;
    // Starting from the actual state keeps the first added line from reporting a change that never
    // happened.
    events_.planeHasSurface = plane->surface != nullptr;
  }

  ResetEvents events_;
  std::vector<const char*> tags_;
  test_support::temp_roots_t roots_;
  // Declared before effect_, so it is destroyed after it; the effect record may point here until
  // it is gone.
  RecordingEffect recorder_;
  // The test's own references; the records' memory goes with them.
  com_ptr<D3DEffect> effect_;
  com_ptr<D3DPlane> plane_;
};

TEST_F(ResetTest, CallbacksAndResourcesRunInProtocolOrder) {
  Register("first");
  Register("second");
  Register("first");  // a duplicate is called twice
  WatchEffectsAndPlanes();
  // Null keeps the stored presentation parameters, so this reset changes no size or format.
  ASSERT_EQ(S_OK, app_->Reset(nullptr));
  const std::vector<std::string> expected = {
      "first phase 0 success 0", "second phase 0 success 0", "first phase 0 success 0",
      "effects lost", "planes lost", "effects restored", "planes restored",
      "first phase 1 success 1", "second phase 1 success 1", "first phase 1 success 1",
  };
  // Callbacks run in the order of registration in both phases, and resources come back after the
  // loss has reached both kinds.
  EXPECT_EQ(expected, events_.lines);

  // One removal removes one entry.
  EXPECT_EQ(1, D3DApplication::RemoveResetCallback(&Record, const_cast<char*>("first")));
  // An unknown tag removes nothing and returns 0, which is also what ends the loop in TearDown.
  EXPECT_EQ(0, D3DApplication::RemoveResetCallback(&Record, const_cast<char*>("nobody")));
  // The list grows over the whole test, so it is emptied to let the indexes below count from the
  // second reset.
  events_.lines.clear();
  ASSERT_EQ(S_OK, app_->Reset(nullptr));
  // The earlier of the two "first" entries was removed, so "second" now leads and the later
  // duplicate follows.
  EXPECT_EQ("second phase 0 success 0", events_.lines.at(0));
  EXPECT_EQ("first phase 0 success 0", events_.lines.at(1));
  EXPECT_EQ("effects lost", events_.lines.at(2));
}

TEST_F(ResetTest, LostDeviceRefusesWithoutCallingAnyone) {
  test_support::log_capture_t log;
  Register("cb");
  // Direct3D cannot reset a device in the lost state; it must first report D3DERR_DEVICENOTRESET,
  // which is simulated further down.
  host::gpu::simulate_device_state(device(), D3DERR_DEVICELOST);
  EXPECT_EQ(D3DERR_DEVICELOST, app_->Reset(nullptr));
  // Not even phase 0 may run, or a callback would let go of its resources with no phase 1 to
  // follow.
  EXPECT_TRUE(events_.lines.empty());
  EXPECT_NE(std::string::npos, log.text().find("D3DApplication::Reset: "));

  // Once the device can be reset, the reset runs and clears the state.
  host::gpu::simulate_device_state(device(), D3DERR_DEVICENOTRESET);
  EXPECT_EQ(S_OK, app_->Reset(nullptr));
  // One callback gives one line for each phase, and no effect or plane is watched here.
  EXPECT_EQ(2u, events_.lines.size());
  EXPECT_EQ(D3D_OK, device()->TestCooperativeLevel());
}

TEST_F(ResetTest, FailedRestoreIsReportedToCallbacksAndCaller) {
  test_support::log_capture_t log;
  Register("cb");
  WatchEffectsAndPlanes(E_OUTOFMEMORY);
  // The effects report any failure as E_FAIL.
  EXPECT_EQ(E_FAIL, app_->Reset(nullptr));
  // The first failure stops the restore: planes are not restored.
  const std::vector<std::string> expected = {"cb phase 0 success 0", "effects lost", "planes lost",
                                             "effects restored", "cb phase 1 success 0"};
  // Phase 1 still runs after a failure, with success 0, so a callback that saw phase 0 also hears
  // how the reset ended.
  EXPECT_EQ(expected, events_.lines);
  EXPECT_NE(std::string::npos, log.text().find("D3DApplication::Reset: "));
  // The mode line belongs to a reset that worked, so it must be missing from the log here.
  EXPECT_EQ(std::string::npos, log.text().find("Changed windowed mode"));
}

TEST_F(ResetTest, ParametersReplaceTheStoredOnesOnlyWhenGiven) {
  // Starts from a copy of the current parameters so that nothing but the size differs.
  D3DPRESENT_PARAMETERS params = app_->presentParameters;
  params.BackBufferWidth = 640;
  params.BackBufferHeight = 480;
  ASSERT_EQ(S_OK, app_->Reset(&params));
  EXPECT_EQ(640u, app_->presentParameters.BackBufferWidth);
  // A second reset without parameters must keep 640x480 and not fall back to the size the device
  // began with.
  ASSERT_EQ(S_OK, app_->Reset(nullptr));
  EXPECT_EQ(480u, app_->presentParameters.BackBufferHeight);
  IDirect3DSurface9* back = nullptr;
  // Reads the size from the back buffer itself, as the stored parameters could be right while the
  // device was not changed.
  ASSERT_EQ(S_OK, device()->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back));
  D3DSURFACE_DESC desc{};
  back->GetDesc(&desc);
  // Released at once, because a back buffer reference still held would make a later reset fail.
  back->Release();
  EXPECT_EQ(640u, desc.Width);
}

TEST_F(ResetTest, DefaultPoolTexturesComeBackWithTheirContents) {
  com_ptr<D3DTexture> kept;
  com_ptr<D3DTexture> managed;
  com_ptr<D3DTexture> emptied;
  ASSERT_EQ(S_OK, D3DTexture::CreateNew(kept.put(), 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
  ASSERT_EQ(S_OK, D3DTexture::CreateNew(managed.put(), 8, 8, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  ASSERT_EQ(S_OK,
            D3DTexture::CreateNew(emptied.put(), 8, 8, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
  ASSERT_EQ(S_OK, kept->ColorFill(nullptr, 0xff2040c0));
  ASSERT_EQ(S_OK, emptied->ColorFill(nullptr, 0xffffffff));
  // One that lost its texture before the reset began has nothing to back up.
  emptied->texture.reset();
  // Kept just for comparison: the same address after the reset shows that the managed texture was
  // not made anew.
  IDirect3DBaseTexture9* const managedTexture = managed->texture;

  ASSERT_EQ(S_OK, app_->Reset(nullptr));

  ASSERT_NE(nullptr, kept->texture);
  EXPECT_NE(nullptr, kept->backup);
  // The fill colour comes back, so the contents were saved before the texture was released and
  // copied in again afterwards.
  EXPECT_EQ(0xff2040c0u, ReadPixel(kept, 3, 5));
  ASSERT_NE(nullptr, emptied->texture);
  // The texture is made again at the reset, but without a backup it reads as opaque black and not
  // as the white filled in earlier.
  EXPECT_EQ(0xff000000u, ReadPixel(emptied, 0, 0));
  EXPECT_EQ(managedTexture, managed->texture);  // other pools are untouched
  EXPECT_EQ(nullptr, managed->backup);
}

// Texels painted in memory are the texture's level 0 and its backup, and a
// reset brings them back.
TEST_F(ResetTest, PaintedTexelsAreTheBackupAResetRestores) {
  com_ptr<D3DTexture> t;
  ASSERT_EQ(S_OK, D3DTexture::CreateNew(t.put(), 4, 2, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
  // Texel (x, y) gets 0xff000001 + y * 4 + x, so each one is unique: (2, 0) ends in 3, (3, 1) in 8
  // and (0, 1) in 5. Rows are stepped by pitch because they may be padded.
  ASSERT_EQ(S_OK, t->PaintTexels([](BYTE* bits, UINT pitch, const D3DSURFACE_DESC& desc) {
    ASSERT_EQ(4u, desc.Width);
    for (UINT y = 0; y < 2; ++y)
      for (UINT x = 0; x < 4; ++x) reinterpret_cast<DWORD*>(bits + y * pitch)[x] = 0xff000001 + y * 4 + x;
  }));
  EXPECT_EQ(0xff000003u, ReadPixel(t, 2, 0));
  EXPECT_EQ(0xff000008u, ReadPixel(t, 3, 1));
  // No reset has run yet, so the backup must come from the painting itself.
  ASSERT_NE(nullptr, t->backup);
  ASSERT_EQ(S_OK, app_->Reset(nullptr));
  EXPECT_EQ(0xff000003u, ReadPixel(t, 2, 0));
  EXPECT_EQ(0xff000005u, ReadPixel(t, 0, 1));
}

TEST_F(DeviceTest, SetDeviceLogsTheAdapterAndModes) {
  struct Case {
    const char* name;
    bool noHardwareTnL, oldVertexShaders;
    int refreshRate;
    const char* behaviour;
    const char* desktop;  // what follows "Desktop: WxHxB"
  } cases[] = {
      {"hardware", false, false, 60, "Behavior: Hardware vp", "(60Hz)\r\n"},
      {"no hardware T&L", true, false, 0, "Behavior: Software vp", "\r\n"},
      {"vertex shaders 1.1", false, true, 75, "Behavior: Software vp", "(75Hz)\r\n"},
  };
  // The real interface is kept to be put back after each case and to read the true desktop mode.
  IDirect3D9* const real = app_->direct3d;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The proxy stands in front of the real interface and changes what it reports, so that one
    // machine can play each of these adapters.
    d3d_test::ProxyDirect3D proxy(real);
    proxy.noHardwareTnL = c.noHardwareTnL;
    proxy.oldVertexShaders = c.oldVertexShaders;
    proxy.refreshRate = c.refreshRate;
    app_->direct3d = &proxy;
    test_support::log_capture_t log;
    // SetDevice takes a pointer, so it gets a copy and the global parameters stay as they are for
    // the next case.
    D3DPRESENT_PARAMETERS params = g_PresentParameters;
    const HRESULT hr = D3DApp::SetDevice(&params, D3DDEVTYPE_HAL);
    // Restored before the assertion, since a failing ASSERT returns at once and the proxy dies
    // with this loop pass.
    app_->direct3d = real;
    ASSERT_EQ(S_OK, hr);
    const std::string text = log.text();
    D3DDISPLAYMODE desktop{};
    // Size and format come from the real adapter, so the expected line fits any machine; the
    // refresh rate part comes from the case, where 0 leaves it out.
    real->GetAdapterDisplayMode(0, &desktop);
    int bits = 0;
    D3DFormatName(desktop.Format, &bits);
    const std::string desktopLine = "Desktop: " + std::to_string(desktop.Width) + "x" +
                                    std::to_string(desktop.Height) + "x" + std::to_string(bits) + c.desktop;
    for (const std::string& line : {std::string("Display Driver Name: "), std::string("Driver Version: "),
                                   std::string("Device Type: HAL"), std::string(c.behaviour), desktopLine,
                                   std::string("Changed windowed mode: 1280x720x"),
                                   std::string("Back Buffer:  1280x720("), std::string("Depth Buffer: 1280x720(D16)")}) {
      SCOPED_TRACE(line);
      EXPECT_NE(std::string::npos, text.find(line));
    }
  }
  EXPECT_EQ(0x3u, app_->deviceSupport & 0x3u);
  EXPECT_EQ(1280u, app_->viewport.Width);
  EXPECT_EQ(1.0f, app_->viewport.MaxZ);
}

TEST_F(DeviceTest, ScreenMatricesMapTheCameraTargetToTheViewportCentre) {
  // The camera looks straight along +z from ten units away, so the target must land in the middle
  // of the screen.
  const D3DXVECTOR3 eye(0, 5, -10), at(0, 5, 0), up(0, 1, 0);
  ASSERT_EQ(S_OK, app_->SetLookAt(&eye, &at, &up));
  ASSERT_EQ(S_OK, app_->SetPerspective(D3DX_PI / 2, 16.0f / 9.0f, 1.0f, 100.0f));
  D3DMATRIX fromDevice;
  device()->GetTransform(D3DTS_VIEW, &fromDevice);
  EXPECT_EQ(app_->view, D3DXMATRIX(fromDevice));
  // Called after both the view and the projection are set, as the values checked below depend on
  // the two together.
  app_->UpdateScreenMatrices();

  EXPECT_NEAR(1.0f, app_->viewDirection.z, 1e-6f);
  // fov 90 degrees: one unit at unit depth spans half the viewport height.
  EXPECT_NEAR(360.0f, app_->pixelsPerUnit, 1e-3f);
  D3DXVECTOR3 screen;
  D3DXVec3TransformCoord(&screen, &at, &app_->worldToScreen);
  // The middle of the 1280x720 viewport is (640, 360).
  EXPECT_NEAR(640.0f, screen.x, 1e-3f);
  EXPECT_NEAR(360.0f, screen.y, 1e-3f);
  // The pointer has to be non-null before screenToWorld is used for the way back.
  ASSERT_NE(nullptr, app_->screenToWorldValid);
  D3DXVECTOR3 back;
  // The transformed depth in screen.z goes back in with x and y; without it the point could not
  // return to y = 5, z = 0.
  D3DXVec3TransformCoord(&back, &screen, &app_->screenToWorld);
  EXPECT_NEAR(5.0f, back.y, 1e-3f);
  EXPECT_NEAR(0.0f, back.z, 1e-3f);

  // An orthographic projection has no depth divide; the figure stays finite.
  D3DXMATRIX ortho;
  // The view volume is 1280x720 units and so is the viewport in pixels, which makes one unit
  // exactly one pixel.
  D3DXMatrixOrthoLH(&ortho, 1280, 720, 1, 100);
  ASSERT_EQ(S_OK, app_->SetTransform(D3DTS_PROJECTION, &ortho));
  app_->UpdateScreenMatrices();
  EXPECT_NEAR(1.0f, app_->pixelsPerUnit, 1e-5f);
}

TEST_F(DeviceTest, RenderTargetSwitchReadsTheViewportBack) {
  D3DTexture* target = nullptr;
  ASSERT_EQ(S_OK, D3DTexture::CreateNew(&target, 256, 128, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
  ASSERT_EQ(S_OK, app_->SetRenderTarget(target));
  // The viewport follows the target's size without a separate call, and a null target brings back
  // the 1280 of the back buffer.
  EXPECT_EQ(256u, app_->viewport.Width);
  EXPECT_EQ(128u, app_->viewport.Height);
  ASSERT_EQ(S_OK, app_->SetRenderTarget(nullptr));
  EXPECT_EQ(1280u, app_->viewport.Width);
  // Released only after the back buffer is the target again, so the texture is no longer bound.
  target->Release();
}

TEST_F(DeviceTest, TeardownUnlistsEveryRecordAndItsLastReferenceFreesIt) {
  D3DObject* model = new D3DObject();  // an X-file object still held at teardown
  model->AddRef();
  D3DFontDesc desc = GuiFontDescription().variants[0];
  desc.logFont.lfHeight = 16;
  D3DFont* font = nullptr;
  ASSERT_EQ(S_OK, D3DFont::GetShared(desc, &font, 256));
  ASSERT_NE(nullptr, font->shared);
  // Sets a flag when it is destroyed, so the test can see the moment of deletion without touching
  // freed memory.
  struct CountedPlane : D3DPlane {
    explicit CountedPlane(bool* gone) : gone(gone) {}
    ~CountedPlane() override { *gone = true; }
    bool* gone;
  };
  bool planeGone = false;
  D3DPlane* plane = new CountedPlane(&planeGone);
  d3d_test::PictureFiles pictures;
  pictures.Png("sys\\kept.png", 2, 2);
  // Puts one picture into the cache, so that the later count of 0 proves that teardown emptied it.
  ImageCache::Instance().Fetch("sys\\kept.png");
  ASSERT_EQ(1u, ImageCache::Instance().EntryCount());
  D3DTexture* t = nullptr;
  ASSERT_EQ(S_OK, D3DTexture::CreateNew(&t, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  // Adds a second reference by hand, which is why the releases at the end return 1 and then 0.
  ++t->refCount;
  ASSERT_EQ(S_OK, plane->CreateTexture(8, 8, D3DFMT_A8R8G8B8));
  D3DSurface* s = nullptr;
  ASSERT_EQ(S_OK, D3DSurface::CreateDepthStencilSurface(&s, 16, 16, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE));
  app_->Destroy();
  // Destroy has ended the application, so the fixture's pointer must not be used until SetUp makes
  // a new one.
  app_ = nullptr;
  EXPECT_EQ(nullptr, g_D3DApplication);
  EXPECT_TRUE(D3DTexture::List().empty());
  EXPECT_TRUE(D3DSurface::List().empty());
  EXPECT_TRUE(D3DPlane::List().empty());
  EXPECT_EQ(0u, ImageCache::Instance().EntryCount());
  EXPECT_EQ(nullptr, font->shared);  // the holder keeps a font without sheets
  font->Release();
  EXPECT_TRUE(D3DObject::List().empty());

  // Holders still own their records, emptied of device objects; using one
  // fails cleanly, also on a device made afterwards, and the last release
  // frees it.
  EXPECT_FALSE(planeGone);
  // The records outlive the device, but their device objects were let go at teardown.
  EXPECT_EQ(nullptr, plane->texture);
  EXPECT_EQ(nullptr, t->texture);
  EXPECT_EQ(nullptr, s->surface);
  // A second device is made so that the failures below come from the emptied records and not from
  // a missing device.
  DeviceTest::SetUp();
  EXPECT_EQ(E_FAIL, t->ColorFill(nullptr, 0));
  // Even a fresh Create is refused: a record that has been through teardown does not come back to
  // life on the new device.
  EXPECT_EQ(E_FAIL, t->Create(4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  EXPECT_EQ(E_FAIL, D3DTexture::Draw(t, std::array<float, 4>{0, 0, 4, 4}.data(), nullptr, 0xFFFFFFFF, 0));
  EXPECT_EQ(E_FAIL, plane->CreateTexture(8, 8, D3DFMT_A8R8G8B8));
  EXPECT_EQ(E_FAIL, s->Restore());
  // The failed calls must not have listed the old records with the new application.
  EXPECT_TRUE(D3DTexture::List().empty());
  EXPECT_EQ(1, t->Release());
  EXPECT_EQ(0, t->Release());
  EXPECT_EQ(0, s->Release());
  EXPECT_EQ(0, plane->Release());
  // The plane was still alive after teardown, so it was the holder's last Release that deleted it.
  EXPECT_TRUE(planeGone);
}

}  // namespace
