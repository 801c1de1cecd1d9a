/*
 * Builds a message by filling the placeholder tags of a game text. The constructor fetches the
 * text, converts it from code page 932 to wide characters and removes its markup; the setters then
 * replace tags in message_ and return the object, so calls can be chained. The named setters look
 * up a name or format a value and end in set, and to_narrow converts the result back.
 */
#include "data/text_args.h"

#include <cstdio>
#include <string_view>

#include "data/btText.h"
#include "data/gameid.h"
#include "data/item.h"
#include "host/text/text.h"

namespace ostrel::battle {

namespace {

constexpr const wchar_t* kTags[8] = {L"<unit>", L"<skill>", L"<item>", L"<item2>",
                                     L"<trap>", L"<num>",   L"<str>",  L"<col>"};

std::wstring wide_of(std::string_view narrow) { return host::text::cp932_to_wide(narrow); }

// Replaces every occurrence of a literal tag; the replacement is never read
// as a pattern, so a "$" in a name stays a "$".
void replace_all(std::wstring& text, std::wstring_view tag, const std::wstring& with) {
  if (tag.empty()) return;
  // The search goes on behind the inserted text; otherwise a name containing the tag itself would
  // be replaced without end.
  for (std::size_t at = text.find(tag); at != std::wstring::npos; at = text.find(tag, at + with.size()))
    text.replace(at, tag.size(), with);
}

// "<wX>" becomes "X" (X one or more characters up to the next ">"). The
// texts come from data: one pass, whatever their length.
std::wstring unwrap_open_tags(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    if (text.compare(at, 2, L"<w") == 0) {
      const std::size_t close = text.find(L'>', at + 2);
      // With no closing bracket left, the loop stops and the append after it copies the rest
      // unchanged.
      if (close == std::wstring::npos) break;
      // A bare "<w>" has nothing to unwrap and is copied as it stands; without_control_tags drops
      // it later.
      if (close > at + 2) {
        out.append(text, at + 2, close - at - 2);
        at = close + 1;
        continue;
      }
    }
    out += text[at++];
  }
  out.append(text, at, std::wstring::npos);
  return out;
}

// "<d>", "<s>", "<w>", "<i>" and each of them with one more character before
// the ">" are dropped.
std::wstring without_control_tags(const std::wstring& text) {
  std::wstring out;
  out.reserve(text.size());
  std::size_t at = 0;
  while (at < text.size()) {
    // The placeholders pass through here untouched: "<skill>" and "<item>" begin with a listed
    // letter, but have no ">" in their third or fourth position.
    const bool tag = text[at] == L'<' && at + 2 < text.size() &&
                     std::wstring_view(L"dswi").find(text[at + 1]) != std::wstring_view::npos;
    if (tag) {
      if (text[at + 2] == L'>') {
        at += 3;
        continue;
      }
      if (at + 3 < text.size() && text[at + 3] == L'>') {
        at += 4;
        continue;
      }
    }
    out += text[at++];
  }
  return out;
}

}  // namespace

text_args_t::text_args_t(std::int32_t id, std::int32_t variant, std::int32_t group) {
  message_ = wide_of(data::text_t::instance().find_variant(group, id, variant).view());
  // Unwrapping must come first. In the other order a one-character "<wX>" would be dropped whole
  // instead of leaving "X".
  message_ = without_control_tags(unwrap_open_tags(message_));
}

text_args_t& text_args_t::set(int tag, const wchar_t* text, const wchar_t* colour) {
  if (tag < 0 || tag >= 8) return *this;
  std::wstring with = text ? text : L"";
  // The colour goes in front and "[]" closes it, so even an empty text gets both.
  if (colour) with = colour + with + L"[]";
  if (tag == item) {
    // The first item fills "<item>" and each later one "<item2>". The count goes up even when the
    // message holds no such tag, so the order of the calls decides which item lands where.
    tag = item_count_ == 0 ? item : item2;
    ++item_count_;
  }
  replace_all(message_, kTags[tag], with);
  return *this;
}

text_args_t& text_args_t::set_narrow(int tag, const char* text, const wchar_t* colour) {
  const std::wstring wide = wide_of(text ? text : "");
  return set(tag, wide.c_str(), colour);
}

text_args_t& text_args_t::set_unit_name(std::int32_t id, const wchar_t* colour) {
  return set_narrow(unit, data::text_t::instance().find(1, id).c_str(), colour);
}

text_args_t& text_args_t::set_name(std::int32_t id) {
  const char* name = data::text_t::instance().find(1, id).c_str();
  // The first matching id class picks the tag and colour; an id of no class leaves the message
  // unchanged.
  if (gameid::is_unit(id)) return set_narrow(unit, name);
  if (gameid::is_trap(id)) return set_narrow(trap, name, trap_colour);
  if (gameid::is_skill(id)) return set_narrow(skill, name, skill_colour);
  if (gameid::is_item(id)) return set_narrow(item, name, item_colour);
  return *this;
}

text_args_t& text_args_t::set_skill_name(std::int32_t id) {
  return set_narrow(skill, data::text_t::instance().find(1, id).c_str(), skill_colour);
}

text_args_t& text_args_t::set_item(const data::item_t& item) {
  // Naming may decide an undecided identification; the item stays as it is.
  data::item_t named = item;
  std::string text = named.name_text(0, 5, 10, 3, 8, true, true, false);
  // A stack of 3 gets " x3" after its name; single items and stacks of one show no count. The
  // longest int32 count, with its sign and the closing zero, fits the 16 characters.
  if (!item.single() && item.count != 1) {
    char count[16];
    std::snprintf(count, sizeof count, " x%d", item.count);
    text += count;
  }
  return set_narrow(text_args_t::item, text.c_str(), item_colour);
}

text_args_t& text_args_t::set_num(std::int32_t n) {
  const std::wstring text = std::to_wstring(n);
  return set(num, text.c_str());
}

text_args_t& text_args_t::set_col(const wchar_t* text) { return set(col, text); }

std::string text_args_t::to_narrow() const { return host::text::wide_to_cp932(message_); }

}  // namespace ostrel::battle
