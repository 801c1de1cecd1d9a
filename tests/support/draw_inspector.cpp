/*
 * Flattens a draw tree into a list of plain records that tests can compare. One recursive walk
 * carries the origin and opacity gathered so far down the tree, and finds each node's kind by
 * trying dynamic casts in turn. The filtered lists run that same full walk and then keep the
 * matching records, so their order is the walk's. Nothing is kept between calls, and glyph numbers
 * read as laid out only if the prepare pass ran on the tree beforehand.
 */
#include "tests/support/draw_inspector.h"

#include "core/draw_nodes.h"
#include "ui/widget/font_text.h"
#include "ui/widget/gradation_box.h"
#include "ui/widget/image_box.h"
#include "ui/widget/image_text.h"
#include "ui/widget/solid_box.h"

namespace test_support {

namespace {

// Only the rectangle is moved to the screen; x and y of the item stay at the parent's origin.
void set_rect(drawn_t& item, float x, float y, const ostrel::widget::rect_t& r) {
  item.rect[0] = x + r.left;
  item.rect[1] = y + r.top;
  item.rect[2] = x + r.right;
  item.rect[3] = y + r.bottom;
}

template <class G>
void set_range(drawn_t& item, const G& gauge) {
  item.value = gauge.value();
  item.min = gauge.min();
  item.max = gauge.max();
}

// Position and opacity are passed by value, so what a group adds reaches its own children but not
// its siblings. A text at (3, 4) with alpha 0.5 in a group moved by (10, 20) with alpha 0.5 is
// listed at (13, 24) with alpha 0.25.
void walk(ostrel::draw::node_t& node, int depth, float x, float y, double alpha, std::vector<drawn_t>& out) {
  drawn_t item;
  item.depth = depth;
  item.x = x;
  item.y = y;
  item.alpha = alpha;
  if (auto* group = dynamic_cast<ostrel::draw::has_children_t*>(&node)) {
    item.kind = "group";
    // Only the matrix's translation is used; a scale or rotation in it does not change the listed
    // positions.
    if (group->transform) {
      x += group->transform->_41;
      y += group->transform->_42;
    }
    alpha *= group->alpha;
    item.x = x;
    item.y = y;
    item.alpha = alpha;
    // Pushed before the children are visited, which puts a parent ahead of its subtree.
    out.push_back(item);
    group->for_each([&](ostrel::draw::node_t& child) { walk(child, depth + 1, x, y, alpha, out); });
    return;
  }
  // The first cast that succeeds decides the kind, so the order of these tests matters for a class
  // that derives from another one listed here.
  if (auto* text = dynamic_cast<ostrel::widget::font_text_t*>(&node)) {
    item.kind = "text";
    item.x = x + text->position().x;
    item.y = y + text->position().y;
    item.text = std::string(text->text().view());
    item.color = text->color();
    item.alpha = alpha * text->alpha();
  } else if (auto* box = dynamic_cast<ostrel::widget::gradation_box_t*>(&node)) {
    item.kind = "gradation";
    set_rect(item, x, y, box->rect());
    item.color = box->start_color();
    item.alpha = alpha * box->alpha();
  } else if (auto* number = dynamic_cast<ostrel::widget::image_text_t*>(&node)) {
    item.kind = "number";
    item.x = x + number->position().x;
    item.y = y + number->position().y;
    // Glyphs 1, 0 and 12 give "10[12]".
    for (std::int32_t glyph : number->glyph_indices()) {
      if (glyph >= 0 && glyph <= 9) {
        item.text += std::to_string(glyph);
      } else {
        item.text += '[';
        item.text += std::to_string(glyph);
        item.text += ']';
      }
    }
    item.color = number->color();
    item.alpha = alpha * number->alpha();
    item.scale = number->scale();
  } else if (auto* image = dynamic_cast<ostrel::widget::image_box_t*>(&node)) {
    item.kind = "image";
    item.x = x + image->position().x;
    item.y = y + image->position().y;
    item.color = image->color();
    item.alpha = alpha * image->alpha();
    item.scale = image->scale().x;
  } else if (auto* cut = dynamic_cast<ostrel::widget::image_gauge_t*>(&node)) {
    item.kind = "image_gauge";
    item.x = x + cut->position().x;
    item.y = y + cut->position().y;
    item.alpha = alpha * cut->alpha();
    item.scale = cut->scale().x;
    set_range(item, *cut);
  } else if (auto* gauge = dynamic_cast<ostrel::widget::solid_gauge_t*>(&node)) {
    item.kind = "gauge";
    set_rect(item, x, y, gauge->rect());
    item.color = gauge->color();
    item.alpha = alpha * gauge->alpha();
    set_range(item, *gauge);
  } else if (auto* box = dynamic_cast<ostrel::widget::solid_box_t*>(&node)) {
    item.kind = "box";
    set_rect(item, x, y, box->rect());
    item.color = box->color();
    item.alpha = alpha * box->alpha();
  } else {
    // Keeps the parent's origin and opacity set above.
    item.kind = "other";
  }
  out.push_back(item);
}

}  // namespace

std::vector<drawn_t> inspect(ostrel::draw::node_t& root) {
  std::vector<drawn_t> out;
  walk(root, 0, 0.0f, 0.0f, 1.0, out);
  return out;
}

std::vector<drawn_t> inspect_texts(ostrel::draw::node_t& root) {
  std::vector<drawn_t> out;
  for (drawn_t& item : inspect(root))
    if (item.kind == "text") out.push_back(std::move(item));
  return out;
}

std::vector<drawn_t> inspect_kind(ostrel::draw::node_t& root, const std::string& kind) {
  std::vector<drawn_t> out;
  for (drawn_t& item : inspect(root))
    if (item.kind == kind) out.push_back(std::move(item));
  return out;
}

void prepare(ostrel::draw::node_t& root) {
  ostrel::draw::state_t state;
  root.prepare(state);
}

}  // namespace test_support
