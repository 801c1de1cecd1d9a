// The display settings: the device parameters, the resolution list and its
// choice on injected mode lists, and dialog 112.
#include "settings/display_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/registry_store.h"
#include "base/sys_helpers.h"
#include "host/gpu/d3d9.h"
#include "host/text/text.h"
#include "host/ui/answerer.h"
#include "host/ui/ui.h"
#include "tests/host/win/win_fixture.h"
#include "tests/support/temp_roots.h"

namespace {

using ostrel::settings::display_mode_t;

// One adapter with the listed modes and depth formats.
struct fake_d3d_t final : IDirect3D9 {
  // The counts stay at 1 and nothing is deleted here, because the object is a plain member of the
  // fixture and goes with it, whatever the settings code acquires or releases.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  UINT GetAdapterCount() override { return 1; }
  HRESULT GetAdapterIdentifier(UINT, DWORD, D3DADAPTER_IDENTIFIER9*) override { return D3DERR_INVALIDCALL; }
  // Modes are reported for adapter 0 in X8R8G8B8 only. Asking for R5G6B5 gives 0, which is how the
  // listing test gets an empty 16-bit list from a filled `modes`.
  UINT GetAdapterModeCount(UINT a, D3DFORMAT f) override {
    return a == 0 && f == D3DFMT_X8R8G8B8 ? static_cast<UINT>(modes.size()) : 0;
  }
  // The format is ignored here, so the split by format rests on GetAdapterModeCount alone: a
  // caller that skipped the count would get the 32-bit modes for a 16-bit request. An index at or
  // past the end fails and leaves `*m` untouched.
  HRESULT EnumAdapterModes(UINT a, D3DFORMAT, UINT i, D3DDISPLAYMODE* m) override {
    if (a != 0 || i >= modes.size()) return D3DERR_INVALIDCALL;
    *m = modes[i];
    return D3D_OK;
  }
  HRESULT GetAdapterDisplayMode(UINT, D3DDISPLAYMODE* m) override {
    *m = desktop;
    return D3D_OK;
  }
  // Only the adapter format, the first of the two, is looked at. R5G6B5 fails when `sixteen_bits`
  // is off, and other formats pass, so the flag alone decides whether a 16-bit display can be had.
  HRESULT CheckDeviceType(UINT, D3DDEVTYPE, D3DFORMAT a, D3DFORMAT, BOOL) override {
    return a == D3DFMT_R5G6B5 && !sixteen_bits ? D3DERR_NOTAVAILABLE : D3D_OK;
  }
  HRESULT CheckDeviceFormat(UINT, D3DDEVTYPE, D3DFORMAT, DWORD, D3DRESOURCETYPE, D3DFORMAT) override { return D3D_OK; }
  HRESULT CheckDeviceMultiSampleType(UINT, D3DDEVTYPE, D3DFORMAT, BOOL, D3DMULTISAMPLE_TYPE, DWORD*) override {
    return D3D_OK;
  }
  // The depth format passes when it is in `depths`, whatever the colour formats are. A test can
  // therefore make the device accept a number that is no depth format at all by adding it to the
  // list.
  HRESULT CheckDepthStencilMatch(UINT, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, D3DFORMAT d) override {
    for (D3DFORMAT f : depths)
      if (f == d) return D3D_OK;
    return D3DERR_NOTAVAILABLE;
  }
  HRESULT GetDeviceCaps(UINT, D3DDEVTYPE, D3DCAPS9*) override { return D3D_OK; }
  // Device creation fails, which keeps the tests to what the settings code asks of the adapter:
  // its modes, its desktop and its format checks.
  HRESULT CreateDevice(UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*, IDirect3DDevice9**) override {
    return D3DERR_NOTAVAILABLE;
  }
  std::vector<D3DDISPLAYMODE> modes;
  // This size is also the limit that the listing tests measure against: 2560x1440 is dropped from
  // the full-screen list, and 1920x1080 itself is not below it for window mode.
  D3DDISPLAYMODE desktop{1920, 1080, 60, D3DFMT_X8R8G8B8};
  std::vector<D3DFORMAT> depths{D3DFMT_D24S8, D3DFMT_D16};
  bool sixteen_bits = true;
};

class DisplaySettings : public ::testing::Test {
 protected:
  void SetUp() override { ostrel::settings::UseDisplayValues(&values); }
  // The settings code holds a pointer to `values`, a member of this fixture, so it is taken back
  // before the fixture is destroyed.
  void TearDown() override { ostrel::settings::UseDisplayValues(nullptr); }
  test_support::temp_roots_t roots;
  ostrel::settings::display_values_t values;
  fake_d3d_t d3d;
};

// One `pp` passes through all four loads, and the stored values and the changes to the fake add up
// from step to step, so the order of the blocks matters.
TEST_F(DisplaySettings, DeviceParametersFollowColourDepthAndSync) {
  D3DPRESENT_PARAMETERS pp{};
  pp.Windowed = FALSE;
  // The field starts at D16 so that D24S8 afterwards shows that the loader wrote it and did not
  // merely leave it alone.
  pp.AutoDepthStencilFormat = D3DFMT_D16;
  ostrel::settings::LoadDisplaySettings(&d3d, pp);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
  EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_DEFAULT);
  // With 0 stored the colour depth drops to 16 bits and the presentation no longer waits for the
  // screen. D16 is taken from the store although D24S8, the choice without a stored value, is
  // still available.
  RegWriteDword("main", "Fullcolor", 0);
  RegWriteDword("main", "Vsync", 0);
  RegWriteDword("main", "DepthFormat", D3DFMT_D16);
  ostrel::settings::LoadDisplaySettings(&d3d, pp);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(pp.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  // No 16-bit mode: 32 bits. A stored number that is no depth format is
  // not used, even where the device would take it.
  d3d.sixteen_bits = false;
  // 22 is the number of D3DFMT_X8R8G8B8, a colour format. With it in `depths` the fake's depth
  // check would pass, so the refusal has to come from the loader's own knowledge of depth formats.
  d3d.depths.push_back(static_cast<D3DFORMAT>(22));
  RegWriteDword("main", "DepthFormat", 22);
  ostrel::settings::LoadDisplaySettings(&d3d, pp);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_X8R8G8B8);
  EXPECT_EQ(pp.AutoDepthStencilFormat, D3DFMT_D24S8);
  // Window mode takes the desktop's format.
  pp.Windowed = TRUE;
  // "Fullcolor" is still 0 and `sixteen_bits` still false, which gave X8R8G8B8 in full screen just
  // above. R5G6B5 can therefore only come from the desktop's format.
  d3d.desktop.Format = D3DFMT_R5G6B5;
  ostrel::settings::LoadDisplaySettings(&d3d, pp);
  EXPECT_EQ(pp.BackBufferFormat, D3DFMT_R5G6B5);
}

