// Reads what a draw tree shows without a font or a device: walks the
// children of has_children_t nodes and lists each known widget with its
// screen position (the parents' translations added), its text in CP932
// (a glyph number: its glyph indices, digits as digits and others as
// "[n]", once a prepare pass has laid it out), its colour, its opacity (the
// parents' opacities multiplied), and a gauge's value and range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ostrel::draw {
class node_t;
}

namespace test_support {

struct drawn_t {
  // "text", "number", "image", "image_gauge", "box", "gauge", "gradation",
  // "group" or "other"
  std::string kind;
  int depth = 0;     // 0 for the root
  float x = 0.0f, y = 0.0f;
  // A box's, gauge's or gradation's rectangle on the screen (left, top,
  // right, bottom).
  float rect[4] = {};
  float scale = 1.0f;
  double value = 0.0, min = 0.0, max = 0.0;
  std::string text;
  std::uint32_t color = 0;
  double alpha = 1.0;
};

// The root first, then its children in draw order, depth first.
std::vector<drawn_t> inspect(ostrel::draw::node_t& root);
// Only the texts, in order.
std::vector<drawn_t> inspect_texts(ostrel::draw::node_t& root);
// Only the items of a kind, in order.
std::vector<drawn_t> inspect_kind(ostrel::draw::node_t& root, const std::string& kind);
// The first pass of drawing over the tree (lays out glyph numbers).
void prepare(ostrel::draw::node_t& root);

}  // namespace test_support
