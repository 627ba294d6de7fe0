/*
 * Wraps OpenSSL's one-shot digest calls and returns raw bytes in a string, which lowerHex can turn
 * into text. An OpenSSL failure gives an empty string, so a caller must check for that before
 * using a digest.
 */
#include "platform/data/crypto_digest.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace vex::platform {

std::string sha256(std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(data.data(), data.size(), out, &length, EVP_sha256(), nullptr) != 1) return {};
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::string hmacSha256(std::string_view key, std::string_view data) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (!HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
            reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length))
    return {};
  return std::string(reinterpret_cast<const char*>(out), length);
}

std::string lowerHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  // Unsigned, because a negative char would index outside the table. The byte 0xAF gives 10 and
  // 15, hence "af".
  for (unsigned char c : bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

}  // namespace vex::platform
