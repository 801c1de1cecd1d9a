// Cost of the grid-menu toolkit's frame: 8 grid menus of 100 items (two
// columns of 50 rows, 20-pixel text) in 3 groups that overlap, on the GL
// device at 1280 x 720 (off-screen on a headless machine). The menus have no
// frame pictures, so none draws a shape that hides the groups behind, and
// the frame is the clear and the cells' text. Each frame is the
// container's update, its draw and the device finishing the frame. Prints
// the heap allocations of the measured frames after warm-up (the goal is
// none: the run fails above it) and, last, ms_per_frame=<median> (goal: at
// most 4 ms with the machine half busy).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/allocation_count.h"
#include "bench/frame_compare.h"
#include "bench/short_run.h"
#include "host/gpu/gl/gl_raw_quads.h"
#include "host/gpu/gpu.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"
#include "ui/menu2/grid_menu.h"
#include "ui/menu2/text_style.h"
#include "ui/menu2/widgets.h"
#include "ui/ui_hooks.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kMenus = 8;
constexpr int kColumns = 2;
constexpr int kRows = 50;
constexpr double kStep = 1.0 / 60.0;
// The group each menu joins: three groups, front to back.
constexpr int kGroupOf[kMenus] = {0, 0, 0, 1, 1, 1, 2, 2};

std::shared_ptr<menu2::CMenu2> MakeMenu(int index, const std::shared_ptr<menu2::CTextStyle>& style) {
  // Menus step across and down the screen, each overlapping the next.
  const float x = 40.0f + 140.0f * static_cast<float>(index);
  const float y = 40.0f + 40.0f * static_cast<float>(index % 4);
  auto m = std::make_shared<menu2::CMenu2>(x, y, 260.0f, 480.0f);
  m->text_style = style;
  m->fixed_cell_w = 120;
  m->fixed_cell_h = 24;
  m->row_title_width = 0;
  m->column_title_height = 0;
  m->SetColumnCount(kColumns);
  for (int c = 0; c < kColumns; ++c) {
    m->edit_column = c;
    for (int r = 0; r < kRows; ++r) {
      const std::string text = "Item " + std::to_string(c * kRows + r);
      m->EditItems().push_back(menu2::CMenu2Item(0, text.c_str()));
    }
  }
  m->edit_column = 0;
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  const bool short_run = bench::ShortRun(argc, argv);
  const int warm_up = short_run ? 3 : 20;
  const int frames = short_run ? 1 : 200;
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  ui::fill_standalone_hooks();  // no shell: the menus' settings take their defaults

  if (!bench::StartDevice("gl", kWidth, kHeight, D3DFMT_D24S8)) {
    std::printf("the GL device cannot start here\nms_per_frame=nan\n");
    return 1;
  }
  IDirect3DDevice9* device = g_D3DApplication->device;
  GdiplusInit();
  const std::shared_ptr<menu2::CTextStyle> style = menu2::MakeTextStyle(20);
  if (!style) {
    std::printf("no font\nms_per_frame=nan\n");
    return 1;
  }
  menu2::CWidgets& widgets = menu2::CWidgets::GetInstance();
  std::vector<std::shared_ptr<menu2::CMenu2>> menus;
  // The back group first: each group's head comes to the front in turn.
  for (int i = kMenus - 1; i >= 0; --i) menus.push_back(MakeMenu(i, style));
  std::reverse(menus.begin(), menus.end());
  for (int group = 2; group >= 0; --group) {
    menu2::CMenu2* head = nullptr;
    for (int i = 0; i < kMenus; ++i) {
      if (kGroupOf[i] != group) continue;
      if (!head) {
        head = menus[i].get();
        widgets.BringToFront(head);
      } else {
        widgets.JoinGroup(menus[i].get(), head);
      }
    }
  }

  auto frame = [&] {
    widgets.Update(kStep);
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF203040u, 1.0f, 0);
    device->BeginScene();
    widgets.Frame();
    device->EndScene();
    widgets.EndFrame();
    host::gpu::x::gl_finish();
  };
  for (int i = 0; i < warm_up; ++i) frame();
  std::uint32_t last_order = 0xFFFFFFFFu;
  int groups = 0;
  widgets.CountDrawGroups(last_order, groups);

  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(frames));
  const long allocations_before = bench::Allocations();
  for (int i = 0; i < frames; ++i) times.push_back(bench::TimeMs(frame));
  const long allocations = bench::Allocations() - allocations_before;

  const bool stencil = widgets.stencil_known != 0 && widgets.stencil_max > 0;
  menus.clear();
  D3DFont::ReleaseAll();
  GdiplusUninit();
  g_D3DApplication->Destroy();
  g_D3DApplication = nullptr;

  std::printf("menus=%d items_per_menu=%d groups=%d stencil=%s frames=%d\n", kMenus, kColumns * kRows, groups,
              stencil ? "yes" : "no", frames);
  const bool within = bench::AllocationsWithin("heap_allocations_after_warm_up", allocations, 0);
  std::printf("best: %.3f ms/frame\n", *std::min_element(times.begin(), times.end()));
  std::printf("ms_per_frame=%.3f\n", bench::Median(times));
  return within ? 0 : 1;
}
