// The layout rules of the dialogs that Dear ImGui draws.
#pragma once

#include <string>

namespace host::ui::draw {

// Whether a button of this label (ImGui's "text##id" form) still fits on the
// line of the window's last item: a row of buttons wider than its window goes
// on below instead of running out past the right edge.
bool fits_beside_last(const std::string& label);

}  // namespace host::ui::draw
