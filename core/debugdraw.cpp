/*
 * Shows text lines from registered suppliers as an overlay that typed commands switch on and off.
 * The input pass changes enabled or a part's visible flag, and apply turns the two into one show
 * or hide call. Showing puts the text part into the core's draw container, where its draw gathers
 * fresh lines from the live suppliers and paints them. A count shared by all panels tells
 * any_text_key_held whether some text part is on screen.
 */
#include "core/debugdraw.h"

#include <algorithm>

#include "base/installed.h"
#include "base/smart_ptr.h"
#include "base/sys_helpers.h"
#include "core/devices.h"
#include "core/frame_input.h"
#include "core/sound/sound.h"
#include "platform/d3d/d3d_application.h"
#include "platform/d3d/d3d_font.h"

namespace ostrel::debugdraw {

namespace {

constexpr int kLineHeight = 14;
constexpr std::int32_t kFirstPriority = -2147483647;

constexpr int kApplicationKey = 0xDD;

// The keyboard's application (menu) key is held.
bool application_key_held(const input_info::frame_input_t& input) { return input.key_down(kApplicationKey); }

void play(const char* name) { sound::play_se(name); }

// One line made by a function at every draw.
class function_supplier_t : public supplier_t {
 public:
  explicit function_supplier_t(std::function<void(std::string&)> fill) : fill_(std::move(fill)) {}
  // Index 0 gives the text and index 1 ends the caller's loop. The pointer leads to text_, which
  // the next call for index 0 overwrites.
  const std::string* line(int index) override {
    if (index != 0) return nullptr;
    text_.clear();
    if (fill_) fill_(text_);
    return &text_;
  }

 private:
  std::function<void(std::string&)> fill_;
  std::string text_;
};

}  // namespace

namespace {
std::string* no_typed_text() { return nullptr; }
}  // namespace

panel_hooks_t neutral_panel_hooks() {
  panel_hooks_t s;
  s.typed_text = &no_typed_text;
  return s;
}

panel_hooks_t& panel_hooks() {
  static panel_hooks_t s = neutral_panel_hooks();
  return restorable_table(s, &neutral_panel_hooks);
}

int report_empty(const panel_hooks_t& s) {
  // The neutral function is a real target, so it is compared by identity and still counts as
  // empty.
  return report_empty_entries("debugdraw services",
                              {{"typed_text", s.typed_text && !holds_body(s.typed_text, &no_typed_text)}});
}

// text_draw_t

text_draw_t::text_draw_t(draw::container_t& nodes) : draw::node_t(0, 0.0f), draw_nodes(nodes) {}

text_draw_t::~text_draw_t() { release_font(); }

void text_draw_t::release_font() { font.reset(); }

namespace {
// How many panels show their text part now, whatever core they belong to.
int g_shown_text_parts = 0;
}  // namespace

bool any_text_key_held() {
  return g_shown_text_parts > 0 && application_key_held(input_info::frame_input());
}

// shared_from_this needs an owning shared_ptr, which implement_t provides. Keeping the handle
// makes the part own itself until hide, and each show must be paired with one hide or the shared
// count drifts; apply sees to that by comparing shown.
void text_draw_t::show() {
  draw_handle = draw_nodes.push(shared_from_this());
  ++g_shown_text_parts;
}

void text_draw_t::hide() {
  --g_shown_text_parts;
  draw_nodes.remove(this);
  // These point into strings owned by the suppliers, which may go away while the part is hidden.
  lines.clear();
  release_font();
  draw_handle.reset();  // may be the last reference: nothing may follow
}

void text_draw_t::add_supplier(const std::shared_ptr<supplier_t>& supplier) {
  suppliers.erase(std::remove_if(suppliers.begin(), suppliers.end(), [](const auto& w) { return w.expired(); }),
                  suppliers.end());
  if (supplier) suppliers.push_back(supplier);
}

void text_draw_t::draw(draw::state_t&) {
  // The suppliers stay alive until the lines they gave are drawn.
  std::vector<std::shared_ptr<supplier_t>> live;
  lines.clear();
  for (const auto& weak : suppliers) {
    auto s = weak.lock();
    if (!s) continue;
    for (int i = 0;; ++i) {
      const std::string* text = s->line(i);
      if (!text) break;
      // The pointers are read after this loop, so a supplier with several lines must keep each
      // string unchanged until the draw ends. Empty strings take up no row.
      if (!text->empty()) lines.push_back(text);
    }
    live.push_back(std::move(s));
  }
  const int count = static_cast<int>(lines.size());
  // Set before the device test, so the height is right even when nothing can be drawn.
  height = kLineHeight * count;
  IDirect3DDevice9* device = g_D3DApplication ? g_D3DApplication->device : nullptr;
  if (count == 0 || !device) return;

  const core::viewport_t vp = core::viewport();
  const float left = static_cast<float>(vp.left) - 0.5f, right = static_cast<float>(vp.right) - 0.5f;
  const float bottom = static_cast<float>(vp.bottom);
  // With three lines and a bottom of 720 the box runs from 676.5 to 719.5. The half pixels line
  // the edges up with Direct3D 9's pixel centres.
  const float top = bottom - static_cast<float>(kLineHeight * count) - 1.5f;
  const std::uint32_t shade = 0x80000000;
  box[0] = {left, top, 0.0f, 1.0f, shade};
  box[1] = {right, top, 0.0f, 1.0f, shade};
  box[2] = {right, bottom - 0.5f, 0.0f, 1.0f, shade};
  box[3] = {left, bottom - 0.5f, 0.0f, 1.0f, shade};
  com_ptr<IDirect3DBaseTexture9> texture;
  // GetTexture adds a reference, which com_ptr gives back. The box is drawn untextured, then the
  // earlier texture returns to stage 0.
  device->GetTexture(0, &texture);
  device->SetTexture(0, nullptr);
  device->SetFVF(CVertex::kFvf);
  device->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, box, sizeof(CVertex));
  device->SetTexture(0, texture);
  texture.reset();

