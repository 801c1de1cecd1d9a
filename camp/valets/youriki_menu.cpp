/*
 * Shows valets with their youriki ranks, previews what a rank change would do, and runs the buying
 * and resetting of ranks. Stored data flows one way: rank_rows turns it into skill_t values, build
 * boxes a copy of each into a menu row, and on_cursor and on_decide unbox them again. The reset
 * and back rows carry plain integers instead, which is how the handlers tell commands from ranks.
 * When a box opens over the rank list, take_restore must run before it and restore after it is
 * answered.
 */
#include "camp/valets/youriki_menu.h"

#include <algorithm>
#include <string>

#include "base/checked_format.h"
#include "base/log_print.h"
#include "camp/message_boxes.h"
#include "camp/system.h"
#include "camp/valets/valet_progress.h"
#include "camp/valets/youkon_menu.h"
#include "camp/viewers/money_viewer.h"
#include "camp/viewers/rank_popup.h"
#include "core/any.h"
#include "core/core.h"
#include "core/sound/sound.h"
#include "data/btText.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/master_tables.h"
#include "data/valets.h"
#include "data/youkon.h"
#include "ui/widget/menu.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kYourikiBack = 57;
constexpr std::int32_t kYourikiReset = 81;
// The value of the greyed reset row and at the same time the id of the notice that explains it, so
// on_decide hands it straight to explain. Changing one changes the other.
constexpr std::int32_t kYourikiNoReset = 256;
constexpr std::uint32_t kYourikiHeading = 0xff00ffffu;
// A skill slot with this first_level holds a youriki rank in end_level; rank_rows looks for such
// slots to find the skill a rank grants.
constexpr std::int16_t kYourikiSkillLevel = 0x7fff;

const basic_string_t& youriki_text(std::int32_t group, std::int32_t id) {
  return data::text_t::instance().find(group, id);
}

// Must come before get_int64, since rank rows hold a boxed skill_t and not a number. Null gives
// false, and both the signed and the unsigned kind are accepted.
bool is_youriki_integer(const any::CAny* value) {
  return value && (value->kind() == any::CAny::kind_int64 || value->kind() == any::CAny::kind_uint64);
}

std::string with_name(std::int32_t text_id, std::int32_t valet_id) {
  std::string out;
  format_checked(out, youriki_text(0, text_id).c_str(), {youriki_text(1, valet_id).c_str()});
  return out;
}

}  // namespace

// ---- the valet list ----

basic_string_t youriki_menu_t::data_t::count_text() const {
  return basic_string_t(std::string_view(std::to_string(data::valet_youriki_rank(valet_id))));
}

std::uint32_t youriki_menu_t::data_t::colour(bool enabled) const {
  return enabled && data::valet_youriki_rank_limit(valet_id) > 0 ? kEnabledColour : kDisabledColour;
}

std::int32_t youriki_menu_t::data_t::execute(itemlike_menu_t& menu, menu2::CMenu2Item& item,
                                             inputter::state_t& state, bool) const {
  return youriki_menu_t::open_for(*this, menu, item, state);
}

void youriki_menu_t::data_t::describe_valet(parts_t& parts, balloon_viewer_t* viewer) const {
  if (viewer) parts.push_back(viewer->describe_valet(valet_id, 3));
  if (owner && owner->balloon_viewer) parts.push_back(owner->balloon_viewer->describe_valet(valet_id, 3));
  if (auto* panel = dynamic_cast<dynamic_youkon_viewer_t*>(owner ? owner->money_viewer.get() : nullptr)) {
    // The price of one rank up is pushed as a negative change: a cost of 500 shows as -500. A cost
    // below 0 is raised to 0, so it cannot appear as a gain.
    const data::youriki_step_t next = data::youriki_rank_step_by(valet_id, 1);
    parts.push_back(panel->push_change(-std::max(next.cost, 0)));
  }
  parts.push_back(show_youriki_ranks(valet_id, 0));
}

