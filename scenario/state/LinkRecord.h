// The records of the scene's clickable links, which the links' driver
// (Links.h) keeps and the layers and the button bar read.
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

enum LinkState : std::int32_t {
  kLinkNormal = 0,
  kLinkHovered = 1,
  kLinkChosen = 2,
  kLinkEntering = 3,
  kLinkLeaving = 4,
};

// The scene's links in the order they were made; empty after every test.
std::vector<LinkRecord>& LinkList();

}  // namespace Script
