// The valet sheet in the balloon and the valet skill rows: what the valet
// menus show of a companion while it has the focus, with a pending change
// (more levels, youkon or youriki) shown in colour.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "base/checked_format.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/camp_figure.h"
#include "data/btConfig.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/fld.h"
#include "data/info_records.h"
#include "data/master_rows.h"
#include "data/master_tables.h"
#include "data/passives.h"
#include "data/unit_params.h"
#include "data/valets.h"
#include "data/youkon.h"
#include "scenario/state/ScriptVariables.h"
#include "ui/widget/font_text.h"

namespace ostrel::camp {

namespace {

// Text markup: a colour tag in brackets opens a coloured stretch and "[]" ends it, as green() and
// the youkon and youriki lines write it.
constexpr const char* kSheetGreen = "[3f7f3f]";
constexpr const char* kSheetBlue = "[3f7fff]";
constexpr const char* kSheetRed = "[ff3f3f]";
// A slot whose first_level holds this value is opened by youriki rank instead of by level, and its
// end_level then holds the rank that opens it.
constexpr std::int16_t kRankSkillLevel = 0x7fff;
// The icons of the resistance chart.
constexpr std::int32_t kChartIcons = 0x2400002e;
constexpr float kSheetUnderline = 2.5f;

const basic_string_t& sheet_text(std::int32_t group, std::int32_t id, std::int32_t variant = 0) {
  return data::text_t::instance().find_variant(group, id, variant);
}

basic_string_t sheet_string(const std::string& s) { return basic_string_t(std::string_view(s)); }

basic_string_t green(const basic_string_t& label) {
  return sheet_string(std::string(kSheetGreen) + std::string(label.view()) + "[]");
}

basic_string_t number_text(std::int64_t value) { return sheet_string(std::to_string(value)); }

// Light blue for a rise, light red for a fall, none for no change.
const char* change_colour(std::int64_t before, std::int64_t after) {
  // Gives just the opening tag, so the caller puts it in front of its text: 10 to 12 gives the
  // blue tag, 12 to 10 the red one, and 10 to 10 an empty string.
  return after > before ? kSheetBlue : after < before ? kSheetRed : "";
}

// The four status values of the valet's unit row at a level, youkon and
// youriki rank: its grown parameters with its own passives and the bonus
// rows of its youkon parts; the first at least 1, all truncated.
data::param_block_t sheet_status(const info::unitinf_t& row, std::int32_t valet_id, std::int32_t level,
                                 const std::int32_t (&youkon)[4], std::int32_t rank) {
  data::param_block_t values = data::unit_params(level, false, false, false, row);
  // A set, so a skill that several slots list counts once for the passives; references without a
  // slot are skipped.
  std::set<std::int32_t> skills;
  for (const info::slot_ref_t& ref : data::valet_master_skills(valet_id, level, rank))
    if (ref.slot) skills.insert(ref.slot->skill_id);
  data::passive_map_ptr holder;
  // Without a passive table the bonuses are skipped and the grown parameters go on alone to the
  // floor and truncation below.
  if (data::passive_map_ptr table = data::unit_passives(holder, row, skills, false)) {
    // Parts are numbered from 1, so youkon[0] is not read. The count goes in the low byte of the
    // row id: part 1 with count 5 adds rows 0x2C010101 to 0x2C010105. The cap of 0xFF keeps the
    // count out of the part's byte, since a 256th row of part 1 would get the id 0x2C010200, which
    // belongs to part 2's range.
    for (std::int32_t w = 1; w <= 3; ++w)
      for (std::int32_t i = 1; i <= std::min(youkon[w], 0xFF); ++i)
        data::add_passive_rows(*table, (0x2C0100 + w) * 0x100 + i, 1);
    values = data::apply_parameter_bonuses(values, *table);
  }
  values[0] = std::max(values[0], 1.0);
  for (double& v : values) v = std::trunc(v);
  return values;
}

// The rating text of the highest positive and the lowest negative rate.
std::int32_t rating_text_id(double positive, double negative) {
  // Both rates become whole percentages, rounded to nearest, with the negative one turned
  // positive. The positive rate is tested first, so it decides whenever it reaches 1 percent: 0.8
  // and -0.9 give 325, while 0 and -0.5 give 327. Rates that round to 0 on both sides give 329.
  const auto a = static_cast<std::int64_t>(positive * 100.0 + 0.5);
  const auto b = static_cast<std::int64_t>(0.5 - negative * 100.0);
  if (a >= 100) return 324;
  if (a >= 80) return 325;
  if (a >= 1) return 326;
  if (b >= 80) return 328;
  if (b >= 1) return 327;
  return 329;
}

using rates_t = std::map<std::int32_t, std::pair<double, double>>;

// The master row's skills up to the level limit and the youriki rank
// limit, in slot order.
std::vector<const info::skill_slot_t*> reachable_slots(std::int32_t valet_id) {
  // The pointers lead into the master row itself, so they are good for as long as that row stays
  // in its table. An id without a row gives an empty list.
  std::vector<const info::skill_slot_t*> out;
  const info::masterinf_t* row = fld_t<info::masterinf_t>::instance().find(valet_id);
  if (!row) return out;
  const std::int32_t level_limit = data::valet_max_level();
  const std::int32_t rank_limit = data::valet_youriki_rank_limit(valet_id);
  for (const info::skill_slot_t& slot : row->slots) {
    if (slot.skill_id == 0) continue;
    // The two kinds of slot are measured against different limits. With a rank limit of 5, a rank
    // slot with end_level 6 is left out whatever the level limit is; an ordinary slot is judged by
    // first_level alone.
    if (slot.first_level == kRankSkillLevel ? slot.end_level <= rank_limit : slot.first_level <= level_limit)
      out.push_back(&slot);
  }
  return out;
}

// The skill ids open at a given level and rank, as a set for the membership tests in
// valet_skill_rows, which builds one for the present state and one for the target.
std::set<std::int32_t> window_skills(std::int32_t valet_id, std::int32_t level, std::int32_t rank) {
  std::set<std::int32_t> out;
  for (const info::slot_ref_t& ref : data::valet_master_skills(valet_id, level, rank))
    if (ref.slot) out.insert(ref.slot->skill_id);
  return out;
}

// Whether a passive row of the valet is left out of the parentheses.
bool passive_excluded(const info::passiveinf_t& row, const std::vector<const info::skill_slot_t*>& slots) {
  // A row that requires no skill is kept, whatever its flags.
  if (row.requirement == 0) return false;
  const auto found = std::find_if(slots.begin(), slots.end(),
                                  [&](const info::skill_slot_t* s) { return s->skill_id == row.requirement; });
  const bool listed = found != slots.end();
  // Flag 0x04 turns the test round: such a row is dropped when its required skill is among the
  // reachable slots, and kept when it is not.
  if (row.flags & 0x04) return listed;
  // Without the flag, a row stays only if its required skill is listed with a first level of 1 or
  // less. A skill first reached at level 10, or by rank, takes the row out.
  return !listed || (*found)->first_level == kRankSkillLevel || (*found)->first_level > 1;
}

// "(a, b, c)" of what the valet's passive rows give, for a passive skill
// named `name`; the skills named there join `covered`.
std::string passive_suffix(std::int32_t valet_id, const std::string& name,
                           const std::vector<const info::skill_slot_t*>& slots, std::set<std::int32_t>& covered) {
  std::vector<std::int32_t> ids;
  std::vector<std::string> plain, marked;
  const auto [first, last] = fld_t<info::passiveinf_t>::instance().equal_range(valet_id);
  for (const info::passiveinf_t* row = first; row != last; ++row) {
    if (passive_excluded(*row, slots)) continue;
    // A kind 2 row contributes the skill id in its first argument, kinds 19 and 21 a fixed text,
    // and other kinds the variant 3 text of the skill they require, unless that skill is already
    // covered.
    if (row->kind == 2) {
      if (row->args[0] != 0) ids.push_back(row->args[0]);
    } else if (row->kind == 19 || row->kind == 21) {
      plain.emplace_back(sheet_text(0, row->kind == 19 ? 388 : 389).view());
    } else if (row->requirement != 0 && !covered.count(row->requirement)) {
      const basic_string_t& tied = sheet_text(1, row->requirement, 3);
      // Skipping empty texts also keeps substr(1) below within its range. Under a name starting
      // with '@' the first character of the tied text is cut and the rest goes to the list written
      // last.
      if (!tied.empty()) {
        if (!name.empty() && name[0] == '@')
          marked.emplace_back(std::string(tied.view()).substr(1));
        else
          plain.emplace_back(tied.view());
      }
    }
    // Done for each row that was not excluded, whatever its kind, so a later row tied to the same
    // skill adds no second text. Rows with flag 0x04 insert 0, which covers nothing, because slots
    // with skill id 0 were dropped in reachable_slots.
    covered.insert((row->flags & 0x04) ? 0 : row->requirement);
  }
  // Sorting first is what lets unique() remove duplicates, as it compares neighbours only. It also
  // fixes the order shown: skill ids by number, then the plain and the marked texts by their
  // characters.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  for (auto* list : {&plain, &marked}) {
    std::sort(list->begin(), list->end());
    list->erase(std::unique(list->begin(), list->end()), list->end());
  }
  // With nothing to list the suffix is empty, so the skill name stands without a bare "()".
  if (ids.empty() && plain.empty() && marked.empty()) return {};
  const std::string separator(sheet_text(0, 29, 1).view());
  std::string out = "(";
  bool first_entry = true;
  const auto put = [&](const std::string& s) {
    if (!first_entry) out += separator;
    out += s;
    first_entry = false;
  };
  for (const std::int32_t id : ids) put(std::string(sheet_text(1, id).view()));
  for (const std::string& s : plain) put(s);
  for (const std::string& s : marked) put(s);
  return out + ")";
}

}  // namespace

