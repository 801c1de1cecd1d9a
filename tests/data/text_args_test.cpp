// Battle messages naming an item: the display name with its level, and the
// count of a stack.
#include "data/text_args.h"

#include <gtest/gtest.h>

#include <string>

#include "data/item.h"
#include "tests/data/items_fixture.h"

namespace {

using ostrel::battle::text_args_t;

constexpr std::int32_t kArgsHerb = 0x06000001;
constexpr std::int32_t kArgsSword = 0x07000001;

class TextArgs : public items_test::ItemsTest {};

TEST_F(TextArgs, AnItemTagNamesTheItemAndCountsAStack) {
  put_units({items_test::unit_row(kArgsHerb, 6).i32(24, 99), items_test::unit_row(kArgsSword, 7)});
  items_test::put_texts({{2, 1, {"Got <item>."}}, {1, kArgsHerb, {"Herb"}}, {1, kArgsSword, {"Sword"}}});
  struct case_t {
    const char* name;
    std::int32_t id, count_or_level;
    const char* message;
  };
  const case_t cases[] = {
      {"stack of three", kArgsHerb, 3, "Got [ffff40]{00}Herb x3[]."},
      {"stack of one", kArgsHerb, 1, "Got [ffff40]{00}Herb[]."},
      {"empty stack", kArgsHerb, 0, "Got [ffff40]{00}Herb x0[]."},
      {"refined sword", kArgsSword, 2, "Got [ffff40]{00}Sword +2[]."},
  };
  for (const case_t& c : cases) {
    SCOPED_TRACE(c.name);
    ostrel::data::item_t item = make(c.id);
    if (item.single()) {
      item.level = c.count_or_level;
    } else {
      item.set_count(c.count_or_level);
    }
    text_args_t message(1, 0);
    message.set_item(item);
    EXPECT_EQ(message.to_narrow(), c.message);
  }
}

// The use lines of the rules are group 1 and fill the same tags; the same id
// of group 2 is another text.
TEST_F(TextArgs, AUseLineOfGroupOneFillsItsTags) {
  items_test::put_texts({{1, 151, {"<wA>: <unit> tries <skill>!<d>"}}, {2, 151, {"other"}}});
  text_args_t line(151, 0, text_args_t::use_line_group);
  line.set(text_args_t::unit, L"Ann", L"[80ffff]").set(text_args_t::skill, L"Bash", text_args_t::skill_colour);
  EXPECT_EQ(line.to_narrow(), "A: [80ffff]Ann[] tries [ff80ff]Bash[]!");
  EXPECT_EQ(text_args_t(151, 0).to_narrow(), "other");
  EXPECT_EQ(text_args_t(152, 0, text_args_t::use_line_group).to_narrow(), "") << "no text, no line";
}

// The open tags keep their text and the control tags go, case by case, and
// in one pass over a long row (a recursive matcher ran out of stack).
TEST_F(TextArgs, OpenAndControlTagsInTextsOfAnyLength) {
  const struct {
    std::string text, shown;
  } cases[] = {
      {"<w>x<wab>y", "xaby"},
      {"<wa<wb>", "a<wb"},
      {"<d><s1><i12><x>", "<i12><x>"},
      {"<w<d>>", ""},
      {"tail <w", "tail <w"},
      {"<w" + std::string(300000, 'a') + ">", std::string(300000, 'a')},
      {std::string(300000, '<') + "w", std::string(300000, '<') + "w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 16));
    items_test::put_texts({{2, 7, {c.text}}});
    EXPECT_EQ(text_args_t(7, 0).to_narrow(), c.shown);
  }
}

}  // namespace
