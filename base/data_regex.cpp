#include "base/data_regex.h"

#define PCRE2_CODE_UNIT_WIDTH 32
#include <pcre2.h>

#include <cstdint>
#include <utility>

#include "base/log_print.h"
#include "host/text/text.h"

static_assert(sizeof(wchar_t) == sizeof(PCRE2_UCHAR32), "wide texts are matched as 32-bit code units");

namespace ostrel {

namespace {

// How far one match may go before the matcher gives up on a text: steps of
// backtracking, and the heap its backtracking frames may take (in KiB).
constexpr std::uint32_t match_step_limit = 10'000'000;
constexpr std::uint32_t match_heap_kib = 64 * 1024;

PCRE2_SPTR code_units(const std::wstring& text) { return reinterpret_cast<PCRE2_SPTR>(text.data()); }

}  // namespace

struct data_regex_t::compiled_t {
  pcre2_code* code = nullptr;
  pcre2_match_context* context = nullptr;
  std::uint32_t groups = 0;  // capture groups, besides the whole match

  ~compiled_t() {
    pcre2_match_context_free(context);
    pcre2_code_free(code);
  }

  // One match starting at or after `from`; the whole match and its groups
  // as offsets (unset groups PCRE2_UNSET). 1 matched, 0 none, -1 gave up.
  int find(const std::wstring& text, std::size_t from, std::uint32_t options, pcre2_match_data* data) const {
    const int rc = pcre2_match(code, code_units(text), text.size(), from, options, data, context);
    if (rc >= 0) return 1;
    return rc == PCRE2_ERROR_NOMATCH ? 0 : -1;
  }
};

namespace {

using match_data_ptr = std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)>;

match_data_ptr make_match_data(const pcre2_code* code) {
  return match_data_ptr(pcre2_match_data_create_from_pattern(code, nullptr), &pcre2_match_data_free);
}

// Every match of the text in order, as the library's iterator gives them: an
// empty match is followed by a non-empty one at the same place or the search
// moves on one character. `each` gets the match's offsets; false when the
// matcher gave up.
template <typename Each>
bool each_match(const data_regex_t::compiled_t& r, const std::wstring& text, Each each) {
  match_data_ptr data = make_match_data(r.code);
  if (!data) return false;
  std::size_t from = 0;
  std::uint32_t options = 0;
  for (;;) {
    const int found = r.find(text, from, options, data.get());
    if (found < 0) return false;
    if (found == 0) {
      if (options == 0 || from >= text.size()) return true;
      // No non-empty match right after an empty one: on by one character.
      options = 0;
      ++from;
      continue;
    }
    const PCRE2_SIZE* o = pcre2_get_ovector_pointer(data.get());
    each(o);
    from = o[1];
    options = o[0] == o[1] ? PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : 0;
  }
}

std::wstring piece(const std::wstring& text, const PCRE2_SIZE* o, std::size_t n) {
  if (o[2 * n] == PCRE2_UNSET) return std::wstring();
  return text.substr(o[2 * n], o[2 * n + 1] - o[2 * n]);
}

// One replacement written out: $& the match, $n or $nn a group (nothing for
// a group the pattern lacks), $` the text since the last match and $' the
// rest, $$ a
// dollar; any other $ stands for itself.
void append_format(std::wstring& out, const std::wstring& format, const std::wstring& text, std::size_t prefix_from,
                   const PCRE2_SIZE* o, std::uint32_t groups) {
  for (std::size_t i = 0; i < format.size(); ++i) {
    const wchar_t c = format[i];
    if (c != L'$' || i + 1 == format.size()) {
      out += c;
      continue;
    }
    const wchar_t next = format[i + 1];
    if (next == L'$') {
      out += L'$';
      ++i;
    } else if (next == L'&') {
      out += piece(text, o, 0);
      ++i;
    } else if (next == L'`') {
      out.append(text, prefix_from, o[0] - prefix_from);
      ++i;
    } else if (next == L'\'') {
      out.append(text, o[1], std::wstring::npos);
      ++i;
    } else if (next >= L'0' && next <= L'9') {
      std::size_t n = static_cast<std::size_t>(next - L'0');
      ++i;
      if (i + 1 < format.size() && format[i + 1] >= L'0' && format[i + 1] <= L'9') {
        n = n * 10 + static_cast<std::size_t>(format[i + 1] - L'0');
        ++i;
      }
      if (n <= groups) out += piece(text, o, n);
    } else {
      out += c;
    }
  }
}

}  // namespace

