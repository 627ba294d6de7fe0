#pragma once
// SHA-256 and HMAC-SHA256 over OpenSSL, for request signatures.

#include <string>
#include <string_view>

namespace vex::platform {

// Raw 32-byte digests.
std::string sha256(std::string_view data);
std::string hmacSha256(std::string_view key, std::string_view data);

// Lower-case hexadecimal of any bytes.
std::string lowerHex(std::string_view bytes);
inline std::string sha256Hex(std::string_view data) { return lowerHex(sha256(data)); }

}  // namespace vex::platform
