/*
 * Splits a text into tokens and gives parsers checked ways to read names, integers and reals from
 * them. LoadFile reads a file and passes it to LoadMemory, which keeps an untouched copy and cuts
 * up a second one of the same layout by writing zeros behind the tokens. An offset is therefore
 * valid in both copies, and the untouched one still has the line breaks needed to skip comments
 * and count lines. Parse receives the first token and fetches the later ones through NextToken or
 * the Read methods. Tokens are pointers into the working copy and must be copied if they are to be
 * kept after Parse.
 */
#include "field/text_loader.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/c_number.h"
#include "base/log_print.h"
#include "host/text/text.h"
#include "platform/files/file_access.h"
#include "platform/files/local_memory.h"

namespace {

// Longer texts are cut off by the bounded formatting in Error; the line buffer is larger to leave
// room for the loader name, path and line number.
constexpr std::size_t kMessageBytes = 4096;
constexpr std::size_t kLineBytes = 8192;

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

int CTextLoader::PrintError(const char* line) {
  print_log_s(line);
  return 0;
}

// A comma counts like white space, so "1, 2" and "1 2" give the same two tokens.
const char* CTextLoader::Separators() const { return ", \t\r\n"; }

// An empty token, as from two adjacent quotes, fails at the first test, so the second character is
// not read past its end.
bool CTextLoader::IsComment(const char* token) const { return token[0] == '/' && token[1] == '/'; }

bool CTextLoader::IsKeyword(const char* token) const { return token[0] == '@'; }

// Only the first character decides; ".5" is left to IsNumberOrDot, so it is refused where an
// integer is wanted.
bool CTextLoader::IsNumber(const char* token) const {
  const char c = token[0];
  return (c >= '0' && c <= '9') || c == '+' || c == '-';
}

bool CTextLoader::IsNumberOrDot(const char* token) const { return IsNumber(token) || token[0] == '.'; }

bool CTextLoader::LoadFile(const char* path) {
  if (!path) return false;
  const std::wstring wide = host::text::cp932_to_wide(path);
  DWORD size = 0;
  void* block = LoadFileW(wide.c_str(), &size, 0);
  bool result = false;
  // An empty file counts as a failure and leaves m_FilePath as it was.
  if (block && size) {
    m_FilePath = path;
    result = LoadMemory(block, size);
  }
  // The block can go whatever Parse returned, since LoadMemory works on its own copies.
  if (block) LocalFree(block);
  return result;
}

bool CTextLoader::LoadMemory(const void* text, std::size_t size) {
  const char* bytes = static_cast<const char*>(text);
  m_Source.assign(bytes, bytes + size);
  // One zero ends the text; the other gives m_Position a valid place to point when the last token
  // reaches the end.
  m_Source.push_back(0);
  m_Source.push_back(0);
  std::vector<char> work = m_Source;
  m_Work = work.data();
  // A token pushed back in an earlier load must not show up in this one.
  m_PushBack = 0;
  m_Position = nullptr;
  m_Token = TokenizeQuoted(m_Work, Separators());
  SkipComments();
  const bool result = Parse(m_Token);
  // Tokens point into the working copy; none outlives it.
  m_Work = nullptr;
  m_Token = nullptr;
  m_Position = nullptr;
  return result;
}

char* CTextLoader::NextToken() {
  // Hands out the current token once more; there is room for just one.
  if (m_PushBack) {
    m_PushBack = 0;
    return m_Token;
  }
  m_Token = TokenizeQuoted(nullptr, Separators());
  return SkipComments();
}

char* CTextLoader::SkipComments() {
  // The comment's line ends at its first line break after the token: the
  // walk starts at the token, never at the start of the text, so a text of
  // many comment lines stays linear.
  const std::size_t size = m_Source.size() - 2;
  while (m_Token && IsComment(m_Token)) {
    // Searches the untouched copy, because the break may be gone from the working one: in "//"
    // followed directly by a line feed, the tokenizer has put its zero over that line feed.
    std::size_t at = static_cast<std::size_t>(m_Token - m_Work);
    while (at < size && !IsBreak(m_Source[at])) ++at;
    // The comment runs to the end of the text, so no token is left.
    if (at >= size) {
      m_Token = nullptr;
      m_Position = nullptr;
      break;
    }
    if (m_Source[at] == '\r' && at + 1 < size && m_Source[at + 1] == '\n') ++at;
    m_Token = TokenizeQuoted(m_Work + at + 1, Separators());
  }
  return m_Token;
}

int CTextLoader::CurrentLine() const {
  if (m_Source.size() < 2) return 1;
  const std::size_t size = m_Source.size() - 2;
  // Without a current token the whole text is counted, so an error at the end names the last line.
  const std::size_t end = (m_Token && m_Work) ? static_cast<std::size_t>(m_Token - m_Work) : size;
  int line = 1;
  for (std::size_t i = 0; i < end && i < size; ++i) {
    if (m_Source[i] == '\n') {
      ++line;
    } else if (m_Source[i] == '\r') {
      ++line;
      if (i + 1 < size && m_Source[i + 1] == '\n') ++i;
    }
  }
  return line;
}

int CTextLoader::Error(const char* format, ...) {
  char message[kMessageBytes];
  std::va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  char line[kLineBytes];
  std::snprintf(line, sizeof line, "%s: error: file(%s): line(%d): %s", m_LoaderName.c_str(), m_FilePath.c_str(),
                CurrentLine(), message);
  return PrintError(line);
}

// Works like strtok: a text starts a new run, null goes on from m_Position.
char* CTextLoader::TokenizeQuoted(char* text, const char* separators) {
  char* p = text ? text : m_Position;
  // The zero is excluded because strchr also finds the terminator of the separator list, and
  // skipping would then run past the end of the text.
  const auto is_separator = [separators](char c) { return c != 0 && std::strchr(separators, c) != nullptr; };
  while (p && is_separator(*p)) p = const_cast<char*>(host::text::next_char(p));
  // A null position makes further calls return null too.
  if (!p || !*p) {
    m_Position = nullptr;
    return nullptr;
  }
  if (*p == '"') {
    char* start = p + 1;
    // Separators inside quotes belong to the token: "a b" in quotes is one token, returned without
    // the quotes.
    char* close = std::strchr(start, '"');
    if (!close) {
      // An open quote runs to the end of the text.
      m_Position = start + std::strlen(start);
      return start;
    }
    *close = 0;
    m_Position = close + 1;
    return start;
  }
  char* end = p + std::strcspn(p, separators);
  // The second zero byte behind every copy keeps this inside the buffer when
  // the token ends the text.
  *end = 0;
  m_Position = end + 1;
  return p;
}

bool CTextLoader::Fail(const char* message) {
  const std::string text = host::text::utf8_to_cp932(message);
  // The message goes in as an argument, so a percent sign in it or in the token is not taken as a
  // format.
  Error("%s%s", text.c_str(), m_Token ? m_Token : "null");
  return false;
}

bool CTextLoader::IsFiniteReal(const char* token, float& out) const {
  // The range is checked as a double, since converting a value such as 1e39 to float first would
  // be undefined; on failure out is not changed.
  const double value = std::strtod(token, nullptr);
  // A value no float holds (or no number at all, as "nan") would reach the
  // camera and the lights as infinity or NaN.
  if (!std::isfinite(value) || std::fabs(value) > 3.4028234663852886e38) return false;
  out = static_cast<float>(value);
  return true;
}

bool CTextLoader::ReadName(std::string& out, const char* message) {
  const char* t = NextToken();
  // A keyword here means the name was left out, so it is an error and not taken as the name.
  if (!t || IsKeyword(t)) return Fail(message);
  out = t;
  return true;
}

bool CTextLoader::ReadInt(std::int32_t& out, const char* message) {
  const char* t = NextToken();
  if (!t || !IsNumber(t)) return Fail(message);
  out = ostrel::strtol32(t, nullptr, 10);
  return true;
}

bool CTextLoader::ReadReal(float& out, const char* message) {
  const char* t = NextToken();
  if (!t || !IsNumberOrDot(t) || !IsFiniteReal(t, out)) return Fail(message);
  return true;
}

// Returns 1 for a number read, 0 if there is none and -1 for a token that is no number; out
// changes only with 1.
int CTextLoader::ReadOptionalInt(std::int32_t& out, const char* message) {
  const char* t = NextToken();
  if (!t) return 0;
  if (IsKeyword(t)) {
    // The keyword belongs to the next statement, so it is put back for the next NextToken call.
    PushBack();
    return 0;
  }
  if (!IsNumber(t)) return Fail(message) ? 1 : -1;
  out = ostrel::strtol32(t, nullptr, 10);
  return 1;
}

int CTextLoader::ReadOptionalReal(float& out, const char* message) {
  const char* t = NextToken();
  if (!t) return 0;
  if (IsKeyword(t)) {
    PushBack();
    return 0;
  }
  // Fail returns false, so the result on this path is -1, as in ReadOptionalInt.
  if (!IsNumberOrDot(t) || !IsFiniteReal(t, out)) return Fail(message) ? 1 : -1;
  return 1;
}