data_regex_t::data_regex_t(std::wstring pattern, const char* context) : pattern_(std::move(pattern)) {
  int error = 0;
  PCRE2_SIZE at = 0;
  pcre2_compile_context* compile = pcre2_compile_context_create(nullptr);
  // A line ends at CR or LF (neither is matched by "."), and "$" is the end
  // of the text alone, as in the usual script-language expressions.
  if (compile) pcre2_set_newline(compile, PCRE2_NEWLINE_ANYCRLF);
  pcre2_code* code =
      pcre2_compile(code_units(pattern_), pattern_.size(), PCRE2_DOLLAR_ENDONLY, &error, &at, compile);
  pcre2_compile_context_free(compile);
  if (!code) {
    PCRE2_UCHAR message[160] = {};
    pcre2_get_error_message(error, message, sizeof message / sizeof message[0]);
    std::wstring reason;
    for (const PCRE2_UCHAR* m = message; *m; ++m) reason += static_cast<wchar_t>(*m);
    print_log("%s: the pattern \"%s\" does not compile (%s at %zu); it is matched as it stands", context,
              host::text::wide_to_cp932(pattern_).c_str(), host::text::wide_to_cp932(reason).c_str(),
              static_cast<std::size_t>(at));
    return;
  }
  auto compiled = std::make_shared<compiled_t>();
  compiled->code = code;
  compiled->context = pcre2_match_context_create(nullptr);
  if (compiled->context) {
    pcre2_set_match_limit(compiled->context, match_step_limit);
    pcre2_set_heap_limit(compiled->context, match_heap_kib);
  }
  pcre2_pattern_info(code, PCRE2_INFO_CAPTURECOUNT, &compiled->groups);
  regex_ = std::move(compiled);
}

std::wstring data_regex_t::replace_all(const std::wstring& text, const std::wstring& replacement) const {
  if (regex_) {
    std::wstring out;
    std::size_t copied = 0;
    const bool done = each_match(*regex_, text, [&](const PCRE2_SIZE* o) {
      out.append(text, copied, o[0] - copied);
      append_format(out, replacement, text, copied, o, regex_->groups);
      copied = o[1];
    });
    if (!done) return text;
    out.append(text, copied, std::wstring::npos);
    return out;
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
  match_data_ptr data = make_match_data(regex_->code);
  return data && regex_->find(text, 0, 0, data.get()) == 1;
}

bool data_regex_t::match(const std::wstring& text) const {
  if (!regex_) return text == pattern_;
  match_data_ptr data = make_match_data(regex_->code);
  return data && regex_->find(text, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, data.get()) == 1;
}

std::optional<std::wstring> data_regex_t::group(const std::wstring& text, std::size_t n) const {
  if (!regex_) return n == 0 && text == pattern_ ? std::optional<std::wstring>(text) : std::nullopt;
  if (n > regex_->groups) return std::nullopt;
  match_data_ptr data = make_match_data(regex_->code);
  if (!data || regex_->find(text, 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, data.get()) != 1) return std::nullopt;
  return piece(text, pcre2_get_ovector_pointer(data.get()), n);
}

std::optional<std::vector<std::wstring>> data_regex_t::find_all(const std::wstring& text) const {
  std::vector<std::wstring> out;
  if (!regex_) {
    if (pattern_.empty()) return out;
    for (std::size_t at = text.find(pattern_); at != std::wstring::npos; at = text.find(pattern_, at + pattern_.size()))
      out.push_back(pattern_);
    return out;
  }
  if (!each_match(*regex_, text, [&](const PCRE2_SIZE* o) { out.push_back(piece(text, o, 0)); })) return std::nullopt;
  return out;
}

}  // namespace ostrel
