// The scene draw pass: the background (the scene under the story or the
// stage colour), every scenario layer in priority order with its rule
// transition or mosaic, the scene effects and the curtain. The "Script"
// process runs it before its message windows; captures run it to have the
// stage in the back buffer.
#pragma once

namespace Script {

// The whole pass; scale applies to the stage viewport of the stage colour.
void UpdateLive2D(float scale);
// The curtain's bars over the margins beside the picture area.
void DrawCurtain();

}  // namespace Script
