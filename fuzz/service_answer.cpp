// Answers of the network services (the update service, the upload page) and
// percent-encoded text from outside: parsing must stay within the bytes, and
// what the encoder writes must decode to itself.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/screenshot_upload.h"
#include "app/update_check.h"
#include "fuzz/fuzz_roots.h"
#include "platform/net/url_encoding.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::TempRoot();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  update_answer_t answer;
  const bool update = ParseUpdateAnswer(text, answer);
  if (!update && !answer.entries.empty()) __builtin_trap();
  for (const auto& [key, value] : answer.entries) {
    if (key < 0 || key >= kUpdateKeyCount) __builtin_trap();
    for (char c : value)
      if (static_cast<unsigned char>(c) < 0x20) __builtin_trap();
  }
  for (int key = 0; key < kUpdateKeyCount; ++key) {
    const int n = answer.number(static_cast<update_key_t>(key));
    if (n < 0 || n > 0xFFFF) __builtin_trap();
  }

  int status = 0;
  std::string message;
  ReadUploadAnswer(text, status, message);
  if (message.find_first_of("\r\n") != std::string::npos || message.size() > size) __builtin_trap();

  const std::string decoded = UrlDecode(text);
  if (decoded.size() > size) __builtin_trap();
  if (UrlDecode(UrlEncode(text)) != text) __builtin_trap();
  const std::string encoded = EncodeBase64(data, size, true);
  if (encoded.find_first_of("\r\n+/") != std::string::npos) __builtin_trap();
  return 0;
}
