/*
 * Fills the tags of a use's log line from one static list that is pushed to before the use starts.
 * Registration appends an entry stamped with the clock; the hook later walks the list once,
 * dropping expired entries, taking those whose owner and subject both match, and leaving the rest
 * for later uses. An entry therefore has to be registered before its use runs, and it serves one
 * line at most.
 */
#include "battle/logic/effects/floor/message_action.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "base/installed.h"
#include "battle/act/action.h"
#include "battle/act/show_log.h"
#include "battle/logic/effect_common.h"
#include "battle/logic/use_context.h"
#include "battle/unit/object.h"
#include "battle/unit/unit.h"
#include "data/info_records.h"
#include "data/text_args.h"

namespace ostrel::battle::logic {

namespace {

std::vector<pending_argument_t>& arguments() {
  static std::vector<pending_argument_t> list;
  // Nothing of one test's arguments reaches the next.
  static const bool registered = (on_restore([] { list.clear(); }), true);
  (void)registered;
  return list;
}

// The unsigned cast keeps the shift from spreading the sign: key 0x90000001 gives 0x90, not a
// negative number.
std::uint32_t top_byte(std::int32_t key) { return static_cast<std::uint32_t>(key) >> 24; }

bool owner_matches(std::int32_t owner, const unit::unit_t& user) {
  if (top_byte(owner) == 0) return owner == user.data_id();
  if (top_byte(owner) == 0x20) return static_cast<std::uint32_t>(owner) == user.serial;
  return false;
}

// Kinds 0x02 to 0x08 are compared with the thing used and need the use context; 0x10 is compared
// with the effect row. Other kinds match nothing, so such an entry waits until it expires, is
// pushed out or is cleared.
bool subject_matches(std::int32_t subject, const use_context_t* use, const info::skillinf_t& record) {
  const std::uint32_t kind = top_byte(subject);
  if (kind >= 0x02 && kind <= 0x08) return use && subject == use->used_id;
  if (kind == 0x10) return subject == record.id;
  return false;
}

}  // namespace

bool message_t::global_before_compute(status_list_t&) {
  const std::int32_t id = effect_common::param(*record, 0);
  // Returning here leaves the pending arguments in place, expired ones included.
  if (id == 0 || !order || !user || !user->unit) return true;
  const unit::unit_t& u = *user->unit;
  text_args_t text(id, 0);
  // Several arguments may fill one tag: they apply in time order, so the
  // later one is what the line shows.
  std::map<int, std::pair<std::string, const wchar_t*>> fills;
  const double limit = GetTime() - pending_argument_life;
  std::erase_if(arguments(), [&](const pending_argument_t& a) {
    // An argument past its time is dropped before it could be used: a line
    // never names what a much older registration meant.
    if (a.time <= limit) return true;
    if (!owner_matches(a.owner, u) || !subject_matches(a.subject, use, *record)) return false;
    fills[a.tag] = {a.text, a.colour};
    return true;
  });
  for (const auto& [tag, fill] : fills) text.set_narrow(tag, fill.first.c_str(), fill.second);
  unit::colored_name(text, u);
  effect_common::add_line<5>(*order, text);
  return true;
}

void register_pending_text(std::int32_t owner, std::int32_t subject, std::string text) {
  auto& list = arguments();
  // At 256 entries one is erased, leaving 255, so the push below brings the list back to exactly
  // the cap.
  if (list.size() >= pending_argument_cap) list.erase(list.begin(), list.begin() + (list.size() - pending_argument_cap + 1));
  pending_argument_t entry;
  entry.time = GetTime();
  entry.owner = owner;
  entry.subject = subject;
  entry.tag = text_args_t::item;
  entry.colour = text_args_t::item_colour;
  entry.text = std::move(text);
  list.push_back(std::move(entry));
}

void register_pending_argument(std::int32_t owner, std::int32_t subject, std::int32_t value) {
  register_pending_text(owner, subject, std::to_string(value));
}

const std::vector<pending_argument_t>& pending_arguments() { return arguments(); }
void clear_pending_arguments() { arguments().clear(); }

}  // namespace ostrel::battle::logic
