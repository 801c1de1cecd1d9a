// The effect gallery: instead of the start script, the numbers of a list
// that build an effect play on pages of eight cells under the sample stage's
// camera, each cell captioned with its number and the function that builds
// it. A page replays its numbers from fixed requests once everything they
// built has ended; an effect a number hands back is kept 4 s. The arrow
// keys turn the pages, Enter replays, Esc quits.
#pragma once

#include <vector>

// Starts the gallery over the numbers (those without a body are left out)
// and logs its first page.
void StartEffectGallery(const std::vector<int>& numbers);
