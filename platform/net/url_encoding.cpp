/*
 * Turns bytes into the text forms a request can carry, and percent-escapes back into bytes. The
 * encoders walk the input once from the front and append to a returned string, either in groups of
 * three bytes or one character at a time. No state outlives a call, so the functions can be called
 * in any order.
 */
#include "platform/net/url_encoding.h"


#include "host/text/text.h"

namespace {

constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void AppendEscape(std::string& out, unsigned char byte) {
  out += '%';
  out += kUpperHex[byte >> 4];
  out += kUpperHex[byte & 15];
}

}  // namespace

std::string EncodeBase64(const void* data, std::size_t length, bool url_safe) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  std::string out;
  out.reserve(length / 3 * 4 + length / 57 * 2 + 8);
  std::size_t count = 0;  // encoded characters so far (an escape counts as one)
  auto put = [&](unsigned index) {
    const char c = kBase64Alphabet[index];
    if (url_safe && (c == '+' || c == '/')) {
      out += '%';
      out += kLowerHex[static_cast<unsigned char>(c) >> 4];
      out += kLowerHex[static_cast<unsigned char>(c) & 15];
    } else {
      out += c;
    }
    if (++count % 76 == 0 && !url_safe) out += "\r\n";
  };
  std::size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    put(v >> 18);
    put((v >> 12) & 63);
    put((v >> 6) & 63);
    put(v & 63);
  }
  if (i < length) {
    // One or two bytes are left over; the absent ones count as zero bits. The single byte 0x41
    // gives v = 0x410000, so indexes 16 and 16, "QQ", and the loop below pads the count from 2 to
    // 4: "QQ==".
    const unsigned v = (bytes[i] << 16) | (i + 1 < length ? bytes[i + 1] << 8 : 0);
    put(v >> 18);
    put((v >> 12) & 63);
    if (i + 1 < length) put((v >> 6) & 63);
  }
  while (count % 4 != 0) {
    out += '=';
    ++count;
  }
  return out;
}

std::string UrlEncode(std::string_view text, std::size_t max_length) {
  static constexpr std::string_view kReserved = ";/?:@&=+,$#%<>\"";
  const std::size_t limit = max_length ? max_length - 1 : std::string::npos;
  std::string out;
  std::string piece;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    piece.clear();
    std::size_t step = 1;
    // A trail byte can have the value of an ASCII character, so the pair is escaped together and
    // never tested byte by byte. A lead byte at the very end has no partner and is escaped alone
    // below.
    if (host::text::is_lead_byte(c) && i + 1 < text.size()) {
      AppendEscape(piece, c);
      AppendEscape(piece, static_cast<unsigned char>(text[i + 1]));
      step = 2;
    } else if (c <= 0x20 || c >= 0x80 || kReserved.find(static_cast<char>(c)) != std::string_view::npos) {
      AppendEscape(piece, c);
    } else {
      piece += static_cast<char>(c);
    }
    // A piece goes in whole or ends the result. With max_length 6 the limit is 5: "&&" gives "%26"
    // and stops, because the second escape would make 6.
    if (out.size() + piece.size() > limit) break;
    out += piece;
    i += step;
  }
  return out;
}

std::string PercentEncodeBytes(std::string_view bytes, std::string_view kept, bool lower_case_hex) {
  const char* hex = lower_case_hex ? kLowerHex : kUpperHex;
  std::string out;
  for (unsigned char c : bytes) {
    // A zero byte is escaped even when `kept` contains one.
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       (c != 0 && kept.find(static_cast<char>(c)) != std::string_view::npos);
    if (plain) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string UrlDecode(std::string_view text, std::size_t max_length) {
  const std::size_t limit = max_length ? max_length : std::string::npos;
  std::string out;
  for (std::size_t i = 0; i < text.size() && out.size() < limit;) {
    // Decoded output is not scanned again: "%2541" becomes "%41". A "+" stays a "+".
    if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 3;
    } else {
      out += text[i++];
    }
  }
  return out;
}
