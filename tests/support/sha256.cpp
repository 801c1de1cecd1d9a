/*
 * Digests the text in one OpenSSL call and spells each byte as two hex digits; a failed digest
 * gives an empty string.
 */
#include "tests/support/sha256.h"

#include <openssl/evp.h>

#include <cstdio>

namespace test_support {

std::string sha256_hex(std::string_view text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_sha256(), nullptr) != 1) return "";
  std::string out;
  char hex[3];
  for (unsigned int i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, "%02x", digest[i]);
    out += hex;
  }
  return out;
}

}  // namespace test_support