// Builds a row for each reachable slot by comparing the skills open now with those open at the
// target state. Rows are added to the end of out, which is not cleared. Each row keeps a pointer
// to its slot, so a caller can place it by level or rank.
void valet_skill_rows(std::int32_t valet_id, std::int32_t target_level, std::int32_t target_rank,
                      const basic_string_t& marker, std::vector<valet_skill_row_t>& out) {
  const data::valet_record_t* record = data::valet_record(valet_id);
  // A valet without a record counts as level 0 for the present state.
  const std::int32_t stored_level = record ? record->levels.level : 0;
  const std::set<std::int32_t> now = window_skills(valet_id, stored_level, data::valet_youriki_rank(valet_id));
  const std::set<std::int32_t> target = window_skills(valet_id, target_level, target_rank);
  const std::vector<const info::skill_slot_t*> slots = reachable_slots(valet_id);
  std::set<std::int32_t> covered;
  auto& skill_table = fld_t<info::skillinf_t>::instance();
  for (const info::skill_slot_t* slot : slots) {
    const bool rank_skill = slot->first_level == kRankSkillLevel && slot->end_level < 10;
    // A skill already named in the parentheses of an earlier row gets no row of its own, except
    // rank skills below 10. This depends on slot order, since covered fills up while the rows are
    // being made.
    if (covered.count(slot->skill_id) && !rank_skill) continue;
    // A slot not open at the target state shows a fixed text in place of its name. That includes a
    // skill open now which the pending change would take away.
    if (!target.count(slot->skill_id)) {
      out.push_back({false, slot, sheet_text(0, 147)});
      continue;
    }
    std::string name(sheet_text(1, slot->skill_id).view());
    std::string text = name;
    const info::skillinf_t* skill = skill_table.find(slot->skill_id);
    if (skill && (skill->flags84 & 0x80u)) text += passive_suffix(valet_id, name, slots, covered);
    // Comes after the suffix, so the marker stands before the whole text and the suffix still sees
    // the bare name, whose first character it tests for '@'.
    if (!now.count(slot->skill_id)) text = std::string(marker.view()) + text;
    out.push_back({true, slot, sheet_string(text)});
  }
}

