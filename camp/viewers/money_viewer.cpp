/*
 * Shows an amount and, in the dynamic panels, the pending changes to it. The queues hold weak
 * pointers, so the caller's token decides how long a change or a target stays visible. A push
 * trims its queue, adds the entry and usually refreshes; advance later notices an expired token
 * and refreshes again. refresh_money rebuilds the value texts from money_of_kind, and the youkon
 * panel calls it inside its own refresh once margin is set. Previews leave the stored amount
 * alone; set_value writes it.
 */
#include "camp/viewers/money_viewer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "camp/system.h"
#include "data/game_sections.h"
#include "data/item.h"
#include "data/script_bodies.h"
#include "scenario/state/ScriptVariables.h"
#include "ui/widget/font_text.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kKotodamaItem = 0x08000001;
constexpr std::int32_t kPanelIcons = 1013;
constexpr std::int32_t kIconsFlag = 0x800;
constexpr std::int32_t kYoukonLabel = 211;
constexpr float kYoukonMargin = 112.5f;
constexpr float kPanelRight = kPanelLeft + kPanelWidth;
// The youkon label's right edge, and the least room between two texts of a
// line (half the panel's font size).
constexpr float kYoukonLabelRight = 248.0f;
constexpr float kTextGap = 10.0f;
// The y of the three-line panels' third line.
constexpr float kThirdLine = 8.0f + kPanelLineHeight + 30.0f;

// Halves go to the even neighbour in the default rounding mode: 112.5 gives 112.
float nearest(float v) { return std::nearbyint(v); }

// The labels of a kind's three lines.
std::int32_t label_id(std::int32_t kind, int line) {
  // Kinds 1 and 2 use texts 154 to 156, other kinds 151 to 153, with line counted from 0.
  const std::int32_t first = kind == 1 || kind == 2 ? 154 : 151;
  return first + line;
}

// "[aarrggbb]n": a number in a colour tag.
std::string tagged(std::uint32_t colour, std::int64_t value) {
  // Ten characters of tag and at most twenty of number fit the 48 bytes; 0xff6ab5ff with 120 gives
  // "[ff6ab5ff]120".
  char text[48];
  std::snprintf(text, sizeof text, "[%06x]%lld", colour, static_cast<long long>(value));
  return text;
}

std::uint32_t sign_colour(std::int32_t delta) {
  return delta > 0 ? dynamic_money_viewer_t::kGainColour
         : delta < 0 ? dynamic_money_viewer_t::kLossColour
                     : 0xffffffffu;
}

// Trims the two ends and leaves an expired entry that sits between live ones, so code that walks a
// queue must still test what lock returns.
template <class T>
void pop_expired(std::deque<std::weak_ptr<T>>& queue) {
  while (!queue.empty() && queue.front().expired()) queue.pop_front();
  while (!queue.empty() && queue.back().expired()) queue.pop_back();
}

// Lays the youkon part out from the panel's right edge, its texts measured
// as they are drawn on this screen: the pool's digits end at the right edge,
// the label at its place or a gap left of the digits; the result is the
// money's margin: its usual one, or more so the money ends a gap left of the
// label. A label longer than the two glyphs the places were made for (an
// English "Youkon") or a long pool would otherwise cover the money's digits.
float place_youkon(const base_status_viewer_t& panel, widget::font_text_t& label, widget::font_text_t& pool) {
  const float y = label.position().y;
  // Example: if the panel width less the pool's text and the gap is 240, the label ends at 240
  // instead of 248. A label 60 wide then lets the money end no further right than 240 - 60 - 10 =
  // 170. The returned margin is measured from the panel's right edge and is at least
  // kYoukonMargin.
  const float label_right = std::min(nearest(kYoukonLabelRight), kPanelWidth - panel.text_width(pool) - kTextGap);
  label.set_position(label_right, y);
  const float money_right = std::min(panel.width - kYoukonMargin, label_right - panel.text_width(label) - kTextGap);
  return panel.width - money_right;
}

}  // namespace

