/*
 * Keeps the widgets stacked in groups, a group being the widgets that share an order number, and
 * runs the input, drawing and balloon passes over them. Changes to the stacking mark the list for
 * sorting, and UpdateActive tells widgets when they enter or leave the front group or the focus.
 * Frame draws the groups, using stencil masks when two or more can overlap, and EndFrame then
 * closes the serial by which the input passes recognise what was drawn. The list and its callbacks
 * run under the toolkit's re-entrant lock.
 */
#include "ui/menu2/widgets.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/clock.h"
#include "base/smart_ptr.h"
#include "core/input_info.h"
#include "platform/d3d/d3d_application.h"
#include "platform/input/di_application.h"
#include "ui/graphic/overlay_state_set.h"
#include "ui/graphic/state_restorers.h"
#include "ui/menu2/render_scopes.h"
#include "ui/screen_metrics.h"
#include "ui/ui_hooks.h"

namespace menu2 {

namespace {

// A snapshot for loops whose callbacks may add, move or destroy widgets. Its pointers can go
// stale, so such loops ask Holds before using one again.
std::vector<CWidget*> LiveWidgets(const CWidgets& all) {
  std::vector<CWidget*> out;
  for (const auto& e : all.entries)
    if (e.element) out.push_back(e.element);
  return out;
}

bool Holds(CWidgets& all, const CWidget* w) { return w && all.Find(const_cast<CWidget*>(w)) != all.entries.end(); }

std::uint32_t& BalloonKeyCounter() {
  static std::uint32_t key = 0;
  return key;
}

}  // namespace

// The results are the largest values of 1, 4 and 8 stencil bits. Any other format gives 0, which
// StencilUsable takes as no stencil.
int StencilMaxOf(unsigned format) {
  switch (format) {
    case D3DFMT_D15S1: return 1;
    case D3DFMT_D24X4S4: return 15;
    case D3DFMT_D24S8: return 255;
    default: return 0;
  }
}

std::unique_ptr<CBalloon, CBalloonDeleter> balloon_factory_t::operator()(long px, long py) const {
  // The toolkit's balloons are made from full-size pictures.
  ostrel::graphic::texture_reduce_restorer_t full_size;
  return std::unique_ptr<CBalloon, CBalloonDeleter>(
      CBalloon::Create(static_cast<int>(px), static_cast<int>(py), text.c_str()));
}

CWidgets& CWidgets::GetInstance() {
  // Kept to the end of the program: widgets held by other statics may leave later.
  static CWidgets* instance = [] {
    auto* w = new CWidgets();
    w->ResetInput();
    return w;
  }();
  return *instance;
}

CWidgets::~CWidgets() {
  capture.reset();
  shown.reset();
  pending.reset();
  cursor_widget.reset();
  events.clear();
}

void CWidgets::Refresh() {
  if (sort_needed) Sort();
  else UpdateActive();
}

void CWidgets::Changed() { UpdateActive(); }

void CWidgets::Insert(CWidget* w) {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  if (sort_needed) Sort();
  CWidget* first = Front();
  // A new widget joins the front group by copying its order. With a front order of 4 it gets 4
  // too, and the next raise hands out 5; the first widget of an empty list starts at 1.
  w->order = first ? first->order : 1;
  top_order = w->order;
  PushFront(w);
  settle_frames = hold = 2;
}

void CWidgets::Remove(CWidget* w) {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  if (!Erase(w)) return;
  // A stale pointer could equal the address of a later widget, and UpdateActive would then take
  // that one as focused already and never tell it.
  if (focused == w) focused = nullptr;
  Sort();
}

CWidget* CWidgets::Front() {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  if (Count() == 0) return nullptr;
  if (sort_needed) Sort();
  for (const auto& e : entries)
    if (e.element) return e.element;
  return nullptr;
}

void CWidgets::UpdateActive() {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  const std::vector<CWidget*> live = LiveWidgets(*this);
  if (live.empty()) {
    focused = nullptr;
    return;
  }
  // While the capturing object lives, neither front group nor focus changes; focus_pending records
  // that an update is owed.
  if (!capture.expired()) {
    focus_pending = true;
    return;
  }
  focus_pending = false;
  CWidget* first = live.front();
  const std::uint32_t front = first->order;
  for (CWidget* w : live) {
    // An OnShow call earlier in this loop may have destroyed this widget. With orders 7, 7, 4 the
    // first two count as in front, and only widgets whose state differs from before are told.
    if (!Holds(*this, w)) continue;
    const bool in_front = w->order == front;
    if (in_front != w->front_group) {
      w->front_group = in_front;
      w->OnShow(in_front);
    }
  }
  // Checked again because OnShow may have removed the first widget. The old focus is told of its
  // loss before the new one gains it.
  if (Holds(*this, first) && first != focused) {
    if (Holds(*this, focused)) focused->SetFocus(false);
    focused = first;
    first->SetFocus(true);
  }
}

void CWidgets::MoveToHead(CWidget* w) {
  auto it = Find(w);
  if (it == entries.end()) return;
  const std::uint32_t visit = it->visit;
  // During a pass the entry is only emptied, because erasing it could invalidate the position a
  // walk stands on. Loops over entries therefore skip null elements.
  if (pass_depth > 0) it->element = nullptr;
  else entries.erase(it);
  entries.push_front(entry_t{w, visit});
}

void CWidgets::BringToFront(CWidget* w) {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  // Raises w alone, out of its group: with orders 5, 5, 3 and a top of 5, w becomes 6 and its
  // former partner stays at 5.
  w->order = ++top_order;
  ClearBalloon();
  sort_needed = true;
  BumpVersion();
}

void CWidgets::BringGroupToFront(CWidget* w) {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  const std::uint32_t old = w->order;
  const std::uint32_t raised = ++top_order;
  // The whole group gets the same new number, so it stays together and its members need no order
  // of their own.
  for (CWidget* other : LiveWidgets(*this))
    if (other->order == old) other->order = raised;
  w->order = raised;
  if (w->enabled) MoveToHead(w);
  ClearBalloon();
  sort_needed = true;
  BumpVersion();
}

bool CWidgets::MoveToGroupHead(CWidget* w) {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  // A disabled widget is refused unless it is in front already.
  if (Holds(*this, w) && Front() != w && !w->enabled) return false;
  MoveToHead(w);
  ClearBalloon();
  // The order number is unchanged, so w at the head of the list may now stand before groups above
  // its own; the sort puts the groups right again.
  sort_needed = true;
  BumpVersion();
  return true;
}

void CWidgets::PromoteFirstEnabled() {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  if (sort_needed) Sort();
  const std::vector<CWidget*> live = LiveWidgets(*this);
  for (CWidget* w : live) {
    if (!w->enabled) continue;
    // Only the first enabled widget matters: if it already leads, the list stays as it is,
    // otherwise it moves ahead of the disabled ones before it.
    if (w != live.front()) {
      MoveToHead(w);
      sort_needed = true;
      BumpVersion();
    }
    return;
  }
}

void CWidgets::JoinGroup(CWidget* w, const CWidget* other) {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  w->order = other->order;
  sort_needed = true;
  BumpVersion();
}

namespace {

// Among the enabled widgets of w's group other than w, the one whose id
// follows (or precedes) w's, wrapping around; w itself when alone.
CWidget* PickByWidgetId(CWidgets& all, CWidget* w, bool next) {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  if (!w) w = all.Front();
  if (!w) return nullptr;
  CWidget* best = nullptr;
  CWidget* wrap = nullptr;
  for (CWidget* c : LiveWidgets(all)) {
    if (c == w || !c->enabled || c->order != w->order) continue;
    const bool beyond = next ? c->id > w->id : c->id < w->id;
    // With ids 2, 5, 9, next from 5 finds 9. From 9 nothing lies beyond, so wrap supplies the
    // smallest id, 2; going backwards from 2 it supplies 9.
    if (beyond && (!best || (next ? c->id < best->id : c->id > best->id))) best = c;
    if (!wrap || (next ? c->id < wrap->id : c->id > wrap->id)) wrap = c;
  }
  CWidget* choice = best ? best : wrap ? wrap : w;
  all.MoveToGroupHead(choice);
  return choice;
}

}  // namespace

CWidget* CWidgets::FocusNextMenu(CWidget* w) { return PickByWidgetId(*this, w, true); }
CWidget* CWidgets::FocusPreviousMenu(CWidget* w) { return PickByWidgetId(*this, w, false); }

// ---- Passes ------------------------------------------------------------------

bool CWidgets::OfferInput(bool& input_open, bool& any_shown, std::uint32_t front_order, bool& front_ready) {
  Walk(false, [&](CWidget* w) {
    if (!input_open) return true;
    // Only widgets drawn in the last finished frame take part, so one that is hidden or not drawn
    // yet cannot claim the pointer.
    if (w->drawn_serial != last_draw_serial) return false;
    any_shown = true;
    if (w->input_state != 0 && w->enabled && w->order == front_order) {
      front_ready = true;
      // State 2 asks for the move at once. The first widget to accept closes the offer, so the
      // pointer is not pulled to two places.
      if (w->MovePointer(w->input_state == 2, w->hit_flags != 0)) input_open = false;
    }
    return false;
  });
  return false;
}

bool CWidgets::ClearInputStates(bool) {
  Walk(false, [](CWidget* w) {
    w->input_state = 0;
    return false;
  });
  return false;
}

bool CWidgets::DispatchInput(std::uint32_t front_order, std::uint32_t& result, const input_event_t& event,
                             std::shared_ptr<CHasChangeMouseCursor>& cursor_owner) {
  return Walk(false, [&](CWidget* w) {
    // Input may drop the last outside reference to the widget; this one keeps it alive until the
    // step ends. It is empty for a widget that no shared_ptr owns.
    const std::shared_ptr<CWidget> keep = w->weak_from_this().lock();
    if (w->enabled && w->order == front_order && w->drawn_serial == last_draw_serial)
      result = w->Input(event, result) | kInputSeen;
    if (result & kInputPointerOver) {
      cursor_request = true;
      // The first match stays the owner. The pointer made here addresses the cursor part but
      // shares the widget's reference count, so holding it keeps the whole widget alive.
      if (!cursor_owner && keep)
        if (auto* part = dynamic_cast<CHasChangeMouseCursor*>(w); part && part->CursorWord() != 0)
          cursor_owner = std::shared_ptr<CHasChangeMouseCursor>(keep, part);
    }
    return (result & kInputConsumed) != 0;
  });
}

namespace {

bool Drawable(const CWidgets& all, const CWidget* w) {
  // The serial test stops a widget from being drawn twice in a frame, even if it moves in the list
  // during the pass.
  return w->drawn_serial != all.draw_serial && w->IsVisible() && w->GetOrder() >= all.draw_threshold;
}

// A new group begins where the order number changes.
bool NewGroup(std::uint32_t& last_order, const CWidget* w) {
  // Callers start last_order at 0xFFFFFFFF so that the first widget opens a group. Counting this
  // way needs equal orders to be adjacent.
  if (w->order == last_order) return false;
  last_order = w->order;
  return true;
}

}  // namespace

bool CWidgets::CountDrawGroups(std::uint32_t& last_order, int& groups) {
  Walk(true, [&](CWidget* w) {
    if (Drawable(*this, w) && NewGroup(last_order, w)) ++groups;
    return false;
  });
  return false;
}

bool CWidgets::AnyMaskDrawn() {
  return Walk(true, [&](CWidget* w) { return Drawable(*this, w) && w->DrawsMask(); });
}

bool CWidgets::DrawStencilPass(std::uint32_t& last_order, int& ref, int cap) {
  IDirect3DDevice9* d = ostrel::graphic::restorer_device();
  Walk(true, [&](CWidget* w) {
    if (!Drawable(*this, w)) return false;
    if (NewGroup(last_order, w)) ref = std::min(ref + 1, cap);
    // Groups behind get rising references, while the front group writes the maximum, which cap
    // keeps out of the others' reach.
    if (d) d->SetRenderState(D3DRS_STENCILREF, static_cast<DWORD>(w->IsInFrontGroup() ? stencil_max : ref));
    w->drawn_serial = draw_serial;
    w->Draw(true);
    // The colour pass of this frame draws it again.
    --w->drawn_serial;
    return false;
  });
  return false;
}

bool CWidgets::DrawMaskedPass(std::uint32_t& last_order, int& ref, int cap) {
  IDirect3DDevice9* d = ostrel::graphic::restorer_device();
  Walk(true, [&](CWidget* w) {
    if (!Drawable(*this, w)) return false;
    if (NewGroup(last_order, w)) ref = std::min(ref + 1, cap);
    if (d) {
      if (w->IsInFrontGroup()) {
        // The front group is never masked. Its reference need not be set, since the stencil
        // operations are all KEEP by now and nothing is written.
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
      } else {
        // Direct3D compares the reference with the stored value, so a group passes over its own
        // mask and lower ones and fails where a later group wrote a higher number.
        d->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_GREATEREQUAL);
        d->SetRenderState(D3DRS_STENCILREF, static_cast<DWORD>(ref));
      }
    }
    w->drawn_serial = draw_serial;
    w->Draw(false);
    return false;
  });
  return false;
}