// One list shared by all viewers. It holds weak pointers, so a flag counts for as long as some
// owner elsewhere keeps it alive.
std::vector<std::weak_ptr<bool>>& balloon_viewer_t::description_flags() {
  static std::vector<std::weak_ptr<bool>> flags;
  return flags;
}

// The newest flag still alive decides, and with none left the answer is false. Expired flags are
// removed from the back only; one in the middle stays until those after it are gone, which does no
// harm because just the last entry is read.
bool balloon_viewer_t::description_flag() {
  auto& flags = description_flags();
  while (!flags.empty() && flags.back().expired()) flags.pop_back();
  if (flags.empty()) return false;
  const std::shared_ptr<bool> newest = flags.back().lock();
  return newest && *newest;
}

// Chooses which level the sheet shows and leaves the drawing to describe_valet_at. The buildup
// level is used outside a dungeon while the newest description flag is true. An id of 0 or one
// without a record gives a null token.
balloon_viewer_t::token_t balloon_viewer_t::describe_valet(std::int32_t valet_id, const valet_change_t& change) {
  if (valet_id == 0 || !data::valet_record(valet_id)) return nullptr;
  if (!system->io->in_dungeon() && description_flag()) {
    // Must be in place before the buildup level is read and stay until the sheet is written; as a
    // local it ends after the return expression has been worked out.
    const data::buildup_scope_t scope(valet_id);
    return describe_valet_at(valet_id, data::valet_buildup_level(valet_id), change);
  }
  // Neither positive nor -1, so levels() shows the stored level and still adds the row for the
  // level the experience reaches.
  return describe_valet_at(valet_id, -2, change);
}