std::int32_t money_of_kind(std::int32_t kind) {
  switch (kind) {
    case 0: return data::ivalue(3);
    case 1: {
      // Stacks are summed in 64 bits and capped on return, so a large total cannot wrap to a
      // negative amount. A single item counts as 1 whatever its count field holds.
      std::int64_t count = 0;
      for (const data::item_t& item : data::game_sections().items.get().items) {
        if (item.id != kKotodamaItem) continue;
        count += item.single() ? 1 : item.count;
      }
      return static_cast<std::int32_t>(std::min<std::int64_t>(count, INT32_MAX));
    }
    case 2: return Script::GetVar("TMP_KOTODAMA");
    default: return 0;
  }
}

std::int32_t& money_change_counter() {
  static std::int32_t counter = 0;
  return counter;
}

// ---- the base and the static panels ----

money_viewer_t::money_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system, std::int32_t kind,
                               float top, float bottom)
    : base_status_viewer_t(self, system, kPanelLeft, top, kPanelRight, bottom), kind(kind) {}

std::shared_ptr<void> money_viewer_t::push_change(std::int32_t) { return std::make_shared<std::int32_t>(0); }

static_money_viewer_t::static_money_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system,
                                             float margin)
    : money_viewer_t(self, system, 0, nearest(145.0f - 0.6f * kPanelLineHeight),
                     bottom_holding(nearest(145.0f - 0.6f * kPanelLineHeight), nearest(10.0f), nearest(10.0f))) {
  add_text_id(widgets, 0.0f, nearest(10.0f), -1, 151);
  // The amount has to stay the second widget, because static_youkon_viewer_t looks for it at
  // widgets[1].
  add_number(widgets, width - margin, nearest(10.0f), value());
}

static_youkon_viewer_t::static_youkon_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system)
    : static_money_viewer_t(self, system, kYoukonMargin), icon_sheet(widget::font_text_t::make_icons(kPanelIcons)) {
  auto label = add_text_id(widgets, nearest(kYoukonLabelRight), nearest(10.0f), 1, kYoukonLabel);
  label->text_flags |= kIconsFlag;
  label->icons = icon_sheet;
  auto pool = add_number(widgets, kPanelWidth, nearest(10.0f), data::ivalue(4));
  // The money, the panel's second text, moves left when the label needs it.
  const float margin = place_youkon(*this, *label, *pool);
  if (auto money = std::dynamic_pointer_cast<widget::font_text_t>(widgets[1]))
    money->set_position(width - margin, nearest(10.0f));
}

// ---- the dynamic money panel ----

dynamic_money_viewer_t::dynamic_money_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system,
                                               std::int32_t kind, float margin, bool refresh_now)
    : money_viewer_t(self, system, kind, nearest(145.0f - 2.6f * kPanelLineHeight),
                     bottom_holding(nearest(145.0f - 2.6f * kPanelLineHeight), nearest(6.0f), kThirdLine)),
      margin(margin) {
  money_change_counter() = 0;
  // self points to base_viewer_t, which is no advancer node. The aliasing pointer shares its
  // ownership but addresses the node_t part of this object.
  system->advance_nodes().push(std::shared_ptr<advancer::node_t>(self, static_cast<advancer::node_t*>(this)));
  // The labels have their own list because a refresh replaces value_widgets as a whole.
  add_text_id(label_widgets, 0.0f, nearest(6.0f), -1, label_id(kind, 0));
  add_text_id(label_widgets, 0.0f, nearest(6.0f) + kPanelLineHeight, -1, label_id(kind, 1));
  add_text_id(label_widgets, 0.0f, kThirdLine, -1, label_id(kind, 2));
  // A virtual call made here reaches this class's refresh, not an override.
  // dynamic_youkon_viewer_t therefore passes false and refreshes in its own constructor, when its
  // members exist.
  if (refresh_now) refresh();
}

