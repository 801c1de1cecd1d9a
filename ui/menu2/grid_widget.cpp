/*
 * Ties the lifetime of widgets and advancables to two global containers: constructing an object
 * registers it and destroying it takes it out, so the containers' raw pointers need no owner.
 * Stacking questions, such as which widget is active or heads its group, are answered from the
 * widget container's sorted list under the shared lock. Widget ids and the live count come from
 * one function-local counter.
 */
#include "ui/menu2/grid_widget.h"

#include "ui/menu2/widgets.h"

namespace menu2 {

namespace {

struct widget_counts_t {
  std::uint32_t next_id = 0;
  std::uint32_t live = 0;
};
widget_counts_t& WidgetCounts() {
  static widget_counts_t counts;
  return counts;
}

}  // namespace

std::uint32_t LiveWidgetCount() { return WidgetCounts().live; }

CAdvancable::CAdvancable() { CAdvancables::GetInstance().Add(this); }

CAdvancable::~CAdvancable() {
  CAdvancables& all = CAdvancables::GetInstance();
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  if (all.Erase(this)) all.Changed();
}

CAdvancables& CAdvancables::GetInstance() {
  static CAdvancables* instance = new CAdvancables();  // advancables may leave after the statics are gone
  return *instance;
}

bool CAdvancables::Add(CAdvancable* element) { return element && PushFront(element); }

bool CAdvancables::Advance(double dt) {
  Walk(false, [dt](CAdvancable* a) {
    a->Advance(dt);
    return false;
  });
  return false;
}

bool CAdvancables::SortIfNeeded() {
  if (!sort_needed) return false;
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  sort_needed = false;
  Changed();
  return true;
}

CWidget::CWidget(float px, float py) : x(px), y(py) {
  widget_counts_t& c = WidgetCounts();
  id = ++c.next_id;
  ++c.live;
  CWidgets::GetInstance().Insert(this);
}

CWidget::~CWidget() {
  CWidgets::GetInstance().Remove(this);
  widget_counts_t& c = WidgetCounts();
  // Restarting only when nothing is alive keeps the ids of live widgets distinct, which the walk
  // to the next or previous menu relies on.
  if (--c.live == 0) c.next_id = 0;
}

bool CWidget::IsActive() const {
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  return CWidgets::GetInstance().Front() == this;
}

bool CWidget::IsGroupHead() const {
  CWidgets& all = CWidgets::GetInstance();
  std::lock_guard<std::recursive_mutex> lock(GetLock());
  if (all.sort_needed) all.Sort();
  // After the sort equal orders lie side by side, so a head is a widget whose live predecessor has
  // another order: with orders 5, 5, 3 the first and the third are heads. Emptied entries are
  // skipped and do not count as a predecessor.
  const CWidget* previous = nullptr;
  for (const auto& e : all.entries) {
    if (!e.element) continue;
    if (e.element == this) return !previous || previous->order != order;
    previous = e.element;
  }
  return false;
}

bool CWidget::MovePointer(bool, bool) { return false; }
void CWidget::OnShow(bool) {}
void CWidget::SetFocus(bool) {}

void CWidget::SetEnabled(bool on) {
  const bool was = enabled;
  enabled = on;
  // Only the change from disabled to enabled can promote a widget; disabling one leaves the list
  // as it is.
  if (on && !was) CWidgets::GetInstance().PromoteFirstEnabled();
}

bool CWidget::MoveToGroupHead() { return enabled && CWidgets::GetInstance().MoveToGroupHead(this); }

}  // namespace menu2
