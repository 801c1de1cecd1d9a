// Regular expressions whose patterns come from data files. They run in the
// classic locale, so the user's locale never changes what a table text
// matches; a pattern that does not compile is logged once and then stands
// for itself, matched literally, so a damaged table still gives its text.
//
// The matcher keeps its backtracking on the heap under a fixed step and
// memory budget, so a long text (a table row or a script's string) never
// deepens the stack and a pattern that backtracks without end gives up.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ostrel {

class data_regex_t {
 public:
  // `context` names the table in the log line of a pattern that does not
  // compile.
  data_regex_t(std::wstring pattern, const char* context);

  // Every match replaced by `replacement` (a format with $&, $1..$99, $`,
  // $' and $$). A matcher that gives up on the text (over its budget)
  // leaves it unchanged.
  std::wstring replace_all(const std::wstring& text, const std::wstring& replacement) const;

  // Whether the pattern matches somewhere in the text (literally: occurs).
  bool search(const std::wstring& text) const;
  // Whether the pattern matches the whole text (literally: equals it).
  bool match(const std::wstring& text) const;
  // Group n of a match of the whole text; none when it does not match (a
  // literal pattern has only group 0).
  std::optional<std::wstring> group(const std::wstring& text, std::size_t n) const;
  // The successive matches in the text; none when the matcher gives up.
  std::optional<std::vector<std::wstring>> find_all(const std::wstring& text) const;

  // False when the pattern did not compile and is matched literally.
  bool compiled() const { return regex_ != nullptr; }
  const std::wstring& pattern() const { return pattern_; }

  struct compiled_t;

 private:
  std::wstring pattern_;
  std::shared_ptr<const compiled_t> regex_;
};

}  // namespace ostrel
