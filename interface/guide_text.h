// The cell texts of the battle's operation table: for each control its name
// and the keys and pad buttons the player has bound to it now, built from the
// battle text table and the key configuration. Scripts read the same texts
// (_BTL_GetInputKeyText), and the camp's key menu borrows the pad-name
// replacement.
//
// Rows: 376 the title, 377 to 386 the ten controls. Columns: 0 the control's
// name, 1 a second fixed text, 2 the keyboard, 3 the pad. A cell that is not
// built from the bindings is variant <column> of battle text (0, row).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/basic_string.h"
#include "base/data_regex.h"

namespace ostrel::Interface {

inline constexpr std::int32_t guide_title_row = 376;
inline constexpr std::int32_t guide_first_row = 377;
inline constexpr std::int32_t guide_last_row = 386;

// The name of the action's key on the device (1 keyboard, 2 pad) from the
// program-wide key configuration; empty when nothing is bound or named.
basic_string_t key_text(std::int32_t device, std::int32_t action);

// The non-empty texts, each once, separated by " / "; wrapped in "(" and ")"
// when `wrap` is set and more than one was taken.
basic_string_t join_key_texts(const basic_string_t& a, const basic_string_t& b, const basic_string_t& c, bool wrap);
// The two actions' key names joined (first id first).
basic_string_t pair_key_text(std::int32_t first, std::int32_t second, bool wrap, std::int32_t device);

// The base text of one cell; `wrap` puts a list of several keys in brackets.
basic_string_t guide_key_text(std::int32_t row, std::int32_t column, bool wrap);
// The finished text of a cell; "-" when its base text is empty. Combine 0
// gives the base text; otherwise a row the player presses together with
// another gets it after " + " (combine 1: that row's name, else its keys),
// and row 378 gets row 380's keys before it. `first_alternative` keeps only
// the first key of a " / " list.
basic_string_t guide_text(std::int32_t row, std::int32_t column, std::int32_t combine, bool first_alternative);

// Pad button names as the current pad calls its buttons: battle text (6, i)
// is a pattern over wide text, replaced by (7, i), for i from 0 to 9 where
// both exist. Built once, on first use.
struct pad_name_replacement_t {
  data_regex_t pattern;
  std::wstring replacement;
};
const std::vector<pad_name_replacement_t>& pad_name_replacements();
std::wstring replace_pad_names(const std::wstring& text);
// The same on a CP932 text.
basic_string_t replace_pad_names_in(const basic_string_t& text);

}  // namespace ostrel::Interface