bool CWidgets::DrawPlainPass() {
  Walk(true, [&](CWidget* w) {
    if (!Drawable(*this, w)) return false;
    w->drawn_serial = draw_serial;
    w->Draw(false);
    return false;
  });
  return false;
}

// ---- The frame's draw ----------------------------------------------------------

bool CWidgets::StencilUsable() {
  if (stencil_known == 0) {
    // Set before the query, so that a missing device, surface or stencil counts as no. The answer
    // is kept, and later frames do not ask the device again while stencil_known stays nonzero.
    stencil_known = -1;
    IDirect3DDevice9* d = ostrel::graphic::restorer_device();
    com_ptr<IDirect3DSurface9> surface;
    D3DSURFACE_DESC desc{};
    if (d && SUCCEEDED(d->GetDepthStencilSurface(surface.put())) && surface && SUCCEEDED(surface->GetDesc(&desc))) {
      stencil_max = StencilMaxOf(desc.Format);
      if (stencil_max > 0) stencil_known = 1;
    }
  }
  return stencil_known == 1;
}

void CWidgets::Frame() {
  if (Count() == 0) {
    DrawBalloon();
    return;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(GetLock());
    ostrel::graphic::draw_state_scope_t state(ui::ScreenMetrics().screen_scale != 1.0);
    std::uint32_t last_order = 0xFFFFFFFFu;
    int groups = 0;
    CountDrawGroups(last_order, groups);
    IDirect3DDevice9* d = ostrel::graphic::restorer_device();
    // A single group has nothing to be masked against, so it takes the plain pass, as does a
    // target without stencil.
    if (d && StencilUsable() && groups >= 2) {
      // Widgets that draw no shape hide nothing: with none, no mask is
      // drawn, nothing tests the stencil and it is left as it was. The masks
      // stay in the stencil after the frame: whoever tests it next (the
      // field, a stand, this frame again) clears it first, so one clear,
      // here, is all the frame needs.
      const bool masks = AnyMaskDrawn();
      if (masks) d->Clear(0, nullptr, D3DCLEAR_STENCIL, 0, 1.0f, 0);
      // These scopes put the saved states back when the block ends, including those that the
      // passes and the direct calls below change. Alpha above 0 is required so that fully
      // transparent pixels leave no mark in the mask.
      alpha_test_scope_t alpha_test(TRUE);
      alpha_func_scope_t alpha_func(D3DCMP_GREATER);
      alpha_ref_scope_t alpha_ref(0);
      z_enable_scope_t z_enable(TRUE);
      z_write_scope_t z_write;
      // The depth test fails for every pixel, so the mask pass writes no colour; the REPLACE on
      // depth failure is what stores the reference.
      z_func_scope_t z_func(D3DCMP_NEVER);
      stencil_enable_scope_t stencil(masks ? TRUE : FALSE);
      stencil_ref_scope_t stencil_ref;
      stencil_mask_scope_t stencil_mask;
      stencil_write_mask_scope_t stencil_write_mask;
      stencil_func_scope_t stencil_func;
      stencil_fail_scope_t stencil_fail;
      stencil_zfail_scope_t stencil_zfail(D3DSTENCILOP_REPLACE);
      stencil_pass_scope_t stencil_pass;
      // With a maximum of 255 and 3 groups this is 252: the two groups behind take 253 and 254,
      // and the front one uses 255. With more groups than values, the later ones behind share cap.
      const int first_ref = std::max(1, stencil_max - groups);
      const int cap = std::max(stencil_max - 1, 0);
      last_order = 0xFFFFFFFFu;
      int ref = first_ref;
      if (masks) DrawStencilPass(last_order, ref, cap);
      // From here on depth always passes and the stencil is only read, so colour is drawn and the
      // masks stay intact.
      d->SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS);
      d->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP);
      d->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP);
      d->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
      // Both passes must number the groups alike, so the count starts over from the same values;
      // otherwise a group would be tested against a mask that is not its own.
      last_order = 0xFFFFFFFFu;
      ref = first_ref;
      DrawMaskedPass(last_order, ref, cap);
    } else {
      DrawPlainPass();
    }
  }
  // Drawn last so that the balloon lies over the widgets, and after the lock is released.
  DrawBalloon();
}

