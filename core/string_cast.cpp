/*
 * Converts text in both directions with the Windows code page functions, using the calling
 * thread's code page. Each direction asks for the needed size first, then converts into storage of
 * that size. Null, zero-length or unconvertible input leaves the result empty, while a length
 * beyond int throws.
 */
#include "core/string_cast.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <stdexcept>

#include "host/text/text.h"

string_cast_t<char, wchar_t>::string_cast_t(const wchar_t* text, std::size_t length) {
  // The Windows functions take lengths as int, so this check must come before the casts below.
  if (length > static_cast<std::size_t>(INT_MAX))
    throw std::length_error(
        "string_cast_t<char,wchar_t>::work_t<R> length limit is std::numeric_limits<int>::max().");
  if (!text || length == 0) return;
  int needed = WideCharToMultiByte(CP_THREAD_ACP, 0, text, static_cast<int>(length), nullptr, 0, nullptr,
                                   nullptr);
  if (needed <= 0) return;
  if (static_cast<std::size_t>(needed) + 1 > static_cast<std::size_t>(INT_MAX))
    throw std::length_error(
        "string_cast_t<char,wchar_t>::work_t<R> size limit is std::numeric_limits<int>::max().");
  char* out = nullptr;
  // The text is written straight into the shared block, which avoids a second copy when the length
  // comes out as measured.
  ostrel::basic_string_t block = ostrel::basic_string_t::allocate(static_cast<std::uint32_t>(needed), &out);
  int written = WideCharToMultiByte(CP_THREAD_ACP, 0, text, static_cast<int>(length), out, needed, nullptr,
                                    nullptr);
  // If fewer characters were written than measured, only those are copied into a new text, and the
  // block is dropped.
  if (written == needed) result_ = std::move(block);
  else if (written > 0) result_ = ostrel::basic_string_t(out, written);
}

// Null is turned into length 0 here because wcslen must not receive it.
string_cast_t<char, wchar_t>::string_cast_t(const wchar_t* text)
    : string_cast_t(text, text ? std::wcslen(text) : 0) {}

string_cast_t<wchar_t, char>::string_cast_t(const char* text, std::size_t length) {
  if (length > static_cast<std::size_t>(INT_MAX))
    throw std::length_error(
        "string_cast_t<wchar_t,char>::work_t<R> length limit is std::numeric_limits<int>::max().");
  if (!text || length == 0) return;
  int needed = MultiByteToWideChar(CP_THREAD_ACP, 0, text, static_cast<int>(length), nullptr, 0);
  if (needed <= 0) return;
  if (static_cast<std::size_t>(needed) + 1 > static_cast<std::size_t>(INT_MAX))
    throw std::length_error(
        "string_cast_t<wchar_t,char>::work_t<R> size limit is std::numeric_limits<int>::max().");
  // Two spare characters are added and one of them is offered to the conversion; the resize below
  // trims the string to what was written, or to nothing on failure.
  result_.assign(static_cast<std::size_t>(needed) + 2, L'\0');
  int written = MultiByteToWideChar(CP_THREAD_ACP, 0, text, static_cast<int>(length), result_.data(), needed + 1);
  result_.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
}

string_cast_t<wchar_t, char>::string_cast_t(const char* text)
    : string_cast_t(text, text ? std::strlen(text) : 0) {}