namespace {

using entry_handle_t = balloon_viewer_t::entry_handle_t;
using valet_change_t = balloon_viewer_t::valet_change_t;

// One valet sheet being written into a balloon entry, section by section in
// the order the entry's parts are drawn.
class valet_sheet_t {
 public:
  // Keeps references to the viewer, entry, record and change, so these must outlive the sheet. The
  // sections are not independent: youkon() has to run before status(), which reads deltas_, and
  // levels() before skills(), which reads new_level_.
  valet_sheet_t(balloon_viewer_t& viewer, const entry_handle_t& entry, std::int32_t valet_id,
                const data::valet_record_t& record, std::int32_t level_arg, const valet_change_t& change)
      : viewer_(viewer), entry_(entry), valet_id_(valet_id), record_(record), level_arg_(level_arg), change_(change) {}

  // Name, with its shortcut marker.
  void name() {
    viewer_.add_text_left(entry_, 1, sheet_text(1, valet_id_), false, false, 0.0);
    if (change_.shortcut_word != 0)
      viewer_.add_text_left(entry_, 1, balloon_viewer_t::shortcut_marker(change_.shortcut_word, 0), true, false, 30.0);
  }

  // Youkon: the stored count with the pending deltas, out of the limit.
  void youkon() {
    const balloon_viewer_t::youkon_change_t& yk = change_.youkon;
    // Adds onto deltas_, so this section may run once per sheet; a second run would count the
    // deltas twice.
    if (yk.deltas)
      for (int i = 0; i < 3; ++i) deltas_ += yk.deltas[i];
    const std::int64_t stored = yk.ignore_stored ? 0 : data::valet_youkon(valet_id_, 4);
    const std::int64_t youkon = stored + deltas_;
    const char* youkon_colour = "";
    if (!yk.ignore_stored) {
      // A direction given by the caller outranks the sum for the colour. Deltas of +2 and -2 leave
      // the count unchanged, yet a direction of 1 still shows it in blue.
      const std::int64_t sign = yk.direction != 0 ? yk.direction : deltas_;
      youkon_colour = sign > 0 ? kSheetBlue : sign < 0 ? kSheetRed : "";
    }
    viewer_.add_text_left(entry_, 1, sheet_text(0, 210), false, false, 75.0);
    viewer_.add_text_left(entry_, 1, green(sheet_text(0, 209)), false, false, 77.0);
    std::string line;
    // The sum is 64 bits wide but %d takes a 32-bit value, hence the clamp before the cast.
    format_checked(line, "%s%d[] / %2d",
                   {youkon_colour, static_cast<std::int32_t>(std::clamp<std::int64_t>(youkon, INT32_MIN, INT32_MAX)),
                    data::config_t::instance().get_int(177, 50)});
    viewer_.add_text_right(entry_, 1, sheet_string(line), 89.0);
    if (change_.mode == 2) viewer_.add_under_line(entry_, 1, kSheetUnderline, 75.0, 89.0);
  }

