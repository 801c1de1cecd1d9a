// Screenshots of a letterboxed game area drawn on the GL device (off-screen),
// written into the temp write folder and read back.
#include "app/screenshot.h"

#include <gtest/gtest.h>

#include <string>

#include "host/fs/fs.h"
#include "host/gpu/image/image.h"
#include "host/text/text.h"
#include "platform/d3d/d3d_application.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/temp_roots.h"

namespace {

// Stands in for the clock, so that each shot of a test falls in the same second and its name is
// known: 261213_090507.
std::tm FixedTime() {
  std::tm t{};
  t.tm_year = 126;  // 2026
  t.tm_mon = 11;
  t.tm_mday = 13;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 7;
  return t;
}

// Draws a picture whose parts differ in colour, black bars, red game area and green corner mark,
// so a saved file shows which part of the target was taken. The clock and the capture format are
// globals, saved in SetUp and put back in TearDown.
class ScreenshotTest : public d3d_test::GlDeviceTest {
 protected:
  void SetUp() override {
    StartDevice(320, 240);
    // A skip in StartDevice returns here, so the rest of SetUp must not touch a device; TearDown
    // still runs.
    if (IsSkipped()) return;
    // A 16:9 game area in a 4:3 target: black bars above and below.
    IDirect3DDevice9* d = device();
    // The clears come before SetViewport because Direct3D 9 clips Clear to the viewport, and the
    // bars lie outside it.
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    // A D3DRECT holds two corners and the viewport below a corner and a size: rows 30 to 210 are
    // the 180 rows that 320 pixels need at 16:9, leaving bars of (240 - 180) / 2 = 30.
    const D3DRECT area{0, 30, 320, 210};
    d->Clear(1, &area, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    const D3DRECT mark{0, 30, 10, 40};
    d->Clear(1, &mark, D3DCLEAR_TARGET, 0xFF00FF00, 1.0f, 0);
    const D3DVIEWPORT9 vp{0, 30, 320, 180, 0.0f, 1.0f};
    ASSERT_EQ(S_OK, app_->SetViewport(&vp));
    savedClock_ = g_ScreenshotClock;
    savedFormat_ = g_CaptureFormat;
    g_ScreenshotClock = &FixedTime;
  }
  void TearDown() override {
    // Null when SetUp returned before saving the clock.
    if (savedClock_) g_ScreenshotClock = savedClock_;
    g_CaptureFormat = savedFormat_;
    GlDeviceTest::TearDown();
  }

  // The file named by a program path, decoded.
  static host::image::picture_t Read(const std::wstring& program_path, host::image::file_kind_t* kind = nullptr) {
    // The checks in here are EXPECT, since ASSERT works only in functions that return void. After
    // a failed read the decoder still runs on what was read and the caller gets a picture, so
    // callers check its size.
    std::string bytes;
    host::image::picture_t picture;
    EXPECT_TRUE(host::fs::read_file(host::fs::to_disk_path(std::wstring_view(program_path)), bytes));
    if (kind) *kind = host::image::sniff(bytes.data(), bytes.size());
    std::string why;
    EXPECT_TRUE(host::image::decode(bytes.data(), bytes.size(), picture, &why)) << why;
    return picture;
  }

  test_support::temp_roots_t roots_;
  std::tm (*savedClock_)() = nullptr;
  DWORD savedFormat_ = 0;
};

// The clock stands still, so the second and third shots find their name taken and get (1) and (2).
TEST_F(ScreenshotTest, NamesFromTheTimeCountUpAndOnlyTheGameAreaIsSaved) {
  const std::wstring folder = host::text::utf8_to_wide(host::fs::folder_program_path(host::fs::folder_t::write));
  const wchar_t* expected[] = {L"ss\\261213_090507.png", L"ss\\261213_090507(1).png", L"ss\\261213_090507(2).png"};
  for (const wchar_t* name : expected) {
    // An empty buffer asks for a name made from the time. SaveScreenshot writes the full path back
    // into it, so it needs the full kScreenshotNameSize characters.
    std::wstring buffer(kScreenshotNameSize, L'\0');
    ASSERT_TRUE(SaveScreenshot(buffer.data()));
    EXPECT_EQ(folder + name, std::wstring(buffer.c_str()));
  }
  const host::image::picture_t picture = Read(folder + expected[0]);
  ASSERT_EQ(320u, picture.width);
  ASSERT_EQ(180u, picture.height);
  // Picture texel (2, 2) is target pixel (2, 32), inside the mark that starts at row 30. Were the
  // upper bar saved too, this would be black.
  EXPECT_EQ(0xFF00FF00u, picture.texel(2, 2));     // the mark at the game area's corner
  EXPECT_EQ(0xFFFF0000u, picture.texel(160, 90));  // no bar inside
}

TEST_F(ScreenshotTest, TheFormatChoosesTheExtensionAndTheWriter) {
  struct Case {
    DWORD format;
    const wchar_t* extension;
    host::image::file_kind_t kind;
  };
  const Case cases[] = {
      {0, L".bmp", host::image::file_kind_t::bmp},
      {1, L".jpg", host::image::file_kind_t::jpeg},
      {3, L".png", host::image::file_kind_t::png},
      {2, L".", host::image::file_kind_t::png},  // no writer of its own
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    g_CaptureFormat = c.format;
    std::wstring buffer(kScreenshotNameSize, L'\0');
    ASSERT_TRUE(SaveScreenshot(buffer.data()));
    const std::wstring path = buffer.c_str();
    // Keeps the subtraction below from wrapping round when the path is shorter than the extension.
    ASSERT_GE(path.size(), std::wcslen(c.extension));
    EXPECT_EQ(c.extension, path.substr(path.size() - std::wcslen(c.extension)));
    host::image::file_kind_t kind{};
    // The kind is read from the file's bytes, not from its name, which is how the format 2 row can
    // end in a bare dot and still be found to be PNG.
    EXPECT_EQ(320u, Read(path, &kind).width);
    EXPECT_EQ(c.kind, kind);
  }
}

TEST_F(ScreenshotTest, AGivenNameGetsTheExtensionWhenItHasNone) {
  const std::wstring folder = host::text::utf8_to_wide(host::fs::folder_program_path(host::fs::folder_t::write));
  std::wstring buffer = folder + L"shots\\given";
  // Pads with nulls after the name, which ends the string and leaves room for the added extension.
  buffer.resize(kScreenshotNameSize, L'\0');
  ASSERT_TRUE(SaveScreenshot(buffer.data()));
  EXPECT_EQ(180u, Read(folder + L"shots\\given.png").height);
}

TEST_F(ScreenshotTest, TheCommandLineCaptureWritesTheNamedFile) {
  // These are disk paths, unlike the program paths above, so they are read back without
  // conversion. The second one names folders that do not exist yet.
  for (const char* name : {"last.png", "new/deeper/last.png"}) {
    SCOPED_TRACE(name);
    const std::string path = roots_.base() + name;
    ASSERT_TRUE(SaveScreenshotTo(path));
    std::string bytes;
    ASSERT_TRUE(host::fs::read_file(path, bytes));
    host::image::picture_t picture;
    ASSERT_TRUE(host::image::decode(bytes.data(), bytes.size(), picture, nullptr));
    EXPECT_EQ(180u, picture.height);
  }
  // A target that is a folder, or below a file, saves nothing and says so.
  ASSERT_TRUE(host::fs::create_folders(roots_.base() + "taken.png"));
  // A plain file stands where the second target needs a folder.
  ASSERT_TRUE(host::fs::replace_file(roots_.base() + "file", "x"));
  for (const char* name : {"taken.png", "file/below.png"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(SaveScreenshotTo(roots_.base() + name));
  }
}

}  // namespace