// Serves both directions: on_cursor passes a higher rank for a purchase and 0 for the reset. From
// rank 3 to 5 the popup gets a gain of 2, from 3 to 0 a gain of -3.
void youriki_menu_t::data_t::preview(parts_t& parts, balloon_viewer_t* viewer, std::int32_t from,
                                     std::int32_t to) const {
  const std::int32_t gain = to - from;
  if (viewer) parts.push_back(viewer->describe_valet(valet_id, viewer_mode));
  const data::youriki_step_t quote =
      valet_id != 0 ? data::youriki_rank_step(valet_id, from, to) : data::youriki_step_t{};
  if (owner && owner->balloon_viewer) {
    balloon_viewer_t::valet_change_t change;
    change.mode = viewer_mode;
    // Measured from the stored rank and not from the argument from, so a caller has to pass the
    // stored rank as from for sheet and popup to agree.
    change.youriki.delta = quote.target - data::valet_youriki_rank(valet_id);
    change.youriki.set = true;
    parts.push_back(owner->balloon_viewer->describe_valet(valet_id, change));
  }
  if (auto* panel = dynamic_cast<dynamic_youkon_viewer_t*>(owner ? owner->money_viewer.get() : nullptr))
    parts.push_back(panel->push_change(-std::max(quote.cost, 0)));
  parts.push_back(show_youriki_ranks(valet_id, gain));
}

basic_string_t youriki_menu_t::plugin_t::header_text() { return youriki_text(0, 80); }

basic_string_t youriki_menu_t::plugin_t::header_right_text() { return youriki_text(0, 225); }

// ---- the rank list ----

youriki_menu_t::youriki_menu_t(const std::shared_ptr<camp::node_t>& self, system_t* system, const path_t& opener,
                               const itemlike_data_t& row_in)
    : valet_step_list_t(self, system, opener, row_in), row(dynamic_cast<const data_t*>(data.get())) {
  // Needs row, which the initialiser list has already set. As a call from the constructor it runs
  // this class's build and no later override. row only points into data and is null for a row of
  // another type, which the methods below check for.
  build();
}

youriki_menu_t::~youriki_menu_t() = default;

std::vector<youriki_menu_t::skill_t> youriki_menu_t::rank_rows(std::int32_t valet) {
  std::vector<skill_t> out;
  const info::unitinf_t* unit = valet != 0 ? data::find_unit_row(valet) : nullptr;
  // Used only when no other state applies, so a valet that takes no ranks still shows reached
  // ranks as 2 and shortages as 3 or 4.
  const std::int32_t unit_flag = !unit || data::no_youriki_mark(unit) ? 1 : 0;
  const std::int32_t limit = data::valet_youriki_rank_limit(valet);
  const std::int32_t current = data::valet_youriki_rank(valet);
  const std::int32_t youriki = data::valet_youriki(valet);
  const std::int64_t money = data::ivalue(3);
  std::vector<valet_skill_row_t> skills;
  if (data::valet_record(valet)) valet_skill_rows(valet, data::valet_max_level(), limit, basic_string_t(), skills);
  auto& skill_table = fld_t<info::skillinf_t>::instance();
  for (std::int32_t r = 1; r <= limit; ++r) {
    const data::youriki_step_t quote = data::youriki_rank_step(valet, current, r);
    skill_t s;
    // The first match decides: reached, then too little youriki, then too little money. With
    // youriki 40, a rank that needs 50 and is also too expensive gets state 3, not 4. A need or
    // cost below 1 does not block.
    if (current >= quote.target)
      s.state = 2;
    else if (quote.needed >= 1 && quote.needed > youriki)
      s.state = 3;
    else if (quote.cost >= 1 && quote.cost > money)
      s.state = 4;
    else
      s.state = unit_flag;
    // The first slot that matches the rank wins. Without a valet record the list is empty, and the
    // rank stays without a skill.
    for (const valet_skill_row_t& entry : skills)
      if (entry.slot && entry.slot->first_level == kYourikiSkillLevel && entry.slot->end_level == r) {
        s.skill = entry.slot->skill_id;
        break;
      }
    s.skill_row = s.skill != 0 ? skill_table.find(s.skill) : nullptr;
    s.rank = quote.target;
    // The number of ranks the purchase adds, handed on to try_raise_youriki_rank: from rank 2 to
    // rank 5 it is 3.
    s.rank_gain = quote.target - current;
    s.required_youriki = quote.needed;
    // A quote below 1, as for a rank already reached, would leave no price to tell, so the price
    // is asked again from rank 0.
    s.price = quote.cost >= 1 ? quote.cost : data::youriki_rank_step(valet, 0, r).cost;
    out.push_back(s);
  }
  return out;
}