TEST_F(DisplaySettings, ModesAreFilteredAndOrdered) {
  // Six modes go in, out of order, and four come out: 640x480 is dropped, and so is 2560x1440,
  // which is larger than the 1920x1080 desktop.
  d3d.modes = {{1920, 1080, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_X8R8G8B8},
               {1280, 720, 75, D3DFMT_X8R8G8B8},  {1280, 720, 60, D3DFMT_X8R8G8B8},
               {1024, 768, 60, D3DFMT_X8R8G8B8},  {2560, 1440, 60, D3DFMT_X8R8G8B8}};
  auto full = ostrel::settings::EnumDisplayModes(&d3d, false, D3DFMT_X8R8G8B8);
  // The comparison orders by size and then by refresh rate: 1280x720 at 75 Hz is enumerated before
  // the 60 Hz entry and has to end up behind it.
  std::stable_sort(full.begin(), full.end(), &ostrel::settings::CompareDisplayModes);
  // In each record 22 is the number of D3DFMT_X8R8G8B8, and the last field is the adapter's index
  // counted from 0.
  const std::vector<display_mode_t> expected_full = {{1024, 768, 60, 22, 0},
                                                     {1280, 720, 60, 22, 0},
                                                     {1280, 720, 75, 22, 0},
                                                     {1920, 1080, 60, 22, 0}};
  EXPECT_EQ(full, expected_full);
  // Window mode: smaller than the desktop, each size once.
  const auto window = ostrel::settings::EnumDisplayModes(&d3d, true, D3DFMT_X8R8G8B8);
  // Three distinct sizes lie below 1920x1080. 1280x720 comes at 75 and 60 Hz but counts once, and
  // 640x480 has to go here too, which leaves 1280x720 and 1024x768.
  ASSERT_EQ(window.size(), 2u);
  EXPECT_TRUE(ostrel::settings::EnumDisplayModes(&d3d, false, D3DFMT_R5G6B5).empty());
}

