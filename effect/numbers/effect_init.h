// Start-up of the numbered effects: every family registers its bodies in
// the case table once, before the first request.
#pragma once

void InitEffectSystem();
