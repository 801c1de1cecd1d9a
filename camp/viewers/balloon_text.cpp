// The balloon's row descriptions: how a balloon_text is cut into lines, and what
// the rows of items, skills and plain texts show.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "base/checked_format.h"
#include "base/data_regex.h"
#include "base/float_cast.h"
#include "camp/items/effect_part.h"
#include "camp/system.h"
#include "camp/viewers/balloon_viewer.h"
#include "camp/viewers/passive_lines.h"
#include "data/btText.h"
#include "data/camp_io.h"
#include "data/effect_rows.h"
#include "data/fld.h"
#include "data/game_sections.h"
#include "data/info_records.h"
#include "data/item.h"
#include "data/master_tables.h"
#include "data/passives.h"
#include "host/text/text.h"

namespace ostrel::camp {

namespace {

// Colour tags of the phrases.
constexpr const char* kGreen = "[3f7f3f]";
constexpr const char* kOrange = "[ff4020]";
constexpr const char* kViolet = "[4020ff]";
constexpr const char* kTeal = "[037251]";
// In attribute_line light red marks a comparison that loses and light blue one that gains.
constexpr const char* kLightRed = "[ff3f3f]";
constexpr const char* kLightBlue = "[3f7fff]";

// Variant 0 is the title or name; describe_text takes variant 1 as the body, and describe_skill
// takes variant 2 as the short name.
const basic_string_t& balloon_text(std::int32_t group, std::int32_t id, std::int32_t variant = 0) {
  return data::text_t::instance().find_variant(group, id, variant);
}

std::string balloon_str(const basic_string_t& t) { return std::string(t.view()); }
basic_string_t balloon_shared(const std::string& s) { return basic_string_t(std::string_view(s)); }

// Text (0, id) used as a format; a format that asks for other values than
// those given formats to nothing.
std::string balloon_formatted(std::int32_t id, std::initializer_list<format_arg_t> values) {
  std::string out;
  format_checked(out, balloon_text(0, id).c_str(), values);
  return out;
}

// Rounded to the balloon_nearest integer with halves to the even neighbour; NaN
// gives 0.
std::int32_t balloon_nearest(double v) { return saturate_to_int32(std::nearbyint(v)); }

// "+" before a number that is not negative.
std::string balloon_signed(std::int64_t v) { return std::string(v >= 0 ? "+" : "").append(std::to_string(v)); }

struct phrase_t {
  std::int32_t text_id = 0;
  const char* colour = nullptr;
  // The rate is shown even when it is exactly 1.
  bool forced = false;
};

// The phrase of the first effect row that tells what the skill does.
bool telling_phrase(const info::skillinf_t& row, phrase_t& out) {
  const effect_part_t p = effect_part_of(row);
  // Stats 1 to 4 take the texts 361 to 364: stat 2 gives text 362 in orange. Only stat 4 forces
  // its rate to be shown. Another index is refused, which also keeps the colour table within its
  // bounds.
  if (row.effect_type == 3) {
    static constexpr const char* kColours[4] = {kGreen, kOrange, kGreen, kViolet};
    if (p.stat_index < 1 || p.stat_index > 4) return false;
    out = {360 + p.stat_index, kColours[p.stat_index - 1], p.stat_index == 4};
    return true;
  }
  if (row.effect_type == 2 && !(p.flags[1] & 0x08) && !(p.flags[0] & 0x30)) {
    // The bits are tested in this order and the first one set decides. A row with none of them
    // gets text 362 in orange, the same phrase as stat 2 above.
    if (p.flags[1] & 0x10)
      out = {355, kGreen, false};
    else if (p.flags[0] & 0x04)
      out = {360, kGreen, false};
    else if (p.flags[0] & 0x08)
      out = {361, kGreen, false};
    else if (p.flags[0] & 0x02)
      out = {364, kViolet, true};
    else
      out = {362, kOrange, false};
    return true;
  }
  // Not an error: effect_summary goes on to the next effect row.
  return false;
}

// A percentage: v / 100 as a plain number for a raw row, else v and the
// percent balloon_text.
void write_percent(std::ostringstream& s, std::int32_t v, bool raw) {
  // With v = 150 a raw row shows 1.5, another row 150 followed by text 13.
  if (raw)
    s << static_cast<double>(v) / 100.0;
  else
    s << v << balloon_str(balloon_text(0, 13));
}

// Writes, in this order, the teal lead, the phrase with its rate, the amount, and the chance. With
// rate 1.5, amount 20 and chance 0.5 the phrase comes in brackets with 150 percent and 20, and 50
// percent follows the closing bracket.
void write_phrase(std::ostringstream& s, const info::skillinf_t& row, const phrase_t& phrase, bool first_teal,
                  bool brief) {
  const effect_part_t p = effect_part_of(row);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A brief row hides its numbers: the rate counts as unknown and is written as 100 percent, while
  // amount and chance are left out.
  const double rate = brief ? nan : p.multiplier;
  const double amount = brief ? 0.0 : p.addend;
  const double chance = brief ? nan : p.factor;
  const bool raw = (p.flags[2] & 0x80) != 0;
  const bool amount_counts = !std::isnan(amount) && amount != 0.0;
  // Settled before anything is written, because the opening bracket comes first and the closing
  // one must match it. A chance of exactly 1 is not worth a mention and gets no brackets.
  const bool chance_counts = !std::isnan(chance) && chance != 1.0;
  if (chance_counts) s << "(";
  if (first_teal) s << kTeal << balloon_str(balloon_text(0, 359)) << "[]" << balloon_str(balloon_text(0, 11));
  // A rate of 0 drops the phrase altogether and leaves just the amount, if there is one. An
  // unknown rate still shows the phrase.
  if (std::isnan(rate) || rate != 0.0) {
    s << phrase.colour << balloon_str(balloon_text(0, phrase.text_id)) << "[]";
    // A rate of exactly 1 is left out when an amount follows it, so rate 1 with amount 20 shows
    // the phrase and the 20. Without an amount the 100 percent is written, as there would be no
    // number otherwise.
    if (!(!phrase.forced && rate == 1.0 && amount_counts)) {
      s << balloon_str(balloon_text(0, 11));
      write_percent(s, balloon_nearest((std::isnan(rate) ? 1.0 : rate) * 100.0), raw);
    }
  }
  if (amount_counts) {
    // The sign comes from text 9 or 10, so a negative amount is negated before it is written.
    if (amount > 0.0) s << balloon_str(balloon_text(0, 9)) << amount;
    if (amount < 0.0) s << balloon_str(balloon_text(0, 10)) << -amount;
  }
  if (chance_counts) {
    s << ")" << balloon_str(balloon_text(0, 11));
    write_percent(s, balloon_nearest(chance * 100.0), raw);
  }
}

bool balloon_lead_byte(unsigned char c) { return host::text::is_lead_byte(c); }

// The expression of balloon_text (0, 235), compiled on first use and again only
// when the balloon_text table gives another one.
const data_regex_t& extra_text_expression() {
  // Use the reference at once and do not store it: a later call that finds another pattern in the
  // table replaces the expression behind it.
  static std::mutex lock;
  static std::unique_ptr<data_regex_t> expression;
  static std::string source;
  std::lock_guard<std::mutex> hold(lock);
  const basic_string_t& pattern = balloon_text(0, 235);
  if (!expression || source != pattern.view()) {
    source = std::string(pattern.view());
    expression = std::make_unique<data_regex_t>(host::text::cp932_to_wide(source), "btText (0, 235)");
  }
  return *expression;
}

}  // namespace

// Each line comes with the advance that follows it: 1 after a lone line feed, 4 after any other
// break and after the last line. "ab/c\nd" gives ab with 4, c with 1 and d with 4. Two breaks in a
// row give an empty line between them, but a break at the very end adds none, and an empty text
// gives no lines.
std::vector<std::pair<basic_string_t, std::int32_t>> balloon_viewer_t::split_lines(const basic_string_t& value) {
  std::vector<std::pair<basic_string_t, std::int32_t>> lines;
  const std::string_view t = value.view();
  std::size_t start = 0;
  std::size_t i = 0;
  // end is where the separator begins and next is the first byte after it, so the separator itself
  // lands in neither line.
  const auto cut = [&](std::size_t end, std::size_t next, std::int32_t advance) {
    lines.emplace_back(basic_string_t(t.substr(start, end - start)), advance);
    start = i = next;
  };
  while (i < t.size()) {
    const auto c = static_cast<unsigned char>(t[i]);
    // A double-byte character is stepped over whole. Its second byte may itself lie in the lead
    // byte range, and testing it alone would put the rest of the text out of step.
    if (balloon_lead_byte(c)) {
      // A lone lead byte at the end is one character.
      i += i + 1 < t.size() ? 2 : 1;
    } else if (c == '\r') {
      // A carriage return and the line feed after it are one break; cut apart they would leave an
      // extra empty line.
      cut(i, i + 1 < t.size() && t[i + 1] == '\n' ? i + 2 : i + 1, 4);
    } else if (c == '\n') {
      cut(i, i + 1, 1);
    } else if (c == '/') {
      cut(i, i + 1, 4);
    } else {
      ++i;
    }
  }
  if (start < t.size()) lines.emplace_back(basic_string_t(t.substr(start)), 4);
  return lines;
}

balloon_viewer_t::token_t balloon_viewer_t::describe_texts(const basic_string_t& title, const basic_string_t& body,
                                                           bool title_tags, bool body_tags) {
  const entry_handle_t entry = begin_entry();
  add_text_left(entry, 1, title, false, title_tags, 0.0);
  add_text_left(entry, 5, body, true, body_tags, 0.0);
  return entry.token;
}

balloon_viewer_t::token_t balloon_viewer_t::describe_text(std::int32_t id) {
  return describe_texts(balloon_text(0, id), balloon_text(0, id, 1), false, false);
}

balloon_viewer_t::token_t balloon_viewer_t::describe_item_text(std::int32_t id, const data::item_t& in) {
  const entry_handle_t entry = begin_entry();
  add_text_left(entry, 1, balloon_text(0, id), true, false, 0.0);
  add_text_left(entry, 5, balloon_text(0, id, 1), true, false, 0.0);
  // A copy, because attribute_line takes the item by non-const reference and the caller's item is
  // const.
  data::item_t item = in;
  // Only the texts 102 to 104 get a line about the item, and only when it is identified and has a
  // master row.
  if (id < 102 || id > 104 || !item.identified() || !item.master) return entry.token;
  const info::unitinf_t& master = *item.master;
  const std::int32_t kind = master.kind;
  const auto flattened_at = [&](std::int32_t row, const basic_string_t& t) {
    add_text_left(entry, row, flatten_extra_text(t), true, false, 2.0);
  };
  if (kind == 6 || kind == 7) {
    attribute_line(entry, item, 0);
  } else if (kind == 8) {
    // This kind gets two additions: the attribute line on row 13 and the fixed text below it on
    // row 17.
    attribute_line(entry, item, 0);
    flattened_at(17, balloon_text(0, 140));
  } else if (kind == 9) {
    flattened_at(13, balloon_text(0, 141));
  } else if ((kind == 10 || kind == 11) && info::is_item_class_63(master)) {
    // Builds the skill id from the item id: the low 16 bits are kept, bit 0x40 is set and the
    // upper half becomes 0x1000. Item 0x21000005 gives skill 0x10000045.
    const auto skill_id = static_cast<std::int32_t>((static_cast<std::uint32_t>(item.id) & 0xffbfu) | 0x10000040u);
    const info::skillinf_t* skill = fld_t<info::skillinf_t>::instance().find(skill_id);
    if (skill && skill->effect_type == 4) {
      const std::int32_t target = effect_part_of(*skill).first_word;
      // One target has a fixed text of its own. The others are shown by name through text 143, and
      // a target without a name adds no line.
      if (target == 0x24000014) {
        flattened_at(13, balloon_text(0, 144));
      } else if (const basic_string_t& name = balloon_text(1, target); !name.empty()) {
        flattened_at(13, balloon_shared(balloon_formatted(143, {name.c_str()})));
      }
    }
  } else if (kind == 10 && master.alias_id == 0x21000062) {
    flattened_at(13, balloon_text(0, 142));
  } else if (info::is_item_class_60(master) || info::is_item_class_61(master)) {
    flattened_at(13, balloon_shared(item.description()));
  }
  return entry.token;
}

balloon_viewer_t::token_t balloon_viewer_t::describe_item(const data::item_t& in, std::int32_t compare_delta) {
  data::item_t item = in;
  const entry_handle_t entry = begin_entry();
  std::string name = item.name_text(0, 5, 10, 3, 8, true, true, false);
  const bool known = item.identified();
  if (known) {
    const std::string second = item.long_name();
    if (!second.empty()) name += balloon_formatted(187, {second.c_str()});
    // A single item is looked up in the shortcuts together with its level, any other with 0, since
    // shortcut_marker compares both halves of a slot.
    name += balloon_str(shortcut_marker(item.id, item.single() ? item.level : 0));
  }
  add_text_left(entry, 1, balloon_shared(name), true, false, 0.0);
  // An item that is not identified shows its name and nothing that would give it away.
  if (!known) return entry.token;

  add_text_left(entry, 5, balloon_shared(item.description()), true, false, 2.0);
  if (item.master && item.master->kind == 10) {
    if (const info::skillinf_t* skill = fld_t<info::skillinf_t>::instance().find(item.id))
      effect_summary(entry, *skill, false);
  }
  // The row returned is the next free one, where either the stack limit or the passives go. It is
  // still 13 when attribute_line wrote nothing.
  const std::int32_t row = attribute_line(entry, item, compare_delta);
  if (!item.single()) {
    if (item.master && item.master->stack_limit > 1) {
      const std::int32_t id = item.master->alias_id == 0x21000062 ? 272 : 271;
      add_text_left(entry, row, balloon_shared(balloon_formatted(id, {item.master->stack_limit})), true, false, 2.0);
    }
    return entry.token;
  }
  const passive_lines_t lines = passive_lines(item);
  if (lines.empty()) return entry.token;
  std::string joined;
  bool first = true;
  for (const auto& [line, count] : lines) {
    // A passive held several times is written that many times. Text 284 opens the list and text
    // 285 comes before each further entry: counts of 2 and 1 give 284 A, 285 A, 285 B.
    for (std::int32_t n = 0; n < count; ++n) {
      joined += balloon_str(balloon_text(0, first ? 284 : 285));
      joined += line.view();
      first = false;
    }
  }
  add_text_left(entry, row, balloon_shared(joined), true, false, 2.0);
  return entry.token;
}

// skill_id picks the name, while shortcut_word is what the shortcut slots are searched for. row
// may be null; the effect summary is then left out and id_text is asked with null.
balloon_viewer_t::token_t balloon_viewer_t::describe_skill(std::int32_t skill_id, std::int32_t shortcut_word,
                                                           const info::skillinf_t* row) {
  const entry_handle_t entry = begin_entry();
  std::string name = balloon_str(balloon_text(1, skill_id));
  const basic_string_t& short_name = balloon_text(1, skill_id, 2);
  if (!short_name.empty()) name += balloon_formatted(187, {short_name.c_str()});
  name += balloon_str(shortcut_marker(shortcut_word, 0));
  add_text_left(entry, 1, balloon_shared(name), true, false, 0.0);
  // Keeps the row after the description, so the note further down starts below it and not on top
  // of it.
  const std::int32_t next = add_text_left(entry, 5, system->io->name_text(skill_id, row), true, false, 2.0);
  if (row) {
    const bool brief = row->effect_type == 2 && (effect_part_of(*row).flags[0] & 0x40) != 0;
    effect_summary(entry, *row, brief);
  }
  const basic_string_t note = system->io->id_text(row ? &row->id : nullptr);
  if (!note.empty()) add_text_left(entry, next, note, true, false, 2.0);
  return entry.token;
}

void balloon_viewer_t::effect_summary(const entry_handle_t& entry, const info::skillinf_t& row, bool brief) {
  const std::vector<const info::skillinf_t*> rows = battle::logic::effect_rows_of(row);
  if (rows.empty()) return;
  // The teal lead is decided by the first effect row, even when a later row supplies the phrase.
  const bool first_teal = (effect_part_of(*rows.front()).flags[2] & 0x04) != 0;
  std::ostringstream s;
  for (const info::skillinf_t* r : rows) {
    phrase_t phrase;
    if (!telling_phrase(*r, phrase)) continue;
    write_phrase(s, *r, phrase, first_teal, brief);
    // Only the first row with a phrase is told. The summary can still be empty, for instance with
    // rate 0 and no amount, and then no text is added.
    break;
  }
  const std::string summary = s.str();
  if (!summary.empty()) add_text_right(entry, 1, balloon_shared(summary), 89.0);
}

// Writes the item's figures on row 13 and returns the next free row. An item that is not single
// and not of kind 6, 7 or 8 writes nothing and gets 13 back.
std::int32_t balloon_viewer_t::attribute_line(const entry_handle_t& entry, data::item_t& item,
                                              std::int32_t compare_delta) {
  constexpr std::int32_t kRow = 13;
  const std::int32_t kind = item.master ? item.master->kind : 0;
  std::string line;
  if (kind == 7 || kind == 8) {
    const data::param_block_t stats = system->io->player_base_params();
    const double factors[4] = {stats[0], stats[1], stats[2], stats[3]};
    const std::vector<double> strength = item.param_summary(factors);
    // Base and bonus are each limited to 32 bits and then added in 64, so the total cannot
    // overflow; clamp brings it back into range for the format.
    const std::int64_t base = saturate_to_int32(strength[0]);
    const std::int64_t bonus = saturate_to_int32(strength[1] + strength[3]);
    const std::int64_t total = base + bonus;
    // For kind 7 the stack_limit field is read as a set of flags, and bit 0x10 chooses text 277
    // over 275.
    const bool magic = kind == 7 && (static_cast<std::uint32_t>(item.master->stack_limit) & 0x10u) != 0;
    line = balloon_str(balloon_text(0, kind == 8 ? 276 : magic ? 277 : 275));
    const auto clamp = [](std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); };
    // With base 100, bonus 20 and a delta of -15 the line shows 105, made of 20 and 100, and -15
    // in light red.
    if (compare_delta != 0) {
      const char* colour = compare_delta < 0 ? kLightRed : kLightBlue;
      line += balloon_formatted(274, {colour, clamp(total + compare_delta), clamp(bonus), clamp(base), colour, compare_delta});
    } else {
      // The sign of the base is passed apart from its size: base -5 with bonus 20 gives a total of
      // 15, then 20, "-" and 5.
      line += balloon_formatted(273, {clamp(total), clamp(bonus), base < 0 ? "-" : "+", clamp(base < 0 ? -base : base)});
    }
    line += balloon_str(modifier_summary(item));
  } else if (kind == 6) {
    line = balloon_str(balloon_text(0, 275)) + std::to_string(saturate_to_int32(item.master->params[0]));
  } else if (item.single()) {
    // The line is written even for an item without modifiers; it then holds just the space.
    line = balloon_str(modifier_summary(item)) + " ";
  } else {
    return kRow;
  }
  return add_text_left(entry, kRow, balloon_shared(line), true, false, 2.0);
}

