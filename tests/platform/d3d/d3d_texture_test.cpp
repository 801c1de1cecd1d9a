/*
 * Checks how textures and surfaces are created, shared, released and brought back after a device
 * reset. Most tests write small pictures, load them through the texture look-up and then inspect
 * both the record and the pixels of its texture. Records are reference counted and stay in a list
 * while they live, so a second look-up of a path can return the same pointer with a higher count.
 * The image cache, the divisor and the application's Direct3D pointer are shared state, and a test
 * that changes one puts it back. The last test runs without the fixture, as it needs the device to
 * be absent.
 */
#include "platform/d3d/d3d_texture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "base/log_file.h"
#include "host/base/host_log.h"
#include "host/gpu/image/image.h"
#include "host/gpu/x/d3dx_tex.h"
#include "platform/d3d/image_cache.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using d3d_test::DeviceTest;

// Compares addresses only and never follows the pointer, so it may be asked about a texture that
// has already been destroyed.
bool InList(D3DTexture* t) {
  const auto& list = D3DTexture::List();
  return std::find(list.begin(), list.end(), t) != list.end();
}

class TextureCacheTest : public DeviceTest {
 protected:
  void SetUp() override {
    DeviceTest::SetUp();
    pictures_.Png("sys\\Title.png", 64, 32);
    // Columns alternate between white and black, so a halving shows its filter.
    host::image::picture_t big = d3d_test::PictureFiles::Solid(1000, 600, 0xFF000000);
    // Steps by two 4-byte pixels and whitens the first of each pair. The width of 1000 is even, so
    // rows start with white and the stripes line up as columns.
    for (std::size_t i = 0; i < big.bgra.size(); i += 8) std::memset(&big.bgra[i], 0xFF, 4);
    pictures_.Png("sys\\big.png", big);
    pictures_.Raw("sys\\broken.png", "not a picture");
  }
  // Loads into the managed pool, whose textures can be locked for reading and outlive a device
  // reset.
  HRESULT Get(const char* path, D3DTexture** out, DWORD flags = 0, D3DFORMAT format = D3DFMT_UNKNOWN) {
    return D3DTexture::Get(path, out, flags, 0, format, D3DPOOL_MANAGED);
  }
  // The format and one texel of level 0.
  static D3DFORMAT LevelFormat(D3DTexture* t) {
    // Asks the Direct3D texture itself, so the answer does not depend on the format noted in the
    // record.
    D3DSURFACE_DESC desc{};
    t->Texture2D()->GetLevelDesc(0, &desc);
    return desc.Format;
  }
  // Assumes four bytes a texel, so it suits the 32-bit formats only. A failed lock returns
  // 0xdeadbeef, which shows up plainly in a failed comparison.
  static D3DCOLOR Texel(D3DTexture* t, UINT x, UINT y) {
    D3DLOCKED_RECT locked{};
    if (FAILED(t->Texture2D()->LockRect(0, &locked, nullptr, D3DLOCK_READONLY))) return 0xdeadbeef;
    D3DCOLOR value;
    std::memcpy(&value, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
    t->Texture2D()->UnlockRect(0);
    return value;
  }

  ImageCache& cache_ = ImageCache::Instance();
  d3d_test::PictureFiles pictures_;
};

TEST_F(TextureCacheTest, FileTexturesAreSharedByPathIgnoringCase) {
  D3DTexture* a = nullptr;
  D3DTexture* b = nullptr;
  ASSERT_EQ(S_OK, Get("sys\\Title.png", &a));
  ASSERT_NE(nullptr, a->texture);
  EXPECT_EQ("Title.png", a->name);
  EXPECT_EQ(64u, a->contentWidth);
  ASSERT_EQ(S_OK, Get("SYS\\title.PNG", &b));
  EXPECT_EQ(a, b);
  EXPECT_EQ(2, a->refCount);
  // The second look-up was answered from the list of textures and did not ask the image cache
  // again.
  EXPECT_EQ(1u, cache_.Requests());
  // The fetched bytes went back: the cache and this fetch alone hold them.
  const ImageBytes held = cache_.Fetch("sys\\Title.png");
  // Had the texture kept the file's bytes as well, the count would be 3.
  EXPECT_EQ(2, held.block.use_count());

  // Both pointers name one record, so the first release leaves it listed and the second destroys
  // it.
  EXPECT_EQ(1, a->Release());
  EXPECT_TRUE(InList(a));
  EXPECT_EQ(0, b->Release());
  EXPECT_FALSE(InList(a));
}

TEST_F(TextureCacheTest, FormatAndPrivateFlagMakeSeparateRecords) {
  D3DTexture* plain = nullptr;
  D3DTexture* other = nullptr;
  D3DTexture* priv = nullptr;
  D3DTexture* again = nullptr;
  ASSERT_EQ(S_OK, Get("sys\\Title.png", &plain, 0, D3DFMT_A8R8G8B8));
  ASSERT_EQ(S_OK, Get("sys\\Title.png", &other, 0, D3DFMT_X8R8G8B8));
  EXPECT_NE(plain, other);
  EXPECT_EQ(D3DFMT_X8R8G8B8, other->format);
  // Flag 0x1 asks for a record of its own, even though two for this path exist already.
  ASSERT_EQ(S_OK, Get("sys\\Title.png", &priv, 0x1));
  EXPECT_NE(plain, priv);
  EXPECT_EQ(1, priv->refCount);
  // A plain look-up now finds the first record in list order.
  ASSERT_EQ(S_OK, Get("sys\\Title.png", &again));
  EXPECT_EQ(plain, again);
  EXPECT_EQ(plain, D3DTexture::Find("sys\\title.png", 0x1, D3DFMT_UNKNOWN));
  // `plain` and `again` are the same record, and the loop gives back both of its references.
  for (D3DTexture* t : {plain, other, priv, again}) t->Release();
}

TEST_F(TextureCacheTest, EmptyTexturesAreNeverShared) {
  D3DTexture* empty = nullptr;
  ASSERT_EQ(S_OK, D3DTexture::CreateNew(&empty, 100, 50, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  EXPECT_EQ(D3DTexture::kEmpty, empty->flags);
  ASSERT_EQ(S_OK, empty->SetName("sys\\Title.png"));
  empty->path = "sys\\Title.png";  // even a path of its own does not make it shared
  EXPECT_EQ(nullptr, D3DTexture::Find("sys\\Title.png", 0x1, D3DFMT_UNKNOWN));
  D3DTexture* file = nullptr;
  ASSERT_EQ(S_OK, Get("sys\\Title.png", &file));
  EXPECT_NE(empty, file);
  // A null name is reported as an error, yet it still clears the old name.
  EXPECT_EQ(E_OUTOFMEMORY, empty->SetName(nullptr));
  EXPECT_TRUE(empty->name.empty());
  file->Release();
  empty->Release();
}

TEST_F(TextureCacheTest, DivisorShrinksPicturesAndSourceRectanglesFollow) {
  g_TextureDivisor = 2;
  D3DTexture* t = nullptr;
  const HRESULT hr = Get("sys\\big.png", &t);
  // Put back before the first assertion, because a failing ASSERT returns at once and would leave
  // the divisor at 2 for later tests.
  g_TextureDivisor = 1;
  ASSERT_EQ(S_OK, hr);
  EXPECT_EQ(500u, t->surfaceWidth);
  EXPECT_EQ(300u, t->surfaceHeight);
  // Linear filtering blends each white and black pair to grey.
  for (UINT x : {0u, 1u, 250u}) {
    const DWORD green = (Texel(t, x, 10) >> 8) & 0xFF;
    EXPECT_GT(green, 0x40u);
    EXPECT_LT(green, 0xC0u);
  }
  // The record keeps the picture's own width of 1000 next to the 500 stored, so the two sizes must
  // not be mixed up.
  EXPECT_EQ(1000u, t->imageWidth);
  EXPECT_EQ(t->surfaceWidth, t->contentWidth);
  EXPECT_EQ(D3DX_FILTER_LINEAR, t->filter);
  t->Release();
}

TEST_F(TextureCacheTest, AJpegHasItsOwnFormatWithOrWithoutTheImageCache) {
  std::vector<std::uint8_t> jpeg;
  std::string why;
  ASSERT_TRUE(host::image::write_jpeg(d3d_test::PictureFiles::Solid(8, 8, 0xFF336699), 90, jpeg, &why)) << why;
  pictures_.Raw("sys\\photo.jpg", std::string(jpeg.begin(), jpeg.end()));
  const bool was = cache_.Enabled();
  // With the cache on or off the picture may take a different way to the texture, but the format
  // must come out the same. Flag 0x1 makes each round build a new record.
  for (bool on : {true, false}) {
    SCOPED_TRACE(on ? "cache on" : "cache off");
    cache_.SetEnabled(on);
    D3DTexture* t = nullptr;
    ASSERT_EQ(S_OK, Get("sys\\photo.jpg", &t, 0x1));
    ASSERT_NE(nullptr, t->texture);
    EXPECT_EQ(D3DFMT_X8R8G8B8, LevelFormat(t));
    t->Release();
  }
  cache_.SetEnabled(was);
}

TEST_F(TextureCacheTest, RefusedFormatFallsBack) {
  d3d_test::ProxyDirect3D picky(app_->direct3d);
  picky.refuse = D3DFMT_A8R8G8B8;
  // The proxy answers for the real Direct3D object and turns down one format. It lives on the
  // stack, so the real pointer goes back before an assertion can leave the test.
  app_->direct3d = &picky;
  D3DTexture* t = nullptr;
  const HRESULT hr = Get("sys\\Title.png", &t);
  app_->direct3d = picky.d;
  ASSERT_EQ(S_OK, hr);
  EXPECT_EQ(D3DFMT_A4R4G4B4, LevelFormat(t));
  EXPECT_EQ(D3DFMT_A4R4G4B4, t->format);
  // Two questions were put: A8R8G8B8, which was refused, and A4R4G4B4, which was accepted.
  EXPECT_EQ(2, picky.checks);
  t->Release();
}

TEST_F(TextureCacheTest, BadPicturesFailCleanly) {
  test_support::log_capture_t log;
  pictures_.Raw("sys\\empty.png", "");
  const std::size_t before = D3DTexture::List().size();
  struct Case {
    const char* name;
    const char* path;
    HRESULT expected;
    const char* logLine;
  } cases[] = {
      {"missing file", "sys\\none.png", E_FAIL, "D3DTexture::Create(file): "},
      {"empty file", "sys\\empty.png", E_FAIL, "D3DTexture::Create(file): "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    log.clear();
    // Starts with a non-null value, so the null found afterwards shows that a failed Get clears
    // the output.
    D3DTexture* t = reinterpret_cast<D3DTexture*>(0x1);
    EXPECT_EQ(c.expected, Get(c.path, &t));
    EXPECT_EQ(nullptr, t);
    // A file that cannot be read leaves no record, unlike the undecodable one below.
    EXPECT_EQ(before, D3DTexture::List().size());
    EXPECT_NE(std::string::npos, log.text().find(std::string(c.logLine)));
    EXPECT_NE(std::string::npos, log.text().find(std::string("\"") + c.path + "\""));
  }

  // Bytes that do not decode leave a record without a texture, which later
  // look-ups return instead of trying the file again.
  log.clear();
  InstallHostLogSink();  // the decoders' lines reach the log as in the program
  D3DTexture* broken = nullptr;
  D3DTexture* again = nullptr;
  ASSERT_EQ(S_OK, Get("sys\\broken.png", &broken));
  host::set_log_sink(nullptr);
  EXPECT_EQ(nullptr, broken->texture);
  EXPECT_NE(std::string::npos, log.text().find("D3DTexture::Create(memory): "));
  // Why it does not decode is said once, though the image cache tried it too.
  const std::string text = log.text();
  const std::size_t why = text.find("unknown picture format");
  ASSERT_NE(std::string::npos, why);
  // Searches on from just after the first hit, so a second report of the same reason would be
  // found.
  EXPECT_EQ(std::string::npos, text.find("unknown picture format", why + 1));
  const DWORD fetches = cache_.Requests();
  ASSERT_EQ(S_OK, Get("sys\\broken.png", &again));
  EXPECT_EQ(broken, again);
  // An unchanged request count shows that the second look-up did not go back to the file.
  EXPECT_EQ(fetches, cache_.Requests());
  // Such a record draws untextured, and a reset passes over it.
  EXPECT_EQ(S_OK, D3DTexture::Draw(broken, std::array<float, 4>{0, 0, 10, 10}.data(), nullptr, 0xffffffff, 0));
  // The managed pool would keep this record out of the reset's work. Marking it default makes the
  // reset meet a record that has no texture.
  broken->pool = D3DPOOL_DEFAULT;
  EXPECT_EQ(S_OK, app_->Reset(nullptr));
  broken->Release();
  again->Release();
}

TEST_F(DeviceTest, ColorFillIsClampedToTheSurface) {
  D3DTexture* t = nullptr;
  ASSERT_EQ(S_OK, D3DTexture::CreateNew(&t, 4, 4, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT));
  ASSERT_EQ(S_OK, t->ColorFill(nullptr, 0xff000000));
  // On the 4 x 4 surface this is cut to left 2, top 0, right 4, bottom 3. Right and bottom are
  // exclusive, so columns 2 and 3 of rows 0 to 2 turn red, while (1, 0) and (3, 3) stay black.
  const RECT pastTheEdge = {2, -3, 10, 3};
  ASSERT_EQ(S_OK, t->ColorFill(&pastTheEdge, 0xffff0000));
  EXPECT_EQ(0xffff0000u, ReadPixel(t, 3, 0));
  EXPECT_EQ(0xffff0000u, ReadPixel(t, 2, 2));
  EXPECT_EQ(0xff000000u, ReadPixel(t, 1, 0));
  EXPECT_EQ(0xff000000u, ReadPixel(t, 3, 3));
  const RECT outside = {10, 10, 20, 20};
  // Nothing is left after clipping, which counts as success and writes no pixel.
  EXPECT_EQ(S_OK, t->ColorFill(&outside, 0xff00ff00));
  EXPECT_EQ(0xff000000u, ReadPixel(t, 3, 3));
  t->Release();
}

TEST_F(DeviceTest, DefaultPoolSurfacesAreRecreatedAfterReset) {
  D3DSurface* depth = nullptr;
  D3DSurface* target = nullptr;
  D3DSurface* plain = nullptr;
  ASSERT_EQ(S_OK, D3DSurface::CreateDepthStencilSurface(&depth, 64, 32, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE));
  ASSERT_EQ(S_OK, D3DSurface::CreateRenderTarget(&target, 16, 16, D3DFMT_A8R8G8B8, D3DMULTISAMPLE_NONE, 0, FALSE));
  ASSERT_EQ(S_OK, D3DSurface::CreateOffscreenPlainSurface(&plain, 8, 8, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM));
  depth->SetName("SHADOWDEPTH");
  // Each surface records only the option its creation call takes: discard for the depth surface,
  // lockable for the target. The value -1 marks an option that does not apply.
  EXPECT_EQ(TRUE, depth->discard);
  EXPECT_EQ(-1, depth->lockable);
  EXPECT_EQ(FALSE, target->lockable);
  EXPECT_EQ(-1, plain->lockable);
  EXPECT_EQ(-1, plain->discard);
  EXPECT_EQ(64u, depth->description.Width);
  // System memory survives a reset, so this surface must keep the very same pointer, while the two
  // default-pool ones are made anew from their saved descriptions.
  IDirect3DSurface9* const plainSurface = plain->surface;

  ASSERT_EQ(S_OK, app_->Reset(nullptr));
  for (D3DSurface* s : {depth, target}) {
    ASSERT_NE(nullptr, s->surface);
    D3DSURFACE_DESC desc{};
    s->surface->GetDesc(&desc);
    EXPECT_EQ(s->description.Width, desc.Width);
    EXPECT_EQ(s->description.Format, desc.Format);
  }
  EXPECT_EQ(plainSurface, plain->surface);

  EXPECT_EQ(3u, D3DSurface::List().size());
  // Adds a second reference by hand, so the next release returns 1 and the one in the loop returns
  // 0.
  ++depth->refCount;
  EXPECT_EQ(1, depth->Release());
  for (D3DSurface* s : {depth, target, plain}) EXPECT_EQ(0, s->Release());
  EXPECT_TRUE(D3DSurface::List().empty());
}

TEST(D3DTextureNoDevice, CreatingWithoutADeviceFailsQuietly) {
  // The rest only means something while no application exists, so this is a fatal check.
  ASSERT_EQ(nullptr, g_D3DApplication);
  test_support::log_capture_t log;
  D3DTexture* t = nullptr;
  D3DSurface* s = nullptr;
  EXPECT_EQ(E_FAIL, D3DTexture::Get("a.png", &t, 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED));
  EXPECT_EQ(E_FAIL, D3DTexture::CreateNew(&t, 4, 4, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED));
  EXPECT_EQ(E_FAIL, D3DSurface::CreateDepthStencilSurface(&s, 4, 4, D3DFMT_D16, D3DMULTISAMPLE_NONE, 0, TRUE));
  EXPECT_EQ(nullptr, t);
  EXPECT_EQ(nullptr, s);
  EXPECT_TRUE(D3DTexture::List().empty());
  // Having no device is an ordinary state here: the calls return E_FAIL without writing to the
  // log.
  EXPECT_EQ("", log.text());
}

}  // namespace