  // Youriki: the points and the next rank's threshold.
  void youriki() {
    // At the top rank there is no further threshold, so the cap's own is shown: with a cap of 9,
    // ranks 8 and 9 both give 9. A negative rank gives 0 at the lowest.
    const std::int32_t next = std::min(data::config_t::instance().get_int(187, 0), std::max(0, rank_ + 1));
    std::int64_t points = data::valet_youriki(valet_id_);
    const char* points_colour = "";
    if (change_.youriki.set) {
      // The delta is subtracted, so its sign is opposite to the effect on the points: 5 points
      // with a delta of 2 show as 3 in red, and with a delta of -2 as 7 in blue.
      points -= change_.youriki.delta;
      points_colour = change_.youriki.delta < 0 ? kSheetBlue : change_.youriki.delta > 0 ? kSheetRed : "";
    }
    viewer_.add_text_left(entry_, 1, green(sheet_text(0, 224)), false, false, 57.0);
    std::string line;
    format_checked(line, "%s%d[] /",
                   {points_colour, static_cast<std::int32_t>(std::clamp<std::int64_t>(points, INT32_MIN, INT32_MAX))});
    viewer_.add_text_right(entry_, 1, sheet_string(line), 66.9);
    viewer_.add_text_right(entry_, 1, number_text(data::youriki_rank_threshold(next)), 71.0);
    if (change_.mode == 3) viewer_.add_under_line(entry_, 1, kSheetUnderline, 57.0, 71.0);
  }

  // Levels: the one shown, the one the experience reaches, and the one
  // after the change or the experience still needed.
  void levels() {
    viewer_.add_text_left(entry_, 5, green(sheet_text(0, 260)), false, false, 2.0);
    viewer_.add_text_right(entry_, 5, number_text(level_arg_ > 0 ? level_arg_ : stored_level_), 15.0);
    // Takes the larger of the two, so the level reached is not shown below the stored one when the
    // experience alone would give less.
    const std::int32_t computed = std::max(data::level_reached(record_.levels.experience), stored_level_);
    std::int32_t last_row = 5;
    // A level argument of -1 leaves this row out, and the rows below move up by four because they
    // are placed from last_row.
    if (level_arg_ != -1) {
      viewer_.add_text_left(entry_, 9, green(sheet_text(0, 261)), false, false, 4.0);
      viewer_.add_text_right(entry_, 9, number_text(computed), 15.0);
      last_row = 9;
    }
    // Set before the branch so that it holds a value on both paths. It is summed in 64 bits, and
    // skills() clamps it later.
    new_level_ = static_cast<std::int64_t>(computed) + change_.levels;
    if (change_.levels != 0) {
      if (new_level_ != computed) {
        const std::string colour = change_colour(computed, new_level_);
        viewer_.add_text_left(entry_, last_row + 4, sheet_string(colour + std::string(sheet_text(0, 20).view())),
                              false, false, 3.0);
        viewer_.add_text_right(entry_, last_row + 4, sheet_string(colour + std::to_string(new_level_)), 15.0);
      }
    } else {
      viewer_.add_text_left(entry_, last_row + 4, green(sheet_text(0, 263)), false, false, 2.0);
      const info::difficultyinf_t* difficulty =
          fld_t<info::difficultyinf_t>::instance().find_level(Script::GetVar("Difficulty"));
      // A difficulty with flag 0x40 shows 0 as the experience needed; if no difficulty row is
      // found, the real remainder is shown.
      const bool no_experience = difficulty && (difficulty->flags & 0x40);
      viewer_.add_text_right(entry_, last_row + 8, number_text(no_experience ? 0 : data::remaining_exp(valet_id_)),
                             15.0);
    }
    if (change_.mode == 1) viewer_.add_under_line(entry_, last_row, kSheetUnderline, 2.0, 15.0);
  }