basic_string_t balloon_viewer_t::modifier_summary(const data::item_t& item) {
  std::string out;
  if (item.master) {
    std::uint32_t word;
    // Copied bytewise, since pad60 is a plain field that need not be declared or aligned as a
    // 32-bit word.
    std::memcpy(&word, item.master->pad60, sizeof word);
    double flat[4] = {0, 0, 0, 0};
    double rate[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
      // Each parameter has four bits: 0x8 says it is used, 0x4 makes it a rate instead of a flat
      // value, and the low two name the stat. For the word 0xD8 with parameters 10 and 0.25, stat
      // 0 gets +10 and stat 1 gets +25%. Parameters that name the same stat add up.
      const std::uint32_t field = (word >> (4 * k)) & 0xFu;
      if (!(field & 0x8u)) continue;
      (field & 0x4u ? rate : flat)[field & 0x3u] += item.master->params[k];
    }
    for (int i = 0; i < 4; ++i) {
      const std::int32_t f = saturate_to_int32(flat[i]);
      const std::int32_t pct = saturate_to_int32(rate[i] * 100.0);
      if (f == 0 && pct == 0) continue;
      out += balloon_str(balloon_text(0, 361 + i));
      if (pct != 0) out += balloon_signed(pct) + "%";
      if (f != 0) out += balloon_signed(f);
      out += " ";
    }
  }
  // Has to be noted before the attribute bonuses are appended to the same string, since it decides
  // below whether they may be merged.
  const bool fixed_written = !out.empty();
  // The attribute bonuses: rate x 100 of every kind-5 passive of mode 1 into
  // the bonus of its target; a target outside the three adds nothing.
  std::int64_t sums[3] = {0, 0, 0};
  const data::passive_map_t map = item.collect_passives(10, true);
  data::any_passive_in(5, map, [&](const info::passiveinf_t& row) {
    const std::int32_t target = row.args[0];
    if (row.args[1] == 1 && target >= 0 && target <= 2)
      sums[target] += saturate_to_int32(static_cast<double>(row.factor) * 100.0);
    // False lets the search run on, so that it does not end at the first match and all bonuses are
    // summed.
    return false;
  });
  if (sums[0] != 0 || sums[1] != 0 || sums[2] != 0) {
    // Three equal bonuses are merged only behind a fixed part: 5, 5 and 5 then give the three
    // names and a single +5%. Without a fixed part each attribute gets its own entry.
    if (fixed_written && sums[0] == sums[1] && sums[1] == sums[2]) {
      out += balloon_str(balloon_text(3, 0)) + balloon_str(balloon_text(3, 1)) + balloon_str(balloon_text(3, 2)) + balloon_str(balloon_text(0, 278)) + balloon_signed(sums[0]) + "% ";
    } else {
      for (int i = 0; i < 3; ++i) {
        if (sums[i] == 0) continue;
        out += balloon_str(balloon_text(3, i)) + balloon_str(balloon_text(0, 278)) + balloon_signed(sums[i]) + "% ";
      }
    }
  }
  return balloon_shared(out);
}

