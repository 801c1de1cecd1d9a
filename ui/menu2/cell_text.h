// Cell text: a cell's text aligned by its item's flags, with the measured
// offsets kept in the item, under a soft eight-way shadow.
#pragma once

#include <cstdint>

#include "ui/menu2/grid_menu_item.h"

namespace menu2 {

// length -1: up to the terminating zero. Nothing for an empty text or a
// colour with alpha 0; shadow 0 draws no shadow.
void DrawCellText(const CMenu2Item::SDrawParam& param, std::uint32_t colour, std::uint32_t shadow, float extra_x,
                  float extra_y, const char* text, int length);

// How many times the cell texts were measured (the layout cache's misses).
std::uint64_t CellTextMeasureCount();

// The alpha of the shadow under a text of alpha a (0 to 255).
int CellShadowAlpha(int a);

}  // namespace menu2
