#include "host/text/text.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <unordered_map>
#include <vector>

namespace host::text {
namespace {

enum encoding_t { enc_cp932, enc_utf8, enc_utf32, enc_count };

const char* const encoding_names[enc_count] = {
    "CP932", "UTF-8", std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE"};

thread_local DWORD t_last_error = ERROR_SUCCESS;

// iconv descriptors are not thread-safe and costly to open, so each thread
// keeps its own, one per direction, until it ends. Text logged while the
// thread (or the process) is ending, after the cache is gone, gets a
// descriptor of its own for that one conversion.
const iconv_t no_cd = reinterpret_cast<iconv_t>(-1);
thread_local bool t_converters_gone = false;

struct converters_t {
  iconv_t cd[enc_count][enc_count];
  converters_t() {
    for (auto& row : cd)
      for (auto& c : row) c = no_cd;
  }
  ~converters_t() {
    t_converters_gone = true;
    for (auto& row : cd)
      for (auto& c : row)
        if (c != no_cd) iconv_close(c);
  }
  iconv_t get(encoding_t from, encoding_t to) {
    iconv_t& c = cd[from][to];
    if (c == no_cd) c = iconv_open(encoding_names[to], encoding_names[from]);
    else iconv(c, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return c;
  }
};

thread_local converters_t t_converters;

// The descriptor for one conversion: the thread's cached one, or a fresh one
// (closed by the holder) once the cache has been destroyed.
struct converter_t {
  iconv_t cd = no_cd;
  bool owned = false;
  converter_t(encoding_t from, encoding_t to) {
    if (t_converters_gone) {
      cd = iconv_open(encoding_names[to], encoding_names[from]);
      owned = true;
    } else {
      cd = t_converters.get(from, to);
    }
  }
  ~converter_t() {
    if (owned && cd != no_cd) iconv_close(cd);
  }
};

// Bytes of the unit that failed to convert, skipped in lenient mode.
std::size_t bad_unit_length(encoding_t from, const char* p, std::size_t left) {
  switch (from) {
    case enc_cp932: {
      // A lead byte takes the next byte with it only when that can be a trail
      // byte; a blank, a line break or a digit after it is text of its own.
      if (!is_lead_byte(static_cast<unsigned char>(*p)) || left < 2) return 1;
      const auto trail = static_cast<unsigned char>(p[1]);
      return (trail >= 0x40 && trail <= 0xFC && trail != 0x7F) ? 2 : 1;
    }
    case enc_utf32:
      return left >= 4 ? 4 : left;
    default:
      return 1;
  }
}

// ASCII reads the same in all three encodings, and nearly every path and
// name the program converts is ASCII, so such text needs no converter: true
// when the text was ASCII and is now in out.
bool convert_ascii(encoding_t from, encoding_t to, const void* in_data, std::size_t in_size, std::string& out) {
  const auto* in = static_cast<const unsigned char*>(in_data);
  const bool wide_in = from == enc_utf32;
  if (wide_in && in_size % 4 != 0) return false;
  const std::size_t count = wide_in ? in_size / 4 : in_size;
  const auto unit = [&](std::size_t i) -> char32_t {
    if (!wide_in) return in[i];
    char32_t c;
    std::memcpy(&c, in + i * 4, 4);
    return c;
  };
  if (!wide_in && to == enc_utf32) {
    // The common case (a narrow path made wide) in loops of its own, each
    // simple enough for the compiler to do many bytes at once.
    if (!std::all_of(in, in + count, [](unsigned char c) { return c < 0x80; })) return false;
    out.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
      const char32_t c = in[i];
      std::memcpy(&out[i * 4], &c, 4);
    }
    return true;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (unit(i) >= 0x80) return false;
  if (to == enc_utf32) {
    out.resize(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
      const char32_t c = unit(i);
      std::memcpy(&out[i * 4], &c, 4);
    }
  } else {
    out.resize(count);
    for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<char>(unit(i));
  }
  return true;
}

// Converts in to out; lenient mode puts the encoded '?' for each unit that
// does not convert, strict mode fails. Returns false only in strict mode or
// when the pair of encodings is unavailable.
bool convert(encoding_t from, encoding_t to, const void* in_data, std::size_t in_size,
             std::string& out, bool lenient) {
  out.clear();
  if (in_size == 0) return true;
  if (convert_ascii(from, to, in_data, in_size, out)) return true;
  converter_t converter(from, to);
  iconv_t cd = converter.cd;
  if (cd == no_cd) return false;

  static const char utf32_question[4] = {
      std::endian::native == std::endian::little ? '?' : '\0', '\0', '\0',
      std::endian::native == std::endian::little ? '\0' : '?'};
  const std::string_view question = to == enc_utf32 ? std::string_view(utf32_question, 4) : "?";

  char* in = const_cast<char*>(static_cast<const char*>(in_data));
  std::size_t in_left = in_size;
  std::vector<char> buffer(in_size * 4 + 16);
  while (in_left > 0) {
    char* dst = buffer.data();
    std::size_t dst_left = buffer.size();
    std::size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buffer.data(), dst - buffer.data());
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL (a sequence cut at the end)
    if (!lenient) {
      out.clear();
      return false;
    }
    std::size_t skip = errno == EINVAL ? in_left : bad_unit_length(from, in, in_left);
    in += skip;
    in_left -= skip;
    out.append(question);
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Flush any shift state (none of our encodings has one, but iconv asks).
  char* dst = buffer.data();
  std::size_t dst_left = buffer.size();
  iconv(cd, nullptr, nullptr, &dst, &dst_left);
  out.append(buffer.data(), dst - buffer.data());
  return true;
}

template <class Char>
bool convert_to(encoding_t from, encoding_t to, const void* in, std::size_t size,
                std::basic_string<Char>& out, bool lenient) {
  std::string bytes;
  bool ok = convert(from, to, in, size, bytes, lenient);
  out.assign(reinterpret_cast<const Char*>(bytes.data()), bytes.size() / sizeof(Char));
  return ok;
}

static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32 on this platform");

}  // namespace

const char* next_char(const char* p) {
  if (*p == '\0') return p;
  if (is_lead_byte(static_cast<unsigned char>(*p)) && p[1] != '\0') return p + 2;
  return p + 1;
}

std::size_t char_length(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  if (is_lead_byte(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size()) return 2;
  return 1;
}

std::size_t cut_at_boundary(std::string_view text, std::size_t max_bytes) {
  // A byte below 0x80 is a whole character: a run of them needs no lookup.
  const std::size_t plain_end = std::min(text.size(), max_bytes);
  std::size_t pos = 0;
  while (pos < plain_end && static_cast<unsigned char>(text[pos]) < 0x80) ++pos;
  while (pos < text.size()) {
    std::size_t n = char_length(text, pos);
    if (pos + n > max_bytes) break;
    pos += n;
  }
  return pos;
}

int compare_no_case(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    std::size_t na = char_length(a, i);
    std::size_t nb = char_length(b, j);
    if (na == 1 && nb == 1) {
      unsigned char ca = static_cast<unsigned char>(a[i]);
      unsigned char cb = static_cast<unsigned char>(b[j]);
      if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
      if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
      if (ca != cb) return ca < cb ? -1 : 1;
    } else {
      // Double-byte characters compare as units, byte for byte.
      int c = std::string_view(a.data() + i, na).compare(std::string_view(b.data() + j, nb));
      if (c != 0) return c < 0 ? -1 : 1;
    }
    i += na;
    j += nb;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

wchar_t upper_case_name(wchar_t c) {
  if ((c >= L'a' && c <= L'z') || (c >= 0xFF41 && c <= 0xFF5A) ||  // ASCII, full-width Latin
      (c >= 0x03B1 && c <= 0x03C9 && c != 0x03C2) ||                // Greek
      (c >= 0x0430 && c <= 0x044F))                                 // Cyrillic
    return static_cast<wchar_t>(c - 0x20);
  if (c == 0x03C2) return 0x03A3;  // final sigma
  if (c >= 0x0450 && c <= 0x045F) return static_cast<wchar_t>(c - 0x50);
  return c;
}

std::wstring upper_case_name(std::wstring_view text) {
  std::wstring out(text);
  for (wchar_t& c : out) c = upper_case_name(c);
  return out;
}

std::string upper_case_name_utf8(std::string_view text) {
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    const auto lead = static_cast<unsigned char>(out[i]);
    if (lead < 0x80) {
      out[i] = static_cast<char>(upper_case_name(lead));
      ++i;
      continue;
    }
    // Every letter the rule changes keeps its encoded length (two bytes for
    // Greek and Cyrillic, three for full-width Latin), so it is rewritten in
    // place; anything else, valid or not, is stepped over.
    const std::size_t n = lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 1;
    if (n == 1 || i + n > out.size()) {
      ++i;
      continue;
    }
    char32_t c = lead & (n == 2 ? 0x1F : 0x0F);
    bool valid = true;
    for (std::size_t k = 1; k < n; ++k) {
      const auto b = static_cast<unsigned char>(out[i + k]);
      valid = valid && (b & 0xC0) == 0x80;
      c = (c << 6) | (b & 0x3F);
    }
    if (!valid) {
      ++i;
      continue;
    }
    const auto upper = static_cast<char32_t>(upper_case_name(static_cast<wchar_t>(c)));
    if (upper != c) {
      for (std::size_t k = n - 1; k > 0; --k) {
        out[i + k] = static_cast<char>(0x80 | ((upper >> (6 * (n - 1 - k))) & 0x3F));
      }
      out[i] = static_cast<char>((n == 2 ? 0xC0 : 0xE0) | (upper >> (6 * (n - 1))));
    }
    i += n;
  }
  return out;
}

std::string upper_case_name_cp932(std::string_view text) {
  // The double-byte letters the rule changes, found once by running the rule
  // over the wide characters and encoding both forms.
  static const std::unordered_map<std::uint16_t, std::uint16_t> folds = [] {
    std::unordered_map<std::uint16_t, std::uint16_t> out;
    for (wchar_t c = 0x80; c < 0x10000; ++c) {
      const wchar_t upper = upper_case_name(c);
      if (upper == c) continue;
      std::string from, to;
      if (!wide_to_cp932(std::wstring_view(&c, 1), from) || !wide_to_cp932(std::wstring_view(&upper, 1), to) ||
          from.size() != 2 || to.size() != 2)
        continue;
      auto pair = [](const std::string& b) {
        return static_cast<std::uint16_t>(static_cast<unsigned char>(b[0]) << 8 | static_cast<unsigned char>(b[1]));
      };
      out.emplace(pair(from), pair(to));
    }
    return out;
  }();
  std::string out(text);
  for (std::size_t i = 0; i < out.size();) {
    const auto lead = static_cast<unsigned char>(out[i]);
    if (is_lead_byte(lead) && i + 1 < out.size()) {
      const auto code = static_cast<std::uint16_t>(lead << 8 | static_cast<unsigned char>(out[i + 1]));
      if (auto it = folds.find(code); it != folds.end()) {
        out[i] = static_cast<char>(it->second >> 8);
        out[i + 1] = static_cast<char>(it->second & 0xFF);
      }
      i += 2;
      continue;
    }
    if (lead < 0x80) out[i] = static_cast<char>(upper_case_name(lead));
    ++i;
  }
  return out;
}

bool cp932_to_utf8(std::string_view in, std::string& out) {
  return convert(enc_cp932, enc_utf8, in.data(), in.size(), out, false);
}
bool utf8_to_cp932(std::string_view in, std::string& out) {
  return convert(enc_utf8, enc_cp932, in.data(), in.size(), out, false);
}
bool cp932_to_utf32(std::string_view in, std::u32string& out) {
  return convert_to(enc_cp932, enc_utf32, in.data(), in.size(), out, false);
}
bool cp932_to_wide(std::string_view in, std::wstring& out) {
  return convert_to(enc_cp932, enc_utf32, in.data(), in.size(), out, false);
}
bool wide_to_cp932(std::wstring_view in, std::string& out) {
  return convert(enc_utf32, enc_cp932, in.data(), in.size() * 4, out, false);
}

std::string cp932_to_utf8(std::string_view in) {
  std::string out;
  convert(enc_cp932, enc_utf8, in.data(), in.size(), out, true);
  return out;
}
std::string utf8_to_cp932(std::string_view in) {
  std::string out;
  convert(enc_utf8, enc_cp932, in.data(), in.size(), out, true);
  return out;
}
std::u32string cp932_to_utf32(std::string_view in) {
  std::u32string out;
  convert_to(enc_cp932, enc_utf32, in.data(), in.size(), out, true);
  return out;
}
std::wstring cp932_to_wide(std::string_view in) {
  std::wstring out;
  convert_to(enc_cp932, enc_utf32, in.data(), in.size(), out, true);
  return out;
}
std::string wide_to_cp932(std::wstring_view in) {
  std::string out;
  convert(enc_utf32, enc_cp932, in.data(), in.size() * 4, out, true);
  return out;
}
std::string wide_to_utf8(std::wstring_view in) {
  std::string out;
  convert(enc_utf32, enc_utf8, in.data(), in.size() * 4, out, true);
  return out;
}
std::wstring utf8_to_wide(std::string_view in) {
  std::wstring out;
  convert_to(enc_utf8, enc_utf32, in.data(), in.size(), out, true);
  return out;
}

DWORD last_error() { return t_last_error; }

namespace {

enum class text_width_t { unsaid, narrow, wide };

// Windows' width letter of %s and %c: h is narrow text, l or w wide. Steps
// over it when there is one.
text_width_t read_text_width(const wchar_t*& p) {
  if (p[0] == L'\0' || (p[1] != L's' && p[1] != L'c')) return text_width_t::unsaid;
  if (*p == L'h') return ++p, text_width_t::narrow;
  if (*p == L'l' || *p == L'w') return ++p, text_width_t::wide;
  return text_width_t::unsaid;
}

}  // namespace

std::wstring c_wide_format(const wchar_t* format) {
  std::wstring out;
  for (const wchar_t* p = format; *p; ++p) {
    out += *p;
    if (*p != L'%') continue;
    ++p;
    if (*p == L'%') {
      out += *p;
      continue;
    }
    // Flags, width, precision.
    while (*p && std::wcschr(L"-+ #0123456789.*", *p)) out += *p++;
    const text_width_t width = read_text_width(p);
    const bool narrow = width == text_width_t::narrow;
    const bool wide = width == text_width_t::wide;
    while (*p && std::wcschr(L"hlLqjzt", *p)) out += *p++;
    if (!*p) break;
    if (*p == L's' || *p == L'c') {
      if (!narrow || wide) out += L'l';
      out += *p;
    } else if (*p == L'S' || *p == L'C') {
      out += static_cast<wchar_t>(*p == L'S' ? L's' : L'c');  // the other width: narrow
    } else {
      out += *p;
    }
  }
  return out;
}


namespace {

// One conversion of the C library's wide printf with its one argument.
template <typename T>
void append_formatted(std::wstring& out, const std::wstring& piece, T value) {
  std::vector<wchar_t> buffer(256);
  for (;;) {
    const int n = std::swprintf(buffer.data(), buffer.size(), piece.c_str(), value);
    if (n >= 0) {
      out.append(buffer.data(), static_cast<std::size_t>(n));
      return;
    }
    // A cut result is -1 too: grow, within reason, then keep what fits.
    if (buffer.size() >= (1u << 22)) {
      out.append(buffer.data(), std::wcslen(buffer.data()));
      return;
    }
    buffer.assign(buffer.size() * 4, L'\0');
  }
}

}  // namespace

std::wstring format_wide(const wchar_t* format, std::va_list args) {
  std::wstring out;
  if (!format) return out;
  std::va_list ap;
  va_copy(ap, args);
  for (const wchar_t* p = format; *p;) {
    if (*p != L'%') {
      out += *p++;
      continue;
    }
    const wchar_t* start = p++;
    if (*p == L'%') {
      out += *p++;
      continue;
    }
    // Flags, width and precision, with * read from the arguments.
    std::wstring piece = L"%";
    while (*p && std::wcschr(L"-+ #0", *p)) piece += *p++;
    if (*p == L'*') {
      const int width = va_arg(ap, int);
      if (width < 0) piece += L'-';
      piece += std::to_wstring(width < 0 ? -static_cast<long long>(width) : width);
      ++p;
    } else {
      while (*p >= L'0' && *p <= L'9') piece += *p++;
    }
    if (*p == L'.') {
      ++p;
      if (*p == L'*') {
        const int precision = va_arg(ap, int);
        if (precision >= 0) piece += L"." + std::to_wstring(precision);  // negative: as if not given
        ++p;
      } else {
        piece += L'.';
        while (*p >= L'0' && *p <= L'9') piece += *p++;
      }
    }
    // Length: Windows' h and w choose the width of text; the others size numbers.
    std::wstring length;
    const text_width_t width = read_text_width(p);
    const bool narrow = width == text_width_t::narrow;
    const bool wide = width == text_width_t::wide;
    if (width == text_width_t::unsaid)
      while (*p && std::wcschr(L"hlLqjzt", *p)) length += *p++;
    const wchar_t conversion = *p;
    if (!conversion) {
      out.append(start, p);
      break;
    }
    ++p;
    const bool long_long = length == L"ll" || length == L"q";
    switch (conversion) {
      case L'd':
      case L'i':
        if (long_long) append_formatted(out, piece + L"lld", va_arg(ap, long long));
        else if (length == L"l") append_formatted(out, piece + L"ld", va_arg(ap, long));
        else if (length == L"j") append_formatted(out, piece + L"jd", va_arg(ap, std::intmax_t));
        else if (length == L"z" || length == L"t") append_formatted(out, piece + L"td", va_arg(ap, std::ptrdiff_t));
        else append_formatted(out, piece + length + conversion, va_arg(ap, int));
        break;
      case L'o':
      case L'u':
      case L'x':
      case L'X':
        if (long_long) append_formatted(out, piece + L"ll" + conversion, va_arg(ap, unsigned long long));
        else if (length == L"l") append_formatted(out, piece + L"l" + conversion, va_arg(ap, unsigned long));
        else if (length == L"j") append_formatted(out, piece + L"j" + conversion, va_arg(ap, std::uintmax_t));
        else if (length == L"z" || length == L"t") append_formatted(out, piece + L"z" + conversion, va_arg(ap, std::size_t));
        else append_formatted(out, piece + length + conversion, va_arg(ap, unsigned int));
        break;
      case L'e':
      case L'E':
      case L'f':
      case L'F':
      case L'g':
      case L'G':
      case L'a':
      case L'A':
        if (length == L"L") append_formatted(out, piece + L"L" + conversion, va_arg(ap, long double));
        else append_formatted(out, piece + conversion, va_arg(ap, double));
        break;
      case L'p': append_formatted(out, piece + L"p", va_arg(ap, void*)); break;
      case L'c':
      case L'C':
        if (narrow || (conversion == L'C' && !wide)) {
          const char byte = static_cast<char>(va_arg(ap, int));
          append_formatted(out, piece + L"ls", cp932_to_wide(std::string_view(&byte, 1)).c_str());
        } else {
          append_formatted(out, piece + L"lc", static_cast<wint_t>(va_arg(ap, wint_t)));
        }
        break;
      case L's':
      case L'S':
        if (narrow || (conversion == L'S' && !wide)) {
          const char* text = va_arg(ap, const char*);
          append_formatted(out, piece + L"ls", text ? cp932_to_wide(text).c_str() : L"(null)");
        } else {
          const wchar_t* text = va_arg(ap, const wchar_t*);
          append_formatted(out, piece + L"ls", text ? text : L"(null)");
        }
        break;
      case L'n': (void)va_arg(ap, void*); break;  // counts nothing: no caller needs it
      default: out.append(start, p); break;
    }
  }
  va_end(ap);
  return out;
}


namespace {

bool narrow_encoding(UINT code_page, encoding_t& enc) {
  switch (code_page) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case 932:
      enc = enc_cp932;
      return true;
    case CP_UTF8:
      enc = enc_utf8;
      return true;
    default:
      return false;
  }
}

}  // namespace
}  // namespace host::text

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR out,
                        int out_size) {
  using namespace host::text;
  encoding_t enc;
  if (!narrow_encoding(code_page, enc) || !text || length == 0 || length < -1 || out_size < 0) {
    t_last_error = ERROR_INVALID_PARAMETER;
    return 0;
  }
  std::size_t size = length == -1 ? std::strlen(text) + 1 : static_cast<std::size_t>(length);
  std::wstring wide;
  // Windows substitutes invalid sequences unless asked to fail; so do we.
  convert_to(enc, enc_utf32, text, size, wide, true);
  if (out_size == 0) return static_cast<int>(wide.size());
  if (wide.size() > static_cast<std::size_t>(out_size)) {
    t_last_error = 122;  // ERROR_INSUFFICIENT_BUFFER
    return 0;
  }
  std::memcpy(out, wide.data(), wide.size() * sizeof(wchar_t));
  return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, LPSTR out,
                        int out_size, LPCSTR default_char, BOOL* used_default) {
  using namespace host::text;
  encoding_t enc;
  if (!narrow_encoding(code_page, enc) || !text || length == 0 || length < -1 || out_size < 0) {
    t_last_error = ERROR_INVALID_PARAMETER;
    return 0;
  }
  std::size_t size = length == -1 ? std::wcslen(text) + 1 : static_cast<std::size_t>(length);
  std::string narrow;
  bool exact = convert(enc_utf32, enc, text, size * sizeof(wchar_t), narrow, false);
  if (!exact) convert(enc_utf32, enc, text, size * sizeof(wchar_t), narrow, true);
  if (used_default) *used_default = exact ? FALSE : TRUE;
  if (out_size == 0) return static_cast<int>(narrow.size());
  if (narrow.size() > static_cast<std::size_t>(out_size)) {
    t_last_error = 122;  // ERROR_INSUFFICIENT_BUFFER
    return 0;
  }
  std::memcpy(out, narrow.data(), narrow.size());
  return static_cast<int>(narrow.size());
}

namespace {

// Formats with the user's LC_TIME locale's format of the kind (D_FMT, T_FMT).
std::string user_time_format(const std::tm& local, nl_item kind) {
  locale_t user = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
  if (!user) user = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
  if (!user) return {};
  char text[256];
  const std::size_t n = ::strftime_l(text, sizeof text, nl_langinfo_l(kind, user), &local, user);
  freelocale(user);
  return host::text::utf8_to_cp932(std::string_view(text, n));
}

}  // namespace

namespace host::text {

std::string user_date_text(const std::tm& local) { return user_time_format(local, D_FMT); }
std::string user_time_text(const std::tm& local) { return user_time_format(local, T_FMT); }

}  // namespace host::text
