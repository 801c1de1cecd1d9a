#include "tests/support/draw_inspector.h"

#include "core/draw_nodes.h"
#include "ui/widget/font_text.h"
#include "ui/widget/gradation_box.h"

namespace test_support {

namespace {

void walk(ostrel::draw::node_t& node, int depth, float x, float y, double alpha, std::vector<drawn_t>& out) {
  drawn_t item;
  item.depth = depth;
  item.x = x;
  item.y = y;
  item.alpha = alpha;
  if (auto* group = dynamic_cast<ostrel::draw::has_children_t*>(&node)) {
    item.kind = "group";
    if (group->transform) {
      x += group->transform->_41;
      y += group->transform->_42;
    }
    alpha *= group->alpha;
    item.x = x;
    item.y = y;
    item.alpha = alpha;
    out.push_back(item);
    group->for_each([&](ostrel::draw::node_t& child) { walk(child, depth + 1, x, y, alpha, out); });
    return;
  }
  if (auto* text = dynamic_cast<ostrel::widget::font_text_t*>(&node)) {
    item.kind = "text";
    item.x = x + text->position().x;
    item.y = y + text->position().y;
    item.text = std::string(text->text().view());
    item.color = text->color();
    item.alpha = alpha * text->alpha();
  } else if (auto* box = dynamic_cast<ostrel::widget::gradation_box_t*>(&node)) {
    item.kind = "gradation";
    const auto& r = box->rect();
    item.rect[0] = x + r.left;
    item.rect[1] = y + r.top;
    item.rect[2] = x + r.right;
    item.rect[3] = y + r.bottom;
    item.color = box->start_color();
    item.alpha = alpha * box->alpha();
  } else {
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

}  // namespace test_support