TEST_F(DisplaySettings, TheChoiceFallsBackOnWhatIsListed) {
  const display_mode_t desktop{1920, 1080, 60, 22, 0};
  // Adapter 3 of 1 becomes adapter 0 with the desktop's refresh rate.
  values.DisplayAdapter = 3;
  // No listed mode has 75 Hz. The 60 Hz entry is found because the stored rate is replaced
  // together with the adapter that does not exist.
  values.RefreshRate = 75;
  std::vector<display_mode_t> modes = {{1280, 720, 60, 22, 0}, {1920, 1080, 60, 22, 0}};
  auto c = ostrel::settings::ChooseDisplayMode(false, modes, desktop, 1, values);
  EXPECT_EQ(c.mode, (display_mode_t{1280, 720, 60, 22, 0}));
  // A stored size that is not listed: the largest listed one not above it.
  values = {};
  // 1920x1080 is above 1600x900 in both directions, so 1280x720 is the largest entry that still
  // fits.
  values.ScreenWidth = 1600;
  values.ScreenHeight = 900;
  c = ostrel::settings::ChooseDisplayMode(false, modes, desktop, 1, values);
  EXPECT_EQ(c.mode.width, 1280);
  // Nothing fits: the desktop size.
  values.ScreenWidth = 1000;
  // Both listed sizes are wider than 1000, so no entry is left to fall back on.
  values.ScreenHeight = 700;
  c = ostrel::settings::ChooseDisplayMode(false, modes, desktop, 1, values);
  EXPECT_EQ(c.mode.width, 1920);
  // A desktop smaller than 1280x720 in window mode: 800x600 is added and
  // takes the stored 1280x720 (aspect 4:3).
  values = {};
  std::vector<display_mode_t> small;
  // The list is changed by the call: it goes in empty and comes back with the 800x600 entry, so a
  // caller can show the same list that the choice was made from.
  c = ostrel::settings::ChooseDisplayMode(true, small, {1024, 768, 60, 22, 0}, 1, values);
  ASSERT_EQ(small.size(), 1u);
  EXPECT_EQ(small[0].width, 800);
  EXPECT_EQ(c.mode.width, 800);
  EXPECT_EQ(c.mode.height, 600);
  EXPECT_DOUBLE_EQ(c.aspect, 4.0 / 3.0);
  // A large enough desktop gets 1280x720 in window mode.
  std::vector<display_mode_t> none;
  // The list starts empty again, as in the case before, so the larger desktop is what makes the
  // difference. The aspect is taken from the chosen size: 1280 / 720, where 800 / 600 gave 4 / 3.
  c = ostrel::settings::ChooseDisplayMode(true, none, desktop, 1, values);
  EXPECT_EQ(c.mode.width, 1280);
  EXPECT_DOUBLE_EQ(c.aspect, 1280.0 / 720.0);
}

