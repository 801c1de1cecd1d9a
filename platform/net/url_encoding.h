// The text encoders of the network requests: Base64 (plain, or made safe for
// addresses and form bodies), percent-encoding of a CP932 text, and its
// decoding. Each returns a bounded string.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Base64 with the standard alphabet and "=" padding. The plain form breaks its
// lines with CR LF after every 76 characters. The url-safe form writes "+" and
// "/" as "%2b" and "%2f" and has no line breaks, so it can stand in an address
// or a form value as it is.
std::string EncodeBase64(const void* data, std::size_t length, bool url_safe);

// Percent-encodes a CP932 text: the bytes of ;/?:@&=+,$#%<>" and of every
// double-byte character, blanks, control characters and bytes from 0x80 up
// become "%XX" (upper-case hexadecimal); other bytes stay. With a maximum
// length other than 0 the result holds at most maximum length - 1
// characters, never a part of an escape.
std::string UrlEncode(std::string_view text, std::size_t max_length = 0);

// Percent-encodes bytes as they stand: ASCII letters, digits and the
// characters of `kept` stay, every other byte becomes "%" and two
// hexadecimal digits, upper-case or lower-case.
std::string PercentEncodeBytes(std::string_view bytes, std::string_view kept, bool lower_case_hex);

// Turns each "%" followed by two hexadecimal digits into the byte they spell;
// a "%" without two digits after it (also at the very end) stays as it is.
// With a maximum length other than 0 the result holds at most that many bytes.
std::string UrlDecode(std::string_view text, std::size_t max_length = 0);
