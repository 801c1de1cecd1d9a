// The program's GUI font description: the font that balloons, menus, the
// scenario, the system screens and the diagnostic overlays draw with, and the
// reference whose ascent other fonts are aligned to.
#pragma once

#include "platform/d3d/d3d_font.h"

// Four variants: regular and bold anti-aliased, then regular and bold
// without anti-aliasing in the second face. Height 0.
struct D3DFontDescSet {
  D3DFontDesc variants[4];
};

// Built once from the installed faces.
const D3DFontDescSet& GuiFontDescription();
