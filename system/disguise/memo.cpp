/*
 * Loads and saves the editor's memo, held in memory as CP932 with CRLF line ends and written back
 * in the encoding it was read in. LoadMemo decodes the file into the cache once per editor run,
 * and SaveMemo puts the edited text there and writes it out. A text that could not be written
 * stays pending in the cache and takes precedence over the file at the next load.
 */
#include "system/disguise/memo.h"

#include "base/installed.h"
#include "base/log_print.h"
#include "host/fs/fs.h"
#include "host/text/text.h"

namespace ostrel::system {

namespace {

std::string memo_path() { return host::fs::folder(host::fs::folder_t::write) + "memo.txt"; }

std::wstring from_utf16(std::string_view bytes, bool big_endian) {
  std::wstring out;
  const std::size_t units = bytes.size() / 2;  // an odd last byte is dropped
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[2 * i]), b = static_cast<unsigned char>(bytes[2 * i + 1]);
    return big_endian ? static_cast<char32_t>(a << 8 | b) : static_cast<char32_t>(b << 8 | a);
  };
  for (std::size_t i = 0; i < units; ++i) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units) {
      const char32_t low = unit(i + 1);
      if (low >= 0xDC00 && low < 0xE000) {
        // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A
        // surrogate without its partner passes through unchanged. One wchar_t takes the whole code
        // point, so it must be wider than 16 bits.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        ++i;
      }
    }
    out.push_back(static_cast<wchar_t>(c));
  }
  return out;
}

std::string to_utf16(const std::wstring& text, bool big_endian) {
  std::string out;
  auto put = [&](char32_t u) {
    const char hi = static_cast<char>((u >> 8) & 0xFF), lo = static_cast<char>(u & 0xFF);
    if (big_endian) {
      out.push_back(hi);
      out.push_back(lo);
    } else {
      out.push_back(lo);
      out.push_back(hi);
    }
  };
  put(0xFEFF);
  for (const wchar_t w : text) {
    const auto c = static_cast<char32_t>(w);
    if (c >= 0x10000) {
      // The reverse of from_utf16: 0x1F600 less 0x10000 is 0xF600, which splits into D83D and
      // DE00.
      put(0xD800 + ((c - 0x10000) >> 10));
      put(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      put(c);
    }
  }
  return out;
}

// Registers a reset that drops the cached text, even one still pending, so that the next LoadMemo
// reads the file.
const bool g_memo_restore = (on_restore([] {
                               MemoCache() = {};
                               MemoLoaded() = false;
                             }),
                             true);

}  // namespace

std::string NormaliseLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out += "\r\n";
      // Skips the second half of a CRLF so that it counts as one line end. CR CR LF therefore
      // gives two, and text already in CRLF comes out unchanged.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += "\r\n";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The encoding is told by the byte order mark alone; bytes without one are taken as CP932. Input
// shorter than a mark, even empty input, just fails to match it.
memo_text_t DecodeMemo(std::string_view bytes) {
  memo_text_t memo;
  auto starts = [&](std::string_view mark) { return bytes.substr(0, mark.size()) == mark; };
  std::string text;
  if (starts("\xEF\xBB\xBF")) {
    memo.form = memo_form_t::utf8;
    text = host::text::utf8_to_cp932(bytes.substr(3));
  } else if (starts("\xFF\xFE")) {
    memo.form = memo_form_t::utf16le;
    text = host::text::wide_to_cp932(from_utf16(bytes.substr(2), false));
  } else if (starts("\xFE\xFF")) {
    memo.form = memo_form_t::utf16be;
    text = host::text::wide_to_cp932(from_utf16(bytes.substr(2), true));
  } else {
    text = std::string(bytes);
  }
  memo.text = NormaliseLineEnds(text);
  return memo;
}

std::string EncodeMemo(const std::string& cp932_text, memo_form_t form) {
  switch (form) {
    case memo_form_t::utf8: return "\xEF\xBB\xBF" + host::text::cp932_to_utf8(cp932_text);
    case memo_form_t::utf16le: return to_utf16(host::text::cp932_to_wide(cp932_text), false);
    case memo_form_t::utf16be: return to_utf16(host::text::cp932_to_wide(cp932_text), true);
    case memo_form_t::cp932: break;
  }
  return cp932_text;
}

memo_cache_t& MemoCache() {
  static memo_cache_t cache;
  (void)g_memo_restore;
  return cache;
}

bool& MemoLoaded() {
  static bool loaded = false;
  return loaded;
}

const std::string* LoadMemo() {
  if (MemoLoaded()) return nullptr;
  MemoLoaded() = true;
  memo_cache_t& cache = MemoCache();
  // A pending text is newer than the file, because its write failed. The returned pointer leads
  // into the cache, whose text WriteMemo clears on success, so the caller must use it before then.
  if (cache.pending) return &cache.text;
  std::string bytes;
  if (!host::fs::read_file(memo_path(), bytes)) bytes.clear();
  const memo_text_t memo = DecodeMemo(bytes);
  cache.text = memo.text;
  cache.form = memo.form;
  return &cache.text;
}

bool SaveMemo(const std::string& cp932_text) {
  // An editor that was never filled would write an empty memo over the file.
  if (!MemoLoaded()) return true;
  memo_cache_t& cache = MemoCache();
  cache.text = NormaliseLineEnds(cp932_text);
  // Set before the write, so that a failure leaves the text for the next LoadMemo and for a later
  // WriteMemo.
  cache.pending = true;
  if (WriteMemo(cache)) return true;
  print_log("Error: TDISGUISE_NOTEPAD: %s", "The memo cannot be written.");
  return false;
}

bool WriteMemo(memo_cache_t& cache) {
  // A failure returns before anything is cleared. On success `form` is kept and the text dropped,
  // as the file now holds it; mode 0600 limits access to the owner.
  if (!host::fs::replace_file(memo_path(), EncodeMemo(cache.text, cache.form), 0600)) return false;
  cache.text.clear();
  cache.pending = false;
  return true;
}

}  // namespace ostrel::system
