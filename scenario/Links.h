// The clickable links of a scene: the records `_setlink` makes, which the
// "Script" process turns pad input into keys for while any exist. Only the
// list itself lives here until the sprite layers that the links point at
// exist; choosing and hovering come with them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Script {

// One link: the layer it names (a sprite layer or, failing one, a picture
// layer), its group (a group highlights together) and the sprite's animation
// for each state (0 normal, 1 hovered, 2 chosen, 3 entering and 4 leaving
// hover).
struct LinkRecord {
  std::string layerName;
  std::int32_t group = 0;
  std::map<std::int32_t, std::string> animations;
};

// The scene's links in the order they were made; empty after every test.
std::vector<LinkRecord>& LinkList();

// Empties the link list (`_clearlink`).
void ClearLinks();

}  // namespace Script