void dynamic_money_viewer_t::set_value(std::int32_t amount) {
  switch (kind) {
    case 0: data::set_ivalue(3, amount); break;
    case 1: {
      // A negative amount counts as 0. With 7 items carried, an amount of 4 erases 3, and an
      // amount of 9 changes nothing.
      const std::int32_t target = std::max(amount, 0);
      const std::int32_t now = value();
      if (now > target) data::erase_items(kKotodamaItem, now - target);
      break;
    }
    case 2: Script::SetVar("TMP_KOTODAMA", amount); break;
    default: break;
  }
}

std::shared_ptr<dynamic_money_viewer_t::money_t> dynamic_money_viewer_t::push_money(std::int32_t delta) {
  pop_expired(changes);
  auto change = std::make_shared<money_t>();
  // Ids start at 1, so the initial shown_change_id of 0 matches no change.
  change->id = ++money_change_counter();
  change->delta = delta;
  changes.push_back(change);
  refresh();
  return change;
}

std::shared_ptr<void> dynamic_money_viewer_t::push_change(std::int32_t delta) { return push_money(delta); }

void dynamic_money_viewer_t::refresh_money() {
  while (!changes.empty() && changes.back().expired()) changes.pop_back();
  std::shared_ptr<money_t> newest = changes.empty() ? nullptr : changes.back().lock();
  if (newest) shown_change_id = newest->id;
  widgets_t old;
  old.swap(value_widgets);
  const float x = width - margin;
  const std::int32_t amount = value();
  add_number(value_widgets, x, nearest(6.0f), amount);
  // With an amount of 500 and a delta of -120 the lines read 500, 120 in the loss colour and 380.
  // The sign shows by colour alone, and the 64-bit arithmetic keeps extreme deltas from
  // overflowing.
  if (newest) {
    const std::int32_t delta = newest->delta;
    const std::int64_t magnitude = std::llabs(static_cast<long long>(delta));
    add_string(value_widgets, x, nearest(6.0f) + kPanelLineHeight, 1,
               basic_string_t(std::string_view(tagged(sign_colour(delta), magnitude))));
    add_string(value_widgets, x, kThirdLine, 1,
               basic_string_t(std::string_view(tagged(kAfterColour, static_cast<std::int64_t>(amount) + delta))));
  }
  // The old widgets leave the panel (the container holds them weakly) as
  // `old` goes, once the new ones stand.
}

void dynamic_money_viewer_t::refresh() { refresh_money(); }

void dynamic_money_viewer_t::advance(inputter::state_t& state) {
  if (!state.process_enabled || changes.empty()) return;
  while (!changes.empty() && changes.back().expired()) changes.pop_back();
  // The last token is gone, so one refresh clears the change lines; after that the empty queue
  // ends advance early.
  if (changes.empty()) {
    refresh();
    return;
  }
  std::shared_ptr<money_t> newest = changes.back().lock();
  // The ids differ when the newest change has expired and an older live one takes its place.
  if (newest && newest->id != shown_change_id) refresh();
}

// ---- the dynamic youkon panel ----

dynamic_youkon_viewer_t::dynamic_youkon_viewer_t(const std::shared_ptr<base_viewer_t>& self, system_t* system,
                                                 std::int32_t kind)
    : dynamic_money_viewer_t(self, system, kind, 0.0f, false),
      icon_sheet(widget::font_text_t::make_icons(kPanelIcons)) {
  refresh();
}

