// The fake text editor's memo: "memo.txt" in the write folder, read as
// UTF-16 (either byte order) or UTF-8 when it starts with a byte-order mark,
// else as CP932, and written back in the form it was read. A text that could
// not be written stays pending and is shown, and written, the next time.
#pragma once

#include <string>
#include <string_view>

namespace ostrel::system {

enum class memo_form_t { cp932, utf8, utf16le, utf16be };

struct memo_text_t {
  std::string text;  // CP932, CR LF line ends
  memo_form_t form = memo_form_t::cp932;
};

// The file's bytes as text; an odd byte at the end of UTF-16 is dropped.
memo_text_t DecodeMemo(std::string_view bytes);
// The text as the file's bytes in that form (with its byte-order mark).
std::string EncodeMemo(const std::string& cp932_text, memo_form_t form);
// Every line end (CR LF, lone CR or lone LF) as CR LF.
std::string NormaliseLineEnds(std::string_view text);

// The memo cache: the text the editor showed last, pending until written.
struct memo_cache_t {
  bool pending = false;
  std::string text;
  memo_form_t form = memo_form_t::cp932;
};
memo_cache_t& MemoCache();
// The memo-loaded mark: set once the editor was filled; only then is its
// text ever written back.
bool& MemoLoaded();

// The text for the editor (the pending text, else the file's; empty when the
// file cannot be read), setting the memo-loaded mark; null when it was set
// already (the editor keeps what it has).
const std::string* LoadMemo();
// The editor's text into the cache and the file; false (logged, the text
// kept pending) when it cannot be written. Nothing when the editor was never filled.
bool SaveMemo(const std::string& cp932_text);
// Writes the cache crash-safely; on success the cache empties.
bool WriteMemo(memo_cache_t& cache);

}  // namespace ostrel::system
