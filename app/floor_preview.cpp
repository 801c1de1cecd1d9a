#include "app/floor_preview.h"

#include <memory>
#include <utility>

#include "app/frame.h"
#include "base/log_print.h"
#include "battle/stratum/grid_lines.h"
#include "battle/stratum/implement.h"
#include "core/field3d.h"
#include "core/nodes.h"
#include "effect/effect.h"
#include "effect/effect_camera.h"
#include "effect/kit/effect_spawn.h"
#include "effect/kit/lightning.h"
#include "platform/d3d/d3d_application.h"
#include "ui/list_menu/list_menu.h"
#include "ui/widget/menu.h"

namespace {

struct floor_preview_t {
  ostrel::draw::container_t drawers;
  ostrel::stratum::holder_t holder;
  std::shared_ptr<ostrel::stratum::grid_line_t> grid;
  D3DXVECTOR3 effect_centre{0.0f, 0.0f, 0.0f};
  std::shared_ptr<ostrel::widget::menu::menu_t> belongings;
  CMenu* menu = nullptr;  // lives as long as the preview
};

floor_preview_t* g_FloorPreview = nullptr;

// Looking down on the floor's centre from the south, the whole floor in view.
void AimPreviewView(floor_preview_t& p) {
  const D3DPRESENT_PARAMETERS& pp = g_D3DApplication->presentParameters;
  const float depth = static_cast<float>(p.holder.floor->height()) * 5.0f;
  const D3DXVECTOR3 eye{0.0f, depth * 1.05f, -depth * 0.55f};
  const D3DXVECTOR3 at{0.0f, 0.0f, -depth * 0.04f};
  const D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
  const float aspect = static_cast<float>(pp.BackBufferWidth) / static_cast<float>(pp.BackBufferHeight);
  // The effects and the floor's overlays project through the renderer's
  // camera, taken into the field's view record.
  g_D3DApplication->SetCamera(&eye, &at, &up);
  g_D3DApplication->SetPerspective(0.9f, aspect, 1.0f, 2000.0f);
  ostrel::core::field3d().refresh_view_record();
}

// A thunder ball over the explored room and a ring wave under it, started
// again whenever both have ended.
void RunPreviewEffects(const floor_preview_t& p) {
  if (!AnyEffectAlive()) {
    SpawnRingWave(p.effect_centre, 0xFF4060FF, 30.0f, 0x004060FF, 1.0f, 2.0);
    SpawnThunderBall(p.effect_centre + D3DXVECTOR3{0.0f, 6.0f, 0.0f}, 30.0f, 1.0f, 2.0, true);
  }
  UpdateEffectCamera();
  UpdateEffects(1.0 / 30.0);
  for (int layer = 0; layer < 16; ++layer) DrawEffectLayer(layer, 1);
  ClearEffectCameraChanged();
}

// A list menu of the camp's places beside the floor. Shown, not active: an
// active menu that blocks holds the story until the player answers it, and
// this one answers nothing.
CMenu* OpenPreviewMenu() {
  static const CMenuItem kRows[] = {
      {0, "Belongings", 0xFFFFFFFF, "The items you carry", 0, {}},
      {0, "Companions", 0xFFFFFFFF, "Valets who walk with you", 1, {}},
      {0, "Status", 0xFFFFFFFF, "Levels and parameters", 2, {}},
      {0, "Leave the floor", 0xFFFFC080, "Back to the camp", 3, {}},
  };
  CMenu* menu = CMenu::Create(new CMenu(), 80, 0, 0, 30, nullptr, nullptr, 0);
  if (!menu) return nullptr;
  for (const CMenuItem& row : kRows) menu->AddItem(row);
  menu->x = 60;
  menu->Layout();
  return menu;
}

// A widget menu of what the player carries, under the list menu: drawn by
// the preview's draw container after the floor.
std::shared_ptr<ostrel::widget::menu::menu_t> MakeBelongingsMenu(ostrel::draw::container_t& drawers) {
  const float unset = __builtin_nanf("");
  auto menu = std::make_shared<ostrel::widget::menu::menu_t>(0, 20, true, D3DXVECTOR2(60.0f, 240.0f), unset, -1, -1, -1);
  // The font's line is taller than the default 120 % of its size.
  menu->set_row_height(140);
  int index = 0;
  for (const auto& [name, count] : {std::pair<const char*, const char*>{"Short sword+2", "1"},
                                    {"Healing herb", "3"}, {"Leather cap", "1"}, {"Lantern", "1"}})
    menu->add_pair(name, count, index++, 0xFFFFFFFFu);
  menu->set_order(1000, 0.0f);
  drawers.push(menu);
  return menu;
}

void DrawFloorPreview(void*) {
  floor_preview_t* p = g_FloorPreview;
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (!p || !device) return;
  // The frame clears the screen only while no script runs, and the sample's
  // start script keeps running with no process that draws: the preview owns
  // the screen, so it clears it itself. The depth buffer too, or the
  // depth-tested effects (the ring wave) meet what a fresh buffer or an
  // earlier frame left there.
  const DWORD depth = g_D3DApplication->presentParameters.EnableAutoDepthStencil ? D3DCLEAR_ZBUFFER : 0;
  device->Clear(0, nullptr, D3DCLEAR_TARGET | depth, 0xFF000000, 1.0f, 0);
  // A battle's 3D holder moves the renderer's camera while it runs.
  AimPreviewView(*p);
  ostrel::draw::state_t state;
  p->drawers.prepare_all(state);
  p->drawers.draw_all(state);
  RunPreviewEffects(*p);
  p->holder.map->draw_minimap(4.0f, false);
  // The frame drew the menus before its callbacks, and the clear above took
  // them away: put them back over the floor.
  CMenu::DrawAll();
}

}  // namespace

void InstallFloorPreview() {
  // Kept to the end of the process: its textures and reset callback must not
  // meet the device teardown in static destruction order.
  static floor_preview_t& preview = *new floor_preview_t;
  const unsigned char seed[16] = {0x53, 0x4F, 0x4C, 0x4D, 0x61, 0x72, 0x63, 0x68, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  std::pair<std::int32_t, std::int32_t> size;
  if (!ostrel::stratum::build_floor(preview.holder, seed, nullptr, &preview.drawers, 0, 1, size)) {
    print_log("InstallFloorPreview: %s", "the sample floor could not be built");
    return;
  }
  ostrel::stratum::implement_t& floor = *preview.holder.floor;
  // The whole layout dark, the first room and its corridors explored.
  floor.reveal_all();
  floor.enter_room(0);
  std::vector<ostrel::stratum::grid_no> explored;
  const ostrel::stratum::rect_t room = floor.room_rect(0);
  for (std::int32_t y = room.y0; y < room.y1; ++y)
    for (std::int32_t x = room.x0; x < room.x1; ++x) explored.push_back(ostrel::stratum::to_grid_no({x, y}));
  for (const ostrel::stratum::corridor_t& c : floor.corridors())
    if (c.room_a == 0) explored.insert(explored.end(), c.cells.begin(), c.cells.end());
  floor.touch_cells(explored);
  preview.effect_centre = ostrel::stratum::rect_to_world(room);
  AimPreviewView(preview);
  preview.grid = floor.grid_lines();
  g_FloorPreview = &preview;
  print_log("floor preview: %d x %d tiles, %u rooms, %zu corridors", floor.width(), floor.height(), floor.room_count(),
            floor.corridors().size());
  AddFrameCallback(0, &DrawFloorPreview, nullptr);
  preview.menu = OpenPreviewMenu();
  preview.belongings = MakeBelongingsMenu(preview.drawers);
}