void dynamic_youkon_viewer_t::refresh() {
  std::shared_ptr<target_t> target;
  // New targets are pushed at the front, so the first live entry is the newest.
  for (const std::weak_ptr<target_t>& entry : targets) {
    if ((target = entry.lock())) break;
  }
  if (!target || *target == 0) {
    target_shown = false;
    modify_shown = false;
    margin = 0.0f;
    refresh_money();
    return;
  }
  target_shown = true;
  shown_target = target;
  // The target's texts are made first, so the money is placed by their
  // measured widths; they follow the money's in the panel's list.
  widgets_t target_widgets;
  // A non-zero target other than kPoolTarget gets no label, a base of 0 and the usual margin.
  std::int32_t base = 0;
  std::shared_ptr<widget::font_text_t> label;
  if (*target == kPoolTarget) {
    label = add_text_id(target_widgets, nearest(kYoukonLabelRight), nearest(6.0f), 1, kYoukonLabel);
    label->text_flags |= kIconsFlag;
    label->icons = icon_sheet;
    base = data::ivalue(4);
  }
  auto pool = add_number(target_widgets, kPanelWidth, nearest(6.0f), base);
  margin = label ? place_youkon(*this, *label, *pool) : kYoukonMargin;
  // This reads margin and replaces value_widgets, so margin must be set before it and the target's
  // texts appended after it.
  refresh_money();
  value_widgets.insert(value_widgets.end(), target_widgets.begin(), target_widgets.end());

  std::shared_ptr<modify_t> modify;
  for (const std::weak_ptr<modify_t>& entry : modifies) {
    std::shared_ptr<modify_t> alive = entry.lock();
    // Targets are compared by value, not by pointer, so a change from modify_pool also matches a
    // pool target that was pushed separately.
    if (alive && alive->target && *alive->target == *target) {
      modify = std::move(alive);
      break;
    }
  }
  if (!modify) {
    modify_shown = false;
    return;
  }
  const std::int64_t magnitude = std::llabs(static_cast<long long>(modify->delta));
  add_string(value_widgets, kPanelWidth, nearest(6.0f) + kPanelLineHeight, 1,
             basic_string_t(std::string_view(tagged(sign_colour(modify->delta), magnitude))));
  add_string(value_widgets, kPanelWidth, kThirdLine, 1,
             basic_string_t(std::string_view(tagged(kAfterColour, static_cast<std::int64_t>(modify->delta) + base))));
  modify_shown = true;
  shown_modify = modify;
}

void dynamic_youkon_viewer_t::advance(inputter::state_t& state) {
  dynamic_money_viewer_t::advance(state);
  if (!state.process_enabled) return;
  // The base advance returns early without money changes, so youkon tokens are tested here. If it
  // has already refreshed, the flags and weak pointers are up to date and no second refresh
  // follows. A new number written through a live token is not noticed here.
  if ((target_shown && shown_target.expired()) || (modify_shown && shown_modify.expired())) refresh();
}

std::shared_ptr<dynamic_youkon_viewer_t::target_t> dynamic_youkon_viewer_t::push_target(std::shared_ptr<target_t> target,
                                                                                        bool refresh_now) {
  pop_expired(targets);
  if (target) {
    targets.push_front(target);
    if (refresh_now) refresh();
  }
  return target;
}

std::shared_ptr<dynamic_youkon_viewer_t::modify_t> dynamic_youkon_viewer_t::push_modify(std::shared_ptr<modify_t> modify) {
  pop_expired(modifies);
  if (modify) {
    // The refresh waits until both entries are queued, so the texts are rebuilt once. A null
    // target is not queued, and refresh passes over a change without one.
    push_target(modify->target, false);
    modifies.push_front(modify);
    refresh();
  }
  return modify;
}

std::shared_ptr<dynamic_youkon_viewer_t::modify_t> dynamic_youkon_viewer_t::modify_pool(std::int32_t delta) {
  auto modify = std::make_shared<modify_t>();
  modify->delta = delta;
  // The change owns its target, so the one returned token keeps both alive, and releasing it lets
  // both expire together.
  modify->target = std::make_shared<target_t>(kPoolTarget);
  return push_modify(std::move(modify));
}

}  // namespace ostrel::camp
