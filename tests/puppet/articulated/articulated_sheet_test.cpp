// A contact sheet of the sample's articulated figure, drawn on GL from the
// packed sample data: one row per animation (standing, walking, striking),
// six frames across each, mirrored once at the row's end, written to
// articulated_sheet.png in the build folder for review. Nothing is judged
// but that the sheet was written and something drawn; the "sheet" CTest
// label runs it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/files/pak_archive.h"
#include "puppet/articulated/project_cache.h"
#include "puppet/articulated/render_preprocess.h"
#include "tests/interface/sheet_png.h"
#include "tests/platform/d3d/d3d_fixture.h"
#include "tests/support/build_paths.h"
#include "tests/support/temp_roots.h"

namespace {

class ArticulatedSheet : public d3d_test::GlDeviceTest {
 protected:
  void TearDown() override {
    GlDeviceTest::TearDown();
    PakUnmountAll();
  }
  test_support::temp_roots_t roots;
};

TEST_F(ArticulatedSheet, DISABLED_TheSampleFigureStandsWalksAndStrikes) {
  const std::string pak = std::string(test_support::binary_dir) + "/game00.pak";
  ASSERT_TRUE(std::ifstream(pak).good()) << "build the sample first: " << pak;
  ASSERT_TRUE(PakOpen(std::wstring(pak.begin(), pak.end()).c_str(), nullptr));
  StartDevice(700, 540, D3DFMT_D24S8);
  if (!app_) return;
  device()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF405060, 1.0f, 0);
  device()->SetRenderState(D3DRS_LIGHTING, FALSE);
  {
    auto figure = articulated::CArticulated::Create("UNIT\\CH002");
    ASSERT_TRUE(figure);
    const char* rows[3] = {"STAND_0", "RUN_0", "ATTACK0_0"};
    for (int row = 0; row < 3; ++row) {
      const articulated::SAnimeRef ref = figure->FindAnime(rows[row]);
      ASSERT_TRUE(ref.valid()) << rows[row];
      const int frames = ref.anime->settings.frameCount;
      for (int column = 0; column < 7; ++column) {
        const int frame = std::min(column, 5) * (frames - 1) / 5;
        figure->SetTime(ref, false, (frame + 0.5) / ref.anime->settings.fps);
        figure->position = D3DXVECTOR3(50.0f + 100.0f * column, 160.0f + 180.0f * row, 0.5f);
        figure->scale = D3DXVECTOR2(1.5f, 1.5f);
        figure->flipH = column == 6;
        figure->transformDirty = true;
        device()->Clear(0, nullptr, D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0, 1.0f, 0);
        articulated::CExternalTransformRenderPreprocess3D pre(nullptr, 0, figure->GetBounds(nullptr, {}));
        figure->Draw(pre, {});
      }
    }
  }
  EXPECT_NE(0xFF405060u, BackBufferPixel(50, 100)) << "the standing figure's body";
  const char* folder = std::getenv("SOLMARCH_CONTACT_DIR");
  const std::string out = std::string(folder ? folder : test_support::binary_dir) + "/articulated_sheet.png";
  std::string why;
  ASSERT_TRUE(sheet_test::SaveBackBuffer(device(), 700, 540, out, &why)) << why;
  std::printf("articulated sheet: %s\n", out.c_str());
  articulated::shared::PurgeCache();
}

}  // namespace