  // The font is fetched at the first draw after a show. If that fails, the box stands without text
  // and the next draw tries again.
  if (!font) {
    D3DFontDesc desc = GuiFontDescription().variants[0];
    desc.logFont.lfHeight = 13;
    if (FAILED(D3DFont::GetShared(desc, &font, 0))) release_font();
  }
  if (!font) return;
  // The first line is the lowest and later ones stack upwards: with a bottom of 720 they start at
  // 706, 692 and 678.
  float y = bottom - static_cast<float>(kLineHeight);
  for (const std::string* line : lines) {
    font->Draw(static_cast<float>(vp.left) + 1.0f, y, nullptr, 0, line->data(), line->data() + line->size(), nullptr, 0,
               0xFF00FF00, nullptr, nullptr, nullptr);
    y -= static_cast<float>(kLineHeight);
  }
}

// implement_t

implement_t::implement_t(draw::container_t& draw_nodes) : inputter::node_t(kFirstPriority) {
  text = std::make_shared<text_draw_t>(draw_nodes);
  text_raw = text.get();
  // The map holds weak pointers; the text member is what keeps the part alive.
  nodes['t'] = text;
  for (auto& [key, weak] : nodes)
    if (auto n = weak.lock()) apply(*n);
}

implement_t::~implement_t() {
  // A shown panel holds itself in the draw list; let it go with its owner.
  if (text && text->shown) text->hide();
}

void implement_t::apply(debugdraw::node_t& node) {
  const bool show = enabled && node.visible;
  if (show == node.shown) return;
  // Recorded before the call, because hide may drop the last reference to the node.
  node.shown = show;
  if (show)
    node.show();
  else
    node.hide();
}

void implement_t::input(inputter::state_t& state) {
  if (!state.window_active) return;
  if (!application_key_held(*state.input)) return;
  std::string* typed = panel_hooks().typed_text();
  if (!typed) return;
  if (EndsWithNoCase(*typed, "debugdraw")) {
    // Clearing the text keeps the same word from switching the panel back on the next pass; it
    // also makes the "visible" test below fail in this one.
    typed->clear();
    enabled = !enabled;
    // Copies: show and hide may change the map's nodes.
    const auto all = nodes;
    for (const auto& [key, weak] : all)
      if (auto n = weak.lock()) apply(*n);
    play(enabled ? "se001" : "se002");
  }
  if (enabled && EndsWithNoCase(*typed, "visible")) {
    const auto all = nodes;
    for (const auto& [key, weak] : all) {
      // The part's key comes first, so the text part under 't' answers to "tvisible".
      const std::string command = std::string(1, key) + "visible";
      if (!EndsWithNoCase(*typed, command)) continue;
      auto n = weak.lock();
      if (!n) continue;
      typed->clear();
      // visible still has its old value here, so se002 goes with switching off and se001 with
      // switching on, as for the whole panel.
      play(n->visible ? "se002" : "se001");
      n->visible = !n->visible;
      apply(*n);
      break;
    }
    // Text ending in "visible" that names no live part is dropped too.
    typed->clear();
  }
}

bool implement_t::text_key_held() {
  if (!application_key_held(input_info::frame_input())) return false;
  const auto it = nodes.find('t');
  if (it == nodes.end()) return false;
  const auto n = it->second.lock();
  return n && n->shown;
}

// debug_t

debug_t::debug_t(draw::container_t& draw_nodes)
    : impl(std::make_shared<implement_t>(draw_nodes)), raw(impl.get()) {}

std::shared_ptr<supplier_t> debug_t::raw_push(std::function<void(std::string&)> fill) {
  auto supplier = std::make_shared<function_supplier_t>(std::move(fill));
  // The panel stores a weak pointer, so a caller that discards the result loses its line at once.
  raw->text_raw->add_supplier(supplier);
  return supplier;
}

}  // namespace ostrel::debugdraw
