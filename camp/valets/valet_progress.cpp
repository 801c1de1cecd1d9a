/*
 * Compares a valet before and after a change and turns the difference into a notice. The caller
 * sets `valet` and calls take before the change; report, called after it, has report_text take a
 * second snapshot into a local object and compare the two. The kept objects then pass to the
 * notice's callback, so the progress object itself may be a short-lived local.
 */
#include "camp/valets/valet_progress.h"

#include <algorithm>
#include <utility>

#include "base/checked_format.h"
#include "camp/message_boxes.h"
#include "camp/system.h"
#include "data/btText.h"
#include "data/valets.h"
#include "data/youkon.h"

namespace ostrel::camp {

namespace {

constexpr std::int32_t kYoukonValueLimit = 0xFF;

std::string progress_line(std::int32_t id, format_arg_t value) {
  std::string out;
  format_checked(out, data::text_t::instance().find(0, id).c_str(), {value});
  return out;
}

// An entry with flag 0 does not count as held, so a skill whose flag goes from 0 to 1 is reported
// as new.
bool has_flagged(const std::vector<valet_progress_t::skill_t>& skills, std::int32_t skill_id) {
  return std::any_of(skills.begin(), skills.end(),
                     [&](const valet_progress_t::skill_t& s) { return s.flag != 0 && s.skill_id == skill_id; });
}

}  // namespace

// Part 2 reaching 5 gives 0x2C010205. Both numbers are cut to a byte, so a value of 256 would name
// the same text as 0; take keeps the parts within that range.
std::int32_t youkon_step_text_id(std::int32_t part, std::int32_t value) {
  return 0x2C000000 + 0x10000 + (part & 0xFF) * 0x100 + (value & 0xFF);
}

void valet_progress_t::take(std::int32_t valet_id) {
  const data::valet_record_t* record = data::valet_record(valet_id);
  level = !record ? 0 : buildup_state ? data::valet_buildup_level(valet_id) : record->levels.level;
  rank = record ? data::valet_youriki_rank(valet_id) : 0;
  skills.clear();
  for (int i = 0; i < 4; ++i) youkon[i] = 0;
  if (!record) return;
  for (int i = 1; i <= 3; ++i) youkon[i] = std::clamp(record->youkon[i], 0, kYoukonValueLimit);
  // Must come after level and rank are set, since the skills are looked up for those two values.
  for (const info::slot_ref_t& ref : data::valet_master_skills(valet_id, level, rank))
    if (ref.slot) skills.push_back({ref.slot->skill_id, ref.flag});
}

std::string valet_progress_t::report_text() const {
  valet_progress_t now;
  // The second snapshot must read the level the same way as the first, or a build-up level would
  // be compared with a current one.
  now.buildup_state = buildup_state;
  now.take(valet);
  data::text_t& texts = data::text_t::instance();
  std::vector<std::int32_t> ids;
  std::vector<std::string> lines;
  if (rank < now.rank) ids.push_back(240);
  const std::int64_t old_sum = static_cast<std::int64_t>(youkon[1]) + youkon[2] + youkon[3];
  const std::int64_t new_sum = static_cast<std::int64_t>(now.youkon[1]) + now.youkon[2] + now.youkon[3];
  // A rise and a fall to nothing are named, a partial fall is not: 4 to 10 adds 214, 10 to 0 adds
  // 215, 10 to 4 adds neither.
  if (old_sum < new_sum)
    ids.push_back(214);
  else if (old_sum > 0 && new_sum == 0)
    ids.push_back(215);
  if (level < now.level) {
    ids.push_back(239);
    lines.push_back(progress_line(241, now.level));
  }
  for (std::int32_t g = 1; g <= 3; ++g) {
    // Each step passed gets its own line: from 3 to 6 the values 4, 5 and 6 are tried. Variant 1
    // is the second one, so a step with fewer than two variants is skipped.
    for (std::int32_t v = youkon[g] + 1; v <= now.youkon[g]; ++v) {
      const std::int32_t id = youkon_step_text_id(g, v);
      if (texts.variant_count(1, id) < 2) continue;
      lines.push_back(progress_line(242, texts.find_variant(1, id, 1).c_str()));
    }
  }
  for (const skill_t& skill : now.skills) {
    if (skill.flag == 0 || has_flagged(skills, skill.skill_id)) continue;
    lines.push_back(progress_line(243, texts.find(1, skill.skill_id).c_str()));
  }
  if (ids.empty() && lines.empty()) return {};
  std::string text;
  const char* name = texts.find(1, valet).c_str();
  for (const std::int32_t id : ids) text += progress_line(id, name) + "\n";
  if (!lines.empty()) text += "\n";
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::shared_ptr<void> valet_progress_t::report(system_t& system, std::function<void()> callback, float shift) {
  const std::string text = report_text();
  if (text.empty()) {
    keep.clear();
    if (callback) callback();
    return nullptr;
  }
  const basic_string_t shown{std::string_view(text)};
  if (keep.empty()) return message_boxes().notice_shifted(system, shown, std::move(callback), shift);
  // The closure owns the objects through a shared pointer, which keeps it copyable as
  // std::function requires. They are released before the callback runs, so it can build new views
  // without the old ones still held.
  auto kept = std::make_shared<std::vector<std::shared_ptr<void>>>(std::move(keep));
  keep.clear();
  return message_boxes().notice_shifted(
      system, shown,
      [kept, callback = std::move(callback)] {
        kept->clear();
        if (callback) callback();
      },
      shift);
}

}  // namespace ostrel::camp
