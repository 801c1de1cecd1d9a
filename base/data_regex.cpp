#include "base/data_regex.h"

#include <locale>
#include <utility>

#include "base/log_print.h"
#include "host/text/text.h"

namespace ostrel {

data_regex_t::data_regex_t(std::wstring pattern, const char* context) : pattern_(std::move(pattern)) {
  try {
    std::wregex regex;
    regex.imbue(std::locale::classic());
    regex.assign(pattern_);
    regex_ = std::move(regex);
  } catch (const std::regex_error& e) {
    print_log("%s: the pattern \"%s\" does not compile (%s); it is matched as it stands", context,
              host::text::wide_to_cp932(pattern_).c_str(), e.what());
  }
}

std::wstring data_regex_t::replace_all(const std::wstring& text, const std::wstring& replacement) const {
  if (regex_) {
    try {
      return std::regex_replace(text, *regex_, replacement);
    } catch (const std::regex_error&) {
      return text;
    }
  }
  if (pattern_.empty()) return text;
  std::wstring out;
  std::size_t from = 0;
  for (std::size_t at = text.find(pattern_); at != std::wstring::npos; at = text.find(pattern_, from)) {
    out.append(text, from, at - from);
    out += replacement;
    from = at + pattern_.size();
  }
  out.append(text, from, std::wstring::npos);
  return out;
}

}  // namespace ostrel