TEST_F(DisplaySettings, EntryTextsMarkAspectAndWindowOnlySizes) {
  // The texts come back in code page 932, while the literals in this source are UTF-8, so the
  // expected strings are converted before they are compared.
  auto u = [](const char* s) { return host::text::utf8_to_cp932(s); };
  const std::vector<display_mode_t> full = {{1920, 1200, 60, 22, 0}};
  // The standard shape is 16:9, about 1.78. 1920 / 1200 is 1.6, so the entry is marked as taller
  // than the standard.
  EXPECT_EQ(ostrel::settings::DisplayModeText({1920, 1200, 60, 22, 0}, false, false, full),
            "1920 x 1200 60Hz" + u("（標準より縦に長い）"));
  // Adapter index 1 is shown as #2 when the adapter number is asked for. 2560 / 1080 is about
  // 2.37, wider than 16:9. The size is missing from `full`, yet outside window mode that adds no
  // mark.
  EXPECT_EQ(ostrel::settings::DisplayModeText({2560, 1080, 60, 22, 1}, false, true, full),
            "#2  2560 x 1080 60Hz" + u("（標準より横に長い）"));
  // In window mode the refresh rate is left out. 1280x720 has the standard shape but is not in
  // `full`, so it is marked as impossible in full screen. The height is padded to four places,
  // which gives the two blanks before 720.
  EXPECT_EQ(ostrel::settings::DisplayModeText({1280, 720, 60, 22, 0}, true, false, full),
            "1280 x  720" + u("（フルスクリーン不可）"));
  // This size is in `full`, so only the mark for its shape remains.
  EXPECT_EQ(ostrel::settings::DisplayModeText({1920, 1200, 60, 22, 0}, true, false, full),
            "1920 x 1200" + u("（標準より縦に長い）"));
}

class DisplayErrorDialog : public win_test::WinTest {};

TEST_F(DisplayErrorDialog, ShowsTheFailedSwitchAndAnswersItsButtons) {
  // 1, 7 and 2 are the Windows numbers IDOK, IDNO and IDCANCEL. The failed window mode is paired
  // with 1, the failed full screen with the other two.
  for (int answer : {1, 7, 2}) {
    const bool window_mode_failed = answer == 1;
    host::ui::answerer().clear();
    // The step runs inside ShowDisplayErrorDialog below, so it has to be queued first. The
    // captured references are still alive then, as both variables belong to the same pass of the
    // loop.
    host::ui::answerer().push_dialog_step([&](HWND d) {
      const bool window_text = IsWindowVisible(GetDlgItem(d, 1311)) != FALSE;
      EXPECT_EQ(window_text, window_mode_failed);
      // EXPECT_NE on two truth values demands the opposite: 1272 and 1312 are visible exactly when
      // 1311 is not. 1310 is visible in both cases.
      EXPECT_NE(IsWindowVisible(GetDlgItem(d, 1272)) != FALSE, window_mode_failed);
      EXPECT_NE(IsWindowVisible(GetDlgItem(d, 1312)) != FALSE, window_mode_failed);
      EXPECT_TRUE(IsWindowVisible(GetDlgItem(d, 1310)));
      // The Esc key's command comes without a visible button.
      SendMessageA(d, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED), 0);
      return true;
    });
    EXPECT_EQ(ostrel::settings::ShowDisplayErrorDialog(main, window_mode_failed ? 1 : 0), answer);
    // The record is cleared at the start of each pass, so one entry means that this call opened
    // one dialog and no further box.
    ASSERT_EQ(host::ui::answerer().asked().size(), 1u);
    const auto& a = host::ui::answerer().asked()[0];
    EXPECT_EQ(a.dialog_id, 112);
    EXPECT_EQ(a.answer, answer);
    EXPECT_EQ(a.caption, GetFileDescription());
  }
  host::ui::answerer().clear();
}

}  // namespace
