// Text conversion between the thread's code page (CP932) and wide text at the
// edges that speak wide text. Narrowing gives the program's shared text,
// widening a standard wide string. Characters the code page cannot hold
// become '?'; a failed conversion gives the empty result.
#pragma once

#include <string>
#include <string_view>

#include "base/basic_string.h"

template <class To, class From>
class string_cast_t;

// Wide to narrow: ostrel::basic_string_t s = string_cast_t<char, wchar_t>(wide);
template <>
class string_cast_t<char, wchar_t> {
 public:
  // Throws std::length_error above INT_MAX characters.
  string_cast_t(const wchar_t* text, std::size_t length);
  explicit string_cast_t(std::wstring_view text) : string_cast_t(text.data(), text.size()) {}
  explicit string_cast_t(const wchar_t* text);
  operator const ostrel::basic_string_t&() const& { return result_; }
  operator ostrel::basic_string_t() && { return std::move(result_); }
  const ostrel::basic_string_t& str() const { return result_; }

 private:
  ostrel::basic_string_t result_;
};

// Narrow to wide: std::wstring w = string_cast_t<wchar_t, char>(narrow);
template <>
class string_cast_t<wchar_t, char> {
 public:
  string_cast_t(const char* text, std::size_t length);
  explicit string_cast_t(std::string_view text) : string_cast_t(text.data(), text.size()) {}
  explicit string_cast_t(const char* text);
  explicit string_cast_t(const ostrel::basic_string_t& text) : string_cast_t(text.data(), text.size()) {}
  operator const std::wstring&() const& { return result_; }
  operator std::wstring() && { return std::move(result_); }
  const std::wstring& str() const { return result_; }

 private:
  std::wstring result_;
};
