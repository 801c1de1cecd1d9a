// A battle message of the text table with its tags filled: <unit>, <skill>,
// <item>, <item2>, <trap>, <num>, <str>, <col>. The messages are group 2;
// the use lines of the rules are group 1 and fill the same tags.
#pragma once

#include <cstdint>
#include <string>

#include "data/data_fwd.h"

namespace ostrel::battle {

class text_args_t {
 public:
  enum tag_t { unit = 0, skill = 1, item = 2, item2 = 3, trap = 4, num = 5, str = 6, col = 7 };

  static constexpr const wchar_t* trap_colour = L"[40ff40]";
  static constexpr const wchar_t* skill_colour = L"[ff80ff]";
  static constexpr const wchar_t* item_colour = L"[ffff40]";

  static constexpr std::int32_t message_group = 2;
  static constexpr std::int32_t use_line_group = 1;

  // The message (id, variant) of the group, with its "<w...>" tags opened
  // and its one-letter control tags (d, s, w, i) removed.
  text_args_t(std::int32_t id, std::int32_t variant, std::int32_t group = message_group);

  // Fills every occurrence of a tag with the text (null: empty), framed by a
  // colour code and "[]" when a colour is given. The text is put in as it
  // stands. Item texts go to <item>, then to <item2>. A tag of 8 or more
  // changes nothing.
  text_args_t& set(int tag, const wchar_t* text, const wchar_t* colour = nullptr);
  text_args_t& set_narrow(int tag, const char* text, const wchar_t* colour = nullptr);
  // The free-text argument (<str>) of the rules' lines, from narrow text.
  text_args_t& add_str(const char* text) { return set_narrow(str, text); }
  text_args_t& set_unit_name(std::int32_t id, const wchar_t* colour = nullptr);
  // The name of a game id into the tag of its kind, coloured by kind; ids of
  // other kinds leave the message unchanged.
  text_args_t& set_name(std::int32_t id);
  text_args_t& set_skill_name(std::int32_t id);
  // The item's display name into the item tag, with " x<count>" for a stack
  // of other than one.
  text_args_t& set_item(const data::item_t& item);
  text_args_t& set_num(std::int32_t n);
  text_args_t& set_col(const wchar_t* text);

  const std::wstring& message() const { return message_; }
  std::int32_t item_count() const { return item_count_; }
  std::string to_narrow() const;

 private:
  std::wstring message_;
  std::int32_t item_count_ = 0;
};

}  // namespace ostrel::battle