void youriki_menu_t::build() {
  begin_build();
  const std::int32_t valet = row ? row->valet_id : 0;
  // Kept as the starting rank for the previews in on_cursor, so it has to be read together with
  // the rows.
  current_rank = data::valet_youriki_rank(valet);
  rows = rank_rows(valet);
  make_menu([&](const menu_ptr& m) {
    const char* formats[3] = {youriki_text(0, 257).c_str(), youriki_text(0, 258).c_str(),
                              youriki_text(0, 259).c_str()};
    m->add_text(std::string(youriki_text(1, valet).view()), kYourikiHeading);
    std::int32_t cursor = -1;
    for (const skill_t& s : rows) {
      // States 1, 3 and 4 share the middle format; the reason a rank cannot be bought comes only
      // when it is chosen, from on_decide.
      const char* format = s.state == 0 ? formats[0] : s.state == 2 ? formats[2] : formats[1];
      std::string label;
      format_checked(label, format, {s.skill != 0 ? youriki_text(1, s.skill).c_str() : ""});
      m->add_aligned(0, label, any::CAny::box(s), s.state == 0 ? kEnabledColour : kDisabledColour, 0);
      // Each buyable rank overwrites the last, so the cursor starts on the highest one: with 3 and
      // 4 buyable and 5 too expensive, on 4. If there is none, it starts on the back row, the last
      // one added.
      if (s.state == 0) cursor = static_cast<std::int32_t>(m->item_count()) - 1;
    }
    const bool resettable = current_rank > 0;
    m->add_aligned(0, std::string(youriki_text(0, 81).view()),
                   any::CAny(static_cast<std::int64_t>(resettable ? kYourikiReset : kYourikiNoReset)),
                   resettable ? kEnabledColour : kDisabledColour, 0);
    m->add_aligned(0, std::string(youriki_text(0, 57).view()), any::CAny(static_cast<std::int64_t>(kYourikiBack)),
                   kEnabledColour, 0);
    m->set_pending_row(cursor >= 0 ? cursor : static_cast<std::int32_t>(m->item_count()) - 1);
    has_choices() = true;
  });
}

void youriki_menu_t::on_cursor(const any::CAny* value, keep_t& keep) {
  if (!row) return;
  if (const skill_t* s = value ? value->boxed<skill_t>() : nullptr) {
    // A rank below the current one is lifted to it, so a reached rank previews no change. At rank
    // 4 with the cursor on rank 2 the preview goes from 4 to 4.
    row->preview(keep, nullptr, current_rank, std::max(current_rank, s->rank));
    return;
  }
  if (is_youriki_integer(value) && value->get_int64() == kYourikiReset) {
    row->preview(keep, nullptr, current_rank, 0);
    return;
  }
  // Reached by the back row and the greyed reset row, which change nothing: the panel gets a
  // change of 0 and the popup a gain of 0.
  if (auto* panel = dynamic_cast<dynamic_youkon_viewer_t*>(system->money_viewer.get()))
    keep.push_back(panel->push_change(0));
  if (is_youriki_integer(value) && value->get_int64() == kYourikiBack && system->balloon_viewer)
    keep.push_back(system->balloon_viewer->describe_text(57));
  keep.push_back(show_youriki_ranks(row->valet_id, 0));
}

// Copies the shared pointers and leaves the menu's own list alone, so the shown objects stay alive
// even if the menu drops its references while the box is open.
std::shared_ptr<menu_node_t::keep_t> youriki_menu_t::take_restore() { return std::make_shared<keep_t>(keep); }

void youriki_menu_t::restore(const std::shared_ptr<keep_t>& saved) {
  // Handed to the end of the frame, so the description does not flicker
  // before the cursor's own comes back.
  if (core_->running())
    for (std::shared_ptr<void>& object : *saved) core_->release_next_update(std::move(object));
  // Drops the references in either case; when the core is not running they are released here at
  // once. Only then is the cursor asked to describe its row anew.
  saved->clear();
  if (menu) menu->notify_cursor();
}