  // Status, and after the change when one is pending and the interface is
  // ready to show numbers.
  void status(bool visible) {
    const info::unitinf_t* unit = data::find_unit_row(valet_id_);
    if (!unit) return;
    // The stored level can be 0, but the parameters are worked out from level 1 upward.
    const std::int32_t level_now = std::max(stored_level_, 1);
    const data::param_block_t values = sheet_status(*unit, valet_id_, level_now, record_.youkon, rank_);
    for (int i = 0; i < 4; ++i) {
      viewer_.add_text_left(entry_, 1 + 4 * i, green(sheet_text(0, 264 + i)), false, false, 18.0);
      // The labels are drawn either way; until the numbers may be shown, a fixed text stands in
      // their place.
      viewer_.add_text_right(entry_, 1 + 4 * i,
                             visible ? number_text(static_cast<std::int64_t>(values[static_cast<std::size_t>(i)]))
                                     : sheet_text(0, 31),
                             27.0);
    }
    const bool pending =
        change_.levels != 0 || deltas_ != 0 || (change_.youriki.set && change_.youriki.delta != 0);
    if (!visible || !pending) return;
    const balloon_viewer_t::youkon_change_t& yk = change_.youkon;
    // Laid out like the record's array, with the parts at 1 to 3 and index 0 unused. The deltas
    // start at 0, hence w - 1: deltas[0] belongs to part 1.
    std::int32_t youkon_after[4] = {0, 0, 0, 0};
    for (int w = 1; w <= 3; ++w)
      youkon_after[w] = (yk.ignore_stored ? 0 : record_.youkon[w]) + (yk.deltas ? yk.deltas[w - 1] : 0);
    // Added in 64 bits and then clamped, so a large change cannot overflow and a fall stops at 1:
    // level 3 with a change of -5 gives 1.
    const auto level_after = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(level_now) + change_.levels, 1, INT32_MAX));
    const data::param_block_t after = sheet_status(*unit, valet_id_, level_after, youkon_after, target_rank());
    // Compares the values as shown, already truncated by sheet_status. A rise from 41.2 to 41.9 is
    // 41 on both sides and gets no colour.
    for (int i = 0; i < 4; ++i) {
      const auto b = static_cast<std::int64_t>(values[static_cast<std::size_t>(i)]);
      const auto a = static_cast<std::int64_t>(after[static_cast<std::size_t>(i)]);
      const std::string colour = change_colour(b, a);
      viewer_.add_text_left(entry_, 1 + 4 * i, sheet_string(colour + std::string(sheet_text(0, 20).view())), false,
                            false, 27.5);
      viewer_.add_text_right(entry_, 1 + 4 * i, sheet_string(colour + std::to_string(a)), 34.0);
    }
  }

  // The resistance chart of the conditions and the three classes, with the
  // special tags right of it.
  void resistance_chart() {
    // The chart goes where levels() leaves room. Normally the experience needed ends at row 17,
    // column 15, so the chart starts to its right at column 18. With -1 that column ends at row 13
    // and the chart fits beneath it.
    const std::int32_t chart_row = level_arg_ == -1 ? 18 : 17;
    const double chart_column = level_arg_ == -1 ? 2.0 : 18.0;
    rates_t conditions, classes;
    std::ostringstream tags;
    const auto [first, last] = fld_t<info::passiveinf_t>::instance().equal_range(valet_id_);
    for (const info::passiveinf_t* row = first; row != last; ++row) {
      if (row->kind == 3 || row->kind == 5) {
        auto& slot = (row->kind == 3 ? conditions : classes)[row->args[0]];
        // The new pair starts at 0 and 0, so first stays at or above 0 and second at or below it.
        // Rates are not added up: factors 0.5, 0.8 and -0.3 for one key leave 0.8 and -0.3.
        slot.first = std::max<double>(slot.first, row->factor);
        slot.second = std::min<double>(slot.second, row->factor);
      } else if (row->kind == 138) {
        tags << ' ' << sheet_text(0, row->args[0]).view();
      }
    }
    // The icon sheet applies to texts added until the matching pop_back below. A return between
    // the two would leave it in force for later texts.
    viewer_.icon_sheets.push_back(widget::font_text_t::make_icons(kChartIcons));
    viewer_.add_text_left(entry_, chart_row, green(sheet_text(0, 270)), false, false, chart_column);
    double cursor = chart_column + 0.25;
    const auto rating = [&](const rates_t& table, std::int32_t key, const basic_string_t& name) {
      if (name.empty()) return;
      viewer_.add_text_left(entry_, chart_row, green(name), false, false, cursor);
      const auto found = table.find(key);
      // A key without passive rows gets the same text as rates of zero.
      const std::int32_t id = found == table.end() ? 329 : rating_text_id(found->second.first, found->second.second);
      viewer_.add_text_left(entry_, chart_row, sheet_text(0, id), false, false, cursor + 2.05);
    };
    auto& condition_table = fld_t<info::conditioninf_t>::instance();
    for (const info::conditioninf_t* c = condition_table.begin(); c != condition_table.end(); ++c) {
      if (!(c->flags & 0x01)) continue;
      // Moves on before drawing, so the first entry stands 5.5 right of the chart's label. A
      // condition without a name still uses up its space.
      cursor += 5.25;
      rating(conditions, c->id, sheet_text(1, c->id, 2));
    }
    cursor += 1.05;
    for (std::int32_t d = 0; d < 3; ++d) {
      cursor += 5.25;
      rating(classes, d, sheet_text(3, d));
    }
    viewer_.icon_sheets.pop_back();
    const std::string special = tags.str();
    if (!special.empty()) viewer_.add_text_right(entry_, 17, sheet_string(special), 89.0);
  }

  // The skills at the target state: the rank skills in their own column,
  // the others two to a line after the first.
  void skills() {
    std::vector<valet_skill_row_t> rows;
    // Without a pending level change the stored level is used, not the higher one the experience
    // may reach.
    const std::int32_t target_level =
        change_.levels != 0 ? static_cast<std::int32_t>(std::clamp<std::int64_t>(new_level_, 0, INT32_MAX))
                            : stored_level_;
    valet_skill_rows(valet_id_, target_level, target_rank(), sheet_string(kSheetBlue), rows);
    std::int32_t further = 0;
    bool first_skill = true;
    for (const valet_skill_row_t& skill : rows) {
      const info::skill_slot_t& slot = *skill.slot;
      // Ranks 1 to 9 fix the row directly, so rank 3 goes to row 13 whatever else is listed. A
      // rank slot outside that range is placed among the ordinary skills.
      if (slot.first_level == kRankSkillLevel && slot.end_level >= 1 && slot.end_level <= 9) {
        viewer_.add_text_left(entry_, 4 * slot.end_level + 1, skill.text, false, false, 69.5);
      } else if (first_skill) {
        viewer_.add_text_left(entry_, 5, skill.text, false, false, 35.5);
        first_skill = false;
      } else {
        // The first skill has row 5 to itself. The second and third share row 9 at columns 35.5
        // and 52.5, the fourth starts row 13, and so on.
        viewer_.add_text_left(entry_, 9 + 4 * (further / 2), skill.text, false, false, 35.5 + 17.0 * (further % 2));
        ++further;
      }
    }
  }

 private:
  std::int32_t target_rank() const { return rank_ + (change_.youriki.set ? change_.youriki.delta : 0); }

  balloon_viewer_t& viewer_;
  const entry_handle_t& entry_;
  const std::int32_t valet_id_;
  const data::valet_record_t& record_;
  const std::int32_t level_arg_;
  const valet_change_t& change_;
  // Initialised from valet_id_, and stored_level_ below from record_. Members are set up in order
  // of declaration, so both must stay after the ones they read.
  const std::int32_t rank_ = data::valet_youriki_rank(valet_id_);
  const std::int32_t stored_level_ = record_.levels.level;
  // Set by the sections that work them out: the youkon deltas' sum, the
  // level after the change.
  std::int64_t deltas_ = 0;
  std::int64_t new_level_ = 0;
};

}  // namespace

// Writes the sheet into a new entry and adds the valet's figure. The returned token owns both the
// entry's token and the figure, so the caller lets go of them together by dropping it.
balloon_viewer_t::token_t balloon_viewer_t::describe_valet_at(std::int32_t valet_id, std::int32_t level_arg,
                                                             const valet_change_t& change) {
  const data::valet_record_t* record = data::valet_record(valet_id);
  if (valet_id == 0 || !record) return nullptr;
  const entry_handle_t entry = begin_entry();
  valet_sheet_t sheet(*this, entry, valet_id, *record, level_arg, change);
  // Keep this order: status() and skills() use results left behind by youkon() and levels().
  sheet.name();
  sheet.youkon();
  sheet.youriki();
  sheet.levels();
  sheet.status(system->io->is_ready());
  sheet.resistance_chart();
  sheet.skills();
  std::shared_ptr<void> figure = show_figure(*system, valet_id);
  return std::make_shared<std::pair<std::shared_ptr<int>, std::shared_ptr<void>>>(entry.token, std::move(figure));
}

}  // namespace ostrel::camp
