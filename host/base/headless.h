// Whether the program runs without a window, display or audio device. Decided
// once, by the program's entry point (--headless or SOLMARCH_HEADLESS=1) or a
// test's, before any back end starts; every host family reads it here.
#pragma once

namespace host {

void set_headless(bool headless);
bool headless();

}  // namespace host
