// Regular expressions whose patterns come from data files. They run in the
// classic locale, so the user's locale never changes what a table text
// matches; a pattern that does not compile is logged once and then stands
// for itself, matched literally, so a damaged table still gives its text.
#pragma once

#include <optional>
#include <regex>
#include <string>

namespace ostrel {

class data_regex_t {
 public:
  // `context` names the table in the log line of a pattern that does not
  // compile.
  data_regex_t(std::wstring pattern, const char* context);

  // Every match replaced by `replacement` (a regex_replace format). A
  // matcher that gives up on the text (too complex) leaves it unchanged.
  std::wstring replace_all(const std::wstring& text, const std::wstring& replacement) const;

  // False when the pattern did not compile and is matched literally.
  bool compiled() const { return regex_.has_value(); }
  const std::wstring& pattern() const { return pattern_; }

 private:
  std::wstring pattern_;
  std::optional<std::wregex> regex_;
};

}  // namespace ostrel