void CWidgets::EndFrame() {
  // Must follow the frame's drawing: widgets stamped with the old serial are the ones the next
  // input passes accept, and the new serial makes them drawable again.
  last_draw_serial = draw_serial;
  draw_serial = NextStamp(draw_serial);
}

void CWidgets::DrawBalloon() {
  if (!shown) return;
  using namespace ostrel::graphic;
  const overlay_state_scope_t overlay_states(
      overlay_state_set_t{FALSE, FALSE, D3DCMP_LESSEQUAL, TRUE, D3DCMP_GREATER, 0, D3DTEXF_POINT});
  draw_depth_restorer_t depth;
  g_2DDepth = 0.0f;
  shown->Draw();
}

// ---- Balloons -------------------------------------------------------------------

std::uint32_t CWidgets::ShowBalloon(const char* text, float ax, float ay) {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  // Clearing comes before the checks, so a call with null or empty text, or with balloons switched
  // off, still removes the current one and answers 0.
  ClearBalloon();
  if (!text || !*text || !ui::BalloonEnable()) return 0;
  std::uint32_t& counter = BalloonKeyCounter();
  counter = NextStamp(counter);
  // Nothing is created yet; the request keeps the text, the place and the delay. BalloonTime is
  // divided by 1000, so 500 becomes 0.5.
  pending = std::make_unique<pending_balloon_t>(
      pending_balloon_t{counter, balloon_factory_t{text}, ax, ay, ui::BalloonTime() / 1000.0});
  balloon_snapshot = version;
  return counter;
}

void CWidgets::ClearBalloon() {
  pending.reset();
  shown.reset();
  shown_key = 0;
}

void CWidgets::ReleaseBalloon(std::uint32_t key) {
  // shown_key is 0 when no balloon is up, so a zero key must not reach the comparison.
  if (key == 0) return;
  // Matching by key makes a late release harmless: if balloon 4 has been replaced by 5, releasing
  // 4 leaves 5 alone.
  if (key == shown_key) {
    shown.reset();
    shown_key = 0;
  }
  if (pending && pending->key == key) pending.reset();
}

}  // namespace menu2
