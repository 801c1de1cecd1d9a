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

bool data_regex_t::search(const std::wstring& text) const {
  if (!regex_) return text.find(pattern_) != std::wstring::npos;
  try {
    return std::regex_search(text, *regex_);
  } catch (const std::regex_error&) {
    return false;
  }
}

bool data_regex_t::match(const std::wstring& text) const {
  if (!regex_) return text == pattern_;
  try {
    return std::regex_match(text, *regex_);
  } catch (const std::regex_error&) {
    return false;
  }
}

std::optional<std::wstring> data_regex_t::group(const std::wstring& text, std::size_t n) const {
  if (!regex_) return n == 0 && text == pattern_ ? std::optional<std::wstring>(text) : std::nullopt;
  try {
    std::wsmatch m;
    if (!std::regex_match(text, m, *regex_) || n >= m.size()) return std::nullopt;
    return m[n].str();
  } catch (const std::regex_error&) {
    return std::nullopt;
  }
}

std::optional<std::vector<std::wstring>> data_regex_t::find_all(const std::wstring& text) const {
  std::vector<std::wstring> out;
  if (!regex_) {
    if (pattern_.empty()) return out;
    for (std::size_t at = text.find(pattern_); at != std::wstring::npos; at = text.find(pattern_, at + pattern_.size()))
      out.push_back(pattern_);
    return out;
  }
  try {
    for (auto it = std::wsregex_iterator(text.begin(), text.end(), *regex_); it != std::wsregex_iterator(); ++it)
      out.push_back(it->str());
    return out;
  } catch (const std::regex_error&) {
    return std::nullopt;
  }
}

}  // namespace ostrel
