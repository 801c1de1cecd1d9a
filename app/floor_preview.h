// A look at the floor code in the sample game: until the battle's script
// functions exist, start-up builds one generated floor from a fixed seed and
// every frame shows its tile grid from above and its minimap in the corner.
// TODO: remove once the sample's scripts load a floor through the battle.
#pragma once

// Builds the floor (logged) and adds the frame callback that draws it.
void InstallFloorPreview();
