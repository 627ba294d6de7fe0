#pragma once
// SHA-256 and Ed25519 (RFC 8032, the SHA-512 variant) over OpenSSL, for the
// signed update manifest and the downloaded package.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vex::platform {

using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// False when the signature or key is missing, or the message is missing with a
// non-zero length; otherwise the result of the Ed25519 check.
bool verifyEd25519Signature(const std::uint8_t* signature, const std::uint8_t* publicKey,
                            const std::uint8_t* message, std::size_t messageLength);

// Signs with a 32-byte private seed; empty on failure. Used by the tools that
// publish updates and by tests.
std::optional<Ed25519Signature> signEd25519(std::span<const std::uint8_t, 32> privateSeed,
                                            std::string_view message);
// The public key of a 32-byte private seed.
std::optional<Ed25519PublicKey> ed25519PublicKeyForSeed(std::span<const std::uint8_t, 32> privateSeed);

// Lower-case hexadecimal text of bytes; bytes of an even-length hexadecimal
// text (either case), empty when it is not one.
std::string hexString(std::span<const std::uint8_t> bytes);
std::optional<std::string> bytesFromHex(std::string_view hex);

// A SHA-256 fed piece by piece, so that a large file is never held whole.
class Sha256Stream {
 public:
  Sha256Stream();
  ~Sha256Stream();
  Sha256Stream(const Sha256Stream&) = delete;
  Sha256Stream& operator=(const Sha256Stream&) = delete;

  bool update(const void* data, std::size_t length);
  // 64 lower-case hexadecimal digits; empty after a failure. Ends the stream.
  std::string finishHex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The SHA-256 of a file read in pieces, lower-case hexadecimal; empty when it
// cannot be read.
std::string sha256HexOfFile(const std::string& path);

}  // namespace vex::platform