basic_string_t balloon_viewer_t::shortcut_marker(std::int32_t word, std::int32_t option) {
  if (word == 0) return {};
  const data::shortcut_slots_t& slots = data::shortcut_block();
  // A slot holds the option in its upper 32 bits and the word in its lower 32. Both pass through
  // an unsigned type first, so a negative word does not spread its sign into the option.
  const std::uint64_t wanted =
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(option)) << 32 | static_cast<std::uint32_t>(word);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    if (slots[i] != wanted) continue;
    // The slots are numbered as 1 to 9 and then 0: index 0 shows 1, index 9 shows 0. The first
    // slot that matches is the one shown.
    return balloon_shared(balloon_formatted(186, {static_cast<std::int32_t>((i + 1) % 10)}));
  }
  return {};
}

basic_string_t balloon_viewer_t::flatten_extra_text(const basic_string_t& value) {
  if (value.empty()) return value;
  // No expression: nothing to flatten (an empty one would match between
  // every two characters).
  if (balloon_text(0, 235).empty()) return value;
  // The match runs on wide characters, so it cannot begin in the middle of a double-byte one; the
  // result is turned back to cp932 afterwards.
  const std::wstring wide = host::text::cp932_to_wide(value.view());
  const std::wstring flat = extra_text_expression().replace_all(wide, L" ");
  return balloon_shared(host::text::wide_to_cp932(flat));
}

}  // namespace ostrel::camp
