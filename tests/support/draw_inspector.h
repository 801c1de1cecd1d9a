// Reads what a draw tree shows without a font or a device: walks the
// children of has_children_t nodes and lists each known widget with its
// screen position (the parents' translations added), its text in CP932,
// its colour and its opacity (the parents' opacities multiplied).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::draw {
class node_t;
}

namespace test_support {

struct drawn_t {
  std::string kind;  // "text", "gradation", "group" or "other"
  int depth = 0;     // 0 for the root
  float x = 0.0f, y = 0.0f;
  // The gradation box's rectangle on the screen (left, top, right, bottom).
  float rect[4] = {};
  std::string text;
  std::uint32_t color = 0;
  double alpha = 1.0;
};

// The root first, then its children in draw order, depth first.
std::vector<drawn_t> inspect(ostrel::draw::node_t& root);
// Only the texts, in order.
std::vector<drawn_t> inspect_texts(ostrel::draw::node_t& root);

}  // namespace test_support
