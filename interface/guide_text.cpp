/*
 * Puts together the cells of a key guide from the battle text table and the current key bindings.
 * guide_text() is the outer step: it takes a base text from guide_key_text(), which joins bound
 * key names or falls back to a fixed text, and then shortens, combines and renames it. The work
 * stays in CP932 bytes unless a list is to be cut or pad names replaced; those steps run on wide
 * characters. The pad-name patterns are built on first use and kept until a restore.
 */
#include "interface/guide_text.h"

#include <memory>
#include <string_view>

#include "base/installed.h"
#include "base/wide_scan.h"
#include "core/frame_input.h"
#include "data/btText.h"
#include "data/key_codes.h"
#include "data/keycfg.h"
#include "host/text/text.h"

namespace ostrel::Interface {

namespace {

namespace KEYCFG = data::KEYCFG;

constexpr std::int32_t text_group_guide = 0;
constexpr std::int32_t text_group_keys = 5;
constexpr std::int32_t text_group_buttons = 6;
constexpr std::int32_t text_group_pad_names = 7;
constexpr std::int32_t pad_name_count = 10;

constexpr std::string_view list_separator = " / ";

const basic_string_t& fixed_text(std::int32_t row, std::int32_t column) {
  return data::text_t::instance().find_variant(text_group_guide, row, column);
}

const basic_string_t& key_name(std::int32_t code) { return data::text_t::instance().find(text_group_keys, code); }

// The result 0 stands for "no device" and sends guide_key_text() straight to the fixed text.
std::int32_t device_of(std::int32_t column) {
  if (column == 2) return KEYCFG::keyboard;
  if (column == 3) return KEYCFG::pad;
  return 0;
}

// Characters of a CP932 text; a lead byte at the end counts as one.
std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t pos = 0; pos < text.size(); pos += host::text::char_length(text, pos)) ++count;
  return count;
}

// Row 379 on the keyboard: the four direction keys, up, left, down, right.
basic_string_t direction_keys_text(bool wrap) {
  const KEYCFG::keycfg_t& keys = KEYCFG::keycfg_t::instance();
  // With the arrow word set, the table's own text is used and no key names are looked up.
  if (keys.direction_word(0) == KEYCFG::arrow_direction_word) return fixed_text(379, 2);
  const basic_string_t names[4] = {key_name(keys.direction_key(1)), key_name(keys.direction_key(0)),
                                   key_name(keys.direction_key(3)), key_text(KEYCFG::keyboard, 52)};
  // Four names of one character each run together, as in WASD, and need no brackets. If one has
  // another length, all four are separated as a list.
  bool single = true;
  for (const basic_string_t& name : names) single = single && char_count(name.view()) == 1;
  std::string out;
  for (const basic_string_t& name : names) {
    if (!single && !out.empty()) out += list_separator;
    out += name.view();
  }
  if (!single && wrap) out = "(" + out + ")";
  return basic_string_t(out);
}

// The text without the rest of each list: blanks before a "/", the "/" and
// what follows it on its line (when anything does). One pass over the text,
// whatever its length.
std::wstring without_list_rest(const std::wstring& text) {
  std::wstring out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t slash = at;
    while (slash < text.size() && is_blank(text[slash])) ++slash;
    // "A / B", a line end and "C / D" become "A", the line end and "C". A "/" with nothing after
    // it on its line is kept as ordinary text.
    if (slash + 1 < text.size() && text[slash] == L'/' && !is_line_end(text[slash + 1])) {
      std::size_t end = slash + 1;
      while (end < text.size() && !is_line_end(text[end])) ++end;
      at = end;
      continue;
    }
    // No list rest starts anywhere in the blanks (each would reach the same
    // character), nor at that character.
    const std::size_t keep_to = slash < text.size() ? slash + 1 : slash;
    out.append(text, at, keep_to - at);
    at = keep_to;
  }
  return out;
}

// The pad column of an XInput pad, whose buttons the table's names do not fit.
bool pad_names_need_replacing(std::int32_t column) {
  return column == 3 && input_info::frame_input().settings.xinput;
}

// Serves both std::string and std::wstring. The separators are plain ASCII, so copying them
// character by character gives the right text in either.
template <class S>
void add_prefix_suffix(S& text, const S& prefix, const S& suffix) {
  if (!prefix.empty()) text = prefix + S(list_separator.begin(), list_separator.end()) + text;
  if (!suffix.empty()) {
    static constexpr std::string_view plus = " + ";
    text = text + S(plus.begin(), plus.end()) + suffix;
  }
}

}  // namespace

basic_string_t key_text(std::int32_t device, std::int32_t action) {
  return KEYCFG::keycfg_t::instance().key_text(device, action);
}

basic_string_t join_key_texts(const basic_string_t& a, const basic_string_t& b, const basic_string_t& c, bool wrap) {
  const basic_string_t* taken[3];
  std::size_t count = 0;
  for (const basic_string_t* text : {&a, &b, &c}) {
    if (text->empty()) continue;
    bool seen = false;
    // Each text is compared with those already taken: "A", "B", "A" gives "A / B", or "(A / B)"
    // with `wrap`.
    for (std::size_t i = 0; i < count; ++i) seen = seen || *taken[i] == *text;
    if (!seen) taken[count++] = text;
  }
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    if (i != 0) out += list_separator;
    out += taken[i]->view();
  }
  if (wrap && count > 1) out = "(" + out + ")";
  return basic_string_t(out);
}