void youriki_menu_t::explain(std::int32_t text_id) {
  const std::shared_ptr<keep_t> saved = take_restore();
  // The box holds the menu weakly, so it does not keep a closed menu alive. If the menu is gone
  // when the answer comes, the saved descriptions are just let go.
  const std::weak_ptr<youriki_menu_t> weak =
      std::static_pointer_cast<youriki_menu_t>(std::shared_ptr<camp::node_t>(weak_from_this().lock()));
  message_boxes().notice(*system, youriki_text(0, text_id), [weak, saved] {
    if (const auto self = weak.lock())
      self->restore(saved);
    else
      saved->clear();
  });
}

void youriki_menu_t::on_decide(const menu2::CMenu2Item*, const any::CAny* value, inputter::state_t& state, bool) {
  // Keeps the menu alive to the end of this method, because suicide may give up the other
  // references to it.
  const std::shared_ptr<camp::node_t> hold = weak_from_this().lock();
  const std::int32_t valet = row ? row->valet_id : 0;
  if (is_youriki_integer(value)) {
    const std::int64_t id = value->get_int64();
    if (id == kYourikiBack) {
      sound::play_se("se002");
      state.input_ready = false;
      suicide();
    } else if (id == kYourikiReset) {
      const std::shared_ptr<keep_t> saved = take_restore();
      const std::weak_ptr<youriki_menu_t> weak = std::static_pointer_cast<youriki_menu_t>(hold);
      system_t* camp = system;
      sound::play_se("se001");
      message_boxes().query(*system, basic_string_t(std::string_view(with_name(254, valet))),
                            [weak, saved, camp, valet](bool yes) {
                              const std::shared_ptr<youriki_menu_t> self = weak.lock();
                              if (!self) {
                                saved->clear();
                                return;
                              }
                              if (yes) data::set_valet_youriki_rank(valet, 0);
                              // The rank is read back after the reset. A "no" and a reset that
                              // left a rank above 0 end the same way: the description returns and
                              // the menu stays open.
                              if (!yes || data::valet_youriki_rank(valet) != 0) {
                                self->restore(saved);
                                return;
                              }
                              self->refresh();
                              sound::play_se("ef098");
                              print_log("camp: %s went back to youriki rank 0", youriki_text(1, valet).c_str());
                              message_boxes().notice(
                                  *camp, basic_string_t(std::string_view(with_name(255, valet))), [weak, saved] {
                                    // The rank list closes only after this second box is answered,
                                    // so the saved descriptions are carried on to here.
                                    if (const auto again = weak.lock()) {
                                      again->restore(saved);
                                      again->suicide();
                                    } else {
                                      saved->clear();
                                    }
                                  });
                            });
    } else if (id == kYourikiNoReset) {
      explain(kYourikiNoReset);
      sound::play_se("se003");
    } else {
      sound::play_se("se003");
    }
    return;
  }
  const skill_t* s = value ? value->boxed<skill_t>() : nullptr;
  if (!s || !row) {
    sound::play_se("se003");
    return;
  }
  switch (s->state) {
    case 0: {
      // The order matters: progress.take comes before the raise and report after it, so what was
      // taken is the valet before the purchase.
      valet_progress_t progress;
      progress.valet = valet;
      progress.take(valet);
      // The state in the row dates from the last build, so the raise itself has the final word. If
      // it refuses, the menu stays open and nothing is reported.
      if (!data::try_raise_youriki_rank(valet, s->rank_gain).raised) {
        sound::play_se("se003");
        return;
      }
      print_log("camp: %s reached youriki rank %d", youriki_text(1, valet).c_str(), data::valet_youriki_rank(valet));
      // Both tokens are held in named locals so that they live until the return, past the report
      // and the closing; as temporaries they would be dropped at once.
      const std::shared_ptr<void> sheet = show_purchase(*system, valet, 3);
      const std::shared_ptr<void> ranks = show_youriki_ranks(valet, 0);
      progress.report(*system, nullptr, kValetReportShift);
      state.input_ready = false;
      suicide();
      return;
    }
    case 2: explain(227); break;
    case 3: explain(228); break;
    case 4: explain(158); break;
    // State 1 has no notice of its own and only plays the refusal sound below.
    default: break;
  }
  sound::play_se("se003");
}

}  // namespace ostrel::camp
