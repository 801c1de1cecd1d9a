/*
 * Ties the battle floor to the minimap through callbacks that hold the stratum holder by
 * reference, so the holder must outlive them. They look up its map or model on each call and do
 * nothing while it is null.
 */
#include "battle/world/minimap_link.h"

#include <utility>
#include <vector>

#include "battle/stratum/grid.h"
#include "battle/stratum/implement.h"

namespace ostrel::battle {

Interface::minimap_link_t minimap_link(const stratum::holder_t& holder) {
  Interface::minimap_link_t link;
  // The floor is read at each call: a new floor shows at once.
  link.draw = [&holder](float size, bool full) {
    ROGUE::CRogueMap* map = holder.map;
    if (!map || !map->radar_map) return Interface::minimap_placement_t{};
    map->draw_minimap(size, full);
    // Read after the draw, so the placement reports the map as this call left it; 4 pixels per
    // tile at scale 1.5 give 6.
    return Interface::minimap_placement_t{true, static_cast<float>(map->pixels_per_tile) * map->scale,
                                          map->drawn_width, map->drawn_height, map->centred};
  };
  link.redraw = [&holder] {
    if (holder.map) holder.map->redraw_open_map();
  };
  link.touch_cells = [&holder](const std::vector<std::int32_t>& cells) {
    if (!holder.model) return;
    std::vector<stratum::grid_no> numbers;
    numbers.reserve(cells.size());
    // The cast checks no range, so callers must pass valid cell numbers.
    for (std::int32_t cell : cells) numbers.push_back(static_cast<stratum::grid_no>(cell));
    holder.model->touch_cells(numbers);
  };
  link.grid_size = [] {
    return std::pair<std::int32_t, std::int32_t>(static_cast<std::int32_t>(stratum::grid_width),
                                                 static_cast<std::int32_t>(stratum::grid_height));
  };
  link.world_to_cell = [](float x, float z) {
    // The axes differ in flag as well as size, so the two calls are not interchangeable.
    return D3DXVECTOR2(stratum::world_to_axis(x, static_cast<std::int32_t>(stratum::grid_width), false),
                       stratum::world_to_axis(z, static_cast<std::int32_t>(stratum::grid_height), true));
  };
  return link;
}

std::function<void(bool reveal)> floor_reveal(const stratum::holder_t& holder) {
  return [&holder](bool reveal) {
    // A request made without a model is dropped, not remembered for the next floor.
    if (!holder.model) return;
    if (reveal)
      holder.model->reveal_all();
    else
      holder.model->clear_revealed();
  };
}

}  // namespace ostrel::battle