basic_string_t pair_key_text(std::int32_t first, std::int32_t second, bool wrap, std::int32_t device) {
  return join_key_texts(key_text(device, first), key_text(device, second), {}, wrap);
}

basic_string_t guide_key_text(std::int32_t row, std::int32_t column, bool wrap) {
  const std::int32_t device = device_of(column);
  if (device != 0) {
    switch (row) {
      case 377: return key_text(device, 2);
      case 378: return key_text(device, 3);
      case 379:
        if (device == KEYCFG::keyboard) return direction_keys_text(wrap);
        // The pad has no list of direction keys here, so this row takes the fixed text below.
        break;
      case 380: return key_text(device, 1);
      case 381: return key_text(device, 4);
      case 382: return key_text(device, 5);
      case 383:
        // The escape key is listed beside the key bound to action 6. If both have the same name,
        // join_key_texts() keeps one.
        if (device == KEYCFG::keyboard)
          return join_key_texts(key_text(device, 6), key_name(KEYCFG::escape_key), {}, wrap);
        return key_text(device, 6);
      case 384: return join_key_texts(key_text(device, 11), key_text(device, 12), key_text(device, 13), wrap);
      case 385: return pair_key_text(7, 8, wrap, device);
      case 386: return pair_key_text(9, 10, wrap, device);
      default: break;
    }
  }
  return fixed_text(row, column);
}

basic_string_t guide_text(std::int32_t row, std::int32_t column, std::int32_t combine, bool first_alternative) {
  std::int32_t prefix_row = 0;
  std::int32_t suffix_row = 0;
  // Only the two device columns are combined; the others keep their base text whatever `combine`
  // is.
  if (combine != 0 && (column == 2 || column == 3)) {
    if (row == 378) {
      // If row 380 is on A, row 378 on B and the suffix of row 377 reads C, the cell becomes "A /
      // B + C".
      prefix_row = 380;
      suffix_row = 377;
    } else if (row == 380 || row == 381 || row == 382) {
      suffix_row = 379;
    }
  }
  // Brackets are asked for only when a suffix follows, because "A / B + C" would leave open
  // whether C belongs to both keys.
  const basic_string_t main = guide_key_text(row, column, suffix_row != 0);
  // Tested before anything is added, so a control without a key shows "-" and not half a
  // combination.
  if (main.empty()) return basic_string_t("-");

  const basic_string_t prefix = prefix_row != 0 ? guide_key_text(prefix_row, column, false) : basic_string_t();
  const basic_string_t suffix =
      suffix_row != 0 ? guide_key_text(suffix_row, combine == 1 ? 0 : column, true) : basic_string_t();
  const bool pad_case = pad_names_need_replacing(column);
  if (first_alternative || pad_case) {
    std::wstring text = host::text::cp932_to_wide(main.view());
    // The list is cut before the prefix is added. The prefix brings its own " / ", and a later cut
    // would take the main key away with it.
    if (first_alternative) text = without_list_rest(text);
    add_prefix_suffix(text, host::text::cp932_to_wide(prefix.view()), host::text::cp932_to_wide(suffix.view()));
    // Renaming comes last so that it covers the prefix and suffix too.
    if (pad_case) text = replace_pad_names(text);
    return basic_string_t(host::text::wide_to_cp932(text));
  }
  std::string text(main.view());
  add_prefix_suffix(text, std::string(prefix.view()), std::string(suffix.view()));
  return basic_string_t(text);
}

const std::vector<pad_name_replacement_t>& pad_name_replacements() {
  // Built from the text table once; the restore of the program-wide state
  // (the tests' reset) drops it with the table it came from.
  static std::unique_ptr<std::vector<pad_name_replacement_t>> table;
  static const bool registered = (on_restore([] { table.reset(); }), true);
  (void)registered;
  if (!table) {
    table = std::make_unique<std::vector<pad_name_replacement_t>>();
    data::text_t& texts = data::text_t::instance();
    for (std::int32_t i = 0; i < pad_name_count; ++i) {
      const basic_string_t& pattern = texts.find(text_group_buttons, i);
      const basic_string_t& replacement = texts.find(text_group_pad_names, i);
      // A pair with one side empty is left out, so a missing replacement never deletes a button's
      // name.
      if (pattern.empty() || replacement.empty()) continue;
      table->push_back({data_regex_t(host::text::cp932_to_wide(pattern.view()), "pad button names"),
                        host::text::cp932_to_wide(replacement.view())});
    }
  }
  return *table;
}

std::wstring replace_pad_names(const std::wstring& text) {
  std::wstring out = text;
  // Each pattern works on the result of the one before, so the order of the table matters: a later
  // pattern can also match text that an earlier one put in.
  for (const pad_name_replacement_t& r : pad_name_replacements()) out = r.pattern.replace_all(out, r.replacement);
  return out;
}

basic_string_t replace_pad_names_in(const basic_string_t& text) {
  return basic_string_t(host::text::wide_to_cp932(replace_pad_names(host::text::cp932_to_wide(text.view()))));
}

}  // namespace ostrel::Interface
